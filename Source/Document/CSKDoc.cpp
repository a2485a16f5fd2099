/*
 * Opens folders as a document, keeps the list of their items in step with the disk and tells
 * observers about changes. SetDocumentPath drops the old items and paths, adds the new folder,
 * starts a prefetch by name, then lists either a first screen, leaving the rest to a GLib source,
 * or the whole folder; Rescan lists again later, limited by an interval. Items sit in m_pItems at
 * the cells named by m_pDocumentItemIDs, and are made and deleted inside an ItemsBracket, which
 * holds the cache workers. The lock file's path comes from the primary folder, so it must go
 * before the paths change or Close sets its flag.
 */
#include "Document/CSKDoc.h"
#include "Foundation/FILEUtils.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

#include "Cache/CCachedImage.h"
#include "Cache/SKCache.h"
#include "Document/MultiFolderFavorites.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/FileNotifications.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/ThreadedWorker.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "KIV/KIVTypeTable.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/SKNotificationCenter.h"
#include "Settings/SettingsStore.h"

namespace {

// The saved preferences are written from the settings value, so the document
// keeps that value (and the store, for readers of the key) up to date.
void SetLastContactSheetPath(ApplicationSettings& settings, const std::string& path) {
  settings.contactSheetLastPath = path;
  StoreApplicationSetting(CPreferences::GetPreferences(), &ApplicationSettings::contactSheetLastPath, path);
}

// Stands in while no host is set, so gHost is never null and the calls through it need no check.
CSKDocHost gNullHost;
CSKDocHost* gHost = &gNullHost;
uint32_t gNextDocumentIdentifier = 0;
uint32_t gUntitledCounter = 0;
constexpr const char* kLockFileName = ".SK_lock";
// Rescan turns ticks into milliseconds at 60 to the second, so 300 ticks are five seconds.
constexpr uint32_t kRescanIntervalTicks = 300;

// The closing slash makes prefix tests stop at whole folder names: "/a/trip/" is no prefix of
// "/a/trip2/". An empty path becomes "/".
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

bool Exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

// Symbolic links are resolved so one folder opened by two names is one document folder.
std::string ResolvePath(const std::string& path) {
  // A path that realpath cannot resolve, such as one that does not exist, is passed on as given.
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer)) return buffer;
  return path;
}

// Busy counter and cache workers held for the scope, released on every way out.
class ItemsBracket {
 public:
  // `letPrefetches`: the opening of a folder, whose prefetch reads files by path while
  // the items are made.
  explicit ItemsBracket(bool letPrefetches = false) : m_letPrefetches(letPrefetches) {
    // Brackets nest: SetDocumentPath holds one while RemoveCachedImages opens another. Rescan
    // returns at once when the application is busy, so a rescan asked for inside a bracket does
    // not run.
    AppUtils::SetBusy(true);
    if (SKCache::CacheExists()) {
      m_cache = SKCache::GetCache();
      m_cache->SuspendWorkers(m_letPrefetches);
    }
  }
  ~ItemsBracket() {
    // Resumes with the same flag that was given to SuspendWorkers, and only the cache that this
    // bracket suspended, even if one has been made since.
    if (m_cache) m_cache->ResumeWorkers(m_letPrefetches);
    AppUtils::SetBusy(false);
  }
  // A copy would resume the workers and clear the busy state a second time.
  ItemsBracket(const ItemsBracket&) = delete;
  ItemsBracket& operator=(const ItemsBracket&) = delete;

 private:
  SKCache* m_cache = nullptr;
  bool m_letPrefetches;
};

// Documents showing each watched folder.
std::map<std::string, int> s_watchCounts;

// About the first screen of a sheet; the viewer's own asks come before these.
constexpr size_t kFirstRowRecords = 48;
constexpr int32_t kInitialSortByFileName = 2;

// The sheet's name order, near enough to guess its first rows: ASCII letters
// without case, digit runs by value.
bool NameBefore(const std::string& a, const std::string& b) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // Leading zeros are skipped on both sides, so "img007" and "img7" compare as equal runs, and a
    // run of zeros alone has length 0.
    if (digit(a[i]) && digit(b[j])) {
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      size_t endA = i, endB = j;
      while (endA < a.size() && digit(a[endA])) ++endA;
      while (endB < b.size() && digit(b[endB])) ++endB;
      // Without leading zeros the longer run is the larger number, so no run is converted and none
      // can overflow. For "img9" and "img10" the lengths are 1 and 2, which puts "img9" first;
      // runs of equal length are compared digit by digit.
      if (endA - i != endB - j) return endA - i < endB - j;
      const int order = a.compare(i, endA - i, b, j, endB - j);
      if (order != 0) return order < 0;
      i = endA;
      j = endB;
      continue;
    }
    const char x = fold(a[i]), y = fold(b[j]);
    // Compared as unsigned bytes, so the bytes of non-ASCII UTF-8 letters sort after ASCII whether
    // or not char is signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    ++i;
    ++j;
  }
  // At least one name is used up here, so the one that is a prefix of the other comes first. "a01"
  // and "a1" both have 0 left and neither is before the other, the tie that the sort in
  // AskFirstRowRecords needs.
  return a.size() - i < b.size() - j;
}

}  // namespace

