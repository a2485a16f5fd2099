// The browser window: a row of contact-sheet tabs beside a left column (favourites,
// folder navigator, Tasks), the colour-class and star-rating filter bars, a status
// line with a progress bar and a toolbar. It remembers its place and its panes,
// routes toolbar actions and filter changes to the selected tab's contact sheet and
// finds tabs by folder or document id. Its ContactSheetWindowController owns it and
// the tabs. Main thread only.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scale.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/toggletoolbutton.h>
#include <gtkmm/toolbar.h>
#include <gtkmm/toolbutton.h>
#include <gtkmm/toolitem.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/AppHandles.h"
#include "Source_GTK/Browser/ColorClassFilterView.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"
#include "Source_GTK/Browser/FiveStarRatingFilterView.h"
#include "Source_GTK/Framework/SKScreens.h"
#include "Source_GTK/Browser/TasksView.h"

class CContactSheetView;
class CSKDoc;
class CPreferences;
class CThumbnailViewScroller;
class ContactSheetViewWindowHooks;
struct ToolbarRow;

class ContactSheetWindowController;
class FavoritesPane;
class FileSysNavigatorPane;

// What the window asks of the application and of the grid's commands that live
// elsewhere. The null services do the least that is safe: cursor mode 0, no disc
// burner, the sort popup sets the sheet's sort type, other commands are logged.
class ContactSheetWindowServices {
 public:
  virtual ~ContactSheetWindowServices() = default;
  // The application's menu bar for the window (managed by it), its accelerators
  // added to the window; null: none.
  virtual Gtk::MenuBar* BuildMenuBar(Gtk::Window&) { return nullptr; }
  // Brings the menu items' enabled states up to date (before a key equivalent).
  virtual void ValidateMenus() {}
  virtual unsigned CursorType() { return 0; }
  virtual void SetCursorType(unsigned mode);
  // The application is quitting: closing a window asks nothing.
  virtual bool IsTerminating() { return false; }
  virtual void RunAbout();
  virtual bool SystemHasBurner() { return false; }
  virtual bool IsDiscBurning() { return false; }
  // The grid's commands: the sheet is never null.
  virtual void OnThumbnailSize(CContactSheetView& sheet, int sliderValue);
  virtual void OnSortPopup(CContactSheetView& sheet, int sortType);
  virtual void OnReverseCheckbox(CContactSheetView& sheet, bool reversed);
  virtual void OnViewByPopup(CContactSheetView& sheet, int viewType);
  virtual void OnQuickSearch(CContactSheetView& sheet, const std::string& text);
  virtual void BurnSelectedPhotosToDisc(CContactSheetView& sheet);
  virtual void RunUpload(CContactSheetView& sheet);
  virtual void PrintContactSheet(CContactSheetView& sheet);
  // The sheet's view mode (the view-by popup's tag).
  virtual int CurViewType(CContactSheetView& sheet);
};
// Installs (not owned; null restores the null services).
void ContactSheetWindowSetServices(ContactSheetWindowServices* services);
// The installed services (the null ones before any), for the other windows' menu bars.
ContactSheetWindowServices& ContactSheetWindowGetServices();
ContactSheetWindowServices& ContactSheetWindowGetServices();

class ContactSheetWindow : public Gtk::Window, public ProUIClass, public BrowserWindowHandle {
 public:
  // Builds the layout and wires the split views, filter bars and notifications
  // (the layout's awakeFromNib). The controller is not owned.
  explicit ContactSheetWindow(ContactSheetWindowController* controller);
  ~ContactSheetWindow() override;

  // Every browser window, front to back.
  static std::vector<ContactSheetWindow*> AllWindows();
  // How a contact sheet reaches the browser window around it; handed to each sheet made.
  static ContactSheetViewWindowHooks& ViewHooks();
  ContactSheetWindowController* windowController() const { return m_controller; }

  // Copies the nine layout keys, each read with its default.
  static void importExportPreferencesFrom(CPreferences* source, CPreferences* target);

  // ---- Queries ----
  // The selected tab's view when it is a contact sheet, else null.
  CContactSheetView* selectedContactSheetView();
  // The contact sheets of all tabs in tab order.
  std::vector<CContactSheetView*> contactSheetViews();
  // Selects (and brings forward) the first tab whose document contains the folder;
  // false when none does.
  bool selectAndMakeKeyContactSheetTabWithPath(const std::string& path);
  bool selectAndMakeKeyContactSheetTabWithDocumentID(uint32_t documentID);
  void closeContactSheet(CContactSheetView* view);
  // The selected contact sheet's document, or null.
  CSKDoc* selectedDocument();
  void focusSelectedContactSheet();
  void redrawSelectedContactSheet();
  // The grids keep their own scrollers: null.
  CThumbnailViewScroller* verticalScroller() { return nullptr; }
  Gtk::ProgressBar& progressIndicator() { return m_progressIndicator; }
  Gtk::Label& statusText() { return m_statusText; }
  ColorClassFilterView& colorClassFilterView() { return m_colorClassFilterView; }
  FiveStarRatingFilterView& fiveStarRatingFilterView() { return m_fiveStarRatingFilterView; }
  // The gradient box that carries both filter bars.
  CGradientBox& filterBarsBox() { return m_filterBarsBox; }
  // The window shows the dark look: the framework's dark-look test answers yes for
  // every view inside it.
  bool isProUI() const override { return true; }
  // 22 x 15, the packed colour framed one point black; null when drawing fails.
  static Glib::RefPtr<Gdk::Pixbuf> colorClassImageWithColorRef(uint32_t colorRef);

