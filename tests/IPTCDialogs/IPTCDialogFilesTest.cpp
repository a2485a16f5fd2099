// Load and Save of metadata files, the snapshot documents and Clear of the IPTC
// dialogs, without a window: the choosers and message boxes are stand-ins, the
// files are checked with exiftool and xmllint.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtils.h"
#include "Foundation/XMLDocument.h"
#include "IPTCDialogs/CIPTCHeadlessDialog.h"
#include "IPTCDialogs/ClassicClearIPTCFieldsDialog.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldLists.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Records/KIVImageInfo.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/XMPNamespaces.h"
#include "ProgramServiceOverride.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/SettingsStore.h"
#include "TestSupport.h"
#include "HeadlessIPTCDialog.h"

namespace {

// Keeps each message text so a test can compare the exact wording, and answers 1 at once. An empty
// list after a load or save proves that no message came up.
struct Messages : AfxMessageBoxSeam {
  std::vector<std::string> shown;
  int AfxMessageBox(const std::string& text, int, int) override {
    shown.push_back(text);
    return 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
};

// ChooseFile and SaveFile both accept with whatever the test put in path and add to opened, so an
// opened count of 0 proves that no path was asked for. The folder and multi-file choosers answer
// as if nothing was picked.
struct Panels : DiskUtils::ChooserPanels {
  std::string path;
  int opened = 0;
  bool ChooseDirectory(std::string&, const std::string&, const std::string&, bool) override { return false; }
  bool ChooseFile(std::string& out, const std::string&, const std::string&, const std::vector<std::string>*,
                  bool) override {
    ++opened;
    out = path;
    return true;
  }
  bool ChooseFiles(std::vector<std::string>&, const std::string&, const std::string&,
                   const std::vector<std::string>*, bool) override {
    return false;
  }
  bool SaveFile(std::string& out, const std::string&, const std::string&, const std::string&,
                const std::vector<std::string>*) override {
    ++opened;
    out = path;
    return true;
  }
};

// Reports the Option key as the one modifier held. A test installs it just around the call that
// should see the key and takes it out again right after.
struct AltKey : AppNativeSeam {
  uint16_t ReadModifierWord() override { return AppUtils::kOptionKeyBit; }
};

// CountChooser is handed to a dialog as a plain function, so its results live in globals. The
// fixture does not reset them; a test that reads the count must set it to 0 first.
int gChooserRuns = 0;
bool gChooserKind = false;
void CountChooser(bool stationery) {
  ++gChooserRuns;
  gChooserKind = stationery;
}

class IPTCDialogFiles : public ::testing::Test {
 protected:
  // The seams receive pointers to members of this fixture, so they are valid only until TearDown
  // has run. The comma separator is set here because tests expect joined keywords such as "a, b".
  void SetUp() override {
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    CPreferences::GetPreferences();
    sktest::SetProgramService(&ProgramServices::messageBox, &messages);
    DiskUtils::SetChooserPanels(&panels);
    IPTCSetFieldSeparator(',');
    dir = sktest::MakeTempDir("files");
  }
  void TearDown() override {
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    DiskUtils::SetChooserPanels(nullptr);
  }
  // Takes the arguments by value so that the program name can go in front. A non-zero exit marks
  // the test as failed but does not stop it, and the caller still gets the output.
  std::string Exif(std::vector<std::string> args) {
    args.insert(args.begin(), "exiftool");
    const sktest::RunResult r = sktest::Run(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  Messages messages;
  Panels panels;
  std::string dir;
};

using sktest::HeadlessIPTCDialog;

// Packs the record into an IIM block, writes it to path and also returns the bytes, so a test can
// store them under other names or append damage. The block belongs to the caller and is released
// with free. The explicit length keeps zero bytes, which occur in dataset lengths, from cutting
// the string short.
std::string IIMFile(const std::string& path, IPTCRec& rec) {
  IPTCCodingPrefs prefs;
  uint8_t* block = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(IPTCPackRecToBinary(&prefs, &rec, &block, &length, false), 0);
  std::string bytes(reinterpret_cast<char*>(block), length);
  free(block);
  sktest::WriteFile(path, bytes);
  return bytes;
}

TEST_F(IPTCDialogFiles, ExiftoolsXMPLoadsIntoThePadAndSaveWritesItBack) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string in = dir + "/in.xmp";
  // Two Subject arguments write a list of two entries, which the dialog must join into the single
  // text "a, b".
  Exif({"-q", "-XMP-dc:Subject=a", "-XMP-dc:Subject=b", "-XMP-photoshop:City=Lyon", "-XMP-dc:Description=Hi",
        "-XMP-iptcCore:Location=Quai", in});
  HeadlessIPTCDialog pad(true);
  panels.path = in;
  pad.LoadMetadataFile();
  EXPECT_EQ(panels.opened, 1);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(pad.m_keywordsEdit.text, "a, b");
  EXPECT_EQ(pad.m_cityEdit.text, "Lyon");
  EXPECT_EQ(pad.m_captionEdit.text, "Hi");
  EXPECT_EQ(pad.m_locationEdit.text, "Quai");
  EXPECT_FALSE(GetIPTCXMPGroupSettings().lastIPTCLoadTypeWasIPT);

  panels.path = dir + "/out.XMP";
  // The test ticks no box itself, yet the pad saves only checked fields. A save without a message
  // therefore also shows that loading ticked the boxes of the fields it filled.
  pad.SaveMetadataFile();
  EXPECT_TRUE(messages.shown.empty());
  const std::vector<std::string> tags = {"-s3", "-XMP-dc:Description", "-XMP-dc:Subject", "-XMP-photoshop:City",
                                         "-XMP-iptcCore:Location"};
  // The two files are compared through exiftool's reading of the same tags, not byte by byte, so
  // layout and packet details may differ while the values may not.
  std::vector<std::string> a = tags, b = tags;
  a.push_back(in);
  b.push_back(panels.path);
  EXPECT_EQ(Exif(a), Exif(b));
  EXPECT_FALSE(GetIPTCXMPGroupSettings().lastIPTCSaveTypeWasIPT);
}

// Text in a field is not enough for the pad: the field's box must be ticked. The check runs before
// the chooser, so the user is not asked for a path that would go unused.
TEST_F(IPTCDialogFiles, ThePadWithNothingCheckedSavesNothingAndAsksForNoPath) {
  HeadlessIPTCDialog pad(true);
  pad.m_cityEdit.text = "Lyon";
  pad.SaveMetadataFile();
  EXPECT_EQ(panels.opened, 0);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0], "Only checked fields are saved from the Stationery Pad.\nNone are currently checked.");
}

TEST_F(IPTCDialogFiles, AFailedSaveSaysSoAndLeavesNoPartialFile) {
  // Root ignores the missing write permission, so the save would succeed and the failure could not
  // be provoked.
  if (geteuid() == 0) SK_SKIP_ENVIRONMENT("root writes into read-only folders");
  const std::string locked = dir + "/locked";
  std::filesystem::create_directory(locked);
  chmod(locked.c_str(), 0555);
  HeadlessIPTCDialog info;
  info.m_cityEdit.text = "Lyon";
  const std::string path = locked + "/out.XMP";
  EXPECT_FALSE(info.SaveMetadataFileAt(&path));
  // Write permission comes back before the first ASSERT, which may leave the test early and would
  // otherwise leave a locked folder behind.
  chmod(locked.c_str(), 0755);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0],
            "There was an error during saving.\n\nPlease check your destination folder's permissions.");
  EXPECT_TRUE(std::filesystem::is_empty(locked));
}

