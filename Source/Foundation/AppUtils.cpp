/*
 * Gives the rest of the program one set of calls for documents, contact sheets, modifier keys and
 * launching, and passes them on to the shell and native seams of the program services, or to null
 * ones. Nearly all of this runs inside Guarded, which logs a standard exception and leaves the
 * caller with a default answer. Operations that rewrite every document go through
 * WithDocumentsPaused, which also raises the busy count and pauses the cache workers. The modifier
 * word is the state shared between threads: the main thread refreshes it and others read the last
 * value.
 */
#include "Foundation/AppUtils.h"

#include <glib.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <exception>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppServiceSeams.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "Foundation/XMLDocument.h"

std::recursive_mutex& ToolboxLock::Mutex() {
  // Made before main and never destroyed, so late users at exit still find it.
  static std::recursive_mutex* mutex = new std::recursive_mutex;
  return *mutex;
}

void AppNativeSeam::ShowAlert(const std::string&, const std::string& message) {
  // The default for a native half without an alert of its own: the first string is dropped and
  // only the message is shown.
  GetAfxMessageBoxSeam().AfxMessageBox(message, MB_OK, 0);
}

namespace {

AppShellSeam g_nullShell;
AppNativeSeam g_nullNative;
std::atomic<uint16_t> g_modifierSnapshot{0};

// What the native halves throw (std::exception and its kin) plays the part of
// native exceptions: caught at this boundary, and the operation answers its
// failure value. The document-rewriting operations also stop everything else.
template <typename F>
void Guarded(const char* operation, F&& body, bool catchAll = false) {
  try {
    body();
  } catch (const std::exception& e) {
    SKLog("Unexpected NSException in AppUtils::%s()", operation);
    SKLog("Exception description: %s", e.what());
  } catch (...) {
    // Without catchAll, a thrown object not derived from std::exception goes on to the caller.
    if (!catchAll) throw;
    SKLog("Unexpected exception in AppUtils::%s()", operation);
  }
}

// The frame shared by the operations that rewrite every document: the busy
// counter keeps rescans out and the cache workers are paused so that none reads
// an item meanwhile; both are undone on every way out.
template <typename F>
void WithDocumentsPaused(const char* operation, F&& body) {
  AppUtils::SetBusy(true);
  SKImageCacheSeam& cache = SKSeams::ImageCache();
  bool suspended = false;
  Guarded(
      operation,
      [&] {
        if (cache.CacheExists()) {
          cache.SuspendWorkers();
          // Set only after SuspendWorkers has returned, so the resume below matches a real pause
          // whatever CacheExists would answer by then.
          suspended = true;
        }
        body();
      },
      true);
  // Reached after an exception too, because catchAll stops every kind above. The workers go on
  // before the busy count drops.
  if (suspended) cache.ResumeWorkers();
  AppUtils::SetBusy(false);
}

}  // namespace

