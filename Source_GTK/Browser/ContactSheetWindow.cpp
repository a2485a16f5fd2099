/*
 * Builds a browser window with its toolbar, side panes, filter bars and tabs, and passes most user
 * actions on to the sheet in the front tab. A toolbar signal runs an action method, which calls
 * the replaceable services object; in the other direction the views call WindowHooks, which sets
 * the controls from the sheet. m_updatingControls is raised during such updates so that they are
 * not taken for user input. Open windows are registered front to back in s_windows, which also
 * tells the hooks whether a window still exists. The constructor builds the panes, but toolbar and
 * placement wait for the first makeKeyAndOrderFront. The layout is saved in windowWillClose, not
 * in the destructor.
 */
#include "Source_GTK/Browser/ContactSheetWindow.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <atkmm/object.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/separatortoolitem.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

#include "Browser/ContactSheetWindowLayout.h"
#include "Document/BackgroundTaskList.h"
#include "Document/CSKDoc.h"
#include "Foundation/SKLog.h"
#include "KIV/CColorManagement.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesNative.h"
#include "Settings/SKNotificationCenter.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetToolbarLayout.h"
#include "Source_GTK/Browser/ContactSheetWindowController.h"
#include "Source_GTK/Browser/FavoritesView.h"
#include "Source_GTK/Browser/FileSysNavigatorView.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SKResultCodes.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKWindowStyle.h"
#include "Source_GTK/Framework/ToolbarUtils.h"
#include "Settings/PreferencesCaching.h"

