/*
 * Supplies the do-nothing version of the browser seam and the lookup that picks between it and the
 * real one. Queries answer null, false or an empty list and actions have no effect, so callers
 * need no test for a missing browser.
 */
#include "Source_GTK/Shell/ShellBrowserSeam.h"

#include "Foundation/SKLog.h"
#include "Source_GTK/Shell/CSKDocumentController.h"

// A document made without a browser gets no window, and the log line is the only trace of that.
void ShellBrowserSeam::MakeWindowControllers(CSKDoc*) { SKLog("shell: no browser window for a new document"); }
void ShellBrowserSeam::MakeTopLevelWindowController(CSKDoc*) { SKLog("shell: no browser window for a new window"); }
void ShellBrowserSeam::ShowDocumentWindows(CSKDoc*) {}
ContactSheetWindow* ShellBrowserSeam::KeyContactSheetWindow() { return nullptr; }
CSKDoc* ShellBrowserSeam::SelectedDocument(ContactSheetWindow*) { return nullptr; }
void ShellBrowserSeam::FocusSelectedContactSheet(ContactSheetWindow*) {}
void ShellBrowserSeam::NavigateToPath(ContactSheetWindow*, const std::string&) {}
void ShellBrowserSeam::RedrawSelectedContactSheet(ContactSheetWindow*) {}
bool ShellBrowserSeam::BringForwardWindowWithPath(const std::string&) { return false; }
bool ShellBrowserSeam::BringForwardWindowWithDocumentID(uint64_t) { return false; }
void ShellBrowserSeam::AdjustCursorModeControls() {}
std::vector<ContactSheetWindow*> ShellBrowserSeam::ContactSheetWindows() { return {}; }
std::vector<CContactSheetView*> ShellBrowserSeam::ContactSheetViews(ContactSheetWindow*) { return {}; }
CContactSheetView* ShellBrowserSeam::SelectedContactSheetView(ContactSheetWindow*) { return nullptr; }
void ShellBrowserSeam::CloseContactSheet(ContactSheetWindow*, CContactSheetView*) {}
CSKDoc* ShellBrowserSeam::ContactSheetViewDocument(CContactSheetView*) { return nullptr; }
void ShellBrowserSeam::CloseKeyWindow() {}
void ShellBrowserSeam::CloseKeyTab() {}
void ShellBrowserSeam::CloseAllWindows() {}
void ShellBrowserSeam::SaveAndReleaseNavigatorData() {}

// One shared object, made on first use; it holds no state of its own.
ShellBrowserSeam& NullShellBrowserSeam() {
  static ShellBrowserSeam nullBrowser;
  return nullBrowser;
}

// Looked up on each call, so the answer changes as the document controller comes and goes. A kept
// reference would miss that.
ShellBrowserSeam& GetShellBrowserSeam() {
  CSKDocumentController* controller = CSKDocumentController::Shared();
  return controller ? controller->Browser() : NullShellBrowserSeam();
}
