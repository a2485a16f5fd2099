// The Load and Save buttons and the snapshot documents of the IPTC dialogs.
#include <cstring>

#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "IPTCDialogs/CIPTCBaseDialog.h"
#include "IPTCDialogs/IPTCMetadataFileCheck.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/XMPRead.h"
#include "Metadata/XMPWrite.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/SettingsStore.h"

namespace {

// Moves the dialog's fields to and from metadata files and snapshot documents, with a temporary
// IPTCRec in between. Loading fills a new record and passes it to ApplyStationeryRecord or
// SetFieldsFromRecord; saving collects the controls with GetFieldsIntoRecord and passes the record
// to the XMP writer. The button handlers settle on a path and leave the work to the functions that
// take one. A snapshot stores an XMP packet plus the flags and date style as separate children.
// The function that creates a record also disposes of it.
constexpr char kLoadChooserKey[] = "{FF012EF3-F0BB-4517-AD58-1FE9C5306CEA}";
constexpr char kSaveChooserKey[] = "{8CAA2293-1105-48A1-A226-055E139D5CA5}";

// One character per flag, in index order: with only flags 0 and 2 set the text begins "101" and
// continues with zeros.
std::string FlagText(const bool (&flags)[kIPTCFlagCount]) {
  std::string text(kIPTCFlagCount, '0');
  for (int i = 0; i < kIPTCFlagCount; ++i)
    if (flags[i]) text[i] = '1';
  return text;
}

// Only as many flags as the text has characters, at most 128.
void ReadFlagText(const std::string& text, bool (&flags)[kIPTCFlagCount]) {
  // The second bound keeps an overlong text inside the array. Flags beyond a short text keep the
  // value the record already had, and a character other than '1' reads as false.
  for (size_t i = 0; i < text.size() && i < static_cast<size_t>(kIPTCFlagCount); ++i) flags[i] = text[i] == '1';
}

// Whether the field at table position `pos` holds a value, for the flags of a snapshot.
bool FieldHasValue(const IPTCRec& r, int pos, uint8_t occurrence) {
  // For the coded items 0 means no value. The occurrence matters only in the default case, where a
  // failed lookup and an empty text both count as no value.
  switch (const IPTCFieldID id = IPTCFieldTable[pos]) {
    case 0x02C7: return !r.qwCustomFields.empty();
    case 0x800F: return !r.locationCreated.isEmpty();
    case 0x8010: return !r.locationsShown.empty();
    case 0x8016: return r.minorModelAgeDisclosure != 0;
    case 0x8018: return r.modelReleaseStatus != 0;
    case 0x8019: return !r.imageCreators.empty();
    case 0x801A: return !r.copyrightOwners.empty();
    case 0x801D: return r.propertyReleaseStatus != 0;
    case 0x8021: return !r.imageRegistry.empty();
    case 0x8022: return !r.maxAvailDimensions.isEmpty();
    case 0x8023: return r.digitalSourceType != 0;
    case 0x8024: return !r.artworkOrObjects.empty();
    case 0x8026: return r.composition != 0;
    case 0x802B: return r.imageRank != 0;
    case 0x802C: return r.callForImage;
    case 0x802D: return r.exclusiveCoverage;
    default: {
      std::string text;
      return IPTCGetDataSet(&r, id, occurrence, true, text) && !text.empty();
    }
  }
}

// When the child is missing, `text` keeps its old content, so callers may use it only after a true
// result.
bool ChildText(XMLDocument& document, xmlNodePtr root, const char* name, std::string& text) {
  xmlNodePtr node = document.FindChild(root, name);
  if (!node) return false;
  text = XMLDocument::GetContent(node);
  return true;
}

}  // namespace