namespace {

ContactSheetWindowServices s_nullServices;
// Points to the null services until others are installed, and again after null is passed to the
// setter, so the code below uses it without a check.
ContactSheetWindowServices* s_services = &s_nullServices;
std::vector<ContactSheetWindow*> s_windows;  // front to back

constexpr int kMinPanePixels = 128;
constexpr int kContactSheetMinWidth = 256;
constexpr int kCascadeOffset = 22;

CPreferences* Prefs() { return CPreferences::GetPreferences(); }

constexpr const char* kRecentSearchesKey = "ContactSheetRecentSearches";
constexpr size_t kMaxRecentSearches = 10;

std::vector<std::string> RecentSearches() {
  std::vector<std::string> recents;
  if (CPreferences* prefs = Prefs()) prefs->GetStringArray(kRecentSearchesKey, recents);
  return recents;
}

void StoreRecentSearches(const std::vector<std::string>& recents) {
  if (CPreferences* prefs = Prefs()) prefs->SetStringArray(kRecentSearchesKey, recents);
}

// The newest search first, each text once.
void NoteRecentSearch(const std::string& text) {
  // An empty text is not remembered. A known text moves to the front instead of appearing twice:
  // with "a", "b" stored, searching for "b" leaves "b", "a". An eleventh text pushes out the
  // oldest.
  if (text.empty()) return;
  std::vector<std::string> recents = RecentSearches();
  recents.erase(std::remove(recents.begin(), recents.end(), text), recents.end());
  recents.insert(recents.begin(), text);
  if (recents.size() > kMaxRecentSearches) recents.resize(kMaxRecentSearches);
  StoreRecentSearches(recents);
}

// A new display profile changes how every thumbnail and preview looks: the open
// windows draw again a second later, once the colour daemon has settled.
std::atomic<bool> s_profileRedrawPending{false};
void RedrawForNewDisplayProfile() {
  // The exchange sets the flag and reads its old value in one step, so a burst of profile changes
  // starts one timer.
  if (s_profileRedrawPending.exchange(true)) return;
  g_timeout_add(
      1000,
      +[](gpointer) -> gboolean {
        // Cleared before the drawing is requested, so that a change arriving from now on can start
        // a new timer.
        s_profileRedrawPending = false;
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* w = toplevels; w; w = w->next)
          if (gtk_widget_get_visible(GTK_WIDGET(w->data))) gtk_widget_queue_draw(GTK_WIDGET(w->data));
        // Frees only the list; the windows in it are not owned here.
        g_list_free(toplevels);
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

// The views reach the window around them through these.
class WindowHooks : public ContactSheetViewWindowHooks {
 public:
  ContactSheetWindow* WindowOf(CContactSheetView& view) override {
    // The cast gives null for a view that is not inside a browser window at the moment.
    return dynamic_cast<ContactSheetWindow*>(view.get_toplevel());
  }
  CThumbnailViewScroller* VerticalScroller(ContactSheetWindow* window) override {
    return window ? window->verticalScroller() : nullptr;
  }
  void AdjustSortPopup(ContactSheetWindow* window) override {
    if (Alive(window)) window->adjustSortPopup();
  }
  // The view passed in is not used: each adjust method reads the sheet in the window's front tab.
  // A call for a view in a background tab therefore leaves the controls showing the front one.
  void AdjustControlsForView(ContactSheetWindow* window, CContactSheetView&) override {
    if (!Alive(window)) return;
    window->adjustThumbSizeSlider();
    window->adjustSortPopup();
    window->adjustReverseCheckbox();
    window->adjustViewByPopup();
  }
  // Both bars are handled together, each with its own record, so that the save here and the
  // restore below stay a matching pair.
  void SaveFilterBars(ContactSheetWindow* window, ColorClassFilterSettings* colorClass,
                      FiveStarRatingFilterSettings* rating) override {
    if (!Alive(window)) return;
    window->colorClassFilterView().getCurrentSettings(colorClass);
    window->fiveStarRatingFilterView().getCurrentSettings(rating);
  }
  void RestoreFilterBars(ContactSheetWindow* window, const ColorClassFilterSettings* colorClass,
                         const FiveStarRatingFilterSettings* rating) override {
    if (!Alive(window)) return;
    window->colorClassFilterView().restoreSettings(colorClass);
    window->fiveStarRatingFilterView().restoreSettings(rating);
  }
  void CloseTabWithView(ContactSheetWindow* window, CContactSheetView& view) override {
    if (Alive(window)) window->closeContactSheet(&view);
  }
  void SetStatusText(ContactSheetWindow* window, const std::string& text) override {
    if (Alive(window)) window->statusText().set_text(text);
  }
  bool IsFrontView(ContactSheetWindow* window, CContactSheetView& view) override {
    return Alive(window) && window->selectedContactSheetView() == &view;
  }
  unsigned CursorType() override { return s_services->CursorType(); }
  void SortProgress(ContactSheetWindow* window, double percent) override {
    if (!Alive(window)) return;
    // Percent becomes a fraction, held within the bar's range: 25 gives 0.25 and 150 gives 1.
    window->progressIndicator().set_fraction(std::clamp(percent, 0.0, 100.0) / 100.0);
  }

 private:
  // Compares the pointer with the registered windows without following it, so a window that has
  // already been destroyed is answered with false.
  static bool Alive(ContactSheetWindow* window) {
    return window && std::find(s_windows.begin(), s_windows.end(), window) != s_windows.end();
  }
};

WindowHooks s_hooks;

}  // namespace

// ---- Services ----

void ContactSheetWindowServices::SetCursorType(unsigned) {}
// The base services are what runs until others are installed. Work a sheet can do itself goes
// straight to the sheet; the rest does nothing, apart from the log line here.
void ContactSheetWindowServices::RunAbout() { SKLog("ContactSheetWindow: no About box"); }
void ContactSheetWindowServices::OnThumbnailSize(CContactSheetView& sheet, int size) { sheet.OnThumbnailSize(size); }
// The sort type is the row number of the pop-up, so -1, which means no row is chosen, is dropped
// here.
void ContactSheetWindowServices::OnSortPopup(CContactSheetView& sheet, int sortType) {
  // The last entry, one past the custom sorts, runs the custom sort dialog.
  if (sortType < 0 || sortType > kSortByFirstCustom + kCustomSortCount) return;
  sheet.OnSortPopup(sortType);
}
void ContactSheetWindowServices::OnReverseCheckbox(CContactSheetView& sheet, bool reversed) { sheet.OnReverseCheckbox(reversed); }
void ContactSheetWindowServices::OnViewByPopup(CContactSheetView& sheet, int viewType) { sheet.OnViewByPopup(viewType); }
void ContactSheetWindowServices::OnQuickSearch(CContactSheetView&, const std::string&) {}
void ContactSheetWindowServices::BurnSelectedPhotosToDisc(CContactSheetView&) {}
void ContactSheetWindowServices::RunUpload(CContactSheetView&) {}
void ContactSheetWindowServices::PrintContactSheet(CContactSheetView&) {}
int ContactSheetWindowServices::CurViewType(CContactSheetView& sheet) { return sheet.CurViewType(); }

ContactSheetViewWindowHooks& ContactSheetWindow::ViewHooks() { return s_hooks; }

// The object is kept by pointer and not owned, so it must outlive its use. A window asks it for
// the menu bar during construction, so it has to be installed before the first window is made.
void ContactSheetWindowSetServices(ContactSheetWindowServices* services) {
  s_services = services ? services : &s_nullServices;
}

ContactSheetWindowServices& ContactSheetWindowGetServices() { return *s_services; }

// ---- Creation ----

ContactSheetWindow::ContactSheetWindow(ContactSheetWindowController* controller) : m_controller(controller) {
  // Each window passes the same function. Should it be called more than once for a change, the
  // pending flag still leaves a single redraw.
  CColorManagement::AddDisplayProfilesChangedListener(&RedrawForNewDisplayProfile);
  // Registered before the layout is built, so that a hook called while the views are being created
  // already finds the window.
  s_windows.push_back(this);
  set_name("ContactSheetWindow");
  set_title("Skarda");
  set_default_size(1024, 700);
  buildLayout();
  SKShowProUILook(*this);

  // awakeFromNib: the filter bars know their window, the notifications are this window's.
  m_fiveStarRatingFilterView.setContactSheetWindow(this);
  m_fiveStarRatingFilterView.awakeFromNib();
  m_colorClassFilterView.setContactSheetWindow(this);
  m_colorClassFilterView.awakeFromNib();
  m_observers.push_back(SKNotificationCenter::AddObserver(VT_PREFERENCES_CHANGED, [this](const std::string&) {
    SK_GUARD("ContactSheetWindow::preferencesChanged", [&] { preferencesChanged(); });
  }));
  m_observers.push_back(ColorClassFilter::AddDataChangedObserver(this, [this] {
    SK_GUARD("ContactSheetWindow::colorClassFilterChanged", [&] { colorClassFilterChanged(); });
  }));
  m_observers.push_back(FiveStarRatingFilter::AddDataChangedObserver(this, [this] {
    SK_GUARD("ContactSheetWindow::fiveStarRatingFilterChanged", [&] { fiveStarRatingFilterChanged(); });
  }));
  // The selection and the state of the burner are polled twice a second to enable or disable Print
  // and Burn. Returning true keeps the timer running.
  m_validateTimer = Glib::signal_timeout().connect(
      [this] {
        validateToolbarItems();
        return true;
      },
      500);
}

ContactSheetWindow::~ContactSheetWindow() {
  // windowWillClose removes the observers as well and sets this flag. They are removed here only
  // for a window destroyed without that call, because their callbacks capture this.
  if (!m_layoutStored) {
    for (int id : m_observers) SKNotificationCenter::RemoveObserver(id);
    m_observers.clear();
  }
  m_validateTimer.disconnect();
  m_tasksBox.tasksView().handleWindowWillClose();
  // The panes are taken out of their boxes before they are destroyed, so that neither box is left
  // with a control that is gone.
  setNavigatorControl(nullptr);
  setFavoritesControl(nullptr);
  m_navigatorPane.reset();
  m_favoritesPane.reset();
  if (m_menuBar) {
    // The application keeps the bar's items for validation: the bar outlives the window.
    static std::vector<Gtk::MenuBar*> s_parkedMenuBars;
    // The extra reference keeps the bar alive when the box lets go of it. It is never given back:
    // the bar stays in the static list until the program ends.
    m_menuBar->reference();
    m_root.remove(*m_menuBar);
    s_parkedMenuBars.push_back(m_menuBar);
    m_menuBar = nullptr;
  }
  // From here on the hooks' Alive test answers false for this window.
  s_windows.erase(std::remove(s_windows.begin(), s_windows.end(), this), s_windows.end());
}

// Returns a copy, so a caller's loop is not disturbed when windows open, close or change their
// order during it.
std::vector<ContactSheetWindow*> ContactSheetWindow::AllWindows() { return s_windows; }

void ContactSheetWindow::buildLayout() {
  add(m_root);
  // The services may supply no menu bar, in which case m_menuBar stays null and the window simply
  // has none.
  m_menuBar = s_services->BuildMenuBar(*this);
  if (m_menuBar) m_root.pack_start(*m_menuBar, Gtk::PACK_SHRINK);
  m_toolbar.set_toolbar_style(Gtk::TOOLBAR_ICONS);
  m_toolbar.set_name("ContactSheetToolbarIdentifier");
  m_root.pack_start(m_toolbar, Gtk::PACK_SHRINK);

  // Left column: favourites over the navigator, both over the Tasks pane.
  m_favoritesBox.set_name("favoritesBox");
  m_navigatorBox.set_name("navigatorBox");
  m_tasksBox.set_name("tasksBox");
  m_tasksBox.set_size_request(-1, 60);
  m_favoritesPane = std::make_unique<FavoritesPane>();
  m_navigatorPane = std::make_unique<FileSysNavigatorPane>();
  setFavoritesControl(m_favoritesPane.get());
  setNavigatorControl(m_navigatorPane.get());
  splitNaviFavorites.pack1(m_favoritesBox, true, true);
  splitNaviFavorites.pack2(m_navigatorBox, true, true);
  m_favNavColorBox.add(splitNaviFavorites);
  splitNaviTasks.pack1(m_favNavColorBox, true, true);
  // The first flag says whether a pane takes part in resizing. The Tasks pane does not, so extra
  // height goes to the favourites and the navigator above it.
  splitNaviTasks.pack2(m_tasksBox, false, true);

  // Right: the filter bars over the tabs.
  m_colorClassFilterView.set_name("colorClassFilterView");
  m_fiveStarRatingFilterView.set_name("fiveStarRatingFilterView");
  m_filterBars.set_border_width(2);
  m_filterBars.pack_start(m_colorClassFilterView, Gtk::PACK_SHRINK);
  m_filterBars.pack_start(m_fiveStarRatingFilterView, Gtk::PACK_SHRINK);
  m_contactSheetBox.set_name("contactSheetBox");
  m_filterBarsBox.set_name("filterBarsBox");
  m_filterBarsBox.add(m_filterBars);
  m_contactSheetBox.pack_start(m_filterBarsBox, Gtk::PACK_SHRINK);
  m_tabView.set_name("tabView");
  m_tabView.set_scrollable(true);
  m_tabView.set_show_border(false);
  m_contactSheetBox.pack_start(m_tabView, Gtk::PACK_EXPAND_WIDGET);
  m_contactSheetBox.set_size_request(kContactSheetMinWidth, -1);

  splitContactsheetNavi.pack1(splitNaviTasks, false, true);
  // Extra width goes to the sheets while the side column keeps its own. The last flag forbids
  // shrinking this side below the minimum width requested above.
  splitContactsheetNavi.pack2(m_contactSheetBox, true, false);
  m_root.pack_start(splitContactsheetNavi, Gtk::PACK_EXPAND_WIDGET);

  m_statusText.set_name("statusText");
  m_statusText.set_xalign(0);
  m_statusText.set_ellipsize(Pango::ELLIPSIZE_END);
  m_progressIndicator.set_name("progressIndicator");
  m_progressIndicator.set_size_request(120, -1);
  m_progressIndicator.set_valign(Gtk::ALIGN_CENTER);
  m_statusBar.set_border_width(3);
  m_statusBar.pack_start(m_statusText, Gtk::PACK_EXPAND_WIDGET);
  m_statusBar.pack_end(m_progressIndicator, Gtk::PACK_SHRINK);
  m_root.pack_start(m_statusBar, Gtk::PACK_SHRINK);

  constrainSplit(splitContactsheetNavi, true, kMinPanePixels, kContactSheetMinWidth);
  constrainSplit(splitNaviTasks, false, kMinPanePixels, kMinPanePixels);
  constrainSplit(splitNaviFavorites, false, kMinPanePixels, kMinPanePixels);
  // The limits are connected before the first position is set, but they do nothing until the split
  // has been given a real size.
  splitContactsheetNavi.set_position(m_naviWidth);
  splitContactsheetNavi.signal_button_press_event().connect(
      [this](GdkEventButton* event) {
        // Only a double click on this split's own divider counts. Other presses return false, so
        // dragging the divider still works.
        if (event->type != GDK_2BUTTON_PRESS ||
            event->window != gtk_paned_get_handle_window(splitContactsheetNavi.gobj()))
          return false;
        splitViewDidDoubleClickInDivider();
        return true;
      },
      false);
  // Shows the contents but not the window itself, which stays hidden until makeKeyAndOrderFront
  // places it.
  m_root.show_all();
  m_tasksBox.tasksView().setupConnections();
}

// The divider stays between `minimum` and the size less `slack`, as long as the split
// is large enough for both.
void ContactSheetWindow::constrainSplit(Gtk::Paned& paned, bool horizontal, int minimum, int slack) {
  paned.property_position().signal_changed().connect([this, &paned, horizontal, minimum, slack] {
    // A collapsed side column sits at position 0, which the limit would otherwise push back to the
    // minimum.
    if (&paned == &splitContactsheetNavi && m_naviCollapsed) return;
    const int size = horizontal ? paned.get_allocated_width() : paned.get_allocated_height();
    // Below this size the lower limit would exceed the upper one, which std::clamp does not allow.
    // It also skips a split that has not been laid out yet.
    if (size < minimum + slack) return;
    const int position = paned.get_position();
    // With a size of 1000, a minimum of 128 and a slack of 256, positions from 128 to 744 are
    // allowed and 900 becomes 744. Setting the position fires this signal again, but the second
    // pass finds nothing to change.
    const int wanted = std::clamp(position, minimum, size - slack);
    if (wanted != position) paned.set_position(wanted);
  });
}

// ---- Panes ----

void ContactSheetWindow::setFavoritesControl(Gtk::Widget* control) {
  // The previous control is only taken out of the box, not deleted: the box does not own it.
  // Passing null leaves the box empty.
  if (m_favoritesControl) m_favoritesBox.remove(*m_favoritesControl);
  m_favoritesControl = control;
  if (control) {
    m_favoritesBox.pack_start(*control, Gtk::PACK_EXPAND_WIDGET);
    control->show();
  }
}

void ContactSheetWindow::setNavigatorControl(Gtk::Widget* control) {
  if (m_navigatorControl) m_navigatorBox.remove(*m_navigatorControl);
  m_navigatorControl = control;
  if (control) {
    m_navigatorBox.pack_start(*control, Gtk::PACK_EXPAND_WIDGET);
    control->show();
  }
}

// While the column is collapsed the divider stands at 0, so the remembered width is the one that
// counts.
int ContactSheetWindow::leftPixels() const { return m_naviCollapsed ? m_naviWidth : splitContactsheetNavi.get_position(); }

// A negative width becomes 0. While the column is collapsed the value is only remembered, and it
// takes effect when the column opens again.
void ContactSheetWindow::setLeftPixels(int pixels) {
  m_naviWidth = std::max(pixels, 0);
  if (!m_naviCollapsed) splitContactsheetNavi.set_position(m_naviWidth);
}

int ContactSheetWindow::naviTasksTopPixels() const { return splitNaviTasks.get_position(); }
void ContactSheetWindow::setNaviTasksTopPixels(int pixels) { splitNaviTasks.set_position(pixels); }
int ContactSheetWindow::naviFavoritesTopPixels() const { return splitNaviFavorites.get_position(); }
void ContactSheetWindow::setNaviFavoritesTopPixels(int pixels) { splitNaviFavorites.set_position(pixels); }

void ContactSheetWindow::splitViewDidDoubleClickInDivider() {
  if (m_naviCollapsed) {
    // The flag is cleared first, so that the divider limits apply again to the restored width.
    m_naviCollapsed = false;
    splitNaviTasks.show();
    splitContactsheetNavi.set_position(m_naviWidth);
  } else {
    // The width must be read before the divider moves to 0, or there would be nothing to return
    // to. The flag below must also be set before that move, because constrainSplit would otherwise
    // push the divider back to its minimum.
    m_naviWidth = splitContactsheetNavi.get_position();
    m_naviCollapsed = true;
    splitNaviTasks.hide();
    splitContactsheetNavi.set_position(0);
  }
}

// ---- Toolbar ----

void ContactSheetWindow::setupToolbar() {
  // The widget name set here is the key by which applyToolbarLayout finds the item. The click
  // handler keeps the identifier as a bare pointer, so it has to be a string literal or something
  // else that lives as long as the button.
  auto imageItem = [this](const char* identifier, const char* label, const char* tip, const char* image,
                          void (ContactSheetWindow::*action)()) {
    auto* item = Gtk::manage(new Gtk::ToolButton());
    item->set_name(identifier);
    ToolbarUtils::setupToolbarItem(*item, label, tip, ToolbarUtils::loadImage(image));
    item->signal_clicked().connect([this, action, identifier] {
      SK_GUARD(identifier, [&] { (this->*action)(); });
    });
    m_toolbar.append(*item);
    return item;
  };
  // Wraps a ready-made control in a tool item under the same naming rule, so the whole control can
  // be moved or hidden as one item.
  auto controlItem = [this](const char* identifier, const char* tip, Gtk::Widget& control) {
    auto* item = Gtk::manage(new Gtk::ToolItem());
    item->set_name(identifier);
    item->set_tooltip_text(tip);
    item->add(control);
    m_toolbar.append(*item);
    return item;
  };
  // The expand flag is more than layout: it is how applyToolbarLayout and shownToolbarItems tell a
  // flexible space from a separator.
  auto separator = [this](bool draw, bool expand) {
    auto* item = Gtk::manage(new Gtk::SeparatorToolItem());
    item->set_draw(draw);
    item->set_expand(expand);
    m_toolbar.append(*item);
  };

  // The image widget is loaded only for its picture. The reference-counted pixbuf survives the
  // delete, and adjustColorSpaceState builds a new widget from it when needed.
  if (Gtk::Image* on = ToolbarUtils::loadImage("ColorSpaceButton")) {
    colorSpaceOnImage = on->get_pixbuf();
    delete on;
  }
  if (Gtk::Image* off = ToolbarUtils::loadImage("ColorSpaceButtonOff")) {
    colorSpaceOffImage = off->get_pixbuf();
    delete off;
  }

  aboutButtonItem = imageItem("AboutButtonIdentifier", "About", "Show About dialog", "32x32_Logo",
                              &ContactSheetWindow::onAbout);
  separator(true, false);

  auto* segments = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  segments->get_style_context()->add_class("linked");
  const char* segmentImages[2] = {"ArrowCursor", "ZoomCursor"};
  for (int n = 0; n < 2; ++n) {
    auto* segment = Gtk::manage(new Gtk::ToggleButton());
    segment->set_size_request(40, -1);
    if (Gtk::Image* image = ToolbarUtils::loadImage(segmentImages[n])) segment->set_image(*image);
    else segment->set_label(n == 0 ? "Select" : "Zoom");
    segment->signal_toggled().connect([this, n] {
      // Both segments report a change when the mode switches, and only the one that became active
      // acts. The null test covers signals that arrive before the segment is stored below.
      if (m_updatingControls || !m_cursorSegments[n] || !m_cursorSegments[n]->get_active()) return;
      SK_GUARD("ContactSheetWindow::onCursorMode", [&] { onCursorMode(n); });
    });
    segments->pack_start(*segment, Gtk::PACK_SHRINK);
    m_cursorSegments[n] = segment;
  }
  cursorModeItem = controlItem("CursorModeIdentifier", "Set cursor mode", *segments);
  separator(true, false);

  m_thumbSizeSlider = Gtk::manage(new Gtk::Scale(Gtk::ORIENTATION_HORIZONTAL));
  // Each step stands for 32 pixels starting from 64, so 0 is a thumbnail size of 64 and 14 is 512.
  m_thumbSizeSlider->set_range(0, 14);
  m_thumbSizeSlider->set_increments(1, 1);
  m_thumbSizeSlider->set_digits(0);
  m_thumbSizeSlider->set_round_digits(0);
  m_thumbSizeSlider->set_draw_value(false);
  for (int tick = 0; tick <= 14; ++tick) m_thumbSizeSlider->add_mark(tick, Gtk::POS_BOTTOM, "");
  m_thumbSizeSlider->set_size_request(128, 32);
  // A stored size of 160 gives step 3. Like the starting values of the sort pop-up, the reverse
  // box and the view pop-up, it is set before the handler is connected, so it does not count as a
  // choice by the user.
  m_thumbSizeSlider->set_value((StoredContactSheetSetting(Prefs(), &ContactSheetSettings::thumbSize) - 64) / 32);
  m_thumbSizeSlider->signal_value_changed().connect([this] {
    if (!m_updatingControls) SK_GUARD("ContactSheetWindow::onThumbnailSize", [&] { onThumbnailSize(); });
  });
  thumbSizeSliderItem = controlItem("ThumbSizeSliderIdentifier", "Set Thumbnail size", *m_thumbSizeSlider);

  m_sortPopup = Gtk::manage(new Gtk::ComboBoxText());
  // One column drops the list below the control: centred on the chosen order, the
  // toolkit's list ran off the top of the screen and scrolled the first orders away.
  m_sortPopup->set_wrap_width(1);
  buildSortPopupMenu(*m_sortPopup);
  m_sortPopup->set_active(StoredContactSheetSetting(Prefs(), &ContactSheetSettings::sortExtended));
  m_sortPopup->signal_changed().connect([this] {
    if (!m_updatingControls) SK_GUARD("ContactSheetWindow::onSortPopup", [&] { onSortPopup(); });
  });
  sortPopupItem = controlItem("SortPopupIdentifier", "Set sort type", *m_sortPopup);

  m_reverseCheckbox = Gtk::manage(new Gtk::CheckButton("reverse"));
  m_reverseCheckbox->set_active(StoredContactSheetSetting(Prefs(), &ContactSheetSettings::sortReverse));
  m_reverseCheckbox->signal_toggled().connect([this] {
    if (!m_updatingControls) SK_GUARD("ContactSheetWindow::onReverseCheckbox", [&] { onReverseCheckbox(); });
  });
  reverseCheckboxItem = controlItem("ReverseCheckboxIdentifier", "Reverse current sort order", *m_reverseCheckbox);

  m_viewByPopup = Gtk::manage(new Gtk::ComboBoxText());
  buildViewByPopupMenu(*m_viewByPopup);
  m_viewByPopup->set_active_id("0");
  m_viewByPopup->signal_changed().connect([this] {
    if (!m_updatingControls) SK_GUARD("ContactSheetWindow::onViewByPopup", [&] { onViewByPopup(); });
  });
  viewByPopupItem = controlItem("ViewByPopupIdentifier", "Filter View by", *m_viewByPopup);

  // Undrawn and expanding, this takes up the free width and pushes the items after it to the far
  // end.
  separator(false, true);
  photoShelterButtonItem = imageItem("PhotoShelterButtonIdentifier", "Upload...", "Upload selected photos...",
                                     "UploadToolbarLogo", &ContactSheetWindow::onUpload);
  m_searchField = Gtk::manage(new Gtk::SearchEntry());
  m_searchField->set_placeholder_text("Quick Search");
  m_searchField->set_size_request(192, -1);
  // The entry sends this signal on Enter, so a search runs once per Enter and not for each letter
  // typed.
  m_searchField->signal_activate().connect([this] {
    SK_GUARD("ContactSheetWindow::onQuickSearch", [&] { onQuickSearch(); });
  });
  // The search entry's magnifier is only a picture until it is made a button.
  m_searchField->set_icon_activatable(true, Gtk::ENTRY_ICON_PRIMARY);
  m_searchField->set_icon_sensitive(Gtk::ENTRY_ICON_PRIMARY, true);
  m_searchField->set_icon_tooltip_text("Recent searches and search options", Gtk::ENTRY_ICON_PRIMARY);
  m_searchField->signal_icon_press().connect([this](Gtk::EntryIconPosition where, const GdkEventButton* event) {
    // The clear icon at the other end reports through the same signal and is left to the entry
    // itself.
    if (where == Gtk::ENTRY_ICON_PRIMARY) SK_GUARD("ContactSheetWindow::showSearchMenu", [&] { showSearchMenu(event); });
  });
  simpleSearchItem = controlItem("SimpleSearchFieldIdentifier", "Quick Search", *m_searchField);
  m_discBurnButtonItem = imageItem("DiscBurningButtonIdentifier", "Burn To Disc", "Burn selected photos to disc",
                                   "DiscBurnIcon", &ContactSheetWindow::onDiscBurn);
  colorSpaceItem = imageItem("ColorSpaceButton", "Manage Colors", "Perform color matching", "ColorSpaceButton",
                             &ContactSheetWindow::toggleColorSpace);
  m_printItem = imageItem("PrintItemIdentifier", "Print", "Print Contact Sheet", "document-print",
                          &ContactSheetWindow::printDocument);
  m_toolbar.show_all();
  // The items are built in one fixed order and then rearranged. This comes after show_all, so that
  // items the layout hides end up hidden.
  applyToolbarLayout(StoredToolbarLayout());
}

// Takes every item out of the toolbar and puts the same widgets back in the order of the layout.
// Because they are moved and not rebuilt, the member pointers to the controls stay valid and the
// method can be run again for each new layout.
void ContactSheetWindow::applyToolbarLayout(const std::vector<ToolbarRow>& layout) {
  std::map<std::string, Gtk::ToolItem*> named;
  std::vector<Gtk::SeparatorToolItem*> separators, spaces;
  std::vector<Gtk::ToolItem*> all;
  for (Gtk::Widget* child : m_toolbar.get_children()) {
    auto* item = dynamic_cast<Gtk::ToolItem*>(child);
    if (!item) continue;
    if (auto* separator = dynamic_cast<Gtk::SeparatorToolItem*>(item)) {
      (separator->get_expand() ? spaces : separators).push_back(separator);
    } else {
      named[item->get_name()] = item;
    }
    // Kept alive while out of the toolbar.
    item->reference();
    m_toolbar.remove(*item);
    all.push_back(item);
  }
  auto place = [this](Gtk::ToolItem& item, bool shown) {
    m_toolbar.insert(item, -1);
    // Without this a later show_all on the toolbar or the window would bring a hidden item back.
    item.set_no_show_all(!shown);
    item.set_visible(shown);
  };
  std::vector<Gtk::ToolItem*> placed;
  for (const ToolbarRow& row : layout) {
    Gtk::ToolItem* item = nullptr;
    if (row.id == kToolbarSeparator || row.id == kToolbarFlexibleSpace) {
      std::vector<Gtk::SeparatorToolItem*>& pool = row.id == kToolbarSeparator ? separators : spaces;
      Gtk::SeparatorToolItem* separator = nullptr;
      // An existing spacer is used first and a new one is made only when the pool is empty.
      // Surplus spacers are parked hidden at the end with the other leftovers and are available
      // the next time.
      if (!pool.empty()) {
        separator = pool.front();
        pool.erase(pool.begin());
      } else {
        // A new spacer is managed, so the toolbar owns it once it is inserted. It is not in the
        // list of removed items and therefore gets no unreference at the end.
        separator = Gtk::manage(new Gtk::SeparatorToolItem());
        separator->set_draw(row.id == kToolbarSeparator);
        separator->set_expand(row.id == kToolbarFlexibleSpace);
      }
      item = separator;
    } else if (auto at = named.find(row.id); at != named.end() && at->second) {
      item = at->second;
      // Each named item can be placed once. A second row with the same id finds null here and is
      // skipped, as is a row with an unknown id.
      at->second = nullptr;
    }
    if (!item) continue;
    place(*item, row.shown);
    placed.push_back(item);
  }
  // What the layout leaves out stays built, hidden at the end.
  for (Gtk::ToolItem* item : all)
    if (std::find(placed.begin(), placed.end(), item) == placed.end()) place(*item, false);
  // Gives back the reference taken for each item before its removal. This must wait until all are
  // back in the toolbar, which by then holds its own.
  for (Gtk::ToolItem* item : all) item->unreference();
}

// Reads the toolbar itself and not the settings, so the result is what the window really shows, in
// the identifiers a layout uses.
std::vector<std::string> ContactSheetWindow::shownToolbarItems() {
  std::vector<std::string> shown;
  for (Gtk::Widget* child : m_toolbar.get_children()) {
    auto* item = dynamic_cast<Gtk::ToolItem*>(child);
    if (!item || !item->get_visible()) continue;
    if (auto* separator = dynamic_cast<Gtk::SeparatorToolItem*>(item))
      shown.push_back(separator->get_expand() ? kToolbarFlexibleSpace : kToolbarSeparator);
    else
      shown.push_back(item->get_name());
  }
  return shown;
}

// Cancel leaves the settings and the windows untouched. After OK the layout is stored and every
// window gets it at once, since they all share one stored layout.
void ContactSheetWindow::customizeToolbar() {
  std::vector<ToolbarRow> layout = StoredToolbarLayout();
  if (!RunCustomizeToolbarDialog(*this, layout)) return;
  StoreToolbarLayout(layout);
  for (ContactSheetWindow* window : AllWindows()) window->applyToolbarLayout(layout);
}

void ContactSheetWindow::toolbarDidRemoveItem(const std::string& identifier) {
  struct Slot {
    const char* identifier;
    Gtk::ToolItem** item;
  };
  // The table below needs pointers to Gtk::ToolItem pointers, which the Gtk::ToolButton members
  // cannot give. Local copies stand in for those four and are written back after the loop.
  Gtk::ToolItem* colorSpace = colorSpaceItem;
  Gtk::ToolItem* about = aboutButtonItem;
  Gtk::ToolItem* burn = m_discBurnButtonItem;
  Gtk::ToolItem* upload = photoShelterButtonItem;
  Slot slots[] = {{"CursorModeIdentifier", &cursorModeItem},    {"ThumbSizeSliderIdentifier", &thumbSizeSliderItem},
                  {"SortPopupIdentifier", &sortPopupItem},      {"ReverseCheckboxIdentifier", &reverseCheckboxItem},
                  {"ViewByPopupIdentifier", &viewByPopupItem},  {"ColorSpaceButton", &colorSpace},
                  {"AboutButtonIdentifier", &about},            {"DiscBurningButtonIdentifier", &burn},
                  {"PhotoShelterButtonIdentifier", &upload},    {"SimpleSearchFieldIdentifier", &simpleSearchItem}};
  for (Slot& slot : slots) {
    if (identifier != slot.identifier || !*slot.item) continue;
    Gtk::ToolItem* item = *slot.item;
    *slot.item = nullptr;
    // The control goes with its item, so its pointer is cleared before the removal. The adjust and
    // action methods test these pointers and then do nothing.
    if (item == thumbSizeSliderItem || identifier == "ThumbSizeSliderIdentifier") m_thumbSizeSlider = nullptr;
    if (identifier == "SortPopupIdentifier") m_sortPopup = nullptr;
    if (identifier == "ReverseCheckboxIdentifier") m_reverseCheckbox = nullptr;
    if (identifier == "ViewByPopupIdentifier") m_viewByPopup = nullptr;
    if (identifier == "CursorModeIdentifier") m_cursorSegments[0] = m_cursorSegments[1] = nullptr;
    if (identifier == "SimpleSearchFieldIdentifier") m_searchField = nullptr;
    m_toolbar.remove(*item);
  }
  // The casts hold because each copy is either the button it was taken from or null.
  colorSpaceItem = static_cast<Gtk::ToolButton*>(colorSpace);
  aboutButtonItem = static_cast<Gtk::ToolButton*>(about);
  m_discBurnButtonItem = static_cast<Gtk::ToolButton*>(burn);
  photoShelterButtonItem = static_cast<Gtk::ToolButton*>(upload);
}

// Any segment other than 0 or 1 gives null, as does a toolbar that has not been built yet.
Gtk::ToggleButton* ContactSheetWindow::cursorModeSegment(int segment) const {
  return segment == 0 || segment == 1 ? m_cursorSegments[segment] : nullptr;
}

void ContactSheetWindow::buildViewByPopupMenu(Gtk::ComboBoxText& popup) {
  popup.remove_all();
  const char* titles[] = {"All", "Selected", "Tagged", "Untagged"};
  // The row ids "0" to "3" are the view types as text. onViewByPopup turns them back into numbers
  // and adjustViewByPopup looks them up, so the titles must keep this order.
  for (int tag = 0; tag < 4; ++tag) popup.append(std::to_string(tag), titles[tag]);
}

void ContactSheetWindow::buildSortPopupMenu(Gtk::ComboBoxText& popup) {
  popup.remove_all();
  // The row number is the sort type, so these titles must stay in the order of the sort types: row
  // 2, for example, is Filename. The custom sorts follow, and the entry that edits them comes
  // last.
  for (const char* title : {"Capture Time", "Modification Time", "Filename", "Color Class", "Rating", "Arrangement"})
    popup.append(title);
  const ContactSheetSettings& settings = GetContactSheetSettings();
  for (int n = 0; n < kCustomSortCount; ++n)
    popup.append(std::to_string(n + 1) + ": " + settings.customSorts[n].name);
  popup.append("Edit Custom...");
}

// ---- Control state ----

void ContactSheetWindow::adjustColorSpaceState() {
  if (!colorSpaceItem) return;
  // Read from the settings each time, so the button follows a change made anywhere once
  // preferencesChanged runs.
  const bool on = StoredColorManagementSetting(Prefs(), &ColorManagementSettings::colorManageThumbsForDisplay);
  Glib::RefPtr<Gdk::Pixbuf> image = on ? colorSpaceOnImage : colorSpaceOffImage;
  // Without the picture the state is told by a text label.
  if (image) colorSpaceItem->set_icon_widget(*Gtk::manage(new Gtk::Image(image)));
  else colorSpaceItem->set_label(on ? "Colors on" : "Colors off");
  // Has no effect on an item the layout hides, because applyToolbarLayout has excluded that item
  // from show_all.
  colorSpaceItem->show_all();
}

void ContactSheetWindow::adjustThumbSizeSlider() {
  CContactSheetView* sheet = selectedContactSheetView();
  if (!m_thumbSizeSlider || !sheet) return;
  // Setting the value fires the slider's signal. Without the flag, the sheet's own size would be
  // sent back to it as if the user had moved the slider. The other adjust methods raise it for the
  // same reason.
  m_updatingControls = true;
  // The factor is 1/32, the reverse of the slider's steps: a size of 256 gives (256 - 64) / 32 =
  // 6.
  m_thumbSizeSlider->set_value((static_cast<double>(sheet->ThumbSize()) - 64) * 0.03125);
  m_updatingControls = false;
}

void ContactSheetWindow::adjustCursorModeControl() {
  if (!m_cursorSegments[0] || !m_cursorSegments[1]) return;
  // Type 1 is the zoom cursor; any other value shows as the selection cursor. One of the two
  // segments is therefore always active after this.
  const bool zoom = s_services->CursorType() == 1;
  m_updatingControls = true;
  m_cursorSegments[0]->set_active(!zoom);
  m_cursorSegments[1]->set_active(zoom);
  m_updatingControls = false;
}

void ContactSheetWindow::adjustSortPopup() {
  CContactSheetView* sheet = selectedContactSheetView();
  if (!m_sortPopup || !sheet) return;
  m_updatingControls = true;
  m_sortPopup->set_active(sheet->SortType());
  m_updatingControls = false;
}

void ContactSheetWindow::adjustReverseCheckbox() {
  CContactSheetView* sheet = selectedContactSheetView();
  if (!m_reverseCheckbox || !sheet) return;
  m_updatingControls = true;
  m_reverseCheckbox->set_active(sheet->IsSortReversed());
  m_updatingControls = false;
}

void ContactSheetWindow::adjustViewByPopup() {
  CContactSheetView* sheet = selectedContactSheetView();
  if (!m_viewByPopup || !sheet) return;
  m_updatingControls = true;
  // A colour-class view has no item here: the pop-up then names none.
  if (!m_viewByPopup->set_active_id(std::to_string(s_services->CurViewType(*sheet)))) m_viewByPopup->set_active(-1);
  m_updatingControls = false;
}

// Runs from the timer, which starts before the toolbar exists, hence the null tests. Burning needs
// a burner, no burn in progress and a selection; printing needs only the selection.
void ContactSheetWindow::validateToolbarItems() {
  CContactSheetView* sheet = selectedContactSheetView();
  const bool selected = sheet && sheet->NumItemsSelected() > 0;
  if (m_printItem) m_printItem->set_sensitive(selected);
  if (m_discBurnButtonItem)
    m_discBurnButtonItem->set_sensitive(s_services->SystemHasBurner() && !s_services->IsDiscBurning() && selected);
}

// ---- Queries ----

CContactSheetView* ContactSheetWindow::selectedContactSheetView() {
  // The page is -1 while there are no tabs. A page that is not a contact sheet also gives null, so
  // callers have to test the result.
  const int page = m_tabView.get_current_page();
  if (page < 0) return nullptr;
  return dynamic_cast<CContactSheetView*>(m_tabView.get_nth_page(page));
}

std::vector<CContactSheetView*> ContactSheetWindow::contactSheetViews() {
  std::vector<CContactSheetView*> views;
  for (int n = 0; n < m_tabView.get_n_pages(); ++n)
    if (auto* view = dynamic_cast<CContactSheetView*>(m_tabView.get_nth_page(n))) views.push_back(view);
  return views;
}

// Goes through the tabs from the left and stops at the first whose document contains the path. If
// there is none, the window is not brought forward and the result is false.
bool ContactSheetWindow::selectAndMakeKeyContactSheetTabWithPath(const std::string& path) {
  bool found = false;
  SK_GUARD("ContactSheetWindow::selectAndMakeKeyContactSheetTabWithPath", [&] {
    for (int n = 0; n < m_tabView.get_n_pages() && !found; ++n) {
      auto* view = dynamic_cast<CContactSheetView*>(m_tabView.get_nth_page(n));
      if (!view || !view->Document() || !view->Document()->ContainsPath(path)) continue;
      // Brought forward before the tab is switched, so that in a window not shown before the
      // toolbar already exists when its tab changes.
      makeKeyAndOrderFront();
      m_tabView.set_current_page(n);
      found = true;
    }
  });
  return found;
}

// Works like the search by path, but matches the document's identifier.
bool ContactSheetWindow::selectAndMakeKeyContactSheetTabWithDocumentID(uint32_t documentID) {
  bool found = false;
  SK_GUARD("ContactSheetWindow::selectAndMakeKeyContactSheetTabWithDocumentID", [&] {
    for (int n = 0; n < m_tabView.get_n_pages() && !found; ++n) {
      auto* view = dynamic_cast<CContactSheetView*>(m_tabView.get_nth_page(n));
      if (!view || !view->Document() || view->Document()->DocumentIdentifier() != documentID) continue;
      makeKeyAndOrderFront();
      m_tabView.set_current_page(n);
      found = true;
    }
  });
  return found;
}

void ContactSheetWindow::closeContactSheet(CContactSheetView* view) {
  if (!view || !m_controller) return;
  // The controller closes tabs by index, so the view is looked up first. The loop must end right
  // after the close, because the page numbers have changed and the view may be gone.
  for (int n = 0; n < m_tabView.get_n_pages(); ++n)
    if (m_tabView.get_nth_page(n) == view) {
      m_controller->closeTabAtIndex(n);
      return;
    }
}

CSKDoc* ContactSheetWindow::selectedDocument() {
  CContactSheetView* view = selectedContactSheetView();
  return view ? view->Document() : nullptr;
}

void ContactSheetWindow::focusSelectedContactSheet() {
  if (CContactSheetView* view = selectedContactSheetView()) view->SetFocus();
  makeKeyAndOrderFront();
}

void ContactSheetWindow::redrawSelectedContactSheet() {
  if (CContactSheetView* view = selectedContactSheetView()) view->SetNeedsDisplay();
}

Glib::RefPtr<Gdk::Pixbuf> ContactSheetWindow::colorClassImageWithColorRef(uint32_t colorRef) {
  try {
    // The outer picture is one pixel larger than the inner one on each side. Copying the inner one
    // to 1, 1 leaves a black frame around the colour.
    Glib::RefPtr<Gdk::Pixbuf> image = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 22, 15);
    Glib::RefPtr<Gdk::Pixbuf> inner = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 20, 13);
    if (!image || !inner) return {};
    image->fill(0x000000FFu);
    // Gdk's fill value runs red, green, blue, alpha from the top byte down. A colorRef of
    // 0x11223344 becomes 0x112244FF: blue comes from the lowest byte, bits 8 to 15 are not used,
    // and alpha is full.
    inner->fill((colorRef & 0xFFFF0000u) | ((colorRef & 0xFFu) << 8) | 0xFFu);
    inner->copy_area(0, 0, 20, 13, image, 1, 1);
    return image;
  } catch (...) {
    // An empty reference tells the caller that there is no picture, so no exception leaves this
    // method.
    return {};
  }
}

