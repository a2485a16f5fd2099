// Each tool over real photo copies, checked with exiftool: what changes, what stays
// byte for byte, the messages and the stored settings.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BatchTools/DeleteMetadataDialog.h"
#include "BatchTools/EmbedICCProfileDialog.h"
#include "BatchTools/MaskUnmaskDialog.h"
#include "BatchTools/RemapRatingToColorClassDialog.h"
#include "BatchTools/RevertRawFiles.h"
#include "BatchTools/SetDPIDialog.h"
#include "BatchTools/UpdateIptcXmpDialog.h"
#include "Document/SKDocAccess.h"
#include "Foundation/XMLDocument.h"
#include "Metadata/IPTCRec.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/SettingsStore.h"
#include "tests/BatchTools/BatchToolFixture.h"

namespace sktest {
namespace {

// The file without its APP2 (ICC) segments, up to the image data.
std::string WithoutAPP2(const std::string& jpeg) {
  // Keeps the two bytes of the start marker, which has no length field. The walk over the segments
  // begins right after it.
  std::string out = jpeg.substr(0, 2);
  size_t i = 2;
  // A segment header takes four bytes, two for the marker and two for the length, so the loop
  // stops when fewer are left or when the next byte does not begin a marker.
  while (i + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[i]) == 0xFF) {
    const unsigned char marker = static_cast<unsigned char>(jpeg[i + 1]);
    // Start of scan: compressed image data follows it and cannot be walked by segment lengths.
    // Everything from here on is copied as it is after the loop.
    if (marker == 0xDA) break;
    // The length is big-endian and counts its own two bytes but not the marker. For FF E2 00 10 it
    // is 16, so the segment takes 18 bytes and i moves on by 18. The casts keep bytes of 0x80 and
    // above from turning negative.
    const size_t length = (static_cast<unsigned char>(jpeg[i + 2]) << 8) | static_cast<unsigned char>(jpeg[i + 3]);
    if (marker != 0xE2) out += jpeg.substr(i, length + 2);
    i += length + 2;
  }
  // A last segment that claims more bytes than the file has would leave i past the end, where
  // substr throws. With min the tail is simply empty.
  return out + jpeg.substr(std::min(i, jpeg.size()));
}

class BatchToolsTest : public BatchToolFixture {};

TEST(SetDPIResolutionTest, ParsesLikeTheFieldAndRefusesOutOfRange) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"", true, 240},       {"abc", true, 240},    {"300 px", true, 300}, {"  72", true, 72},
               {"40000", true, 40000}, {"65535", true, 65535}, {"0", false, 0},       {"70000", false, 0},
               {"-5", false, 0},       {"99999999999999", false, 0}};
  // Leading spaces and trailing text are passed over, so "300 px" gives 300, and a text without a
  // number gives the default 240. A number outside 1 to 65535 is refused and never clamped: 65535
  // passes and 70000 does not.
  for (const Case& c : cases) {
    // -1 is not an expected result in the table, so a parse that reports success without writing
    // the value is caught.
    int value = -1;
    std::string error;
    EXPECT_EQ(ParseSetDPIResolution(c.text, &value, &error), c.ok) << c.text;
    // The value is compared only after a success and the message only after a refusal; what the
    // other one holds is left open.
    if (c.ok) EXPECT_EQ(value, c.value) << c.text;
    else
      EXPECT_EQ(error, "The resolution must be between 1 and 65535.") << c.text;
  }
}