TEST_F(IPTCDialogFiles, TheExtensionChoosesTheReaderInAnyCase) {
  IPTCRec rec;
  rec.city = "Oslo";
  rec.keywords = "x, y";
  const std::string iim = IIMFile(dir + "/plain", rec);
  // The last name has no extension and must be read as IIM, just like .ipt in any mix of cases.
  for (const char* name : {"/a.ipt", "/b.IPT", "/c.Ipt", "/plain"}) {
    sktest::WriteFile(dir + name, iim);
    HeadlessIPTCDialog info;
    ASSERT_TRUE(info.LoadMetadataFileAt(dir + name)) << name;
    EXPECT_EQ(info.m_cityEdit.text, "Oslo");
    EXPECT_EQ(info.m_keywordsEdit.text, "x, y");
    EXPECT_TRUE(GetIPTCXMPGroupSettings().lastIPTCLoadTypeWasIPT);
  }
  // This is an Info dialog, which saves its city without any box being ticked, unlike the pad. The
  // one saved file then serves both spellings of the extension, so only the name differs between
  // the loads.
  HeadlessIPTCDialog saver;
  saver.m_cityEdit.text = "Bergen";
  const std::string xmp = dir + "/s.XMP";
  ASSERT_TRUE(saver.SaveMetadataFileAt(&xmp));
  for (const char* name : {"/d.xmp", "/e.Xmp"}) {
    std::filesystem::copy_file(xmp, dir + name);
    HeadlessIPTCDialog info;
    ASSERT_TRUE(info.LoadMetadataFileAt(dir + name)) << name;
    EXPECT_EQ(info.m_cityEdit.text, "Bergen");
    EXPECT_FALSE(GetIPTCXMPGroupSettings().lastIPTCLoadTypeWasIPT);
  }
  EXPECT_TRUE(messages.shown.empty());
}