// ---- Actions ----

void ContactSheetWindow::onAbout() { s_services->RunAbout(); }

void ContactSheetWindow::onDiscBurn() {
  if (CContactSheetView* sheet = selectedContactSheetView()) {
    sheet->TakeInWholeFolder();
    s_services->BurnSelectedPhotosToDisc(*sheet);
  }
}

void ContactSheetWindow::onUpload() {
  if (CContactSheetView* sheet = selectedContactSheetView()) {
    sheet->TakeInWholeFolder();
    s_services->RunUpload(*sheet);
  }
}

void ContactSheetWindow::onThumbnailSize() {
  CContactSheetView* sheet = selectedContactSheetView();
  // The sheet receives the slider's step from 0 to 14, not a size in pixels.
  if (sheet && m_thumbSizeSlider) s_services->OnThumbnailSize(*sheet, static_cast<int>(std::lround(m_thumbSizeSlider->get_value())));
}

void ContactSheetWindow::onCursorMode(int segment) {
  s_services->SetCursorType(segment == 1 ? 1 : 0);
  // Reads the type back from the services, so the segments show the mode that is really in force
  // and not just the one that was clicked.
  adjustCursorModeControl();
}

void ContactSheetWindow::onSortPopup() {
  if (!m_sortPopup) return;
  const int index = m_sortPopup->get_active_row_number();
  if (CContactSheetView* sheet = selectedContactSheetView()) s_services->OnSortPopup(*sheet, index);
  // Custom sort names may have changed meanwhile. The pop-up shows the order the
  // sheet now has: "Custom…" left selected could not be chosen again.
  if (!m_sortPopup) return;
  // Emptying, refilling and selecting all fire the pop-up's changed signal, so the flag covers the
  // whole rebuild. Without it this method would be entered again from its own changes.
  m_updatingControls = true;
  buildSortPopupMenu(*m_sortPopup);
  // Looked up again, because the service call above may have changed the front tab. With no sheet
  // the chosen row is kept.
  CContactSheetView* sheet = selectedContactSheetView();
  m_sortPopup->set_active(sheet ? sheet->SortType() : index);
  m_updatingControls = false;
}

