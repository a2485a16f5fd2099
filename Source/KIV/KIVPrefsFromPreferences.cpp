/*
 * Copies the stored settings into the image library's own preferences record and hands the
 * settings storage a table of function pointers to call back through, so neither side needs the
 * other's types. Data flows one way in Fill, from the store to a KIVPrefs; changes that must take
 * effect at once go through the table instead. The default ICC profile bypasses both and is read
 * and written directly in the application settings.
 */
#include "KIV/KIVPrefsFromPreferences.h"

#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/XMPNamespaces.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/SettingsStore.h"

namespace {

// A failed status counts as "not a movie", so callers get a plain yes or no and never see the
// error.
bool IsMovieType(uint32_t type) {
  bool movie = false;
  return KIVIsMovieType(type, &movie) == kKIVOK && movie;
}

void SetFieldSeparator(char separator) { IPTCSetFieldSeparator(separator); }

// The settings are built afresh and set as one struct, so both values must be passed on each call,
// even when only one changed.
void SetXMPMapping(bool alwaysUseTodaysDate, bool structuredKeywordsHierarchicalOnly) {
  XMPMappingSettings s;
  s.alwaysUseTodaysDate = alwaysUseTodaysDate;
  s.structuredKeywordsHierarchicalOnly = structuredKeywordsHierarchicalOnly;
  XMPSetMappingSettings(s);
}

// Holds no data of its own, so a single instance can serve every snapshot.
class PreferencesSource : public KIVPrefsSource {
 public:
  // Copies by value: a later change in the store does not reach a KIVPrefs already filled. A field
  // not assigned here keeps what it held before.
  void Fill(KIVPrefs& prefs, SettingsStore& store) override {
    const FileHandlingSettings& files = store.fileHandling;
    const SaveAsSettings& saveAs = store.saveAs;
    const IPTCXMPGroupSettings& iptc = store.iptcXmp;
    const MetadataIOSettings& io = store.iptcXmp.io;
    // One choice serves both resolutions below: 1 with pixelsPerInch set, otherwise 2.
    const int16_t unit = files.pixelsPerInch ? 1 : 2;
    prefs.resolutionUnit = unit;
    prefs.jpegResolution = static_cast<int16_t>(files.jpegResolution);
    prefs.saveAsResolutionUnit = unit;
    prefs.saveAsResolution = static_cast<int16_t>(saveAs.resolution);
    prefs.addPhotoshopResolution = files.addPShopRes;
    prefs.embedICCProfilesDuringCopy = store.colorManagement.embedICCProfilesDuringCopy;
    prefs.preserveExif = saveAs.preserveExif;
    prefs.iptcLineEndings = static_cast<int16_t>(iptc.lineEndings);
    // The stored value is a number; anything but 0 turns the option on.
    prefs.readFirstIPTCRecordIfMultiple = iptc.readFirstIPTCRecordIfMultiple != 0;
    prefs.saveEditsInMetadata = static_cast<int16_t>(files.saveEditsInMetadata);
    prefs.alwaysUpdateXMPLabel = files.alwaysUpdateXMPLabel;
    prefs.allowRawModification = files.allowRawModification;
    prefs.standardIPTCBeforeXMP = io.standardIPTCBeforeXMP;
    // The position in the array is the reading order, so the entries must be copied index for
    // index.
    for (int i = 0; i < 3; ++i) prefs.rawReadOrder[i] = static_cast<uint16_t>(io.rawReadOrder[i]);
    prefs.standardAddIPTC = io.standardAddIPTC;
    prefs.standardAddEmbeddedXMP = io.standardAddEmbeddedXMP;
    prefs.rawAddIPTC = io.rawAddIPTC;
    prefs.rawAddXMP = io.rawAddXMP;
    prefs.rawDontUpdateEmbedded = io.rawDontUpdateEmbedded;
    prefs.rawAddXMPSidecar = io.rawAddXMPSidecar;
    prefs.rawUpdateXMPSidecarIfIPTC = io.rawUpdateXMPSidecarIfIPTC;
    prefs.iptcReadEncoding = io.readEncoding;
    prefs.iptcWriteEncoding = io.writeEncoding;
  }
  std::string GetDefaultIccProfile() override { return GetApplicationSettings().defaultIccProfile; }
  void SetDefaultIccProfile(const std::string& value) override {
    GetApplicationSettings().defaultIccProfile = value;
  }
};

}  // namespace

const PreferencesModuleServices& KIVPreferencesServices() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for whoever stores it.
  static const PreferencesModuleServices services = [] {
    PreferencesModuleServices s;
    s.isMovieType = &IsMovieType;
    s.updateGlobalKIVPrefs = &KIVPrefs::UpdateGlobalKIVPrefs;
    s.setStringTableEntry = &KIVSetStringTableEntry;
    s.setIPTCFieldSeparator = &SetFieldSeparator;
    s.setSynchColorClassAndUrgency = &IPTCSetSynchColorClassAndUrgency;
    s.setXMPMappingSettings = &SetXMPMapping;
    s.transferQuickStationeryPad = &IPTC_XMP_Utils::CopyStationeryPadPrefs;
    return s;
  }();
  return services;
}

void KIVInstallPreferencesSource() {
  // Static because its address is handed over below and must outlive this call.
  static PreferencesSource source;
  IPTCInstallStationeryPadTransfers();
  KIVSetPrefsSource(&source);
}
