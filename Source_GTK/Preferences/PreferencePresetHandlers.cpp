/*
 * Moves presets between XML documents and the open Preferences controls, using two callbacks for
 * the color classes and the pane itself for IPTC/XMP.
 */
#include "Source_GTK/Preferences/PreferencePresetHandlers.h"

#include "Foundation/XMLDocument.h"
#include "Source_GTK/Preferences/PreferencesIPTCPane.h"

bool ColorClassesSnapshotHandler::LoadSnapshot(XMLDocument& document, int) {
  // The reader is given the values now shown, so a field it does not set goes back to the screen
  // unchanged. When it reports failure nothing is shown again.
  ColorClassPresetValues values = m_read();
  if (ReadColorClassPreset(document, values)) m_show(values);
  return true;
}

bool ColorClassesSnapshotHandler::SaveSnapshot(XMLDocument& document, int) {
  WriteColorClassPreset(document, m_read());
  return true;
}

void ColorClassesSnapshotHandler::GetBuiltInSnapshotNames(int, std::vector<std::string>& names) {
  names = BuiltInColorClassPresetNames();
}

void ColorClassesSnapshotHandler::GetBuiltInSnapshot(int, const std::string& name, std::string& xml) {
  xml = BuiltInColorClassPresetText(name);
}

bool IPTCSnapshotHandler::LoadSnapshot(XMLDocument& document, int) {
  IPTCXMPSettings settings;
  m_pane.Get(settings);
  // AdjustControls follows Put so that it works on the new values; a failed read skips both.
  if (ReadIPTCXMPPreset(document, settings)) {
    m_pane.Put(settings);
    m_pane.AdjustControls();
  }
  return true;
}

bool IPTCSnapshotHandler::SaveSnapshot(XMLDocument& document, int) {
  IPTCXMPSettings settings;
  m_pane.Get(settings);
  WriteIPTCXMPPreset(document, settings);
  return true;
}

void IPTCSnapshotHandler::GetBuiltInSnapshotNames(int, std::vector<std::string>& names) {
  names = BuiltInIPTCXMPPresetNames();
}

void IPTCSnapshotHandler::GetBuiltInSnapshot(int, const std::string& name, std::string& xml) {
  xml = BuiltInIPTCXMPPresetText(name);
}