void ContactSheetWindow::onReverseCheckbox() {
  CContactSheetView* sheet = selectedContactSheetView();
  if (sheet && m_reverseCheckbox) s_services->OnReverseCheckbox(*sheet, m_reverseCheckbox->get_active());
}

void ContactSheetWindow::onViewByPopup() {
  CContactSheetView* sheet = selectedContactSheetView();
  if (!sheet || !m_viewByPopup) return;
  const Glib::ustring id = m_viewByPopup->get_active_id();
  // The id is empty when no row is active, as for a colour-class view, and std::stoi would throw
  // on an empty text.
  if (!id.empty()) s_services->OnViewByPopup(*sheet, std::stoi(id.raw()));
}

void ContactSheetWindow::onQuickSearch() {
  CContactSheetView* sheet = selectedContactSheetView();
  if (!sheet || !m_searchField) return;
  // An empty text is not added to the recent searches, but it is still passed on as a search.
  NoteRecentSearch(m_searchField->get_text());
  s_services->OnQuickSearch(*sheet, m_searchField->get_text());
}

bool ContactSheetWindow::quickSearchOnlyContactSheetPaths() {
  return GetNativeGeneralSettings().quickSearchOnlyContactSheetPaths;
}

void ContactSheetWindow::onQuickSearchContactSheetPaths() {
  // The loaded value is what the settings save writes back: both change together.
  NativeGeneralSettings& settings = GetNativeGeneralSettings();
  settings.quickSearchOnlyContactSheetPaths = !settings.quickSearchOnlyContactSheetPaths;
  if (CPreferences* prefs = Prefs())
    StoreNativeGeneralSetting(prefs, &NativeGeneralSettings::quickSearchOnlyContactSheetPaths,
                              settings.quickSearchOnlyContactSheetPaths);
}

