/*
 * Checks the vocabulary's text format and its tree at two levels: trees parsed from strings and
 * written back, and a shared model loaded from and saved to a file. Small helpers turn a tree into
 * text, so a case compares strings. The file tests put the path into the settings before they
 * first ask for the model, because that call loads the file. Releasing the model saves it and lets
 * the next test start from its own file. A recorder takes the place of the message box, so silence
 * can be checked as well as alerts.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Keywords/ControlledVocabularyDataModel.h"
#include "Keywords/CVNode.h"
#include "Settings/PreferencesStructuredKeywords.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

std::string Write(const CVNode& root) {
  std::string out;
  root.AppendText(out);
  return out;
}

// Parses into a throwaway tree and writes it out, so the result is sorted, trimmed and ends its
// lines with LF. Text already in that form comes back unchanged.
std::string Normalized(const std::string& text) {
  // The root stands at depth -1 so that top entries get depth 0, which is also their number of
  // TABs.
  CVNode root("root", -1);
  ControlledVocabularyDataModel::ParseVocabularyText(&root, text);
  return Write(root);
}

// Name/type/depth of every node in pre-order, one per line.
std::string Shape(const CVNode& node) {
  std::string out;
  if (!node.IsRoot())
    out += std::to_string(node.GetDepth()) + " " + std::to_string(node.GetType()) + " " + node.GetName() + "\n";
  for (size_t i = 0; i < node.GetChildCount(); ++i) out += Shape(*node.GetChild(i));
  return out;
}

// Answers at once instead of waiting for a user and keeps the texts in order, so a test can
// require exactly which alerts came up and how many.
class Alerts : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int, int) override {
    texts.push_back(text);
    return 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> texts;
};

const char kAnimals[] = "Animals\n\t{Beasts}\n\tDog\n\t[Breeds]\n\t\tPoodle\n";
// The same tree in sorted order: Breeds moves ahead of Dog and takes Poodle along.
const char kAnimalsWritten[] = "Animals\n\t{Beasts}\n\t[Breeds]\n\t\tPoodle\n\tDog\n";

}  // namespace

TEST(VocabularyFile, AnimalsReadsSortedAndWritesBackByteForByte) {
  CVNode root("root", -1);
  ControlledVocabularyDataModel::ParseVocabularyText(&root, kAnimals);
  // The second number is the type: 1 for a keyword, 2 for a category, 3 for a synonym. Brackets
  // are not part of the name.
  EXPECT_EQ(Shape(root), "0 1 Animals\n1 3 Beasts\n1 2 Breeds\n2 1 Poodle\n1 1 Dog\n");
  EXPECT_EQ(Write(root), kAnimalsWritten);
  EXPECT_EQ(Normalized(kAnimalsWritten), kAnimalsWritten);
  EXPECT_EQ(root.GetChild(0)->GetChild(1)->GetChild(0)->GetPath(), "Animals:Breeds:Poodle");
}

// Brackets set the type only when they match and enclose at least one character. One pair is taken
// off, so "[[x]]" is a category named "[x]", and writing puts the pair back.
TEST(VocabularyFile, TypeRuleOfEntryTexts) {
  struct Case {
    const char* text;
    uint32_t type;
    const char* name;
  } cases[] = {{"[]", CVNode::kKeyword, "[]"},   {"{}", CVNode::kKeyword, "{}"},   {"[a", CVNode::kKeyword, "[a"},
               {"a]", CVNode::kKeyword, "a]"},   {"[a]", CVNode::kCategory, "a"},  {"{a}", CVNode::kSynonym, "a"},
               {"[a}", CVNode::kKeyword, "[a}"}, {"[[x]]", CVNode::kCategory, "[x]"}};
  for (const Case& c : cases) {
    CVNode node(c.text, 0);
    EXPECT_EQ(node.GetType(), c.type) << c.text;
    EXPECT_EQ(node.GetName(), c.name) << c.text;
    EXPECT_EQ(Normalized(std::string(c.text) + "\n"), std::string(c.text) + "\n") << c.text;
  }
}

// In the too deep case B has three TABs below A at depth 0, so it lands at depth 1; C with two
// TABs then fits below B. A space ends the TAB count, so " \tB" is a top entry.
TEST(VocabularyFile, LineEndingsMarksBlanksAndIndentation) {
  // The byte order mark is a literal of its own before A or B, since these letters are hex digits
  // and would be read as part of the last escape.
  struct Case {
    const char* label;
    std::string text;
    std::string written;
  } cases[] = {
      {"LF", "A\n\tB\n", "A\n\tB\n"},
      {"CR", "A\r\tB\r", "A\n\tB\n"},
      {"CRLF", "A\r\n\tB\r\n", "A\n\tB\n"},
      {"mark on a line of its own", "\xEF\xBB\xBF\nA\n", "A\n"},
      {"mark before the first entry", "\xEF\xBB\xBF" "A\n", "A\n"},
      {"blanks behind the mark", "\xEF\xBB\xBF\tA\n\tB\n", "A\n\tB\n"},
      {"mark on a later line stays", "A\n\xEF\xBB\xBF" "B\n", "A\n\xEF\xBB\xBF" "B\n"},
      {"blanks trimmed, empty lines skipped", "  A  \n\n\t \n\tB \n", "A\n\tB\n"},
      {"too deep attaches to the previous line", "A\n\t\t\tB\n\t\tC\n", "A\n\tB\n\t\tC\n"},
      {"spaces before a TAB stop the count", "A\n \tB\n", "A\nB\n"},
      {"empty text", "", ""},
      {"same names kept", "A\nA\n", "A\nA\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Normalized(c.text), c.written) << c.label;
}

TEST(VocabularyFile, WriteReadIsAFixpointOverGeneratedTrees) {
  std::mt19937 random(46);
  // Holds names that differ only in case, accented letters, digits, whole bracket pairs and single
  // brackets, so sorting and the type rule are both put to work.
  const std::vector<std::string> names = {"Dog", "dog", "Cat", "Éclair", "zebra", "Zebra", "a b", "[x]", "{y}",
                                          "[", "}", "Ünder", "1", "10", "2"};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    int depth = 0;
    for (int line = 0; line < 30; ++line) {
      // A line goes at most one level deeper than the one before, but can fall back to any level
      // above.
      depth = std::uniform_int_distribution<int>(0, depth + 1)(random);
      text += std::string(static_cast<size_t>(depth), '\t') + names[random() % names.size()] + "\n";
    }
    const std::string once = Normalized(text);
    // The first pass may reorder and trim; the second must find nothing left to change.
    EXPECT_EQ(Normalized(once), once) << text;
  }
}

TEST(VocabularyFile, AcceptanceOfTexts) {
  Alerts alerts;
  sktest::SetProgramService(&ProgramServices::messageBox, &alerts);
  struct Case {
    // Texts with a zero byte are built with an explicit length, because a plain literal would end
    // at that byte.
    std::string text;
    bool accepted;
    const char* message;
  } cases[] = {
      {"", true, nullptr},
      {"A\tB\r\n\xC3\xA9\x7F\xFF", true, nullptr},
      {std::string("RVLB\0\1", 6), false,
       "That file appears to be a Quillet Info Kit binary file\nwhich cannot be loaded by Skarda."},
      {std::string("A\0B", 3), false, "That file appears to be a binary file\nwhich cannot be loaded by Skarda."},
      {"A\fB", false, "That file appears to be a binary file\nwhich cannot be loaded by Skarda."},
  };
  for (const Case& c : cases) {
    alerts.texts.clear();
    // The second argument decides only whether a refusal is shown. The verdict has to be the same
    // both times, and the silent call comes first so that a stray alert is noticed.
    EXPECT_EQ(IsLoadableVocabularyText(c.text, false), c.accepted);
    EXPECT_TRUE(alerts.texts.empty());
    EXPECT_EQ(IsLoadableVocabularyText(c.text, true), c.accepted);
    EXPECT_EQ(alerts.texts, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
  // The recorder is a local object, so the service must let go of it before the test returns.
  sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
}

TEST(VocabularyTree, MergeKeepsTypesAndAddsOtherCase) {
  ControlledVocabularyDataModel model;
  ControlledVocabularyDataModel::ParseVocabularyText(model.GetRoot(), "[Animals]\n\tDog\n");
  // Animals joins the existing category, which keeps its type, and Poodle goes below the Dog
  // already there. Names are matched with their case, so animals becomes a second top entry.
  ASSERT_TRUE(model.ImportVocabulary("Animals\n\tCat\n\tDog\n\t\tPoodle\nanimals\n\tBird\n", false));
  EXPECT_EQ(Write(*model.GetRoot()), "[Animals]\n\tCat\n\tDog\n\t\tPoodle\nanimals\n\tBird\n");
  // These four leading letters are enough for a refusal, with no binary byte behind them.
  EXPECT_FALSE(model.ImportVocabulary("RVLB", false));
}

TEST(VocabularyTree, NewEntriesAndRename) {
  CVNode root("root", -1);
  ControlledVocabularyDataModel::ParseVocabularyText(&root, "P\n\tUntitled\n\tUntitled 1\n\tDog\n");
  CVNode* parent = root.GetChild(0);
  // Untitled and Untitled 1 are taken, so the first free number is 2; the sibling added below then
  // gets 3.
  EXPECT_EQ(parent->AddNewChild()->GetName(), "Untitled 2");
  CVNode* dog = parent->GetChild(0);
  ASSERT_EQ(dog->GetName(), "Dog");
  EXPECT_EQ(dog->AddNewSibling(0)->GetName(), "Untitled 3");
  // The root has no parent that could hold a sibling.
  EXPECT_EQ(root.AddNewSibling(0), nullptr);
  // The entry's own name and a sibling's name are refused, but a change of case alone is a real
  // rename.
  EXPECT_FALSE(dog->Rename("Dog"));
  EXPECT_FALSE(dog->Rename("Untitled"));
  EXPECT_TRUE(dog->Rename("dog"));
  EXPECT_EQ(dog->GetName(), "dog");
  // A name is storable if its line reads back as the same entry. Outer brackets would change the
  // type, a leading blank would be trimmed and a line break would split it; "[]" passes because it
  // reads as a keyword.
  struct Case {
    const char* name;
    bool storable;
  } names[] = {{"Dog", true}, {"[x]", false}, {"{y}", false}, {"[]", true}, {"a\nb", false}, {"a\rb", false},
               {" a", false}, {"", false},    {"a\tb", false}, {"\xEF\xBB\xBF" "a", false}};
  for (const Case& c : names) EXPECT_EQ(IsStorableVocabularyName(c.name), c.storable) << c.name;
}

// Case is ignored and hits come in tree order. The text is taken literally, so "a.b" does not find
// axb, and the root is left out of the search even under its own name.
TEST(VocabularyTree, FindExactAndContained) {
  CVNode root("root", -1);
  ControlledVocabularyDataModel::ParseVocabularyText(&root, "Animals\n\tDog\n\tDogs\n\taxb\nHotdog\n");
  struct Case {
    const char* text;
    bool exact;
    std::vector<std::string> paths;
  } cases[] = {{"dog", true, {"Animals:Dog"}},
               {"dog", false, {"Animals:Dog", "Animals:Dogs", "Hotdog"}},
               {"a.b", false, {}},
               {"a.b", true, {}},
               {"root", true, {}},
               {"ANIMALS", true, {"Animals"}}};
  for (const Case& c : cases) {
    std::vector<CVNode*> found;
    root.Find(c.text, c.exact, found);
    std::vector<std::string> paths;
    for (const CVNode* node : found) paths.push_back(node->GetPath());
    EXPECT_EQ(paths, c.paths) << c.text << (c.exact ? " exact" : "");
  }
}

TEST(VocabularyTree, SortsBrokenUTF8Names) {
  CVNode root("root", -1);
  std::mt19937 random(7);
  for (int i = 0; i < 300; ++i) {
    std::string name;
    // One to six bytes from 0x80 to 0xFF, so names can hold sequences that are not valid UTF-8.
    // The comparison must still order them consistently, as sorting relies on it.
    for (int n = 1 + static_cast<int>(random() % 6); n > 0; --n) name += static_cast<char>(0x80 + random() % 0x80);
    root.AddChild(std::make_unique<CVNode>(name + std::to_string(i % 5), 0));
  }
  root.SortChildren(true);
  for (size_t i = 1; i < root.GetChildCount(); ++i)
    EXPECT_LE(CompareVocabularyNames(root.GetChild(i - 1)->GetName(), root.GetChild(i)->GetName()), 0);
}

class VocabularyFileTest : public ::testing::Test, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    folder = sktest::MakeTempDir("vocab");
    path = folder + "/StructuredKeywords_UTF-8.txt";
    GetStructuredKeywordsSettings().vocabularyFilePath = path;
    sktest::SetProgramService(&ProgramServices::messageBox, &alerts);
  }
  void TearDown() override {
    // Goes before the recorder is taken away, since saving can raise an alert, and while the
    // settings still point into the temporary folder.
    ControlledVocabularyDataModel::SaveAndRelease();
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
  }
  std::string folder, path;
  Alerts alerts;
};

TEST_F(VocabularyFileTest, MissingFileGivesTheSampleAndSaves) {
  ControlledVocabularyDataModel* model = ControlledVocabularyDataModel::GetDataModel();
  ASSERT_GT(model->GetRoot()->GetChildCount(), 0u);
  // Nothing was edited, yet the sample is written, because the vocabulary file did not exist.
  ControlledVocabularyDataModel::SaveAndRelease();
  EXPECT_EQ(sktest::ReadFile(path), sktest::ReadFile(ControlledVocabularyDataModel::SampleVocabularyPath()));
  EXPECT_EQ(Normalized(sktest::ReadFile(path)), sktest::ReadFile(path)) << "the sample is written sorted";
}

TEST_F(VocabularyFileTest, RefusedFileIsKeptAsRejected) {
  const std::string bad("RVLB\0\1", 6);
  sktest::WriteFile(path, bad);
  ControlledVocabularyDataModel* model = ControlledVocabularyDataModel::GetDataModel();
  EXPECT_EQ(model->GetRoot()->GetChildCount(), 0u);
  EXPECT_TRUE(model->HoldsRejectedFile());
  // Gives the save something to write. The refused bytes must move aside first, or the new text
  // would replace them.
  model->GetRoot()->AddNewChild();
  ControlledVocabularyDataModel::SaveAndRelease();
  EXPECT_EQ(sktest::ReadFile(path + ".rejected"), bad);
  EXPECT_EQ(sktest::ReadFile(path), "Untitled\n");
  EXPECT_TRUE(alerts.texts.empty()) << "the load is silent";
}

TEST_F(VocabularyFileTest, LoadReplacesImportMergesExportWrites) {
  ControlledVocabularyDataModel* model = ControlledVocabularyDataModel::GetDataModel();
  int notified = 0;
  model->AddObserver([&] { ++notified; });
  sktest::WriteFile(folder + "/a.txt", kAnimals);
  sktest::WriteFile(folder + "/b.txt", "Animals\n\tCat\n");
  ASSERT_TRUE(model->LoadVocabulary(folder + "/a.txt", false));
  ASSERT_TRUE(model->ImportVocabularyFromFile(folder + "/b.txt", false));
  // A failed load tells no observer, shows no alert and leaves the tree as it was, as the count of
  // 2 and the export below confirm.
  EXPECT_FALSE(model->LoadVocabulary(folder + "/missing.txt", false));
  EXPECT_EQ(notified, 2);
  ASSERT_TRUE(model->ExportVocabulary(folder + "/out.txt"));
  EXPECT_EQ(sktest::ReadFile(folder + "/out.txt"), "Animals\n\t{Beasts}\n\t[Breeds]\n\t\tPoodle\n\tCat\n\tDog\n");
  EXPECT_FALSE(model->ExportVocabulary(folder + "/no/such/folder/out.txt"));
  EXPECT_EQ(alerts.texts, std::vector<std::string>{"Error: couldn't create file."});
}

TEST_F(VocabularyFileTest, SaveIntoAFullFileSystemKeepsTheOldFile) {
  const std::string mountPoint = folder + "/full";
  std::filesystem::create_directory(mountPoint);
  // Mounting needs privileges, so the test is skipped where they are lacking.
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16k") != 0)
    SK_SKIP_ENVIRONMENT("cannot mount a small tmpfs (not privileged)");
  path = mountPoint + "/StructuredKeywords_UTF-8.txt";
  // Must come before the model is fetched, so that it loads from the small file system and saves
  // there.
  GetStructuredKeywordsSettings().vocabularyFilePath = path;
  sktest::WriteFile(path, kAnimalsWritten);
  ControlledVocabularyDataModel* model = ControlledVocabularyDataModel::GetDataModel();
  // A name of 40000 bytes cannot fit into 16k, while the old file is tiny. The save has to fail
  // part way without having touched that file.
  ASSERT_TRUE(model->GetRoot()->GetChild(0)->AddNewChild()->Rename(std::string(40000, 'x')));
  EXPECT_FALSE(model->SaveDataModel());
  EXPECT_EQ(sktest::ReadFile(path), kAnimalsWritten);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mountPoint), {}), 1) << "no temporary file left";
  EXPECT_EQ(alerts.texts, std::vector<std::string>{"Error: couldn't create file."});
  ::umount(mountPoint.c_str());
}