void CSKDocSetHost(CSKDocHost* host) { gHost = host ? host : &gNullHost; }
CSKDocHost& CSKDocGetHost() { return *gHost; }

CSKDoc::CSKDoc(SettingsStore& settings) : m_settings(settings) {
  m_documentIdentifier = gNextDocumentIdentifier++;
  // The observers and the query delegate all hold this document by bare pointer; Close takes each
  // of them back, which is why the destructor has to go through it.
  m_preferencesObserver = SKNotificationCenter::AddObserver(
      VT_PREFERENCES_CHANGED, [this](const std::string&) { HandlePreferencesChanged(); });
  if (CPreferences* prefs = CPreferences::GetPreferences())
    m_joinRAW_plus_JPEG = StoredContactSheetSetting(prefs, &ContactSheetSettings::joinRAWPlusJPEG) ? 1 : 0;
  m_spotlightSearchQuery = MakeVTSpotlightQuery();
  m_spotlightSearchQuery->SetDelegate(this);
  m_favoriteNodeObserver = FavoriteNodeNotifications::AddObserver([this](const FavoriteNodeNameNotification& note) {
    // Null tells the handlers that the notification brought no new name. The pointer leads into
    // the notification itself and must not be kept after the call.
    const std::string* name = note.hasNewName ? &note.newName : nullptr;
    if (note.name == VTMultiFolderNodeNameChanged) HandleMultiFolderFavoriteChanged(note.nodeID, name);
    if (note.name == kSearchNodeNameChangedNotice) HandleSearchFavoriteChanged(note.nodeID, name);
  });
}

// Closing again after an explicit Close does nothing, since the closed flag ends the call at its
// first line.
CSKDoc::~CSKDoc() { Close(); }

// ---- Folders ----

bool CSKDoc::CheckFolder(const std::string& resolved) {
  // The refusal is reported through the host here, so callers only have to stop.
  if (gHost->IsFolderInUse(resolved) != 0) {
    gHost->ShowFolderInUse(resolved);
    return false;
  }
  return true;
}

void CSKDoc::WatchFolder(const std::string& folder) {
  if (folder.empty()) return;
  // The count is shared by all documents and only its first user registers the folder. With two
  // documents on one folder it stands at 2; closing one leaves 1 and the folder stays watched
  // until the other lets go.
  if (s_watchCounts[folder]++ == 0) FileNotifications::AddFolderForNotifications(folder.c_str());
}

void CSKDoc::UnwatchFolder(const std::string& folder) {
  auto it = s_watchCounts.find(folder);
  // A folder that was not counted is ignored, so an extra call cannot push a count below zero.
  if (it == s_watchCounts.end() || --it->second > 0) return;
  s_watchCounts.erase(it);
  FileNotifications::RemoveFolderForNotifications(folder.c_str());
}

bool CSKDoc::SetDocumentPath(const std::string& path) { return SetDocumentPath(path, 0); }

