/*
 * Runs the application and connects the desktop, the document controller and the browser windows.
 * The constructor installs two adapters, through which portable code and documents reach the
 * shell, and subscribes to notifications; Run then takes the controller through launch, main loop
 * and shut-down. Terminate asks the controller for approval and ends the loop. Navigator requests
 * end in a window that has the folder already, in the key window's document or in a new one. The
 * file's static variables give the C callbacks access to the application object and let Run see a
 * quit approved before its loop started.
 */
#include "Source_GTK/Shell/VORIzu.h"

#include <gio/gio.h>
#include <glib-unix.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>

#include <csignal>

#include "Document/CSKDoc.h"
#include "Document/FileSysNode.h"
#include "Foundation/AppUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedScan.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/SKNotificationCenter.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Browser/FavoritesViewData.h"
#include "Browser/FileSysNavigatorViewData.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Shell/ProgramActivity.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"

namespace {
// Set by the constructor and cleared by the destructor; the event and mount callbacks test it
// before use.
VORIzu* s_app = nullptr;
// True from the moment a termination check begins; a refused check clears it unless AppUtils still
// has a quit requested.
bool s_quitting = false;
// Set once on approval and not cleared again, so an approval given before the loop starts is not
// lost.
bool s_terminateApproved = false;
// Holds a loop only during the main part of Run and is null before and after.
Glib::RefPtr<Glib::MainLoop> s_loop;
}  // namespace

// The application services that the portable code reaches through AppUtils.
class VORIzuShellSeam : public AppShellSeam {
 public:
  explicit VORIzuShellSeam(VORIzu& app) : m_app(app) {}
  CSKDocumentController& Controller() { return m_app.ApplicationDocumentController(); }
  void OpenDocumentFile(const std::string& path) override { m_app.OpenDocumentFile(path); }
  void RescanPath(const std::string& path, bool force) override { m_app.RescanPath(path, force); }
  bool BringForwardDocumentWindowWithPath(const std::string& path) override {
    return m_app.BringForwardDocumentWindowWithPath(path);
  }
  DocumentHandle* NewMultiFolderDocument(XMLDocument& definition, int nodeID, const std::string& name) override {
    return Controller().NewMultiFolderDocument(definition, nodeID, name);
  }
  // Without this a multi-folder sheet opened empty and untitled.
  bool LoadPaths(DocumentHandle* doc, XMLDocument& definition, int nodeID, const std::string& name) override {
    // The handle is tested before the cast is used, so a null document answers false.
    return doc && ToDocument(doc)->LoadPaths(definition, static_cast<uint32_t>(nodeID), name);
  }
  void Terminate() override { m_app.Terminate(); }
  void RefreshNavigator() override {
    // Uses the model only if one exists already; without one there is nothing to refresh.
    if (FileSysNavigatorViewData* model = FileSysNavigatorViewData::sharedInstanceIfAny()) model->refresh();
  }
  void RefreshFavorites() override {
    if (FavoritesViewData* model = FavoritesViewData::sharedInstanceIfAny()) model->refresh();
  }
  std::vector<DocumentHandle*> GetDocuments() override {
    std::vector<CSKDoc*> documents = Controller().Documents();
    // Built element by element: each document pointer converts to a handle, but a vector of one
    // does not convert to a vector of the other.
    return {documents.begin(), documents.end()};
  }
  // 0 stands for no document.
  uint64_t DocumentIdentifier(DocumentHandle* doc) override { return doc ? ToDocument(doc)->DocumentIdentifier() : 0; }
  void Rescan(DocumentHandle* doc, bool force) override {
    if (doc) ToDocument(doc)->Rescan(force);
  }
  void DocumentPathChanged(DocumentHandle* doc, const std::string& oldPath, const std::string& newPath) override {
    if (doc) ToDocument(doc)->DocumentPathChangedTo(oldPath, newPath);
  }
  void MessageUpdateItem(DocumentHandle* doc, uint32_t cell, int why) override {
    if (doc) ToDocument(doc)->MessageUpdateItem(cell, static_cast<uint32_t>(why));
  }
  bool ContainsPath(DocumentHandle* doc, const std::string& path) override {
    return doc && ToDocument(doc)->ContainsPath(path);
  }
  bool ContainsChildOfPath(DocumentHandle* doc, const std::string& path) override {
    return doc && ToDocument(doc)->ContainsChildOfPath(path);
  }
  // The browser windows, through the shell's browser seam (the shell reaches the
  // browser, never the other way round).
  std::vector<BrowserWindowHandle*> GetContactSheetWindows() override {
    std::vector<ContactSheetWindow*> windows = GetShellBrowserSeam().ContactSheetWindows();
    return {windows.begin(), windows.end()};
  }
  std::vector<SheetViewHandle*> ContactSheetViews(BrowserWindowHandle* window) override {
    std::vector<CContactSheetView*> views = GetShellBrowserSeam().ContactSheetViews(ToBrowserWindow(window));
    return {views.begin(), views.end()};
  }
  SheetViewHandle* SelectedContactSheetView(BrowserWindowHandle* window) override {
    return GetShellBrowserSeam().SelectedContactSheetView(ToBrowserWindow(window));
  }
  void CloseContactSheet(BrowserWindowHandle* window, SheetViewHandle* view) override {
    GetShellBrowserSeam().CloseContactSheet(ToBrowserWindow(window), ToSheetView(view));
  }
  DocumentHandle* ContactSheetViewDocument(SheetViewHandle* view) override {
    return GetShellBrowserSeam().ContactSheetViewDocument(ToSheetView(view));
  }
  // The save-as, copy, script and ingest dialogs' pad: no sheet to apply to.
  int RunIPTCStationeryPad(WindowHandle*, IPTCRec* record, int) override {
    return ::RunIPTCStationeryPad(SettingsStore::Current(), nullptr, record);
  }