  // ---- Panes of the left column (filled by the navigator and favourites) ----
  Gtk::Box& favoritesBox() { return m_favoritesBox; }
  Gtk::Box& navigatorBox() { return m_navigatorBox; }
  // Behind the favourites and navigator panes; redraws when their colours change.
  FavNavColorBox& favNavColorBox() { return m_favNavColorBox; }
  TasksTabBox& tasksBox() { return m_tasksBox; }
  // Packs the pane's widget into its slot (not owned; null empties the slot).
  void setFavoritesControl(Gtk::Widget* control);
  void setNavigatorControl(Gtk::Widget* control);
  Gtk::Widget* navigatorControl() const { return m_navigatorControl; }
  Gtk::Widget* favoritesControl() const { return m_favoritesControl; }
  // The window's own panes (null once the window closed).
  FileSysNavigatorPane* navigatorPane() const { return m_navigatorPane.get(); }
  FavoritesPane* favoritesPane() const { return m_favoritesPane.get(); }

  // ---- Tabs (driven by the controller) ----
  Gtk::Notebook& tabView() { return m_tabView; }

  // ---- Toolbar controls ----
  void adjustColorSpaceState();
  void adjustThumbSizeSlider();
  void adjustCursorModeControl();
  void adjustSortPopup();
  void adjustReverseCheckbox();
  void adjustViewByPopup();
  // Enables the image items (print, burn) for the selected sheet.
  void validateToolbarItems();
  void buildSortPopupMenu(Gtk::ComboBoxText& popup);
  void buildViewByPopupMenu(Gtk::ComboBoxText& popup);
  Gtk::Scale* thumbSizeSlider() const { return m_thumbSizeSlider; }
  Gtk::ComboBoxText* sortPopup() const { return m_sortPopup; }
  Gtk::CheckButton* reverseCheckbox() const { return m_reverseCheckbox; }
  Gtk::ComboBoxText* viewByPopup() const { return m_viewByPopup; }
  Gtk::ToggleButton* cursorModeSegment(int segment) const;
  Gtk::ToolButton* printItem() const { return m_printItem; }
  Gtk::ToolButton* discBurnItem() const { return m_discBurnButtonItem; }
  Gtk::ToolButton* uploadItem() const { return photoShelterButtonItem; }
  Gtk::SearchEntry* searchField() const { return m_searchField; }
  // The quick-search field's menu (its icon opens it): the recent searches, Clear,
  // and "Only Search Contact Sheet Items". Built afresh each time it opens.
  Gtk::Menu* searchMenu() const { return m_searchMenu.get(); }
  void showSearchMenu(const GdkEventButton* event);
  // Whether the quick search looks only in the sheet's folders (one setting for
  // every window and the search itself).
  static bool quickSearchOnlyContactSheetPaths();
  // Drops the toolbar control of the identifier (as a user's customisation would);
  // the adjust methods then leave it alone.
  void toolbarDidRemoveItem(const std::string& identifier);
  // Shows the toolbar's items as the layout says (hidden ones stay built, so the
  // controls keep their state); View > Customize Toolbar… asks for a new layout,
  // keeps it in the settings and lays out every browser window by it.
  void applyToolbarLayout(const std::vector<ToolbarRow>& layout);
  void customizeToolbar();
  // The identifiers of the items shown, in order ("Separator" for a separator).
  std::vector<std::string> shownToolbarItems();

  // ---- Actions ----
  void onAbout();
  void onDiscBurn();
  void onUpload();
  void onThumbnailSize();
  void onCursorMode(int segment);
  void onSortPopup();
  void onReverseCheckbox();
  void onViewByPopup();
  void onQuickSearch();
  void onQuickSearchContactSheetPaths();
  void toggleColorSpace();
  void printDocument();
  void selectNextTab();
  void selectPreviousTab();
  // printDocument / selectNextTab / selectPreviousTab: whether they apply now.
  bool validateMenuItem(const std::string& action);

  // ---- Notifications ----
  void preferencesChanged();
  void colorClassFilterChanged();
  void fiveStarRatingFilterChanged();

