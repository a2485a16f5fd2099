// The colour-class filter bar of a browser window: a check box that switches the
// filter on and off, then nine toggles (no class, classes 1 to 8) that each show or
// hide their class. It filters nothing itself; every change by the user posts
// VTColorClassFilterDataChanged with the bar's window as object. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/togglebutton.h>

#include <array>
#include <memory>

#include "Browser/ContactSheetSort.h"

class ContactSheetWindow;

inline constexpr char VTColorClassFilterDataChanged[] = "VTColorClassFilterDataChanged";

class ColorClassFilterView : public Gtk::Box {
 public:
  ColorClassFilterView();
  ~ColorClassFilterView() override;

  // The window whose contact sheets the bar filters; the object of its notification.
  void setContactSheetWindow(ContactSheetWindow* window) { contactSheetWindow = window; }
  ContactSheetWindow* getContactSheetWindow() const { return contactSheetWindow; }

  // The bar into the record / the record into the bar (posts nothing). Null is ignored.
  void getCurrentSettings(ContactSheetColorClassFilter* settings) const;
  void restoreSettings(const ContactSheetColorClassFilter* settings);

  Gtk::CheckButton& getActiveButton() { return activeButton; }
  // Toggle 0 is "no colour class", 1..8 the classes; null outside 0..8.
  Gtk::ToggleButton* toggleForClass(int colorClass);
  // Posts the change with the window as object.
  void setFilterActivity();
  // Swatch colours follow the colour-class table.
  void refreshColors();

  // Observes the changes of one window's bar (null: of every bar); answers the id
  // for SKNotificationCenter::RemoveObserver.
  static int AddDataChangedObserver(const void* window, std::function<void()> observer);

 private:
  void onToggled();

  Gtk::CheckButton activeButton;
  std::array<std::unique_ptr<Gtk::ToggleButton>, 9> m_toggles;
  ContactSheetWindow* contactSheetWindow = nullptr;
  bool m_filling = false;
};