 private:
  VORIzu& m_app;
};

// What the documents ask of the application around them.
class VORIzuDocHost : public CSKDocHost {
 public:
  explicit VORIzuDocHost(CSKDocumentController& controller) : m_controller(controller) {}
  int IsFolderInUse(const std::string& path) override { return AppUtils::GetFolderUseState(path); }
  void ShowFolderInUse(const std::string& path) override {
    Glib::ustring title("Error");
    std::string text = "The folder \"" + path + "\" cannot be opened because it is currently in use.";
    AfxMessageBox(&title, text, MB_ICONSTOP, 0);
  }
  bool IsRemovableAndEjectable(const std::string& path) override {
    GFile* file = g_file_new_for_path(path.c_str());
    // Null when no enclosing mount is found or the lookup fails, which then counts as not
    // ejectable. A mount that is found comes with a reference, released below.
    GMount* mount = g_file_find_enclosing_mount(file, nullptr, nullptr);
    bool ejectable = mount && g_mount_can_eject(mount);
    if (mount) g_object_unref(mount);
    g_object_unref(file);
    return ejectable;
  }
  void NoteNewRecentDocument(const std::string& path) override { m_controller.NoteNewRecentDocument(path); }
  void RemoveDocument(CSKDoc* doc) override { m_controller.RemoveDocument(doc); }

 private:
  CSKDocumentController& m_controller;
};

namespace {

// Takes the place of GTK's own dispatcher while the main loop runs, so whatever is not passed to
// gtk_main_do_event never reaches a widget. Only key events that the filter consumed are held
// back.
void EventHandler(GdkEvent* event, gpointer) {
  if (s_app && (event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE)) {
    if (s_app->FilterKeyEvent(&event->key)) return;
    gtk_main_do_event(event);
    SKLogIf(SKDebug::KEY_LOGGING, "sendEvent processed");
    return;
  }
  gtk_main_do_event(event);
}

// Serves both mount signals: the user data is non-null for "mount-added" and null for
// "mount-removed".
void MountChanged(GVolumeMonitor*, GMount* mount, gpointer added) {
  if (!s_app) return;
  GFile* root = g_mount_get_root(mount);
  // A mount without a local path gives null here and posts no event. The returned string belongs
  // to this function.
  if (char* path = g_file_get_path(root)) {
    s_app->PostVolumeEvent(path, added != nullptr);
    g_free(path);
  }
  g_object_unref(root);
}

// SIGINT and SIGTERM come from the session or the terminal: quit without questions.
gboolean OnQuitSignal(gpointer) {
  // GLib calls this from the main loop and not from the signal handler itself, so ordinary code
  // may run here.
  AppUtils::CloseApplication();
  // Keeps the source installed for a second signal, and Run later removes it by its id, which must
  // still be valid then.
  return G_SOURCE_CONTINUE;
}

}  // namespace

