// The native application services of the portable code: documents and contact
// sheets, the application and the desktop, the keyboard, the system HTTP proxy
// and power assertions, reached without knowing the native classes. The shell
// and the window framework install their halves at start-up (see the seams
// below); until then every operation answers its failure value.
//
// Threads: operations that address documents, windows, the application or the
// desktop are main-thread only. The keyboard queries, LowerThreadPriority,
// GetSystemHTTPProxy, GetBundleContentsPath and CreateGUIDString may run on any
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/AppHandles.h"
#include "Foundation/AppUtilsCommon.h"

class IPTCRec;
class XMLDocument;

// Holds the one process-wide recursive mutex that serialises calls into toolkit
// services that are not thread-safe (keyboard-modifier reads, movie and image
// importers, custom-icon writing) for its scope. Any thread.
class ToolboxLock {
 public:
  ToolboxLock() : m_lock(Mutex()) {}
  ToolboxLock(const ToolboxLock&) = delete;
  ToolboxLock& operator=(const ToolboxLock&) = delete;
  static std::recursive_mutex& Mutex();

 private:
  std::lock_guard<std::recursive_mutex> m_lock;
};

// What the application services ask of the application shell, the browser window
// and the IPTC dialogs. The start-up hands the shell's over in
// ProgramServices::shell; the null one answers "nothing open". Documents, windows
// and sheets are named by their handles (Foundation/AppHandles.h). Main thread only.
class AppShellSeam {
 public:
  virtual ~AppShellSeam() = default;
  // The application object.
  virtual void OpenDocumentFile(const std::string& /*path*/) {}
  // Every document that contains the path rescans.
  virtual void RescanPath(const std::string& /*path*/, bool /*force*/) {}
  // Selects the first contact-sheet tab that shows the path; false when none does.
  virtual bool BringForwardDocumentWindowWithPath(const std::string& /*path*/) { return false; }
  // A new untitled document over the folders of a multi-folder definition; null on failure.
  virtual DocumentHandle* NewMultiFolderDocument(XMLDocument& /*definition*/, int /*nodeID*/,
                                                 const std::string& /*name*/) {
    return nullptr;
  }
  // Ends the program (the termination check sees the quit-requested flag).
  virtual void Terminate() {}
  virtual void LaunchApplicationWithDocument(const std::string& /*application*/, const std::string& /*document*/) {}
  virtual void OpenDocumentWithDefaultApplication(const std::string& /*path*/) {}

  // The open documents, front to back.
  virtual std::vector<DocumentHandle*> GetDocuments() { return {}; }
  virtual uint64_t DocumentIdentifier(DocumentHandle*) { return 0; }
  virtual void Rescan(DocumentHandle*, bool /*force*/) {}
  // Both paths end in "/" (or are empty).
  virtual void DocumentPathChanged(DocumentHandle*, const std::string& /*oldPath*/, const std::string& /*newPath*/) {}
  virtual void NotifyPreviewQualitySettingsChanged(DocumentHandle*) {}
  virtual void MessageUpdateItem(DocumentHandle*, uint32_t /*cell*/, int /*why*/) {}
  virtual bool LoadPaths(DocumentHandle*, XMLDocument& /*definition*/, int /*nodeID*/, const std::string& /*name*/) {
    return false;
  }
  // SKDoc_ContainsPath / SKDoc_ContainsChildOfPath.
  virtual bool ContainsPath(DocumentHandle*, const std::string& /*path*/) { return false; }
  virtual bool ContainsChildOfPath(DocumentHandle*, const std::string& /*path*/) { return false; }

  // The browser windows, front to back, and their tabs.
  virtual std::vector<BrowserWindowHandle*> GetContactSheetWindows() { return {}; }
  virtual std::vector<SheetViewHandle*> ContactSheetViews(BrowserWindowHandle*) { return {}; }
  // The view of the selected tab; null when that tab shows another kind of view.
  virtual SheetViewHandle* SelectedContactSheetView(BrowserWindowHandle*) { return nullptr; }
  virtual void CloseContactSheet(BrowserWindowHandle*, SheetViewHandle*) {}
  // ContactSheetView_Document.
  virtual DocumentHandle* ContactSheetViewDocument(SheetViewHandle*) { return nullptr; }
  virtual void RefreshFavorites() {}
  virtual void RefreshNavigator() {}

  // RunIPTCStationeryPad: the variant follows the settings; answers the dialog's result.
  virtual int RunIPTCStationeryPad(WindowHandle* /*owner*/, IPTCRec* /*record*/, int /*mode*/) { return 2; }
};

// What the application services ask of the native toolkit (sound, keyboard, the
// application chooser). The program's start-up hands the window framework's over
// in the program services (SKAppUtilsNative); the null one beeps nowhere, reads no
// keys and chooses nothing. Main thread only.
class AppNativeSeam {
 public:
  virtual ~AppNativeSeam() = default;
  virtual void PlayAlertSound() {}
  // The current modifier word (bits as the keyboard queries below); called with
  // the toolbox lock held.
  virtual uint16_t ReadModifierWord() { return 0; }
  // Asks the user for an application; false when none was chosen.
  virtual bool ChooseApplication(const std::string& /*prompt*/, std::string& /*path*/) { return false; }
  // A modal alert with a title and one "OK" button; the null one hands the
  // message to the foundation's message-box seam.
  virtual void ShowAlert(const std::string& title, const std::string& message);
};

