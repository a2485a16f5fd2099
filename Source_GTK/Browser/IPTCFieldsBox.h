// The tall panel that holds the fields of an IPTC dialog inside a scrolled
// window: paints the themed window background, lets the user scroll it by
// dragging the background with an open hand, and scrolls a field into view with
// some of its neighbours when the field gets the keyboard focus. Its one child is
// the dialog's field layout; the panel sits (through a viewport) in the scrolled
// window. Main thread only.
#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include "Browser/RoundRectPaths.h"

class IPTCFieldsBox : public Gtk::EventBox {
 public:
  IPTCFieldsBox();
  ~IPTCFieldsBox() override;

  // Binds to the enclosing scrolled window once the layout is loaded, then shows
  // the panel's bottom-left corner (of the size the panel has now).
  void Bind();
  Gtk::ScrolledWindow* ScrollView() const { return scrollView; }
  Gtk::Viewport* ClipView() const { return clipView; }
  // y grows downwards.
  bool IsFlipped() const { return true; }

  // Scrolls as little as needed to make the rectangle (panel coordinates) visible.
  void ScrollRectToVisible(const SKFloatRect& rect);
  // Shows the descendant with 100 points of the panel above and below it.
  void MakeSubviewVisible(Gtk::Widget* view);
  // Walks up from a view that got the focus to the first enclosing fields box and
  // asks it to show the view; nothing when the window's content comes first.
  static void MakeViewVisible(Gtk::Widget* view);

  // Hand scrolling; positions in window (here root) coordinates.
  void MouseDown(double x, double y);
  void MouseDragged(double x, double y);
  void MouseUp();
  bool MouseIsDown() const { return mouseIsDown; }
  // The clip view's bounds origin: the scroll offsets.
  SKFloatPoint ClipOrigin() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  Gtk::Viewport* clipView = nullptr;
  Gtk::ScrolledWindow* scrollView = nullptr;
  SKFloatPoint clickPoint;
  SKFloatPoint originalOrigin;
  bool mouseIsDown = false;
};
