// The ingest dialog's settings: preference keys with their defaults, loading and
// saving, the export/import transfer, snapshots and the serialised state.
#include <cstdlib>
#include <map>

#include "Foundation/DiskUtils.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Ingest/IngestDialog.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/XMPRead.h"
#include "Metadata/XMPWrite.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsTransferSteps.h"
#include "Settings/SettingsTable.h"

namespace {

// Serves both as the stored default of the two destination paths and as the text shown for a path
// that is not on disk. ShownPath gives it back unchanged, so loading and saving it again alters
// nothing.
constexpr char kUndefined[] = "(undefined)";

using Stored = IngestDialogSettings;

// In the order they are saved and transferred; the folders the user added and the
// cataloguing switch stay on this machine.
constexpr SettingRow<Stored> kIngestRows[] = {
    {"IngestUserFolders", SettingKind::StringList, nullptr, &Stored::userFolders, 0},
    {"IngestSourceDirStructure", SettingKind::Int, int32_t{0}, &Stored::sourceDirStructure, kSettingTransferred},
    {"IngestCopyPhotos", SettingKind::Int, int32_t{1}, &Stored::copyPhotos, kSettingTransferred},
    {"IngestDestFolderNameString", SettingKind::String, "", &Stored::folderName, kSettingTransferred},
    {"IngestMergeDisksCheck", SettingKind::Int, int32_t{1}, &Stored::mergeDisks, kSettingTransferred},
    {"IngestAutoIncSuffix", SettingKind::Int, int32_t{0}, &Stored::autoIncSuffix, kSettingTransferred},
    {"IngestAutoIncSuffixName", SettingKind::String, "", &Stored::autoIncSuffixName, kSettingTransferred},
    {"IngestPrimaryDestPath", SettingKind::String, kUndefined, &Stored::primaryDestPath, kSettingTransferred},
    {"IngestSecondaryDestPathEnabled", SettingKind::Int, int32_t{0}, &Stored::secondaryDestEnabled,
     kSettingTransferred},
    {"IngestSecondaryDestPath", SettingKind::String, kUndefined, &Stored::secondaryDestPath, kSettingTransferred},
    {"IngestApplyIPTCStationeryPad", SettingKind::Int, int32_t{0}, &Stored::applyStationery, kSettingTransferred},
    {"IngestIPTCStationeryPadData", SettingKind::String, "", &Stored::stationeryPacket, kSettingTransferred},
    {"IngestUnmountDisks", SettingKind::Int, int32_t{0}, &Stored::unmountDisks, kSettingTransferred},
    {"IngestReformatDisks", SettingKind::Int, int32_t{0}, &Stored::reformatDisks, kSettingTransferred},
    {"IngestOpenContactSheetsCombo", SettingKind::Int, int32_t{0}, &Stored::openContactSheets, kSettingTransferred},
    {"IngestDisks", SettingKind::Int, int32_t{1}, &Stored::ingestDisks, kSettingTransferred},
    {"IngestFolders", SettingKind::Int, int32_t{0}, &Stored::ingestFolders, kSettingTransferred},
    {"IngestIncremental", SettingKind::Int, int32_t{0}, &Stored::incremental, kSettingTransferred},
    {"IngestFilterLocked", SettingKind::Int, int32_t{0}, &Stored::filterLocked, kSettingTransferred},
    {"IngestFilterRaw", SettingKind::Int, int32_t{0}, &Stored::filterRaw, kSettingTransferred},
    {"IngestRenameCheck", SettingKind::Int, int32_t{0}, &Stored::renameCheck, kSettingTransferred},
    {"IngestRenameEdit", SettingKind::String, "", &Stored::renameTemplate, kSettingTransferred},
    {"IngestUseSeqnCheck", SettingKind::Int, int32_t{0}, &Stored::useSequence, kSettingTransferred},
    {"IngestAutoIngestCheck", SettingKind::Int, int32_t{0}, &Stored::autoIngest, kSettingTransferred},
    {"IngestAutoCatalogCheck", SettingKind::Int, int32_t{0}, &Stored::autoCatalog, 0},
    {"IngestIPTCUseLocal", SettingKind::Int, int32_t{0}, &Stored::stationeryUseLocal, kSettingTransferred},
    {"IngestIPTCUseGlobal", SettingKind::Int, int32_t{1}, &Stored::stationeryUseGlobal, kSettingTransferred},
};
// Checked at compile time: an Int row given a string default, for instance, stops the build
// instead of going wrong when the settings are loaded.
static_assert(SettingRowsAgree(kIngestRows), "a row's member or default is not of its kind");

// The disk is asked at the moment of display, so an empty path and a folder that does not exist
// right now both read "(undefined)".
std::string ShownPath(const std::string& path) {
  return !path.empty() && DiskUtils::PathExists(path) ? path : std::string(kUndefined);
}

// Reads a leading decimal number and ignores what follows it: "12x" gives 12. Text without a
// number gives 0, which RestoreState relies on to read a missing switch as off.
long Number(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

// Returns a new record, or null when none could be made. Nothing here keeps hold of it; both
// callers pass it straight on to ReplaceLocalStationery.
IPTCRec* ParseStationery(const std::string& packet) {
  IPTCRec* record = IPTCNewRecord();
  // An unreadable packet leaves the record blank; the check before an ingest says so.
  if (record) IPTC_XMP_Utils::LoadXMPMetadata(packet.data(), packet.size(), nullptr, false, true, record);
  return record;
}

// Built from the same rows that loading and saving use, so a row added there reaches the transfer
// too.
constexpr SettingsTable kIngestSettingsTable = MakeFeatureSettingsTable<Stored, kIngestRows>("IngestDialogSettings");

}  // namespace

// Null preferences give the struct as it is constructed; the defaults in the rows are not applied
// then, because LoadRows is not run.
IngestDialogSettings LoadIngestDialogSettings(CPreferences* p) {
  IngestDialogSettings s;
  if (p) SettingsRows::LoadRows(kIngestRows, s, p);
  return s;
}

// With withStationery false the stored packet is not touched, whatever s.stationeryPacket holds;
// writing an empty one would wipe the stationery saved earlier. Null preferences save nothing.
void SaveIngestDialogSettings(CPreferences* p, const IngestDialogSettings& s, bool withStationery) {
  if (!p) return;
  // The stationery row is recognised by the member it points to and not by its key, so the key's
  // spelling plays no part here.
  for (const SettingRow<Stored>& row : kIngestRows)
    if (withStationery || row.member != SettingRow<Stored>::Member(&Stored::stationeryPacket))
      SettingsRows::SaveRow(row, s, p);
}

const SettingsTable& IngestDialogSettingsTable() { return kIngestSettingsTable; }

void InstallIngestDialogPreferencesTransfer() {
  RegisterSettingsTable(IngestDialogSettingsTable(), kSettingsGroupIngest);
}

// Fills the controls from one loaded struct. Combos take the stored number as their index; check
// boxes and radios count any nonzero value as on, except unmount and reformat.
// SaveSettingsToPreferences is the mirror image: a setting must be handled in both, or a save
// writes the fresh struct's value over the stored one.
void CIngestDialog::LoadSettingsFromPreferences() {
  const IngestDialogSettings s = LoadIngestDialogSettings(Prefs());
  m_sourceDirStructureCombo.index = s.sourceDirStructure;
  m_copyPhotosCombo.index = s.copyPhotos;
  m_folderNameEdit.text = s.folderName;
  m_mergeDisksCheckBox.checked = s.mergeDisks != 0;
  m_autoIncCheckBox.checked = s.autoIncSuffix != 0;
  m_autoIncrSuffixEditBox.text = s.autoIncSuffixName;
  // Has to follow the assignment of the text. Both ends of the selection at the text's length put
  // the caret behind the last character with nothing selected.
  m_folderNameEdit.selStart = m_folderNameEdit.selEnd = m_folderNameEdit.text.size();
  UpdateAutoIncVariable();
  m_primaryDestFolderStatic.text = ShownPath(s.primaryDestPath);
  m_secondaryFolderEnabledCheckbox.checked = s.secondaryDestEnabled != 0;
  m_secondaryDestFolderStatic.text = ShownPath(s.secondaryDestPath);
  m_applyStationeryCheckbox.checked = s.applyStationery != 0;
  // An empty packet means that no stationery is stored, and the dialog then keeps the record it
  // has.
  if (!s.stationeryPacket.empty()) ReplaceLocalStationery(ParseStationery(s.stationeryPacket));
  // Exactly 1 counts as on for these two: a stored 2 would tick the other boxes but leaves
  // unmounting and reformatting off. The remembered flags are set before the check boxes, which
  // copy them.
  m_rememberedUnmount = s.unmountDisks == 1;
  m_rememberedReformat = s.reformatDisks == 1;
  m_unmountDisksAfterCheckbox.checked = m_rememberedUnmount;
  m_reformatDisksAfterCheckbox.checked = m_rememberedReformat;
  m_openContactSheetsCombo.index = s.openContactSheets;
  m_ingestDisksRadio.checked = s.ingestDisks != 0;
  m_ingestFoldersRadio.checked = s.ingestFolders != 0;
  m_incrementalCheckbox.checked = s.incremental != 0;
  m_filterLockedCombo.index = s.filterLocked;
  m_filterRawCombo.index = s.filterRaw;
  m_renameCheck.checked = s.renameCheck != 0;
  m_renameEdit.text = s.renameTemplate;
  m_useSeqnCheck.checked = s.useSequence != 0;
  m_autoCatalogCheck.checked = s.autoCatalog != 0;
  m_autoIngestCheck.checked = s.autoIngest != 0;
  m_stationeryUseLocalRadio.checked = s.stationeryUseLocal != 0;
  m_stationeryUseGlobalRadio.checked = s.stationeryUseGlobal != 0;
  m_userFolders = s.userFolders;
  // Comes last, when the user's folders and the choice between disks and folders have their loaded
  // values.
  refreshMountedVolumesList(false);
}

// Collects the controls into a fresh struct and saves it in one go. A ticked box becomes 1, the
// one value that loading accepts as on for unmount and reformat.
void CIngestDialog::SaveSettingsToPreferences() {
  IngestDialogSettings s;
  s.userFolders = m_userFolders;
  s.sourceDirStructure = m_sourceDirStructureCombo.index;
  s.copyPhotos = m_copyPhotosCombo.index;
  s.folderName = m_folderNameEdit.text;
  s.mergeDisks = m_mergeDisksCheckBox.checked;
  s.autoIncSuffix = m_autoIncCheckBox.checked;
  s.autoIncSuffixName = m_autoIncrSuffixEditBox.text;
  s.primaryDestPath = m_primaryDestFolderStatic.text;
  s.secondaryDestEnabled = m_secondaryFolderEnabledCheckbox.checked;
  s.secondaryDestPath = m_secondaryDestFolderStatic.text;
  s.applyStationery = m_applyStationeryCheckbox.checked;
  // A stationery that cannot be written leaves the stored packet as it was.
  const bool withStationery =
      m_localStationery &&
      IPTC_XMP_Utils::BuildIPTCRecordAsXMP(&m_prefs, nullptr, m_localStationery, s.stationeryPacket, false, true);
  // These two come from the remembered flags and not from the check boxes, so the preference
  // follows the flags even where a box shows something else.
  s.unmountDisks = m_rememberedUnmount;
  s.reformatDisks = m_rememberedReformat;
  s.openContactSheets = m_openContactSheetsCombo.index;
  s.ingestDisks = m_ingestDisksRadio.checked;
  s.ingestFolders = m_ingestFoldersRadio.checked;
  s.incremental = m_incrementalCheckbox.checked;
  s.filterLocked = m_filterLockedCombo.index;
  s.filterRaw = m_filterRawCombo.index;
  s.renameCheck = m_renameCheck.checked;
  s.renameTemplate = m_renameEdit.text;
  s.useSequence = m_useSeqnCheck.checked;
  s.autoIngest = m_autoIngestCheck.checked;
  s.autoCatalog = m_autoCatalogCheck.checked;
  s.stationeryUseLocal = m_stationeryUseLocalRadio.checked;
  s.stationeryUseGlobal = m_stationeryUseGlobalRadio.checked;
  SaveIngestDialogSettings(Prefs(), s, withStationery);
  // With m_preferences set, the values are put into Prefs() but this method does not ask for them
  // to be written out.
  if (!m_preferences) CPreferences::SavePreferences();
}

// Produces keys and values in turn, separated by tabs, such as IngestDisks, 1, IngestFolders, 0.
// Values that hang on a switch are written only while that switch is on. RestoreState skips keys
// it does not know, so a key added here must be added there. The user's folders and the stationery
// packet are not included; CreateSnapshot stores the packet beside this string.
std::string CIngestDialog::SerializeState() {
  std::vector<std::string> items;
  // Keys are fixed words without tabs and go in as they are. Values may be typed text and have to
  // be escaped, because RestoreState splits at the tabs before it unescapes.
  auto add = [&](const char* key, const std::string& value) {
    items.push_back(key);
    items.push_back(EscapeIngestStateItem(value));
  };
  auto addNumber = [&](const char* key, long value) { add(key, StringPrintf("%ld", value)); };
  addNumber("IngestDisks", static_cast<long>(m_ingestDisksRadio.checked));
  addNumber("IngestFolders", static_cast<long>(m_ingestFoldersRadio.checked));
  addNumber("IngestAutoIngestCheck", static_cast<long>(m_autoIngestCheck.checked));
  addNumber("IngestIncremental", static_cast<long>(m_incrementalCheckbox.checked));
  addNumber("IngestMergeDisksCheck", static_cast<long>(m_mergeDisksCheckBox.checked));
  addNumber("IngestSourceDirStructure", static_cast<long>(m_sourceDirStructureCombo.index));
  addNumber("IngestCopyPhotos", static_cast<long>(m_copyPhotosCombo.index));
  // RestoreState makes the same test for 2 and 3 before it applies the folder name and the suffix,
  // so the two conditions must change together.
  if (m_copyPhotosCombo.index == 2 || m_copyPhotosCombo.index == 3) {
    add("IngestDestFolderNameString", m_folderNameEdit.text);
    addNumber("IngestAutoIncSuffix", static_cast<long>(m_autoIncCheckBox.checked));
    if (m_autoIncCheckBox.checked) add("IngestAutoIncSuffixName", m_autoIncrSuffixEditBox.text);
  }
  add("IngestPrimaryDestPath", m_primaryDestFolderStatic.text);
  addNumber("IngestSecondaryDestPathEnabled", static_cast<long>(m_secondaryFolderEnabledCheckbox.checked));
  if (m_secondaryFolderEnabledCheckbox.checked) add("IngestSecondaryDestPath", m_secondaryDestFolderStatic.text);
  addNumber("IngestFilterLocked", static_cast<long>(m_filterLockedCombo.index));
  addNumber("IngestFilterRaw", static_cast<long>(m_filterRawCombo.index));
  addNumber("IngestApplyIPTCStationeryPad", static_cast<long>(m_applyStationeryCheckbox.checked));
  if (m_applyStationeryCheckbox.checked) {
    addNumber("IngestIPTCUseLocal", static_cast<long>(m_stationeryUseLocalRadio.checked));
    addNumber("IngestIPTCUseGlobal", static_cast<long>(m_stationeryUseGlobalRadio.checked));
  }
  addNumber("IngestRenameCheck", static_cast<long>(m_renameCheck.checked));
  if (m_renameCheck.checked) {
    add("IngestRenameEdit", m_renameEdit.text);
    addNumber("IngestUseSeqnCheck", static_cast<long>(m_useSeqnCheck.checked));
  }
  addNumber("IngestOpenContactSheetsCombo", static_cast<long>(m_openContactSheetsCombo.index));
  // Unlike the saved preferences, the state takes these two from the check boxes as they stand.
  addNumber("IngestReformatDisks", static_cast<long>(m_reformatDisksAfterCheckbox.checked));
  addNumber("IngestUnmountDisks", static_cast<long>(m_unmountDisksAfterCheckbox.checked));
  addNumber("IngestAutoCatalogCheck", static_cast<long>(m_autoCatalogCheck.checked));
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += '\t';
    out += items[i];
  }
  return out;
}

