// Brings a contact-sheet document's items into line with its folders: lists each
// folder through ContactSheetFilter, stops when the listings' digest is unchanged,
// otherwise dissolves RAW+JPEG pairs, makes items for new files, deletes those whose
// files are gone, joins RAW and JPEG files again and adds proxy items for files of
// unknown format. Main thread only.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Foundation/StringKey.h"

class CCachedImage;
class DirCache;
class SettingsStore;

// The process-wide rescan lock: held while folders are listed, and by whoever
// moves a finished file into a folder that may be listed.
std::recursive_mutex& GetRescanLock();

// What the rescan needs of the document beyond the containers it is handed.
class RescanDocument {
 public:
  virtual ~RescanDocument() = default;
  // The settings the rescan reads: whether unknown files show as proxies, the RAW rendering rule.
  virtual SettingsStore& Settings() = 0;
  // The item of a document cell, or null.
  virtual CCachedImage* GetCachedImage(uint32_t cell) = 0;
  // Stores the item in the item vector at its own cell; the document owns it then.
  virtual void AddCachedImage(CCachedImage* item) = 0;
  // The 16 bytes of the digest of the previous rescan, writable.
  virtual uint8_t* LastRescanDigest() = 0;
  // Rebuilds the item id list from the item vector and marks every item for refresh.
  virtual void BuildDocumentItemIDs() = 0;
  // Marks one item's metadata to be read again.
  virtual void SetItemNeedsRefresh(CCachedImage* item) = 0;
};

using RescanItemTable = std::unordered_map<string_key, CCachedImage*, string_key_hash>;
// Items of the tables: the earlier items whose files were listed, or those made by
// this rescan (which count as listed).
using RescanKeySet = std::unordered_set<const CCachedImage*>;

// The counters and settings a rescan reads and updates in the document.
struct RescanCounters {
  uint32_t nextDocumentCell = 100;
  uint32_t rawCount = 0;
  uint32_t otherCount = 0;
  uint32_t unknownCount = 0;
};

// True when the listings changed (the items may have changed), false when nothing did.
// The counters are recomputed either way; the item vector is the document's own.
// `workFileFolders`, when given, gets the folders whose listing held a file named as
// our writers' work files are (never shown, so clearing them changes no item).
bool rescanDocument(RescanDocument& document, const std::vector<std::string>& folderPaths,
                    std::vector<CCachedImage*>& items, const std::vector<uint32_t>& itemIDs,
                    RescanCounters& counters, bool joinRawAndJpegFiles,
                    std::vector<std::string>* workFileFolders = nullptr);

// The first `count` files a sheet sorted by name shows, made into items from the
// folder's names and the examination of those files alone, before the folder is
// listed whole; rescanDocument then keeps them and makes the rest. Answers how many
// it made, in name order from the first: it stops short at a file whose cell
// depends on others (a stand-in another file's name may claim, or one of a RAW+JPEG
// pair when pairs are joined), so what it made is always the start of the sheet.
// A folder of fewer than `fromNames` names gets none.
size_t rescanFirstScreen(RescanDocument& document, const std::string& folder, size_t count, size_t fromNames,
                         RescanCounters& counters, bool joinRawAndJpegFiles);

// The same for a search-results document, whose files are a list of paths: files of
// unknown format or gone are left out (no proxies), and there is no digest, so the
// items are rebuilt every time. The unknown counter stays 0.
void rescanQueryResults(RescanDocument& document, const std::vector<std::string>& filePaths,
                        std::vector<CCachedImage*>& items, const std::vector<uint32_t>& itemIDs,
                        RescanCounters& counters, bool joinRawAndJpegFiles);

// The full path lower-cased in ASCII: paths differing only in letter case name one item.
string_key makeItemKey(std::string path);
// Every item of the id list, its companion detached, into the RAW or the other table.
void separateCompanions(const std::vector<uint32_t>& itemIDs, RescanDocument& document, RescanItemTable& raw,
                        RescanItemTable& other);
// Deletes the items not present; re-checks the sidecars of the others but the created.
void removeDeletedItems(RescanDocument& document, RescanItemTable& other, RescanItemTable& raw,
                        const RescanKeySet& present, const RescanKeySet& created, DirCache& dirCache);
// Makes each JPEG the primary of at most one RAW of the same name (same folder first).
void joinRawAndJpeg(RescanItemTable& raw, RescanItemTable& other);
// Drops the sort data of an item whose file or sidecar changed and queues a fresh read.
void checkSortCacheEntry(RescanDocument& document, CCachedImage* item, DirCache& dirCache);
