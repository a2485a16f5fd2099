/*
 * Moves a field layout between three places: the stored settings, XML snapshots and the field list
 * editors on screen. Loading goes through Fill and saving through Collect, while Key selects the
 * IPTC Info or the Stationery layout for both. Edits stay in the editors until Store is called.
 */
#include "IPTCDialogs/LayoutCustomization.h"

#include "Foundation/XMLDocument.h"
#include "IPTCDialogs/CustomizedIPTCLayout.h"

LayoutCustomizationState::LayoutCustomizationState(bool stationery) : m_stationery(stationery) {
  // Both editors get their column in either mode; without stationery EditorCount is 1, so the
  // loops below leave the second one alone.
  m_editors[0].SetEditingColumn(0);
  m_editors[1].SetEditingColumn(1);
}

const char* LayoutCustomizationState::Key() const {
  return m_stationery ? kCustomizedIPTCStationerySettings : kCustomizedIPTCInfoSettings;
}

const char* LayoutCustomizationState::Name() const {
  return m_stationery ? "CustomizeIPTCStationeryDialog" : "CustomizeIPTCInfoDialog";
}

void LayoutCustomizationState::Fill(const IPTCFieldLayout& layout) {
  for (int i = 0; i < EditorCount(); ++i) {
    m_editors[i].RemoveAllFields();
    // Every editor is handed the whole layout; nothing is split by column here.
    m_editors[i].AddFields(layout);
  }
}

void LayoutCustomizationState::Open() {
  IPTCFieldLayout layout;
  LoadCustomizedIPTCLayout(layout, Key());
  Fill(layout);
}

IPTCFieldLayout LayoutCustomizationState::Collect() const {
  IPTCFieldLayout layout;
  // The editors add to one shared layout, so the loop order puts the left column first.
  for (int i = 0; i < EditorCount(); ++i) m_editors[i].GetFields(layout);
  return layout;
}

void LayoutCustomizationState::Store() const {
  IPTCFieldLayout layout = Collect();
  SaveCustomizedIPTCLayout(layout, Key());
}

// Changes the tables only; the stored layout stays as it is until Store.
void LayoutCustomizationState::RestoreDefaults() {
  std::string text;
  if (m_stationery)
    BuildDefaultIPTCStationeryLayout(text);
  else
    BuildDefaultIPTCInfoLayout(text);
  XMLDocument document;
  document.NewDocument();
  IPTCFieldLayout layout;
  if (document.LoadFromString(text)) ReadIPTCLayoutFromXML(document, layout, Key());
  Fill(layout);
}

bool LayoutCustomizationState::LoadSnapshot(XMLDocument& document) {
  // Read aside first: a snapshot without a layout would empty the tables, and OK
  // would then store an empty layout.
  IPTCFieldLayout layout;
  ReadIPTCLayoutFromXML(document, layout, Key());
  if (layout.empty()) return false;
  Fill(layout);
  return true;
}

void LayoutCustomizationState::SaveSnapshot(XMLDocument& document) const {
  IPTCFieldLayout layout = Collect();
  WriteIPTCLayoutToXML(document, layout, Key());
}