// Answers false only when the document is closed or the folder is in use. A listing that throws is
// logged and still answers true, because by then the document has already left its former folder.
bool CSKDoc::SetDocumentPath(const std::string& path, size_t firstScreen, size_t fromNames) {
  if (m_documentClosed) return false;
  const std::string resolved = ResolvePath(path);
  if (!CheckFolder(resolved)) return false;
  EndSearch();
  // Has to precede the change of paths: the file to unlink is found through the primary folder,
  // which is still the old one here.
  DeleteLockFile();
  // A pending source of the previous folder would otherwise run against the new one.
  CancelFolderRest();
  ++m_folderOpenings;
  m_folderSetAt = std::chrono::steady_clock::now();
  try {
    ItemsBracket bracket(true);
    RemoveCachedImages();
    InternalSetDocumentPath(resolved);
    CreateLockFile();
    // Started before the listing so that a worker reads names and records while this thread is
    // still examining files.
    PrefetchFirstRow(resolved);
    size_t made = 0;
    // Only a sheet that starts sorted by name shows the start of the name order first.
    if (firstScreen > 0 && FirstRowIsByName() && !PathUtils::IsMacAliasURL(resolved)) {
      try {
        // At least 48 items are asked for, however small the screen: a firstScreen of 20 gives 48,
        // one of 60 stays 60.
        made = rescanFirstScreen(*this, resolved, std::max(firstScreen, kFirstRowRecords), fromNames, m_counters,
                                 CombinesRawPlusJPEG());
      } catch (...) {
        SKLog("Unexpected exception in CSKDoc->setDocumentPath: (3)");
        // Items made before the exception are thrown away, and a count of 0 sends the opening down
        // the path that lists the whole folder.
        RemoveCachedImages();
        made = 0;
      }
    }
    if (made > 0) {
      m_restOfFolderPending = true;
      // Without a sheet that draws it, the rest still comes.
      m_folderRestSource = g_timeout_add(kFolderRestWaitMs, &CSKDoc::FinishFolderOpeningFromLoop, this);
      AskFirstRowRecords();
    } else {
      ListNewFolder();
    }
    // Restarts the interval, so an unforced Rescan soon after the opening does not read the same
    // folder again.
    m_lastRescanTime = GetSystemTickCount();
  } catch (...) {
    SKLog("Unexpected exception in CSKDoc->setDocumentPath: (1)");
  }
  // Sent after the bracket has ended, so an observer that answers with a Rescan is not turned away
  // as busy by it.
  UpdateAllObserversWithDocumentCell(kAllDocumentCells, 0);
  return true;
}

void CSKDoc::ListNewFolder() {
  // Catches its own exceptions, so both callers go on to set the rescan time and notify observers
  // even after a failed listing.
  try {
    // Work files of writes that died here are ours to clear, never to show; the
    // listing names them, so a folder without any is not read a second time.
    std::vector<std::string> workFileFolders;
    rescanDocument(*this, GetPaths(), m_pItems, m_pDocumentItemIDs, m_counters, CombinesRawPlusJPEG(),
                   &workFileFolders);
    for (const std::string& folder : workFileFolders) FILERemoveLeftoverWorkFiles(folder);
    // Must follow the listing, because it picks its rows from the items just made.
    AskFirstRowRecords();
  } catch (...) {
    SKLog("Unexpected exception in CSKDoc->setDocumentPath: (2)");
  }
}

double CSKDoc::MillisecondsSinceFolderSet() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_folderSetAt).count();
}

void CSKDoc::CancelFolderRest() {
  m_restOfFolderPending = false;
  // The id is 0 when no source is waiting, and GLib takes no such id for removal.
  if (m_folderRestSource) g_source_remove(m_folderRestSource);
  m_folderRestSource = 0;
}

void CSKDoc::FinishFolderOpeningSoon() {
  if (!m_restOfFolderPending) return;
  // Swaps the waiting timer for an idle source, so the rest comes as soon as the main loop is
  // free. Repeated calls replace the source and leave one queued.
  if (m_folderRestSource) g_source_remove(m_folderRestSource);
  m_folderRestSource = g_idle_add(&CSKDoc::FinishFolderOpeningFromLoop, this);
}

int CSKDoc::FinishFolderOpeningFromLoop(void* data) {
  auto* doc = static_cast<CSKDoc*>(data);
  // GLib drops the source itself on G_SOURCE_REMOVE. With the id cleared first, CancelFolderRest
  // does not try to remove the source that is running now.
  doc->m_folderRestSource = 0;
  doc->FinishFolderOpening();
  return G_SOURCE_REMOVE;
}

bool CSKDoc::FinishFolderOpening() {
  // True means the whole folder was listed by this call, which lets Rescan skip its own pass;
  // false means there was nothing to finish.
  if (!m_restOfFolderPending) return false;
  // The pending flag falls before the listing starts, so a second call made meanwhile finds
  // nothing to do.
  CancelFolderRest();
  if (m_documentClosed || m_documentPaths.empty()) return false;
  try {
    ItemsBracket bracket(true);
    ListNewFolder();
  } catch (...) {
    SKLog("Unexpected exception in CSKDoc->finishFolderOpening");
  }
  m_lastRescanTime = GetSystemTickCount();
  UpdateAllObserversWithDocumentCell(kAllDocumentCells, 0);
  return true;
}

