// Themed table, scroller and text frame, the date picker's highlight rule, and
// the text and colour helpers of fields and buttons. Main thread only.
#pragma once

#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/fixed.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>

#include <string>

#include "Foundation/TextFieldRules.h"
#include "Source_GTK/Framework/SKTheme.h"

// A tree view in the panel colours with alternating rows ("sk-table-view").
class SKTableView : public Gtk::TreeView {
 public:
  SKTableView();
  SKTableView(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>& builder);

 private:
  void CommonInit();
};

// A scrolled window with the themed scrollers ("sk-scroll-view"); text frames
// embed only these.
class SKScrollView : public Gtk::ScrolledWindow {
 public:
  SKScrollView();
  SKScrollView(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>& builder);
};

// The square above a list's vertical scroller, which starts below the list's header:
// as high as the header and filled with the header colours of the theme its key
// names. Shown only while the scroller is.
class SKTableCornerView : public Gtk::DrawingArea {
 public:
  // The HUD controls' light gradient theme (the one registered under the default
  // HUD key, else a built-in one); any other key names a registered theme.
  static constexpr const char* kGradientThemeKey = "gradientTheme";

  explicit SKTableCornerView(const std::string& themeKey);
  ~SKTableCornerView() override;
  const std::string& ThemeKey() const { return m_themeKey; }
  void SetThemeKey(const std::string& themeKey);

  // The key a list's corner takes in the look: "gradientTheme" in the light one,
  // "SKTheme" in the dark one.
  static const char* KeyForLook(bool useLightUITheme);
  // The theme the key names; the program's own look's theme for a key nothing is
  // registered under.
  static const SKTheme& ThemeForKey(const std::string& key);

  // Gives the table's scroller a corner (the table directly in a Gtk::ScrolledWindow
  // that sits in a Gtk::Box or a single-child container, which keep its place and
  // packing); the scroller becomes a classic one beside the list. Answers the corner,
  // the one already there (with the new key) when called twice, or null.
  static SKTableCornerView* Attach(Gtk::TreeView& table, const std::string& themeKey);
  // The table's corner, or null.
  static SKTableCornerView* Of(Gtk::TreeView& table);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool Place(Gtk::Widget* child, Gdk::Rectangle& where);
  void Follow();
  void ApplyFollow();
  bool FollowNeeded(bool& shown) const;
  int HeaderHeight() const;

  std::string m_themeKey;
  Gtk::ScrolledWindow* Scroller() const;
  Gtk::Overlay* OverlayParent();

  // Weak: the list and its scroller may go first.
  GtkWidget* m_table = nullptr;
  GtkWidget* m_scroller = nullptr;
  bool m_followPending = false;
};

// Draws a rounded, themed frame around the one scroller it holds.
class SKTextViewFrame : public Gtk::Fixed {
 public:
  SKTextViewFrame(int width, int height);
  // A frame that takes the size its parent gives it and fits its scroller into it
  // by the insets, asking for the scroller's size plus the insets.
  SKTextViewFrame();
  bool FollowsAllocation() const { return m_follow; }
  // Stores the insets and refits the subview.
  void SetInset(double x, double y);
  // A new size, the subview refitted to it.
  void SetFrameSize(int width, int height);
  // Puts the only subview at the frame inset by the insets; nothing with any other
  // number of subviews.
  void AdjustSubviewsToFrame();
  void SetDarkUI(bool dark) { m_dark = dark; }
  bool IsDarkUI() const { return m_dark; }
  double XInset() const { return m_xInset; }
  double YInset() const { return m_yInset; }

  // Puts a frame around the text view's SKScrollView, in the scroller's place: of
  // its size in a Gtk::Fixed or Gtk::Layout parent, else one that follows its
  // allocation, packed as the scroller was. Answers the frame, the one already there
  // when called twice, or null when the view is not in an SKScrollView that has a
  // parent.
  static SKTextViewFrame* EmbedTextViewInFrame(Gtk::TextView& view, bool forceDarkUI = false);
  static SKTextViewFrame* EmbedTableViewInFrame(Gtk::TreeView& view);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

 private:
  static SKTextViewFrame* Embed(Gtk::Widget& view, bool dark);
  static SKTextViewFrame* EmbedFollowingAllocation(SKScrollView& scroller, bool dark);
  // The scroller's size plus the insets, when the frame follows its allocation.
  bool FittedSize(bool horizontal, int& minimum, int& natural) const;
  int m_width;
  int m_height;
  double m_xInset = 1;
  double m_yInset = 1;
  bool m_dark = false;
  bool m_follow = false;
};

class SKTextView;
// Turns a text view standing in a Gtk::Fixed (at its place, its size request the
// field's size) into a themed one-line field: a text frame holding, inset 3 by 2, a
// clip scroller that holds the view; the view takes the 12-point font, the theme's
// text, selection and insertion point colours and the field-editor behaviour.
// Answers the frame; null when the view is not in a Gtk::Fixed.
SKTextViewFrame* SKMakeTextViewIntoTextField(SKTextView& view);

// The theme colour `key` as CSS, or `fallback` when the theme has none.
std::string SKThemeCSSColor(const char* key, const char* fallback);

// The theme colour a date picker highlights its selected field with: the key
// colour only when the picker (or a field inside it) has the focus in the active
// window.
class SKDatePickerCell {
 public:
  static const char* HighlightColorKey(Gtk::Widget& picker);
};

// A field's text as the program's UTF-8 string, and back.
std::string VTStringValue(const Gtk::Entry& field);
void SetVTStringValue(Gtk::Entry& field, const std::string& text);

// The colour of a button's title (a CSS colour on its label); `set` false when
// the title carries no colour of its own.
void SetButtonTextColor(Gtk::Button& button, const SKColor& color);
SKColor ButtonTextColor(Gtk::Button& button, bool* set = nullptr);