namespace AppUtils {

AppShellSeam& GetShellSeam() {
  // Asked for at each call, so a shell handed over after start-up replaces the null one without
  // further steps.
  AppShellSeam* shell = GetProgramServices().shell;
  return shell ? *shell : g_nullShell;
}
AppNativeSeam& GetNativeSeam() {
  AppNativeSeam* native = GetProgramServices().native;
  return native ? *native : g_nullNative;
}

void PlayAlertSound() {
  Guarded("PlayAlertSound", [] { GetNativeSeam().PlayAlertSound(); });
}

void LowerThreadPriority() {
  int policy = 0;
  sched_param param{};
  pthread_t self = pthread_self();
  if (pthread_getschedparam(self, &policy, &param) != 0) return;
  // The policy stays as it is and only the priority within it is lowered. A failure at any step
  // leaves the thread running as before, since callers get no result.
  int lowest = sched_get_priority_min(policy);
  if (lowest < 0) return;
  param.sched_priority = lowest;
  pthread_setschedparam(self, policy, &param);
}

uint16_t GetCurrentKeyModifiers() {
  // Other threads never reach the native read; they get the last word the main thread read or
  // SetKeyModifierSnapshot stored.
  if (!IsMainThread()) return g_modifierSnapshot.load();
  ToolboxLock lock;
  // Starting from the old word means that a read which throws a standard exception answers, and
  // stores again, the last known state.
  uint16_t word = g_modifierSnapshot.load();
  Guarded("GetCurrentKeyModifiers", [&] { word = GetNativeSeam().ReadModifierWord(); });
  g_modifierSnapshot = word;
  return word;
}

void SetKeyModifierSnapshot(uint16_t word) { g_modifierSnapshot = word; }

// On the main thread each of these takes a new reading, so two calls in a row may see different
// keys. To test a combination, take one word from GetCurrentKeyModifiers and check its bits.
bool IsCommandKeyDown() { return (GetCurrentKeyModifiers() & kCommandKeyBit) != 0; }
bool IsShiftKeyDown() { return (GetCurrentKeyModifiers() & kShiftKeyBit) != 0; }
bool IsCapsLockDown() { return (GetCurrentKeyModifiers() & kAlphaLockBit) != 0; }
bool IsOptionKeyDown() { return (GetCurrentKeyModifiers() & kOptionKeyBit) != 0; }
bool IsControlKeyDown() { return (GetCurrentKeyModifiers() & kControlKeyBit) != 0; }

void OpenDocumentFile(const std::string& path) {
  Guarded("OpenDocumentFile", [&] { GetShellSeam().OpenDocumentFile(path); });
}

void RescanPath(const std::string& path, bool force) {
  Guarded("RescanPath", [&] { GetShellSeam().RescanPath(path, force); });
}

void RescanAllDocuments(bool force) {
  // A rescan asked for while busy is dropped, not queued; the caller must ask again. This keeps
  // rescans away from documents that are being rewritten.
  if (IsBusy()) return;
  Guarded("RescanAllDocuments", [&] {
    AppShellSeam& shell = GetShellSeam();
    for (DocumentHandle* document : shell.GetDocuments())
      if (document) shell.Rescan(document, force);
  });
}

void GetDocuments(std::vector<DocumentHandle*>& documents) {
  // Cleared first, so a failing shell leaves an empty list and not the caller's old pointers.
  documents.clear();
  Guarded("GetDocuments", [&] { documents = GetShellSeam().GetDocuments(); });
}

SheetViewHandle* GetFrontmostContactSheet() {
  // Stays null when there is no browser window, when the front one has no sheet selected, or when
  // the shell throws.
  SheetViewHandle* view = nullptr;
  Guarded("GetFrontmostContactSheet", [&] {
    AppShellSeam& shell = GetShellSeam();
    std::vector<BrowserWindowHandle*> windows = shell.GetContactSheetWindows();
    // Only the frontmost browser window counts, even when its tab shows no sheet.
    if (!windows.empty() && windows.front()) view = shell.SelectedContactSheetView(windows.front());
  });
  return view;
}

bool IsPathOpenInAContactSheet(const std::string& folderPath) {
  bool open = false;
  Guarded("IsPathOpenInAContactSheet", [&] {
    AppShellSeam& shell = GetShellSeam();
    for (BrowserWindowHandle* window : shell.GetContactSheetWindows()) {
      for (SheetViewHandle* view : shell.ContactSheetViews(window)) {
        DocumentHandle* document = shell.ContactSheetViewDocument(view);
        if (document && shell.ContainsPath(document, folderPath)) {
          open = true;
          // Returns from the lambda, which ends both loops at the first match.
          return;
        }
      }
    }
  });
  return open;
}

void CloseAllContactSheetsWithParentPath(const std::string& folderPath) {
  Guarded("CloseAllContactSheetsWithParentPath", [&] {
    AppShellSeam& shell = GetShellSeam();
    for (BrowserWindowHandle* window : shell.GetContactSheetWindows()) {
      // The list is a copy, so closing tabs while walking it is safe.
      for (SheetViewHandle* view : shell.ContactSheetViews(window)) {
        DocumentHandle* document = shell.ContactSheetViewDocument(view);
        if (document && shell.ContainsChildOfPath(document, folderPath)) shell.CloseContactSheet(window, view);
      }
    }
  });
}

void LoadMultiFolderPaths(XMLDocument& definition, int nodeID, const std::string& name, bool openInNew) {
  Guarded("LoadMultiFolderPaths", [&] {
    xmlNodePtr root = definition.GetRootElement();
    xmlNodePtr array = root ? definition.FindChild(root, "PathsArray") : nullptr;
    if (!array) return;
    std::vector<std::string> paths;
    XMLDocument::GetStringArray(array, paths);
    AppShellSeam& shell = GetShellSeam();
    for (const std::string& path : paths) {
      // All paths are checked before anything is loaded, so a conflict on the last one still
      // leaves every document as it was. The first folder found open is brought forward and the
      // whole operation ends.
      if (IsPathOpenInAContactSheet(path)) {
        shell.BringForwardDocumentWindowWithPath(path);
        MessageBox(
            "One or more of the folders in the subfolder scan are already open as a contact sheet.  Operation "
            "cancelled.",
            MB_OK, 0);
        return;
      }
    }
    if (!openInNew) {
      // Reuses the front sheet when the caller allows it; with no sheet in front, control falls
      // through to a new document as if openInNew were set.
      if (SheetViewHandle* view = GetFrontmostContactSheet()) {
        if (DocumentHandle* document = shell.ContactSheetViewDocument(view))
          shell.LoadPaths(document, definition, nodeID, name);
        return;
      }
    }
    shell.NewMultiFolderDocument(definition, nodeID, name);
  });
}

void HandleCacheCallback(void*, uint32_t cacheValue, uint64_t documentID) {
  Guarded("HandleCacheCallback", [&] {
    AppShellSeam& shell = GetShellSeam();
    for (DocumentHandle* document : shell.GetDocuments()) {
      // The document is found by identifier and not by a kept pointer, so a result for a document
      // closed since the request matches nothing and is dropped.
      if (document && shell.DocumentIdentifier(document) == documentID) {
        shell.MessageUpdateItem(document, cacheValue, 0);
        return;
      }
    }
  });
}

void NotifyPathChanged(const std::string& oldPath, const std::string& newPath) {
  // Both paths get a trailing slash before the documents see them, so /photos/a and /photos/a/ are
  // handled alike.
  std::string from = PathUtils::AddTrailingSlash(oldPath), to = PathUtils::AddTrailingSlash(newPath);
  WithDocumentsPaused("NotifyPathChanged", [&] {
    AppShellSeam& shell = GetShellSeam();
    for (DocumentHandle* document : shell.GetDocuments())
      if (document) shell.DocumentPathChanged(document, from, to);
  });
}

void NotifyPreviewQualitySettingsChanged() {
  WithDocumentsPaused("NotifyPreviewQualitySettingsChanged", [&] {
    AppShellSeam& shell = GetShellSeam();
    for (DocumentHandle* document : shell.GetDocuments())
      if (document) shell.NotifyPreviewQualitySettingsChanged(document);
  });
}

void RefreshFavorites() {
  Guarded("RefreshFavorites", [] { GetShellSeam().RefreshFavorites(); });
}

void RefreshNavigator() {
  Guarded("RefreshNavigator", [] { GetShellSeam().RefreshNavigator(); });
}

void CloseApplication() {
  // Set before Terminate, so the request already stands while the shell shuts down and remains if
  // that call throws.
  SetQuitRequested();
  Guarded("CloseApplication", [] { GetShellSeam().Terminate(); });
}

bool ChooseApplication(std::string& path) {
  bool chosen = false;
  Guarded("ChooseApplication", [&] {
    // The native half fills a local string, so a cancelled or failed choice leaves the caller's
    // path untouched.
    std::string choice;
    chosen = GetNativeSeam().ChooseApplication("Choose an image editor application:", choice);
    if (chosen) path = choice;
  });
  return chosen;
}

void LaunchApplicationWithDocument(const std::string& application, const std::string& document) {
  Guarded("LaunchApplicationWithDocument",
          [&] { GetShellSeam().LaunchApplicationWithDocument(application, document); });
}

void OpenDocumentWithDefaultApplication(const std::string& path) {
  Guarded("OpenDocumentWithDefaultApplication", [&] { GetShellSeam().OpenDocumentWithDefaultApplication(path); });
}

int RunStationeryPad(WindowHandle* owner, int mode) {
  // This overload passes a mode and no record, the next one a record and mode 0. Both answer 0
  // when the shell throws a standard exception.
  int result = 0;
  Guarded("RunStationeryPad", [&] { result = GetShellSeam().RunIPTCStationeryPad(owner, nullptr, mode); });
  return result;
}

int RunStationeryPad(WindowHandle* owner, IPTCRec* record) {
  int result = 0;
  Guarded("RunStationeryPad", [&] { result = GetShellSeam().RunIPTCStationeryPad(owner, record, 0); });
  return result;
}

// The leading :: picks the global function; without it this one would call itself without end.
void CreateGUIDString(std::string& out) { ::CreateGUIDString(out); }

std::string GetBundleContentsPath() {
  // Answers the folder that holds the executable, or an empty string when the link cannot be read.
  // Both GLib strings belong to this function and are freed once the result has been copied.
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return std::string();
  gchar* folder = g_path_get_dirname(exe);
  std::string out(folder);
  g_free(folder);
  g_free(exe);
  return out;
}

}  // namespace AppUtils
