// A folder favourite. It remembers its folder by path plus device and inode (the
// folder's alias), so that it finds the folder again after a rename in its parent.
//
// Threads: main thread only, as every node.
#pragma once

#include <sys/types.h>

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
  // else the entry of the folder's old parent that is it; else the stored path;
  // with neither alias nor path, kFavoritesNodeInvalidPath.
  std::string pathName() const override;
  // Makes the alias again from the stored path (after a volume came back).
  void rememberFolder();
  bool hasAlias() const { return m_alias.has_value(); }

 private:
  struct Alias {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
  };
  // The alias's current path; none when it does not resolve.
  std::optional<std::string> resolveAlias() const;

  std::optional<Alias> m_alias;
  // Where the folder was found last, asked first the next time.
  mutable std::string m_lastFound;
};
