/*
 * Runs the tabs of a browser window and keeps the records that all such windows share: the
 * controllers alive, those registered under each document, and the views and controllers waiting
 * to be deleted. Tabs are added, closed and dragged through the notebook's page signals. A flag
 * set around the controller's own page changes tells them from a user's drag, and a dragged view
 * passes through a single transit slot to the window that receives it. Selecting a tab registers
 * the controller under that tab's document and retitles the window. Closing only parks views and
 * controllers; an idle callback frees them, so signal handlers still running can return.
 */
#include "Source_GTK/Browser/ContactSheetWindowController.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/accellabel.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/selectiondata.h>

#include <algorithm>
#include <memory>

#include "Browser/ContactSheetViewBridges.h"
#include "Browser/FavoritesViewData.h"
#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Foundation/AppUtils.h"
#include "Foundation/CProgressInfo.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesFileHandling.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKGuard.h"

namespace {

ContactSheetTabServices s_nullTabServices;
// Never null, because the setter puts the null services back when it is given null; callers use it
// without a test.
ContactSheetTabServices* s_tabServices = &s_nullTabServices;
// In order of creation. A closed controller stays listed until its destructor runs, so readers
// have to test m_closed.
std::vector<ContactSheetWindowController*> s_controllers;
// A controller is entered when a tab of the document is selected or dragged in, and taken out when
// that tab is left, closed or dragged away. Several windows can stand under one document.
std::map<CSKDoc*, std::vector<ContactSheetWindowController*>> s_documentControllers;
// A tab dragged out of one window, until the receiving window takes it.
std::unique_ptr<CContactSheetView> s_tabInTransit;
// Views and controllers are deleted at the next turn of the loop, never inside
// their own signal handlers.
std::vector<std::unique_ptr<CContactSheetView>> s_deadViews;
// Already hidden and marked closed. The pointers are raw, and deleteClosedControllers is what
// deletes them.
std::vector<ContactSheetWindowController*> s_closedControllers;

// GTK lets a tab be dragged between notebooks only when they have the same group name, so every
// browser window sets this one.
constexpr char kTabGroup[] = "SkardaContactSheets";

// Several views released in the same turn of the loop share one idle callback.
void ScheduleCleanup() {
  static bool scheduled = false;
  if (scheduled) return;
  scheduled = true;
  Glib::signal_idle().connect_once([] {
    // Cleared before the views go, so that a later release can schedule a callback of its own.
    scheduled = false;
    s_deadViews.clear();
  });
}

ContactSheetWindowController* ControllerOf(Gtk::Widget* widget) {
  // A widget that is in no window is its own toplevel, so the cast fails and the result is null.
  auto* window = widget ? dynamic_cast<ContactSheetWindow*>(widget->get_toplevel()) : nullptr;
  return window ? window->windowController() : nullptr;
}

}  // namespace

struct ControllerDeleter {
  static void Delete(ContactSheetWindowController* controller) { delete controller; }
};

// The pointer is kept and not owned: the object must live until another one, or null, is
// installed.
void ContactSheetWindowControllerSetTabServices(ContactSheetTabServices* services) {
  s_tabServices = services ? services : &s_nullTabServices;
}

ContactSheetTabServices& ContactSheetWindowControllerGetTabServices() { return *s_tabServices; }

// ---- Registry ----

ContactSheetWindowController* ContactSheetWindowController::frontmostWindowController() {
  // The windows come front to back, so the first one that is visible and open is the frontmost.
  for (ContactSheetWindow* window : ContactSheetWindow::AllWindows()) {
    ContactSheetWindowController* controller = window->windowController();
    if (controller && !controller->m_closed && window->get_visible()) return controller;
  }
  // No window is visible: any open controller will do, such as one whose window has not been shown
  // yet.
  for (ContactSheetWindowController* controller : s_controllers)
    if (!controller->m_closed) return controller;
  // Creating one as the last resort means that callers do not get null.
  return createWindowController();
}

ContactSheetWindowController* ContactSheetWindowController::createWindowController() {
  // No owner holds the result. It enters itself in s_controllers and lives until closeWindow
  // queues it for deletion.
  return new ContactSheetWindowController();
}

// Builds a fresh list, front to back and without the closed ones, so a caller may close windows
// while it walks the list.
std::vector<ContactSheetWindowController*> ContactSheetWindowController::allControllers() {
  std::vector<ContactSheetWindowController*> out;
  for (ContactSheetWindow* window : ContactSheetWindow::AllWindows())
    if (ContactSheetWindowController* controller = window->windowController())
      if (!controller->m_closed) out.push_back(controller);
  return out;
}