// Works in two passes, so the order of the keys does not matter. The first sets switches and menus
// as they come and puts aside the values that hang on a switch; the second applies those whose
// switch was found on. A switch or menu from the two maps whose key is absent is not set by either
// pass.
void CIngestDialog::RestoreState(const std::string& state) {
  std::vector<std::string> items;
  if (!state.empty()) {
    size_t start = 0;
    while (true) {
      const size_t tab = state.find('\t', start);
      // Without a further tab, substr gets npos and takes the rest of the text. A key followed by
      // a final tab still yields an empty value, so keys and values stay paired.
      items.push_back(UnescapeIngestStateItem(state.substr(start, tab == std::string::npos ? tab : tab - start)));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
  }
  // Check boxes that depend on another switch, such as IngestAutoIncSuffix, are not listed: found
  // here, they would be set at once even with their switch off.
  const std::map<std::string, IngestButton*> checks = {
      {"IngestDisks", &m_ingestDisksRadio},
      {"IngestFolders", &m_ingestFoldersRadio},
      {"IngestAutoIngestCheck", &m_autoIngestCheck},
      {"IngestIncremental", &m_incrementalCheckbox},
      {"IngestMergeDisksCheck", &m_mergeDisksCheckBox},
      {"IngestReformatDisks", &m_reformatDisksAfterCheckbox},
      {"IngestUnmountDisks", &m_unmountDisksAfterCheckbox},
      {"IngestAutoCatalogCheck", &m_autoCatalogCheck},
      {"IngestSecondaryDestPathEnabled", &m_secondaryFolderEnabledCheckbox},
      {"IngestApplyIPTCStationeryPad", &m_applyStationeryCheckbox},
      {"IngestRenameCheck", &m_renameCheck},
  };
  const std::map<std::string, IngestCombo*> menus = {
      {"IngestSourceDirStructure", &m_sourceDirStructureCombo},
      {"IngestFilterLocked", &m_filterLockedCombo},
      {"IngestFilterRaw", &m_filterRawCombo},
      {"IngestOpenContactSheetsCombo", &m_openContactSheetsCombo},
      {"IngestCopyPhotos", &m_copyPhotosCombo},
  };
  // Values waiting for their switch, by key. When a key is repeated, the last value wins.
  std::map<std::string, std::string> later;
  // These starting values stand for a state without the keys: 1 is neither 2 nor 3, and 0 is off,
  // so the dependent fields are then left as they are.
  long copyPhotos = 1, secondary = 0, stationery = 0, rename = 0;
  // Testing i + 1 drops a last key that has no value: five items give two pairs.
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    const std::string& key = items[i];
    const std::string& value = items[i + 1];
    if (auto c = checks.find(key); c != checks.end()) {
      c->second->checked = Number(value) != 0;
      if (key == "IngestSecondaryDestPathEnabled") secondary = Number(value);
      if (key == "IngestApplyIPTCStationeryPad") stationery = Number(value);
      if (key == "IngestRenameCheck") rename = Number(value);
    } else if (auto m = menus.find(key); m != menus.end()) {
      m->second->index = static_cast<int>(Number(value));
      if (key == "IngestCopyPhotos") copyPhotos = Number(value);
    } else if (key == "IngestPrimaryDestPath") {
      // The primary path hangs on no switch, so it can be applied at once.
      m_primaryDestFolderStatic.text = ShownPath(value);
    } else if (key == "IngestDestFolderNameString" || key == "IngestAutoIncSuffix" ||
               key == "IngestAutoIncSuffixName" || key == "IngestSecondaryDestPath" || key == "IngestIPTCUseLocal" ||
               key == "IngestIPTCUseGlobal" || key == "IngestRenameEdit" || key == "IngestUseSeqnCheck") {
      later[key] = value;
    }
  }
  // A missing key gives empty text, which Number turns into 0 and ShownPath into "(undefined)".
  auto remembered = [&](const char* key) {
    auto it = later.find(key);
    return it == later.end() ? std::string() : it->second;
  };
  if (copyPhotos == 2 || copyPhotos == 3) {
    m_folderNameEdit.text = remembered("IngestDestFolderNameString");
    m_folderNameEdit.selStart = m_folderNameEdit.selEnd = m_folderNameEdit.text.size();
    m_autoIncCheckBox.checked = Number(remembered("IngestAutoIncSuffix")) != 0;
    // With the box off the suffix field keeps its text, since SerializeState writes no suffix in
    // that case.
    if (m_autoIncCheckBox.checked) m_autoIncrSuffixEditBox.text = remembered("IngestAutoIncSuffixName");
  }
  if (secondary) m_secondaryDestFolderStatic.text = ShownPath(remembered("IngestSecondaryDestPath"));
  if (stationery) {
    m_stationeryUseLocalRadio.checked = Number(remembered("IngestIPTCUseLocal")) != 0;
    m_stationeryUseGlobalRadio.checked = Number(remembered("IngestIPTCUseGlobal")) != 0;
  }
  if (rename) {
    m_renameEdit.text = remembered("IngestRenameEdit");
    m_useSeqnCheck.checked = Number(remembered("IngestUseSeqnCheck")) != 0;
  }
  // Brings the remembered flags in line with the restored boxes. SaveSettingsToPreferences reads
  // the flags and would otherwise store the choice from before the restore.
  m_rememberedUnmount = m_unmountDisksAfterCheckbox.checked;
  m_rememberedReformat = m_reformatDisksAfterCheckbox.checked;
  // One stationery source has to be chosen. A state with stationery on but neither radio key sets
  // both radios to off above; the global one then takes over, as in the defaults.
  if (!m_stationeryUseLocalRadio.checked && !m_stationeryUseGlobalRadio.checked)
    m_stationeryUseGlobalRadio.checked = true;
  // The click handler is called directly for the source that ended up chosen. Disks win if both
  // radios are on; with neither on, no handler runs.
  if (m_ingestDisksRadio.checked)
    OnBnClickedIngestDisksRadio();
  else if (m_ingestFoldersRadio.checked)
    OnBnClickedIngestFoldersRadio();
}

