// The image library's settings snapshot filled from the loaded preference groups,
// and the pushes the image library and metadata module take from the lifecycle.
#include <gtest/gtest.h>

#include "Records/KIVPrefs.h"
#include "KIV/KIVPrefsFromPreferences.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/XMPNamespaces.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/SettingsTransferSteps.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/SettingsStore.h"

TEST(KIVPrefsFromPreferences, ASnapshotCopiesTheLoadedGroups) {
  // Makes the KIVPrefs constructor read the loaded groups. The groups are therefore written first
  // and the snapshot p is built after them.
  KIVInstallPreferencesSource();
  FileHandlingSettings& files = GetFileHandlingSettings();
  // One switch decides two fields: false gives unit 2 for both resolutionUnit and
  // saveAsResolutionUnit.
  files.pixelsPerInch = false;
  files.jpegResolution = 300;
  files.addPShopRes = false;
  files.saveEditsInMetadata = 0;
  files.alwaysUpdateXMPLabel = true;
  files.allowRawModification = false;
  GetSaveAsSettings().resolution = 150;
  GetSaveAsSettings().preserveExif = false;
  GetColorManagementSettings().embedICCProfilesDuringCopy = true;
  IPTCXMPGroupSettings& iptc = GetIPTCXMPGroupSettings();
  iptc.lineEndings = 2;
  iptc.readFirstIPTCRecordIfMultiple = 1;
  MetadataIOSettings& io = GetMetadataIOSettings();
  io.standardIPTCBeforeXMP = true;
  // The three entries must be 1, 2 and 3 in some order; a list with a repeated value would be
  // replaced by the default order and the checks below would fail.
  io.rawReadOrder[0] = 1;
  io.rawReadOrder[1] = 3;
  io.rawReadOrder[2] = 2;
  io.rawAddXMPSidecar = false;
  io.readEncoding = "UTF-8";
  io.writeEncoding = "ISO-8859-1";

  KIVPrefs p;
  EXPECT_EQ(p.resolutionUnit, 2);
  EXPECT_EQ(p.saveAsResolutionUnit, 2);
  EXPECT_EQ(p.jpegResolution, 300);
  EXPECT_EQ(p.saveAsResolution, 150);
  EXPECT_FALSE(p.addPhotoshopResolution);
  EXPECT_TRUE(p.embedICCProfilesDuringCopy);
  EXPECT_FALSE(p.preserveExif);
  EXPECT_EQ(p.iptcLineEndings, 2);
  EXPECT_TRUE(p.readFirstIPTCRecordIfMultiple);
  EXPECT_EQ(p.saveEditsInMetadata, 0);
  EXPECT_TRUE(p.alwaysUpdateXMPLabel);
  EXPECT_FALSE(p.allowRawModification);
  EXPECT_TRUE(p.standardIPTCBeforeXMP);
  EXPECT_EQ(p.rawReadOrder[0], 1);
  EXPECT_EQ(p.rawReadOrder[1], 3);
  EXPECT_EQ(p.rawReadOrder[2], 2);
  EXPECT_FALSE(p.rawAddXMPSidecar);
  // Nothing above sets this one, so it shows the value it has from the start.
  EXPECT_TRUE(p.rawUpdateXMPSidecarIfIPTC);
  EXPECT_EQ(p.iptcReadEncoding, "UTF-8");
  EXPECT_EQ(p.iptcWriteEncoding, "ISO-8859-1");

  // The global snapshot follows only when it is refreshed.
  KIVPrefs::UpdateGlobalKIVPrefs();
  // files refers to the live settings, so this write changes the group at once while the global
  // snapshot still says 300. The second update brings it to 72.
  files.jpegResolution = 72;
  EXPECT_EQ(KIVPrefs::GetGlobalKIVPrefs().jpegResolution, 300);
  KIVPrefs::UpdateGlobalKIVPrefs();
  EXPECT_EQ(KIVPrefs::GetGlobalKIVPrefs().jpegResolution, 72);
}

TEST(KIVPrefsFromPreferences, TheFieldSeparatorReachesTheMetadataModule) {
  KIVInstallPreferencesSource();
  const PreferencesModuleServices& services = KIVPreferencesServices();
  // Each callback is asserted before its call, because calling an unset one would throw or crash
  // instead of failing the check.
  ASSERT_TRUE(services.setIPTCFieldSeparator);
  services.setIPTCFieldSeparator(';');
  // Read back through the metadata module's own getter, which proves that the value arrived there
  // and was not just accepted by the service.
  EXPECT_EQ(IPTCGetFieldSeparator(), ';');
  ASSERT_TRUE(services.setSynchColorClassAndUrgency);
  services.setSynchColorClassAndUrgency(true);
  EXPECT_TRUE(IPTCGetSynchColorClassAndUrgency());
  ASSERT_TRUE(services.setXMPMappingSettings);
  services.setXMPMappingSettings(true, true);
  EXPECT_TRUE(XMPGetMappingSettings().alwaysUseTodaysDate);
  EXPECT_TRUE(XMPGetMappingSettings().structuredKeywordsHierarchicalOnly);
  // The stationery pad travels with settings exports and the old-preferences conversion.
  EXPECT_TRUE(FindSettingsTransfer("IPTC_XMP_Utils::CopyStationeryPadPrefs"));
  // Compares the function itself, so another transfer step put in this place is caught as well as
  // an empty one.
  EXPECT_EQ(services.transferQuickStationeryPad, &IPTC_XMP_Utils::CopyStationeryPadPrefs);
}

TEST(KIVPrefsFromPreferences, AStoresSnapshotIsMadeFromThatStoreWhicheverIsCurrent) {
  KIVInstallPreferencesSource();
  // A store that is never made current. Its values can reach a snapshot only through the store
  // passed to KIVPrefs::Of().
  SettingsStore other;
  other.fileHandling.jpegResolution = 240;
  other.saveAs.resolution = 96;
  other.iptcXmp.io.readEncoding = "UTF-8";
  other.colorManagement.embedICCProfilesDuringCopy = true;
  // The current store gets different values on purpose: a snapshot taken from the wrong store
  // would show 100 instead of 240, and false for the embedding of profiles.
  GetFileHandlingSettings().jpegResolution = 100;
  GetColorManagementSettings().embedICCProfilesDuringCopy = false;

  const KIVPrefs& made = KIVPrefs::Of(other);
  EXPECT_EQ(made.jpegResolution, 240);
  EXPECT_EQ(made.saveAsResolution, 96);
  EXPECT_EQ(made.iptcReadEncoding, "UTF-8");
  EXPECT_TRUE(made.embedICCProfilesDuringCopy);
  // One snapshot a store: the current store's stays its own.
  EXPECT_EQ(&KIVPrefs::Of(other), &made);
  EXPECT_NE(&KIVPrefs::GetGlobalKIVPrefs(), &made);
  // Built directly from the current store, since that store's kept snapshot may be older than the
  // 100 written above.
  EXPECT_EQ(KIVPrefs(SettingsStore::Current()).jpegResolution, 100);
}
