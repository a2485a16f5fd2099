/*
 * Connects the shell's requests about browser windows to the real windows, and the windows'
 * requests back to the application object. One adapter object serves all three interfaces and is
 * made by whichever function needs it first. Installing hands it to the window code, puts a
 * dispatching document host in front of the current one and tells the metadata search which
 * folders are open; uninstalling takes these hooks out again. Searches opened from outside go
 * through the seam to find the document they should fill.
 */
#include "Source_GTK/Shell/ShellBrowserAdapter.h"

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "Document/CSKDoc.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Browser/FavoritesViewData.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesNative.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Browser/ContactSheetWindowController.h"
#include "Source_GTK/Browser/FileSysNavigatorView.h"
#include "Output/DiscBurnerStatus.h"
#include "Search/SKMetadataQuery.h"
#include "Source_GTK/Output/BurnPhotosToDiscDialog.h"
#include "Source_GTK/Print/PrintSettingsDialogController.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Source_GTK/Shell/VORIzu.h"

namespace {

// The active top-level window, or null (without a window manager none is active).
GtkWindow* ActiveToplevel() {
  GtkWindow* active = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* w = toplevels; w && !active; w = w->next)
    if (gtk_widget_get_visible(GTK_WIDGET(w->data)) && gtk_window_is_active(GTK_WINDOW(w->data)))
      active = GTK_WINDOW(w->data);
  // Frees only the list; the windows in it are not owned here.
  g_list_free(toplevels);
  return active;
}

// Visibility alone is not enough: a window whose controller is missing or already closed does not
// count as open.
bool IsOpen(ContactSheetWindow* window) {
  return window->get_visible() && window->windowController() && !window->windowController()->isClosed();
}