VORIzu::VORIzu(CSKDocumentController& controller) : m_documentController(controller) {
  s_app = this;
  m_accelGroup = Gtk::AccelGroup::create();
  m_shellSeam = std::make_unique<VORIzuShellSeam>(*this);
  m_docHost = std::make_unique<VORIzuDocHost>(controller);
  // The documents get a plain pointer while this object keeps the ownership, so the destructor has
  // to withdraw it.
  CSKDocSetHost(m_docHost.get());
  controller.terminateNow = [this] { Terminate(); };

  m_observers.push_back(SKNotificationCenter::AddObserver(VT_PREFERENCES_CHANGED, [this](const std::string&) {
    PreferencesChanged();
  }));
  for (const char* name : {VT_NavigatorNodeOpenInNew, VT_NavigatorNodeOpenReplacing, VT_NavigatorNodeOpenExisting,
                           VT_NavigatorNodeOpenRecursiveReplacing, VT_NavigatorNodeOpenRecursiveInNew}) {
    // Copied into the callback so that the shared handler can tell which of the five requests
    // arrived.
    std::string notification = name;
    m_observers.push_back(SKNotificationCenter::AddObserver(
        name, nullptr, [this, notification](const std::string&, const void* object) {
          // The object arrives untyped: whoever posts these names must pass a
          // NavigatorOpenRequest. A null object is ignored.
          if (object) HandleNavigatorOpen(notification, static_cast<const NavigatorOpenRequest*>(object)->path);
        }));
  }
  m_observers.push_back(SKNotificationCenter::AddObserver(
      VT_NavigatorDoubleClick, nullptr, [this](const std::string&, const void* object) {
        // A double click goes straight to a new document, past the window reuse in
        // HandleNavigatorOpen, and is dropped while a disc is being burned.
        if (object && !GetShellServices().IsDiscBurning())
          m_documentController.NewDocumentFromPath(static_cast<const NavigatorOpenRequest*>(object)->path, nullptr);
      }));
  m_nodeObserver = FileSysNodeNotifications::AddObserver([this](const FileSysNodeNotification& note) {
    // Only renames matter here; other node notifications pass unused.
    if (note.name == VT_NodeRenamed) HandleFolderRenamed(note.oldPath, note.newPath);
  });
}

VORIzu::~VORIzu() {
  m_activity.reset();
  // The callbacks hold this, so they are removed before the members they use are destroyed.
  for (int id : m_observers) SKNotificationCenter::RemoveObserver(id);
  if (m_nodeObserver) FileSysNodeNotifications::RemoveObserver(m_nodeObserver);
  // The monitor exists only if Run got past start-up.
  if (m_volumeMonitor) {
    // GLib shares one monitor object, which can outlive the reference given back below; a handler
    // left connected would still be called.
    for (unsigned long id : m_volumeHandlers) g_signal_handler_disconnect(m_volumeMonitor, id);
    g_object_unref(m_volumeMonitor);
  }
  m_menus.clear();
  // Withdraws the host pointer while the adapter still exists; the members are destroyed only
  // after this body.
  if (AppUtils::IsMainThread()) CSKDocSetHost(nullptr);
  // Leaves the pointer alone if another instance has taken it over since.
  if (s_app == this) s_app = nullptr;
}

VORIzu* VORIzu::Shared() { return s_app; }
AppShellSeam& VORIzu::ShellSeam() { return *m_shellSeam; }
bool VORIzu::IsQuitting() { return s_quitting; }

