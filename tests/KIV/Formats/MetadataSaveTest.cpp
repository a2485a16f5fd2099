/*
 * Saves, reloads and undoes captions through the KIV calls, with fake format modules behind them
 * and real files in temp folders. Start registers the module table and clears gWriter, the one
 * record the writing modules share. Describe then opens an image record, and a test passes it to
 * DoSaveIPTC, KIVSaveIPTCForImage or KIVUndoSaveIPTC before comparing file bytes, sidecar and
 * writer counts. A test calls Start first and sets up gWriter after it, since Start throws earlier
 * settings away. Records from Describe are closed with KIVCloseImage.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CameraCardVolume.h"
#include "tests/KIV/FakeModules.h"
#include "Foundation/FILEUtils.h"
#include "KIV/KIV.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/Formats/KIVMetadataSave.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "TestSupport.h"

namespace {

// The fake module's file writer: it keeps the bytes it replaced for its undo, and can
// be told to refuse (as a full disk would) without touching the file.
struct FakeWriter {
  // What CanUpdate answers. Raw saves depend on it: with false the module is not asked to write
  // and the edit goes to the sidecar.
  bool canUpdate = true;
  // Nonzero makes Update return this code before it reads or writes the file.
  int updateStatus = 0;
  // Counts refused calls too, so zero means the library never asked the module to write.
  int updates = 0;
  // The XMP bytes given to the latest Update, or empty when it was given a null pointer.
  std::string packetHandedIn;
  // One level of undo: a later successful Update replaces these bytes with the file as it stood
  // just before that call.
  std::string previousBytes;
  int undos = 0;
  bool undoFlag = false;
};
FakeWriter gWriter;

int Open(KIVPrefs*, KIVImageInfoRec*) { return 0; }
int Close(KIVImageInfoRec*) { return 0; }
int GetInfo(KIVPrefs*, KIVImageInfoRec*, VTFILE*) { return 0; }
// Neither kind is reported, so a caption that a test reads back has to come from a sidecar, not
// from the fake image file.
int HaveIPTC(KIVPrefs*, KIVImageInfoRec*, bool* iim, bool* xmp) {
  *iim = *xmp = false;
  return 0;
}
int CanUpdate(KIVPrefs*, KIVImageInfoRec*, bool* can) {
  *can = gWriter.canUpdate;
  return 0;
}
// Appends a marker to the whole file instead of editing a real format. A file holding "raw" saved
// with the byline "Ana Novák" becomes "raw|by:Ana Novák", and a second save would append a second
// marker.
int Update(KIVPrefs*, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t* xmp, uint32_t length) {
  ++gWriter.updates;
  gWriter.packetHandedIn = xmp ? std::string(reinterpret_cast<const char*>(xmp), length) : "";
  // The count and the packet are recorded above this return, so a test can still see a refused
  // call.
  if (gWriter.updateStatus) return gWriter.updateStatus;
  const std::string path = rec->GetFullPath();
  gWriter.previousBytes = sktest::ReadFile(path);
  sktest::WriteFile(path, gWriter.previousBytes + "|by:" + iptc->byline);
  return 0;
}
// The kept bytes are not cleared afterwards, so undoing twice writes the same content twice and
// both calls succeed.
int Undo(KIVPrefs*, KIVImageInfoRec* rec, bool flag) {
  ++gWriter.undos;
  gWriter.undoFlag = flag;
  sktest::WriteFile(rec->GetFullPath(), gWriter.previousBytes);
  return 0;
}

// A registration function is not told which slot it fills, so each slot needs a function of its
// own; the template argument carries the row number to KIVFillPluginInfoRow.
template <int I>
int RegisterWriting(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  KIVFillPluginInfoRow(I, info);
  procs->InitPlugin = KIVPluginGenericInit;
  procs->OpenImage = Open;
  procs->GetImageInfo = GetInfo;
  procs->CloseImage = Close;
  procs->HaveIPTC = HaveIPTC;
  procs->CanUpdateIPTC = CanUpdate;
  procs->UpdateIPTC = Update;
  procs->UndoSaveIPTC = Undo;
  return 0;
}

// JPEG (in the file), QuickTime (sidecar only), NEF (raw with sidecar).
void Start() {
  // Static storage keeps the table alive after Start returns, so the pointer handed to the library
  // stays valid through the later tests. The lambda builds it only on the first call.
  static std::array<KIVPluginRegisterFn, kKIVModuleCount> table = [] {
    std::array<KIVPluginRegisterFn, kKIVModuleCount> t{};
    // Each slot gets its plain fake first; the three assignments below then replace the ones that
    // must be able to write.
    for (int i = 0; i < kKIVModuleCount; ++i) t[i] = fake::kTable[i];
    t[0] = RegisterWriting<0>;
    t[9] = RegisterWriting<9>;
    t[13] = RegisterWriting<13>;
    return t;
  }();
  KIVSetRegistrationFunctions(table.data(), kKIVModuleCount);
  ASSERT_EQ(KIVInit(), 0);
  // Clears counts, status and kept bytes left by the test before, as the writer is global.
  gWriter = FakeWriter();
}

// The array reference accepts only a literal of four characters plus its terminator, so a type
// code of the wrong length does not compile. The result is null when no description could be made,
// and callers check for that before use.
KIVImageInfoRec* Describe(const std::string& path, const char (&type)[5]) {
  KIVImageInfoRec* rec = nullptr;
  EXPECT_EQ(KIVGetDescription(nullptr, path.c_str(), KIVFourCC(type), &rec), 0);
  if (rec) {
    EXPECT_EQ(KIVGetImageInfo(nullptr, rec, 1), 0);
  }
  return rec;
}

// The byline holds a letter outside ASCII, so a round trip also shows that UTF-8 survives. The
// keywords are two items joined by the library's own separator.
IPTCRec Caption() {
  IPTCRec r;
  r.byline = "Ana Novák";
  r.caption = "Harbour at dawn";
  r.city = "Split";
  r.headline = "Fishing boats";
  r.keywords = std::string("boat") + IPTCGetFieldSeparator() + "harbour";
  return r;
}

// A sidecar with the byline "Older" for the raw at `path`, its file left alone; the
// fake writer starts afresh.
bool SaveOlderSidecar(const std::string& path) {
  KIVImageInfoRec* first = Describe(path, "NNEF");
  if (!first) return false;
  IPTCRec older;
  older.byline = "Older";
  KIVPrefs sidecarOnly;
  // Sends the edit to the sidecar alone, so the raw file keeps the bytes the test gave it.
  sidecarOnly.rawDontUpdateEmbedded = true;
  const bool saved = DoSaveIPTC(first, &sidecarOnly, nullptr, &older, false, false) == 0;
  // The caller opens a record of its own afterwards, which then finds the sidecar already on disk.
  KIVCloseImage(&first);
  // This also puts canUpdate back to true, so a test that wants a refusing module has to say so
  // after calling this helper.
  gWriter = FakeWriter();
  return saved;
}

}  // namespace

TEST(MetadataSave, SidecarWrittenForARecordReadsBackEqualAndExiftoolAgrees) {
  Start();
  const std::string folder = sktest::MakeTempDir("mov");
  const std::string path = folder + "/clip.mov";
  sktest::WriteFile(path, "movie");
  KIVImageInfoRec* rec = Describe(path, "MooV");
  ASSERT_NE(rec, nullptr);
  // Checked before the save, so that the same flag being true afterwards can be put down to the
  // save.
  EXPECT_FALSE(rec->hasXMPSidecar);
  IPTCRec saved = Caption();
  ASSERT_EQ(KIVSaveIPTCForImage(nullptr, rec, &saved, false, false), 0);
  EXPECT_EQ(gWriter.updates, 0);  // sidecar only: the movie itself is not written
  EXPECT_EQ(sktest::ReadFile(path), "movie");
  EXPECT_TRUE(rec->hasXMPSidecar);
  const std::string sidecar = folder + "/clip.XMP";
  ASSERT_EQ(KIVGetXMPSidecarPath(rec, nullptr), sidecar);

  // A separate, empty record receives the load, so the matches below cannot be values left over
  // from the saved one.
  IPTCRec loaded;
  ASSERT_EQ(KIVLoadIPTC(nullptr, rec, &loaded, false, nullptr), 0);
  EXPECT_EQ(loaded.byline, saved.byline);
  EXPECT_EQ(loaded.caption, saved.caption);
  EXPECT_EQ(loaded.city, saved.city);
  EXPECT_EQ(loaded.headline, saved.headline);
  std::vector<std::string> savedWords, loadedWords;
  // Keywords are compared as split lists, which keeps the check independent of how the joined
  // string is laid out.
  IPTCGetRepeatableItemsAsVector(saved.keywords, savedWords);
  IPTCGetRepeatableItemsAsVector(loaded.keywords, loadedWords);
  EXPECT_EQ(loadedWords, savedWords);

  // exiftool prints bare values with -s3, and with -f a line holding "-" for a missing tag, so a
  // lost field shows in its own place instead of shifting the lines after it. List items come out
  // joined by a comma and a space.
  const sktest::RunResult r = sktest::Run({"exiftool", "-s3", "-f", "-XMP-dc:Creator", "-XMP-dc:Description",
                                           "-XMP-photoshop:City", "-XMP-photoshop:Headline", "-XMP-dc:Subject",
                                           sidecar});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Ana Novák\nHarbour at dawn\nSplit\nFishing boats\nboat, harbour\n");

  // A second save rewrites the sidecar and keeps what other programs put there.
  std::string text = sktest::ReadFile(sidecar);
  // A property in a namespace the library does not know. It goes in just before the closing tag of
  // rdf:RDF, which keeps the packet well formed.
  const std::string foreign = "<rdf:Description rdf:about='' xmlns:other='http://example.com/other/'"
                              " other:Note='kept'/>";
  text.insert(text.find("</rdf:RDF>"), foreign);
  sktest::WriteFile(sidecar, text);
  // One changed field shows that the sidecar really was rewritten; the foreign note shows that the
  // rewrite merged with the old packet and did not replace it.
  saved.city = "Hvar";
  ASSERT_EQ(KIVSaveIPTCForImage(nullptr, rec, &saved, false, false), 0);
  IPTCRec again;
  ASSERT_EQ(KIVLoadIPTC(nullptr, rec, &again, false, nullptr), 0);
  EXPECT_EQ(again.city, "Hvar");
  EXPECT_NE(sktest::ReadFile(sidecar).find("kept"), std::string::npos);
  KIVCloseImage(&rec);
}

TEST(MetadataSave, MalformedSidecarIsLeftByteIdenticalWithAClearStatus) {
  Start();
  const std::string folder = sktest::MakeTempDir("bad");
  sktest::WriteFile(folder + "/clip.mov", "movie");
  // The text stops inside the start tag of rdf:RDF, so it cannot be parsed and there is nothing to
  // merge the new values into.
  const std::string broken = "<?xpacket begin=''?><x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF";
  sktest::WriteFile(folder + "/clip.XMP", broken);
  KIVImageInfoRec* rec = Describe(folder + "/clip.mov", "MooV");
  ASSERT_NE(rec, nullptr);
  IPTCRec saved = Caption();
  EXPECT_EQ(DoSaveIPTC(rec, nullptr, nullptr, &saved, false, false), 10);
  EXPECT_EQ(sktest::ReadFile(folder + "/clip.XMP"), broken);
  KIVCloseImage(&rec);
}

TEST(MetadataSave, RawSaveFollowsTheSidecarAndEmbeddedSettings) {
  // The sidecar is written when adding one is allowed, when one exists already, or when the raw
  // file cannot take the edit. The last row shows that third rule: addSidecar is false, yet the
  // module refuses, so a sidecar appears with no update made. The third row shows the second:
  // adding is off, but the existing sidecar is still brought up to date.
  struct Case {
    const char* name;
    bool canUpdate, addSidecar, dontUpdateEmbedded, hasSidecar;
    int updates;
    bool sidecarAfter;
  } cases[] = {
      {"defaults, no sidecar", true, true, false, false, 1, true},
      {"no new sidecar", true, false, false, false, 1, false},
      {"existing sidecar kept up to date", true, false, false, true, 1, true},
      {"never the raw file", true, true, true, false, 0, true},
      {"module cannot update", false, false, false, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs for each row, so counts and settings do not carry over from the row before.
    Start();
    gWriter.canUpdate = c.canUpdate;
    const std::string folder = sktest::MakeTempDir("raw");
    const std::string path = folder + "/DSC_0002.NEF";
    sktest::WriteFile(path, "raw");
    if (c.hasSidecar) {
      ASSERT_TRUE(SaveOlderSidecar(path));
    }
    KIVImageInfoRec* rec = Describe(path, "NNEF");
    ASSERT_NE(rec, nullptr);
    KIVPrefs prefs;
    prefs.rawAddXMPSidecar = c.addSidecar;
    prefs.rawDontUpdateEmbedded = c.dontUpdateEmbedded;
    IPTCRec saved = Caption();
    EXPECT_EQ(DoSaveIPTC(rec, &prefs, nullptr, &saved, false, false), 0);
    EXPECT_EQ(gWriter.updates, c.updates);
    EXPECT_EQ(access((folder + "/DSC_0002.XMP").c_str(), F_OK) == 0, c.sidecarAfter);
    EXPECT_EQ(rec->hasXMPSidecar, c.sidecarAfter);
    // The packet handed to the module still contains the sidecar's earlier byline. The new byline
    // reaches the module through the IPTCRec argument.
    if (c.hasSidecar) {
      EXPECT_NE(gWriter.packetHandedIn.find("Older"), std::string::npos);
    }
    if (c.sidecarAfter) {
      IPTCRec loaded;
      ASSERT_EQ(KIVLoadIPTC(&prefs, rec, &loaded, false, nullptr), 0);
      EXPECT_EQ(loaded.byline, saved.byline);
    }
    KIVCloseImage(&rec);
  }
}

// A raw whose caption was read from its own IIM gets a first sidecar holding the
// whole record, not only the field the user changed: programs that read the sidecar
// first would otherwise lose the caption.
TEST(MetadataSave, NewSidecarCarriesTheWholeRecord) {
  Start();
  const std::string folder = sktest::MakeTempDir("raw");
  const std::string path = folder + "/DSC_0003.NEF";
  sktest::WriteFile(path, "raw");
  KIVImageInfoRec* rec = Describe(path, "NNEF");
  ASSERT_NE(rec, nullptr);
  IPTCRec read = Caption();
  // The record already there is released first, as the next line puts another in its place. The
  // new one is attached together with its disposer, so the image record can free it.
  IPTCDisposeRecord(&rec->iptc);
  rec->AttachIPTC(IPTCNewRecord(&read), IPTCDisposeRecord);
  IPTCRec saved = Caption();
  // The only difference from the attached record: "harbour" is gone and the other fields are
  // unchanged.
  saved.keywords = "boat";
  KIVPrefs prefs;
  EXPECT_EQ(DoSaveIPTC(rec, &prefs, nullptr, &saved, false, false), 0);
  const std::string sidecar = sktest::ReadFile(folder + "/DSC_0003.XMP");
  for (const char* text : {"Harbour at dawn", "Fishing boats", "Split", "boat"})
    EXPECT_NE(sidecar.find(text), std::string::npos) << text << " missing from\n" << sidecar;
  // The search is for lower case text that ends an element. The caption "Harbour at dawn" does not
  // match, having a capital and a space after the word.
  EXPECT_EQ(sidecar.find("harbour<"), std::string::npos) << "the removed keyword stays out";
  KIVCloseImage(&rec);
}

TEST(MetadataSave, FailedFileUpdateKeepsTheOldBytesAndItsCode) {
  Start();
  const std::string folder = sktest::MakeTempDir("fail");
  const std::string path = folder + "/photo.jpg";
  // The length is 2 marker bytes, 16 of text with its spaces, and 2 marker bytes.
  const std::string original = std::string("\xFF\xD8 original bytes \xFF\xD9", 20);
  sktest::WriteFile(path, original);
  KIVImageInfoRec* rec = Describe(path, "JPEG");
  ASSERT_NE(rec, nullptr);
  gWriter.updateStatus = 5;
  IPTCRec saved = Caption();
  // The module's own code comes back unchanged, not turned into a general error.
  EXPECT_EQ(DoSaveIPTC(rec, nullptr, nullptr, &saved, false, false), 5);
  EXPECT_EQ(sktest::ReadFile(path), original);
  EXPECT_NE(access((folder + "/photo.XMP").c_str(), F_OK), 0);  // a JPEG gets no new sidecar

  // Saving into a copied file by path: the record is made for the call.
  gWriter.updateStatus = 0;
  EXPECT_EQ(DoSaveIPTC(nullptr, nullptr, path.c_str(), &saved, false, false), 0);
  // A single marker follows the original bytes, so the refused attempt above added nothing.
  EXPECT_EQ(sktest::ReadFile(path), original + "|by:Ana Novák");
  // With neither a record nor a path there is nothing to save into; the next call has a record but
  // no caption. Both answer 1.
  EXPECT_EQ(DoSaveIPTC(nullptr, nullptr, nullptr, &saved, false, false), 1);
  EXPECT_EQ(DoSaveIPTC(rec, nullptr, nullptr, nullptr, false, false), 1);
  KIVCloseImage(&rec);
}

// The raw file took the edit but its sidecar could not be written (a full disk): the
// save fails, since the sidecar, read first, still holds the old values.
TEST(MetadataSave, ASidecarThatCannotBeWrittenFailsTheSaveEvenAfterTheFileUpdate) {
  Start();
  const std::string folder = sktest::MakeTempDir("rawfail");
  const std::string path = folder + "/DSC_0004.NEF";
  sktest::WriteFile(path, "raw");
  ASSERT_TRUE(SaveOlderSidecar(path));
  const std::string sidecar = sktest::ReadFile(folder + "/DSC_0004.XMP");
  KIVImageInfoRec* rec = Describe(path, "NNEF");
  ASSERT_NE(rec, nullptr);
  IPTCRec saved = Caption();
  KIVPrefs prefs;
  // Installed only now, because saving the older sidecar above needs writes that work.
  FILESetWriteFunctionForTesting(sktest::FailingWrite);
  EXPECT_EQ(DoSaveIPTC(rec, &prefs, nullptr, &saved, false, false), kKIVFileError);
  // The check above is an EXPECT, so this line runs even when it fails and later tests get normal
  // writing back.
  FILESetWriteFunctionForTesting(nullptr);
  // The raw file is updated before the sidecar, so the module has done its work by the time the
  // sidecar write fails.
  EXPECT_EQ(gWriter.updates, 1);
  EXPECT_EQ(sktest::ReadFile(folder + "/DSC_0004.XMP"), sidecar);
  KIVCloseImage(&rec);
}

TEST(MetadataSave, UndoRestoresTheExactPreviousBytes) {
  Start();
  const std::string folder = sktest::MakeTempDir("undo");
  const std::string path = folder + "/DSC_0003.NEF";
  // The 12 bytes are "raw", a NUL, "bytes", two control bytes and the literal's closing NUL.
  // Without a length the string would end after "raw" and the test would not cover binary content.
  const std::string original("raw\0bytes\x01\x02", 12);
  sktest::WriteFile(path, original);
  KIVImageInfoRec* rec = Describe(path, "NNEF");
  ASSERT_NE(rec, nullptr);
  IPTCRec saved = Caption();
  ASSERT_EQ(DoSaveIPTC(rec, nullptr, nullptr, &saved, false, false), 0);
  // Without a real change here, the comparison after the undo would prove nothing.
  ASSERT_NE(sktest::ReadFile(path), original);
  for (bool updateSidecar : {false, true}) {
    SCOPED_TRACE(updateSidecar);
    EXPECT_EQ(KIVUndoSaveIPTC(nullptr, rec, updateSidecar), 0);
    EXPECT_EQ(sktest::ReadFile(path), original);
    // The module gets the opposite of what the caller passed: asking for the sidecar to be updated
    // hands it false.
    EXPECT_EQ(gWriter.undoFlag, !updateSidecar);
  }
  EXPECT_EQ(gWriter.undos, 2);
  KIVCloseImage(&rec);

  // Only raw files have a save to undo.
  sktest::WriteFile(folder + "/photo.jpg", "jpeg");
  KIVImageInfoRec* jpeg = Describe(folder + "/photo.jpg", "JPEG");
  gWriter.undos = 0;
  // Undo on a JPEG succeeds without reaching the module; only a null record is an error.
  EXPECT_EQ(KIVUndoSaveIPTC(nullptr, jpeg, true), 0);
  EXPECT_EQ(gWriter.undos, 0);
  EXPECT_EQ(KIVUndoSaveIPTC(nullptr, nullptr, true), 1);
  KIVCloseImage(&jpeg);
}

// A folder the library may not change: the save answers so, the file and the record
// stay as they were (the record is to show what the file holds). As root a read-only
// folder stops nothing, so a protected camera card stands for it there.
TEST(MetadataSave, AFolderThatMayNotBeChangedRefusesTheSaveAndKeepsFileAndRecord) {
  Start();
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only folder" : "camera card");
    if (readOnly && geteuid() == 0) continue;
    const std::string folder = sktest::MakeTempDir("ro");
    const std::string path = folder + "/photo.jpg";
    sktest::WriteFile(path, "jpeg");
    const std::string rawPath = folder + "/DSC_0005.NEF";
    sktest::WriteFile(rawPath, "raw");
    // All files and folders are made, and both records opened, before the folder is closed to
    // changes.
    mkdir((folder + "/DCIM").c_str(), 0755);
    KIVImageInfoRec* rec = Describe(path, "JPEG");
    ASSERT_NE(rec, nullptr);
    KIVImageInfoRec* raw = Describe(rawPath, "NNEF");
    ASSERT_NE(raw, nullptr);
    sktest::CameraCard card(folder + "/");
    // Held by pointer so that the card can be taken away before the final checks, and also goes
    // away if an ASSERT leaves the test early.
    std::unique_ptr<sktest::CameraCardInstalled> installed;
    if (readOnly)
      ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    else
      installed = std::make_unique<sktest::CameraCardInstalled>(card);
    // Start ran once, before the loop, so the count is cleared for each pass.
    gWriter.updates = 0;
    IPTCRec saved = Caption();
    EXPECT_EQ(DoSaveIPTC(rec, nullptr, nullptr, &saved, false, false), kKIVFolderNotModifiable);
    EXPECT_EQ(KIVSaveIPTCForImage(nullptr, rec, &saved, true, true), kKIVFolderNotModifiable);
    EXPECT_EQ(DoSaveIPTC(nullptr, nullptr, path.c_str(), &saved, false, false), kKIVFolderNotModifiable);
    EXPECT_EQ(gWriter.updates, 0);
    // Reverting a raw file reaches neither its sidecar nor the file.
    for (const bool updateSidecar : {false, true})
      EXPECT_EQ(KIVUndoSaveIPTC(nullptr, raw, updateSidecar), kKIVFolderNotModifiable);
    EXPECT_EQ(gWriter.undos, 0);
    installed.reset();
    // Write permission comes back before the checks, so the temp folder can be cleaned up later.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(sktest::ReadFile(path), "jpeg");
    EXPECT_EQ(sktest::ReadFile(rawPath), "raw");
    EXPECT_NE(access((folder + "/DSC_0005.XMP").c_str(), F_OK), 0);
    IPTCRec loaded;
    EXPECT_EQ(KIVLoadIPTC(nullptr, rec, &loaded, false, nullptr), 0);
    // The refused caption must not linger in the open record, which would then show text the file
    // does not hold.
    EXPECT_EQ(loaded.caption, "");
    KIVCloseImage(&rec);
    KIVCloseImage(&raw);
  }
}

TEST(MetadataSave, CanAndWillUpdateAnswerByTypeAndSettings) {
  Start();
  const std::string folder = sktest::MakeTempDir("ask");
  sktest::WriteFile(folder + "/a.jpg", "jpeg");
  sktest::WriteFile(folder + "/b.nef", "raw");
  KIVImageInfoRec* jpeg = Describe(folder + "/a.jpg", "JPEG");
  KIVImageInfoRec* raw = Describe(folder + "/b.nef", "NNEF");
  ASSERT_TRUE(jpeg && raw);
  // For a JPEG both answers follow the module. A raw can be updated even when the module refuses,
  // since a sidecar can take the edit; whether the raw file itself will be written needs both the
  // module's consent and rawAddIPTC.
  struct Case {
    KIVImageInfoRec* rec;
    bool canUpdate, rawAddIPTC;
    bool can, will;
  } cases[] = {
      {jpeg, true, false, true, true},  {jpeg, false, false, false, false},
      {raw, false, true, true, false},  {raw, true, false, true, false},
      {raw, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.rec == jpeg ? "jpeg" : "raw") << c.canUpdate << c.rawAddIPTC);
    gWriter.canUpdate = c.canUpdate;
    KIVPrefs prefs;
    prefs.rawAddIPTC = c.rawAddIPTC;
    // Starting from the opposite of the expected answer makes a call that never sets its output
    // fail.
    bool can = !c.can, will = !c.will;
    EXPECT_EQ(KIVCanUpdateIPTC(&prefs, c.rec, &can), 0);
    EXPECT_EQ(can, c.can);
    EXPECT_EQ(KIVWillUpdateIPTC(&prefs, c.rec, &will), 0);
    EXPECT_EQ(will, c.will);
  }
  bool out = false;
  EXPECT_EQ(KIVCanUpdateIPTC(nullptr, nullptr, &out), 1);
  EXPECT_EQ(KIVWillUpdateIPTC(nullptr, jpeg, nullptr), 1);
  KIVCloseImage(&jpeg);
  KIVCloseImage(&raw);
}