TEST_F(BatchToolsTest, SetDPIWritesInchesOrCentimetresAsExiftoolReads) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  CSKDoc* doc = MakeDocument({"a.jpg=jpeg/exif/Canon_EOS_350D.jpg"});
  SK_SKIP_WITHOUT_TESTDATA(std::string(doc ? "x" : ""));
  struct Case {
    const char* text;
    bool inch;
    const char* shown;
  } cases[] = {{"300 px", true, "300\ninches\n"}, {"40000", false, "40000\ncm\n"}, {"abc", true, "240\ninches\n"}};
  // All rounds work on the same file, and each expects something other than what the round before
  // left: 300 per inch, then 40000 per cm, then 240 per inch, the default that "abc" falls back
  // to.
  for (const Case& c : cases) {
    GetFileHandlingSettings().pixelsPerInch = c.inch;
    CSetDPIDialog dialog(SettingsStore::Current(), &host);
    // The selection has to be in place before OnInitDialog and OnOK, because it stands in for the
    // photos a user would have selected.
    dialog.m_presetSelection = All(doc);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.m_resolutionUnitsStatic.text, c.inch ? "pixels per inch" : "pixels per cm");
    // Set after OnInitDialog, which fills the field itself, as the "240" expected in the refused
    // dialog below shows.
    dialog.m_resolutionEdit.text = c.text;
    dialog.OnOK();
    EXPECT_EQ(dialog.m_lastResult, 0) << c.text;
    EXPECT_EQ(ExiftoolValues(folder + "a.jpg", {"XResolution", "ResolutionUnit"}), c.shown) << c.text;
  }
  GetFileHandlingSettings().pixelsPerInch = true;
  // 0 is refused with the message, nothing runs and the setting stays.
  const std::string before = ReadFile(folder + "a.jpg");
  CSetDPIDialog refused(SettingsStore::Current(), &host);
  refused.m_presetSelection = All(doc);
  refused.OnInitDialog();
  // 240 is both the default and what the last round used, so the field shows it either way.
  EXPECT_EQ(refused.m_resolutionEdit.text, "240");
  refused.m_resolutionEdit.text = "0";
  refused.OnOK();
  // A refused input gives -1, unlike the 0 of a completed run. The byte comparison below shows
  // that the file was not even rewritten with equal values.
  EXPECT_EQ(refused.m_lastResult, -1);
  EXPECT_EQ(host.messages.back(), "The resolution must be between 1 and 65535.");
  EXPECT_EQ(ReadFile(folder + "a.jpg"), before);
}

// The unit comes from the group the dialog is given, at opening and at OK, whatever
// the current store says; the current store keeps its unit.
TEST_F(BatchToolsTest, SetDPITakesTheUnitOfTheGroupItIsGiven) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  CSKDoc* doc = MakeDocument({"a.jpg=jpeg/exif/Canon_EOS_350D.jpg"});
  SK_SKIP_WITHOUT_TESTDATA(std::string(doc ? "x" : ""));
  // Kept so that the last line can put it back. Nothing after this point leaves the test early,
  // since it uses only EXPECT checks.
  const bool liveUnit = GetFileHandlingSettings().pixelsPerInch;
  SettingsStore own;
  const struct {
    bool inch;
    const char* shown;
  } cases[] = {{true, "300\ninches\n"}, {false, "300\ncm\n"}};
  for (const auto& c : cases) {
    own.fileHandling.pixelsPerInch = c.inch;
    // The two stores hold opposite units on purpose. With the given store on inches and the
    // current one on centimetres, a dialog that read the wrong one would show "pixels per cm" or
    // write cm, and fail below.
    GetFileHandlingSettings().pixelsPerInch = !c.inch;
    CSetDPIDialog dialog(own, &host);
    dialog.m_presetSelection = All(doc);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.m_resolutionUnitsStatic.text, c.inch ? "pixels per inch" : "pixels per cm");
    dialog.m_resolutionEdit.text = "300";
    dialog.OnOK();
    EXPECT_EQ(dialog.m_lastResult, 0) << c.inch;
    EXPECT_EQ(ExiftoolValues(folder + "a.jpg", {"XResolution", "ResolutionUnit"}), c.shown) << c.inch;
    // Still the opposite of the given store's unit, so the run did not copy its unit over the
    // current one.
    EXPECT_EQ(GetFileHandlingSettings().pixelsPerInch, !c.inch);
  }
  GetFileHandlingSettings().pixelsPerInch = liveUnit;
}

// A failure on the third of five: the first two are changed, the last two are not.
TEST_F(BatchToolsTest, SetDPIStopsAtTheFailedPhoto) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  std::vector<std::string> names;
  for (int i = 1; i <= 5; ++i) names.push_back(std::to_string(i) + ".jpg=jpeg/exif/Canon_EOS_350D.jpg");
  CSKDoc* doc = MakeDocument(names);
  SK_SKIP_WITHOUT_TESTDATA(std::string(doc ? "x" : ""));
  // Taken while all five files exist, so the run still counts five photos when it finds that the
  // third has gone.
  BatchSelection selection = All(doc);
  std::filesystem::remove(folder + "3.jpg");
  CSetDPIDialog dialog(SettingsStore::Current(), &host);
  dialog.m_presetSelection = selection;
  dialog.OnInitDialog();
  dialog.m_resolutionEdit.text = "300";
  dialog.OnOK();
  EXPECT_EQ(dialog.m_lastResult, kBatchItemFailed);
  // The error, then every photo it left with the reason.
  EXPECT_EQ(host.messages, (std::vector<std::string>{
                               "There were errors during the Set DPI operation.",
                               "3 of 5 photos were left unchanged:\n\n3.jpg: the file is no longer there\n\n"
                               "4.jpg: not reached: the run stopped at an earlier photo's error\n\n"
                               "5.jpg: not reached: the run stopped at an earlier photo's error"}));
  for (const char* name : {"1.jpg", "2.jpg"}) EXPECT_EQ(ExiftoolValue(folder + name, "XResolution"), "300") << name;
  // 72 is the value the sample photo comes with, so finding it here means that the run never wrote
  // to these two.
  for (const char* name : {"4.jpg", "5.jpg"}) EXPECT_EQ(ExiftoolValue(folder + name, "XResolution"), "72") << name;
}

