// The program's document controller and the application's delegate: runs the
// start-up sequence and the launch action, collects the paths the program is asked
// to open, drives the application timer, answers activation and the termination
// check, runs the ordered shut-down, and makes, finds and keeps every contact-sheet
// document (it owns them). Main thread only, except the date and time callbacks,
// which any thread may call.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CSKDoc;
class XMLDocument;
class VTDateTime;

// The start-up cache path before the start-up took it.
inline constexpr char kStartupCachePathUnset[] = "unset";
// Preference keys of the session kept at quit: the sheets (one text each, see
// EncodeSessionSheet) and the index of the one in front.
inline constexpr char kSessionSheetsKey[] = "ContactSheetSessionFolders";
inline constexpr char kSessionFrontKey[] = "ContactSheetSessionFront";
// Remembered-folder key of the "Open" folder chooser.
inline constexpr char kOpenFolderChooserKey[] = "{f0ab6bc2-8cdc-41a5-a753-25e7e2eefb2c}";

class ShellBrowserSeam;
class ShellServices;

class CSKDocumentController {
 public:
  // `browser`: the browser windows the documents open in (not owned); null: none,
  // each request is logged. `services`: the subsystems the shell asks (not owned);
  // null: the program's own. Tests pass recording ones.
  explicit CSKDocumentController(ShellBrowserSeam* browser = nullptr, ShellServices* services = nullptr);
  ~CSKDocumentController();
  CSKDocumentController(const CSKDocumentController&) = delete;
  CSKDocumentController& operator=(const CSKDocumentController&) = delete;

  // The one controller of the process, or null before it was made.
  static CSKDocumentController* Shared();
  // The browser the controller was given (the null one when none).
  ShellBrowserSeam& Browser() const;
  // The subsystems' services the controller was given (the program's when none).
  ShellServices& Services() const;

  // ---- Launch (CSKDocumentControllerStartup.cpp) ----
  void ApplicationWillFinishLaunching();
  // The start-up sequence; false when a check failed or a module asked to close:
  // the caller then goes straight to the shut-down.
  bool DoStartup();
  // A path the program is asked to open; false when refused. The paths of one
  // batch are processed together at the next turn of the main loop.
  bool ApplicationOpenFile(const std::string& path);
  void ApplicationDidFinishLaunching();
  bool IsLaunchComplete() const { return m_launchComplete; }
  bool HasPendingPaths() const { return m_pendingPaths.has_value(); }
  const std::string& StartupCachePath() const { return m_startupCachePath; }
  // Whether the disk-cache folder lies outside the default one (component-wise).
  static bool CacheFolderOutsideDefault(const std::string& current, const std::string& defaultPath);
  // The cache-folder check: asks once when the cache folder is not the default one;
  // a Yes makes the default folder the cache folder (and the start-up's), and the
  // start-up goes on. True: go on (it always does).
  bool CheckCacheFolder();
  // Installs the crash-signal handlers that start the crash reporter beside the program.
  static void InitializeCrashReporter();
  // "/:a:b::c" style paths become "/a/b/c"; others unchanged.
  static std::string ConvertColonPath(const std::string& path);
  // False before 1 June 2012 (at the same time of day, local time).
  static bool SystemClockIsPlausible(time_t now);
  // What start-up says when the clock at `now` is not plausible.
  static std::string SystemClockMessage(time_t now);
  // Every message start-up may show or post before the first window, in order.
  static std::vector<std::string> StartupMessages(time_t now);
  // Posts the desktop notice that the display has no colour profile; false when it has one.
  static bool CheckDisplayProfile();
  // The variable engine's date and time formatters (system styles, serialised).
  static void FormatDateTimeString(const VTDateTime& dateTime, std::string* out, bool isDate);
  static void DateStringCallback(const VTDateTime& dateTime, std::string& out);
  static void TimeStringCallback(const VTDateTime& dateTime, std::string& out);

