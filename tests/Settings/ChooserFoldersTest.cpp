// The portable choosers: extensions taken from type lists, the folder a chooser
// starts in, and what is remembered after a choice, through a scripted panel.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "TestSupport.h"

using DiskUtils::ParseFileTypeList;
using Strings = std::vector<std::string>;

// Fields are split at | and taken in pairs of description and pattern list, and a pattern list is
// split at semicolons. In the first case the patterns inside the description are not collected a
// second time, and the blank after the semicolon is dropped, which leaves IPT and XMP. In the last
// case "*.tar." loses its final dot and "*." gives no entry at all.
TEST(ParseFileTypeList, Table) {
  struct Case {
    const char* list;
    Strings expected;
  } cases[] = {
      {"IPTC/XMP files (*.IPT; *.XMP)|*.IPT; *.XMP||", {"IPT", "XMP"}},
      {"All Files (*.*)|*.*||", {}},
      {"", {}},
      {"JPEG files", {}},                                   // one field: no pattern
      {"Archives|*.tar.gz||", {"tar.gz"}},                  // inner dots belong to the extension
      {"JPEG|*.jpg;*.jpeg|TIFF|*.tif||", {"jpg", "jpeg", "tif"}},
      {"||JPEG||*.jpg||", {"jpg"}},                         // empty fields are skipped before pairing
      {"JPEG|*.jpg|Dangling description", {"jpg"}},         // a description without pattern
      {"Plain|jpg", {}},                                    // nothing turns collecting on
      {"Dot|.xmp", {"xmp"}},
      {"Trailing|*.tar.;*.", {"tar"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFileTypeList(c.list), c.expected) << c.list;
}

namespace {

// The preference under which the chosen folder is remembered. The tests here share it, so one that
// depends on an earlier folder has to store it first.
const char kKey[] = "{f0ab6bc2-8cdc-41a5-a753-25e7e2eefb2c}";

std::string StartFolder(const std::string& startPath) {
  // The marker tells an empty answer from an output that was never written; both would look the
  // same if this began empty.
  std::string folder = "unchanged";
  DiskUtils::GetChooserStartFolder(kKey, startPath, folder);
  return folder;
}

}  // namespace

// The order of choice is the start path if it exists, then the remembered folder, then an empty
// answer. The start path is always one that exists or one that does not, so each step is reached
// on its own.
TEST(GetChooserStartFolder, Table) {
  const std::string dir = sktest::MakeTempDir("start");
  sktest::WriteFile(dir + "/photo.jpg", "x");
  const std::string remembered = sktest::MakeTempDir("remembered");
  CPreferences::GetPreferences()->SetString(kKey, remembered);

  EXPECT_EQ(StartFolder(dir), dir);                       // an existing folder is used as given
  EXPECT_EQ(StartFolder(dir + "/"), dir + "/");
  EXPECT_EQ(StartFolder(dir + "/photo.jpg"), dir + "/");  // a file stands for its folder
  EXPECT_EQ(StartFolder(dir + "/missing"), remembered);   // gone: the remembered folder
  EXPECT_EQ(StartFolder(""), remembered);

  // A remembered file stands for its folder too.
  CPreferences::GetPreferences()->SetString(kKey, dir + "/photo.jpg");
  EXPECT_EQ(StartFolder("/no/such/place"), dir + "/");

  // A deleted remembered folder gives the panel's own default.
  CPreferences::GetPreferences()->SetString(kKey, dir + "/deleted/");
  EXPECT_EQ(StartFolder("/no/such/place"), "");
  CPreferences::GetPreferences()->SetString(kKey, "");
  // An empty remembered value counts the same as a deleted folder.
  EXPECT_EQ(StartFolder("/no/such/place"), "");
}

namespace {

// A panel that records what it was shown and answers as scripted.
struct ScriptedPanels : DiskUtils::ChooserPanels {
  // False plays the user pressing Cancel.
  bool confirm = true;
  // The choosers for a single path take the first entry with at(0), which throws when it is empty,
  // so a confirming test has to fill this first.
  Strings answer;
  std::string shownPath, shownTitle, shownName;
  bool shownNewFolder = false;
  // Kept apart from shownTypes because a null list and an empty list would otherwise look alike
  // after recording.
  bool shownTypesNull = true;
  Strings shownTypes;

  // Called before the confirm check in each chooser, so a test can see what the panel was shown
  // even when the choice was cancelled.
  void Record(const std::string& path, const std::string& title, const Strings* types) {
    shownPath = path;
    shownTitle = title;
    shownTypesNull = !types;
    // Copied, because the list belongs to the caller and may be gone when the test looks at it.
    shownTypes = types ? *types : Strings{};
  }
  bool ChooseDirectory(std::string& out, const std::string& path, const std::string& title,
                       bool allowNewFolder) override {
    Record(path, title, nullptr);
    shownNewFolder = allowNewFolder;
    if (!confirm) return false;
    out = answer.at(0);
    return true;
  }
  bool ChooseFile(std::string& out, const std::string& path, const std::string& title, const Strings* types,
                  bool allowNewFolder) override {
    Record(path, title, types);
    shownNewFolder = allowNewFolder;
    if (!confirm) return false;
    out = answer.at(0);
    return true;
  }
  bool ChooseFiles(Strings& out, const std::string& path, const std::string& title, const Strings* types,
                   bool allowNewFolder) override {
    Record(path, title, types);
    shownNewFolder = allowNewFolder;
    if (!confirm) return false;
    // Adds to the output instead of replacing it, so entries the caller already had survive.
    out.insert(out.end(), answer.begin(), answer.end());
    return true;
  }
  bool SaveFile(std::string& out, const std::string& path, const std::string& name, const std::string& title,
                const Strings* types) override {
    Record(path, title, types);
    shownName = name;
    if (!confirm) return false;
    out = answer.at(0);
    return true;
  }
};

struct ChooserTest : ::testing::Test {
  void SetUp() override { DiskUtils::SetChooserPanels(&panels); }
  // The registered pointer refers to a member of this fixture, which is destroyed after the test,
  // so it has to be withdrawn here.
  void TearDown() override { DiskUtils::SetChooserPanels(nullptr); }
  // The fallback "none" shows a key that was never stored, as opposed to one stored empty.
  std::string Remembered() { return CPreferences::GetPreferences()->GetString(kKey, "none"); }
  ScriptedPanels panels;
};

}  // namespace

TEST_F(ChooserTest, FilesRememberTheirFolderAndTheNextChooserStartsThere) {
  // MakeTempDir gives the parent and mkdir below adds b. The final slash matches the form in which
  // the folder of a chosen file is remembered.
  const std::string ab = sktest::MakeTempDir("a") + "/b/";
  ASSERT_EQ(mkdir(ab.c_str(), 0755), 0);
  panels.answer = {ab + "one.jpg", ab + "two.jpg"};
  // The existing entry shows that ChooseFiles appends to the caller's list.
  Strings chosen{"kept"};
  ASSERT_TRUE(DiskUtils::ChooseFiles("/no/such", "JPEG|*.jpg||", "Pick", chosen, kKey, true));
  EXPECT_EQ(chosen, (Strings{"kept", ab + "one.jpg", ab + "two.jpg"}));
  EXPECT_EQ(Remembered(), ab);
  EXPECT_EQ(panels.shownTypes, Strings{"jpg"});
  EXPECT_EQ(panels.shownTitle, "Pick");
  EXPECT_TRUE(panels.shownNewFolder);

  // Same purpose, start path gone: the panel opens in the remembered folder.
  panels.answer = {ab + "three.jpg"};
  std::string one;
  ASSERT_TRUE(DiskUtils::ChooseFile("", "All Files (*.*)|*.*||", "", one, kKey, false));
  // This call's start path is empty, so the folder can come just from what ChooseFiles stored
  // under the same key.
  EXPECT_EQ(panels.shownPath, ab);
  EXPECT_TRUE(panels.shownTypesNull);  // "*.*" restricts nothing
  EXPECT_EQ(one, ab + "three.jpg");
}

TEST_F(ChooserTest, CancelRemembersNothingAndLeavesTheOutput) {
  const std::string dir = sktest::MakeTempDir("keep");
  CPreferences::GetPreferences()->SetString(kKey, dir);
  panels.confirm = false;
  // ChooseFolder uses this string both as start path and as result. The panel is shown the
  // remembered folder instead, yet after a cancel the string must still hold the missing path.
  std::string path = "/no/such/start";
  EXPECT_FALSE(DiskUtils::ChooseFolder(path, "T", kKey, false));
  EXPECT_EQ(path, "/no/such/start");
  EXPECT_EQ(panels.shownPath, dir);
  std::string out = "before";
  EXPECT_FALSE(DiskUtils::ChooseSaveFile(dir, "", "T", "name.jpg", out, kKey));
  EXPECT_EQ(out, "before");
  Strings list;
  EXPECT_FALSE(DiskUtils::ChooseFiles(dir, "", "T", list, kKey, false));
  EXPECT_TRUE(list.empty());
  // Checked after three cancelled choosers, so none of them may have stored its start folder.
  EXPECT_EQ(Remembered(), dir);
}

TEST_F(ChooserTest, FolderAndSaveChoicesAreRemembered) {
  const std::string start = sktest::MakeTempDir("start");
  const std::string picked = sktest::MakeTempDir("picked") + "/";
  panels.answer = {picked};
  std::string path = start;
  ASSERT_TRUE(DiskUtils::ChooseFolder(path, "Folder", kKey, true));
  EXPECT_EQ(path, picked);
  EXPECT_EQ(panels.shownPath, start);
  EXPECT_EQ(Remembered(), picked);

  panels.answer = {start + "/out.tar.gz"};
  std::string saved;
  ASSERT_TRUE(DiskUtils::ChooseSaveFile(start, "Archive|*.tar.gz||", "Save", "out.tar.gz", saved, kKey));
  EXPECT_EQ(saved, start + "/out.tar.gz");
  EXPECT_EQ(panels.shownName, "out.tar.gz");
  EXPECT_EQ(panels.shownTypes, Strings{"tar.gz"});
  // For a saved file its folder is remembered, with the final slash: start/out.tar.gz leaves
  // start/. The scripted panel creates no file, so this cannot depend on the file being there.
  EXPECT_EQ(Remembered(), start + "/");
}

TEST(ChooserWithoutPanels, AnswersFalse) {
  // With no panels set, a chooser has to answer false and leave the path alone instead of calling
  // through a null pointer.
  DiskUtils::SetChooserPanels(nullptr);
  std::string path = "/";
  EXPECT_FALSE(DiskUtils::ChooseFolder(path, "", kKey, false));
  EXPECT_EQ(path, "/");
}