std::vector<ContactSheetWindowController*> ContactSheetWindowController::windowControllersOfDocument(CSKDoc* document) {
  auto it = s_documentControllers.find(document);
  return it == s_documentControllers.end() ? std::vector<ContactSheetWindowController*>{} : it->second;
}

void ContactSheetWindowController::addWindowController(CSKDoc* document, ContactSheetWindowController* controller) {
  if (!document || !controller) return;
  auto& list = s_documentControllers[document];
  // Adding the same pair twice leaves one entry, so a single removal undoes any number of
  // additions.
  if (std::find(list.begin(), list.end(), controller) == list.end()) list.push_back(controller);
}

void ContactSheetWindowController::removeWindowController(CSKDoc* document, ContactSheetWindowController* controller) {
  auto it = s_documentControllers.find(document);
  if (it == s_documentControllers.end()) return;
  auto& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), controller), list.end());
  // Without this the map would keep a key for a document that no controller shows.
  if (list.empty()) s_documentControllers.erase(it);
}

void ContactSheetWindowController::closeAllWindows() {
  // Forced, so no window asks the user. The pointers in the list stay valid during the loop
  // because closeWindow only queues the deletion.
  for (ContactSheetWindowController* controller : allControllers()) controller->closeWindow(true);
}

bool ContactSheetWindowController::showDocument(CSKDoc* document) {
  if (!document) return false;
  for (ContactSheetWindowController* controller : allControllers())
    for (int n = 0; n < controller->numberOfTabs(); ++n)
      if (CContactSheetView* view = controller->viewAtIndex(n); view && view->Document() == document) {
        // The page is chosen before the window is presented, so it comes forward with the right
        // tab. When several tabs show the document, the first one in the frontmost window wins.
        controller->tabView().set_current_page(n);
        controller->window()->makeKeyAndOrderFront();
        return true;
      }
  return false;
}

namespace {
// Wraps another document host and passes each call on to it, adding two things: notifications also
// go to the registered observers, and a removed document loses its entry in the controller
// registry.
class DispatchingDocHost : public CSKDocHost {
 public:
  explicit DispatchingDocHost(CSKDocHost& inner) : m_inner(inner) {}
  void DocumentNotified(const DocumentNotification& note) override {
    // The inner host hears of the change first, so observers run after it has done its part.
    m_inner.DocumentNotified(note);
    ContactSheetDocumentObservers::Dispatch(note);
  }
  int IsFolderInUse(const std::string& path) override { return m_inner.IsFolderInUse(path); }
  void ShowFolderInUse(const std::string& path) override { m_inner.ShowFolderInUse(path); }
  bool IsRemovableAndEjectable(const std::string& path) override { return m_inner.IsRemovableAndEjectable(path); }
  void NoteNewRecentDocument(const std::string& path) override { m_inner.NoteNewRecentDocument(path); }
  void RemoveDocument(CSKDoc* document) override {
    // The registry is keyed by address. An entry left behind would be inherited by a later
    // document allocated at the same address.
    s_documentControllers.erase(document);
    m_inner.RemoveDocument(document);
  }

 private:
  // Held by reference: the inner host must outlive this wrapper.
  CSKDocHost& m_inner;
};
}  // namespace

std::unique_ptr<CSKDocHost> ContactSheetWindowController::makeDispatchingDocHost(CSKDocHost& inner) {
  return std::make_unique<DispatchingDocHost>(inner);
}

// ---- Creation ----

