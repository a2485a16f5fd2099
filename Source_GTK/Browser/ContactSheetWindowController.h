// Owns one browser window and the contact sheets shown in it as tabs: a tab per
// document, the document-to-controller links kept on the tab in front, tab names
// after their documents, closing, dragging tabs between windows, and the tab's
// context menu. Main thread only.
#pragma once

#include <gtkmm/menu.h>
#include <gtkmm/notebook.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "Source_GTK/Framework/SKTabBar.h"

class CContactSheetView;
class ContactSheetWindow;

// What the tab controller asks of the application: a new empty document (it then
// comes back through addTabForNewDocument of the frontmost controller). The null
// one makes nothing.
class ContactSheetTabServices {
 public:
  virtual ~ContactSheetTabServices() = default;
  virtual void NewDocument() {}
  // The window's navigator goes to the folder (FileSysNavigatorShowPath).
  virtual void NavigateToPath(ContactSheetWindow*, const std::string&) {}
};
// Installs (not owned; null restores the null one).
void ContactSheetWindowControllerSetTabServices(ContactSheetTabServices* services);
// The installed ones (the null ones when none is).
ContactSheetTabServices& ContactSheetWindowControllerGetTabServices();

class ContactSheetWindowController {
 public:
  // The controller of the frontmost browser window, else a new one.
  static ContactSheetWindowController* frontmostWindowController();
  // A new controller with its window (not shown until its first tab).
  static ContactSheetWindowController* createWindowController();
  // Every live controller, front to back.
  static std::vector<ContactSheetWindowController*> allControllers();
  // The controllers listed as the document's window controllers.
  static std::vector<ContactSheetWindowController*> windowControllersOfDocument(CSKDoc* document);
  static void addWindowController(CSKDoc* document, ContactSheetWindowController* controller);
  static void removeWindowController(CSKDoc* document, ContactSheetWindowController* controller);
  // Closes every window without asking (the application quits); deletes the controllers.
  static void closeAllWindows();
  // Selects the first tab that shows the document and brings its window forward;
  // false when no tab does.
  static bool showDocument(CSKDoc* document);
  // A host that hands every document notification to `inner` and then to the views
  // observing one document; it also unlinks a removed document's controllers.
  static std::unique_ptr<CSKDocHost> makeDispatchingDocHost(CSKDocHost& inner);
  // Deletes the controllers of closed windows now (also done at the next turn of the loop).
  static void deleteClosedControllers();

  ContactSheetWindow* window() const { return m_window.get(); }
  Gtk::Notebook& tabView();
  SKTabBar& tabBar() { return *m_tabBar; }
  CSKDoc* document() const { return m_document; }
  // The represented file follows the document's primary folder.
  void setDocument(CSKDoc* document);

  // ---- Tabs ----
  // Adds and selects a tab for the document and brings the window forward.
  CContactSheetView* addTabForNewDocument(CSKDoc* document);
  void addNewTab();
  // Closes one tab (the view is the tab item); null does nothing.
  void doCloseTab(CContactSheetView* item);
  // The close-tab command: the selected tab, unless the key is auto-repeating.
  void performCloseTab();
  void closeTabAtIndex(int index);
  void closeTabWithView(CContactSheetView* view);
  int numberOfTabs();
  CContactSheetView* viewAtIndex(int index);
  void handleDocumentTitleChanged(const DocumentNotification& note);
  // Key equivalents of close-window and close-tab; true when Ctrl+W closes a tab.
  bool adjustTabRelatedMenuItems();
  bool validateMenuItem(const std::string& action);
  // The only tab may be closed (the bar's setting).
  bool canCloseOnlyTab() const { return true; }

  // ---- Tab context menu ----
  // The clicked tab's menu (owned by the controller until the next), or null.
  Gtk::Menu* menuForTabViewItem(CContactSheetView* item);
  void onCloseThisTab(CContactSheetView* item);
  void onCloseAllButThisTab(CContactSheetView* item);
  void onAddTabToFavorites(CContactSheetView* item);
  void doCopyMoveSelectedItemsHere(CContactSheetView* source, CContactSheetView* dest, bool doMoveOperation);
  void onRevealPathInFinder(const std::string& path);
  std::string toolTipForTabViewItem(CContactSheetView* item);
  static std::string accessibilityStringForObjectCount(int count) { return count == 1 ? "item" : "items"; }

  // ---- Tab-bar delegate ----
  void tabViewWillSelect(CContactSheetView* item);
  void tabViewDidSelect(CContactSheetView* item);
  void tabViewDidChangeNumberOfTabViewItems();
  bool shouldDragTabViewItem() { return numberOfTabs() > 1; }

  // ---- Window delegate ----
  bool windowShouldClose();
  void windowWillClose();
  void windowDidBecomeKey();
  void windowDidResignKey() {}
  // Closes the window (after windowShouldClose unless `force`); the controller is
  // deleted at the next turn of the loop.
  void closeWindow(bool force);
  bool isClosed() const { return m_closed; }

 private:
  ContactSheetWindowController();
  ~ContactSheetWindowController();
  friend struct ControllerDeleter;
  // Close button, context menu and photo count of a tab's cell.
  static void setUpTabCell(SKTabCellView& cell, CContactSheetView* view);
  // Files dropped on the tab go into its sheet's folder.
  static void setUpTabDrop(SKTabCellView& cell, CContactSheetView* view);
  void setTabLabel(CContactSheetView* view, const std::string& label);
  void onPageRemoved(Gtk::Widget* page);
  void onPageAdded(Gtk::Widget* page);
  void releaseView(CContactSheetView* view);

  std::unique_ptr<ContactSheetWindow> m_window;
  std::unique_ptr<SKTabBar> m_tabBar;
  std::map<CContactSheetView*, std::unique_ptr<CContactSheetView>> m_views;
  CSKDoc* m_document = nullptr;
  CContactSheetView* m_selected = nullptr;
  std::unique_ptr<Gtk::Menu> m_tabMenu;
  int m_titleObserver = 0;
  bool m_internalRemove = false;
  // Set while the controller goes: its tabs leave one by one, and a tab brought
  // forward meanwhile may show a document that is already gone.
  bool m_destroying = false;
  bool m_closed = false;
};