void ContactSheetWindow::showSearchMenu(const GdkEventButton* event) {
  if (!m_searchField) return;
  // The menu from the last time is still attached to the search field and has to be detached
  // before it is replaced.
  if (m_searchMenu && m_searchMenu->get_attach_widget()) m_searchMenu->detach();
  // The menu is a member because it must outlive this method: the popup call returns while the
  // menu is still open. It is built anew each time, so it shows the current searches and options.
  m_searchMenu = std::make_unique<Gtk::Menu>();
  Gtk::Menu& menu = *m_searchMenu;
  const std::vector<std::string> recents = RecentSearches();
  if (!recents.empty()) {
    auto* title = Gtk::manage(new Gtk::MenuItem("Recent Searches"));
    title->set_sensitive(false);
    menu.append(*title);
    for (const std::string& text : recents) {
      auto* item = Gtk::manage(new Gtk::MenuItem(text));
      // The text is captured by value, since the list it comes from ends with this method.
      item->signal_activate().connect([this, text] {
        if (!m_searchField) return;
        // Choosing an entry fills the field and runs the ordinary search, which also moves that
        // text to the front of the list.
        m_searchField->set_text(text);
        SK_GUARD("ContactSheetWindow::onQuickSearch", [&] { onQuickSearch(); });
      });
      menu.append(*item);
    }
    menu.append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
    auto* clear = Gtk::manage(new Gtk::MenuItem("Clear"));
    clear->signal_activate().connect([] { StoreRecentSearches({}); });
    menu.append(*clear);
  }
  auto* only = Gtk::manage(new Gtk::CheckMenuItem("Only Search Contact Sheet Items"));
  // Set before the handler is connected; otherwise opening the menu with the option on would
  // switch it off.
  only->set_active(quickSearchOnlyContactSheetPaths());
  only->signal_toggled().connect([this] {
    SK_GUARD("ContactSheetWindow::onQuickSearchContactSheetPaths", [&] { onQuickSearchContactSheetPaths(); });
  });
  menu.append(*only);
  menu.attach_to_widget(*m_searchField);
  menu.show_all();
  // Without a mouse event the menu opens below the search field instead of at the pointer.
  if (event) menu.popup_at_pointer(reinterpret_cast<const GdkEvent*>(event));
  else menu.popup_at_widget(m_searchField, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
}

void ContactSheetWindow::toggleColorSpace() {
  if (CPreferences* prefs = Prefs()) {
    constexpr auto thumbs = &ColorManagementSettings::colorManageThumbsForDisplay;
    // Stores the opposite of the stored value. The button is then adjusted from the same setting,
    // so the two cannot disagree, and the redraw makes the window use it.
    StoreColorManagementSetting(prefs, thumbs, !StoredColorManagementSetting(prefs, thumbs));
  }
  adjustColorSpaceState();
  queue_draw();
}

void ContactSheetWindow::printDocument() {
  if (CContactSheetView* sheet = selectedContactSheetView()) {
    sheet->TakeInWholeFolder();
    s_services->PrintContactSheet(*sheet);
  }
}

void ContactSheetWindow::selectNextTab() {
  const int pages = m_tabView.get_n_pages();
  if (pages < 2) return;
  const int page = m_tabView.get_current_page();
  // Wraps around: with three tabs, page 2 is followed by page 0.
  m_tabView.set_current_page(page + 1 >= pages ? 0 : page + 1);
}

void ContactSheetWindow::selectPreviousTab() {
  const int pages = m_tabView.get_n_pages();
  if (pages < 2) return;
  const int page = m_tabView.get_current_page();
  // Wraps the other way: with three tabs, page 0 goes to page 2, and so does -1, when no page is
  // current.
  m_tabView.set_current_page(page <= 0 ? pages - 1 : page - 1);
}

bool ContactSheetWindow::validateMenuItem(const std::string& action) {
  if (action == "printDocument") {
    CContactSheetView* sheet = selectedContactSheetView();
    return sheet && sheet->NumItemsSelected() > 0;
  }
  if (action == "selectNextTab" || action == "selectPreviousTab")
    return m_tabView.get_current_page() >= 0 && m_tabView.get_n_pages() > 1;
  // Actions not named above are always enabled.
  return true;
}

// ---- Notifications ----

void ContactSheetWindow::preferencesChanged() {
  adjustColorSpaceState();
  if (m_viewByPopup) {
    // The rebuild empties the pop-up and loses its choice, which adjustViewByPopup then takes from
    // the sheet again. That method raises and lowers the flag itself, so it is called after the
    // flag has been lowered here.
    m_updatingControls = true;
    buildViewByPopupMenu(*m_viewByPopup);
    m_updatingControls = false;
    adjustViewByPopup();
  }
}

void ContactSheetWindow::colorClassFilterChanged() {
  // Only the sheet in the front tab is told, as the filter bars belong to the window and not to a
  // tab.
  if (CContactSheetView* sheet = selectedContactSheetView()) sheet->ColorClassFilterChanged();
}

void ContactSheetWindow::fiveStarRatingFilterChanged() {
  if (CContactSheetView* sheet = selectedContactSheetView()) sheet->FiveStarRatingFilterChanged();
}

// ---- Placement ----

SKFrame ContactSheetWindow::cascadeFrame(const SKFrame& F, const SKFrame& V) {
  // y grows downwards here: the cascade goes right and down.
  SKFrame frame{F.x + kCascadeOffset, F.y + kCascadeOffset, F.width, F.height};
  const double bottom = V.y + V.height;
  // Too tall a window is shortened to end at the bottom edge. A frame at 100, 100 of 1024 by 700
  // in an area of 1366 by 768 cascades to 122, 122, and its height drops from 700 to 646.
  if (frame.y + frame.height > bottom) {
    frame.height -= frame.y + frame.height - bottom;
    // Shortening stops being useful below 500. The window then keeps the full height of the other
    // one and starts again at the top left.
    if (frame.height < 500) {
      frame.height = F.height;
      frame.y = V.y;
      frame.x = 0;
    }
  }
  const double right = V.x + V.width;
  if (frame.x + frame.width > right) {
    frame.width -= frame.x + frame.width - right;
    // The same for the width, with a limit of 600. This start-over also restores the height,
    // undoing any shortening done above.
    if (frame.width < 600) {
      frame.width = F.width;
      frame.height = F.height;
      frame.x = 0;
      frame.y = V.y;
    }
  }
  return frame;
}

SKFrame ContactSheetWindow::savedOrProportionalFrame(const SKFrame& V, double savedWidth, double savedHeight) {
  // A saved size counts only if both values are positive. Otherwise the window takes three
  // quarters of the area: 1440 by 810 on a screen of 1920 by 1080.
  if (savedWidth > 0 && savedHeight > 0) return {V.x, V.y, savedWidth, savedHeight};
  return {V.x, V.y, 0.75 * V.width, 0.75 * V.height};
}

int ContactSheetWindow::targetScreenIndex(const std::vector<SKScreen>& screens, bool valid, double originX,
                                          double originY) {
  // The result is an index to use directly, or -1 when there is no screen at all. If the saved
  // origin is not valid or matches no screen, the first screen is used.
  if (screens.empty()) return -1;
  if (valid)
    for (size_t n = 0; n < screens.size(); ++n)
      if (static_cast<float>(screens[n].visible.x) == static_cast<float>(originX) &&
          static_cast<float>(screens[n].visible.y) == static_cast<float>(originY))
        return static_cast<int>(n);
  return 0;
}

SKFrame ContactSheetWindow::currentFrame() const {
  int x = 0, y = 0, width = 0, height = 0;
  const_cast<ContactSheetWindow*>(this)->get_position(x, y);
  // This is the same measure that resize takes, so a frame read here and applied later keeps its
  // size.
  const_cast<ContactSheetWindow*>(this)->get_size(width, height);
  return {double(x), double(y), double(width), double(height)};
}

void ContactSheetWindow::applyFrame(const SKFrame& frame) {
  // GTK does not accept a size of zero or less, so each side is at least one pixel. Fractions are
  // cut off.
  resize(std::max(1, int(frame.width)), std::max(1, int(frame.height)));
  move(int(frame.x), int(frame.y));
}

// The screen that holds most of the window; -1 when it is on none.
int ContactSheetWindow::visibleScreenFor(SKFrame* visible) const {
  const std::vector<SKScreen> screens = SKGetScreenProvider().Screens();
  const SKFrame f = currentFrame();
  int best = -1;
  double bestArea = 0;
  for (size_t n = 0; n < screens.size(); ++n) {
    const SKFrame& s = screens[n].frame;
    // The overlap runs from the larger of the two left edges to the smaller of the two right
    // edges, and is negative when the window and the screen are apart.
    const double w = std::min(f.x + f.width, s.x + s.width) - std::max(f.x, s.x);
    const double h = std::min(f.y + f.height, s.y + s.height) - std::max(f.y, s.y);
    // Both sides are tested separately because two negative values would multiply to a positive
    // area. On a tie the earlier screen stays.
    if (w > 0 && h > 0 && w * h > bestArea) {
      bestArea = w * h;
      best = static_cast<int>(n);
    }
  }
  // The output is left untouched when no screen was found, so callers check the result or set a
  // value beforehand.
  if (best >= 0 && visible) *visible = screens[best].visible;
  return best;
}

void ContactSheetWindow::makeKeyAndOrderFront() {
  SK_GUARD("ContactSheetWindow::makeKeyAndOrderFront", [&] {
    // Everything below happens once, on the first call. Later calls only raise the window and
    // leave its place and its controls alone.
    if (bMadeKeyAlready) {
      present();
      return;
    }
    // Must come first: the adjust calls below work on controls that are created here.
    setupToolbar();
    ContactSheetWindow* other = nullptr;
    // The list runs from front to back, so the first visible window found is the frontmost of the
    // others. The new window is cascaded from that one.
    for (ContactSheetWindow* window : s_windows)
      if (window != this && window->get_visible()) {
        other = window;
        break;
      }
    const std::vector<SKScreen> screens = SKGetScreenProvider().Screens();
    const ContactSheetWindowLayout layout = LoadContactSheetWindowLayout(Prefs());
    if (other) {
      SKFrame visible{};
      if (other->visibleScreenFor(&visible) < 0) visible = SKFrame{};
      applyFrame(cascadeFrame(other->currentFrame(), visible));
    } else {
      const int index = targetScreenIndex(screens, layout.screenValid, layout.screenX, layout.screenY);
      // A plain area of 1024 by 768 stands in when no screen is reported.
      const SKFrame visible = index >= 0 ? screens[index].visible : SKFrame{0, 0, 1024, 768};
      applyFrame(savedOrProportionalFrame(visible, layout.width, layout.height));
    }
    adjustColorSpaceState();
    adjustCursorModeControl();
    // The sign carries the collapsed state, as windowWillClose writes it. A value of -240 sets a
    // width of 240 and then collapses the column, so that a double click opens it at 240 again.
    // Zero counts as collapsed too.
    if (layout.navigatorWidth > 0) {
      setLeftPixels(static_cast<int>(layout.navigatorWidth));
    } else {
      setLeftPixels(static_cast<int>(std::fabs(layout.navigatorWidth)));
      splitViewDidDoubleClickInDivider();
    }
    // Zero or less means that no height was stored, and the divider stays where the layout put it.
    if (layout.naviTasksHeight > 0) setNaviTasksTopPixels(static_cast<int>(layout.naviTasksHeight));
    if (layout.favoritesHeight > 0) setNaviFavoritesTopPixels(static_cast<int>(layout.favoritesHeight));
    show();
    present();
    // Set at the very end, after placement and showing are complete.
    bMadeKeyAlready = true;
  });
}

// ---- Closing ----

bool ContactSheetWindow::windowShouldClose() {
  // There is no question for a single tab, or while the whole program is ending.
  if (m_tabView.get_n_pages() < 2 || s_services->IsTerminating()) return true;
  Glib::ustring title("Multiple Contact Sheet Tabs");
  const int answer = AfxMessageBox(&title,
                                   "This window has more than one Contact Sheet tab open.  Are you sure you want to "
                                   "close the entire window and all of its tabs?",
                                   MB_YESNO | MB_ICONSTOP, 0);
  // Any answer except No lets the window close.
  return answer != IDNO;
}

void ContactSheetWindow::windowWillClose() {
  // Runs once even if closing is reported twice. The destructor reads this flag to know that the
  // observers are already gone.
  if (m_layoutStored) return;
  m_layoutStored = true;
  m_validateTimer.disconnect();
  CPreferences* prefs = Prefs();
  if (prefs) {
    ContactSheetWindowLayout layout;  // every value a window keeps is set below
    const SKFrame frame = currentFrame();
    layout.width = frame.width;
    layout.height = frame.height;
    SKFrame visible{};
    // The screen is recorded only for a visible window that overlaps one. Otherwise the origin is
    // stored as zero and marked not valid, and the next window falls back to the first screen.
    layout.screenValid = get_visible() && visibleScreenFor(&visible) >= 0;
    layout.screenX = layout.screenValid ? visible.x : 0;
    layout.screenY = layout.screenValid ? visible.y : 0;
    const int left = leftPixels();
    // A collapsed column of 240 is stored as -240, so one number holds both the width to return to
    // and the state.
    layout.navigatorWidth = m_naviCollapsed ? -double(left) : double(left);
    layout.naviTasksHeight = naviTasksTopPixels();
    layout.favoritesHeight = naviFavoritesTopPixels();
    SaveContactSheetWindowLayout(prefs, layout);
  }
  // Removed now and not at destruction, so that a closing window no longer reacts to preference or
  // filter changes.
  for (int id : m_observers) SKNotificationCenter::RemoveObserver(id);
  m_observers.clear();
  // The panes stop following their models with the window.
  if (m_navigatorPane) m_navigatorPane->view().handleWindowWillClose();
  if (m_favoritesPane) m_favoritesPane->view().handleWindowWillClose();
}

void ContactSheetWindow::importExportPreferencesFrom(CPreferences* source, CPreferences* target) {
  TransferContactSheetWindowLayout(source, target);
}

// ---- Keys and focus ----

bool ContactSheetWindow::on_key_press_event(GdkEventKey* event) {
  // A held key arrives as repeated presses with no release between them, so the same hardware key
  // seen again means a repeat. Zero stands for no key held.
  m_keyRepeating = m_heldKeycode != 0 && event->hardware_keycode == m_heldKeycode;
  m_heldKeycode = event->hardware_keycode;
  // Only these three modifiers are compared, so Caps Lock and Num Lock do not defeat the
  // shortcuts. The key is lowered for the same reason, as Shift turns w into W.
  const guint mods = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
  const guint key = gdk_keyval_to_lower(event->keyval);
  // Ctrl+W closes a tab as long as the controller reports that one can be closed. When it does
  // not, the next test takes the same key as a request to close the window.
  if (m_controller && key == GDK_KEY_w && mods == GDK_CONTROL_MASK && m_controller->adjustTabRelatedMenuItems()) {
    SK_GUARD("ContactSheetWindowController::performCloseTab", [&] { m_controller->performCloseTab(); });
    return true;
  }
  if (m_controller && key == GDK_KEY_w && (mods == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) ||
                                           (mods == GDK_CONTROL_MASK && !m_controller->adjustTabRelatedMenuItems()))) {
    // Holding Ctrl+W may close one tab after another but must not run on into closing the window,
    // so repeats are swallowed here.
    if (!m_keyRepeating) m_controller->closeWindow(false);
    return true;
  }
  if (mods == (GDK_CONTROL_MASK | GDK_MOD1_MASK) && key == GDK_KEY_w && m_controller) {
    CContactSheetView* sheet = selectedContactSheetView();
    if (sheet) m_controller->onCloseAllButThisTab(sheet);
    return true;
  }
  Gtk::Widget* focus = get_focus();
  const bool textFocus = focus && (GTK_IS_EDITABLE(focus->gobj()) || GTK_IS_TEXT_VIEW(focus->gobj()));
  // A text field keeps its own editing keys (Ctrl+A, Ctrl+C…) before the menus'.
  if (textFocus && gtk_window_propagate_key_event(gobj(), event)) return true;
  // While a text field has the focus the sheet is not asked, so typing cannot set off its
  // shortcuts.
  CContactSheetView* sheet = textFocus ? nullptr : selectedContactSheetView();
  bool handled = false;
  SK_GUARD("CContactSheetView::PerformKeyEquivalent", [&] { handled = sheet && sheet->PerformKeyEquivalent(event); });
  if (handled) return true;
  // Accelerators act only on enabled items: the items follow the state first.
  const bool functionKey = event->keyval >= GDK_KEY_F1 && event->keyval <= GDK_KEY_F35;
  // Keys without Ctrl, Alt or a function key skip this work, which keeps plain typing cheap.
  if ((mods & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) || functionKey) s_services->ValidateMenus();
  Gtk::Window::on_key_press_event(event);
  // Keys nobody took go no further and make no sound.
  return true;
}