// A dialog built over a store of its own reads its switches there and keeps the
// kinds of file it loaded and saved there; so does the classic Clear chooser with
// its boxes. The current store keeps its switches and boxes (the metadata files'
// readers below the dialogs note the kind of file in the current store themselves).
TEST_F(IPTCDialogFiles, TheDialogsReadAndWriteTheStoreTheyAreGivenAndNotTheCurrentOne) {
  const SettingsStore& live = SettingsStore::Current();
  const bool liveMilitary = live.general.militaryMode, liveSynch = live.general.synchColorClassAndUrgency;
  const int liveScale = live.accessibility.iptcCaptionFontScale;
  const int32_t liveClear1 = live.iptcXmp.infoClearFlags[1], liveClear2 = live.iptcXmp.infoClearFlags[2];
  // The values under test are set to differ from the current store, so a dialog that reads the
  // wrong store gives a visibly wrong result. It is declared before the dialogs built over it and
  // so outlives them.
  SettingsStore own;
  own.general.militaryMode = !liveMilitary;
  own.general.synchColorClassAndUrgency = !liveSynch;
  own.accessibility.iptcCaptionFontScale = liveScale + 3;
  // Both start as true because the test saves and loads XMP, which must turn them to false.
  // Starting from false would hide a missing write.
  own.iptcXmp.lastIPTCLoadTypeWasIPT = true;
  own.iptcXmp.lastIPTCSaveTypeWasIPT = true;
  own.iptcXmp.infoClearFlags[1] = liveClear1 ? 0 : 1;
  own.iptcXmp.infoClearFlags[2] = liveClear2;

  CIPTCHeadlessDialog info(own, false);
  info.OnInitDialog();
  EXPECT_EQ(info.m_urgencyCombobox.shown, !own.general.synchColorClassAndUrgency);
  int keyed = 0;
  for (const IPTCDialogFieldRow& row : IPTCDialogFieldTable()) {
    // Rows without an edit field or pick list, absent in military mode, or with the same list in
    // both modes cannot tell which store was read, so they are skipped.
    if (!row.edit || !*row.pickList || row.absentInMilitary || std::string(row.pickList) == row.militaryPickList)
      continue;
    EXPECT_EQ(info.Edit(row).autocompleteKey, own.general.militaryMode ? row.militaryPickList : row.pickList)
        << row.identifier;
    ++keyed;
  }
  // Guards against a loop that skipped every row and so proved nothing.
  EXPECT_GT(keyed, 0);
  IPTCRec empty;
  info.SetFieldsFromRecord(&empty, 0);
  // Each step of the setting adds 10 percent, with a floor of 0.5. A live value of 0 gives 3 here
  // and a scale of 1.3; a live value of -9 gives -6, thus 0.4, which is raised to 0.5.
  EXPECT_DOUBLE_EQ(info.m_captionEdit.fontScale, std::max(0.5, (10.0 * (liveScale + 3) + 100.0) / 100.0));

  info.m_cityEdit.text = "Bergen";
  const std::string xmp = dir + "/own.XMP";
  ASSERT_TRUE(info.SaveMetadataFileAt(&xmp));
  EXPECT_FALSE(own.iptcXmp.lastIPTCSaveTypeWasIPT);
  ASSERT_TRUE(info.LoadMetadataFileAt(xmp));
  EXPECT_FALSE(own.iptcXmp.lastIPTCLoadTypeWasIPT);

  CClearIPTCFieldsDialog clear(own.iptcXmp, false, false);
  clear.OnInitDialog();
  EXPECT_EQ(clear.m_clear[1], own.iptcXmp.infoClearFlags[1] != 0);
  // Box 2 starts equal in both stores and is turned over here, so after OK a changed flag in the
  // current store would mean that the dialog wrote to the wrong one.
  clear.m_clear[2] = liveClear2 == 0;
  clear.OnOK();
  EXPECT_EQ(own.iptcXmp.infoClearFlags[2], liveClear2 == 0 ? 1 : 0);

  EXPECT_EQ(live.general.militaryMode, liveMilitary);
  EXPECT_EQ(live.general.synchColorClassAndUrgency, liveSynch);
  EXPECT_EQ(live.accessibility.iptcCaptionFontScale, liveScale);
  EXPECT_EQ(live.iptcXmp.infoClearFlags[1], liveClear1);
  EXPECT_EQ(live.iptcXmp.infoClearFlags[2], liveClear2);
  EXPECT_TRUE(messages.shown.empty());
}

