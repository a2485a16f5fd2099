/*
 * Tests SaveAsThread as a job: the codes it ends with, the files that remain, its report and the
 * folders opened afterwards. Run calls the body directly on the test's thread with a local
 * CProgressState, so stopping is simulated by setting the flag before the start. RunSaveAsJob is
 * used where the opening of destinations matters, with a hook that records the folders. In these
 * tests 0 means success, 1 a stop, 7 that something could not be saved and 8 an exception.
 */
#include "Output/SaveAsThread.h"

#include <stdexcept>

#include "Foundation/CProgressInfo.h"
#include "Records/KIVPrefs.h"
#include "Output/CopyPhotosThread.h"
#include "OutputJobFixture.h"
#include "ProgramServiceOverride.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/SettingsStore.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"

namespace fs = std::filesystem;

namespace {

// Global because the hook is a plain function with nowhere else to keep what it receives; SetUp
// clears it for each test.
std::vector<std::string> gOpened;
void RecordOpened(const std::vector<std::string>& folders) { gOpened = folders; }

class SaveAsThreadTest : public sktest::OutputJobFixture {
 protected:
  void SetUp() override {
    OutputJobFixture::SetUp();
    CPreferences::GetPreferences();  // its first use loads the settings groups over ours
    GetSaveAsSettings() = SaveAsSettings();
    out = sktest::MakeTempDir("saved") + "/";
    GetSaveAsSettings().lastDestPath = out;
    GetSaveAsSettings().openDestination = false;
    gOpened.clear();
    SetOpenSaveAsDestinations(&RecordOpened);
  }
  void TearDown() override {
    // The hook is shared by the whole program, so it must not stay set for later tests.
    SetOpenSaveAsDestinations(nullptr);
    OutputJobFixture::TearDown();
  }
  // The body on this thread; its error code.
  int Run(CSKDoc* doc, const std::vector<uint32_t>& cells, bool stopAsked = false) {
    CProgressState state;
    KIVPrefs prefs(KIVPrefs::GetGlobalKIVPrefs());
    SaveAsThread job(SettingsStore::Current(), &prefs, doc, GetRenameString(), -1, cells, nullptr, &destinations);
    job.m_dialog = &state;
    if (stopAsked) state.SetUserAborted(true);
    job();
    // Copied out while the job still exists, so tests can examine it after Run has returned.
    report = job.Report();
    EXPECT_TRUE(state.IsProgressFinished());
    EXPECT_EQ(state.GetDialogTitle(), "Saving selected Photos...");
    return state.GetErrorCode();
  }

  SaveAsReport report;
  std::string out;
  CopyDestinations destinations;
};

TEST_F(SaveAsThreadTest, ResultCodesAndWhatStaysWritten) {
  // `written` lists what must remain in the folder whatever the code. The stop is already
  // requested when the job starts, yet the first photo is still finished.
  const struct {
    const char* what;
    std::vector<std::string> photos;
    bool stop;
    int code;
    std::vector<std::string> written;
  } cases[] = {
      {"all saved", {"a.jpg", "b.jpg"}, false, 0, {"a.JPG", "b.JPG"}},
      // One photo that cannot be saved does not keep the next from being saved.
      {"an undecodable second photo", {"a.jpg", "b.png=damaged/pillow_broken_data_stream.png", "c.jpg"}, false, 7,
       {"a.JPG", "c.JPG"}},
      {"a stop ends after the current photo", {"a.jpg", "b.jpg", "c.jpg"}, true, 1, {"a.JPG"}},
  };
  for (const auto& c : cases) {
    fs::remove_all(out);
    CSKDoc* doc = MakeDocument(c.photos);
    if (!doc) SK_MISSING("camera test file " << sktest::LastMissingTestData());
    EXPECT_EQ(Run(doc, Cells(doc), c.stop), c.code) << c.what;
    EXPECT_EQ(Listing(out), c.written) << c.what;
  }
}

// A file whose image the program cannot read is refused in words (a type the format
// table does not list by its name), never saved as its file-type card or a stub's
// placeholder; a raw file saved from its embedded
// preview says so with the preview's size.
TEST_F(SaveAsThreadTest, NoCardOrPlaceholderIsSavedAndEveryRefusalSaysWhy) {
  CSKDoc* doc = MakeDocument({"a.psb=psd/32bit.psb", "b.cr3=raw/canon/Canon_EOS_M50_stub.cr3",
                              "c.cr2=raw/canon/Canon_EOS-1Ds_MkIII_truncated.cr2", "d.jpg"});
  if (!doc) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  EXPECT_EQ(Run(doc, Cells(doc)), 7);
  EXPECT_EQ(Listing(out), (std::vector<std::string>{"c.JPG", "d.JPG"}));
  // c.cr2 counts as saved although it has a line in the report: the preview was written, and the
  // line tells that it is not the full image.
  EXPECT_EQ(report.saved, 2);
  EXPECT_EQ(report.failed, 2);
  const std::vector<std::string> expected = {
      "a.psb could not be saved: Photoshop large document (PSB) files are not supported.",
      "b.cr3 could not be saved: Canon CR3 files are not supported.",
      "c.cr2: saved from its embedded preview of 2784x1856 pixels; its full image of 5616x3744 could not be decoded",
  };
  EXPECT_EQ(report.lines, expected);
  // The first line with its line break takes 34 characters, so the three after it show that the
  // list of reasons follows directly.
  EXPECT_EQ(report.Text().substr(0, 37), "2 of 4 photos could not be saved.\na.p");
}

TEST_F(SaveAsThreadTest, AnExceptionEndsTheJobWithEight) {
  // Expanding {date} in the folder template calls this formatter, so the exception arises inside
  // the job. It must be caught there and become a code instead of reaching the caller.
  SetDateFormatCallback([](const VTDateTime&, std::string&) { throw std::runtime_error("formatter"); });
  GetSaveAsSettings().destinationType = 1;
  GetSaveAsSettings().createSubfolderPath = "{date}";
  CSKDoc* doc = MakeDocument({"a.jpg", "b.jpg"});
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Run(doc, Cells(doc)), 8);
  sktest::UseVariablesEngine();  // the program's formatters again
  sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
}

