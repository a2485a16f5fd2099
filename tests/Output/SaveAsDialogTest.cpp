/*
 * Drives CSaveAsDialog through its plain state: a test writes into `controls`, calls a handler and
 * reads back the controls, `okEnabled`, `hint`, `readout` or the stored SaveAsSettings. A dialog
 * works on the SettingsStore passed to its constructor, so changes made by opening, editing or
 * saving show up in that store's Save As group. Writing a control triggers nothing by itself,
 * which is why the tests call UpdateControls or another handler before looking at the result.
 * Snapshots take the same state through an XMLDocument and back. CheckSaveAsLastSettings is
 * checked beside the dialog as the test for saving again with the stored settings.
 */
#include "Output/SaveAsDialog.h"

#include <gtest/gtest.h>

#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/SettingsStore.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/SettingsStoreSupport.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

// Puts the Save As group back to its defaults before each test, because the tests write into a
// shared group and would otherwise see one another's values.
class SaveAsDialogTest : public ::testing::Test, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    CPreferences::GetPreferences();  // its first use loads the settings groups over ours
    // Has to follow the GetPreferences call: reset earlier, the defaults would be overwritten by
    // that first load.
    GetSaveAsSettings() = SaveAsSettings();
  }
  // Collects the names of the root's direct children in document order and does not descend
  // further, so comparing the result checks both which elements were written and their sequence.
  static std::vector<std::string> ChildNames(const XMLDocument& doc) {
    std::vector<std::string> names;
    for (xmlNodePtr n = XMLDocument::GetFirstChild(doc.GetRootElement()); n; n = XMLDocument::GetNextSibling(n))
      names.push_back(doc.GetNodeName(n));
    return names;
  }
};

// Limits are applied at two moments. Opening turns quality 140 into 100, width 20 into 32 and
// destination -1 into 3, while the JPEG size limit, resolution and percentage are checked here
// after SaveChanges.
TEST_F(SaveAsDialogTest, OpeningAndStoringNormaliseTheSettings) {
  SaveAsSettings& s = GetSaveAsSettings();
  s.limitJPEGSize = 0.001;
  s.jpegQuality100 = 140;
  s.customWidth = 20;
  s.customHeight = 0;
  s.destinationType = -1;
  CSaveAsDialog dialog(SettingsStore::Current(), nullptr, {}, -1);
  dialog.OnInitDialog();
  // Opening leaves a limit below the minimum as it is; the raise to 0.01 comes with SaveChanges
  // further down.
  EXPECT_DOUBLE_EQ(s.limitJPEGSize, 0.001);
  EXPECT_EQ(dialog.controls.quality, 100);
  EXPECT_EQ(dialog.controls.customWidthText, "32");
  EXPECT_EQ(dialog.controls.destinationType, 3);

  dialog.controls.limitJPEGSize = 0.005;
  dialog.controls.resolutionText = "5";
  dialog.controls.percentText = "0";
  // The stored value is set as low as the typed one, so the 10 expected below can come from
  // neither of them unchanged.
  s.resolution = 5;
  ASSERT_TRUE(dialog.SaveChanges(nullptr));
  EXPECT_DOUBLE_EQ(s.limitJPEGSize, 0.01);
  EXPECT_EQ(s.resolution, 10);
  // The correction also goes back into the text box, so the dialog shows the value that was
  // stored.
  EXPECT_EQ(dialog.controls.resolutionText, "10");
  EXPECT_EQ(s.percentage, 1);
}

