/*
 * Drives the metadata loading through fake modules whose callbacks serve an IIM block and an XMP
 * packet from the shared gFile, while sidecars are real files in temporary folders. Start
 * registers the modules and resets gFile, so a test fills gFile after Start and before Describe,
 * whose image-info read already loads metadata once. The tests then load under chosen preferences
 * and tell from the byline, caption and genre which source won and which one filled the gaps. The
 * last tests need no module: they call the sidecar reader, the resource fork parser and the date
 * choice directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FakeModules.h"
#include "Foundation/DirCache.h"
#include "KIV/KIV.h"
#include "KIV/KIVMetadataLoad.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/XMPWrite.h"
#include "Settings/PreferencesFileHandling.h"
#include "TestSupport.h"

namespace {

// What the fake file "holds": an IIM block and an XMP packet, each optional, and the
// EXIF texts its image info reports.
struct FakeFile {
  // An empty string stands for a block the file does not have; HaveIPTC reports it that way.
  std::string iim;
  std::string xmp;
  int iimStatus = 0;
  // Tests set a counter to zero just before a load and expect zero after it, to prove that the
  // load did not go back to the file.
  int iimReads = 0, xmpReads = 0;
  bool exifDate = true;  // the capture date is the camera's, not the file's creation time
};
FakeFile gFile;

int Open(KIVPrefs*, KIVImageInfoRec*) { return 0; }
int Close(KIVImageInfoRec*) { return 0; }
// The fixed texts and the date of 7 June 2021, 8 o'clock, are the fallback values the tests expect
// when neither IIM nor XMP supplies a field.
int GetInfo(KIVPrefs*, KIVImageInfoRec* rec, VTFILE*) {
  rec->artist = "Exif Artist";
  rec->copyright = "Exif Copyright";
  rec->imageDescription = "Exif Description";
  rec->captureDate.year = 2021;
  rec->captureDate.month = 6;
  rec->captureDate.day = 7;
  rec->captureDate.hour = 8;
  // As the EXIF reader marks a capture date it found.
  if (KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec)) L->captureDateFromExif = gFile.exifDate;
  return 0;
}
int HaveIPTC(KIVPrefs*, KIVImageInfoRec*, bool* iim, bool* xmp) {
  *iim = !gFile.iim.empty();
  *xmp = !gFile.xmp.empty();
  return 0;
}
int LoadIIM(KIVPrefs*, KIVImageInfoRec*, IPTCRec** iptc, VTFILE*) {
  // Counted before the status check, so a read that fails counts as a read too.
  ++gFile.iimReads;
  if (gFile.iimStatus) return gFile.iimStatus;
  IPTCCodingPrefs coding;
  // Unpacks into the record the caller passes in, so *iptc must already point to one.
  return IPTCUnpackRecFromBinary(&coding, reinterpret_cast<const uint8_t*>(gFile.iim.data()),
                                 uint32_t(gFile.iim.size()), false, *iptc);
}
int LoadXMP(KIVPrefs*, KIVImageInfoRec*, uint8_t** data, uint32_t* length, VTFILE*) {
  ++gFile.xmpReads;
  // No packet is a success that leaves the outputs untouched, not an error.
  if (gFile.xmp.empty()) return 0;
  *data = static_cast<uint8_t*>(std::malloc(gFile.xmp.size()));
  // The packet is copied into a malloc buffer that passes to the caller; gFile keeps its own copy
  // for the next read.
  std::memcpy(*data, gFile.xmp.data(), gFile.xmp.size());
  *length = uint32_t(gFile.xmp.size());
  return 0;
}

// A registration function receives no row number, so the number is a template argument and each
// overridden module gets a function of its own.
template <int I>
int RegisterMetadata(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  KIVFillPluginInfoRow(I, info);
  procs->InitPlugin = KIVPluginGenericInit;
  procs->OpenImage = Open;
  procs->GetImageInfo = GetInfo;
  procs->CloseImage = Close;
  procs->HaveIPTC = HaveIPTC;
  procs->LoadIPTCBlock = LoadIIM;
  procs->LoadXMPPacket = LoadXMP;
  return 0;
}

// JPEG (in the file), NEF (raw with sidecar), QuickTime (sidecar only), BMP (none).
void Start() {
  // Built once and static, so the array handed to the library outlives this call. It starts as a
  // copy of the ordinary fake table, and only the four rows below get callbacks that serve
  // metadata.
  static std::array<KIVPluginRegisterFn, kKIVModuleCount> table = [] {
    std::array<KIVPluginRegisterFn, kKIVModuleCount> t{};
    for (int i = 0; i < kKIVModuleCount; ++i) t[i] = fake::kTable[i];
    t[0] = RegisterMetadata<0>;
    t[3] = RegisterMetadata<3>;
    t[9] = RegisterMetadata<9>;
    t[13] = RegisterMetadata<13>;
    return t;
  }();
  KIVSetRegistrationFunctions(table.data(), kKIVModuleCount);
  ASSERT_EQ(KIVInit(), 0);
  // Clears blocks and counters left by the previous test; anything put into gFile before Start is
  // lost.
  gFile = FakeFile();
}

// A record read as the library reads it; without `keepCached`, the IPTC record its
// read cached (under the global settings) is dropped so the next load reads again.
KIVImageInfoRec* Describe(const std::string& path, const char (&type)[5], bool keepCached = false) {
  // Stays null when the description fails, which is why callers check the result first. A record
  // that is returned is the caller's to end with KIVCloseImage.
  KIVImageInfoRec* rec = nullptr;
  EXPECT_EQ(KIVGetDescription(nullptr, path.c_str(), KIVFourCC(type), &rec), 0);
  if (rec) {
    EXPECT_EQ(KIVGetImageInfo(nullptr, rec, 1), 0);
  }
  if (rec && !keepCached) KIVDisposeImageIPTC(rec);
  return rec;
}

// One name marks two fields: "IIM" gives the byline "IIM" and the caption "IIM caption". The genre
// is passed only for XMP sources, so in a merged record it shows which packet filled the gap.
IPTCRec Texts(const std::string& byline, const std::string& genre = "") {
  IPTCRec r;
  r.byline = byline;
  r.caption = byline + " caption";
  r.intellectualGenre = genre;
  return r;
}

// Takes the record by value, so setting the UTF-8 flag does not change the caller's copy.
std::string AsIIM(IPTCRec r, bool utf8 = false) {
  r.isUTF8 = utf8;
  IPTCCodingPrefs coding;
  uint8_t* block = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(IPTCPackRecToBinary(&coding, &r, &block, &length, false), 0);
  std::string out(reinterpret_cast<char*>(block), length);
  // The packer's block belongs to the caller; it is freed once its bytes are in the string.
  std::free(block);
  return out;
}

std::string AsXMP(const IPTCRec& r) {
  std::string out;
  EXPECT_TRUE(IPTC_XMP_Utils::BuildIPTCRecordAsXMP(nullptr, nullptr, &r, out, false, false));
  return out;
}

}  // namespace

TEST(MetadataLoad, InFileModeReadsIIMAndXMPInThePreferredOrder) {
  Start();
  const std::string path = sktest::MakeTempDir("m1") + "/photo.jpg";
  sktest::WriteFile(path, "jpeg");
  struct Case {
    bool iimFirst;
    const char* byline;
    const char* genre;
  } cases[] = {{false, "XMP Byline", "XMP genre"}, {true, "IIM Byline", "XMP genre"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iimFirst);
    gFile.iim = AsIIM(Texts("IIM Byline"), true);
    gFile.xmp = AsXMP(Texts("XMP Byline", "XMP genre"));
    KIVImageInfoRec* rec = Describe(path, "JPEG");
    ASSERT_NE(rec, nullptr);
    KIVPrefs prefs;
    // The preload ran under the global settings and Describe dropped its result, so the load below
    // reads again and this order takes effect.
    prefs.standardIPTCBeforeXMP = c.iimFirst;
    IPTCRec out;
    EXPECT_EQ(KIVLoadIPTC(&prefs, rec, &out, false, nullptr), 0);
    EXPECT_EQ(out.byline, c.byline);
    EXPECT_EQ(out.caption, std::string(c.byline) + " caption");
    // The IIM block carries no genre, so the XMP one is expected in both orders: in the second
    // case the byline is from IIM and the genre still comes from the packet.
    EXPECT_EQ(out.intellectualGenre, c.genre);
    EXPECT_TRUE(out.isUTF8);  // the IIM block's binary state either way
    KIVCloseImage(&rec);
  }
}

// XMP first: a field the packet leaves empty comes from the IIM block (a program that
// wrote IIM alone beside a packet of other fields); the packet's own values win.
TEST(MetadataLoad, XMPFirstTakesTheFieldsOnlyTheIIMBlockHolds) {
  Start();
  const std::string path = sktest::MakeTempDir("m1") + "/photo.jpg";
  sktest::WriteFile(path, "jpeg");
  IPTCRec iim = Texts("IIM Byline");
  iim.city = "Zürich";
  // Two keywords in one string, joined by the library's own separator. The space in "blue sky"
  // checks that only the separator splits them.
  iim.keywords = std::string("red") + IPTCGetFieldSeparator() + "blue sky";
  iim.headline = "IIM headline";
  iim.supplementalCategory2 = "second";
  IPTCRec xmp;
  // Filled by hand because Texts would also set a caption, and the caption must be missing here to
  // come from the IIM block.
  xmp.byline = "XMP Byline";
  xmp.headline = "Dawn patrol";
  gFile.iim = AsIIM(iim, true);
  gFile.xmp = AsXMP(xmp);
  KIVImageInfoRec* rec = Describe(path, "JPEG");
  ASSERT_NE(rec, nullptr);
  KIVPrefs prefs;
  prefs.standardIPTCBeforeXMP = false;
  IPTCRec out;
  EXPECT_EQ(KIVLoadIPTC(&prefs, rec, &out, false, nullptr), 0);
  EXPECT_EQ(out.byline, "XMP Byline");
  EXPECT_EQ(out.headline, "Dawn patrol");
  // The caption follows the IIM byline although the byline itself comes from XMP: the merge works
  // field by field, not record by record.
  EXPECT_EQ(out.caption, "IIM Byline caption");
  EXPECT_EQ(out.city, "Zürich");
  std::vector<std::string> keywords;
  IPTCGetRepeatableItemsAsVector(out.keywords, keywords);
  EXPECT_EQ(keywords, (std::vector<std::string>{"red", "blue sky"}));
  EXPECT_EQ(out.supplementalCategory2, "second");
  KIVCloseImage(&rec);
}

TEST(MetadataLoad, DamagedXMPFallsBackToIIMAndIsSkippedAfterwards) {
  Start();
  const std::string path = sktest::MakeTempDir("bad") + "/photo.jpg";
  sktest::WriteFile(path, "jpeg");
  gFile.iim = AsIIM(Texts("IIM Byline"));
  gFile.xmp = "<x:xmpmeta><rdf:RDF broken";
  KIVImageInfoRec* rec = Describe(path, "JPEG", true);  // its preload already met the damage
  ASSERT_NE(rec, nullptr);
  EXPECT_TRUE(KIVGetLocalImageInfo(rec)->xmpUnreadable);
  // The preload caches nothing after meeting the damage, even though the IIM block is readable, so
  // the load below has to do the work itself.
  EXPECT_EQ(rec->iptc, nullptr);
  gFile.xmpReads = 0;
  IPTCRec out;
  EXPECT_EQ(KIVLoadIPTC(nullptr, rec, &out, false, nullptr), 0);
  EXPECT_EQ(out.byline, "IIM Byline");
  // The unreadable mark on the record makes the load pass over the packet, which is also why it
  // returns 0 and not the packet's error.
  EXPECT_EQ(gFile.xmpReads, 0);
  KIVCloseImage(&rec);

  // A fresh record: the failing source's code comes back with the IIM values.
  KIVImageInfoRec* fresh = nullptr;
  // Only described, with no image-info read, so no preload has marked the packet yet and this load
  // is the first to meet the damage.
  ASSERT_EQ(KIVGetDescription(nullptr, path.c_str(), kKIVJPEGType, &fresh), 0);
  IPTCRec again;
  // A nonzero status does not mean an empty result: the caller gets 10 and a filled record
  // together.
  EXPECT_EQ(KIVLoadIPTC(nullptr, fresh, &again, false, nullptr), 10);
  EXPECT_EQ(again.byline, "IIM Byline");
  KIVCloseImage(&fresh);
}

TEST(MetadataLoad, RawReadOrderPicksTheSourceAndTheMergePartner) {
  Start();
  const std::string folder = sktest::MakeTempDir("raw");
  const std::string path = folder + "/DSC_0001.NEF";
  sktest::WriteFile(path, "raw");
  struct Case {
    // As the cases show, 3 selects the sidecar, 2 the XMP packet in the file and 1 the IIM block.
    // The first source present gives the byline, and a field it lacks comes from the next. With
    // {1, 3, 2} and a sidecar, IIM gives the byline and, having no genre, takes the sidecar's; {1,
    // 2, 3} takes the file's. With {3, 2, 1} and no sidecar, the packet in the file moves up to
    // first place.
    std::array<uint16_t, 3> order;
    bool sidecar;
    const char* byline;
    const char* genre;
  } cases[] = {
      {{3, 2, 1}, true, "Sidecar", "Sidecar genre"},
      {{2, 3, 1}, true, "FileXMP", "File genre"},
      {{1, 3, 2}, true, "IIM", "Sidecar genre"},
      {{1, 2, 3}, true, "IIM", "File genre"},
      {{3, 2, 1}, false, "FileXMP", "File genre"},
      {{3, 1, 2}, false, "IIM", "File genre"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.order[0] << c.order[1] << c.order[2] << " sidecar " << c.sidecar);
    const std::string sidecar = folder + "/DSC_0001.XMP";
    // The cases share one folder, so a sidecar from an earlier case must be removed or it would
    // win again.
    if (c.sidecar)
      sktest::WriteFile(sidecar, AsXMP(Texts("Sidecar", "Sidecar genre")));
    else
      std::remove(sidecar.c_str());
    gFile.iim = AsIIM(Texts("IIM"), true);
    gFile.xmp = AsXMP(Texts("FileXMP", "File genre"));
    // Comes after the sidecar is written or removed, because the record notes its presence in
    // hasXMPSidecar before the load.
    KIVImageInfoRec* rec = Describe(path, "NNEF");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->hasXMPSidecar, c.sidecar);
    KIVPrefs prefs;
    std::copy(c.order.begin(), c.order.end(), prefs.rawReadOrder);
    IPTCRec out;
    EXPECT_EQ(KIVLoadIPTC(&prefs, rec, &out, false, nullptr), 0);
    EXPECT_EQ(out.byline, c.byline);
    EXPECT_EQ(out.intellectualGenre, c.genre);
    // Holds even where the sidecar supplies every text, since the flag follows the IIM block,
    // packed here as UTF-8.
    EXPECT_TRUE(out.isUTF8);
    KIVCloseImage(&rec);
  }
}

TEST(MetadataLoad, SidecarOnlyModeFoundMissingAndMalformed) {
  Start();
  const std::string folder = sktest::MakeTempDir("mov");
  const std::string path = folder + "/clip.mov";
  sktest::WriteFile(path, "movie");
  struct Case {
    const char* name;
    const char* sidecarName;  // null: none
    std::string contents;
    // A movie without a sidecar is normal and gives 0, a malformed sidecar gives 10 and an empty
    // one 5. In all three cases the record is still filled from the EXIF texts.
    int status;
    const char* byline;
  } cases[] = {
      {"found", "clip.XMP", AsXMP(Texts("Sidecar")), 0, "Sidecar"},
      {"lower case", "clip.xmp", AsXMP(Texts("Lower")), 0, "Lower"},
      {"missing", nullptr, "", 0, "Exif Artist"},
      {"malformed", "clip.XMP", "<?xpacket begin=''?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF", 10,
       "Exif Artist"},
      {"empty", "clip.XMP", "", 5, "Exif Artist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both spellings go, since a leftover from the case before could be found in place of this
    // one's file.
    std::remove((folder + "/clip.XMP").c_str());
    std::remove((folder + "/clip.xmp").c_str());
    if (c.sidecarName) sktest::WriteFile(folder + "/" + c.sidecarName, c.contents);
    KIVImageInfoRec* rec = Describe(path, "MooV");
    ASSERT_NE(rec, nullptr);
    // Taken before the load and compared after it: loading must leave the sidecar's bytes as they
    // were, the malformed and empty ones included.
    const std::string before = c.sidecarName ? sktest::ReadFile(folder + "/" + c.sidecarName) : "";
    IPTCRec out;
    EXPECT_EQ(KIVLoadIPTC(nullptr, rec, &out, false, nullptr), c.status);
    EXPECT_EQ(out.byline, c.byline);
    if (c.sidecarName) {
      EXPECT_EQ(sktest::ReadFile(folder + "/" + c.sidecarName), before);
    }
    KIVCloseImage(&rec);
  }
}

// The record's date is one the file states: the camera's where IPTC has none, never
// the file's creation time, and an IIM date alone keeps no time of day.
TEST(MetadataLoad, TheRecordsDateIsOnlyOneTheFileStates) {
  IPTCRec dateOnly = Texts("IIM");
  // After the clear only year, month and day are set, so the packed block states a day without a
  // time. The last two cases expect it back as dateOnly, without the camera's 8 o'clock filled in.
  IPTCClearDateCreated(&dateOnly);
  dateOnly.dateCreated.year = 2004;
  dateOnly.dateCreated.month = 2;
  dateOnly.dateCreated.day = 26;
  struct Case {
    const char* name;
    // GetInfo reports the 2021 date in every case; this flag alone says whether it came from EXIF.
    // With false and no IIM date, the record must end up with no date at all.
    bool exifDate;
    std::string iim;
    bool hasDate;
    int year, day;
    bool timeOfDay;
  };
  const Case cases[] = {
      {"camera date, no IPTC", true, "", true, 2021, 7, true},
      {"creation time, no IPTC", false, "", false, 0, 0, false},
      {"IIM date alone, camera date", true, AsIIM(dateOnly), true, 2004, 26, false},
      {"IIM date alone, creation time", false, AsIIM(dateOnly), true, 2004, 26, false},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gFile = FakeFile();
    gFile.exifDate = c.exifDate;
    gFile.iim = c.iim;
    const std::string path = sktest::MakeTempDir("dates") + "/photo.jpg";
    sktest::WriteFile(path, "jpeg");
    KIVImageInfoRec* rec = Describe(path, "JPEG");
    ASSERT_NE(rec, nullptr);
    IPTCRec out;
    EXPECT_EQ(KIVLoadIPTCForImage(nullptr, rec, &out, false), 0);
    EXPECT_EQ(IPTCHasDateCreated(&out), c.hasDate);
    if (c.hasDate) {
      EXPECT_EQ(out.dateCreated.year, c.year);
      EXPECT_EQ(out.dateCreated.day, c.day);
      EXPECT_EQ(out.dateCreated.dateOnly, !c.timeOfDay);
    }
    // Packed again, the record gives the dates it was read with and no other.
    IPTCCodingPrefs coding;
    uint8_t* block = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(IPTCPackRecToBinary(&coding, &out, &block, &length, false), 0);
    const std::string packed(reinterpret_cast<char*>(block), length);
    std::free(block);
    // In IIM a data set starts with the byte 0x1C, then the record and data set numbers. 2 and
    // 0x37 (55) are Date Created, and 2 and 0x3C (60) below are Time Created. A date without a
    // time must therefore pack the first and leave out the second.
    EXPECT_EQ(packed.find("\x1C\x02\x37") != std::string::npos, c.hasDate);
    EXPECT_EQ(packed.find("\x1C\x02\x3C") != std::string::npos, c.hasDate && c.timeOfDay);
    KIVCloseImage(&rec);
  }
}

TEST(MetadataLoad, NoMetadataGivesPrefsCaptureDateAndExifTexts) {
  Start();
  const std::string path = sktest::MakeTempDir("none") + "/photo.jpg";
  sktest::WriteFile(path, "jpeg");
  KIVImageInfoRec* rec = Describe(path, "JPEG");
  ASSERT_NE(rec, nullptr);
  // Set on the image record, not in any metadata; the load must carry the rating into the IPTC
  // record as the text "4".
  rec->colorClass = 3;
  rec->rating = 4;
  IPTCDisposeRecord(&rec->iptc);
  IPTCRec out;
  EXPECT_EQ(KIVLoadIPTCForImage(nullptr, rec, &out, false), 0);
  EXPECT_EQ(out.byline, "Exif Artist");
  EXPECT_EQ(out.copyrightNotice, "Exif Copyright");
  EXPECT_EQ(out.caption, "Exif Description");
  EXPECT_EQ(out.dateCreated.year, 2021);
  EXPECT_EQ(out.dateCreated.day, 7);
  EXPECT_EQ(out.ratingText, "4");

  // A cached record is handed out without reading, with the record's current prefs.
  IPTCRec cached = Texts("Cached");
  // The disposer goes in with the record, so the image record can free what it now holds.
  rec->AttachIPTC(IPTCNewRecord(&cached), IPTCDisposeRecord);
  rec->rating = 2;
  // Gives the file a block with another byline, so a load that wrongly read it would show both in
  // the byline and in the counter.
  gFile.iim = AsIIM(Texts("IIM"));
  gFile.iimReads = 0;
  IPTCRec again;
  EXPECT_EQ(KIVLoadIPTC(nullptr, rec, &again, false, nullptr), 0);
  EXPECT_EQ(again.byline, "Cached");
  // The cached record was built without a rating. The "2" comes from the image record as it stands
  // now, so a changed rating shows without a new read.
  EXPECT_EQ(again.ratingText, "2");
  EXPECT_EQ(gFile.iimReads, 0);
  KIVCloseImage(&rec);
}

TEST(MetadataLoad, PreloadCachesAndHaveIPTCAnswersBySource) {
  Start();
  const std::string folder = sktest::MakeTempDir("pre");
  gFile.iim = AsIIM(Texts("IIM"));
  sktest::WriteFile(folder + "/a.jpg", "jpeg");
  KIVImageInfoRec* jpeg = Describe(folder + "/a.jpg", "JPEG", true);
  ASSERT_NE(jpeg, nullptr);
  ASSERT_NE(jpeg->iptc, nullptr);  // the image-info read preloaded it
  EXPECT_EQ(jpeg->iptc->byline, "IIM");
  // False because the record already holds its IPTC and there is nothing left to preload.
  EXPECT_FALSE(PreloadIPTC(jpeg, nullptr, nullptr));
  bool have = false;
  EXPECT_EQ(KIVHaveIPTC(nullptr, jpeg, true, &have), 0);
  EXPECT_TRUE(have);
  KIVCloseImage(&jpeg);

  // Empties the fake file, so the sidecar written below is the raw image's only source of
  // metadata.
  gFile = FakeFile();
  sktest::WriteFile(folder + "/b.nef", "raw");
  sktest::WriteFile(folder + "/b.XMP", AsXMP(Texts("Sidecar")));
  KIVImageInfoRec* raw = Describe(folder + "/b.nef", "NNEF");
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(KIVHaveIPTC(nullptr, raw, true, &have), 0);
  // With true the question covers the file itself, which holds nothing; with false, below, the
  // sidecar counts as well.
  EXPECT_FALSE(have);
  EXPECT_EQ(KIVHaveIPTC(nullptr, raw, false, &have), 0);
  EXPECT_TRUE(have);
  EXPECT_EQ(KIVHaveIPTC(nullptr, nullptr, false, &have), 1);
  KIVCloseImage(&raw);
}

TEST(MetadataLoad, SidecarPathFollowsAttachmentsAndExtensionCase) {
  Start();
  const std::string folder = sktest::MakeTempDir("path");
  sktest::WriteFile(folder + "/c.nef", "raw");
  KIVImageInfoRec* rec = Describe(folder + "/c.nef", "NNEF");
  ASSERT_NE(rec, nullptr);
  // No sidecar exists yet, so the path is the one a new sidecar would get, and the extension's
  // case follows the setting.
  EXPECT_EQ(KIVGetXMPSidecarPath(rec, nullptr), folder + "/c.XMP");
  GetFileHandlingSettings().useUppercaseExtensions = false;
  EXPECT_EQ(KIVGetXMPSidecarPath(rec, nullptr), folder + "/c.xmp");
  // The setting is global, so it goes back to true for later tests. It also makes the next check
  // meaningful: the sidecar on disk is found as c.xmp although the setting asks for upper case.
  GetFileHandlingSettings().useUppercaseExtensions = true;
  sktest::WriteFile(folder + "/c.xmp", AsXMP(Texts("x")));
  EXPECT_EQ(KIVGetXMPSidecarPath(rec, nullptr), folder + "/c.xmp");
  KIVCloseImage(&rec);
  EXPECT_EQ(KIVGetXMPSidecarPath(nullptr, nullptr), "");
}

// Needs no Start, because the reader works from a path alone.
TEST(MetadataLoad, SidecarFileReaderTriesBothExtensionCases) {
  const std::string folder = sktest::MakeTempDir("read");
  sktest::WriteFile(folder + "/d.xmp", "packet");
  uint8_t* data = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(LoadXMPFile((folder + "/d.XMP").c_str(), &data, &length), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), "packet");
  std::free(data);
  // A sidecar missing in both spellings and one that is empty give the same status, 5.
  EXPECT_EQ(LoadXMPFile((folder + "/e.XMP").c_str(), &data, &length), 5);
  sktest::WriteFile(folder + "/f.XMP", "");
  EXPECT_EQ(LoadXMPFile((folder + "/f.XMP").c_str(), &data, &length), 5);
  // The pointer held the buffer freed above, so null here shows that a failed read resets it and a
  // caller may free it without harm.
  EXPECT_EQ(data, nullptr);
}

namespace {

// A resource fork holding the given types; type ANPA gets one reference, ID 10000,
// to `payload`.
std::vector<uint8_t> Fork(const std::string& payload, int typeCount = 1, uint16_t typeListOffset = 28) {
  // Layout: the header's offsets, the data area at 256 (a four-byte length, then the payload),
  // then the map with its type list and reference list. For "IIMDATA" and one type the data area
  // is 4 + 7 = 11 bytes, the map starts at 267, the type list at 295 and the reference list at 295
  // + 2 + 8 = 305. The spare 64 bytes hold the map's fixed part and the reference.
  std::vector<uint8_t> f(256 + payload.size() + typeCount * 8 + 64, 0);
  // Resource forks are big-endian on every platform, so the bytes are written one by one, highest
  // first.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  auto put16 = [&](size_t at, uint16_t v) {
    f[at] = uint8_t(v >> 8);
    f[at + 1] = uint8_t(v);
  };
  const uint32_t dataOffset = 256, dataLength = uint32_t(4 + payload.size());
  const uint32_t mapOffset = dataOffset + dataLength;
  const uint32_t typeList = mapOffset + 28;
  const uint32_t refList = typeList + 2 + 8 * typeCount;
  const uint32_t mapLength = uint32_t(f.size() - mapOffset);
  put32(0, dataOffset);
  put32(4, mapOffset);
  put32(8, dataLength);
  put32(12, mapLength);
  put32(dataOffset, uint32_t(payload.size()));
  std::memcpy(&f[dataOffset + 4], payload.data(), payload.size());
  // The list itself stays 28 bytes into the map whatever this field says, so passing 20 makes the
  // offset disagree with the layout.
  put16(mapOffset + 24, typeListOffset);
  // The format stores counts less one: 0 here means one type, and the 0 in each entry below means
  // one reference.
  put16(mapOffset + 28, uint16_t(typeCount - 1));
  for (int i = 0; i < typeCount; ++i) {
    const size_t e = typeList + 2 + 8 * i;
    // ANPA comes last, so the parser has to walk past all the others; with 100 types, 99 TEXT
    // entries stand before it.
    put32(e, i == typeCount - 1 ? KIVFourCC("ANPA") : KIVFourCC("TEXT"));
    put16(e + 4, 0);
    // Counted from the start of the type list, not of the map: 10 when there is one type.
    put16(e + 6, uint16_t(refList - typeList));
  }
  put16(refList, 10000);
  // One attribute byte and a three-byte offset into the data area, all zero, since the payload is
  // the first item there.
  put32(refList + 4, 0);
  return f;
}

}  // namespace

TEST(MetadataLoad, ResourceForkParserFindsTheBlockAndRefusesBrokenForks) {
  // The cases mark the limits: 100 types are accepted and 101 refused with 10. A header whose
  // lengths are all zero is an empty fork, which gives 0 and no block, not an error.
  struct Case {
    const char* name;
    std::vector<uint8_t> fork;
    int status;
    bool found;
  } cases[] = {
      {"valid", Fork("IIMDATA"), 0, true},
      {"many types", Fork("IIMDATA", 100), 0, true},
      {"101 types", Fork("IIMDATA", 101), 10, false},
      {"type list at 20", Fork("IIMDATA", 1, 20), 10, false},
      {"header only", std::vector<uint8_t>(12, 0), 10, false},
      {"empty lengths", std::vector<uint8_t>(64, 0), 0, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(KIVParseResourceForkIPTC(c.fork.data(), c.fork.size(), &data, &length), c.status);
    EXPECT_EQ(data != nullptr, c.found);
    if (data) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), "IIMDATA");
    }
    std::free(data);
  }
  // Every truncation of a valid fork is refused or answered, never read past.
  const std::vector<uint8_t> whole = Fork("IIMDATA");
  for (size_t n = 0; n < whole.size(); ++n) {
    // Each cut is copied into a vector of exactly n bytes, so the parser gets no hidden bytes of
    // the whole fork behind the end it is told.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
    uint8_t* data = nullptr;
    uint32_t length = 0;
    const int status = KIVParseResourceForkIPTC(cut.data(), cut.size(), &data, &length);
    EXPECT_TRUE(status == 0 || status == 10) << n;
    std::free(data);
  }
}

TEST(MetadataLoad, ImageDateTimePrefersAValidDateCreated) {
  KIVLocalImageInfoRec rec;
  rec.captureDate.year = 2020;
  rec.captureDate.month = 1;
  rec.captureDate.day = 2;
  IPTCRec iptc;
  // Month 0 makes the IPTC date invalid, so the capture date of 2020 is used.
  iptc.dateCreated.month = 0;
  VTDateTime out;
  EXPECT_EQ(KIVGetImageDateTime(&rec, &iptc, &out), 0);
  EXPECT_EQ(out.year, 2020);
  iptc.dateCreated.year = 1999;
  iptc.dateCreated.month = 12;
  iptc.dateCreated.day = 31;
  iptc.dateCreated.hour = 23;
  KIVGetImageDateTime(&rec, &iptc, &out);
  EXPECT_EQ(out.year, 1999);
  EXPECT_EQ(out.hour, 23);
  // Year, day and hour still hold good values; the month alone, out of range at 13, is enough to
  // bring back the capture date.
  iptc.dateCreated.month = 13;
  KIVGetImageDateTime(&rec, &iptc, &out);
  EXPECT_EQ(out.year, 2020);
}
