/*
 * Tests reading and writing selects files, plain lists of file names with one name per line, and
 * the two actions built on them. The first tests call ReadSelectsFile and WriteSelectsFile
 * directly on files in temporary folders. SelectsSaveTest adds a real document shown in a grid
 * model: saving takes the selected names in display order, and loading turns the names in chosen
 * files back into a selection. For loading, the file chooser and the message box are replaced by
 * recording objects, so that it runs without a user.
 */
#include "Browser/SelectsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Browser/ContactSheetGridModel.h"
#include "Cache/SKCache.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/RecordingAlerts.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/SettingsStore.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "tests/support/TestSupport.h"

namespace {

using Names = std::vector<std::string>;

// One input file as raw bytes and the names expected from it; what is printed when the case fails.
struct ReadCase {
  const char* what;
  std::string bytes;
  Names names;
};

TEST(SelectsFileTest, ReadingTakesEveryLineEndTrimsAndSkipsBlanks) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::vector<ReadCase> cases = {
      {"mixed line ends, last line unterminated", "a.jpg\r\nb.jpg\rc.jpg\nd.jpg", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}},
      {"CR LF is one break", "a.jpg\r\n\r\nb.jpg\r\n", {"a.jpg", "b.jpg"}},
      {"LF CR is two breaks", "a.jpg\n\rb.jpg", {"a.jpg", "b.jpg"}},
      {"blank lines and lines of spaces", "\n   \n\t\na.jpg\n \t \n", {"a.jpg"}},
      {"spaces and tabs around a name go, inner ones stay", " \tmy photo.jpg \t\r\n", {"my photo.jpg"}},
      {"byte-order mark stays part of the first name", bom + "a.jpg\nb.jpg\n", {bom + "a.jpg", "b.jpg"}},
      {"UTF-8 names are bytes", "\xC3\x84rger.jpg\n", {"\xC3\x84rger.jpg"}},
      {"empty file", "", {}},
      {"only line ends", "\r\n\n\r\r", {}},
  };
  const std::string dir = sktest::MakeTempDir("selects");
  int n = 0;
  for (const ReadCase& c : cases) {
    // Each case gets its own file, case0.txt, case1.txt and so on, so no case can read bytes left
    // by another.
    const std::string path = dir + "/case" + std::to_string(n++) + ".txt";
    sktest::WriteFile(path, c.bytes);
    Names names;
    ReadSelectsFile(path, names);
    EXPECT_EQ(names, c.names) << c.what;
  }
}

TEST(SelectsFileTest, ReadingAppendsAndMissingFilesAddNothing) {
  const std::string dir = sktest::MakeTempDir("selects");
  sktest::WriteFile(dir + "/one.txt", "a.jpg\nb.jpg\n");
  sktest::WriteFile(dir + "/two.txt", "c.jpg\r\n");
  // The entry already in the list shows that reading appends. The absent file, the folder and the
  // empty path between the two real files must neither clear the list nor add to it.
  Names names{"kept"};
  ReadSelectsFile(dir + "/one.txt", names);
  ReadSelectsFile(dir + "/absent.txt", names);
  ReadSelectsFile(dir, names);  // a folder is not readable as a file
  ReadSelectsFile("", names);
  ReadSelectsFile(dir + "/two.txt", names);
  EXPECT_EQ(names, (Names{"kept", "a.jpg", "b.jpg", "c.jpg"}));
}

TEST(SelectsFileTest, WritingEndsEveryLineWithLineFeedAndReadsBack) {
  const std::string dir = sktest::MakeTempDir("selects");
  const std::string path = dir + "/selects.txt";
  const Names names{"IMG_0001.JPG", "with space.jpg", "\xC3\x84rger.jpg"};
  ASSERT_TRUE(WriteSelectsFile(path, names));
  EXPECT_EQ(sktest::ReadFile(path), "IMG_0001.JPG\nwith space.jpg\n\xC3\x84rger.jpg\n");
  Names back;
  ReadSelectsFile(path, back);
  EXPECT_EQ(back, names);
  // No work file with the .skwork ending may remain beside the target after a successful write.
  EXPECT_FALSE(std::filesystem::exists(path + ".skwork"));

  // Replacing keeps nothing of the old, longer contents.
  ASSERT_TRUE(WriteSelectsFile(path, {"x.jpg"}));
  EXPECT_EQ(sktest::ReadFile(path), "x.jpg\n");
}

