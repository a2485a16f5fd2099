/*
 * Runs the rename job on the test's own thread over small folders of photos, and judges it by the
 * folder listing, the error code left in the progress state and the texts of the message boxes.
 * The job renames in two phases, first to temporary names and then to the final ones, and undoes
 * its work when it can't finish. It takes the rename function as a parameter, so tests pass
 * wrappers that trace calls, throw or press Stop around the real SKDoc_SetItemName. Those wrappers
 * find their data through globals, which must be set before the job starts.
 */
#include "Output/RenamePhotosThread.h"

#include <algorithm>
#include <stdexcept>

#include "Document/SKDocAccess.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/CProgressInfo.h"
#include "Output/CRenamePhotos.h"
#include "OutputJobFixture.h"
#include "Records/KIVPrefs.h"
#include "Settings/PreferencesFileHandling.h"
#include "ProgramServiceOverride.h"
#include "Settings/SettingsStore.h"

namespace {

// The document rename the job calls, with a fault to inject and a trace of calls.
struct RenameFault {
  // Calls are counted from 0 through both phases and the undo. -1 matches no call, so the fault
  // stays off.
  int throwAt = -1;   // call number that throws
  int abortAt = -1;   // call number that presses Stop first
  // Needed whenever abortAt can match, as the wrapper uses it without a null check.
  CProgressState* state = nullptr;
  int calls = 0;
  // One "old>new" entry per call, including a call that then throws or fails.
  std::vector<std::string> trace;
};
// Must point to a live RenameFault whenever FaultyRename can be called.
RenameFault* gFault = nullptr;

bool FaultyRename(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, const std::string& name, bool exactName) {
  const int call = gFault->calls++;
  // The old name has to be read before the rename changes it. Recording before the faults also
  // puts a throwing call into the trace, although it renames nothing.
  gFault->trace.push_back(SKDoc_ItemName(doc, cell) + ">" + name);
  // Stop is only noted here and the rename still takes place, so a cancelled call leaves one more
  // name to undo than a throwing one.
  if (call == gFault->abortAt) gFault->state->SetUserAborted(true);
  if (call == gFault->throwAt) throw std::runtime_error("injected");
  return SKDoc_SetItemName(prefs, doc, cell, name, exactName);
}

class RenamePhotosThreadTest : public sktest::OutputJobFixture {
 protected:
  void TearDown() override {
    // The fault was a local of the test body and no longer exists at this point.
    gFault = nullptr;
    OutputJobFixture::TearDown();
  }
  // Runs the body on this thread; the error code.
  int Run(CSKDoc* doc, const std::vector<uint32_t>& cells, const std::string& renameTemplate,
          CProgressState& state, RenameItemFn renameItem = nullptr) {
    RenamePhotosThread job(SettingsStore::Current(), doc, renameTemplate, {cells.begin(), cells.end()}, renameItem);
    // The error code comes back through this state, so it has to be attached before the job runs.
    job.m_dialog = &state;
    // Calling the job directly means it has finished on return, so the folder can be listed
    // without waiting.
    job();
    return state.GetErrorCode();
  }
  int Run(CSKDoc* doc, const std::vector<uint32_t>& cells, const std::string& renameTemplate) {
    CProgressState state;
    return Run(doc, cells, renameTemplate, state);
  }
};

TEST_F(RenamePhotosThreadTest, TwoPhotosSwapNames) {
  std::string folder;
  CSKDoc* doc = MakeDocument({"1.JPG", "2.JPG"}, &folder);
  ASSERT_NE(doc, nullptr);
  const std::vector<uint32_t> cells = Cells(doc);
  const std::string one = sktest::ReadFile(folder + "1.JPG") + "";
  // The added bytes mark this photo, because both files start as copies of the same JPEG and a
  // swap would not show otherwise.
  sktest::WriteFile(folder + "1.JPG", one + "first");
  CSequence::SetSequence(nullptr, "", 1, 1);
  // The cells go in reversed, so 2.JPG is to become 1 and 1.JPG to become 2. Each target is taken
  // when the job starts, which only works by way of temporary names.
  EXPECT_EQ(Run(doc, {cells[1], cells[0]}, "{seqn}"), 0);
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"1.JPG", "2.JPG"}));
  EXPECT_EQ(sktest::ReadFile(folder + "2.JPG"), one + "first");
  // The sequence started at 1 and two photos used 1 and 2, so 3 is next.
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "3");
}