// The extension alone picks the reader: "a.xmp" and "a.Xmp" both become "XMP", and anything else
// is read as IIM.
bool IPTCReadDialogMetadataFile(IPTCXMPGroupSettings& settings, const KIVPrefs* prefs, const std::string& path,
                                bool stationery, IPTCRec* record) {
  std::string extension = PathUtils::GetExtension(path);
  UppercaseString(extension);
  std::string bytes;
  // Only well-formed files are handed to the readers, which would take a damaged
  // one for an empty record.
  if (extension == "XMP") {
    // Stored before the file is opened, so a failed load also changes the kind the Load chooser
    // offers next time.
    settings.lastIPTCLoadTypeWasIPT = false;
    // The order of the tests matters: the loader runs only after the bytes have passed the check.
    // The bytes serve just that check, as the loader is given the path.
    return ReadFileToString(path, bytes) && IPTCXMPFileIsWellFormed(bytes.data(), bytes.size()) &&
           IPTC_XMP_Utils::LoadIPTCFromXMPFile(settings, path.c_str(), true, stationery, record);
  }
  settings.lastIPTCLoadTypeWasIPT = true;
  return ReadFileToString(path, bytes) &&
         IPTCBinaryFileIsWellFormed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) &&
         IPTC_XMP_Utils::LoadIPTCFromBinaryFile(settings, prefs, path.c_str(), true, record);
}

bool CIPTCBaseDialog::LoadMetadataFileAt(const std::string& path) {
  IPTCRec* record = IPTCNewRecord();
  if (!record) return false;
  record->applyDateType = 0;
  const bool loaded = IPTCReadDialogMetadataFile(m_settings.iptcXmp, &m_kivPrefs, path, IsStationeryPad(), record);
  if (loaded)
    ApplyStationeryRecord(record);
  else
    AppUtils::MessageBox(kIPTCReadFileError, MB_OK, 0);
  IPTCDisposeRecord(&record);
  return loaded;
}

void CIPTCBaseDialog::LoadMetadataFile() {
  std::string path;
  const char* kind = m_settings.iptcXmp.lastIPTCLoadTypeWasIPT ? "IPT" : "XMP";
  if (!DiskUtils::ChooseFile("", "IPTC/XMP files (*.IPT; *.XMP)|*.IPT; *.XMP||", "Choose a file:", path,
                             kLoadChooserKey, false, kind))
    return;
  LoadMetadataFileAt(path);
}

bool CIPTCBaseDialog::SaveMetadataFileAt(const std::string* chosenPath) {
  IPTCRec* record = IPTCNewRecord();
  if (!record) return false;
  bool changed = false, second = false;
  GetFieldsIntoRecord(record, changed, second);
  const bool pad = IsStationeryPad();
  // The pad saves checked fields only, so with no flag set it stops here, before a chooser
  // appears.
  if (pad && !IPTCHasFlaggedFields(record)) {
    AppUtils::MessageBox(kIPTCPadNothingChecked, MB_OK, 0);
    IPTCDisposeRecord(&record);
    return false;
  }
  // Set ahead of the chooser, so it holds even if the user cancels there. Past the chooser the
  // setting becomes false in either case.
  if (record->hasXmpOnlyFields()) m_settings.iptcXmp.lastIPTCSaveTypeWasIPT = false;
  std::string path;
  if (chosenPath) {
    path = *chosenPath;
  } else if (!DiskUtils::ChooseSaveFile("", "XMP files (*.XMP)|*.XMP||", "Choose a file name to save into",
                                        "SK_Metadata.XMP", path, kSaveChooserKey)) {
    IPTCDisposeRecord(&record);
    return false;
  }
  // The writer goes through a work file beside the target and renames it.
  const bool saved = IPTC_XMP_Utils::SaveIPTCAsXMPFile(m_settings.iptcXmp, &m_kivPrefs, record, path.c_str(), pad, pad);
  if (!saved) AppUtils::MessageBox(kIPTCSaveFileError, MB_OK, 0);
  m_settings.iptcXmp.lastIPTCSaveTypeWasIPT = false;
  IPTCDisposeRecord(&record);
  return saved;
}

void CIPTCBaseDialog::SaveMetadataFile() { SaveMetadataFileAt(nullptr); }

