#include "Source_GTK/Preferences/PreferencesDialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Settings/CPreferences.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesGeneral.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/NewsAgency/QWNetworkUpdateDialog.h"

namespace {

const char* const kPaneTitles[10] = {"General", "Contact Sheet", "Files",   "RAW",   "Launching",
                                     "IPTC/XMP", "Preview",       "Caching", "Color Management",
                                     "Accessibility"};

enum class BindType { Check, Integer };

// One row of the window: which widget shows which setting, its type and range.
struct Binding {
  int pane;
  const char* key;  // also the widget's name
  const char* label;
  BindType type;
  int32_t minimum, maximum;
  bool* flag;
  int32_t* number;
};

std::vector<Binding> Bindings() {
  GeneralSettings& g = GetGeneralSettings();
  CachingSettings& c = GetCachingSettings();
  return {
      {0, "SynchColorClassAndUrgency", "Keep color class and urgency in step", BindType::Check, 0, 1,
       &g.synchColorClassAndUrgency, nullptr},
      {7, "CacheSizeDisk", "Disk cache size (MB)", BindType::Integer, 100, 4194303, nullptr, &c.cacheSizeDisk},
      {7, "CacheAgeDays", "Remove cached items older than (days)", BindType::Integer, 1, 365, nullptr,
       &c.cacheAgeDays},
      {7, "CacheEmptyOnExit", "Empty the cache at quit", BindType::Check, 0, 1, &c.cacheEmptyOnExit, nullptr},
  };
}

class Window : public Gtk::Window {
 public:
  Window() : outer(Gtk::ORIENTATION_VERTICAL, 8) {
    set_title("Preferences");
    set_border_width(12);
    add(outer);
    outer.pack_start(paneMenu, Gtk::PACK_SHRINK);
    outer.pack_start(stack, Gtk::PACK_EXPAND_WIDGET);
    for (int i = 0; i < 10; ++i) {
      panes[i] = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
      stack.add(*panes[i], kPaneTitles[i]);
      paneMenu.append(kPaneTitles[i], kPaneTitles[i]);
    }
    paneMenu.signal_changed().connect([this] { stack.set_visible_child(paneMenu.get_active_id()); });
    for (const Binding& b : Bindings()) AddRow(b);
    panes[9]->pack_end(*QWCreateUpdateButton(), Gtk::PACK_SHRINK);  // the news-agency row
    paneMenu.set_active(0);
    buttons.set_layout(Gtk::BUTTONBOX_END);
    buttons.set_spacing(6);
    outer.pack_end(buttons, Gtk::PACK_SHRINK);
    AddButton("Previous", [this] { Step(-1); });
    AddButton("Next", [this] { Step(1); });
    AddButton("Cancel", [this] { SKModal::Abort(this); });
    AddButton("OK", [this] {
      accepted = true;
      SKModal::Abort(this);
    });
    signal_delete_event().connect([this](GdkEventAny*) {
      SKModal::Abort(this);
      return true;
    });
    show_all();
  }

  // Widgets into the settings, then store, push and tell the windows.
  void Commit() {
    size_t i = 0;
    for (const Binding& b : Bindings()) {
      Gtk::Widget* w = widgets[i++].get();
      if (b.type == BindType::Check) *b.flag = static_cast<Gtk::CheckButton*>(w)->get_active();
      else *b.number = static_cast<int32_t>(static_cast<Gtk::SpinButton*>(w)->get_value_as_int());
    }
    CPreferences::SavePreferences();
    CPreferences::PushPreferencesToExternalModules();
    CPreferences::PostPreferencesChanged();
  }

  bool accepted = false;

 private:
  void AddRow(const Binding& b) {
    if (b.type == BindType::Check) {
      auto check = std::make_unique<Gtk::CheckButton>(b.label);
      check->set_active(*b.flag);
      check->set_name(b.key);
      panes[b.pane]->pack_start(*check, Gtk::PACK_SHRINK);
      widgets.push_back(std::move(check));
      return;
    }
    auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto label = std::make_unique<Gtk::Label>(b.label);
    auto spin = std::make_unique<Gtk::SpinButton>();
    spin->set_range(b.minimum, b.maximum);
    spin->set_increments(1, 10);
    spin->set_value(*b.number);
    spin->set_name(b.key);
    row->pack_start(*label, Gtk::PACK_SHRINK);
    row->pack_end(*spin, Gtk::PACK_SHRINK);
    panes[b.pane]->pack_start(*row, Gtk::PACK_SHRINK);
    widgets.push_back(std::move(spin));
    keep.push_back(std::move(label));
    keep.push_back(std::move(row));
  }

  void AddButton(const char* title, std::function<void()> action) {
    auto button = std::make_unique<Gtk::Button>(title);
    button->signal_clicked().connect(std::move(action));
    buttons.pack_start(*button);
    keep.push_back(std::move(button));
  }

  // Previous and Next wrap around the panes.
  void Step(int delta) { paneMenu.set_active((paneMenu.get_active_row_number() + delta + 10) % 10); }

  Gtk::Box outer;
  Gtk::ComboBoxText paneMenu;
  Gtk::Stack stack;
  Gtk::ButtonBox buttons;
  std::unique_ptr<Gtk::Box> panes[10];
  std::vector<std::unique_ptr<Gtk::Widget>> widgets;
  std::vector<std::unique_ptr<Gtk::Widget>> keep;
};

}  // namespace

namespace PreferencesDialog {

bool Run() {
  Window window;
  SKModal::RunForWindow(window);
  window.hide();
  if (window.accepted) window.Commit();
  return window.accepted;
}

}  // namespace PreferencesDialog