TEST_F(BatchToolsTest, EmbedICCChangesOnlyTheJPEGsAndOnlyTheirProfile) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  CSKDoc* doc = MakeDocument({"a.nef=raw/nikon/Nikon_D70_stub.nef", "b.jpg=jpeg/exif/Canon_EOS_350D.jpg"});
  SK_SKIP_WITHOUT_TESTDATA(std::string(doc ? "x" : ""));
  const std::string raw = ReadFile(folder + "a.nef"), jpeg = ReadFile(folder + "b.jpg");
  // Each call opens a new dialog, so nothing but the files and the stored settings carries over
  // between runs. The controls are set after OnInitDialog so that stored choices do not decide the
  // run. Index 0 of m_useCustom stands for the built-in profiles and index 1 for a custom file.
  auto run = [&](int entry, bool replace) {
    CEmbedICCProfileDialog dialog(SettingsStore::Current(), &host);
    dialog.m_presetSelection = All(doc);
    dialog.OnInitDialog();
    dialog.m_useCustom.index = 0;
    dialog.m_predefinedProfileCombo.index = entry;
    dialog.m_replaceExistingCheckbox.checked = replace;
    dialog.OnOK();
    return dialog.Outcome();
  };
  EXPECT_EQ(run(1, false), 0);
  // The dialog closes although the raw was left alone: one photo was changed and none failed.
  EXPECT_EQ(host.ended, 1);
  EXPECT_EQ(host.messages.back(), std::string("1 of 2 photos were left unchanged:\n\na.nef: ") + kEmbedICCNotJPEG);
  EXPECT_EQ(ExiftoolValue(folder + "b.jpg", "ICC_Profile:ProfileDescription"), "Adobe RGB (1998)");
  EXPECT_EQ(ReadFile(folder + "a.nef"), raw);
  // An embedded profile lives in the APP2 segments, so the two files must be equal once those are
  // taken out. This would catch a run that also touched the EXIF data or recompressed the image.
  EXPECT_EQ(WithoutAPP2(ReadFile(folder + "b.jpg")), WithoutAPP2(jpeg));
  // The stored number is not the position in the list: entry 1 of the combo is saved as 3.
  EXPECT_EQ(CPreferences::GetPreferences()->GetInt("EmbedICCPredefinedType", 0), 3);

  // Replace off with a profile there: nothing changes, and nothing was needed; the
  // message names the photo and how to replace.
  const std::string embedded = ReadFile(folder + "b.jpg");
  // Reset so that the check below sees only whether this run closed the dialog, not the one
  // before.
  host.ended = 0;
  EXPECT_EQ(run(0, false), 0);
  EXPECT_EQ(host.messages.back(), std::string("2 of 2 photos were left unchanged:\n\na.nef: ") + kEmbedICCNotJPEG +
                                      "\n\nb.jpg: " + kEmbedICCHasProfile + "\n\n" + kEmbedICCReplaceHint);
  EXPECT_EQ(host.ended, 0) << "the dialog stays open";
  EXPECT_EQ(ReadFile(folder + "b.jpg"), embedded);
  // The same entry as in the run before, now with replacing on: the sRGB profile takes the place
  // of the Adobe RGB one.
  EXPECT_EQ(run(0, true), 0);
  EXPECT_NE(ExiftoolValue(folder + "b.jpg", "ICC_Profile:ProfileDescription").find("sRGB"), std::string::npos);

  // A masked profile: the photo needed a profile and did not get one.
  MaskUnmaskThread mask(All(doc), KIVPrefs::GetGlobalKIVPrefs(), true, false, false, false, true);
  // Masks the profile by running the tool's thread directly, without a dialog. It must succeed, or
  // the next run would meet an ordinary profile and replace it.
  ASSERT_EQ(RunBatchToolThread(mask), 0);
  const std::string masked = ReadFile(folder + "b.jpg");
  // Replacing is on, yet the masked profile stays. The result differs from the 0 of the earlier
  // runs, where a photo that was left alone counted as no problem.
  EXPECT_EQ(run(0, true), kBatchLeftUnchanged);
  EXPECT_NE(host.messages.back().find(std::string("b.jpg: ") + kEmbedICCHasMaskedProfile), std::string::npos)
      << host.messages.back();
  EXPECT_EQ(ReadFile(folder + "b.jpg"), masked);
}