// A grid already showing this document gets the thumbnails it will ask for first as
// soon as their records are read: the very ask its own pass makes for a visible cell,
// so the sort need not finish first. No grid: size 0, which asks for nothing.
SKCacheThumbnailAsk CSKDoc::FirstRowThumbnailAsk() const {
  for (DocumentItemViewer* viewer : m_documentViewers) {
    int32_t size = 0;
    uint32_t profileID = 0;
    // The first viewer with a usable size decides; the others are not asked.
    if (!viewer->GridThumbnail(size, profileID) || size < 1) continue;
    return {size, m_settings.colorManagement.colorManageThumbsForDisplay,
            m_settings.contactSheet.sharpenThumbsForDisplay, profileID,
            static_cast<uint8_t>(SKCacheHints::kPump | SKCacheHints::kUrgent)};
  }
  return {};
}

bool CSKDoc::FirstRowIsByName() const {
  const ContactSheetSettings& sheet = m_settings.contactSheet;
  // In any other order the first names are not the first rows, and the guess would read the wrong
  // files. Callers also rely on this test before they use SKCache::GetCache without a check.
  return SKCache::CacheExists() && sheet.sortExtended == kInitialSortByFileName && !sheet.sortReverse;
}

// While the listing examines every file, a worker reads the folder's names and the
// records and thumbnails of the first row by name.
void CSKDoc::PrefetchFirstRow(const std::string& folder) {
  if (!FirstRowIsByName() || PathUtils::IsMacAliasURL(folder)) return;
  SKCache::FolderPrefetch prefetch;
  prefetch.folder = PathUtils::AddTrailingSlash(folder);
  prefetch.count = kFirstRowRecords;
  prefetch.ask = FirstRowThumbnailAsk();
  // Made here, asked on the one worker that reads the names.
  auto types = std::make_shared<const KIVTypeTable>();
  // The lambda shares ownership of the type table, which therefore outlives this function for as
  // long as the prefetch keeps the test. Names beginning with a dot and names no module claims are
  // left out.
  prefetch.shown = [types](const std::string& name) {
    return !name.empty() && name[0] != '.' && types->ModuleClaims(name);
  };
  prefetch.before = NameBefore;
  SKCache::GetCache()->PrefetchFolder(std::move(prefetch));
}

void CSKDoc::AskFirstRowRecords() {
  if (!FirstRowIsByName()) return;
  std::vector<CCachedImage*> items;
  items.reserve(m_pDocumentItemIDs.size());
  for (uint32_t cell : m_pDocumentItemIDs)
    if (CCachedImage* item = CachedImageAt(cell); item && !PathUtils::IsMacAliasURL(item->GetFolderPath().str()))
      items.push_back(item);
  const size_t count = std::min(items.size(), kFirstRowRecords);
  // Only the rows to be asked for are put in order: with 5000 items the first 48 are sorted and
  // the remainder is left in no particular order.
  std::partial_sort(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count), items.end(),
                    [](const CCachedImage* a, const CCachedImage* b) {
                      return NameBefore(a->GetFileName(), b->GetFileName());
                    });
  SKCache* cache = SKCache::GetCache();
  constexpr uint8_t kHints = SKCacheHints::kImageInfo | SKCacheHints::kPrecache;
  // A pair's thumbnail waits for both records.
  const SKCache::ThumbnailAsk ask = FirstRowThumbnailAsk();
  struct Ask {
    string_key path, companion;
    SKCache::ItemRef ref;
  };
  // Keys and references are collected, like the sort above, before the cache's mutex is taken, so
  // the lock is held just for the queueing.
  std::vector<Ask> asks(count);
  for (size_t i = 0; i < count; ++i) {
    asks[i].path = items[i]->GetPathKey();
    if (const CCachedImage* companion = items[i]->GetCompanion()) asks[i].companion = companion->GetPathKey();
    asks[i].ref.cell = items[i]->m_itemIndex;
    asks[i].ref.documentID = m_documentIdentifier;
  }
  // The newest of a class is taken first: the first row is asked last, and all are
  // queued before a worker takes one, or the idle workers would begin with the last.
  SKCache::QueueingPass pass(*cache);
  std::lock_guard<std::recursive_mutex> hold(cache->GetMutex());
  // Counts down without going below zero: a count of 3 visits 2, 1, 0, and a count of 0 visits
  // nothing. Row 0 is thus the newest request and the first one taken.
  for (size_t i = count; i-- > 0;) {
    const bool pair = !asks[i].companion.text.empty();
    if (pair) cache->RequestImageInfo(asks[i].companion, asks[i].ref, kHints, false);
    cache->RequestImageInfo(asks[i].path, asks[i].ref, kHints, false, pair ? SKCache::ThumbnailAsk() : ask);
  }
}

