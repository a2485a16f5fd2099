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
// widgets behind it (or, with nothing there, the widget the view sits in), while
// the tabs and the controls on the pages (widgets with their own input windows,
// such as buttons, pop-ups and entries) still take their clicks. The view asks
// for the larger of its two layers' sizes.
class NoHitTabView : public Gtk::Overlay {
 public:
  NoHitTabView();
  Gtk::Notebook& Notebook() { return m_notebook; }
  // Where the widgets behind the tab view go.
  Gtk::Fixed& Behind() { return m_behind; }
  // No tabs and no border: the pages change only through ShowPage.
  void MakeTabless();
  // Appends the page (not owned); answers its index.
  int AddPage(Gtk::Widget& page, const Glib::ustring& tabLabel = "");
  // Shows the page of that index; an index out of range changes nothing.
  void ShowPage(int index);
  // The index of the page shown, -1 without pages.
  int ShownPage() const { return m_notebook.get_current_page(); }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

 private:
  Gtk::Fixed m_behind;
  Gtk::Notebook m_notebook;
};

// A native menu of the list's items in order; choosing one calls `onChoose` with
// its id. The menu is managed: attach or pop it up, GTK frees it.
Gtk::Menu* SKMakeNativeMenu(const CMenu& menu, std::function<void(int32_t)> onChoose);