ContactSheetWindowController::ContactSheetWindowController() {
  s_controllers.push_back(this);
  m_window = std::make_unique<ContactSheetWindow>(this);
  Gtk::Notebook& tabs = m_window->tabView();
  // From last to first, so that removing a page does not shift the indexes still to come. The page
  // signals are not connected yet, so none of the handlers below sees this.
  for (int n = tabs.get_n_pages() - 1; n >= 0; --n) tabs.remove_page(n);
  tabs.set_group_name(kTabGroup);
  tabs.set_show_tabs(true);
  // The tabs in the program's own style; the add-tab button at the bar's end.
  m_tabBar = std::make_unique<SKTabBar>(tabs);
  m_tabBar->SetStyleNamed(SKTabStyle::Name());
  m_tabBar->SetAddTabAction([this] { addNewTab(); });

  // Connected to run before the notebook's own handler (the false argument), while m_selected
  // still names the tab being left.
  tabs.signal_switch_page().connect(
      [this](Gtk::Widget*, guint) {
        if (m_destroying) return;
        SK_GUARD("ContactSheetWindowController::tabViewWillSelect", [&] { tabViewWillSelect(m_selected); });
      },
      false);
  // Runs after the notebook has switched, with the page that is now in front.
  tabs.signal_switch_page().connect([this](Gtk::Widget* page, guint) {
    if (m_destroying) return;
    SK_GUARD("ContactSheetWindowController::tabViewDidSelect",
             [&] { tabViewDidSelect(dynamic_cast<CContactSheetView*>(page)); });
  });
  tabs.signal_page_removed().connect([this](Gtk::Widget* page, guint) {
    SK_GUARD("ContactSheetWindowController::tabViewDidDetach", [&] { onPageRemoved(page); });
  });
  tabs.signal_page_added().connect([this](Gtk::Widget* page, guint) {
    SK_GUARD("ContactSheetWindowController::tabViewDidAttach", [&] { onPageAdded(page); });
  });
  // GTK asks for this when a tab is dropped outside any notebook. The tab then lands in the
  // returned notebook, where onPageAdded adopts it and shows the new window.
  g_signal_connect(tabs.gobj(), "create-window", G_CALLBACK(+[](GtkNotebook*, GtkWidget*, gint x, gint y, gpointer)
                                                                  -> GtkNotebook* {
                     ContactSheetWindowController* controller = createWindowController();
                     controller->window()->move(x, y);
                     return controller->tabView().gobj();
                   }),
                   nullptr);
  m_titleObserver = ContactSheetDocumentObservers::Add([this](const DocumentNotification& note) {
    if (note.name == VT_DocumentTitleChanged)
      SK_GUARD("ContactSheetWindowController::handleDocumentTitleChanged", [&] { handleDocumentTitleChanged(note); });
  });
}