bool CSKDoc::SetAdditionalDocumentPath(const std::string& path) {
  if (m_documentClosed) return false;
  // Search results are replaced by the folder, not extended with it.
  if (IsSpotlightSearchResultsDocument()) {
    SetDocumentPath(path);
    return true;
  }
  const std::string resolved = ResolvePath(path);
  if (!CheckFolder(resolved)) return false;
  AddDocumentPath(resolved);
  // Forced, since the added folder must appear even inside the rescan interval. If the first
  // folder's rest is still pending, Rescan finishes that opening instead, and its listing covers
  // the new path too.
  Rescan(true);
  return true;
}

bool CSKDoc::InternalSetDocumentPath(const std::string& path) {
  if (m_documentClosed) return false;
  // Clearing first makes the new folder the front entry, which gives the document its name in
  // AddDocumentPath and is what PrimaryDocumentPath hands to the host below.
  ClearAllDocumentPathsAndNotify();
  AddDocumentPath(path);
  gHost->NoteNewRecentDocument(PrimaryDocumentPath());
  SetLastContactSheetPath(m_settings.application, path);
  return true;
}

void CSKDoc::AddDocumentPath(const std::string& path) {
  if (path.empty()) return;
  const std::string folder = WithSlash(path);
  m_documentPaths.push_back({folder, folder});
  WatchFolder(folder);
  if (m_documentPaths.size() == 1) {
    // The slash is cut so that the last component is the folder's name: "/photos/trip/" gives
    // "trip". The root "/" is kept whole. Folders added later do not rename the document.
    std::string trimmed = folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
    SetDocumentName(PathUtils::GetLastPathComponent(trimmed));
  }
  NotifyDocumentTypeChanged();
}

void CSKDoc::ClearAllDocumentPaths() {
  m_multiFolderFavoritesNodeID = 0;
  m_searchFavoritesNodeID = 0;
  // Uses lastKnownPath, the string under which WatchFolder counted the folder;
  // DocumentPathChangedTo keeps the two in step.
  for (const FolderAlias& alias : m_documentPaths) UnwatchFolder(alias.lastKnownPath);
  m_documentPaths.clear();
  PrivateClearLastRescanDigest();
}

void CSKDoc::ClearAllDocumentPathsAndNotify() {
  ClearAllDocumentPaths();
  m_documentName = "Untitled";
  // Marks the name as given, so DisplayName does not draw a number from the untitled counter.
  m_hasDocumentName = true;
  DocumentNotification note;
  note.name = VT_DocumentPathsChanged;
  Post(note);
}

// Carries a moved or renamed folder through paths, items, name and lock file without listing
// again. Everything below the folder moves with it: after "/a/trip/" becomes "/a/tour/",
// "/a/trip/raw/" is "/a/tour/raw/".
void CSKDoc::DocumentPathChangedTo(const std::string& oldPathIn, const std::string& newPathIn) {
  if (m_documentClosed) return;
  try {
    ItemsBracket bracket;
    const std::string oldPath = WithSlash(oldPathIn);
    const std::string newPath = WithSlash(newPathIn);
    const std::string oldPrimary = LastKnownPrimaryDocumentPath();
    bool primaryChanged = false;
    std::string newPrimary = oldPrimary;
    if (!oldPrimary.empty() && StartsWith(oldPrimary, oldPath)) {
      ReplaceAll(newPrimary, oldPath, newPath);
      primaryChanged = true;
    }
    // Linux keeps no alias that follows the folder, so the stored paths move here.
    for (FolderAlias& alias : m_documentPaths) {
      if (StartsWith(alias.lastKnownPath, oldPath)) {
        // The old string is unwatched before it is rewritten; afterwards its count could no longer
        // be found and the old folder would stay watched.
        UnwatchFolder(alias.lastKnownPath);
        ReplaceAll(alias.lastKnownPath, oldPath, newPath);
        alias.currentPath = alias.lastKnownPath;
        WatchFolder(alias.lastKnownPath);
      }
    }
    for (uint32_t cell : m_pDocumentItemIDs) {
      CCachedImage* item = m_pItems[cell];
      if (!item) continue;
      std::string folder = WithSlash(item->GetFolderPath().str());
      if (!StartsWith(folder, oldPath)) continue;
      ReplaceAll(folder, oldPath, newPath);
      item->FolderPathChanged(&KIVPrefs::Of(m_settings), folder);
      // The companion is given the folder of its item.
      if (item->HasCompanion()) item->GetCompanion()->FolderPathChanged(&KIVPrefs::Of(m_settings), folder);
    }
    if (primaryChanged) {
      std::string trimmed = newPrimary.size() > 1 ? newPrimary.substr(0, newPrimary.size() - 1) : newPrimary;
      SetDocumentName(PathUtils::GetLastPathComponent(trimmed));
      gHost->NoteNewRecentDocument(newPrimary);
      if (m_skLockFile) {
        // The lock file moved with its folder: close and remove it there, then make it anew.
        vtfclose(m_skLockFile);
        // CreateLockFile does nothing while a lock file is open, so the pointer has to be cleared
        // for the new one to be made.
        m_skLockFile = nullptr;
        unlink((newPrimary + kLockFileName).c_str());
      }
      CreateLockFile();
      // The remembered folder follows only if it was this document's primary folder; a path
      // remembered for another folder is left alone.
      if (WithSlash(m_settings.application.contactSheetLastPath) == oldPrimary)
        SetLastContactSheetPath(m_settings.application, newPrimary);
    }
  } catch (...) {
    SKLog("Unexpected exception in CSKDoc->documentPath:changedTo:");
  }
}