// The two damaged IIM files begin with a valid city, "Oslo". Finding "Kept" afterwards shows that
// the dialog takes over nothing from the part read before the damage.
TEST_F(IPTCDialogFiles, ADamagedFileIsRefusedAndChangesNothing) {
  IPTCRec rec;
  rec.city = "Oslo";
  const std::string iim = IIMFile(dir + "/good.IPT", rec);
  // The dataset header announces 0x0040, that is 64 bytes, but only the five of "short" follow.
  // The count of 5 given to the string is needed because the header contains a zero byte.
  std::string lying = iim + std::string("\x1c\x02\x78\x00\x40", 5) + "short";
  // The high bit in 0x8004 says that the real length stands in the next four bytes. These claim
  // 0x7fffffff, or 2147483647 bytes, while a single one follows.
  std::string extended = iim + std::string("\x1c\x02\x78\x80\x04\x7f\xff\xff\xff", 9) + "x";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"/lying.IPT", lying}, {"/extended.IPT", extended}, {"/empty.IPT", ""}, {"/junk.IPT", "not iim"},
      {"/bad.XMP", "<x:xmpmeta><unclosed>"}, {"/entity.XMP", "<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><x>&e;</x>"}};
  for (const auto& [name, bytes] : files) {
    sktest::WriteFile(dir + name, bytes);
    // The list is shared by all rounds, so it must be emptied for the check of exactly one message
    // per file to hold.
    messages.shown.clear();
    HeadlessIPTCDialog info;
    info.m_cityEdit.text = "Kept";
    EXPECT_FALSE(info.LoadMetadataFileAt(dir + name)) << name;
    EXPECT_EQ(info.m_cityEdit.text, "Kept") << name;
    ASSERT_EQ(messages.shown.size(), 1u) << name;
    EXPECT_EQ(messages.shown[0], "Error reading IPTC from file.");
  }
  HeadlessIPTCDialog info;
  EXPECT_FALSE(info.LoadMetadataFileAt(dir + "/missing.IPT"));
}