ContactSheetWindowController::~ContactSheetWindowController() {
  // Still set only when the window was not closed through windowWillClose, which zeroes it.
  if (m_titleObserver) ContactSheetDocumentObservers::Remove(m_titleObserver);
  // Only the lists are trimmed. Erasing map entries here would invalidate the iterator of the
  // running loop.
  for (auto& entry : s_documentControllers) {
    auto& list = entry.second;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  // Both flags must be set before the pages go: removing pages emits page-removed and switch-page,
  // and the handlers would otherwise treat it as a drag or select tabs in a half-destroyed
  // controller.
  m_internalRemove = true;
  m_destroying = true;
  Gtk::Notebook& tabs = m_window->tabView();
  while (tabs.get_n_pages() > 0) tabs.remove_page(0);
  // The views are destroyed only after they have left the notebook, and the tab bar before the
  // window that holds the notebook it was built on.
  m_views.clear();
  m_tabMenu.reset();
  m_tabBar.reset();
  m_window.reset();
  s_controllers.erase(std::remove(s_controllers.begin(), s_controllers.end(), this), s_controllers.end());
}

Gtk::Notebook& ContactSheetWindowController::tabView() { return m_window->tabView(); }

// Null clears the document but leaves the window's title as it was.
void ContactSheetWindowController::setDocument(CSKDoc* document) {
  m_document = document;
  if (!document) return;
  // The window is titled by the document in front, as its tab is; the path is in the navigator.
  m_window->set_title(document->DisplayName());
}

int ContactSheetWindowController::numberOfTabs() { return tabView().get_n_pages(); }

CContactSheetView* ContactSheetWindowController::viewAtIndex(int index) {
  // GTK takes a negative index as the last page, so callers check for "no page" (-1) first. An
  // index past the end gives null.
  return dynamic_cast<CContactSheetView*>(tabView().get_nth_page(index));
}

// ---- Tabs ----

void ContactSheetWindowController::setUpTabCell(SKTabCellView& cell, CContactSheetView* view) {
  // The tab may have moved to another window since: ask its window's controller.
  cell.SetCloseAction([view] {
    if (ContactSheetWindowController* controller = ControllerOf(view))
      SK_GUARD("ContactSheetWindowController::doCloseTab", [&] { controller->doCloseTab(view); });
  });
  cell.SetContextMenuAction([view](GdkEventButton* event) {
    ContactSheetWindowController* controller = ControllerOf(view);
    Gtk::Menu* menu = controller ? controller->menuForTabViewItem(view) : nullptr;
    if (menu) menu->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
    // True tells the cell that the click was used; with no menu to show the event stays unhandled.
    return menu != nullptr;
  });
  cell.SetCountProvider([view] { return static_cast<int>(view->GetNumItems()); });
  setUpTabDrop(cell, view);
}

namespace {

constexpr const char* kTabDropTarget = "text/uri-list";

// Turns the drag's permitted actions into the bits the view works with: 1 for copy, 16 for move. A
// drag that allows both gives 17.
unsigned TabDropMask(const Glib::RefPtr<Gdk::DragContext>& context) {
  const Gdk::DragAction actions = context->get_actions();
  return ((actions & Gdk::ACTION_COPY) ? 1u : 0u) | ((actions & Gdk::ACTION_MOVE) ? 16u : 0u);
}

// Only a single choice is understood: 16 is move, 1 is copy, and anything else, 17 included, means
// no drop.
Gdk::DragAction TabDropAction(unsigned operation) {
  return operation == 16 ? Gdk::ACTION_MOVE : operation == 1 ? Gdk::ACTION_COPY : Gdk::DragAction(0);
}

// The files of the drag over one tab: asked for at the first motion, read again at
// the drop.
struct TabDropState {
  // The paths of the current hover have arrived, so further motions are answered without asking
  // for them again.
  bool known = false;
  // The drop has happened: the next data to arrive is to be carried out, not just answered.
  bool dropping = false;
  std::vector<std::string> paths;
};

}  // namespace

void ContactSheetWindowController::setUpTabDrop(SKTabCellView& cell, CContactSheetView* view) {
  // Only lists of files: a tab dragged over the cell passes on to the bar, which
  // reorders it.
  cell.drag_dest_set({Gtk::TargetEntry(kTabDropTarget)}, Gtk::DestDefaults(0), Gdk::ACTION_COPY | Gdk::ACTION_MOVE);
  // Shared by the handlers below, and freed with the last of them. With no GTK defaults set for
  // the destination, these handlers must do the status, the highlight and the finish themselves.
  auto state = std::make_shared<TabDropState>();
  SKTabCellView* target = &cell;
  auto offers = [target](const Glib::RefPtr<Gdk::DragContext>& context) {
    return target->drag_dest_find_target(context) == kTabDropTarget;
  };
  auto answer = [target, view](const Glib::RefPtr<Gdk::DragContext>& context, const std::vector<std::string>& paths,
                               guint time) {
    const unsigned operation = view->TabDropOperation(TabDropMask(context), paths);
    context->drag_status(TabDropAction(operation), time);
    if (operation) target->drag_highlight();
    else target->drag_unhighlight();
  };
  cell.signal_drag_motion().connect(
      [state, offers, answer, target](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
        if (!offers(context)) return false;
        // The list arrives in drag-data-received, which answers.
        if (!state->known) target->drag_get_data(context, kTabDropTarget, time);
        else answer(context, state->paths, time);
        // Claims the drag even when the answer is still to come from the data handler.
        return true;
      },
      false);
  // GTK also sends drag-leave just before drag-drop, so the paths are already gone when the drop
  // comes. That is why the drop handler requests them again.
  cell.signal_drag_leave().connect([state, target](const Glib::RefPtr<Gdk::DragContext>&, guint) {
    state->known = false;
    state->paths.clear();
    target->drag_unhighlight();
  });
  cell.signal_drag_drop().connect(
      [state, offers, target](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
        if (!offers(context)) return false;
        // Set before the request, since the data handler goes by this flag alone to tell a drop
        // from a hover.
        state->dropping = true;
        target->drag_get_data(context, kTabDropTarget, time);
        return true;
      },
      false);
  cell.signal_drag_data_received().connect([state, answer, view](const Glib::RefPtr<Gdk::DragContext>& context, int,
                                                                 int, const Gtk::SelectionData& data, guint,
                                                                 guint time) {
    std::vector<std::string> paths;
    if (data.get_length() > 0) paths = CContactSheetView::PathsFromUriList(data.get_data_as_string());
    if (!state->dropping) {
      state->paths = std::move(paths);
      state->known = true;
      answer(context, state->paths, time);
      return;
    }
    // Both flags are reset so that the next drag over this tab starts with a fresh request.
    state->dropping = false;
    state->known = false;
    // Decided anew from the files actually dropped and the actions allowed now, not taken from the
    // hover's answer.
    const unsigned operation = view->TabDropOperation(TabDropMask(context), paths);
    // The drag ends first (its image goes), then the files are copied or moved.
    context->drag_finish(operation != 0, false, time);
    if (operation)
      SK_GUARD("ContactSheetWindowController::tabDrop", [&] { view->PerformTabDrop(operation, paths); });
  });
}

void ContactSheetWindowController::setTabLabel(CContactSheetView* view, const std::string& label) {
  // page_num is -1 for a view in another window, whose tab this bar does not hold.
  if (tabView().page_num(*view) >= 0) m_tabBar->SetTabTitle(*view, label);
}

CContactSheetView* ContactSheetWindowController::addTabForNewDocument(CSKDoc* document) {
  // Set only at the very end, so the caller gets null when there is no document.
  CContactSheetView* added = nullptr;
  SK_GUARD("ContactSheetWindowController::addTabForNewDocument", [&] {
    if (!document) return;
    auto owned = std::make_unique<CContactSheetView>(&ContactSheetWindow::ViewHooks());
    CContactSheetView* view = owned.get();
    view->set_hexpand(true);
    view->set_vexpand(true);
    // The map owns the view from here on, before the notebook gets to see it.
    m_views[view] = std::move(owned);
    Gtk::Notebook& tabs = tabView();
    view->show_all();
    // Keeps onPageAdded from looking at this page, which does not come from a drag.
    m_internalRemove = true;
    SKTabCellView& cell = m_tabBar->AppendTab(*view, document->DisplayName());
    m_internalRemove = false;
    setUpTabCell(cell, view);
    const int page = tabs.page_num(*view);
    // The page is already in the notebook, so any selection signalled before this line found a
    // view without a document and was ignored by tabViewDidSelect.
    view->SetDocument(document);
    cell.RefreshCount();
    view->SetTabViewItem(view);
    tabs.set_current_page(page);
    // set_current_page signals nothing when the page is already current, as with the first tab of
    // an empty window. m_selected would then stay null, so the selection is made by hand.
    if (m_selected != view) tabViewDidSelect(view);
    view->DidActivate();
    tabViewDidChangeNumberOfTabViewItems();
    if (GetLaunchingSettings().fileSysNavigatorShowPath != 0 && !document->IsEmptyDocument() &&
        !document->IsSearchResultsDocument())
      s_tabServices->NavigateToPath(m_window.get(), document->PrimaryDocumentPath());
    m_window->makeKeyAndOrderFront();
    added = view;
  });
  return added;
}

void ContactSheetWindowController::addNewTab() { s_tabServices->NewDocument(); }

// Takes the view out of m_views but keeps the object alive until the next idle turn, so callers
// further up the stack may still hold the pointer. An unknown view is ignored.
void ContactSheetWindowController::releaseView(CContactSheetView* view) {
  auto it = m_views.find(view);
  if (it == m_views.end()) return;
  s_deadViews.push_back(std::move(it->second));
  m_views.erase(it);
  ScheduleCleanup();
}

void ContactSheetWindowController::doCloseTab(CContactSheetView* item) {
  // Only the pointer is compared, so closing a tab twice, or one that another window owns, does
  // nothing.
  if (!item || m_views.find(item) == m_views.end()) return;
  Gtk::Notebook& tabs = tabView();
  const int page = tabs.page_num(*item);
  if (page < 0) return;
  // tabView:willCloseTabViewItem:
  item->TabWillClose();
  // Must precede the removal: taking out the current page makes the notebook switch, and
  // tabViewWillSelect would otherwise deactivate the tab that is closing.
  if (m_selected == item) m_selected = nullptr;
  // Without the flag onPageRemoved would take this for a tab dragged out and move the view to the
  // transit slot.
  m_internalRemove = true;
  tabs.remove_page(page);
  m_internalRemove = false;
  // tabView:didCloseTabViewItem:
  if (CSKDoc* document = item->Document()) {
    // Needed here because m_selected was cleared above, so the switch of pages did not unregister
    // this document.
    removeWindowController(document, this);
    // If another tab came to the front during the removal, m_document already names that tab's
    // document and is kept.
    if (m_document == document) m_document = nullptr;
    document->Close();
  }
  item->TabDidClose();
  releaseView(item);
  tabViewDidChangeNumberOfTabViewItems();
  // With the last tab gone, the setting chooses between closing the window without a question and
  // asking for a new document.
  if (tabs.get_n_pages() == 0) {
    if (StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::closeWindowWhenLastTabClosed))
      closeWindow(true);
    else
      addNewTab();
  }
}