TEST_F(SaveAsThreadTest, WithoutADocumentNothingIsWritten) {
  // The cells are ignored when there is no document, and the job ends as a success with nothing to
  // do.
  EXPECT_EQ(Run(nullptr, {1, 2}), 0);
  EXPECT_TRUE(Listing(out).empty());
}

TEST_F(SaveAsThreadTest, SequenceNumbersAreReservedAndStoredEvenWhenStopped) {
  GetSaveAsSettings().rename = true;
  GetRenameString() = "{seqn}";
  CSKDoc* doc = MakeDocument({"a.jpg", "b.jpg", "c.jpg"});
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Run(doc, Cells(doc), true), 1);
  EXPECT_EQ(Listing(out), std::vector<std::string>{"001.JPG"});
  // Three numbers are set aside for the three photos at the start. The stop leaves one file, 001,
  // but the counter still moves on to 004, so the unused numbers are not given out again.
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "004");
}

TEST_F(SaveAsThreadTest, FolderTemplatesStayInsideTheirFolder) {
  std::string folder;
  CSKDoc* doc = MakeDocument({"a.jpg"}, &folder);
  ASSERT_NE(doc, nullptr);
  GetSaveAsSettings().destinationType = 1;
  // A backslash counts as a separator too, and each ".." becomes "-", so the path leads down to
  // -/-/x and not up out of the photo's folder.
  GetSaveAsSettings().createSubfolderPath = "..\\../x";
  EXPECT_EQ(Run(doc, Cells(doc)), 0);
  EXPECT_TRUE(fs::exists(folder + "-/-/x/a.JPG"));
  GetSaveAsSettings().destinationType = 2;
  GetSaveAsSettings().saveToFolderRoot = out;
  GetSaveAsSettings().saveToFolderPath = "sub";
  EXPECT_EQ(Run(doc, Cells(doc)), 0);
  EXPECT_TRUE(fs::exists(out + "sub/a.JPG"));
  // A destination type the job does not handle fails with 7.
  GetSaveAsSettings().destinationType = 4;
  EXPECT_EQ(Run(doc, Cells(doc)), 7);
}

TEST_F(SaveAsThreadTest, TheDestinationsOpenOnlyAfterAFullSuccess) {
  std::string folder;
  CSKDoc* doc = MakeDocument({"a.jpg", "b.jpg"}, &folder);
  ASSERT_NE(doc, nullptr);
  GetSaveAsSettings().openDestination = true;
  GetSaveAsSettings().destinationType = 1;
  // Gives each photo its own folder, a/ and b/, so the recorded list shows both the destinations
  // and their order.
  GetSaveAsSettings().createSubfolderPath = "{filenamebase}";
  CopyDestinations collected;
  EXPECT_EQ(RunSaveAsJob(SettingsStore::Current(), KIVPrefs::GetGlobalKIVPrefs(), nullptr, doc, -1, Cells(doc), nullptr, &collected), 0);
  EXPECT_EQ(gOpened, (std::vector<std::string>{folder + "a/", folder + "b/"}));
  gOpened.clear();
  // A file named b now stands where that photo's folder belongs, so its save fails. Photo a can
  // still be saved, but one failure is enough to open nothing.
  fs::remove_all(folder + "b");
  sktest::WriteFile(folder + "b", "a file where the folder should go");
  CopyDestinations failed;
  EXPECT_EQ(RunSaveAsJob(SettingsStore::Current(), KIVPrefs::GetGlobalKIVPrefs(), nullptr, doc, -1, Cells(doc), nullptr, &failed), 7);
  EXPECT_TRUE(gOpened.empty());
}

}  // namespace