// NavigateToPath comes from both the seam and the tab services, so the single override below
// answers calls through either base.
class ShellBrowserAdapter : public ShellBrowserSeam, public ContactSheetWindowServices, public ContactSheetTabServices {
 public:
  // ---- ShellBrowserSeam ----
  void MakeWindowControllers(CSKDoc* document) override {
    if (!document) return;
    // The document becomes a tab of the frontmost window. Adding the tab and recording the pair of
    // document and controller are separate steps, and both are needed for a new document.
    ContactSheetWindowController* controller = ContactSheetWindowController::frontmostWindowController();
    SKLogIf(SKDebug::STARTUP_LOGGING, "browser: tab for '%s'", document->PrimaryDocumentPath().c_str());
    controller->addTabForNewDocument(document);
    ContactSheetWindowController::addWindowController(document, controller);
  }
  void MakeTopLevelWindowController(CSKDoc* document) override {
    if (!document) return;
    // Same two steps as above, but on a fresh controller, so the document starts in a window of
    // its own.
    ContactSheetWindowController* controller = ContactSheetWindowController::createWindowController();
    controller->addTabForNewDocument(document);
    ContactSheetWindowController::addWindowController(document, controller);
  }
  void ShowDocumentWindows(CSKDoc* document) override { ContactSheetWindowController::showDocument(document); }
  // Prefers the active browser window, then takes the first open one in list order. With a dialog
  // active the second pass still finds a browser window, so callers that must respect the dialog
  // use KeyWindowIfBrowser.
  ContactSheetWindow* KeyContactSheetWindow() override {
    const std::vector<ContactSheetWindow*> windows = ContactSheetWindow::AllWindows();
    for (ContactSheetWindow* window : windows)
      if (window->get_visible() && window->is_active()) return window;
    // Without a window manager no window is ever active: the frontmost stands in.
    for (ContactSheetWindow* window : windows)
      if (IsOpen(window)) return window;
    return nullptr;
  }
  // Null when the key window is another kind of window (a panel, a dialog).
  ContactSheetWindow* KeyWindowIfBrowser() {
    GtkWindow* active = ActiveToplevel();
    // No active window at all, as without a window manager, falls back to the frontmost browser
    // window rather than to null.
    if (!active) return KeyContactSheetWindow();
    for (ContactSheetWindow* window : ContactSheetWindow::AllWindows())
      if (window->gobj() == active && IsOpen(window)) return window;
    return nullptr;
  }
  CSKDoc* SelectedDocument(ContactSheetWindow* window) override {
    return window ? window->selectedDocument() : nullptr;
  }
  void FocusSelectedContactSheet(ContactSheetWindow* window) override {
    if (window) window->focusSelectedContactSheet();
  }
  void NavigateToPath(ContactSheetWindow* window, const std::string& path) override {
    if (window)
      if (auto* pane = dynamic_cast<FileSysNavigatorPane*>(window->navigatorControl())) {
        // With the file system pane showing, its own view does the navigation and the tab services
        // are not asked.
        pane->view().navigateToPath(path);
        return;
      }
    // The base class is named on purpose: a plain call would find this override again and never
    // end.
    ContactSheetTabServices::NavigateToPath(window, path);
  }
  void RedrawSelectedContactSheet(ContactSheetWindow* window) override {
    if (window) window->redrawSelectedContactSheet();
  }
  bool BringForwardWindowWithPath(const std::string& path) override {
    // Stops at the first window that has the path, so the windows after it are not asked to select
    // anything.
    for (ContactSheetWindow* window : ContactSheetWindow::AllWindows())
      if (window->selectAndMakeKeyContactSheetTabWithPath(path)) return true;
    return false;
  }
  bool BringForwardWindowWithDocumentID(uint64_t documentID) override {
    // The windows take 32-bit ids. Without this test 0x100000005 would be cut down to 5 and could
    // bring forward the wrong document.
    if (documentID > 0xFFFFFFFFull) return false;
    for (ContactSheetWindow* window : ContactSheetWindow::AllWindows())
      if (window->selectAndMakeKeyContactSheetTabWithDocumentID(static_cast<uint32_t>(documentID))) return true;
    return false;
  }
  void AdjustCursorModeControls() override {
    for (ContactSheetWindow* window : ContactSheetWindow::AllWindows()) window->adjustCursorModeControl();
  }
  std::vector<ContactSheetWindow*> ContactSheetWindows() override {
    std::vector<ContactSheetWindow*> out;
    // The key window goes first and is skipped in the loop, so it appears once: with A, B and C
    // open and B key, the result is B, A, C.
    ContactSheetWindow* key = KeyContactSheetWindow();
    if (key) out.push_back(key);
    for (ContactSheetWindow* window : ContactSheetWindow::AllWindows())
      if (window != key && IsOpen(window)) out.push_back(window);
    return out;
  }
  std::vector<CContactSheetView*> ContactSheetViews(ContactSheetWindow* window) override {
    return window ? window->contactSheetViews() : std::vector<CContactSheetView*>();
  }
  CContactSheetView* SelectedContactSheetView(ContactSheetWindow* window) override {
    return window ? window->selectedContactSheetView() : nullptr;
  }
  void CloseContactSheet(ContactSheetWindow* window, CContactSheetView* view) override {
    if (window && view) window->closeContactSheet(view);
  }
  CSKDoc* ContactSheetViewDocument(CContactSheetView* view) override { return view ? view->Document() : nullptr; }
  void CloseKeyWindow() override {
    // KeyWindowIfBrowser returns null while a panel is active, which keeps the browser window
    // behind it from being closed instead.
    if (ContactSheetWindow* window = KeyWindowIfBrowser()) {
      window->windowController()->closeWindow(false);
      return;
    }
    // A panel or dialog in front closes as its own close button would close it.
    if (GtkWindow* active = ActiveToplevel()) gtk_window_close(active);
  }
  void CloseKeyTab() override {
    // Unlike CloseKeyWindow there is no fallback: with a panel or dialog in front nothing is
    // closed.
    if (ContactSheetWindow* window = KeyWindowIfBrowser()) window->windowController()->performCloseTab();
  }
  void CloseAllWindows() override { ContactSheetWindowController::closeAllWindows(); }
  void SaveAndReleaseNavigatorData() override { ContactSheetWindowController::deleteClosedControllers(); }