void ContactSheetWindowController::performCloseTab() {
  if (m_window->currentKeyIsAutoRepeat()) return;
  const int page = tabView().get_current_page();
  if (page >= 0) doCloseTab(viewAtIndex(page));
}

void ContactSheetWindowController::closeTabAtIndex(int index) {
  if (index < 0 || index >= numberOfTabs()) return;
  doCloseTab(viewAtIndex(index));
}

void ContactSheetWindowController::closeTabWithView(CContactSheetView* view) {
  if (!view) return;
  // A view that sits in another window gives -1 and is left alone.
  const int page = tabView().page_num(*view);
  if (page >= 0) closeTabAtIndex(page);
}

void ContactSheetWindowController::handleDocumentTitleChanged(const DocumentNotification& note) {
  for (int n = 0; n < numberOfTabs(); ++n) {
    CContactSheetView* view = viewAtIndex(n);
    if (!view || view->Document() != note.document) continue;
    setTabLabel(view, note.documentTitle);
    setDocument(note.document);
    return;
  }
}

bool ContactSheetWindowController::adjustTabRelatedMenuItems() {
  // With two or more tabs closing one is possible; with a single tab canCloseOnlyTab decides.
  return canCloseOnlyTab() || numberOfTabs() > 1;
}

bool ContactSheetWindowController::validateMenuItem(const std::string& action) {
  if (action == "performCloseTab" && m_window->is_active()) return adjustTabRelatedMenuItems();
  return true;
}

