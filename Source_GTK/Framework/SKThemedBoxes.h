// The themed panels of the browser and preview windows: tab boxes with a title
// strip, flat-colour containers, the scroll view with a border in its background
// colour, the preview's gallery layout and fixed-width scroller, gradient boxes and
// the embossed label. Each paints itself in the theme's colours. The layout rules
// are given in a y-up box (origin at the bottom-left, as the numbers of the rules
// read) and turned into GTK's y-down space once, in SKFlipRect. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/container.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/layout.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <gtkmm/viewport.h>

#include <functional>
#include <string>
#include <vector>

#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SKTheme.h"

class WindowActionCallbackHandler;

struct SKBoxRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const SKBoxRect&) const = default;
};

// A y-up rectangle of a box `boxHeight` high in GTK's y-down space.
SKBoxRect SKFlipRect(SKBoxRect r, double boxHeight);

// The layout rules, y-up.
struct SKTabBoxLayout {
  SKBoxRect scrollView;
  SKBoxRect cornerView;  // the favourites box's sort controls, the navigator box's sort pop-up
};
SKTabBoxLayout FavoritesTabBoxLayout(double width, double height);
SKTabBoxLayout NavigatorTabBoxLayout(double width, double height);

struct SKGalleryLayout {
  SKBoxRect galleryView, verticalScroller, horizontalScroller;
  bool galleryVertical = false;
  bool verticalShown = false, horizontalShown = false;
};
// `sideBySide`: the split view shows its panes next to each other.
SKGalleryLayout GalleryContainerLayout(double width, double height, bool sideBySide);

// The preview scroller's frame, whatever was asked: the superview's right edge, 17
// wide and as high as the superview; (−17, 0, 17, 0) without a superview.
SKBoxRect PreviewControlsScrollerFrame(bool hasSuperview, double superWidth, double superHeight);

// A scroll view that fills and frames itself in its background colour; its frame
// is one line.
class BackgroundBorderScrollView : public Gtk::ScrolledWindow {
 public:
  BackgroundBorderScrollView();
  void setBackgroundColor(const std::string& themeColorName);
  const std::string& backgroundColorName() const { return m_background; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string m_background = "PanelBackground";
};

// A container whose children are placed by a rule over its size, drawn over a
// background it paints itself. Children are added with `place`.
class SKBoxContainer : public Gtk::Container {
 public:
  SKBoxContainer();
  ~SKBoxContainer() override;
  // Adds the child; the slot numbers the rule's rectangles.
  void place(Gtk::Widget& child, int slot);
  // The rectangle (y-down, relative to the box) the child got at the last layout.
  SKBoxRect childFrame(const Gtk::Widget& child) const;

 protected:
  // The rule: the y-up rectangle of a slot for the box's size; an empty rectangle
  // hides the child.
  virtual SKBoxRect frameForSlot(int slot, double width, double height) = 0;
  virtual void drawBox(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) = 0;

  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  GType child_type_vfunc() const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  struct Child {
    Gtk::Widget* widget;
    int slot;
    SKBoxRect frame;
  };
  std::vector<Child> m_children;
};

// A left-column pane's box: a title strip over the pane's scroll view, with a
// control in the strip's right corner.
class SKPaneTabBox : public SKBoxContainer {
 public:
  BackgroundBorderScrollView& scrollView() { return m_scrollView; }
  void setTitle(const std::string& title);
  const std::string& title() const { return m_title; }

 protected:
  SKPaneTabBox(const char* name, const std::string& title);

  std::string m_title;
  BackgroundBorderScrollView m_scrollView;
};

// The favourites pane's box: a title strip 22 high over its scroll view, the sort
// controls in the strip's right corner.
class FavoritesTabBox : public SKPaneTabBox {
 public:
  explicit FavoritesTabBox(const std::string& title = "");
  Gtk::Box& cornerView() { return m_cornerView; }
  // Draws into a context whose origin is the box's top-left (GTK's space).
  void drawBox(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) override;

 protected:
  SKBoxRect frameForSlot(int slot, double width, double height) override;

