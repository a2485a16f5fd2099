// The two preset menus of the Preferences window: each lists the presets the user
// saved as ".snap" files and a few built in, and moves a preset between its XML
// document and the window's controls (never the settings: OK does that). Main
// thread, while the window is open.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Settings/PreferencePresets.h"
#include "Source_GTK/Framework/SnapshotMenuHandler.h"

class PreferencesIPTCPane;

inline constexpr char kColorClassPresetFolder[] = "PreferencesGeneralSettings";
inline constexpr char kIPTCXMPPresetFolder[] = "PreferencesIPTCXMPSettings";

class ColorClassesSnapshotHandler : public SnapshotMenuHandler {
 public:
  // The wells and labels of the General pane, read and shown.
  ColorClassesSnapshotHandler(std::function<ColorClassPresetValues()> read,
                              std::function<void(const ColorClassPresetValues&)> show)
      : m_read(std::move(read)), m_show(std::move(show)) {}
  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;
  bool HasBuiltInSnapshots(int) override { return true; }
  void GetBuiltInSnapshotNames(int, std::vector<std::string>& names) override;
  void GetBuiltInSnapshot(int, const std::string& name, std::string& xml) override;

 private:
  std::function<ColorClassPresetValues()> m_read;
  std::function<void(const ColorClassPresetValues&)> m_show;
};

class IPTCSnapshotHandler : public SnapshotMenuHandler {
 public:
  explicit IPTCSnapshotHandler(PreferencesIPTCPane& pane) : m_pane(pane) {}
  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;
  bool HasBuiltInSnapshots(int) override { return true; }
  void GetBuiltInSnapshotNames(int, std::vector<std::string>& names) override;
  void GetBuiltInSnapshot(int, const std::string& name, std::string& xml) override;

 private:
  PreferencesIPTCPane& m_pane;
};