TEST(SelectsFileTest, NothingToWriteOrUnwritablePlaceLeavesTheFileAlone) {
  const std::string dir = sktest::MakeTempDir("selects");
  const std::string path = dir + "/selects.txt";
  EXPECT_FALSE(WriteSelectsFile(path, {}));
  EXPECT_FALSE(std::filesystem::exists(path));

  sktest::WriteFile(path, "old contents\n");
  // An empty list is refused and must not truncate the file that is already there.
  EXPECT_FALSE(WriteSelectsFile(path, {}));
  EXPECT_FALSE(WriteSelectsFile(dir + "/missing-folder/selects.txt", {"a.jpg"}));
  EXPECT_EQ(sktest::ReadFile(path), "old contents\n");
}

class SelectsSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
  }
  void TearDown() override {
    // Taken apart in reverse order of use: the grid lets go of the document before the document is
    // destroyed, and the cache is shut down last.
    grid.SetDocument(nullptr);
    doc.reset();
    SKCache::ShutdownCache();
  }
  bool MakeSheet() {
    folder = sktest::MakeTempDir("sheet") + "/";
    const char* sources[] = {"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Apple_iPhone_6.jpg", "Casio_EX-Z3.jpg"};
    const char* names[] = {"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
    for (int i = 0; i < 4; ++i) {
      const std::string from = sktest::TestDataPath(std::string("jpeg/exif/") + sources[i]);
      if (from.empty() || !std::filesystem::exists(from)) return false;
      std::filesystem::copy_file(from, folder + names[i]);
    }
    if (!doc->SetDocumentPath(folder)) return false;
    grid.SetDocument(doc.get());
    return true;
  }
  unsigned long CellOf(const std::string& name) {
    for (uint32_t cell : doc->GetDocumentIDs())
      if (doc->ItemName(cell) == name) return cell;
    return static_cast<unsigned long>(-1);
  }
  // The grid's display order, set by the test rather than sorted.
  void Show(const std::vector<unsigned long>& cells) { grid.ShowItems({cells.begin(), cells.end()}); }
  void Select(const std::vector<unsigned long>& cells) {
    // Only sets bits; cells not listed keep the selection they had.
    for (unsigned long cell : cells) doc->SetItemSelection(static_cast<uint32_t>(cell), 1);
  }
  ContactSheetGridModel* View() { return &grid; }

  ContactSheetGridModel grid;
  std::string folder;
  std::unique_ptr<CSKDoc> doc = std::make_unique<CSKDoc>(SettingsStore::Current());
};

TEST_F(SelectsSaveTest, SavesTheSelectedNamesInDisplayOrder) {
  if (!MakeSheet()) SK_MISSING_TESTDATA();
  Show({CellOf("d.jpg"), CellOf("b.jpg"), CellOf("a.jpg"), CellOf("c.jpg")});
  // b is left out. The expected file follows the order shown, d, a, c, and not the alphabetical a,
  // c, d.
  Select({CellOf("d.jpg"), CellOf("a.jpg"), CellOf("c.jpg")});
  const std::string path = sktest::MakeTempDir("out") + "/selects.txt";
  ASSERT_TRUE(SaveSelectsToPath(View(), path));
  EXPECT_EQ(sktest::ReadFile(path), "d.jpg\na.jpg\nc.jpg\n");
}

TEST_F(SelectsSaveTest, NoSelectionOrNoDocumentWritesNothing) {
  if (!MakeSheet()) SK_MISSING_TESTDATA();
  const std::string dir = sktest::MakeTempDir("out");
  EXPECT_FALSE(SaveSelectsToPath(View(), dir + "/new.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/new.txt"));

  sktest::WriteFile(dir + "/old.txt", "keep me\n");
  EXPECT_FALSE(SaveSelectsToPath(View(), dir + "/old.txt"));
  EXPECT_EQ(sktest::ReadFile(dir + "/old.txt"), "keep me\n");

  // Now something is selected, so the missing document is the only reason left for the save to
  // fail.
  Select({CellOf("a.jpg")});
  grid.SetDocument(nullptr);
  EXPECT_FALSE(SaveSelectsToPath(View(), dir + "/new.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/new.txt"));
}