std::string CSKDoc::PrimaryDocumentPath() const {
  // A closed document answers with an empty path, and DeleteLockFile would then find no file to
  // unlink.
  if (m_documentClosed || m_documentPaths.empty()) return "";
  const FolderAlias& alias = m_documentPaths.front();
  return Exists(alias.lastKnownPath) ? alias.lastKnownPath : alias.currentPath;
}

std::string CSKDoc::LastKnownPrimaryDocumentPath() const {
  if (m_documentClosed || m_documentPaths.empty()) return "";
  // Unlike PrimaryDocumentPath this does not look at the disk, so it still names a folder that has
  // just been moved away.
  return m_documentPaths.front().lastKnownPath;
}

std::vector<std::string> CSKDoc::GetPaths() const {
  std::vector<std::string> out;
  for (const FolderAlias& alias : m_documentPaths)
    out.push_back(Exists(alias.lastKnownPath) ? alias.lastKnownPath : alias.currentPath);
  return out;
}

bool CSKDoc::ContainsPath(const std::string& path) const {
  // Asks for the exact folder, either as one of the document's own or as the home of an item or
  // companion. Search results are not counted as showing a folder, though ContainsChildOfPath does
  // look at their items.
  if (m_documentClosed || IsSpotlightSearchResultsDocument()) return false;
  const std::string wanted = WithSlash(DiskUtils::ValidatePath(path));
  for (const std::string& folder : GetPaths())
    if (folder == wanted) return true;
  for (uint32_t cell : m_pDocumentItemIDs) {
    const CCachedImage* item = m_pItems[cell];
    if (!item) continue;
    if (WithSlash(item->GetFolderPath().str()) == wanted) return true;
    if (item->HasCompanion() && WithSlash(item->GetCompanion()->GetFolderPath().str()) == wanted) return true;
  }
  return false;
}

bool CSKDoc::ContainsChildOfPath(const std::string& path) const {
  if (m_documentClosed) return false;
  const std::string prefix = WithSlash(DiskUtils::ValidatePath(path));
  // The folder itself counts as well as those below it, since a string starts with itself.
  for (const std::string& folder : GetPaths())
    if (StartsWith(folder, prefix)) return true;
  for (uint32_t cell : m_pDocumentItemIDs) {
    const CCachedImage* item = m_pItems[cell];
    if (!item) continue;
    if (StartsWith(WithSlash(item->GetFolderPath().str()), prefix)) return true;
    if (item->HasCompanion() && StartsWith(WithSlash(item->GetCompanion()->GetFolderPath().str()), prefix))
      return true;
  }
  return false;
}

bool CSKDoc::AllPathsAreValid() const {
  if (m_documentClosed) return false;
  for (const FolderAlias& alias : m_documentPaths)
    if (!Exists(alias.lastKnownPath)) return false;
  // A document without folders, such as one holding search results, also answers true.
  return true;
}

// ---- Names and notifications ----

void CSKDoc::Post(const DocumentNotification& note) {
  // Observers of the notification center get just the name; the document, cell and title reach the
  // host alone.
  SKNotificationCenter::PostNotification(note.name);
  gHost->DocumentNotified(note);
}

void CSKDoc::SetDocumentName(const std::string& name) {
  m_documentName = name;
  m_hasDocumentName = true;
  NotifyDocumentTitleChanged();
}

std::string CSKDoc::DisplayName() {
  if (!m_hasDocumentName) {
    // Drawn at the first request for a name, not at creation: the first such document is
    // "Untitled", the next "Untitled 1". Later calls return the stored name.
    const uint32_t n = gUntitledCounter++;
    m_documentName = n == 0 ? "Untitled" : StringPrintf("Untitled %lu", static_cast<unsigned long>(n));
    m_hasDocumentName = true;
  }
  return m_documentName;
}

