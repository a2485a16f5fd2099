// The IPTC/XMP pane of the Preferences window: its controls exchange one
// IPTCXMPSettings record with the settings, with the rules that keep the raw read
// orders a permutation and raw files writable in at least one way. Main thread.
#pragma once

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>
#include <vector>

#include "Settings/PreferencesIPTCXMP.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Preferences/PreferencePresetHandlers.h"

class PreferencesIPTCPane {
 public:
  // Builds the controls into the grid (which outlives the pane).
  explicit PreferencesIPTCPane(Gtk::Grid& grid);

  void Load();   // settings into the controls
  void Store();  // controls into the settings

  void Get(IPTCXMPSettings& settings);
  void Put(const IPTCXMPSettings& settings);
  void AdjustControls();
  void ResetDefaults();

  // The built-in presets, by name; false for an unknown name.
  static std::vector<std::string> BuiltInPresetNames();
  static bool BuiltInPreset(const std::string& name, IPTCXMPSettings& settings);

 private:
  Gtk::ComboBoxText& Combo(const char* key, const char* label, std::vector<std::pair<const char*, int>> items);
  Gtk::CheckButton& Check(const char* key, const char* label);
  void OrderChanged(Gtk::ComboBoxText& changed, Gtk::ComboBoxText& other);

  Gtk::Grid& grid;
  int line = 0;
  bool adjusting = false;
  std::vector<std::unique_ptr<Gtk::Widget>> keep;
  Gtk::ComboBoxText* encoding = nullptr;
  Gtk::CheckButton* writeUnicode = nullptr;
  Gtk::ComboBoxText* iptcBeforeXMP = nullptr;
  Gtk::ComboBoxText* order1 = nullptr;
  Gtk::ComboBoxText* order2 = nullptr;
  Gtk::Label* order3 = nullptr;
  Gtk::CheckButton* writeIPTC = nullptr;
  Gtk::CheckButton* allowRaw = nullptr;
  Gtk::CheckButton* embed = nullptr;
  Gtk::ComboBoxText* embedKind = nullptr;
  Gtk::CheckButton* sidecar = nullptr;
  Gtk::ComboBoxText* lineEndings = nullptr;
  Gtk::ComboBoxText* multipleRecords = nullptr;
  Gtk::ComboBoxText* rawPlusJpeg = nullptr;
  Gtk::CheckButton* spellCheck = nullptr;
  Gtk::CheckButton* todaysDate = nullptr;
  Gtk::CheckButton* structuredKeywords = nullptr;
  Gtk::ComboBoxText* separator = nullptr;
  Gtk::ComboBoxText* dateFormat = nullptr;
  Gtk::ComboBoxText* presets = nullptr;
  std::unique_ptr<IPTCSnapshotHandler> snapshotHandler;
  CSnapshotMenuButton snapshots;
};