TEST_F(RenamePhotosThreadTest, ACaseOnlyRenameTakesTheNewCase) {
  std::string folder;
  CSKDoc* doc = MakeDocument({"IMG.JPG"}, &folder);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Run(doc, Cells(doc), "img"), 0);
  // The base name takes the new case, while the extension stays upper-case by the fixture's
  // setting.
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"img.JPG"}));
}

TEST_F(RenamePhotosThreadTest, EightPhotosMayShareANameButNineAreRefusedUntouched) {
  // The first photo gets the plain name and the next seven the letters A to G, which makes eight.
  // A ninth has no name left, so the whole job ends with code 5 and every file keeps its name.
  for (int count : {8, 9}) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back("p" + std::to_string(i) + ".jpg");
    std::string folder;
    CSKDoc* doc = MakeDocument(names, &folder);
    ASSERT_NE(doc, nullptr);
    const int code = Run(doc, Cells(doc), "Paris");
    const std::vector<std::string> after = Listing(folder);
    if (count == 8) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(after, (std::vector<std::string>{"Paris.JPG", "ParisA.JPG", "ParisB.JPG", "ParisC.JPG", "ParisD.JPG",
                                                 "ParisE.JPG", "ParisF.JPG", "ParisG.JPG"}));
    } else {
      EXPECT_EQ(code, 5);
      std::sort(names.begin(), names.end());
      EXPECT_EQ(after, names);
    }
  }
}

TEST_F(RenamePhotosThreadTest, AnEmptyExpansionStopsBeforeAnyRename) {
  std::string folder;
  CSKDoc* doc = MakeDocument({"a.jpg", "b.jpg"}, &folder);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Run(doc, Cells(doc), "{model}"), 5);
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

// A photo whose new name cannot be made keeps its old name and is named with why;
// the others of the selection are renamed.
class KeptBoxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int, int) override {
    // All texts run together in one string, so a check finds its words whichever box they came in.
    asked += text + "\n";
    return 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::string asked;
};

TEST_F(RenamePhotosThreadTest, APhotoThatCannotBeNamedIsLeftAndNamedTheOthersAreRenamed) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::string renameTemplate;
    std::vector<std::string> after;
    std::vector<std::string> said;  // in the message, "" when none is given
  };
  // The fixture writes the text after a colon as the file's content, so "d.jpg:" is an empty file.
  // Listings are in byte order, which puts "R_" before "b.jpg".
  const std::vector<Case> cases{
      {"unreadable in the middle", {"a.jpg", "b.jpg:not a photo", "c.jpg"}, "R_{filenamebase}",
       {"R_a.JPG", "R_c.JPG", "b.jpg"}, {"1 of 3 photos", "\"b.jpg\" was not renamed", "could not be read"}},
      {"only unreadable ones", {"b.jpg:not a photo", "d.jpg:"}, "R_{filenamebase}", {"b.jpg", "d.jpg"},
       {"2 of 2 photos", "\"b.jpg\"", "\"d.jpg\"", "could not be read"}},
      {"all readable", {"a.jpg", "c.jpg"}, "R_{filenamebase}", {"R_a.JPG", "R_c.JPG"}, {}},
  };
  for (const Case& c : cases) {
    std::string folder;
    CSKDoc* doc = MakeDocument(c.files, &folder);
    ASSERT_NE(doc, nullptr) << c.what;
    KeptBoxes boxes;
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
    const int code = Run(doc, Cells(doc), c.renameTemplate);
    // The boxes live for one round of the loop, so the service must let go of them before the
    // round ends.
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    // A photo left out gives code 5 even though the others were renamed, so 5 alone doesn't mean
    // that nothing changed.
    EXPECT_EQ(code, c.said.empty() ? 0 : 5) << c.what;
    EXPECT_EQ(Listing(folder), c.after) << c.what;
    for (const std::string& words : c.said) EXPECT_NE(boxes.asked.find(words), std::string::npos) << c.what << ": " << boxes.asked;
    if (c.said.empty()) EXPECT_EQ(boxes.asked, "") << c.what;
  }
}