  // ---- Placement, panes, closing ----
  // The first call places the window, restores the panes and shows it; later calls
  // only present it.
  void makeKeyAndOrderFront();
  bool madeKeyAlready() const { return bMadeKeyAlready; }
  // The cascade from another browser window's frame F on its screen's work area V (y down).
  static SKFrame cascadeFrame(const SKFrame& F, const SKFrame& V);
  // The first frame from the saved size on the work area V.
  static SKFrame savedOrProportionalFrame(const SKFrame& V, double savedWidth, double savedHeight);
  // The screen index of the stored origin, else 0; -1 without screens.
  static int targetScreenIndex(const std::vector<SKScreen>& screens, bool valid, double originX, double originY);
  int leftPixels() const;
  void setLeftPixels(int pixels);
  int naviTasksTopPixels() const;
  void setNaviTasksTopPixels(int pixels);
  int naviFavoritesTopPixels() const;
  void setNaviFavoritesTopPixels(int pixels);
  bool isNavigatorColumnCollapsed() const { return m_naviCollapsed; }
  // Toggles the navigator column (a double click on the divider).
  void splitViewDidDoubleClickInDivider();
  // Yes with fewer than two tabs or while quitting, else the user's answer.
  bool windowShouldClose();
  // Stores the layout and cuts the delegate links.
  void windowWillClose();
  void freeResourcesForWindow() {}
  // The held key is repeating (a held Ctrl+W closes one tab).
  bool currentKeyIsAutoRepeat() const { return m_keyRepeating; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_key_release_event(GdkEventKey* event) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;
  bool on_delete_event(GdkEventAny* event) override;

 private:
  void buildLayout();
  void setupToolbar();
  void constrainSplit(Gtk::Paned& paned, bool horizontal, int minimum, int slack);
  int visibleScreenFor(SKFrame* visible) const;
  SKFrame currentFrame() const;
  void applyFrame(const SKFrame& frame);

  ContactSheetWindowController* m_controller;
  Gtk::Box m_root{Gtk::ORIENTATION_VERTICAL};
  Gtk::MenuBar* m_menuBar = nullptr;
  Gtk::Toolbar m_toolbar;
  Gtk::Paned splitContactsheetNavi{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Paned splitNaviTasks{Gtk::ORIENTATION_VERTICAL};
  Gtk::Paned splitNaviFavorites{Gtk::ORIENTATION_VERTICAL};
  FavNavColorBox m_favNavColorBox;
  Gtk::Box m_favoritesBox{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box m_navigatorBox{Gtk::ORIENTATION_VERTICAL};
  TasksTabBox m_tasksBox;
  Gtk::Box m_contactSheetBox{Gtk::ORIENTATION_VERTICAL};
  CGradientBox m_filterBarsBox;
  Gtk::Box m_filterBars{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Notebook m_tabView;
  Gtk::Box m_statusBar{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label m_statusText;
  Gtk::ProgressBar m_progressIndicator;
  ColorClassFilterView m_colorClassFilterView;
  FiveStarRatingFilterView m_fiveStarRatingFilterView;
  Gtk::Widget* m_navigatorControl = nullptr;
  Gtk::Widget* m_favoritesControl = nullptr;
  std::unique_ptr<FavoritesPane> m_favoritesPane;
  std::unique_ptr<FileSysNavigatorPane> m_navigatorPane;

  // Live toolbar controls; null once removed.
  Gtk::ToolItem* cursorModeItem = nullptr;
  Gtk::ToolItem* thumbSizeSliderItem = nullptr;
  Gtk::ToolItem* sortPopupItem = nullptr;
  Gtk::ToolItem* reverseCheckboxItem = nullptr;
  Gtk::ToolItem* viewByPopupItem = nullptr;
  Gtk::ToolButton* colorSpaceItem = nullptr;
  Gtk::ToolButton* aboutButtonItem = nullptr;
  Gtk::ToolButton* m_discBurnButtonItem = nullptr;
  Gtk::ToolButton* photoShelterButtonItem = nullptr;
  Gtk::ToolItem* simpleSearchItem = nullptr;
  Gtk::ToolButton* m_printItem = nullptr;
  Gtk::Scale* m_thumbSizeSlider = nullptr;
  Gtk::ComboBoxText* m_sortPopup = nullptr;
  Gtk::CheckButton* m_reverseCheckbox = nullptr;
  Gtk::ComboBoxText* m_viewByPopup = nullptr;
  Gtk::ToggleButton* m_cursorSegments[2] = {nullptr, nullptr};
  Gtk::SearchEntry* m_searchField = nullptr;
  std::unique_ptr<Gtk::Menu> m_searchMenu;
  Glib::RefPtr<Gdk::Pixbuf> colorSpaceOnImage;
  Glib::RefPtr<Gdk::Pixbuf> colorSpaceOffImage;
  bool m_updatingControls = false;

  bool bMadeKeyAlready = false;
  bool m_naviCollapsed = false;
  int m_naviWidth = 170;
  bool m_layoutStored = false;
  std::vector<int> m_observers;
  sigc::connection m_validateTimer;
  guint16 m_heldKeycode = 0;
  bool m_keyRepeating = false;
};

// The browser window a handle of the foundation's services names.
inline ContactSheetWindow* ToBrowserWindow(BrowserWindowHandle* handle) {
  return static_cast<ContactSheetWindow*>(handle);
}
