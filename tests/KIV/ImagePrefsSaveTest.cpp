/*
 * Checks that saving image prefs keeps what the user set even though the file is read again, and
 * that the values pass correctly between records, IPTC metadata and text. The first two tests
 * install stub modules through StartSavingModules, get a record from Describe, edit it and call
 * KIVSaveImagePrefs; gSaving then shows what reached the module. StartSavingModules must run
 * before Describe, and gSaving is reset just before each save so that its count belongs to that
 * call. The remaining tests call the copy and conversion functions directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "FakeModules.h"
#include "KIV/KIV.h"
#include "KIV/Formats/KIVImagePrefsSave.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IPTCLabels.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/XMPRead.h"
#include "TestSupport.h"

namespace {

// What the file "holds" and what the module's save procedure was handed.
struct SavingModule {
  int saves = 0;
  // No test saves -1 in these fields, so one still at -1 means that the save procedure did not
  // run.
  int16_t savedRotation = -1, savedColorClass = -1;
  double savedCropLeft = -1;
  float savedLatitude = 0;
};
SavingModule gSaving;

// Resets the values the tests edit, so an edit that is still there after a save must have been put
// back after this read. thumbJPEGOffset works the other way round: 5 is what the file holds, and
// the save has to take it over.
int ReadFromFile(KIVPrefs*, KIVImageInfoRec* rec, VTFILE*) {
  rec->rotation = 0;
  rec->colorClass = 1;
  rec->rating = 0;
  rec->tag = false;
  rec->crop = KIVNormalizedCrop::Identity();
  if (KIVGPSInfo* g = rec->GetGPSInfo()) *g = KIVGPSInfo();
  if (KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec)) L->thumbJPEGOffset = 5;
  return 0;
}

int SavePrefs(KIVPrefs*, KIVImageInfoRec* rec) {
  ++gSaving.saves;
  gSaving.savedRotation = rec->rotation;
  gSaving.savedColorClass = rec->colorClass;
  gSaving.savedCropLeft = rec->crop.left;
  gSaving.savedLatitude = rec->gps ? rec->gps->latitude : 0;
  return 0;
}

int Open(KIVPrefs*, KIVImageInfoRec*) { return 0; }
int Close(KIVImageInfoRec*) { return 0; }
// No metadata in the file, and none written into it: a raw file's go to its sidecar.
int NoIPTC(KIVPrefs*, KIVImageInfoRec*, bool* iim, bool* xmp) {
  *iim = *xmp = false;
  return 0;
}
int CannotUpdate(KIVPrefs*, KIVImageInfoRec*, bool* can) {
  *can = false;
  return 0;
}

// A registration function is a plain pointer with no argument for a row, so the row index has to
// be part of the function itself.
template <int I>
int RegisterSaving(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  KIVFillPluginInfoRow(I, info);
  procs->InitPlugin = KIVPluginGenericInit;
  procs->OpenImage = Open;
  procs->GetImageInfo = ReadFromFile;
  procs->SaveImagePrefs = SavePrefs;
  procs->HaveIPTC = NoIPTC;
  procs->CanUpdateIPTC = CannotUpdate;
  procs->CloseImage = Close;
  return 0;
}

const int kJPEG = 0;
const int kNEF = fake::Index("NNEF");

void StartSavingModules() {
  // Static, so the array behind table.data() outlives this function. Rows other than the two
  // replaced keep their entries from fake::kTable.
  static std::array<KIVPluginRegisterFn, kKIVModuleCount> table = [] {
    std::array<KIVPluginRegisterFn, kKIVModuleCount> t{};
    for (int i = 0; i < kKIVModuleCount; ++i) t[i] = fake::kTable[i];
    t[kJPEG] = RegisterSaving<kJPEG>;
    t[13] = RegisterSaving<13>;
    return t;
  }();
  // 13 is written out as a template argument above; this check stops the setup if the module order
  // changes and the stub would land in another row.
  ASSERT_EQ(kNEF, 13);
  KIVSetRegistrationFunctions(table.data(), kKIVModuleCount);
  ASSERT_EQ(KIVInit(), 0);
}

// The caller must release the record with KIVCloseImage. EXPECT is used because the ASSERT macros
// need a function returning void.
KIVImageInfoRec* Describe(const std::string& path, uint32_t type) {
  KIVImageInfoRec* rec = nullptr;
  EXPECT_EQ(KIVGetDescription(&KIVPrefs::GetGlobalKIVPrefs(), path.c_str(), type, &rec), 0);
  if (rec) {
    EXPECT_EQ(KIVGetImageInfo(&KIVPrefs::GetGlobalKIVPrefs(), rec, 1), 0);
  }
  return rec;
}

}  // namespace

TEST(ImagePrefsSave, UserValuesSurviveTheReadOfAChangedFile) {
  StartSavingModules();
  const std::string path = sktest::MakeTempDir("save") + "/photo.jpg";
  sktest::WriteFile(path, "first");
  KIVImageInfoRec* rec = Describe(path, kKIVJPEGType);
  ASSERT_NE(rec, nullptr);
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  // Each edit differs from what ReadFromFile sets, for example rotation 3 against 0 and color
  // class 6 against 1.
  rec->rotation = 3;
  rec->colorClass = 6;
  rec->rating = 4;
  rec->tag = true;
  rec->crop.left = 0.25;
  rec->GetGPSInfo()->latitude = 51.5f;
  rec->GetGPSInfo()->mapDatum = "WGS-84";
  L->thumbJPEGOffset = 77;
  // The file grows from 5 to 15 bytes, so it differs in size as well as in content.
  sktest::WriteFile(path, "changed on disk");

  gSaving = SavingModule();
  ASSERT_EQ(KIVSaveImagePrefs(nullptr, rec, false), 0);
  EXPECT_EQ(gSaving.saves, 1);
  EXPECT_EQ(gSaving.savedRotation, 3);
  EXPECT_EQ(gSaving.savedColorClass, 6);
  EXPECT_EQ(gSaving.savedCropLeft, 0.25);
  EXPECT_FLOAT_EQ(gSaving.savedLatitude, 51.5f);
  EXPECT_EQ(rec->rating, 4);
  EXPECT_TRUE(rec->tag);
  EXPECT_EQ(rec->gps->mapDatum, "WGS-84");
  // The offsets are those of the file as it is now, not of the version read before.
  EXPECT_EQ(L->thumbJPEGOffset, 5u);
  EXPECT_EQ(KIVSaveImagePrefs(nullptr, nullptr, false), 1);
  KIVCloseImage(&rec);
}

TEST(ImagePrefsSave, RawSidecarFileIsLeftAloneUnlessAllowedButItsMetadataGetsTheValues) {
  StartSavingModules();
  const std::string path = sktest::MakeTempDir("raw") + "/photo.nef";
  sktest::WriteFile(path, "raw");
  // Both passes use the same path, so the second finds the sidecar left by the first.
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    KIVImageInfoRec* rec = Describe(path, KIVFourCC("NNEF"));
    ASSERT_NE(rec, nullptr);
    rec->colorClass = 2;
    rec->rating = 5;
    KIVPrefs prefs;
    prefs.allowRawModification = allowed;
    gSaving = SavingModule();
    // Holding back the module's save is no failure: the status is 0 in both passes.
    ASSERT_EQ(KIVSaveImagePrefs(&prefs, rec, true), 0);
    EXPECT_EQ(gSaving.saves, allowed ? 1 : 0);
    IPTCRec inSidecar;
    const std::string packet = sktest::ReadFile(KIVGetXMPSidecarPath(rec, nullptr));
    ASSERT_TRUE(IPTC_XMP_Utils::LoadXMPMetadata(packet.data(), packet.size(), nullptr, false, false, &inSidecar));
    int16_t c = -1, r = -1, t = -1;
    IPTCGetColorClassRatingTag(&inSidecar, &c, &r, &t);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(r, 5);
    EXPECT_EQ(t, 0);
    KIVCloseImage(&rec);
  }
}

TEST(ImagePrefsSave, PrefsInAndOutOfTheIPTCRecord) {
  KIVLocalImageInfoRec rec;
  rec.colorClass = 3;
  rec.rating = 2;
  rec.tag = true;
  rec.imageNumber = 42;
  IPTCRec* iptc = IPTCNewRecord();
  // Urgency goes back to 5 in each pass: with the switch off it stays 5, with it on it takes the
  // color class, 3.
  for (bool synch : {false, true}) {
    IPTCSetSynchColorClassAndUrgency(synch);
    iptc->urgency = "5";
    ASSERT_TRUE(KIVPutPrefsInIPTC(nullptr, &rec, iptc));
    EXPECT_EQ(iptc->urgency, synch ? "3" : "5");
  }
  IPTCSetSynchColorClassAndUrgency(false);
  EXPECT_EQ(iptc->colorClassText, "3");
  EXPECT_EQ(iptc->ratingText, "2");
  EXPECT_EQ(iptc->tagText, "1");
  EXPECT_EQ(iptc->imageNumber, 42);
  EXPECT_FALSE(KIVPutPrefsInIPTC(nullptr, &rec, nullptr));

  // Back into records: the tag only where no end-of-file block holds it.
  for (bool block : {false, true}) {
    SCOPED_TRACE(block);
    KIVLocalImageInfoRec other;
    other.hasEOFPrefs = block;
    // The record gets its own copy and the function to dispose of it, so iptc stays usable for the
    // next pass and is disposed of at the end.
    other.AttachIPTC(IPTCNewRecord(iptc), IPTCDisposeRecord);
    ASSERT_EQ(KIVReadIPTCXMPPrefs(nullptr, &other), 0);
    EXPECT_EQ(other.colorClass, 3);
    EXPECT_EQ(other.rating, 2);
    EXPECT_EQ(other.tag, !block);
    EXPECT_EQ(other.imageNumber, 42);
    EXPECT_FALSE(other.hasImagePrefs);
  }
  // Absent values change nothing.
  KIVLocalImageInfoRec kept;
  kept.colorClass = 7;
  kept.rating = 1;
  kept.AttachIPTC(IPTCNewRecord(), IPTCDisposeRecord);
  ASSERT_EQ(KIVReadIPTCXMPPrefs(nullptr, &kept), 0);
  EXPECT_EQ(kept.colorClass, 7);
  EXPECT_EQ(kept.rating, 1);
  EXPECT_EQ(kept.imageNumber, -1);
  KIVLocalImageInfoRec none;
  EXPECT_EQ(KIVReadIPTCXMPPrefs(nullptr, &none), 1);
  IPTCDisposeRecord(&iptc);
}

TEST(ImagePrefsSave, CopiesTakeTheImageNumberOnlyWhereTheyShould) {
  KIVLocalImageInfoRec source;
  source.tag = true;
  source.colorClass = 4;
  source.rating = 3;
  source.imageNumber = 1234;
  source.hasImagePrefs = true;
  // -1 means the destination has no number yet. A plain copy fills it with 1234 but leaves 99
  // alone; the preview copy replaces 99.
  struct Case {
    bool forPreview;
    int32_t destinationNumber;
    int32_t expected;
  } cases[] = {{false, -1, 1234}, {false, 99, 99}, {true, 99, 1234}};
  for (const Case& c : cases) {
    KIVLocalImageInfoRec dest;
    dest.imageNumber = c.destinationNumber;
    ASSERT_EQ(c.forPreview ? KIVCopyImagePrefsForPreview(&source, &dest) : KIVCopyImagePrefs(&source, &dest), 0);
    EXPECT_TRUE(dest.tag);
    EXPECT_EQ(dest.colorClass, 4);
    EXPECT_EQ(dest.rating, 3);
    EXPECT_EQ(dest.imageNumber, c.expected);
  }
  EXPECT_EQ(KIVCopyImagePrefs(nullptr, &source), 1);
  EXPECT_EQ(KIVCopyImagePrefsForPreview(&source, nullptr), 1);
}

TEST(ImagePrefsSave, PrefsText) {
  std::string text;
  // The arguments run color class, rating, tag, number, but the text starts with the tag. The
  // number is padded to six characters including a minus sign, so -1 becomes -00001.
  KIVFormatPrefsText(text, 2, 5, 1, 42);
  EXPECT_EQ(text, "1:2:5:000042");
  KIVFormatPrefsText(text, 0, 0, 0, -1);
  EXPECT_EQ(text, "0:0:0:-00001");
  // Padded numbers are read as decimal (000042 is 42), minus signs are accepted and text after the
  // fourth number is ignored. A missing field, a wrong separator or a number too large for an int
  // fails, and then the outputs keep their 0, even those whose fields were readable.
  struct Case {
    const char* text;
    bool ok;
    int tag, colorClass, rating, number;
  } cases[] = {
      {"1:2:5:000042", true, 1, 2, 5, 42},
      {"0:8:-1:-00001", true, 0, 8, -1, -1},
      {"1:2:5:7 trailing", true, 1, 2, 5, 7},
      {"1:2:5", false, 0, 0, 0, 0},
      {"1:2:x:4", false, 0, 0, 0, 0},
      {"1;2;3;4", false, 0, 0, 0, 0},
      {"1:2:3:99999999999", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int colorClass = 0, rating = 0, tag = 0, number = 0;
    EXPECT_EQ(KIVParsePrefsText(c.text, &colorClass, &rating, &tag, &number), c.ok);
    EXPECT_EQ(tag, c.tag);
    EXPECT_EQ(colorClass, c.colorClass);
    EXPECT_EQ(rating, c.rating);
    EXPECT_EQ(number, c.number);
  }
}