TEST_F(BatchToolsTest, EmbedICCRefusesACustomFileThatIsNoProfile) {
  CSKDoc* doc = MakeDocument({"b.jpg"});
  ASSERT_NE(doc, nullptr);
  const std::string before = ReadFile(folder + "b.jpg");
  // The file exists and has some length, so it is its content that gets it refused, not a missing
  // or empty file.
  WriteFile(folder + "fake.icc", std::string(200, 'x'));
  CEmbedICCProfileDialog dialog(SettingsStore::Current(), &host);
  dialog.m_presetSelection = All(doc);
  dialog.OnInitDialog();
  dialog.m_customPath = folder + "fake.icc";
  dialog.m_useCustom.index = 1;
  dialog.OnOK();
  EXPECT_EQ(dialog.m_lastResult, 1);
  EXPECT_EQ(host.messages.back(), kEmbedICCErrors);
  EXPECT_EQ(ReadFile(folder + "b.jpg"), before);

  // A missing custom path opens the chooser with both cases of the suffixes;
  // cancelling it goes back to the built-in profile.
  dialog.m_customPath = folder + "gone.icc";
  dialog.m_useCustom.index = 1;
  dialog.OnBnClickedEmbedIccCustomRadio();
  // Exactly one chooser was opened in the whole test, so the OK with the existing file above did
  // not open one.
  ASSERT_EQ(host.filters.size(), 1u);
  EXPECT_NE(host.filters[0].find("*.icc"), std::string::npos);
  EXPECT_EQ(dialog.m_useCustom.index, 0);
}

TEST_F(BatchToolsTest, MaskThenUnmaskGivesBackTheSameXMP) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  CSKDoc* doc = MakeDocument({"x.jpg=jpeg/exif/SonyEricsson_U10i.jpg"});
  SK_SKIP_WITHOUT_TESTDATA(std::string(doc ? "x" : ""));
  const std::string packet = sktest::Run({"exiftool", "-b", "-XMP", folder + "x.jpg"}).out;
  // Without a packet to begin with, the empty output expected after masking would prove nothing.
  ASSERT_FALSE(packet.empty());
  // The order matters: the second round unmasks the very file that the first one masked.
  for (bool mask : {true, false}) {
    CMaskUnmaskDialog dialog(SettingsStore::Current(), &host);
    dialog.m_presetSelection = All(doc);
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.m_okButton.enabled);
    dialog.m_operationCombo.index = mask ? 0 : 1;
    dialog.m_applyToXMPCheckbox.checked = true;
    // Setting the checkbox's field does not enable the OK button by itself. The click handler does
    // that, so it has to be called after the change.
    dialog.OnBnClickedApplyToCheck();
    EXPECT_TRUE(dialog.m_okButton.enabled);
    dialog.OnOK();
    EXPECT_EQ(dialog.m_lastResult, 0);
    // While masked, exiftool finds no XMP at all. After unmasking, the packet must match the first
    // one byte for byte, including its padding.
    EXPECT_EQ(sktest::Run({"exiftool", "-b", "-XMP", folder + "x.jpg"}).out, mask ? "" : packet);
  }
  EXPECT_TRUE(host.questions.empty());
}