  // ---- ContactSheetWindowServices ----
  Gtk::MenuBar* BuildMenuBar(Gtk::Window& window) override {
    VORIzu* app = VORIzu::Shared();
    if (!app) return nullptr;
    // GTK accelerators work per window, so each browser window needs the application's group added
    // for the menu shortcuts to work in it.
    window.add_accel_group(app->AccelGroup());
    // A panel may have taken Ctrl+W for the close-window item; a browser window
    // becoming key gives it back to close-tab.
    window.signal_focus_in_event().connect(
        [](GdkEventFocus*) {
          // The application object is looked up again at each focus event, since it may be gone by
          // then.
          if (VORIzu* shared = VORIzu::Shared()) shared->SetCloseKeyEquivalents(true);
          // False lets the event go on to the window's other focus handlers.
          return false;
        },
        false);
    return app->BuildMainMenu();
  }
  void ValidateMenus() override {
    if (VORIzu* app = VORIzu::Shared()) app->ValidateMenus();
  }
  // 0 stands in while there is no application object.
  unsigned CursorType() override { return VORIzu::Shared() ? VORIzu::Shared()->CursorType() : 0; }
  void SetCursorType(unsigned mode) override {
    if (VORIzu::Shared()) VORIzu::Shared()->SetCursorType(mode);
  }
  bool IsTerminating() override { return VORIzu::IsQuitting(); }
  void RunAbout() override { GetShellServices().RunAbout(); }
  bool IsDiscBurning() override { return GetShellServices().IsDiscBurning(); }
  bool SystemHasBurner() override { return DiscBurnerStatus::systemHasBurner(); }
  void BurnSelectedPhotosToDisc(CContactSheetView& sheet) override {
    BurnPhotosToDiscDialog::runBurnPhotosDialog(sheet);
  }
  void OnQuickSearch(CContactSheetView& sheet, const std::string& text) override {
    sheet.OnQuickSearch(text, ContactSheetWindow::quickSearchOnlyContactSheetPaths());
  }
  void RunUpload(CContactSheetView& sheet) override { sheet.RunUpload(); }
  void PrintContactSheet(CContactSheetView& sheet) override {
    PrintSettingsDialogController::runPrintSettingsForContactSheet(sheet);
  }

  // ---- ContactSheetTabServices ----
  void NewDocument() override {
    if (CSKDocumentController* controller = CSKDocumentController::Shared()) controller->NewDocument();
  }
};

ShellBrowserAdapter* s_adapter = nullptr;
// The host made by the last install, owned here; comparing it with the current host shows whether
// it is in force.
CSKDocHost* s_host = nullptr;

}  // namespace

ShellBrowserSeam& ShellBrowserAdapterSeam() {
  if (!s_adapter) s_adapter = new ShellBrowserAdapter();
  return *s_adapter;
}

void InstallShellBrowserAdapter() {
  if (!s_adapter) s_adapter = new ShellBrowserAdapter();
  ContactSheetWindowSetServices(s_adapter);
  ContactSheetWindowControllerSetTabServices(s_adapter);
  CSKDocHost& current = CSKDocGetHost();
  // On a repeated install the current host is already s_host, and wrapping it again would make it
  // dispatch to itself. When another host is current, the old wrapper is deleted and a new one
  // made around that host.
  if (&current != s_host) {
    delete s_host;
    s_host = ContactSheetWindowController::makeDispatchingDocHost(current).release();
  }
  CSKDocSetHost(s_host);
  // The conversion of old settings carries the favourites and the browser's layout.
  // A search with no folder limit also looks in the folders open in contact sheets.
  SKMetadataQuery::SetOpenFoldersSource([] {
    // Built anew on each call, so it follows the documents open at that moment. Search result
    // documents are left out, and a folder open in two documents is listed twice.
    std::vector<std::string> folders;
    if (CSKDocumentController* controller = CSKDocumentController::Shared())
      for (CSKDoc* doc : controller->Documents())
        if (!doc->IsSearchResultsDocument())
          for (const std::string& path : doc->GetPaths()) folders.push_back(path);
    return folders;
  });
  RegisterNativePreferencesTransfer(&FavoritesViewData::importExportPreferencesFrom);
  RegisterNativePreferencesTransfer(&ContactSheetWindow::importExportPreferencesFrom);
}

void UninstallShellBrowserAdapter() {
  SKMetadataQuery::SetOpenFoldersSource(nullptr);
  ContactSheetWindowSetServices(nullptr);
  ContactSheetWindowControllerSetTabServices(nullptr);
  // Reset only while our host is still the current one; a host set by someone else since then
  // stays.
  if (s_host && &CSKDocGetHost() == s_host) CSKDocSetHost(nullptr);
}

void OpenSearchQueryInDocument(const std::string& query, const std::vector<std::string>* folders,
                               const std::string& name, uint32_t nodeID, bool inNewDocument) {
  // Stays null when a new document is asked for, when no browser window is found or when that
  // window has no selected document; all three cases lead to NewDocument below.
  CSKDoc* document = nullptr;
  if (!inNewDocument)
    if (ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow())
      document = GetShellBrowserSeam().SelectedDocument(window);
  if (!document)
    if (CSKDocumentController* controller = CSKDocumentController::Shared()) document = controller->NewDocument();
  // Here nodeID comes before name, the reverse of this function's own parameters.
  if (document) document->SetSpotlightSearchQuery(query, folders, nodeID, name);
}
