/*
 * Moves an IPTC record in and out of dialog controls that no window draws, and prints those
 * controls as text lines. A record comes in through SetFieldsFromRecord, which fills the base
 * fields, then the date, and in pad mode also m_padSettings. GetFieldsIntoRecord takes the same
 * three steps the other way, so the two lists of pad members must stay in step. FieldLines reads
 * the controls and m_padSettings, not a record, so it shows whatever was last loaded or set there.
 */
#include "IPTCDialogs/CIPTCHeadlessDialog.h"

#include <cstring>

#include "Foundation/StringUtils.h"

namespace {

// Empty cells keep their place, so a row of "Ann", "" and "x" gives "Ann; ; x". The row separator
// depends on text already being there, so nothing stands in front of the first row, and a table
// without rows gives "".
std::string TableText(const CIPTCTableField& table) {
  std::string text;
  for (const CIPTCTableField::Row& row : table.rows) {
    if (!text.empty()) text += " | ";
    for (size_t i = 0; i < row.size(); ++i) text += (i ? "; " : "") + row[i];
  }
  return text;
}

// Joins the parts by position, so a width of "800" with no height gives "800; " and the gap stays
// visible. When every part is empty the separators are dropped as well and the result is "", which
// lets a reader tell an unset field from a partly filled one. The first part is recognised by its
// pointer, so the same control must not be passed twice.
std::string PartsText(std::initializer_list<const CIPTCEditField*> parts) {
  std::string text;
  bool any = false;
  for (const CIPTCEditField* part : parts) {
    if (part != *parts.begin()) text += "; ";
    text += part->text;
    any = any || !part->text.empty();
  }
  return any ? text : std::string();
}

}  // namespace

CIPTCHeadlessDialog::CIPTCHeadlessDialog(SettingsStore& settings, bool stationery)
    : CIPTCBaseDialog(settings), m_stationery(stationery) {
  m_title = stationery ? "IPTC Stationery Pad" : "IPTC Info";
  m_dateCombo.SetItems({"Date", "Current Date", "Capture Date", "File Date", "None"});
  m_dateCombo.SetCurSel(0);
}

// The record must not be null, since the pad branch reads it directly. Outside pad mode
// m_padSettings keeps its earlier content.
void CIPTCHeadlessDialog::SetFieldsFromRecord(const IPTCRec* record, int mode) {
  m_lastMode = mode;
  CIPTCBaseDialog::SetFieldsFromRecord(record, mode);
  SetDateFieldFromRecord(record, mode);
  if (!m_stationery) return;
  // Both sides are IPTCRec members of the same type, so the size taken from the record fits the
  // destination too.
  std::memcpy(m_padSettings.applyFlags, record->applyFlags, sizeof record->applyFlags);
  std::memcpy(m_padSettings.mergeFlags, record->mergeFlags, sizeof record->mergeFlags);
  m_padSettings.applyColorClass = record->applyColorClass;
  m_padSettings.applyRating = record->applyRating;
  m_padSettings.applyTag = record->applyTag;
  m_padSettings.colorClassText = record->colorClassText;
  m_padSettings.ratingText = record->ratingText;
  m_padSettings.tagText = record->tagText;
  m_padSettings.applyQwCustom = record->applyQwCustom;
  m_padSettings.mergeQwCustom = record->mergeQwCustom;
  m_padSettings.captionMergeStyle = record->captionMergeStyle;
}

// Only the pad overwrites the apply, merge, colour class, rating and tag members; for IPTC Info
// the caller's record keeps its own values there.
void CIPTCHeadlessDialog::GetFieldsIntoRecord(IPTCRec* record, bool& changed, bool& secondFlag) {
  CIPTCBaseDialog::GetFieldsIntoRecord(record, changed, secondFlag);
  GetDateFieldIntoRecord(record, changed);
  if (!m_stationery) return;
  std::memcpy(record->applyFlags, m_padSettings.applyFlags, sizeof record->applyFlags);
  std::memcpy(record->mergeFlags, m_padSettings.mergeFlags, sizeof record->mergeFlags);
  record->applyColorClass = m_padSettings.applyColorClass;
  record->applyRating = m_padSettings.applyRating;
  record->applyTag = m_padSettings.applyTag;
  record->colorClassText = m_padSettings.colorClassText;
  record->ratingText = m_padSettings.ratingText;
  record->tagText = m_padSettings.tagText;
  record->applyQwCustom = m_padSettings.applyQwCustom;
  record->mergeQwCustom = m_padSettings.mergeQwCustom;
  record->captionMergeStyle = m_padSettings.captionMergeStyle;
}

// Walks the field table so that the lines follow its order, then appends the date and, for the
// pad, three more lines that are not taken from the table.
std::vector<std::pair<std::string, std::string>> CIPTCHeadlessDialog::FieldLines() const {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const IPTCDialogFieldRow& row : IPTCDialogFieldTable()) {
    std::string value;
    // A row with a plain edit control is read through the table; the others need the switch,
    // because their value sits in a combo box, a table or several edits.
    if (row.edit) {
      value = Edit(row).text;
    } else {
      switch (row.number) {
        case 24: value = m_urgencyCombobox.SelectedText(); break;
        case 43: value = m_modelAgeDisclosureCombobox.SelectedText(); break;
        case 44: value = m_modelReleaseStatusCombobox.SelectedText(); break;
        case 46: value = TableText(m_imageCreatorsTable); break;
        case 47: value = TableText(m_copyrightOwnersTable); break;
        case 48: value = m_propertyReleaseStatusCombobox.SelectedText(); break;
        case 53: value = TableText(m_imageRegistryTable); break;
        case 54: value = PartsText({&m_maxImageWidthEdit, &m_maxImageHeightEdit}); break;
        case 55: value = m_digitalSourceTypeCombobox.SelectedText(); break;
        case 56:
          value = PartsText({&m_sublocationEdit, &m_locationCityEdit, &m_locationStateEdit, &m_locationCountryEdit,
                             &m_locationCountryCodeEdit, &m_locationWorldRegionEdit});
          break;
        case 57: value = TableText(m_locationShownTable); break;
        case 58: value = TableText(m_artObjectTable); break;
        case 60:
          value = m_gettyCompositionCombobox.SelectedText() + "; posed " + m_gettyPosedCombobox.SelectedText() +
                  "; eye contact " + m_gettyEyeContactCombobox.SelectedText();
          break;
        case 61: value = m_gettyImageRankCombobox.SelectedText(); break;
        case 62: value = m_gettyCallForImageCombobox.SelectedText(); break;
        case 63: value = m_gettyExclusiveCoverageCombobox.SelectedText(); break;
        // A row without an edit and without a case here still gets its line, with an empty value.
        default: break;
      }
    }
    // One line per field: line breaks inside a value are shown as "\n".
    std::string shown;
    for (char c : value) {
      // The carriage return is dropped and the line feed written as two characters, so a Windows
      // line break counts once: "a", CR, LF, "b" comes out as a\nb on one line.
      if (c == '\n') shown += "\\n";
      else if (c != '\r') shown += c;
    }
    lines.emplace_back(row.identifier, shown);
  }
  std::string date;
  // Without a date in the picker the line is still added, with an empty value.
  if (m_dateControl.hasDate) date = m_dateControl.value.ToISOString();
  lines.emplace_back(m_stationery ? "Date" : "Time and Date", date);
  if (m_stationery) {
    lines.emplace_back("Color Class", m_padSettings.colorClassText);
    lines.emplace_back("Rating", m_padSettings.ratingText);
    lines.emplace_back("Tag", m_padSettings.tagText);
  }
  return lines;
}