// The defaults over a table of photos: the old value decides; proxies are counted
// and left as they were.
TEST_F(BatchToolsTest, RemapsFollowTheOldValue) {
  CSKDoc* doc = MakeDocument({"a.jpg", "b.jpg", "c.jpg", "d.wav:RIFF"});
  ASSERT_NE(doc, nullptr);
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  const uint32_t a = CellOf(doc, "a.jpg"), b = CellOf(doc, "b.jpg"), c = CellOf(doc, "c.jpg");
  // Gives a photo its starting rating and colour class, in that order of arguments.
  auto set = [&](uint32_t cell, int rating, int colorClass) {
    SKDoc_SetItemRating(prefs, doc, cell, static_cast<int16_t>(rating), false);
    SKDoc_SetItemColorClass(prefs, doc, cell, static_cast<int16_t>(colorClass));
  };
  set(a, 3, 7);
  set(b, 0, 2);
  set(c, 1, 2);
  // In the default map "054321" the position is the old rating and the digit the new class: a has
  // rating 3 and gets class 3, b has 0 and gets 0, c has 1 and gets 5. The classes set beforehand
  // play no part.
  CRemapRatingToColorClassDialog toClass(SettingsStore::Current(), &host);
  toClass.m_presetSelection = All(doc);
  toClass.OnInitDialog();
  toClass.OnOK();
  EXPECT_EQ(toClass.m_lastResult, 0);
  EXPECT_EQ(SKDoc_ItemColorClass(prefs, doc, a), 3);
  // By default the tool also sets a new rating, 0, once the old one has been used for the map.
  EXPECT_EQ(SKDoc_ItemRating(prefs, doc, a), 0);
  EXPECT_EQ(SKDoc_ItemColorClass(prefs, doc, b), 0);
  EXPECT_EQ(SKDoc_ItemColorClass(prefs, doc, c), 5);

  set(a, 1, 2);
  set(b, 4, 0);
  set(c, 2, 6);
  // In the default map "543210000" the position is the old class and the digit the new rating: a
  // has class 2 and gets 3, b has 0 and gets 5, c has 6 and gets 0.
  CRemapColorClassToRatingDialog toRating(SettingsStore::Current(), &host);
  toRating.m_presetSelection = All(doc);
  toRating.OnInitDialog();
  toRating.OnOK();
  EXPECT_EQ(SKDoc_ItemRating(prefs, doc, a), 3);
  EXPECT_EQ(SKDoc_ItemColorClass(prefs, doc, a), 0);
  EXPECT_EQ(SKDoc_ItemRating(prefs, doc, b), 5);
  EXPECT_EQ(SKDoc_ItemRating(prefs, doc, c), 0);
  EXPECT_EQ(ReadFile(folder + "d.wav"), "RIFF");

  // The values are saved with the photos: a new document over the folder reads them.
  CSKDoc reopened(SettingsStore::Current());
  ASSERT_TRUE(reopened.SetDocumentPath(folder));
  EXPECT_EQ(SKDoc_ItemRating(prefs, &reopened, CellOf(&reopened, "a.jpg")), 3);
}

TEST_F(BatchToolsTest, RemapSettingsFallBackAndSnapshotsKeepWhatTheyLack) {
  CPreferences* preferences = CPreferences::GetPreferences();
  // Both stored maps are unusable, the first for being too short and the second for the letter in
  // it. Each is replaced as a whole by its default, so position 5 of "054321" gives 1, and
  // position 4 of "543210000" gives 1.
  preferences->SetString("RemapRatingToCClassClasses", "05");
  preferences->SetString("RemapCCtoRatingRatings", "5432x0000");
  CRemapRatingToColorClassDialog toClass(SettingsStore::Current(), &host);
  toClass.OnInitDialog();
  EXPECT_EQ(toClass.m_mapCombos[1].index, 5);
  EXPECT_EQ(toClass.m_mapCombos[5].index, 1);
  CRemapColorClassToRatingDialog toRating(SettingsStore::Current(), &host);
  toRating.OnInitDialog();
  EXPECT_EQ(toRating.m_mapCombos[4].index, 1);
  // A text that is too long, here seven digits, comes back as the six-digit default too.
  EXPECT_EQ(ValidRatingToClassMap("0543219"), "054321");

  XMLDocument snapshot;
  toClass.m_setCombo.index = 4;
  ASSERT_TRUE(toClass.CaptureSnapshot(snapshot));
  std::string text;
  ASSERT_TRUE(snapshot.SaveToString(text));
  EXPECT_NE(text.find("<SetToRating>4</SetToRating>"), std::string::npos);
  // Without "SetToRating" the choice stays; another root changes nothing.
  XMLDocument partial;
  ASSERT_TRUE(partial.LoadFromString(
      "<RemapRatingToColorClassSettings><Remap1Star>8</Remap1Star><SetRatingChecked>0</SetRatingChecked>"
      "</RemapRatingToColorClassSettings>"));
  // Set to something other than the 4 captured above, so that the check below can tell a kept
  // choice from one taken over from the first snapshot.
  toClass.m_setCombo.index = 2;
  EXPECT_TRUE(toClass.ApplySnapshot(partial));
  EXPECT_EQ(toClass.m_mapCombos[1].index, 8);
  EXPECT_EQ(toClass.m_setCombo.index, 2);
  // The snapshot's SetRatingChecked of 0 turns the combo off, but the choice in it is kept.
  EXPECT_FALSE(toClass.m_setCombo.enabled);
  XMLDocument other;
  // The other remap tool uses the same element name, Remap1Star. Were the root not checked, map
  // entry 1 would become 3 instead of staying at 8.
  ASSERT_TRUE(other.LoadFromString("<RemapColorClassToRatingSettings><Remap1Star>3</Remap1Star>"
                                   "</RemapColorClassToRatingSettings>"));
  EXPECT_FALSE(toClass.ApplySnapshot(other));
  EXPECT_EQ(toClass.m_mapCombos[1].index, 8);
}

