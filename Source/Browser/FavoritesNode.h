// A folder favourite. It remembers its folder by path plus device and inode (the
// folder's alias) and a second identity, the folder's birth time (its name where the
// file system keeps no birth time), so that it finds the folder again after it was
// renamed or moved anywhere on the same volume, and never takes a new folder that
// was given the inode of a deleted one for it.
//
// Threads: main thread only, as every node.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "Document/FileSysNode.h"

inline constexpr char kFavoritesNodeInvalidPath[] = "INVALID PATH NAME--NO ALIAS AND NO PATH";

class FavoritesNode : public FileSysNode {
 public:
  FavoritesNode() = default;
  // A new alias from the path (none when nothing is there), then the stored values.
  void internalSetWithName(const std::string& name, const std::string& path, int64_t modificationTime) override;
  // The path the alias names now: the stored path while it still is the folder,
  // else the folder of that device, inode and second identity found on its volume,
  // nearest to the old place first; else the stored path;
  // with neither alias nor path, kFavoritesNodeInvalidPath.
  std::string pathName() const override;
  // Makes the alias again from the stored path (after a volume came back).
  void rememberFolder();
  bool hasAlias() const { return m_alias.has_value(); }
  // True when the alias tells its folder by birth time, false when by name.
  bool aliasKnowsBirthTime() const { return m_alias && m_alias->birth.has_value(); }
  // Makes new aliases as on a file system without birth times.
  static void IgnoreBirthTimesForTesting(bool ignore);

 private:
  struct BirthTime {
    int64_t seconds = 0;
    uint32_t nanoseconds = 0;
    bool operator==(const BirthTime&) const = default;
  };
  struct Alias {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    std::optional<BirthTime> birth;  // the second identity where the file system has it
    std::string name;                // else the folder's name
  };
  static std::optional<Alias> MakeAlias(const std::string& path);
  // Whether the folder at `candidate` is the alias's folder.
  bool isAliasFolder(const std::string& candidate) const;
  std::optional<std::string> searchVolume() const;
  // The alias's current path; none when it does not resolve.
  std::optional<std::string> resolveAlias() const;

  std::optional<Alias> m_alias;
  // Where the folder was found last, asked first the next time.
  mutable std::string m_lastFound;
  // When the volume was last searched in vain; no new search for a while after.
  mutable std::optional<std::chrono::steady_clock::time_point> m_lastMiss;
  static constexpr std::chrono::seconds kMissPause{60};
};