bool CIPTCBaseDialog::SaveSnapshot(XMLDocument& document) {
  IPTCRec* record = IPTCNewRecord();
  // Without a record the document is left as it was passed in.
  if (!record) return true;
  bool changed = false, second = false;
  GetFieldsIntoRecord(record, changed, second);
  const bool pad = IsStationeryPad();
  document.NewDocument();
  xmlNodePtr root = document.CreateRootElement("IPTCSettings");
  std::string packet;
  IPTC_XMP_Utils::BuildIPTCRecordAsXMP(&m_kivPrefs, nullptr, record, packet, false, pad);
  document.AddTextChild(root, "XMPRecord", packet);
  // Outside the pad the flags are worked out from the values: a filled field is flagged, an empty
  // one is not.
  if (!pad) {
    uint8_t suppOccurrence = 0;
    for (int pos = 0; pos < kIPTCFieldCount; ++pos) {
      const IPTCFieldID id = IPTCFieldTable[pos];
      // Counts the supplemental category's positions as the table is walked, so the first gets
      // occurrence 1 and the next 2; other items get 0.
      const uint8_t occurrence = id == kIPTCSupplementalCategory ? ++suppOccurrence : 0;
      // Date and time keep the flags they have after GetFieldsIntoRecord.
      if (id == kIPTCDateCreated || id == kIPTCTimeCreated) continue;
      record->applyFlags[pos] = FieldHasValue(*record, pos, occurrence);
    }
    // The merge flags are borrowed from the stored Stationery Pad; if it cannot be loaded, the
    // record's own are written.
    IPTCRec stored;
    if (IPTC_XMP_Utils::LoadStationeryPad(&m_kivPrefs, &stored))
      std::memcpy(record->mergeFlags, stored.mergeFlags, sizeof record->mergeFlags);
  }
  document.AddTextChild(root, "ApplyFlags", FlagText(record->applyFlags));
  document.AddTextChild(root, "MergeFlags", FlagText(record->mergeFlags));
  if (pad && m_settings.application.qwCustomFeaturesEnabled) {
    document.AddUnsignedChild(root, "ApplyQWCustom", record->applyQwCustom ? 1 : 0);
    document.AddUnsignedChild(root, "MergeQWCustom", record->mergeQwCustom ? 1 : 0);
  }
  // A negative index means nothing is selected and is stored as 0.
  document.AddIntChild(root, "ApplyDateStyle", m_dateCombo.GetCurSel() < 0 ? 0 : m_dateCombo.GetCurSel());
  IPTCDisposeRecord(&record);
  return true;
}

bool CIPTCBaseDialog::LoadSnapshot(XMLDocument& document) {
  xmlNodePtr root = document.GetRootElement();
  // A document with another root is ignored and the fields stay as they are.
  if (!root || document.GetNodeName(root) != "IPTCSettings") return true;
  std::string packet;
  if (ChildText(document, root, "XMPRecord", packet)) {
    IPTCRec* record = IPTCNewRecord();
    if (record) {
      const bool pad = IsStationeryPad();
      IPTC_XMP_Utils::LoadXMPMetadata(packet.data(), packet.size(), nullptr, false, pad, record);
      // The flag texts are applied after the packet, so they override flags set while reading it.
      // They are used in the pad only.
      if (pad) {
        std::string flags;
        if (ChildText(document, root, "ApplyFlags", flags)) ReadFlagText(flags, record->applyFlags);
        if (ChildText(document, root, "MergeFlags", flags)) ReadFlagText(flags, record->mergeFlags);
        if (m_settings.application.qwCustomFeaturesEnabled) {
          uint32_t value = 0;
          xmlNodePtr node = document.FindChild(root, "ApplyQWCustom");
          // A missing child, an unreadable number and 0 all give false.
          record->applyQwCustom = node && XMLDocument::GetUnsigned(node, value) && value != 0;
          value = 0;
          node = document.FindChild(root, "MergeQWCustom");
          record->mergeQwCustom = node && XMLDocument::GetUnsigned(node, value) && value != 0;
        }
        SetFieldsFromRecord(record, 0);
      } else {
        // Mode 4 is mode 0 with the date style bit: every field is replaced, and the subclass is
        // asked to apply the style.
        SetFieldsFromRecord(record, 4);
      }
      IPTCDisposeRecord(&record);
    }
  }
  // Runs even when the document has no XMPRecord child; without a stored style, 0 is selected. The
  // selection is set first because UpdateDateStyle takes no argument.
  int32_t style = 0;
  if (xmlNodePtr node = document.FindChild(root, "ApplyDateStyle")) XMLDocument::GetInt(node, style);
  m_dateCombo.selection = style;
  UpdateDateStyle();
  return true;
}
