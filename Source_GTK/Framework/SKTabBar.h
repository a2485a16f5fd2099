// A Gtk::Notebook as the program's tab bar. With the style named "Skarda" the
// notebook's own tab chrome is off and each tab's label is an SKTabCellView that
// the SKTabStyle measures and draws whole (title, close button, count badge); the
// bar's background is drawn by the style too. Tabs can be dragged into another
// order, and the overflow arrows and list come from the notebook. Main thread only.
#pragma once

#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/notebook.h>

#include <functional>
#include <memory>
#include <string>

#include "Source_GTK/Framework/SKAnimation.h"
#include "Source_GTK/Framework/SKTabStyle.h"

// The state of the window that holds `widget`: key when it has the focus, main when
// a dialog or panel transient for it has the focus, else inactive.
SKTabWindowState SKTabWindowStateOf(const Gtk::Widget& widget);

// The label widget of one notebook page.
class SKTabCellView : public Gtk::DrawingArea {
 public:
  SKTabCellView(Gtk::Widget& page, const std::string& title);
  ~SKTabCellView() override;

  Gtk::Widget& Page() const { return m_page; }
  void SetTitle(const std::string& title);
  const std::string& Title() const { return m_title; }
  // Where the count comes from (0 hides the badge); read again by RefreshCount.
  void SetCountProvider(std::function<int()> provider);
  // Reads the count; true (and a new size) when it changed.
  bool RefreshCount();
  int Count() const { return m_count; }
  void SetEdited(bool edited);
  // Called (at the next turn of the loop) when the close button is clicked.
  void SetCloseAction(std::function<void()> action) { m_closeAction = std::move(action); }
  // A right click; answers true when it showed a menu.
  void SetContextMenuAction(std::function<bool(GdkEventButton*)> action) { m_menuAction = std::move(action); }

  // The cell as the style reads it now, at the origin of this widget.
  SKTabCell CellState() const;
  // The style of the bar the tab is (or last was) in; null for plain tabs.
  SKTabStyle* Style() const { return m_style.get(); }
  void TakeStyle(const std::shared_ptr<SKTabStyle>& style);
  // The close button's rectangle in this widget.
  SKTabRect CloseButtonRect() const;

  // While the tab is dragged out of its bar the cell is the drag image: it shows
  // the tab over a tab bar and a small picture of its page elsewhere, fading
  // between the two in 0.25 s (a switch midway reverses the fade smoothly).
  void BeginDragImages(Cairo::RefPtr<Cairo::ImageSurface> pagePicture);
  void EndDragImages();
  void SetDragOverTabBar(bool over);
  bool IsDragging() const { return static_cast<bool>(m_pagePicture); }
  bool ShowsPagePicture() const { return m_showPicture; }
  // The weight of the picture (0: the tab only, 1: the picture only).
  double PictureWeight();
  SKAnimation* DragFade() const { return m_fade.get(); }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;
  void on_parent_changed(Gtk::Widget* previous) override;

 private:
  Gtk::Notebook* ParentNotebook() const;
  bool InCloseButton(double x, double y) const;
  void DrawPlain(const Cairo::RefPtr<Cairo::Context>& cr);
  void DrawTab(const Cairo::RefPtr<Cairo::Context>& cr);
  int TabWidth() const;

  Gtk::Widget& m_page;
  std::string m_title;
  std::function<int()> m_countProvider;
  std::function<void()> m_closeAction;
  std::function<bool(GdkEventButton*)> m_menuAction;
  std::shared_ptr<SKTabStyle> m_style;
  int m_count = 0;
  bool m_edited = false;
  bool m_hover = false;
  bool m_closeOver = false;
  bool m_closePressed = false;
  Cairo::RefPtr<Cairo::ImageSurface> m_pagePicture;
  std::unique_ptr<SKAnimation> m_fade;
  sigc::connection m_fadeTick;
  bool m_showPicture = false;
};

class SKTabBar : public sigc::trackable {
 public:
  // Widest a tab grows for its title; a longer title is cut in the middle.
  static constexpr int kMaxCellWidth = 200;

  // Makes the notebook scrollable with its list of every tab; the plain style
  // until SetStyleNamed. The bar must outlive the notebook's pages' cells.
  explicit SKTabBar(Gtk::Notebook& notebook);
  ~SKTabBar();
  SKTabBar(const SKTabBar&) = delete;
  SKTabBar& operator=(const SKTabBar&) = delete;

  // "Skarda" selects SKTabStyle; any other name leaves the notebook's plain tabs.
  void SetStyleNamed(const std::string& name);
  std::string StyleName() const;
  const std::shared_ptr<SKTabStyle>& Style() const { return m_style; }
  Gtk::Notebook& Notebook() const { return m_notebook; }
  // The bar of a notebook, or null.
  static SKTabBar* ForNotebook(const Gtk::Notebook* notebook);

  // Appends a reorderable page with a new cell and its line in the tab list.
  SKTabCellView& AppendTab(Gtk::Widget& page, const std::string& title);
  // The cell of a page of any bar's notebook, or null.
  static SKTabCellView* CellOf(Gtk::Notebook& notebook, Gtk::Widget& page);
  // The cell's title and the tab list's line.
  void SetTabTitle(Gtk::Widget& page, const std::string& title);
  // The add-tab button at the end of the bar (the style's images).
  void SetAddTabAction(std::function<void()> action);
  Gtk::Widget* AddTabButton() const { return m_addButton; }
  // Reads every cell's count again (also done twice a second).
  void RefreshCounts();
  // The bar's strip above the pages, in the notebook's coordinates.
  SKTabRect HeaderBounds() const;

 private:
  bool DrawBackground(const Cairo::RefPtr<Cairo::Context>& cr);
  void DragBegan();
  void DragEnded();
  void RedrawCells();
  void WatchToplevel();

  Gtk::Notebook& m_notebook;
  std::shared_ptr<SKTabStyle> m_style;
  Glib::RefPtr<Gtk::CssProvider> m_css;
  Gtk::EventBox* m_addButton = nullptr;
  Gtk::Image* m_addImage = nullptr;
  std::function<void()> m_addAction;
  sigc::connection m_countTimer;
  sigc::connection m_activeWatch;
  std::vector<sigc::connection> m_connections;
};