// ---- Selection and drags ----

void ContactSheetWindowController::tabViewWillSelect(CContactSheetView* item) {
  // The item is the tab being left, not the one coming to the front. It is looked up by pointer
  // before it is used, so one that has been released is skipped.
  if (!item || m_views.find(item) == m_views.end()) return;
  if (CSKDoc* document = item->Document()) removeWindowController(document, this);
  item->WillDeactivate();
}

void ContactSheetWindowController::tabViewDidSelect(CContactSheetView* item) {
  // A tab added for a document is selected before its view has the document; it is
  // selected again once it has, and only then counts as selected.
  if (item && !item->Document()) return;
  m_selected = item;
  if (!item) return;
  if (CSKDoc* document = item->Document()) {
    // The counterpart of the removal in tabViewWillSelect.
    addWindowController(document, this);
    setDocument(document);
    // The navigator follows the tab in front.
    if (GetLaunchingSettings().fileSysNavigatorShowPath != 0 && !document->IsEmptyDocument() &&
        !document->IsSearchResultsDocument())
      s_tabServices->NavigateToPath(m_window.get(), document->PrimaryDocumentPath());
  }
  item->DidActivate();
}

void ContactSheetWindowController::tabViewDidChangeNumberOfTabViewItems() {
  adjustTabRelatedMenuItems();
  // The only tab cannot be dragged out.
  const bool detachable = numberOfTabs() > 1;
  // Set on every tab because the answer changes for all of them together: going from one tab to
  // two makes both detachable, and going back to one locks the tab that remains.
  for (auto& entry : m_views) tabView().set_tab_detachable(*entry.first, detachable);
}

void ContactSheetWindowController::onPageRemoved(Gtk::Widget* page) {
  // The controller's own removals, and those in a closing window, are not drags.
  if (m_internalRemove || m_closed) return;
  auto* view = dynamic_cast<CContactSheetView*>(page);
  auto it = view ? m_views.find(view) : m_views.end();
  if (it == m_views.end()) return;
  // Dragged out: the receiving window takes the view over.
  if (CSKDoc* document = view->Document()) removeWindowController(document, this);
  view->WillDetach();
  view->DidDetach();
  if (m_selected == view) m_selected = nullptr;
  // Ownership waits here between the page leaving this notebook and onPageAdded of the receiving
  // window.
  s_tabInTransit = std::move(it->second);
  m_views.erase(it);
  tabViewDidChangeNumberOfTabViewItems();
  if (numberOfTabs() == 0) {
    CPreferences* prefs = CPreferences::GetPreferences();
    if (StoredContactSheetSetting(prefs, &ContactSheetSettings::closeWindowWhenLastTabClosed)) {
      // Deferred because the page-removed signal is still being delivered and the tab has yet to
      // reach its new window.
      Glib::signal_idle().connect_once([this] { closeWindow(true); });
    } else {
      addNewTab();
    }
  }
}

void ContactSheetWindowController::onPageAdded(Gtk::Widget* page) {
  if (m_internalRemove) return;
  auto* view = dynamic_cast<CContactSheetView*>(page);
  // Only the very view waiting in the transit slot is adopted; any other page belongs to someone
  // else.
  if (!view || s_tabInTransit.get() != view) return;
  view->WillAttach();
  // Takes ownership and empties the slot.
  m_views[view] = std::move(s_tabInTransit);
  tabView().set_tab_reorderable(*view, true);
  view->SetTabViewItem(view);
  // Restores under this controller the registration that onPageRemoved ended for the old window.
  if (CSKDoc* document = view->Document()) addWindowController(document, this);
  view->DidAttach();
  tabViewDidChangeNumberOfTabViewItems();
  // For a window made by create-window this is the call that first shows it.
  m_window->makeKeyAndOrderFront();
}