TEST_F(RenamePhotosThreadTest, FailuresCancelAndExceptionsRestoreEveryNameLastFirst) {
  // A temporary name is a fixed prefix, the photo's place in the selection in five digits from 0,
  // and the old name.
  const std::string ta = "_###_TMP_00000_a.JPG", tb = "_###_TMP_00001_b.JPG", tc = "_###_TMP_00002_c.JPG";
  struct Case {
    const char* what;
    int throwAt, abortAt;
    bool clash;
    int code;
    size_t failedCall;               // the call after which the undo starts
    std::vector<std::string> undo;  // what the undo renames, in order
  };
  // Calls 0-2 are phase 1 (a, b, c), 3-5 phase 2; a cancel reads back as the window's 1.
  const std::vector<Case> cases{
      {"phase-1 clash", -1, -1, true, 5, 2, {tb + ">b.JPG", ta + ">a.JPG"}},
      {"phase-2 cancel", -1, 4, false, 1, 4,
       {"x002.JPG>" + tb, "x001.JPG>" + ta, tc + ">c.JPG", tb + ">b.JPG", ta + ">a.JPG"}},
      {"exception in phase 2", 4, -1, false, 8, 4, {"x001.JPG>" + ta, tc + ">c.JPG", tb + ">b.JPG", ta + ">a.JPG"}},
  };
  for (const Case& c : cases) {
    std::string folder;
    CSKDoc* doc = MakeDocument({"a.JPG", "b.JPG", "c.JPG"}, &folder);
    ASSERT_NE(doc, nullptr);
    // A file already bearing c's temporary name makes the third call fail. It is written after the
    // document was made and must survive the undo.
    if (c.clash) sktest::WriteFile(folder + tc, "in the way");
    // Each case draws numbers from the sequence, so it is set back for the names to start at x001
    // again.
    CSequence::SetSequence(nullptr, "", 1, 3);
    RenameFault fault;
    CProgressState state;
    fault.throwAt = c.throwAt;
    fault.abortAt = c.abortAt;
    fault.state = &state;
    gFault = &fault;
    EXPECT_EQ(Run(doc, Cells(doc), "x{seqn}", state, &FaultyRename), c.code) << c.what;
    std::vector<std::string> expected{"a.JPG", "b.JPG", "c.JPG"};
    if (c.clash) expected.push_back(tc);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(folder), expected) << c.what;
    // Guards the iterator arithmetic below, which would run past the end if the job had made fewer
    // calls.
    ASSERT_GT(fault.trace.size(), c.failedCall) << c.what;
    EXPECT_EQ(std::vector<std::string>(fault.trace.begin() + static_cast<long>(c.failedCall) + 1, fault.trace.end()),
              c.undo)
        << c.what;
  }
}

// An undone rename gives every photo back its exact former name: the setting for
// upper-case extensions applies to new names only.
TEST_F(RenamePhotosThreadTest, AnUndoneRenameKeepsTheFormerExtensionCase) {
  // With this on, an ordinary rename back to a.jpg would give a.JPG. The mixed cases of the three
  // names would show that.
  GetFileHandlingSettings().useUppercaseExtensions = true;
  for (const bool throwing : {false, true}) {
    SCOPED_TRACE(throwing ? "exception in phase 2" : "cancel in phase 2");
    std::string folder;
    CSKDoc* doc = MakeDocument({"a.jpg", "b.Jpg", "c.jpeg"}, &folder);
    ASSERT_NE(doc, nullptr);
    CSequence::SetSequence(nullptr, "", 1, 3);
    RenameFault fault;
    CProgressState state;
    (throwing ? fault.throwAt : fault.abortAt) = 4;
    fault.state = &state;
    gFault = &fault;
    // The two rounds end with different codes, 1 for the cancel and 8 for the exception; here it
    // matters only that neither counts as success.
    EXPECT_NE(Run(doc, Cells(doc), "x{seqn}", state, &FaultyRename), 0);
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"a.jpg", "b.Jpg", "c.jpeg"}));
    // The names are read from the document as well as the folder, since the undo has to bring both
    // back.
    const std::vector<uint32_t> cells = Cells(doc);
    std::vector<std::string> names;
    for (uint32_t cell : cells) names.push_back(SKDoc_ItemName(doc, cell));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "b.Jpg", "c.jpeg"}));
  }
}