TEST_F(BatchToolsTest, DeleteMetadataRemovesTheChosenKinds) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  CSKDoc* doc = MakeDocument({"a.jpg=jpeg/exif/Canon_EOS_350D.jpg"});
  SK_SKIP_WITHOUT_TESTDATA(std::string(doc ? "x" : ""));
  // Writes both kinds of metadata into the copy first, and the check after it makes sure they are
  // there, so the empty output at the end is the tool's doing.
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Headline=Hello", "-XMP-dc:Title=World",
                 folder + "a.jpg"})
                .exitCode,
            0);
  ASSERT_FALSE(sktest::Run({"exiftool", "-s", "-IPTC:all", "-XMP:all", folder + "a.jpg"}).out.empty());
  const std::string model = ExiftoolValue(folder + "a.jpg", "Model");
  DeleteMetadataDialog dialog(SettingsStore::Current(), &host);
  dialog.m_presetSelection = All(doc);
  dialog.OnInitDialog();
  EXPECT_FALSE(dialog.m_okButton.enabled);
  dialog.m_checks[kDeleteIPTC].checked = dialog.m_checks[kDeleteXMP].checked = true;
  dialog.OnBnClickedOnADeleteCheck();
  EXPECT_TRUE(dialog.m_okButton.enabled);
  dialog.OnOK();
  EXPECT_EQ(dialog.m_lastResult, 0);
  // No message means that no photo was reported as left unchanged.
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(sktest::Run({"exiftool", "-s", "-IPTC:all", "-XMP:all", folder + "a.jpg"}).out, "");
  EXPECT_EQ(ExiftoolValue(folder + "a.jpg", "Model"), model) << "EXIF stays";
  EXPECT_TRUE(CPreferences::GetPreferences()->GetBool("DeleteMetadataXMP", false));
}

}  // namespace
}  // namespace sktest

namespace sktest {
namespace {

// A RAW+JPEG pair shown as one item: both files count and both change.
class BatchToolsPairTest : public BatchToolFixture {
 protected:
  // The two names differ only in their suffix, which is what makes the document show them as one
  // item.
  CSKDoc* MakePair() {
    return MakeDocument({"IMG_1.JPG=jpeg/exif/Canon_EOS_350D.jpg", "IMG_1.DNG=raw/dng/Canon_EOS_350D_converted_stub.dng"});
  }
};

TEST_F(BatchToolsPairTest, DeleteMetadataEmptiesBothFiles) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  CSKDoc* doc = MakePair();
  SK_SKIP_WITHOUT_TESTDATA(std::string(doc ? "x" : ""));
  // Everything below relies on the pairing: one selected cell has to lead the tool to two files.
  ASSERT_EQ(All(doc).cells.size(), 1u) << "the pair is one item";
  for (const char* name : {"IMG_1.JPG", "IMG_1.DNG"})
    ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Headline=Hi", "-XMP-dc:Title=There",
                           folder + name})
                  .exitCode,
              0)
        << name;
  DeleteMetadataDialog dialog(SettingsStore::Current(), &host);
  dialog.m_presetSelection = All(doc);
  dialog.OnInitDialog();
  dialog.m_checks[kDeleteIPTC].checked = dialog.m_checks[kDeleteXMP].checked = true;
  dialog.OnBnClickedOnADeleteCheck();
  dialog.OnOK();
  EXPECT_EQ(dialog.m_lastResult, 0);
  for (const char* name : {"IMG_1.JPG", "IMG_1.DNG"})
    EXPECT_EQ(sktest::Run({"exiftool", "-s", "-IPTC:all", "-XMP:all", folder + name}).out, "") << name;
}

TEST_F(BatchToolsPairTest, UpdateFromTheRawWritesItsCaptionIntoBoth) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  CSKDoc* doc = MakePair();
  SK_SKIP_WITHOUT_TESTDATA(std::string(doc ? "x" : ""));
  // Only the raw gets the headline, so finding it in the JPEG later shows that it was carried
  // across.
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Headline=FromRaw", "-XMP-photoshop:Headline=FromRaw", folder + "IMG_1.DNG"})
                .exitCode,
            0);
  // The raw was changed on disk after the first document had been made, so a new document is
  // opened over the folder to read the files as they are now.
  CSKDoc reopened(SettingsStore::Current());
  ASSERT_TRUE(reopened.SetDocumentPath(folder));
  CUpdateIptcXmpDialog dialog(SettingsStore::Current(), &host);
  dialog.m_presetSelection = All(&reopened);
  dialog.OnInitDialog();
  // Index 1 makes the raw the source to read from, and the same number is what gets stored as the
  // preference checked at the end.
  dialog.m_readSource.index = 1;
  dialog.OnOK();
  EXPECT_EQ(dialog.m_lastResult, 0);
  EXPECT_TRUE(host.messages.empty());
  for (const char* name : {"IMG_1.JPG", "IMG_1.DNG"})
    EXPECT_EQ(ExiftoolValue(folder + name, "Headline"), "FromRaw") << name;
  EXPECT_EQ(CPreferences::GetPreferences()->GetInt("UpdateIPTCXMPReadPreference", 0), 1);
}