bool ContactSheetWindow::on_key_release_event(GdkEventKey* event) {
  // Only the release of the key pressed last ends the repeat. If B goes down while A is held,
  // letting go of A changes nothing.
  if (event->hardware_keycode == m_heldKeycode) {
    m_heldKeycode = 0;
    m_keyRepeating = false;
  }
  return Gtk::Window::on_key_release_event(event);
}

bool ContactSheetWindow::on_focus_in_event(GdkEventFocus* event) {
  auto it = std::find(s_windows.begin(), s_windows.end(), this);
  // Moves this window to the front and keeps the order of the others: A, B, C becomes C, A, B when
  // C gets the focus. The hooks, AllWindows and the cascade all read this order.
  if (it != s_windows.end()) std::rotate(s_windows.begin(), it, it + 1);
  const bool handled = Gtk::Window::on_focus_in_event(event);
  SK_GUARD("ContactSheetWindow::windowDidBecomeKey", [&] {
    if (m_controller) m_controller->windowDidBecomeKey();
    // The sheet in the front tab takes the keyboard whenever the window becomes active.
    if (CContactSheetView* sheet = selectedContactSheetView()) sheet->SetFocus();
  });
  return handled;
}

bool ContactSheetWindow::on_focus_out_event(GdkEventFocus* event) {
  // The release of a key still held goes to another window. Were it not forgotten here, the next
  // press of that key would be taken for a repeat.
  m_heldKeycode = 0;
  m_keyRepeating = false;
  if (m_controller) m_controller->windowDidResignKey();
  return Gtk::Window::on_focus_out_event(event);
}

bool ContactSheetWindow::on_delete_event(GdkEventAny*) {
  // The close box takes the same route through the controller as the shortcut for closing the
  // window. Without a controller nothing happens and the window stays open.
  if (m_controller) SK_GUARD("ContactSheetWindow::windowShouldClose", [&] { m_controller->closeWindow(false); });
  // The controller destroys the window itself.
  return true;
}