 private:
  Gtk::Box m_cornerView;
};

// The navigator pane's box: a strip 21 high, the sort pop-up in its right corner.
class NavigatorTabBox : public SKPaneTabBox {
 public:
  explicit NavigatorTabBox(const std::string& title = "");
  // The pop-up lives in the pane; the box only places it.
  void setSortPopup(Gtk::Widget& popup);
  void drawBox(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) override;

 protected:
  SKBoxRect frameForSlot(int slot, double width, double height) override;
};

// A box with a centred title in a strip 22 high over its content. After each
// layout it tells its resize receiver (not owned; none at first) the content's
// size. It answers the dark-look question yes for everything inside it.
class ArchiveTabBox : public SKBoxContainer, public ProUIClass {
 public:
  explicit ArchiveTabBox(const std::string& title = "");
  void setContent(Gtk::Widget& content);
  void setActionCallbackHandler(WindowActionCallbackHandler* handler) { m_handler = handler; }
  bool isProUI() const override { return true; }
  void setTitle(const std::string& title);
  const std::string& title() const { return m_title; }
  void drawBox(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) override;

 protected:
  SKBoxRect frameForSlot(int slot, double width, double height) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  std::string m_title;
  WindowActionCallbackHandler* m_handler = nullptr;
};

// The colours a bordered fill takes, packed RGB (red in bits 24–31, green 16–23,
// blue 0–7), from the object the container represents.
struct SKBorderFillColors {
  uint32_t border = 0;
  uint32_t fill = 0;
};

// An area filled with its represented object's fill colour and framed in its
// border colour. Without an object it draws nothing of its own.
class BorderFillContainer : public Gtk::EventBox {
 public:
  BorderFillContainer();
  // Not owned; it must outlive the container or be cleared first.
  void setRepresentedObject(const SKBorderFillColors* colors);
  const SKBorderFillColors* representedObject() const { return m_colors; }
  void drawBox(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  const SKBorderFillColors* m_colors = nullptr;
};

// A read-only list: rows are never highlighted and cells paint no background of
// their own. The first column's text sits 3 points lower in its row, the third and
// fourth are inset 4 points top and bottom.
class NoHilightTableView : public Gtk::TreeView {
 public:
  NoHilightTableView();
  // Appends a text column and gives its cell the column's inset.
  void appendTextColumn(const std::string& title, const Gtk::TreeModelColumn<Glib::ustring>& column);
  // The vertical padding of the cell of column i.
  static int CellPadding(int column);
};

// A bin filled with one colour: a theme colour by name, or a grey level.
class SKFilledBin : public Gtk::EventBox {
 public:
  explicit SKFilledBin(const std::string& themeColorName);
  SKFilledBin(double greyLevel);
  // Calibrated white of that level, alpha 1.
  void setBackgroundShade(double level);
  void setBackgroundColor(const SKColor& color);
  SKColor backgroundColor() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string m_themeColor;
  SKColor m_color;
};

// The gallery strip's box: "PanelBackground".
class GalleryBox : public SKFilledBin {
 public:
  GalleryBox() : SKFilledBin("PanelBackground") {}
};

// White until told otherwise.
class PlainBackgroundView : public SKFilledBin {
 public:
  PlainBackgroundView() : SKFilledBin(1.0) {}
};

// Grey 0.85 until told otherwise; the dark look gives child panes "WindowBackground".
// A pane's container holds its controls at coordinates, in a layout over its whole
// area that paints nothing of its own.
class ArchiveScrolledContainer : public SKFilledBin {
 public:
  ArchiveScrolledContainer() : SKFilledBin(0.85) {}
  // Filled with the theme's colour of that name (a scrollable pane's "WindowBackground").
  explicit ArchiveScrolledContainer(const std::string& themeColorName) : SKFilledBin(themeColorName) {}
  // The layout the container's controls are placed in, made on the first call.
  Gtk::Layout& holdPositionedChildren();
  // That layout; null until it is made.
  Gtk::Layout* positionedChildren() const { return m_positioned; }
  // The area a scroll view shows: `height` high (at least), and as wide as the
  // scroll view, so that a pane never grows sideways with its content.
  void setContentSize(int width, int height);