// Traces one box through both units: 1000 pixels at 200 per inch are 5.0 inches, and 5.0 x 200
// gives 1000 pixels again.
TEST_F(SaveAsDialogTest, TheUnitsSwitchConvertsTheBox) {
  CSaveAsDialog dialog(SettingsStore::Current(), nullptr, {}, -1);
  dialog.OnInitDialog();
  dialog.controls.scaleType = 1;
  dialog.controls.boxText = "1000";
  dialog.controls.resolutionText = "200";
  dialog.OnUnitsChanged(1);
  // Compared as a number because the inch text carries decimals, whereas the pixel text below is
  // matched exactly.
  EXPECT_DOUBLE_EQ(std::stod(dialog.controls.boxText), 5.0);
  EXPECT_TRUE(dialog.okEnabled);
  dialog.OnUnitsChanged(0);
  EXPECT_EQ(dialog.controls.boxText, "1000");
  ASSERT_TRUE(dialog.SaveChanges(nullptr));
  EXPECT_EQ(GetSaveAsSettings().boxSize, 1000);
  // Both forms of the size are in the settings after saving, although the dialog was last switched
  // to pixels.
  EXPECT_EQ(GetSaveAsSettings().boxSizeInUnits, 5.0);
}

TEST_F(SaveAsDialogTest, ScaleFieldsAreCheckedAsTyped) {
  // One row holds the typed texts and the expected verdict. Resolution counts even without
  // scaling: 200 passes, 9 does not. A pixel box must lie in 32 to 8000, both ends included. An
  // inch box is judged by its pixels: 0.1 x 200 = 20 is refused, 5 x 200 = 1000 passes. For custom
  // sizes 0 means the side is not given; a given side needs at least 32, and at least one side
  // must be given.
  const struct {
    int scale;
    const char *box, *width, *height, *resolution;
    bool inches, valid;
  } cases[] = {
      {0, "", "", "", "200", false, true},   {0, "", "", "", "9", false, false},
      {1, "31", "", "", "200", false, false}, {1, "32", "", "", "200", false, true},
      {1, "8000", "", "", "200", false, true}, {1, "8001", "", "", "200", false, false},
      {1, "0.1", "", "", "200", true, false}, {1, "5", "", "", "200", true, true},
      {3, "", "20", "0", "200", false, false}, {3, "", "0", "600", "200", false, true},
      {3, "", "31", "600", "200", false, false}, {3, "", "1280", "1024", "200", false, true},
      {3, "", "0", "0", "200", false, false},  {2, "", "", "", "200", false, false},  // no item
  };
  for (const auto& c : cases) {
    CSaveAsDialog dialog(SettingsStore::Current(), nullptr, {}, -1);
    dialog.OnInitDialog();
    dialog.controls.scaleType = c.scale;
    dialog.controls.boxText = c.box;
    dialog.controls.customWidthText = c.width;
    dialog.controls.customHeightText = c.height;
    dialog.controls.resolutionText = c.resolution;
    // Set directly instead of through OnUnitsChanged, which would convert the text just entered.
    dialog.boxInPixels = !c.inches;
    EXPECT_EQ(dialog.ValidateScaleFields(), c.valid) << c.scale << " " << c.box << c.width << "x" << c.height;
    dialog.UpdateControls();
    // The size has to be a positive one here: -1 would produce "*error*" by itself and hide
    // whether the fields caused it.
    dialog.UpdateQualityReadout(1000);
    EXPECT_EQ(dialog.okEnabled, c.valid);
    EXPECT_EQ(dialog.readout == "*error*", !c.valid);
  }
}