void VORIzu::InstallVolumeMonitor() {
  // Returns a reference that the destructor gives back.
  m_volumeMonitor = g_volume_monitor_get();
  m_volumeHandlers.push_back(
      g_signal_connect(m_volumeMonitor, "mount-added", G_CALLBACK(MountChanged), GINT_TO_POINTER(1)));
  m_volumeHandlers.push_back(g_signal_connect(m_volumeMonitor, "mount-removed", G_CALLBACK(MountChanged), nullptr));
}

int VORIzu::Run(const std::vector<std::string>& openPaths, bool quitAfterLaunch) {
  CSKDocumentController& controller = m_documentController;
  controller.ApplicationWillFinishLaunching();
  bool started = controller.DoStartup();
  // A failed start-up, or a quit requested during it, skips the whole loop section but still
  // reaches ApplicationWillTerminate below. The result is 0 in both cases.
  if (started && !AppUtils::IsQuitRequested()) {
    InstallVolumeMonitor();
    gdk_event_handler_set(EventHandler, nullptr, nullptr);
    guint sigint = g_unix_signal_add(SIGINT, OnQuitSignal, nullptr);
    guint sigterm = g_unix_signal_add(SIGTERM, OnQuitSignal, nullptr);
    // Applies the preferences once for the launch; later changes come through the observer set up
    // in the constructor.
    PreferencesChanged();
    for (const std::string& path : openPaths) controller.ApplicationOpenFile(path);
    controller.ApplicationDidFinishLaunching();
    WatchProgramActivity();
    if (quitAfterLaunch) {
      // After the opened paths were processed; without questions, like a module that asks to close.
      Glib::signal_timeout().connect_once([] { AppUtils::CloseApplication(); }, 300);
    }
    s_loop = Glib::MainLoop::create();
    m_running = true;
    // Opening the paths can already lead to an approved quit, when there was no loop to stop.
    // Entering the loop then would leave the program running with nobody left to end it.
    if (!s_terminateApproved) s_loop->run();
    m_running = false;
    StopWatchingProgramActivity();
    s_loop.reset();
    g_source_remove(sigint);
    g_source_remove(sigterm);
    // Puts back plain dispatching, so later events no longer pass the key filter. A null handler
    // would cut the widgets off from events altogether.
    gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
  }
  controller.ApplicationWillTerminate();
  return 0;
}

void VORIzu::WatchProgramActivity() {
  // A second call keeps the watch that is already running.
  if (m_activity) return;
  CSKDocumentController& controller = m_documentController;
  // Capturing the local reference binds to the controller itself, so the callback stays valid
  // after this method returns.
  m_activity = std::make_unique<ProgramActivityWatch>([&controller](bool active) {
    if (active)
      controller.AppResumed();
    else
      controller.AppBecameInactive();
  });
}

void VORIzu::StopWatchingProgramActivity() { m_activity.reset(); }

bool VORIzu::IsProgramActive() const { return m_activity && m_activity->IsActive(); }

void VORIzu::Terminate() {
  // A call that comes in while the controller is still deciding returns at once instead of
  // starting a second check.
  if (m_inTerminate) return;
  m_inTerminate = true;
  // Set before the check, so that code running during it already sees IsQuitting() as true.
  s_quitting = true;
  bool now = m_documentController.ApplicationShouldTerminate();
  m_inTerminate = false;
  if (!now) {
    // The quit was cancelled: windows ask about their tabs again.
    if (!AppUtils::IsQuitRequested()) s_quitting = false;
    return;
  }
  // Recorded before the loop is touched: if no loop is running yet, Run reads this flag and does
  // not start one.
  s_terminateApproved = true;
  if (s_loop && s_loop->is_running()) s_loop->quit();
}

