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
#include "Settings/PreferencesGroupSeams.h"

namespace {

constexpr char kUndefined[] = "(undefined)";

struct IngestKey {
  const char* name;
  bool isInt;
  int intDefault;
  const char* stringDefault;
  bool transferred;
};

// In the order they are saved and transferred.
constexpr IngestKey kKeys[] = {
    {"IngestSourceDirStructure", true, 0, "", true},
    {"IngestCopyPhotos", true, 1, "", true},
    {"IngestDestFolderNameString", false, 0, "", true},
    {"IngestMergeDisksCheck", true, 1, "", true},
    {"IngestAutoIncSuffix", true, 0, "", true},
    {"IngestAutoIncSuffixName", false, 0, "", true},
    {"IngestPrimaryDestPath", false, 0, kUndefined, true},
    {"IngestSecondaryDestPathEnabled", true, 0, "", true},
    {"IngestSecondaryDestPath", false, 0, kUndefined, true},
    {"IngestApplyIPTCStationeryPad", true, 0, "", true},
    {"IngestIPTCStationeryPadData", false, 0, "", true},
    {"IngestUnmountDisks", true, 0, "", true},
    {"IngestReformatDisks", true, 0, "", true},
    {"IngestOpenContactSheetsCombo", true, 0, "", true},
    {"IngestDisks", true, 1, "", true},
    {"IngestFolders", true, 0, "", true},
    {"IngestIncremental", true, 0, "", true},
    {"IngestFilterLocked", true, 0, "", true},
    {"IngestFilterRaw", true, 0, "", true},
    {"IngestRenameCheck", true, 0, "", true},
    {"IngestRenameEdit", false, 0, "", true},
    {"IngestUseSeqnCheck", true, 0, "", true},
    {"IngestAutoIngestCheck", true, 0, "", true},
    {"IngestAutoCatalogCheck", true, 0, "", false},
    {"IngestIPTCUseLocal", true, 0, "", true},
    {"IngestIPTCUseGlobal", true, 1, "", true},
};

const IngestKey& Key(const char* name) {
  for (const IngestKey& key : kKeys)
    if (std::string(key.name) == name) return key;
  std::abort();
}

int GetInt(CPreferences* prefs, const char* name) { return prefs->GetInt(name, Key(name).intDefault); }
std::string GetString(CPreferences* prefs, const char* name) {
  return prefs->GetString(name, Key(name).stringDefault);
}

std::string ShownPath(const std::string& path) {
  return !path.empty() && DiskUtils::PathExists(path) ? path : std::string(kUndefined);
}

long Number(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

IPTCRec* ParseStationery(const std::string& packet) {
  IPTCRec* record = IPTCNewRecord();
  // An unreadable packet leaves the record blank; the check before an ingest says so.
  if (record) IPTC_XMP_Utils::LoadXMPMetadata(packet.data(), packet.size(), nullptr, false, true, record);
  return record;
}

}  // namespace

void IngestDialog_ImportExportPreferences(CPreferences* from, CPreferences* to) {
  if (!from || !to) return;
  for (const IngestKey& key : kKeys) {
    if (!key.transferred) continue;
    if (key.isInt)
      to->SetInt(key.name, from->GetInt(key.name, key.intDefault));
    else
      to->SetString(key.name, from->GetString(key.name, key.stringDefault));
  }
}

void InstallIngestDialogPreferencesTransfer() {
  SetPreferencesTransfer(PreferencesTransfer::Ingest, &IngestDialog_ImportExportPreferences);
}

void CIngestDialog::LoadSettingsFromPreferences() {
  CPreferences* prefs = Prefs();
  m_sourceDirStructureCombo.index = GetInt(prefs, "IngestSourceDirStructure");
  m_copyPhotosCombo.index = GetInt(prefs, "IngestCopyPhotos");
  m_folderNameEdit.text = GetString(prefs, "IngestDestFolderNameString");
  m_mergeDisksCheckBox.checked = GetInt(prefs, "IngestMergeDisksCheck") != 0;
  m_autoIncCheckBox.checked = GetInt(prefs, "IngestAutoIncSuffix") != 0;
  m_autoIncrSuffixEditBox.text = GetString(prefs, "IngestAutoIncSuffixName");
  m_folderNameEdit.selStart = m_folderNameEdit.selEnd = m_folderNameEdit.text.size();
  UpdateAutoIncVariable();
  m_primaryDestFolderStatic.text = ShownPath(GetString(prefs, "IngestPrimaryDestPath"));
  m_secondaryFolderEnabledCheckbox.checked = GetInt(prefs, "IngestSecondaryDestPathEnabled") != 0;
  m_secondaryDestFolderStatic.text = ShownPath(GetString(prefs, "IngestSecondaryDestPath"));
  m_applyStationeryCheckbox.checked = GetInt(prefs, "IngestApplyIPTCStationeryPad") != 0;
  const std::string packet = GetString(prefs, "IngestIPTCStationeryPadData");
  if (!packet.empty()) ReplaceLocalStationery(ParseStationery(packet));
  m_rememberedUnmount = GetInt(prefs, "IngestUnmountDisks") == 1;
  m_rememberedReformat = GetInt(prefs, "IngestReformatDisks") == 1;
  m_unmountDisksAfterCheckbox.checked = m_rememberedUnmount;
  m_reformatDisksAfterCheckbox.checked = m_rememberedReformat;
  m_openContactSheetsCombo.index = GetInt(prefs, "IngestOpenContactSheetsCombo");
  m_ingestDisksRadio.checked = GetInt(prefs, "IngestDisks") != 0;
  m_ingestFoldersRadio.checked = GetInt(prefs, "IngestFolders") != 0;
  m_incrementalCheckbox.checked = GetInt(prefs, "IngestIncremental") != 0;
  m_filterLockedCombo.index = GetInt(prefs, "IngestFilterLocked");
  m_filterRawCombo.index = GetInt(prefs, "IngestFilterRaw");
  m_renameCheck.checked = GetInt(prefs, "IngestRenameCheck") != 0;
  m_renameEdit.text = GetString(prefs, "IngestRenameEdit");
  m_useSeqnCheck.checked = GetInt(prefs, "IngestUseSeqnCheck") != 0;
  m_autoCatalogCheck.checked = GetInt(prefs, "IngestAutoCatalogCheck") != 0;
  m_autoIngestCheck.checked = GetInt(prefs, "IngestAutoIngestCheck") != 0;
  m_stationeryUseLocalRadio.checked = GetInt(prefs, "IngestIPTCUseLocal") != 0;
  m_stationeryUseGlobalRadio.checked = GetInt(prefs, "IngestIPTCUseGlobal") != 0;
  m_userFolders.clear();
  prefs->GetStringArray("IngestUserFolders", m_userFolders);
  refreshMountedVolumesList(false);
}

void CIngestDialog::SaveSettingsToPreferences() {
  CPreferences* prefs = Prefs();
  prefs->SetStringArray("IngestUserFolders", m_userFolders);
  prefs->SetInt("IngestSourceDirStructure", m_sourceDirStructureCombo.index);
  prefs->SetInt("IngestCopyPhotos", m_copyPhotosCombo.index);
  prefs->SetString("IngestDestFolderNameString", m_folderNameEdit.text);
  prefs->SetInt("IngestMergeDisksCheck", m_mergeDisksCheckBox.checked);
  prefs->SetInt("IngestAutoIncSuffix", m_autoIncCheckBox.checked);
  prefs->SetString("IngestAutoIncSuffixName", m_autoIncrSuffixEditBox.text);
  prefs->SetString("IngestPrimaryDestPath", m_primaryDestFolderStatic.text);
  prefs->SetInt("IngestSecondaryDestPathEnabled", m_secondaryFolderEnabledCheckbox.checked);
  prefs->SetString("IngestSecondaryDestPath", m_secondaryDestFolderStatic.text);
  prefs->SetInt("IngestApplyIPTCStationeryPad", m_applyStationeryCheckbox.checked);
  std::string packet;
  if (m_localStationery && IPTC_XMP_Utils::BuildIPTCRecordAsXMP(&m_prefs, nullptr, m_localStationery, packet, false,
                                                                true))
    prefs->SetString("IngestIPTCStationeryPadData", packet);
  prefs->SetInt("IngestUnmountDisks", m_rememberedUnmount);
  prefs->SetInt("IngestReformatDisks", m_rememberedReformat);
  prefs->SetInt("IngestOpenContactSheetsCombo", m_openContactSheetsCombo.index);
  prefs->SetInt("IngestDisks", m_ingestDisksRadio.checked);
  prefs->SetInt("IngestFolders", m_ingestFoldersRadio.checked);
  prefs->SetInt("IngestIncremental", m_incrementalCheckbox.checked);
  prefs->SetInt("IngestFilterLocked", m_filterLockedCombo.index);
  prefs->SetInt("IngestFilterRaw", m_filterRawCombo.index);
  prefs->SetInt("IngestRenameCheck", m_renameCheck.checked);
  prefs->SetString("IngestRenameEdit", m_renameEdit.text);
  prefs->SetInt("IngestUseSeqnCheck", m_useSeqnCheck.checked);
  prefs->SetInt("IngestAutoIngestCheck", m_autoIngestCheck.checked);
  prefs->SetInt("IngestAutoCatalogCheck", m_autoCatalogCheck.checked);
  prefs->SetInt("IngestIPTCUseLocal", m_stationeryUseLocalRadio.checked);
  prefs->SetInt("IngestIPTCUseGlobal", m_stationeryUseGlobalRadio.checked);
  if (!m_preferences) CPreferences::SavePreferences();
}

std::string CIngestDialog::SerializeState() {
  std::vector<std::string> items;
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

void CIngestDialog::RestoreState(const std::string& state) {
  std::vector<std::string> items;
  if (!state.empty()) {
    size_t start = 0;
    while (true) {
      const size_t tab = state.find('\t', start);
      items.push_back(UnescapeIngestStateItem(state.substr(start, tab == std::string::npos ? tab : tab - start)));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
  }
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
  std::map<std::string, std::string> later;
  long copyPhotos = 1, secondary = 0, stationery = 0, rename = 0;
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
      m_primaryDestFolderStatic.text = ShownPath(value);
    } else if (key == "IngestDestFolderNameString" || key == "IngestAutoIncSuffix" ||
               key == "IngestAutoIncSuffixName" || key == "IngestSecondaryDestPath" || key == "IngestIPTCUseLocal" ||
               key == "IngestIPTCUseGlobal" || key == "IngestRenameEdit" || key == "IngestUseSeqnCheck") {
      later[key] = value;
    }
  }
  auto remembered = [&](const char* key) {
    auto it = later.find(key);
    return it == later.end() ? std::string() : it->second;
  };
  if (copyPhotos == 2 || copyPhotos == 3) {
    m_folderNameEdit.text = remembered("IngestDestFolderNameString");
    m_folderNameEdit.selStart = m_folderNameEdit.selEnd = m_folderNameEdit.text.size();
    m_autoIncCheckBox.checked = Number(remembered("IngestAutoIncSuffix")) != 0;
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
  m_rememberedUnmount = m_unmountDisksAfterCheckbox.checked;
  m_rememberedReformat = m_reformatDisksAfterCheckbox.checked;
  if (!m_stationeryUseLocalRadio.checked && !m_stationeryUseGlobalRadio.checked)
    m_stationeryUseGlobalRadio.checked = true;
  if (m_ingestDisksRadio.checked)
    OnBnClickedIngestDisksRadio();
  else if (m_ingestFoldersRadio.checked)
    OnBnClickedIngestFoldersRadio();
}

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

bool CIngestDialog::ApplySnapshot(XMLDocument& document) {
  xmlNodePtr root = document.GetRootElement();
  if (!root || document.GetNodeName(root) != "IngestSettings") return true;
  xmlNodePtr state = document.FindChild(root, "SerializedState");
  RestoreState(state ? XMLDocument::GetContent(state) : std::string());
  UpdateControls();
  if (m_applyStationeryCheckbox.checked) {
    xmlNodePtr data = document.FindChild(root, "IPTCStationeryPadData");
    const std::string packet = data ? XMLDocument::GetContent(data) : std::string();
    if (!packet.empty()) ReplaceLocalStationery(ParseStationery(packet));
  }
  return true;
}
