// The two listing filters of the document core: which files of a folder become
// contact-sheet items (typing each one and digesting the listing so that an
// unchanged folder is not rescanned), and which sub-folders the folder tree shows.
// One filter object serves one listing, on the thread that makes the listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/FindFiles.h"
#include "Foundation/MD5.h"
#include "KIV/KIVTypeTable.h"
#include "Records/KIVPrefs.h"
#include "Settings/SKSortCache.h"

class SettingsStore;
struct ProxySettings;

// Type code of a listed file that is not shown; the rescan skips such entries.
inline constexpr uint32_t kTypeCodeIllegal = 0x494C474Cu;  // 'ILGL'
// Type code of the placeholder item of a file of unknown format.
inline constexpr uint32_t kTypeCodeProxy = 0x50525859u;    // 'PRXY'

// The attribute word fed into the digest: access bits low, kind bits shifted into
// 0x1000 folder, 0x2000 hidden, 0x4000 system, 0x8000 link.
uint32_t ContactSheetAttributeWord(const DiskUtils::FileInfo& record);

// Accepts the files of one folder that a contact sheet may show, typing each into
// record.typeCode (record.typeDetail: 1 for a camera RAW type) and feeding every
// accepted entry into the borrowed digest context.
class ContactSheetFilter : public FindFiles::Filter {
 public:
  // `digest` is borrowed and may be null (then nothing is digested). The filter types
  // files with a snapshot of `settings` and reads its proxy switch at each unknown file.
  ContactSheetFilter(SettingsStore& settings, MD5Context* digest);
  ~ContactSheetFilter() override { DropStaleSortData(); }

  // False for folders, hidden, system and linked entries, dot names, "desktop.ini",
  // aliases and files of 4 GiB or more. Files nobody can show stay listed as 'ILGL'.
  bool accept(DiskUtils::FileInfo& record, const std::string& folder, const std::string& name) override;

  // The accepted files' full paths with their listed size and modification time,
  // in listing order.
  struct Listed {
    int64_t size;
    int64_t modified;
  };
  struct Shown {
    std::vector<std::string> paths;
    std::vector<Listed> stamps;
  };

  // Purges the cached sort data of the accepted files whose size or modification
  // time changed, and asks for their image information afresh. Asked for all
  // accepted files at once when the listing is done (or the filter goes).
  void DropStaleSortData();
  // Hands the accepted files over (appended to `out`) to a caller that reads their
  // sort data itself and calls DropStale; the filter forgets them.
  void TakeShown(Shown& out);
  // Hands the paths of every `every` files accepted since the last batch to `batch`
  // while the listing goes on, so that their sort data are read meanwhile; the files
  // stay the filter's, and the last ones are left to UnbatchedShown.
  void SetShownBatches(size_t every, std::function<void(std::vector<std::string>)> batch);
  // The accepted files' paths that no batch was handed yet, in listing order.
  std::vector<std::string> UnbatchedShown() const;
  // DropStaleSortData with the sort cache's answers for `shown`, in its order: the
  // answers of the dropped rows become not found.
  static void DropStale(const Shown& shown, std::vector<SKSortCacheFound>& answers);

  // Starts reading the types kept for `folder` (ending in "/", as the listing will
  // name it) on a thread of its own, so that its first file need not wait for them
  // (see FindFiles::kNamesFirst).
  void ReadKeptTypesAhead(const std::string& folder);

  // The listing held a file under the name of one of our writers' work files (one a
  // write that died may have left).
  bool SawWorkFile() const { return m_sawWorkFile; }

  uint32_t m_rawCount = 0;
  uint32_t m_otherCount = 0;
  uint32_t m_unknownCount = 0;

 private:
  // The file's type (kKIVOK) or why it has none; a type the last listing read from
  // the file's bytes is taken from the sort cache while its name, size and
  // modification time are the same, and a fresh reading is kept there.
  int TypeOf(const DiskUtils::FileInfo& record, const std::string& folder, const std::string& name,
             const std::string& fullPath, uint32_t& type);

  // The modules' extensions as tables, made at the first file typed.
  const KIVTypeTable& Types();

  MD5Context* m_digest;
  std::string m_digestBytes;  // one entry's digest input
  KIVPrefs m_prefs;
  const ProxySettings& m_proxy;
  std::optional<KIVTypeTable> m_types;
  // The debug switch, asked once per listing rather than per file.
  const bool m_logging;
  // The kept types of the folder being listed, by name, read at its first file.
  std::string m_keptFolder;
  bool m_keptRead = false;
  std::unordered_map<std::string, SKListedType> m_kept;
  std::string m_keptAheadFolder;
  std::future<std::vector<SKListedType>> m_keptAhead;
  uint32_t m_detection = 0;
  Shown m_shown;
  size_t m_batchEvery = 0;
  size_t m_batched = 0;
  std::function<void(std::vector<std::string>)> m_batch;
  const std::string m_rogueName = "desktop.ini";
  bool m_sawWorkFile = false;
};

// Accepts the folders the navigator and favourites trees show: no hidden, system or
// dot folders, no applications (".app") and no RTF packages (".rtfd").
class DirectoryFilter : public FindFiles::Filter {
 public:
  ~DirectoryFilter() override {}
  bool accept(DiskUtils::FileInfo& record, const std::string& folder, const std::string& name) override;
};