// ---- Context menu ----

Gtk::Menu* ContactSheetWindowController::menuForTabViewItem(CContactSheetView* item) {
  Gtk::Menu* result = nullptr;
  SK_GUARD("ContactSheetWindowController::menuForTabViewItem", [&] {
    if (!item || m_views.find(item) == m_views.end()) return;
    CSKDoc* document = item->Document();
    if (!document) return;
    const int current = tabView().get_current_page();
    CContactSheetView* selected = current >= 0 ? viewAtIndex(current) : nullptr;
    // Decides which entries appear: closing the others and adding to favourites are for the front
    // tab, copying and moving the selection for a tab behind it.
    const bool inFront = selected && selected == item;
    const int tabs = numberOfTabs();
    auto menu = std::make_unique<Gtk::Menu>();
    auto add = [&menu](const std::string& title, std::function<void()> action) {
      auto* menuItem = Gtk::manage(new Gtk::MenuItem(title));
      menuItem->signal_activate().connect([action] { SK_GUARD("ContactSheetWindowController::tabMenu", action); });
      menu->append(*menuItem);
      return menuItem;
    };
    // Shown only: the window's key handler carries the shortcuts out.
    auto accel = [](Gtk::MenuItem* menuItem, Gdk::ModifierType mods) {
      if (auto* label = dynamic_cast<Gtk::AccelLabel*>(menuItem->get_child())) label->set_accel(GDK_KEY_w, mods);
    };
    if (canCloseOnlyTab() || tabs > 1)
      accel(add("Close this tab", [this, item] { onCloseThisTab(item); }), Gdk::CONTROL_MASK);
    if (inFront && tabs > 1)
      accel(add("Close ALL BUT this tab", [this, item] { onCloseAllButThisTab(item); }),
            Gdk::CONTROL_MASK | Gdk::MOD1_MASK);
    const bool searchResults = document->IsSearchResultsDocument();
    const bool empty = document->IsEmptyDocument();
    const bool multi = document->IsMultipathDocument();
    // A document of several paths qualifies even when it counts as empty.
    if (inFront && !searchResults && (!empty || multi)) add("Add to Favorites", [this, item] { onAddTabToFavorites(item); });
    // The selection is taken from the front tab, and this tab must have one real folder, because
    // its primary path becomes the destination.
    if (!inFront && selected && selected->NumItemsSelected() > 0 && !searchResults && !empty && !multi) {
      add("Copy selected items here", [this, selected, item] { doCopyMoveSelectedItemsHere(selected, item, false); });
      add("Move selected items here", [this, selected, item] { doCopyMoveSelectedItemsHere(selected, item, true); });
    }
    if (!searchResults && (!empty || multi)) {
      std::vector<std::string> paths = multi ? document->GetPaths() : std::vector<std::string>{document->PrimaryDocumentPath()};
      // Empty paths would give blank entries. When none is left the submenu is not offered at all.
      paths.erase(std::remove(paths.begin(), paths.end(), std::string()), paths.end());
      if (!paths.empty()) {
        // The entry does nothing itself; it only carries the submenu with one item for each path.
        Gtk::MenuItem* reveal = add("Show in File Manager", [] {});
        auto* submenu = Gtk::manage(new Gtk::Menu());
        for (const std::string& path : paths) {
          auto* pathItem = Gtk::manage(new Gtk::MenuItem(path));
          pathItem->signal_activate().connect([this, path] { onRevealPathInFinder(path); });
          submenu->append(*pathItem);
        }
        reveal->set_submenu(*submenu);
      }
    }
    // A single tab that shows search results and may not be closed gets no entries, and the result
    // stays null.
    if (menu->get_children().empty()) return;
    menu->show_all();
    // The controller keeps the menu alive while it is open, until the next one replaces it. The
    // caller only borrows the pointer.
    m_tabMenu = std::move(menu);
    result = m_tabMenu.get();
  });
  return result;
}

void ContactSheetWindowController::onCloseThisTab(CContactSheetView* item) {
  if (item) doCloseTab(item);
}

void ContactSheetWindowController::onCloseAllButThisTab(CContactSheetView* item) {
  if (!item) return;
  // Collected before anything is closed, since each close shifts the pages: of tabs 0, 1 and 2,
  // closing 0 turns 1 into 0, and a loop over indexes would skip a tab.
  std::vector<CContactSheetView*> others;
  for (int n = 0; n < numberOfTabs(); ++n)
    if (CContactSheetView* view = viewAtIndex(n); view && view != item) others.push_back(view);
  for (CContactSheetView* view : others) doCloseTab(view);
}