void CSKDoc::NotifyDocumentTitleChanged() {
  DocumentNotification note;
  note.name = VT_DocumentTitleChanged;
  note.document = this;
  note.documentTitle = DisplayName();
  Post(note);
}

void CSKDoc::NotifyDocumentTypeChanged() {
  // Notices suppressed here are dropped, not saved up. Title and path changes do not test this
  // flag.
  if (!m_updateNotificationsEnabled) return;
  DocumentNotification note;
  note.name = VT_DocumentTypeChanged;
  note.document = this;
  Post(note);
}

void CSKDoc::UpdateAllObserversWithDocumentCell(uint32_t cell, uint32_t why) {
  if (!m_updateNotificationsEnabled) return;
  DocumentNotification note;
  note.name = VT_DocumentCellUpdated;
  note.document = this;
  note.updatedCell = cell;
  note.updatedCellWhy = why;
  Post(note);
}

// ---- Viewers and pre-cachers ----

void CSKDoc::AddDocumentItemViewer(DocumentItemViewer* viewer) {
  // A viewer is listed once however often it is added, so one removal is enough.
  if (std::find(m_documentViewers.begin(), m_documentViewers.end(), viewer) == m_documentViewers.end())
    m_documentViewers.push_back(viewer);
}

void CSKDoc::RemoveDocumentItemViewer(DocumentItemViewer* viewer) {
  std::erase(m_documentViewers, viewer);
}

// Duplicates are kept here: a precacher added twice is asked twice, and a single removal takes out
// both entries.
void CSKDoc::AddDocumentItemPrecacher(DocumentItemPrecacher* precacher) { m_documentPrecachers.push_back(precacher); }

void CSKDoc::RemoveDocumentItemPrecacher(DocumentItemPrecacher* precacher) {
  std::erase(m_documentPrecachers, precacher);
}

void CSKDoc::QueryNeededDocumentItems(std::vector<DocumentItem>& items) {
  for (DocumentItemViewer* viewer : m_documentViewers) viewer->PriorityItems(items);
}

void CSKDoc::QueryPrecachedDocumentItems(std::vector<DocumentItem>& items) {
  for (DocumentItemPrecacher* precacher : m_documentPrecachers) precacher->PrecacheItems(items);
}

// ---- Life ----

void CSKDoc::SetCombinesRawPlusJPEG(bool join) {
  const uint8_t value = join ? 1 : 0;
  if (value == m_joinRAW_plus_JPEG) return;
  m_joinRAW_plus_JPEG = value;
  // Joining changes which items come from the same files, so the digest of the previous rescan is
  // discarded before the list is built again.
  PrivateClearLastRescanDigest();
  if (IsSpotlightSearchResultsDocument())
    InternalQueryResultsRescan();
  else
    Rescan(true);
}

void CSKDoc::Rescan(bool force) {
  if (AppUtils::IsBusy() || m_documentClosed) return;
  if (IsSpotlightSearchResultsDocument()) {
    // Search results have no folder to compare, so an unforced call leaves them as they are and a
    // forced one runs the query anew.
    if (force) StartSpotlightSearchQuery();
    return;
  }
  if (m_documentPaths.empty()) return;
  // A folder opened screen first is listed whole before anything is compared.
  if (FinishFolderOpening()) return;
  const uint32_t elapsed = GetSystemTickCount() - m_lastRescanTime;
  // The wait is the rest of the interval in milliseconds, plus 1 to make up for the division
  // rounding down: after 100 ticks, 200 remain, 200 * 1000 / 60 is 3333 and the timer gets 3334.
  // One timer serves all calls that arrive before it fires.
  if (!force && elapsed < kRescanIntervalTicks) {
    // A folder change inside the interval is not dropped: it rescans when the interval ends.
    if (!m_deferredRescanSource)
      m_deferredRescanSource = g_timeout_add(
          (kRescanIntervalTicks - elapsed) * 1000 / 60 + 1,
          [](gpointer data) -> gboolean {
            auto* doc = static_cast<CSKDoc*>(data);
            // Cleared before the call, because Rescan may start a new timer and store its id here.
            doc->m_deferredRescanSource = 0;
            doc->Rescan(false);
            return G_SOURCE_REMOVE;
          },
          this);
    return;
  }
  bool changed = false;
  {
    // The inner scope ends the bracket before observers are told, so they find the workers running
    // again.
    ItemsBracket bracket;
    try {
      changed = rescanDocument(*this, GetPaths(), m_pItems, m_pDocumentItemIDs, m_counters, CombinesRawPlusJPEG());
    } catch (...) {
      SKLog("Unexpected exception in CSKDoc->rescan:");
      // A failed rescan counts as no change and sends no update, yet it restarts the interval like
      // a successful one.
      changed = false;
    }
  }
  m_lastRescanTime = GetSystemTickCount();
  if (changed) UpdateAllObserversWithDocumentCell(kAllDocumentCells, 0);
}