TEST_F(BatchToolsPairTest, MaskCountsThePairAsTwoPhotos) {
  CSKDoc* doc = MakePair();
  SK_SKIP_WITHOUT_TESTDATA(std::string(doc ? "x" : ""));
  // One cell goes in and a total of two comes out: files are counted, not items.
  const MaskUnmaskCount count =
      CountMaskUnmaskable(&KIVPrefs::Of(SettingsStore::Current()), doc, All(doc).cells, false, true, true);
  EXPECT_EQ(count.total, 2);
  // The count is written by hand, two photos with one that cannot be masked, so the wording is
  // checked without needing such a file.
  EXPECT_NE(MaskUnmaskQuestion({2, 1}, true).find("There are 1 out of 2 photos that cannot be masked."),
            std::string::npos);
}

// A raw's edit written into the file is undone to its former bytes; with the backup
// on, the edited caption is kept in a sidecar first (none existed: the save wrote
// only into the raw). The JPEG of the pair keeps its edit.
TEST_F(BatchToolsPairTest, RevertRawRestoresTheRawOnlyAndBacksTheEditUp) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  CSKDoc* doc = MakeDocument({"IMG_1.JPG=jpeg/exif/Canon_EOS_350D.jpg", "IMG_1.NEF=raw/nikon/Nikon_D70_stub.nef"});
  SK_SKIP_WITHOUT_TESTDATA(std::string(doc ? "x" : ""));
  const BatchSelection all = All(doc);
  ASSERT_EQ(all.cells.size(), 1u) << "the pair is one item";
  const std::string rawBefore = ReadFile(folder + "IMG_1.NEF");

  // A copy, so the two options changed below affect only this save and not the global preferences.
  KIVPrefs prefs = KIVPrefs::GetGlobalKIVPrefs();
  prefs.rawAddXMPSidecar = false;
  prefs.rawDontUpdateEmbedded = false;
  IPTCRec* edit = IPTCNewRecord();
  ASSERT_NE(edit, nullptr);
  edit->caption = "Edited on the desk";
  ASSERT_TRUE(SKDoc_SaveItemIPTCRecord(&prefs, doc, all.cells[0], edit));
  // The save does not take the record over; the test made it and disposes of it itself.
  IPTCDisposeRecord(&edit);
  // Makes sure that the edit really went into the raw. Otherwise the comparison after the revert
  // would pass without anything having been undone.
  ASSERT_NE(ReadFile(folder + "IMG_1.NEF"), rawBefore);
  ASSERT_EQ(ExiftoolValue(folder + "IMG_1.NEF", "IPTC:Caption-Abstract"), "Edited on the desk");
  // Reads the folder afresh on each call, since it is used both before and after the revert.
  auto sidecars = [&] {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".xmp" || entry.path().extension() == ".XMP") out.push_back(entry.path());
    return out;
  };
  ASSERT_TRUE(sidecars().empty());

  CRevertRawFilesDialog dialog(SettingsStore::Current(), &host);
  dialog.m_presetSelection = all;
  dialog.OnInitDialog();
  dialog.m_backupToXMP.checked = true;
  dialog.OnOK();
  EXPECT_EQ(dialog.m_lastResult, 0);
  EXPECT_TRUE(host.messages.empty());
  // Compared inside EXPECT_TRUE so that a mismatch does not print two whole raw files into the
  // log.
  EXPECT_TRUE(ReadFile(folder + "IMG_1.NEF") == rawBefore) << "the raw is back to its former bytes";
  const std::vector<std::string> backup = sidecars();
  ASSERT_EQ(backup.size(), 1u);
  EXPECT_EQ(ExiftoolValue(backup[0], "XMP-dc:Description"), "Edited on the desk") << ReadFile(backup[0]);
  EXPECT_EQ(ExiftoolValue(folder + "IMG_1.JPG", "IPTC:Caption-Abstract"), "Edited on the desk") << "the JPEG stays";
  EXPECT_TRUE(CPreferences::GetPreferences()->GetBool("RevertRawBackupToXMP", false));
}