TEST_F(SaveAsDialogTest, TheReadoutFormats) {
  // A unit is kept up to and including 1024 of it. 1048576 bytes still read as 1024.00KB, and one
  // byte more moves to MB; the same step leads from MB to GB.
  EXPECT_EQ(CSaveAsDialog::FormatSize(85, 1048576), "85: 1024.00KB");
  EXPECT_EQ(CSaveAsDialog::FormatSize(85, 1048577), "85: 1.00MB");
  EXPECT_EQ(CSaveAsDialog::FormatSize(85, 1073741825), "85: 1.00GB");
  CSaveAsDialog dialog(SettingsStore::Current(), nullptr, {}, -1);
  dialog.OnInitDialog();
  dialog.controls.quality = 70;
  // Zero and -1 are signals and not sizes: zero shows dots in place of a size, -1 shows the error
  // text.
  dialog.UpdateQualityReadout(0);
  EXPECT_EQ(dialog.readout, "70: ...   ");
  dialog.UpdateQualityReadout(-1);
  EXPECT_EQ(dialog.readout, "*error*");
  // Switching the limit on stores the slider's 70 as jpegQuality100 and makes the readout show the
  // minimum quality instead. Switching it off brings the 70 back, so the two qualities must stay
  // separate values.
  dialog.OnLimitChanged(true);
  dialog.UpdateQualityReadout(0);
  EXPECT_EQ(dialog.readout, "Min. Quality: 20");
  EXPECT_EQ(GetSaveAsSettings().jpegQuality100, 70);
  dialog.OnLimitChanged(false);
  EXPECT_EQ(dialog.controls.quality, 70);
  // Image type 1 has no JPEG quality to report, so the readout is empty even for a valid size.
  dialog.controls.imageType = 1;
  dialog.UpdateQualityReadout(1000);
  EXPECT_EQ(dialog.readout, "");
}

// A fixed name is enough for one photo, but two photos would end up with the same name, so OK
// stays disabled until the text holds a variable that differs per photo.
TEST_F(SaveAsDialogTest, RenamingManyPhotosNeedsAPerPhotoVariable) {
  for (int items : {1, 2}) {
    // The parentheses matter: they make `items` copies of 0, where braces would make a list of two
    // values. The test varies the number of photos, not their ids.
    CSaveAsDialog dialog(SettingsStore::Current(), nullptr, std::vector<uint32_t>(items, 0), -1);
    dialog.OnInitDialog();
    dialog.controls.rename = true;
    dialog.controls.renameText = "Holiday";
    dialog.UpdateControls();
    EXPECT_EQ(dialog.okEnabled, items == 1);
    EXPECT_EQ(dialog.hint, items == 1 ? "" : "Please sequence or use another renaming variable");
    dialog.controls.renameText = "Holiday_{seqn}";
    dialog.UpdateControls();
    EXPECT_TRUE(dialog.okEnabled);
    // The box follows the text: typing {seqn} by hand ticks it without a click.
    EXPECT_TRUE(dialog.controls.sequenceCheck);
  }
}

TEST_F(SaveAsDialogTest, TheSequenceBoxEditsTheRenameTextAndTheButtonFollowsAlt) {
  CSaveAsDialog dialog(SettingsStore::Current(), nullptr, {0, 0}, -1);
  dialog.OnInitDialog();
  dialog.controls.rename = true;
  // `start` and `end` delimit the selection in `text`. In "Trip_XX_Day", 5 to 7 covers "XX", which
  // {seqn} replaces; with both at 4, the variable is inserted at the end of "Trip". Unticking
  // removes {auto} and {sequence} along with {seqn}, leaving the two underscores of "Trip__".
  struct Case {
    const char* text;
    size_t start, end;
    bool on;
    const char* after;
    bool buttonShown;
  } cases[] = {
      {"Trip", 4, 4, true, "Trip{seqn}", true},
      {"Trip_XX_Day", 5, 7, true, "Trip_{seqn}_Day", true},  // the selection is replaced
      {"Trip_{seqn}_{auto}{sequence}", 0, 0, false, "Trip__", false},
      {"Été", 99, 99, true, "Été{seqn}", true},  // a stale selection stays inside the text
  };
  for (const Case& c : cases) {
    dialog.controls.renameText = c.text;
    dialog.controls.renameSelStart = c.start;
    dialog.controls.renameSelEnd = c.end;
    dialog.OnSequenceCheckClicked(c.on);
    EXPECT_EQ(dialog.controls.renameText, c.after) << c.text;
    EXPECT_EQ(dialog.controls.sequenceCheck, c.on) << c.text;
    EXPECT_EQ(dialog.setSequenceShown, c.buttonShown) << c.text;
    EXPECT_EQ(dialog.okEnabled, c.on) << c.text;  // two photos need a per-photo variable
    // The selection has to be valid for the new text as well, since the next click edits at these
    // positions; the bound is the string's length in bytes.
    EXPECT_LE(dialog.controls.renameSelEnd, dialog.controls.renameText.size());
  }
  EXPECT_EQ(dialog.setSequenceTitle, "Set {seqn} variable...");
  // The title is refreshed from the timer, so it must change with the flag in both directions and
  // not stay on "Reset".
  dialog.OnTimer(true);
  EXPECT_EQ(dialog.setSequenceTitle, "Reset {seqn} variable");
  dialog.OnTimer(false);
  EXPECT_EQ(dialog.setSequenceTitle, "Set {seqn} variable...");
  // The text still contains {seqn} from the last case, so it is the rename check alone that hides
  // the button.
  dialog.controls.rename = false;
  dialog.UpdateControls();
  EXPECT_FALSE(dialog.setSequenceShown);
}