  // ---- The session brought back at start (CSKDocumentControllerSession.cpp) ----
  struct SessionSheet {
    std::string folder;
    int sortType = 2;
    bool reversed = false;
    bool operator==(const SessionSheet&) const = default;
  };
  // "<sort>\t<0|1 reversed>\t<folder>"; the folder comes last, so any byte of a
  // path but the end survives. Decoding refuses a text that is not of that form, a
  // relative folder and a sort a sheet cannot be given without asking.
  static std::string EncodeSessionSheet(const SessionSheet& sheet);
  static std::optional<SessionSheet> DecodeSessionSheet(const std::string& text);
  // The one-folder sheets the browser windows show, the front window first, each
  // window's tabs in order; `front` gets the index of the front window's selected
  // tab (-1 when there is none).
  std::vector<SessionSheet> OpenSession(int* front);
  // Keeps OpenSession in the preferences (the quit does this while the windows are open).
  void SaveSession();
  // Opens the kept sheets' folders that still exist, each with its sort, and brings
  // the front one forward; false when none opened.
  bool RestoreSession();

  // ---- Timer, activation, quit (CSKDocumentControllerLifecycle.cpp) ----
  void StartAppTimer();
  void StopAppTimer();
  void FireAppTimer();
  void AppResumed();
  void AppBecameInactive();
  // True: terminate now; false: cancel.
  bool ApplicationShouldTerminate();
  void ApplicationWillTerminate();
  bool ApplicationShouldOpenUntitledFile() const { return false; }
  bool HasTerminated() const { return m_terminated; }

  // ---- Documents (CSKDocumentController.cpp) ----
  // Front to back.
  std::vector<CSKDoc*> Documents() const;
  CSKDoc* DocumentContainingPath(const std::string& path);
  // Opens the folder (or reuses the sheet that shows it); null when refused.
  CSKDoc* NewDocumentFromPath(const std::string& path, const std::vector<std::string>* select);
  CSKDoc* NewMultiFolderDocument(XMLDocument& definition, int nodeID, const std::string& name);
  // An untitled document, noted as made early while the launch is not complete.
  CSKDoc* MakeUntitledDocument();
  // newDocument: an untitled sheet with its window.
  CSKDoc* NewDocument();
  void OpenDocument();
  void NewWindow();
  void NewDocumentTab() { NewDocument(); }
  void NoteNewRecentDocument(const std::string& path);
  void HandleDroppedVolume(const std::string& volumePath, bool fromMount);
  void ProcessPathsDroppedOnApplication();
  // A volume with a root path was mounted.
  void VolumeMounted(const std::string& volumePath);
  // The camera-card launch: may set the action to 0.
  void DoImageCaptureLaunch(int& action);
  // The program was started by the camera-card handler's desktop entry, for these
  // card folders (the desktop's mount roots).
  void SetCameraCardLaunch(std::vector<std::string> cardPaths) { m_cameraCardLaunch = std::move(cardPaths); }
  // A later start of the program handed over its paths (none for a bare start).
  void HandleLaterStart(const std::vector<std::string>& paths, bool cameraCard);
  void RescanPath(const std::string& path, bool force);
  // Brings the document to the front of the order.
  void NoteDocumentShown(CSKDoc* document);
  // The document closed: forgotten and deleted at the next turn of the loop.
  void RemoveDocument(CSKDoc* document);
  // Root paths of the mounted volumes (tests may replace the answer).
  std::function<std::vector<std::string>()> mountedVolumeRoots;

  // Asks the application to end now (set by the application object).
  std::function<void()> terminateNow;
  // Runs the callback at the next turn of the main loop, default priority.
  static void RunAtNextTurn(std::function<void()> callback);

 private:
  bool IsEmptyAndAccepts(CSKDoc* document, const std::string& path, bool screenFirst);
  void AddDocument(CSKDoc* document);
  bool QuitWithMessage(const char* message);
  bool CloseWithoutQuestions();

  ShellBrowserSeam* m_browser;
  ShellServices* m_services;
  std::vector<std::unique_ptr<CSKDoc>> m_documents;  // front to back
  std::vector<std::unique_ptr<CSKDoc>> m_closed;
  std::optional<std::vector<std::string>> m_pendingPaths;
  std::optional<std::vector<std::string>> m_cameraCardLaunch;
  std::string m_startupCachePath = kStartupCachePathUnset;
  bool m_launchComplete = false;
  bool m_untitledMadeEarly = false;
  bool m_terminated = false;
  bool m_appTimer = false;
  std::vector<int> m_observers;
};