void CSKDoc::RemoveCachedImages() {
  // Close sets this flag after its own call, since setting it earlier would turn that call into a
  // no-op and leak the items.
  if (m_itemsFreed) return;
  try {
    ItemsBracket bracket;
    for (uint32_t cell : m_pDocumentItemIDs) {
      if (cell < m_pItems.size()) {
        delete m_pItems[cell];
        // Clearing the slot makes a cell listed twice harmless: the second delete gets null.
        m_pItems[cell] = nullptr;
      }
    }
    m_pItems.clear();
    m_pDocumentItemIDs.clear();
    m_needsRefresh.clear();
  } catch (...) {
    SKLog("Unexpected exception in CSKDoc->close");
  }
}

void CSKDoc::Close() {
  if (m_documentClosed) return;
  // Before the flag: a closed document names no folder, and the lock file would stay behind.
  DeleteLockFile();
  // Set before the teardown, so folder, rescan and path calls that come back in while it runs
  // return at once.
  m_documentClosed = 1;
  CancelFolderRest();
  if (m_deferredRescanSource) g_source_remove(m_deferredRescanSource);
  m_deferredRescanSource = 0;
  if (m_preferencesObserver) SKNotificationCenter::RemoveObserver(m_preferencesObserver);
  m_preferencesObserver = 0;
  if (m_favoriteNodeObserver) FavoriteNodeNotifications::RemoveObserver(m_favoriteNodeObserver);
  m_favoriteNodeObserver = 0;
  CancelDeferredQueryCalls();
  if (m_spotlightSearchQuery) {
    // The query is stopped and cut off from this document before it is destroyed further down.
    m_spotlightSearchQuery->StopQuery();
    m_spotlightSearchQuery->SetDelegate(nullptr);
  }
  RemoveCachedImages();
  m_itemsFreed = true;
  // Reads the path list directly and not through the closed flag, so the folders are still
  // unwatched.
  ClearAllDocumentPaths();
  m_documentViewers.clear();
  m_documentPrecachers.clear();
  m_spotlightSearchQueryString.clear();
  m_spotlightSearchLimitPaths.clear();
  m_hasSpotlightSearchLimitPaths = false;
  m_spotlightSearchResultsDelegate = nullptr;
  m_spotlightSearchQuery.reset();
  m_documentName.clear();
  m_hasDocumentName = false;
  gHost->RemoveDocument(this);
}

void CSKDoc::CreateLockFile() {
  const std::string folder = PrimaryDocumentPath();
  // An open lock file is left as it is; a caller that changes folders must delete the old one
  // first.
  if (folder.empty() || m_skLockFile) return;
  // Only a writable folder that the host reports as removable and ejectable gets a lock file; for
  // others the pointer stays null and DeleteLockFile has nothing to do.
  if (!DiskUtils::IsWritable(folder) || !gHost->IsRemovableAndEjectable(folder)) return;
  m_skLockFile = vtfopen((folder + kLockFileName).c_str(), "w+");
}

void CSKDoc::DeleteLockFile() {
  if (!m_skLockFile) return;
  vtfclose(m_skLockFile);
  m_skLockFile = nullptr;
  // Looked up at this moment rather than remembered from the creation, so the primary folder must
  // still be the one the file was made in.
  const std::string folder = PrimaryDocumentPath();
  if (!folder.empty()) unlink((folder + kLockFileName).c_str());
}

void CSKDoc::HandlePreferencesChanged() {
  for (uint32_t cell : m_pDocumentItemIDs) {
    CCachedImage* item = CachedImageAt(cell);
    if (!item) continue;
    SKImageInfoPtr info;
    item->GetImageInfoPtr(&KIVPrefs::Of(m_settings), info, true);
    SetItemNeedsRefresh(item);
  }
  // One notice covers all cells, after each item has been marked for refresh.
  UpdateAllObserversWithDocumentCell(kAllDocumentCells, 0);
}

void CSKDoc::PrivateClearLastRescanDigest() { std::memset(m_lastRescanDigest, 0, sizeof m_lastRescanDigest); }