// A snapshot leaves out elements that the chosen type, scaling and destination do not use. The
// exact list is compared because the order of the elements is part of the format being tested.
TEST_F(SaveAsDialogTest, SnapshotsWriteWhatTheirTypeUsesInOrder) {
  CSaveAsDialog dialog(SettingsStore::Current(), nullptr, {}, -1);
  dialog.OnInitDialog();
  // These three choices bring in optional elements: the box size and units, LimitJPEGSize, and the
  // two SaveToFolder paths.
  dialog.controls.scaleType = 1;
  dialog.controls.limitJPEG = true;
  dialog.controls.destinationType = 2;
  XMLDocument doc;
  ASSERT_TRUE(dialog.SaveSnapshot(doc));
  EXPECT_EQ(ChildNames(doc),
            (std::vector<std::string>{"SaveAsType", "JpegQuality100", "SubsampleChroma", "LimitJPEGSizeCheck",
                                      "LimitJPEGSize", "ApplyStationeryPadCheck", "PreserveExifCheck",
                                      "CopyWavFilesCheck", "WatermarkCheck", "RenamePhotosCheck", "ApplyCropCheck",
                                      "ScaleType", "ScaleBoxSize", "ScaleBoxUnits", "ImageResolution",
                                      "ConvertToSRGBCheck", "SharpenPixelsCheck", "RenderSource", "RawQuality",
                                      "DestinationType", "SaveToFolderRootPath", "SaveToFolderPath",
                                      "OpenDestinationCheckbox"}));
  const std::string file = sktest::MakeTempDir("snap") + "/Box.snap";
  ASSERT_TRUE(doc.SaveToFile(file));
  // A separate XML parser reads the saved file, so this checks that it is well formed and has the
  // expected root without relying on XMLDocument's own loading.
  const sktest::RunResult lint = sktest::Run({"xmllint", "--xpath", "name(/*)", file});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  EXPECT_EQ(lint.out, "SaveAsSettings\n");

  dialog.controls.imageType = 1;
  dialog.controls.scaleType = 0;
  dialog.controls.destinationType = 3;
  XMLDocument tiff;
  ASSERT_TRUE(dialog.SaveSnapshot(tiff));
  const std::vector<std::string> names = ChildNames(tiff);
  EXPECT_EQ(std::count(names.begin(), names.end(), "JpegQuality100"), 0);
  // From the 23 names above, TIFF drops the four JPEG elements, no scaling drops the two box
  // elements, and destination 3 drops the two folder paths: 23 - 4 - 2 - 2 = 15.
  EXPECT_EQ(names.size(), 15u);

  // Applying the TIFF snapshot leaves the slider where it was.
  dialog.controls.quality = 42;
  ASSERT_TRUE(dialog.LoadSnapshot(tiff));
  EXPECT_EQ(dialog.controls.quality, 42);
  EXPECT_EQ(dialog.controls.imageType, 1);
}

