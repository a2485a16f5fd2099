// The logic of the two layout customization dialogs: the stored layout of IPTC Info
// (one table) or of the Stationery Pad (two tables, one per column) in field list
// editors, OK storing it, Restore Defaults, and layout snapshots. Main thread.
#pragma once

#include <string>

#include "IPTCDialogs/FieldListEditor.h"

class XMLDocument;

inline constexpr const char* kLayoutSnapshotLoadError = "Error loading snapshot.";

class LayoutCustomizationState {
 public:
  explicit LayoutCustomizationState(bool stationery);

  bool IsStationery() const { return m_stationery; }
  int EditorCount() const { return m_stationery ? 2 : 1; }
  CIPTCFieldsListEditor& Editor(int index) { return m_editors[index]; }
  // The preference key and XML element; the window, position and snapshot folder name.
  const char* Key() const;
  const char* Name() const;

  void Open();
  // The tables' layout, left column first.
  IPTCFieldLayout Collect() const;
  void Store() const;
  void RestoreDefaults();
  // False (tables untouched) when the document holds no layout of this dialog.
  bool LoadSnapshot(XMLDocument& document);
  void SaveSnapshot(XMLDocument& document) const;

 private:
  void Fill(const IPTCFieldLayout& layout);
  bool m_stationery;
  CIPTCFieldsListEditor m_editors[2];
};