TEST_F(IPTCDialogFiles, AnInfoSnapshotFlagsItsNonEmptyFieldsButNotTheDates) {
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  HeadlessIPTCDialog info;
  info.m_cityEdit.text = "Lyon";
  info.m_suppCat2Edit.text = "two";
  info.m_keywordsEdit.text = "k";
  info.m_gettyCallForImageCombobox.SetCurSel(1);
  info.m_imageCreatorsTable.rows = {{"Ann", ""}};
  // The date is filled on purpose: no date position is set in the expected flags, so a flagged
  // date would make the comparison fail.
  info.m_dateControl.hasDate = true;
  info.m_dateControl.value.year = 2020;
  XMLDocument document;
  ASSERT_TRUE(info.SaveSnapshot(document));
  const std::string path = dir + "/s.snap";
  ASSERT_TRUE(document.SaveToFile(path));
  sktest::RunResult r = sktest::Run({"xmllint", "--xpath", "string(/IPTCSettings/ApplyFlags)", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // xmllint ends its output with a newline, which must go before the flag string is measured and
  // compared.
  if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  ASSERT_EQ(r.out.size(), 128u);
  std::string expected(128, '0');
  // The two numeric IDs belong to the call-for-image choice and the image creators table filled
  // above. Starting from all zeros also proves that no other field gets flagged.
  for (IPTCFieldID id : {IPTCFieldID(kIPTCCity), IPTCFieldID(kIPTCKeywords), IPTCFieldID(0x802C), IPTCFieldID(0x8019)})
    expected[IPTCDataSetToFieldIndex(id, 0)] = '1';
  // Supplemental categories have a flag for each occurrence, so text in the second edit field must
  // set the flag of occurrence 2 and not that of its neighbours.
  expected[IPTCDataSetToFieldIndex(kIPTCSupplementalCategory, 2)] = '1';
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(sktest::Run({"xmllint", "--xpath", "string(/IPTCSettings/ApplyDateStyle)", path}).out, "0\n");

  // Loading it into Info replaces every field, also with empty values.
  HeadlessIPTCDialog other;
  // Filled beforehand so that the load has something to empty: the snapshot holds no headline.
  other.m_headlineEdit.text = "Gone";
  XMLDocument again;
  ASSERT_TRUE(again.LoadFromFile(path));
  other.LoadSnapshot(again);
  EXPECT_EQ(other.m_cityEdit.text, "Lyon");
  EXPECT_EQ(other.m_headlineEdit.text, "");
  EXPECT_EQ(other.m_lastMode, 4);
}

TEST_F(IPTCDialogFiles, PadSnapshotsSetOnlyTheFlagsTheirTextsHold) {
  HeadlessIPTCDialog pad(true);
  pad.m_cityEdit.text = "Lyon";
  // The pad stores the boxes the user ticked, so the city's flag is set explicitly; its text alone
  // would not tick it.
  IPTCSetFieldFlag(&pad.m_padSettings, 1, kIPTCCity, 0);
  pad.m_dateCombo.SetCurSel(3);
  XMLDocument document;
  pad.SaveSnapshot(document);
  std::string text;
  document.SaveToString(text);

  // One flag string is shorter than the 128 positions of a full one and the other longer. The
  // short text leaves later flags to the packet; the long one sets the flags and its surplus must
  // do no harm.
  for (const auto& [flags, cityFlag, captionFlag] :
       {std::tuple<std::string, bool, bool>{"00", true, false}, {std::string(200, '1'), true, true}}) {
    XMLDocument doc;
    ASSERT_TRUE(doc.LoadFromString(text));
    xmlNodePtr node = doc.FindChild(doc.GetRootElement(), "ApplyFlags");
    doc.SetContent(node, flags);
    HeadlessIPTCDialog target(true);
    // Ticked before the load to show that old ticks do not survive: with "00" the caption ends up
    // unticked, and with all ones it is ticked by the text.
    IPTCSetFieldFlag(&target.m_padSettings, 1, kIPTCCaption, 0);
    target.LoadSnapshot(doc);
    EXPECT_EQ(target.m_cityEdit.text, "Lyon");
    // "00" clears the first two flags only; the city's flag (position 2) comes from the packet.
    EXPECT_EQ(IPTCGetFieldFlag(&target.m_padSettings, kIPTCCity, 0), cityFlag) << flags.size();
    EXPECT_EQ(IPTCGetFieldFlag(&target.m_padSettings, kIPTCCaption, 0), captionFlag) << flags.size();
    EXPECT_EQ(target.m_dateCombo.GetCurSel(), 3);
  }

  // The root element decides whether a document is accepted. This one has an XMPRecord child but a
  // foreign root, so fields and m_lastMode stay as they were.
  XMLDocument foreign;
  ASSERT_TRUE(foreign.LoadFromString("<KeywordsSettings><XMPRecord>x</XMPRecord></KeywordsSettings>"));
  HeadlessIPTCDialog untouched(true);
  untouched.m_cityEdit.text = "Kept";
  untouched.LoadSnapshot(foreign);
  EXPECT_EQ(untouched.m_cityEdit.text, "Kept");
  EXPECT_EQ(untouched.m_lastMode, -1);
}

// Every identifier of Clear in the pad, in and out of the Clear and apply-box sets.
TEST_F(IPTCDialogFiles, PadClearEmptiesAndUnticksByIdentifier) {
  const int count = IPTCFieldListCount(IPTCStationeryClearFieldList);
  for (int i = 0; i < count; ++i) {
    const std::string id = IPTCStationeryClearFieldList[i];
    // Each identifier runs through the four combinations of the two sets, since emptying a field
    // and unticking its box are controlled separately.
    for (const auto& [inClear, inApply] : {std::pair{true, false}, {false, true}, {true, true}, {false, false}}) {
      SCOPED_TRACE(id + (inClear ? " clear" : "") + (inApply ? " apply" : ""));
      ClearIPTCClearFields(true);
      ClearIPTCClearApplyCheckboxes(true);
      if (inClear) AddIPTCClearField(id, true);
      if (inApply) AddIPTCClearApplyCheckbox(id, true);
      HeadlessIPTCDialog pad(true);
      IPTCRec full;
      // Every edit field gets a value, so a field emptied by mistake shows up as a changed line.
      // The choices and tables below need values of their own kind.
      for (const auto& row : IPTCDialogFieldTable())
        if (row.edit) IPTCSetDataSet(&full, row.item, row.occurrence, "v");
      full.urgency = "3";
      full.minorModelAgeDisclosure = full.modelReleaseStatus = full.propertyReleaseStatus = 2;
      full.digitalSourceType = 1;
      full.composition = 3;
      full.callForImage = full.exclusiveCoverage = true;
      full.imageRank = 1;
      full.imageCreators.resize(1);
      full.imageCreators[0].name = "Ann";
      full.copyrightOwners = full.imageCreators;
      full.imageRegistry.resize(1);
      full.imageRegistry[0].itemID = "r";
      full.locationsShown.resize(1);
      full.locationsShown[0].city = "Metz";
      full.artworkOrObjects.resize(1);
      full.artworkOrObjects[0].title = "t";
      full.maxAvailDimensions.width = "1";
      full.locationCreated.city = "Nice";
      full.colorClassText = "4";
      full.ratingText = "2";
      full.tagText = "1";
      full.applyColorClass = true;
      // All boxes start ticked, because an untick can only be seen on a box that was on.
      for (bool& flag : full.applyFlags) flag = true;
      pad.SetFieldsFromRecord(&full, 0);
      const auto before = pad.FieldLines();
      pad.ClearFields();
      const auto after = pad.FieldLines();
      int changedLines = 0;
      for (size_t l = 0; l < before.size(); ++l) {
        // A changed line must carry the label of the identifier being cleared, and the count below
        // allows one such line at most. Together they catch both a missed clear and one that
        // spills into another field.
        if (before[l] == after[l]) continue;
        ++changedLines;
        EXPECT_EQ(after[l].first, id);
      }
      EXPECT_EQ(changedLines, inClear ? 1 : 0);
      IPTCRec flags;
      bool changed = false, second = false;
      // Reads the boxes back through the record. The two bools are required by the call but not
      // examined here.
      pad.GetFieldsIntoRecord(&flags, changed, second);
      if (id == "Color Class") {
        // The color class box goes off only when the identifier is in both sets; being in either
        // one alone leaves it ticked.
        EXPECT_EQ(flags.applyColorClass, !(inClear && inApply));
      } else if (id == "Date") {
        // The date's box follows the Clear set and ignores the apply set.
        EXPECT_EQ(IPTCGetFieldFlag(&flags, kIPTCDateCreated, 0), !inClear);
      } else if (id != "Rating" && id != "Tag") {
        for (const auto& row : IPTCDialogFieldTable()) {
          if (row.identifier != id) continue;
          // For the fields in the table the box follows the apply set alone, so it can go off
          // while the text stays.
          EXPECT_EQ(IPTCGetFieldFlag(&flags, row.item, row.occurrence), !inApply);
        }
      }
      // Clearing the image rank must not take the call for image with it.
      if (id == "Image Rank" && inClear) {
        EXPECT_TRUE(flags.callForImage);
      }
    }
  }
}

TEST_F(IPTCDialogFiles, InfoClearTakesTheCaptureTimeAndKeepsTheDate) {
  LoadIPTCClearFields(CPreferences::GetPreferences(), false);
  ClearIPTCClearFields(false);
  // The list ends with an empty string, which stops the loop.
  for (int i = 0; *IPTCInfoClearFieldList[i]; ++i) AddIPTCClearField(IPTCInfoClearFieldList[i], false);
  // These are preconditions of the test: the Info list offers "Time and Date" but not "Date", so
  // the result below comes from the former.
  ASSERT_TRUE(IsIPTCClearField("Time and Date", false));
  ASSERT_FALSE(IsIPTCClearField("Date", false));
  IPTCRec record;
  record.city = "Lyon";
  record.dateCreated.year = 2001;
  record.dateCreated.month = 5;
  record.dateCreated.day = 6;
  record.dateCreated.hour = 7;

  HeadlessIPTCDialog info;
  // The photo was taken on 2 January 2019 at 13:14 and the record says 6 May 2001, hour 7.
  // Clearing must give 6 May 2001 at 13:14: the day from the record, the time from the photo.
  auto capture = std::make_shared<KIVImageInfoRec>();
  capture->captureDate.year = 2019;
  capture->captureDate.month = 1;
  capture->captureDate.day = 2;
  capture->captureDate.hour = 13;
  capture->captureDate.minute = 14;
  info.m_imageInfo = capture;
  info.SetFieldsFromRecord(&record, 0);
  info.ClearFields();
  EXPECT_EQ(info.m_cityEdit.text, "");
  ASSERT_TRUE(info.m_dateControl.hasDate);
  EXPECT_EQ(info.m_dateControl.value.year, 2001);
  EXPECT_EQ(info.m_dateControl.value.day, 6);
  EXPECT_EQ(info.m_dateControl.value.hour, 13);
  EXPECT_EQ(info.m_dateControl.value.minute, 14);

  // With no photo there is no capture time to fall back on, so the same clear removes the date
  // altogether.
  HeadlessIPTCDialog noPhoto;
  noPhoto.SetFieldsFromRecord(&record, 0);
  noPhoto.ClearFields();
  EXPECT_FALSE(noPhoto.m_dateControl.hasDate);

  // "Date" alone without a photo leaves the date as it was.
  ClearIPTCClearFields(false);
  AddIPTCClearField("Date", false);
  HeadlessIPTCDialog dateOnly;
  dateOnly.SetFieldsFromRecord(&record, 0);
  dateOnly.m_cityEdit.text = "Kept";
  dateOnly.ClearFields();
  EXPECT_EQ(dateOnly.m_cityEdit.text, "Kept");
  EXPECT_EQ(dateOnly.m_dateControl.value.year, 2001);
}

TEST_F(IPTCDialogFiles, AllUneditableFieldsDropsTheExtraDatasetsOfTheDialogsRecord) {
  for (bool inSet : {false, true}) {
    ClearIPTCClearFields(false);
    if (inSet) AddIPTCClearField(kAllUneditableFields, false);
    HeadlessIPTCDialog info;
    info.m_record->extraCount = 1;
    info.m_record->extraIDs[0] = 0x0299;
    info.m_record->extraData[0] = static_cast<uint8_t*>(malloc(1));
    info.m_record->extraData[0][0] = 'x';
    info.m_record->extraLengths[0] = 1;
    info.ClearFields();
    EXPECT_EQ(IPTCHasExtraDataSets(info.m_record), !inSet);
    // The dialog reports fields as cleared only when the set named something to clear; with an
    // empty set the extra dataset stays and the mark stays off.
    EXPECT_EQ(info.m_fieldsCleared, inSet);
  }
}

TEST_F(IPTCDialogFiles, AltClickOpensTheChooserAndClearsNothing) {
  ClearIPTCClearFields(false);
  AddIPTCClearField("City", false);
  AltKey alt;
  for (bool pad : {false, true}) {
    gChooserRuns = 0;
    HeadlessIPTCDialog dialog(pad);
    dialog.m_clearChooser = &CountChooser;
    dialog.m_cityEdit.text = "Kept";
    // The key is held for ClearFields only. The direct call after it must open the chooser without
    // any key, which gives one run each and 2 in total.
    sktest::SetProgramService(&ProgramServices::native, &alt);
    dialog.ClearFields();
    sktest::SetProgramService(&ProgramServices::native, nullptr);
    dialog.RunClearFieldsChooser();  // the right-click road
    EXPECT_EQ(gChooserRuns, 2);
    // The chooser must be told the kind of the dialog it was opened from, true for the pad and
    // false for Info.
    EXPECT_EQ(gChooserKind, pad);
    EXPECT_EQ(dialog.m_cityEdit.text, "Kept");
  }
  // A dialog no window shows has no chooser: the request does nothing.
  gChooserRuns = 0;
  HeadlessIPTCDialog unshown(false);
  unshown.RunClearFieldsChooser();
  EXPECT_EQ(gChooserRuns, 0);
}

}  // namespace