TEST_F(SaveAsDialogTest, LoadingClampsAndDefaults) {
  // Values out of range are corrected and the load still succeeds. In the first row 100 inches at
  // 200 per inch would be 20000 pixels; the limit of 8000 makes it 8000 / 200 = 40 inches. A
  // missing DestinationType becomes 3, while a given 0 is kept.
  const struct {
    const char* xml;
    std::string box, width;
    int destination;
  } cases[] = {
      {"<SaveAsSettings><ScaleType>1</ScaleType><ScaleBoxUnits>1</ScaleBoxUnits><ScaleBoxSize>100</ScaleBoxSize>"
       "<ImageResolution>200</ImageResolution></SaveAsSettings>",
       "40.000000", "", 3},
      {"<SaveAsSettings><ScaleType>1</ScaleType><ScaleBoxUnits>1</ScaleBoxUnits><ScaleBoxSize>1</ScaleBoxSize>"
       "<ImageResolution>0</ImageResolution><DestinationType>0</DestinationType></SaveAsSettings>",
       "3.000000", "", 0},
      {"<SaveAsSettings><ScaleType>1</ScaleType><ScaleBoxSize>9000</ScaleBoxSize></SaveAsSettings>", "8000", "", 3},
      {"<SaveAsSettings><ScaleType>3</ScaleType><CustomWidth>12</CustomWidth></SaveAsSettings>", "", "32", 3},
  };
  for (const auto& c : cases) {
    CSaveAsDialog dialog(SettingsStore::Current(), nullptr, {}, -1);
    dialog.OnInitDialog();
    XMLDocument doc;
    ASSERT_TRUE(doc.LoadFromString(c.xml)) << c.xml;
    ASSERT_TRUE(dialog.LoadSnapshot(doc));
    // An empty expectation means that the row does not use this field, so it is not compared.
    if (!c.box.empty()) {
      EXPECT_EQ(dialog.controls.boxText, c.box) << c.xml;
    }
    if (!c.width.empty()) {
      EXPECT_EQ(dialog.controls.customWidthText, c.width) << c.xml;
    }
    EXPECT_EQ(dialog.controls.destinationType, c.destination) << c.xml;
  }
  CSaveAsDialog dialog(SettingsStore::Current(), nullptr, {}, -1);
  dialog.OnInitDialog();
  XMLDocument other;
  // The foreign root holds a SaveAsType of 2, so an image type still at 0 shows that a refused
  // document changed nothing.
  ASSERT_TRUE(other.LoadFromString("<CopyOptionsSettings><SaveAsType>2</SaveAsType></CopyOptionsSettings>"));
  EXPECT_FALSE(dialog.LoadSnapshot(other));
  EXPECT_EQ(dialog.controls.imageType, 0);
}