 private:
  Gtk::Layout* m_positioned = nullptr;
};

// A "PanelBackground" box that redraws whenever the favourites and navigator
// colours change, until its window closes.
class FavNavColorBox : public SKFilledBin {
 public:
  FavNavColorBox();
  ~FavNavColorBox() override;
  void handleColorsChanged();
  void handleWindowWillClose();
  int colorChanges() const { return m_colorChanges; }
  bool observing() const { return m_observer != 0; }

 private:
  void watchWindow();
  int m_observer = 0;
  int m_colorChanges = 0;
  sigc::connection m_windowHide;
};

// The preview's fixed-width scroller: 17 wide at its parent's right edge.
class PreviewControlsScroller : public Gtk::Scrollbar {
 public:
  PreviewControlsScroller();
  ~PreviewControlsScroller() override;
  // Scrolls with the adjustment and shows only while its content does not fit.
  void follow(const Glib::RefPtr<Gtk::Adjustment>& adjustment);
  // Whether the content is taller than its page.
  bool contentOverflows() const;

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  // Showing or hiding changes the layout: never inside a layout pass.
  void updateVisibilityLater();
  sigc::connection m_changed, m_idle;
};

// The preview's gallery: the gallery view and its two scrollers, laid out by the
// split view's orientation. Nothing is laid out until all four are set.
class GalleryContainerView : public SKBoxContainer {
 public:
  void setOutlets(Gtk::Widget* galleryView, Gtk::Scrollbar* verticalScroller, Gtk::Scrollbar* horizontalScroller,
                  Gtk::Paned* splitView);
  // The split view alone, for a gallery whose own parts were set at its creation.
  void setSplitView(Gtk::Paned* splitView);
  // Told whether the gallery runs vertically after each layout.
  void setGalleryOrientationReceiver(std::function<void(bool vertical)> receiver) { m_receiver = std::move(receiver); }

 protected:
  SKBoxRect frameForSlot(int slot, double width, double height) override;
  void drawBox(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  bool sideBySide() const;
  Gtk::Widget* m_galleryView = nullptr;
  Gtk::Scrollbar* m_verticalScroller = nullptr;
  Gtk::Scrollbar* m_horizontalScroller = nullptr;
  Gtk::Paned* m_splitView = nullptr;
  std::function<void(bool)> m_receiver;
  int m_reported = -1;
};

// A box with a title and a fill from grey 0.075 to 0.4; the tab form fills only a
// 14 high strip at the top from grey 0.5 to 1.0.
class CGradientBox : public Gtk::EventBox {
 public:
  explicit CGradientBox(const std::string& title = "", bool tabStyle = false);
  void setTitle(const std::string& title);
  // Draws into a context whose origin is the box's top-left.
  void drawBox(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string m_title;
  bool m_tab;
};

class CGradientTabBox : public CGradientBox {
 public:
  explicit CGradientTabBox(const std::string& title = "") : CGradientBox(title, true) {}
};

// A clip view that frames its bounds one pixel wide in red over what it shows, so
// that the clipped areas can be seen while laying windows out. The themed scroll
// views use it in place of the toolkit's viewport only while the debugging
// setting "SKFrameClipViews" is on (off unless set).
class SKClipView : public Gtk::Viewport {
 public:
  SKClipView();
  // Whether the setting is on now.
  static bool FramesClipViews();
  // Puts a clip view in the viewport's place in the scroll view, holding the
  // viewport's child; the viewport is destroyed. Answers the clip view.
  static SKClipView* ReplaceViewport(Gtk::ScrolledWindow& scroll, Gtk::Viewport& viewport);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

// A label drawn twice in bold, black one point lower under white at alpha 0.7.
class CEmbossedTextField : public Gtk::DrawingArea {
 public:
  explicit CEmbossedTextField(const std::string& text = "", double pointSize = 11);
  void setStringValue(const std::string& text);
  const std::string& stringValue() const { return m_text; }
  // The title may be given less than its text's width: it then ends in "…".
  void setShrinks(bool shrinks);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  // As wide as the bold text, one point more for the lower copy.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  std::string m_text;
  double m_pointSize;
  bool m_shrinks = false;
};