// Numbers start at 1 and stay with their root for the whole run, as an unmount does not remove the
// entry. If the first root gets 1 and a second gets 2, mounting the first again gives 1.
int16_t VORIzu::VolumeReference(const std::string& rootPath) {
  auto it = m_volumeReferences.find(rootPath);
  if (it != m_volumeReferences.end()) return it->second;
  int16_t number = m_nextVolumeReference++;
  m_volumeReferences[rootPath] = number;
  return number;
}

void VORIzu::PostVolumeEvent(const std::string& rootPath, bool mounted) {
  VolumeEvent event;
  event.referenceNumber = VolumeReference(rootPath);
  event.rootPath = rootPath;
  // The event is a local object, so the pointer is good only until this method returns; an
  // observer that needs the data longer must copy it.
  SKNotificationCenter::PostNotification(mounted ? VT_VolumeMounted : VT_VolumeUnmounted, &event);
}

// Tries the least disruptive target first and falls through to the next when one refuses the path:
// a window that has it, the key window's document, then a new document. Requests made while a disc
// is being burned are dropped.
void VORIzu::HandleNavigatorOpen(const std::string& notification, const std::string& path) {
  if (GetShellServices().IsDiscBurning()) return;
  ShellBrowserSeam& browser = GetShellBrowserSeam();
  if (notification == VT_NavigatorNodeOpenRecursiveReplacing || notification == VT_NavigatorNodeOpenRecursiveInNew) {
    // The flag is true for the "in new" request and false for the replacing one.
    AppUtils::OpenFolderRecursively(path, notification == VT_NavigatorNodeOpenRecursiveInNew);
    return;
  }
  if (notification == VT_NavigatorNodeOpenReplacing || notification == VT_NavigatorNodeOpenExisting) {
    // If a window has the path already, the current document is left untouched and the same call
    // further down completes the request.
    if (!browser.BringForwardWindowWithPath(path)) {
      if (ContactSheetWindow* key = browser.KeyContactSheetWindow()) {
        CSKDoc* doc = browser.SelectedDocument(key);
        bool adding = notification == VT_NavigatorNodeOpenExisting;
        // An "existing" request adds the folder to the selected document, a "replacing" one swaps
        // the document's path. If the document returns false, the folder is opened as for a
        // new-window request.
        if (doc && (adding ? doc->SetAdditionalDocumentPath(path) : doc->SetDocumentPath(path))) {
          browser.FocusSelectedContactSheet(key);
          return;
        }
      }
    }
  }
  // Open in new.
  if (browser.BringForwardWindowWithPath(path)) return;
  if (ContactSheetWindow* key = browser.KeyContactSheetWindow()) {
    CSKDoc* doc = browser.SelectedDocument(key);
    // An empty document in the key window takes the folder, which saves opening another one beside
    // it.
    if (doc && doc->IsEmptyDocument() && doc->SetDocumentPath(path)) {
      browser.FocusSelectedContactSheet(key);
      // Of the routes in this method, only this one moves the navigator to the path itself, and
      // only if the setting is not 0.
      if (GetLaunchingSettings().fileSysNavigatorShowPath != 0) browser.NavigateToPath(key, path);
      return;
    }
  }
  m_documentController.NewDocumentFromPath(path, nullptr);
}

void VORIzu::OpenDocumentFile(const std::string& path) { m_documentController.NewDocumentFromPath(path, nullptr); }

void VORIzu::RescanPath(const std::string& path, bool force) { m_documentController.RescanPath(path, force); }

bool VORIzu::BringForwardDocumentWindowWithPath(const std::string& path) {
  try {
    // A standard exception is logged and becomes false, so the caller sees the same answer as for
    // a path without a window.
    return GetShellBrowserSeam().BringForwardWindowWithPath(path);
  } catch (const std::exception&) {
    SKLog("Unexpected NSException in SKApp bringForwardDocumentWindowWithPath:");
    return false;
  }
}

bool VORIzu::BringForwardDocumentWindowWithDocumentID(uint64_t documentID) {
  try {
    return GetShellBrowserSeam().BringForwardWindowWithDocumentID(documentID);
  } catch (const std::exception&) {
    SKLog("Unexpected NSException in SKApp bringForwardDocumentWindowWithDocumentID:");
    return false;
  }
}