TEST(RenameCut, CutsAtACharacterBoundary) {
  const std::string e = "\xC3\xA9";  // é, two bytes
  // 1022 letters and é make 1024 bytes. A cut at 1023 would split é, so it is dropped whole and
  // 1022 bytes remain. In the next line é ends exactly at byte 1023 and stays, and only the b
  // goes.
  EXPECT_EQ(CutAtCharacterBoundary(std::string(1022, 'a') + e, 1023), std::string(1022, 'a'));
  EXPECT_EQ(CutAtCharacterBoundary(std::string(1021, 'a') + e + "b", 1023), std::string(1021, 'a') + e);
  EXPECT_EQ(CutAtCharacterBoundary("short", 1023), "short");
}

TEST_F(RenamePhotosThreadTest, AnEmptyCellListReturnsAtOnce) {
  // The document is null here and in the run below, so both must return before they use it.
  EXPECT_EQ(DoRenamePhotos(SettingsStore::Current(), nullptr, nullptr, {}, "x"), 0);
  CProgressState state;
  EXPECT_EQ(Run(nullptr, {}, "x", state), 0);
}

}  // namespace

namespace {

// Holds the address of the preferences last passed to the rename. Only the address is compared.
KIVPrefs* gRenamedWith = nullptr;

bool RecordingRename(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, const std::string& name, bool exactName) {
  gRenamedWith = prefs;
  return SKDoc_SetItemName(prefs, doc, cell, name, exactName);
}

// The job and the dialog's examples follow the store they are given: the examples
// take the extension case of its file handling group, and the job hands its
// image-library snapshot to the rename. The current store keeps its value.
TEST_F(RenamePhotosThreadTest, TheJobAndTheExamplesFollowTheStoreTheyAreGiven) {
  SettingsStore own;
  const struct {
    bool upper;
    const char* name;
    const char* listed;
  } cases[] = {{true, "up", "up.JPG"}, {false, "down", "down.jpg"}};
  for (const auto& c : cases) {
    std::string folder;
    CSKDoc* doc = MakeDocument({"a.jpg"}, &folder);
    ASSERT_NE(doc, nullptr);
    own.fileHandling.useUppercaseExtensions = c.upper;
    // The current store always gets the opposite value, so reading the wrong store would show up
    // as the wrong extension case.
    GetFileHandlingSettings().useUppercaseExtensions = !c.upper;
    const std::vector<uint32_t> cells = Cells(doc);
    RenamePreview preview;
    FillRenamePreview(own, doc, {cells.begin(), cells.end()}, c.name, preview);
    EXPECT_NE(preview.examples[0].find(std::string("\"") + c.listed + "\""), std::string::npos) << preview.examples[0];
    // Cleared so that the pointer from the previous round can't satisfy the check when no rename
    // happens.
    gRenamedWith = nullptr;
    RenamePhotosThread job(own, doc, c.name, {cells.begin(), cells.end()}, &RecordingRename);
    CProgressState state;
    job.m_dialog = &state;
    job();
    EXPECT_EQ(state.GetErrorCode(), 0) << c.name;
    // (The document's rename sets the extension's case itself, by the current store.)
    const std::vector<std::string> listed = Listing(folder);
    ASSERT_EQ(listed.size(), 1u);
    // True only when the name starts with, for example, "up."; the extension is left open.
    EXPECT_EQ(listed[0].rfind(std::string(c.name) + ".", 0), 0u) << listed[0];
    // The address must be that of the given store's own preferences, so an equal copy would fail
    // here.
    EXPECT_EQ(gRenamedWith, &KIVPrefs::Of(own)) << c.name;
    EXPECT_EQ(GetFileHandlingSettings().useUppercaseExtensions, !c.upper) << c.name;
  }
}

}  // namespace