void ContactSheetWindowController::onAddTabToFavorites(CContactSheetView* item) {
  CSKDoc* document = item ? item->Document() : nullptr;
  if (!document) return;
  // Several paths cannot be stored as one favourite path, so such a document is told to remember
  // its folders itself.
  if (document->IsMultipathDocument()) document->RememberFolders();
  else if (FavoritesViewData* favorites = FavoritesViewData::sharedFavoritesViewData())
    favorites->addPathToFavorites(document->PrimaryDocumentPath());
}

void ContactSheetWindowController::onRevealPathInFinder(const std::string& path) { AppUtils::RevealPathInFinder(path); }

std::string ContactSheetWindowController::toolTipForTabViewItem(CContactSheetView* item) {
  // The text is the title in the tab's cell; without an item or a cell it is empty.
  SKTabCellView* cell = item ? SKTabBar::CellOf(tabView(), *item) : nullptr;
  return cell ? cell->Title() : std::string();
}

void ContactSheetWindowController::doCopyMoveSelectedItemsHere(CContactSheetView* source, CContactSheetView* dest,
                                                               bool doMoveOperation) {
  if (!source || !dest || !source->Document() || !dest->Document()) return;
  CSKDoc* document = source->Document();
  const std::string destination = dest->Document()->PrimaryDocumentPath();
  std::vector<unsigned long> selected;
  source->Grid().SelectedCellsInSortedOrder(&selected);
  // The grid reports its cells as unsigned long, while the job takes 32-bit indexes. The sorted
  // order is kept.
  std::vector<uint32_t> cells(selected.begin(), selected.end());
  std::unique_ptr<CProgressInfo> job(
      GetNavigatorCopySelectionSeam().CreateCopyPhotosJob(document, doMoveOperation, cells, destination));
  if (job) {
    AppUtils::SetBusy(true);
    try {
      RunProgressDialog(job.get(), nullptr);
    } catch (...) {
      // The busy state must be switched off on this way out too, before the exception travels on.
      AppUtils::SetBusy(false);
      throw;
    }
    AppUtils::SetBusy(false);
    // The job is destroyed before the rescan below starts.
    job.reset();
  } else {
    SKLog("ContactSheetWindowController: no copy job for the selection");
  }
  // Runs even when no job could be made, but not after an exception.
  AppUtils::RescanAllDocuments(true);
}

// ---- Window ----

bool ContactSheetWindowController::windowShouldClose() { return m_window->windowShouldClose(); }

void ContactSheetWindowController::windowDidBecomeKey() { adjustTabRelatedMenuItems(); }

void ContactSheetWindowController::windowWillClose() {
  // Comes first, while the window is still shown and its tabs are in place; closeWindow hides it
  // only afterwards.
  m_window->windowWillClose();
  for (int n = 0; n < numberOfTabs(); ++n) {
    CContactSheetView* view = viewAtIndex(n);
    if (!view) continue;
    if (CSKDoc* document = view->Document()) {
      // Unregistered before the document closes, so the registry does not lead from a closing
      // document to this window.
      removeWindowController(document, this);
      document->Close();
    }
    view->TabWillClose();
    view->FreeResourcesForView();
  }
  m_window->freeResourcesForWindow();
  if (m_titleObserver) ContactSheetDocumentObservers::Remove(m_titleObserver);
  // Zero tells the destructor that the observer is already gone.
  m_titleObserver = 0;
}

void ContactSheetWindowController::closeWindow(bool force) {
  if (m_closed) return;
  if (!force && !windowShouldClose()) return;
  // Set before the work starts: a nested call returns at once, page removals are no longer read as
  // drags, and the lookups above skip this controller.
  m_closed = true;
  windowWillClose();
  m_window->hide();
  s_closedControllers.push_back(this);
  // Deletion waits for the loop because closeWindow may have been called from a signal handler of
  // this very window. The pages stay in the notebook until the destructor removes them.
  Glib::signal_idle().connect_once([] { deleteClosedControllers(); });
}

void ContactSheetWindowController::deleteClosedControllers() {
  std::vector<ContactSheetWindowController*> closed;
  // The list is swapped out first, so a controller closed during the deletions goes into a fresh
  // list. When several windows close in one turn, the first callback deletes them all and the
  // others find nothing.
  closed.swap(s_closedControllers);
  for (ContactSheetWindowController* controller : closed) ControllerDeleter::Delete(controller);
  // Frees the views of closed tabs as well; a cleanup still scheduled for them then finds an empty
  // list.
  s_deadViews.clear();
}