// Every step of the dialog that reads or writes the settings works on the group it
// is given; the current store's group keeps its defaults throughout.
TEST_F(SaveAsDialogTest, TheDialogReadsAndWritesTheGroupItIsGivenAndNotTheCurrentOne) {
  SettingsStore current;
  // Declared after `current` and therefore destroyed before it, so the store is still alive when
  // the scope ends.
  sktest::CurrentStore scope(current);
  SettingsStore own;
  SaveAsSettings& s = own.saveAs;
  // These values differ from the defaults, and some are out of range, so a step that worked on the
  // wrong group would show up in the comparisons at the end.
  s.imageType = 2;
  s.jpegQuality100 = 140;
  s.resolution = 5;
  s.destinationType = 2;
  s.saveToFolderRoot = sktest::MakeTempDir("own-root");
  s.saveToFolderPath = "x";
  s.watermarkData = "<WatermarkSettings><Text>own</Text></WatermarkSettings>";
  // Not a real object, just a non-null pointer: the check gets a document to find present, and
  // following the pointer would crash the test.
  CSKDoc* anyDocument = reinterpret_cast<CSKDoc*>(1);
  EXPECT_EQ(CheckSaveAsLastSettings(own, anyDocument, nullptr), 0);
  EXPECT_EQ(CheckSaveAsLastSettings(current, anyDocument, nullptr), 7);

  CSaveAsDialog dialog(own, nullptr, {}, -1);
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.controls.imageType, 2);
  // Opening writes the corrected quality into the group itself, not just into the controls.
  EXPECT_EQ(s.jpegQuality100, 100);
  dialog.controls.resolutionText = "5";
  // GetResolution corrects and stores in one step, so the setting changes before SaveChanges is
  // called.
  EXPECT_EQ(dialog.GetResolution(), 10);
  EXPECT_EQ(s.resolution, 10);
  dialog.controls.quality = 55;
  dialog.OnLimitChanged(true);
  EXPECT_EQ(s.jpegQuality100, 55);
  dialog.controls.imageType = 1;
  dialog.controls.watermark = true;
  ASSERT_TRUE(dialog.SaveChanges(nullptr));
  EXPECT_EQ(s.imageType, 1);
  EXPECT_TRUE(s.renderWatermark);

  XMLDocument snapshot;
  ASSERT_TRUE(dialog.SaveSnapshot(snapshot));
  // A third store receives the snapshot. Finding the watermark text in it shows that the data
  // travelled inside the document and was not fetched from the current store.
  SettingsStore other;
  CSaveAsDialog loaded(other, nullptr, {}, -1);
  ASSERT_TRUE(loaded.LoadSnapshot(snapshot));
  EXPECT_NE(other.saveAs.watermarkData.find("<Text>own</Text>"), std::string::npos);

  // An unused group supplies the defaults, so the comparison keeps working if a default changes.
  const SaveAsSettings fresh;
  const SaveAsSettings& untouched = current.saveAs;
  EXPECT_EQ(untouched.imageType, fresh.imageType);
  EXPECT_EQ(untouched.jpegQuality100, fresh.jpegQuality100);
  EXPECT_EQ(untouched.jpegMinQuality, fresh.jpegMinQuality);
  EXPECT_EQ(untouched.resolution, fresh.resolution);
  EXPECT_EQ(untouched.destinationType, fresh.destinationType);
  EXPECT_EQ(untouched.renderWatermark, fresh.renderWatermark);
  EXPECT_EQ(untouched.watermarkData, fresh.watermarkData);
}

TEST_F(SaveAsDialogTest, AMissingRootFolderRefusesTheQuickSaveAndOK) {
  SaveAsSettings& s = GetSaveAsSettings();
  s.destinationType = 2;
  // The temporary folder exists but "missing" beneath it was not created, so the root itself is
  // what fails.
  s.saveToFolderRoot = sktest::MakeTempDir("root") + "/missing";
  s.saveToFolderPath = "x";
  CSKDoc* anyDocument = reinterpret_cast<CSKDoc*>(1);
  EXPECT_EQ(CheckSaveAsLastSettings(SettingsStore::Current(), anyDocument, nullptr), 7);
  CSaveAsDialog dialog(SettingsStore::Current(), nullptr, {}, -1);
  dialog.OnInitDialog();
  std::string message;
  EXPECT_FALSE(dialog.SaveChanges(&message));
  EXPECT_EQ(message, "The parent path chosen for saving does not exist.\nPlease choose a new path and try again.\n");
  // With an existing root the same check passes, although no "x" exists inside it: the subfolder
  // need not be there beforehand.
  s.saveToFolderRoot = sktest::MakeTempDir("root");
  EXPECT_EQ(CheckSaveAsLastSettings(SettingsStore::Current(), anyDocument, nullptr), 0);
}

}  // namespace