// False means that the root element could not be made. Stationery that is switched off, absent or
// cannot be written just leaves its element out, and the result is still true.
bool CIngestDialog::CreateSnapshot(XMLDocument& document) {
  xmlNodePtr root = document.CreateRootElement("IngestSettings");
  if (!root) return false;
  document.AddTextChild(root, "SerializedState", SerializeState());
  std::string packet;
  if (m_applyStationeryCheckbox.checked && m_localStationery &&
      IPTC_XMP_Utils::BuildIPTCRecordAsXMP(&m_prefs, nullptr, m_localStationery, packet, false, true))
    document.AddTextChild(root, "IPTCStationeryPadData", packet);
  return true;
}

// A document with no root or a different one leaves the dialog alone and still gives true, so the
// result does not tell whether anything was applied.
bool CIngestDialog::ApplySnapshot(XMLDocument& document) {
  xmlNodePtr root = document.GetRootElement();
  if (!root || document.GetNodeName(root) != "IngestSettings") return true;
  xmlNodePtr state = document.FindChild(root, "SerializedState");
  // A missing state element is passed on as empty text: no switch or menu is set from it, but the
  // radio fallback and the click handler still run.
  RestoreState(state ? XMLDocument::GetContent(state) : std::string());
  UpdateControls();
  // Has to come after RestoreState, which sets this box from the snapshot; tested earlier, it
  // would reflect the dialog's previous choice.
  if (m_applyStationeryCheckbox.checked) {
    xmlNodePtr data = document.FindChild(root, "IPTCStationeryPadData");
    const std::string packet = data ? XMLDocument::GetContent(data) : std::string();
    // A missing or empty packet keeps the stationery the dialog already has.
    if (!packet.empty()) ReplaceLocalStationery(ParseStationery(packet));
  }
  return true;
}
