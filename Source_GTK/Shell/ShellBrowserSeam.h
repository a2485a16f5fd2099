// What the application shell needs of the browser windows: a window (or tab) for a
// new document, the key browser window and its selected sheet, bringing forward the
// tab that shows a folder, and closing every window at quit. The start-up hands
// the browser's implementation to the document controller; without one the null
// one logs each call and answers "no window". Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CContactSheetView;
class CSKDoc;
class ContactSheetWindow;

class ShellBrowserSeam {
 public:
  virtual ~ShellBrowserSeam() = default;
  // Makes the window controller (a tab in the key window or a new window) for a
  // new document and shows it.
  virtual void MakeWindowControllers(CSKDoc* document);
  // The document gets a new top-level window of its own.
  virtual void MakeTopLevelWindowController(CSKDoc* document);
  // Brings forward the window(s) showing the document.
  virtual void ShowDocumentWindows(CSKDoc* document);
  // The key window when it is a browser window, else null.
  virtual ContactSheetWindow* KeyContactSheetWindow();
  // The document of the window's selected contact sheet, or null.
  virtual CSKDoc* SelectedDocument(ContactSheetWindow* window);
  // Makes the selected contact sheet the window's focus.
  virtual void FocusSelectedContactSheet(ContactSheetWindow* window);
  // The window's navigator goes to the folder.
  virtual void NavigateToPath(ContactSheetWindow* window, const std::string& path);
  // Redraws the selected contact sheet.
  virtual void RedrawSelectedContactSheet(ContactSheetWindow* window);
  // Selects and makes key the first tab that shows the folder / document; false
  // when no window does.
  virtual bool BringForwardWindowWithPath(const std::string& path);
  virtual bool BringForwardWindowWithDocumentID(uint64_t documentID);
  // Every browser window updates its cursor-mode control.
  virtual void AdjustCursorModeControls();
  // The open browser windows, the key one first, then front to back.
  virtual std::vector<ContactSheetWindow*> ContactSheetWindows();
  // The window's contact sheets in tab order.
  virtual std::vector<CContactSheetView*> ContactSheetViews(ContactSheetWindow* window);
  // The selected tab's contact sheet, or null.
  virtual CContactSheetView* SelectedContactSheetView(ContactSheetWindow* window);
  // Closes the window's tab that shows the sheet.
  virtual void CloseContactSheet(ContactSheetWindow* window, CContactSheetView* view);
  // The sheet's document, or null.
  virtual CSKDoc* ContactSheetViewDocument(CContactSheetView* view);
  // The Close Window command: the key window closes (a browser window with
  // several tabs asks first).
  virtual void CloseKeyWindow();
  // The Close Tab command: the key browser window closes its selected tab.
  virtual void CloseKeyTab();
  // Closes every browser window, front to back, without asking about tabs.
  virtual void CloseAllWindows();
  // Saves and releases the favourites and navigator models.
  virtual void SaveAndReleaseNavigatorData();
};

// The browser of the process's document controller (the one handed to it at
// start), or the null one when there is no controller.
ShellBrowserSeam& GetShellBrowserSeam();
// The null browser: logs each request and answers "no window".
ShellBrowserSeam& NullShellBrowserSeam();