// Placeholders of unsupported files are passed over and named in the closing message.
TEST_F(BatchToolsTest, UpdateIptcXmpCountsThePlaceholdersItLeftAlone) {
  CSKDoc* doc = MakeDocument({"a.jpg", "b.jpg", "c.jpg", "d.wav:RIFF", "e.wav:RIFF"});
  ASSERT_NE(doc, nullptr);
  CUpdateIptcXmpDialog dialog(SettingsStore::Current(), &host);
  dialog.m_presetSelection = All(doc);
  // The two .wav placeholders are part of the selection, which is why the message says 2 of 5 and
  // not 2 of 3.
  ASSERT_EQ(dialog.m_presetSelection->cells.size(), 5u);
  dialog.OnInitDialog();
  dialog.OnOK();
  EXPECT_EQ(dialog.m_lastResult, 0);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0],
            "2 of 5 photos were left unchanged:\n\nd.wav: the program cannot read this kind of file\n\n"
            "e.wav: the program cannot read this kind of file");
  EXPECT_EQ(dialog.m_skipped, 2u);
  EXPECT_EQ(ReadFile(folder + "d.wav"), "RIFF");
}

// A tool's run writes with the image-library snapshot of the store its dialog was
// given, whatever the current store's says: a JPEG without XMP gets a packet only
// where that snapshot adds one. The current store's snapshot keeps its value.
TEST_F(BatchToolsTest, ToolsRunWithTheSnapshotOfTheStoreTheyAreGiven) {
  CSKDoc* probe = MakeDocument({"a.jpg=jpeg/exif/Canon_EOS_350D.jpg"});
  SK_SKIP_WITHOUT_TESTDATA(std::string(probe ? "x" : ""));
  KIVPrefs& current = KIVPrefs::GetGlobalKIVPrefs();
  // Remembered because the loop flips the current store's value; the last line puts it back.
  const bool liveAdd = current.standardAddEmbeddedXMP;
  SettingsStore own;
  const struct {
    const char* tool;
    // Builds the tool's dialog over the store it is handed, so that one loop can run both tools.
    std::function<std::unique_ptr<BatchToolDialog>(SettingsStore&)> make;
  } tools[] = {
      {"update IPTC/XMP", [&](SettingsStore& s) { return std::make_unique<CUpdateIptcXmpDialog>(s, &host); }},
      {"remap rating",
       [&](SettingsStore& s) {
         // This tool is opened here and not in the loop because the rating to set must be chosen
         // after OnInitDialog has loaded the stored choices. Rating 3 gives the run something to
         // write.
         auto d = std::make_unique<CRemapRatingToColorClassDialog>(s, &host);
         d->OnInitDialog();
         d->m_setCheck.checked = true;
         d->m_setCombo.index = 3;
         return d;
       }},
  };
  for (const auto& t : tools) {
    for (const bool add : {true, false}) {
      // Each round starts from a new copy of the photo. A packet written in the round before would
      // otherwise still be there when none is expected.
      CSKDoc* doc = MakeDocument({"a.jpg=jpeg/exif/Canon_EOS_350D.jpg"});
      ASSERT_NE(doc, nullptr);
      ASSERT_EQ(ReadFile(folder + "a.jpg").find("ns.adobe.com/xap/1.0/"), std::string::npos);
      KIVPrefs::Of(own).standardAddEmbeddedXMP = add;
      // The opposite of the given store's value, so a tool that used the current snapshot would
      // get the wrong result in both rounds.
      current.standardAddEmbeddedXMP = !add;
      std::unique_ptr<BatchToolDialog> dialog = t.make(own);
      dialog->m_presetSelection = All(doc);
      // The remap dialog has already been opened by its maker; opening it again would reload its
      // fields over the choice made there.
      if (!dynamic_cast<CRemapRatingToColorClassDialog*>(dialog.get())) dialog->OnInitDialog();
      dialog->OnOK();
      EXPECT_EQ(dialog->m_lastResult, 0) << t.tool << " " << add;
      // The searched text is the signature that starts an XMP segment in a JPEG, so its presence
      // tells whether a packet was added.
      EXPECT_EQ(ReadFile(folder + "a.jpg").find("ns.adobe.com/xap/1.0/") != std::string::npos, add)
          << t.tool << " " << add;
      EXPECT_EQ(current.standardAddEmbeddedXMP, !add) << t.tool;
      EXPECT_EQ(KIVPrefs::Of(own).standardAddEmbeddedXMP, add) << t.tool;
      host.messages.clear();
    }
  }
  current.standardAddEmbeddedXMP = liveAdd;
}

}  // namespace
}  // namespace sktest