void VORIzu::HandleFolderRenamed(const std::string& oldPath, const std::string& newPath) {
  AppUtils::NotifyPathChanged(oldPath, newPath);
}

void VORIzu::SetCursorType(unsigned mode) {
  // Stored before the controls are adjusted, so that they can read the new mode; it stays in force
  // even if adjusting them throws.
  m_cursorType = mode;
  try {
    GetShellBrowserSeam().AdjustCursorModeControls();
  } catch (const std::exception&) {
    SKLog("Unexpected NSException in SKApp setCursorType:");
  }
}

// Gives the focused widget first go at certain key presses, ahead of menus and accelerators. True
// means the event is used up and EventHandler must not dispatch it; false lets it take the normal
// route.
bool VORIzu::FilterKeyEvent(GdkEventKey* event) {
  bool logging = SKLogIsActiveFor(SKDebug::KEY_LOGGING);
  if (logging) {
    // Logs the code of the physical key, which does not change with layout or Shift.
    SKLog("Key %s event received: 0x%lx", event->type == GDK_KEY_PRESS ? "Down" : "Up",
          static_cast<unsigned long>(event->hardware_keycode));
    if (event->state & GDK_SHIFT_MASK) SKLog("Shift down");
    // The log calls Control "Command" and Alt "Option".
    if (event->state & GDK_CONTROL_MASK) SKLog("Command down");
    if (event->state & GDK_MOD1_MASK) SKLog("Option down");
  }
  // Releases are logged but never consumed.
  if (event->type != GDK_KEY_PRESS) return false;
  // A widget holding the GTK grab, such as a modal window, has priority; the active top-level
  // window is looked up only when there is no grab.
  GtkWidget* window = gtk_grab_get_current();
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* w = toplevels; w && !window; w = w->next)
    if (gtk_window_is_active(GTK_WINDOW(w->data))) window = GTK_WIDGET(w->data);
  // Frees the list alone; the windows in it are not owned here.
  g_list_free(toplevels);
  // The grab may belong to a widget inside a window, while the focus can only be asked of the
  // window.
  if (window && !GTK_IS_WINDOW(window)) window = gtk_widget_get_toplevel(window);
  // Without a window or a focused widget this is null, both branches below are skipped and the key
  // is dispatched normally.
  GtkWidget* focus = window && GTK_IS_WINDOW(window) ? gtk_window_get_focus(GTK_WINDOW(window)) : nullptr;
  // Removes Caps Lock, Num Lock and the mouse buttons from the state; otherwise a plain letter
  // typed with Num Lock on would count as a modified key.
  unsigned mods = event->state & gtk_accelerator_get_default_mod_mask();
  bool consumed = false;
  // Shift+Left leaves only the Shift bit, so the focused widget gets it first, and the menus
  // follow if it declines. A plain A has no modifier and Ctrl+S has the Control bit, so neither
  // comes in here.
  if (focus && mods != 0 && !(mods & GDK_CONTROL_MASK)) {
    // The focused view sees Shift, Alt and arrow combinations before the menus.
    consumed = gtk_window_propagate_key_event(GTK_WINDOW(window), event);
  } else if (focus && (mods & GDK_CONTROL_MASK) && AppUtils::IsStartingUp() && GTK_IS_EDITABLE(focus)) {
    // While the program is starting up, Ctrl+X, Ctrl+V and Ctrl+C act directly on the focused text
    // field. Lower-casing the key makes them work with Caps Lock on too, when C arrives as a
    // capital.
    guint key = gdk_keyval_to_lower(event->keyval);
    GtkEditable* editable = GTK_EDITABLE(focus);
    if (key == GDK_KEY_x) gtk_editable_cut_clipboard(editable), consumed = true;
    if (key == GDK_KEY_v) gtk_editable_paste_clipboard(editable), consumed = true;
    if (key == GDK_KEY_c) gtk_editable_copy_clipboard(editable), consumed = true;
  }
  if (logging && !consumed) SKLog("sendEvent processing...");
  return consumed;
}
