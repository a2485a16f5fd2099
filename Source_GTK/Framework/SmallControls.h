// Small native pieces: the link-like text, the tab view whose empty page lets
// clicks through, and native menus from CMenu lists. Main thread only.
#pragma once

#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/notebook.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <functional>
#include <string>

#include "Foundation/CMenu.h"

// A text that behaves like a hyperlink: blue, red while pressed with the pointer
// inside, purple once visited. The action runs on a release inside only.
class ClickableText : public Gtk::EventBox {
 public:
  enum class Look { kBasic, kTracking, kVisited };
  explicit ClickableText(const Glib::ustring& text = "");

  sigc::signal<void()>& signal_action() { return m_action; }
  Gtk::Label& GetLabel() { return m_label; }
  Look CurrentLook() const { return m_look; }
  bool BeenClicked() const { return m_beenClicked; }

  // The link tracking, in the widget's own coordinates.
  void TrackPress();
  void TrackMotion(double x, double y);
  void TrackRelease(double x, double y);

 protected:
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  bool Inside(double x, double y) const;
  void SetLook(Look look);
  Gtk::Label m_label;
  Glib::RefPtr<Gtk::CssProvider> m_css;
  sigc::signal<void()> m_action;
  Look m_look = Look::kBasic;
  bool m_beingClicked = false;
  bool m_beenClicked = false;
};

// A notebook laid over a "behind" area: clicks on a page's empty area reach the
// widgets behind it, while the tabs and the controls on the pages (widgets with
// their own input windows, such as buttons) still take their clicks.
class NoHitTabView : public Gtk::Overlay {
 public:
  NoHitTabView();
  Gtk::Notebook& Notebook() { return m_notebook; }
  // Where the widgets behind the tab view go.
  Gtk::Fixed& Behind() { return m_behind; }

 private:
  Gtk::Fixed m_behind;
  Gtk::Notebook m_notebook;
};

// A native menu of the list's items in order; choosing one calls `onChoose` with
// its id. The menu is managed: attach or pop it up, GTK frees it.
Gtk::Menu* SKMakeNativeMenu(const CMenu& menu, std::function<void(int32_t)> onChoose);