// Where the proxy's stored credentials come from (the desktop's secret store).
// Any thread. Never logs or keeps what it answers.
class ProxySecretStore {
 public:
  virtual ~ProxySecretStore() = default;
  enum class Result { kFound, kNotFound, kError };
  // Looks up the network password stored for the server and port; on kError
  // `error` says why (never the password).
  virtual Result FindNetworkPassword(const std::string& server, int port, std::string& user, std::string& password,
                                     std::string& error) = 0;
};

// The desktop's Secret Service (libsecret); the store in use from the start. Where
// no secret service runs it finds nothing, and passwords are never written.
std::shared_ptr<ProxySecretStore> MakeSecretServiceProxyStore();

namespace AppUtils {

// The shell of the program services, else the null one.
AppShellSeam& GetShellSeam();
// The one the program services hold (ProgramServices::native), else the null one.
AppNativeSeam& GetNativeSeam();
void SetProxySecretStore(std::shared_ptr<ProxySecretStore> store);

// Threads and sound.
void PlayAlertSound();
// Sets the calling thread's priority to the lowest its scheduling policy allows.
void LowerThreadPriority();

// The keyboard-modifier word: bit 8 Command (Ctrl), 9 Shift, 10 Caps Lock,
// 11 Option (Alt), 12 Control (Ctrl+Alt together). On the main thread it is read
// afresh from the toolkit; other threads read the snapshot the main thread keeps.
inline constexpr uint16_t kCommandKeyBit = 1u << 8;
inline constexpr uint16_t kShiftKeyBit = 1u << 9;
inline constexpr uint16_t kAlphaLockBit = 1u << 10;
inline constexpr uint16_t kOptionKeyBit = 1u << 11;
inline constexpr uint16_t kControlKeyBit = 1u << 12;
uint16_t GetCurrentKeyModifiers();
// The native layer stores what it read (any thread may then see it).
void SetKeyModifierSnapshot(uint16_t word);
bool IsCommandKeyDown();
bool IsShiftKeyDown();
bool IsCapsLockDown();
bool IsOptionKeyDown();
bool IsControlKeyDown();

// Documents and contact sheets.
void OpenDocumentFile(const std::string& path);
void RescanPath(const std::string& path, bool force);
// Nothing while a modal background run holds the busy counter.
void RescanAllDocuments(bool force);
void GetDocuments(std::vector<DocumentHandle*>& documents);
// The selected contact sheet of the frontmost browser window; null when there is
// none or its selected tab shows something else.
SheetViewHandle* GetFrontmostContactSheet();
bool IsPathOpenInAContactSheet(const std::string& folderPath);
void CloseAllContactSheetsWithParentPath(const std::string& folderPath);
// Opens the folders of the definition's "PathsArray": refuses (with a message)
// when one is already open, else loads them into the frontmost contact sheet or,
// with openInNew, a new document.
void LoadMultiFolderPaths(XMLDocument& definition, int nodeID, const std::string& name, bool openInNew);
// Tells the document with the identifier that the cell (low 24 bits of the value)
// is ready; nothing when no document has it.
void HandleCacheCallback(void* unused, uint32_t cacheValue, uint64_t documentID);
// Both paths get a trailing "/" on the way; the image cache pauses meanwhile.
void NotifyPathChanged(const std::string& oldPath, const std::string& newPath);
void NotifyPreviewQualitySettingsChanged();
void RefreshFavorites();
void RefreshNavigator();

// Application and desktop.
void CloseApplication();
// True for http, https and mailto URLs (the only ones handed to the desktop).
bool IsLaunchableURL(const std::string& url);
// Opens the URL with the desktop's handler; other schemes are logged and ignored.
void LaunchURL(const std::string& url);
// Shows the item selected in the file manager, else opens its folder.
void RevealPathInFinder(const std::string& path);
// Ejects the volume that holds the path; false (with a message when the volume
// refused) on failure, false without a message when the path is on no volume.
bool EjectPathInFinder(const std::string& path);
// The name of the running program with the process id; none when it is unknown.
std::optional<std::string> findAppWithPID(long pid);
bool ChooseApplication(std::string& path);
void LaunchApplicationWithDocument(const std::string& application, const std::string& document);
void OpenDocumentWithDefaultApplication(const std::string& path);
int RunStationeryPad(WindowHandle* owner, int mode);
// The pad on a caller's record (null: the stored pad).
int RunStationeryPad(WindowHandle* owner, IPTCRec* record);
void CreateGUIDString(std::string& out);

// The folder of the program's executable, without a trailing "/" ("" when unknown).
std::string GetBundleContentsPath();

// The HTTP proxy (environment first, then the desktop's proxy settings) and the
// credentials stored for it. False when no proxy with host and port is set; user
// name and password are emptied first and are never logged.
bool GetSystemHTTPProxy(std::string& host, int& port, std::string& user, std::string& password);
// Reads a proxy URL ("http://user:pw@host:3128/", "host:3128", "[::1]:8080"); false
// when it names no host. `port` is 0 when it names none.
bool ParseProxyURL(const std::string& url, std::string& host, int& port, std::string& user, std::string& password);

// On: asks the login manager to hold off idle blanking and sleep; off: releases
// what on took. Nothing (with a log line) where no system bus runs.
void SetSlideShowSleepAssertions(bool on);
// The held inhibitors (0 when none): display, system.
void GetSleepAssertionIDs(int& display, int& system);

}  // namespace AppUtils