// Answers the file chooser from a prepared list. Only ChooseFiles can deliver anything; the other
// panels behave as if cancelled. An empty paths list makes ChooseFiles cancel too.
class ChosenFiles : public DiskUtils::ChooserPanels {
 public:
  bool ChooseDirectory(std::string&, const std::string&, const std::string&, bool) override { return false; }
  bool ChooseFile(std::string&, const std::string&, const std::string&, const std::vector<std::string>*,
                  bool) override {
    return false;
  }
  bool ChooseFiles(std::vector<std::string>& out, const std::string& start, const std::string& title,
                   const std::vector<std::string>* types, bool) override {
    // The arguments are recorded before the answer is chosen, so a cancelled call leaves them to
    // inspect too. types may be null, in which case shownTypes keeps its earlier value.
    startFolder = start;
    shownTitle = title;
    if (types) shownTypes = *types;
    if (paths.empty()) return false;
    out.insert(out.end(), paths.begin(), paths.end());
    return true;
  }
  bool SaveFile(std::string&, const std::string&, const std::string&, const std::string&,
                const std::vector<std::string>*) override {
    return false;
  }
  std::vector<std::string> paths;
  std::string startFolder;
  std::string shownTitle;
  std::vector<std::string> shownTypes;
};

using sktest::RecordingAlerts;

TEST_F(SelectsSaveTest, LoadingReadsEveryChosenFileIntoOneListForTheMatching) {
  if (!MakeSheet()) SK_MISSING_TESTDATA();
  const std::vector<unsigned long> order{CellOf("a.jpg"), CellOf("b.jpg"), CellOf("c.jpg"), CellOf("d.jpg")};
  Show(order);
  ChosenFiles panels;
  RecordingAlerts alerts;
  DiskUtils::SetChooserPanels(&panels);
  sktest::SetProgramService(&ProgramServices::messageBox, &alerts);
  const std::string dir = sktest::MakeTempDir("lists");
  sktest::WriteFile(dir + "/one.txt", "a.jpg\r\n\r\n");
  // Leading spaces, a lone CR as the line end, no final line end and a different case: C.JPG still
  // has to match c.jpg.
  sktest::WriteFile(dir + "/two.txt", "  C.JPG\rmissing.jpg");
  panels.paths = {dir + "/one.txt", dir + "/absent.txt", dir + "/two.txt"};
  // d is selected but named in no list, so loading must clear it.
  doc->SetItemSelection(static_cast<uint32_t>(CellOf("d.jpg")), 1);

  LoadSelectsFromChosenFiles(View());
  // Compares the folders themselves and not their spelling, so a trailing slash makes no
  // difference.
  EXPECT_TRUE(std::filesystem::equivalent(panels.startFolder, folder)) << panels.startFolder;
  EXPECT_EQ(panels.shownTitle, "Pick one or more selects files");
  EXPECT_EQ(panels.shownTypes, (std::vector<std::string>{"TXT"}));
  std::vector<int> bytes;
  for (unsigned long cell : order) bytes.push_back(doc->ItemSelection(static_cast<uint32_t>(cell)) & 1);
  EXPECT_EQ(bytes, (std::vector<int>{1, 0, 1, 0}));
  ASSERT_EQ(alerts.texts.size(), 1u);
  // The three items are a.jpg, C.JPG and missing.jpg; the blank line and the absent file count for
  // nothing, and missing.jpg has no match, which leaves 2.
  EXPECT_EQ(alerts.texts[0], "There were 3 items in the selects file(s), 2 matches were found.");

  // Cancelling the chooser changes nothing and says nothing.
  panels.paths.clear();
  LoadSelectsFromChosenFiles(View());
  EXPECT_EQ(alerts.texts.size(), 1u);
  EXPECT_EQ(doc->ItemSelection(static_cast<uint32_t>(CellOf("a.jpg"))) & 1, 1);
  // Both replacements are locals of this test, so the program must stop pointing at them before
  // they go out of scope.
  DiskUtils::SetChooserPanels(nullptr);
  sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
}

}  // namespace
