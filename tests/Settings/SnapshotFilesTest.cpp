// Snapshot files: which files a snapshot menu lists and how, the names users type,
// where a typed name may lead, whole-file writes and files from other people.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <filesystem>

#include "Foundation/XMLDocument.h"
#include "Settings/SnapshotFiles.h"
#include "TestSupport.h"

namespace {

using Items = std::vector<SnapshotMenuItem>;

SnapshotMenuItem Save() { return {"Save...", "", kSnapshotItemSave, false}; }
SnapshotMenuItem Separator() { return {"", "", kSnapshotItemInert, true}; }
SnapshotMenuItem File(const std::string& title, const std::string& file) { return {title, file, kSnapshotItemFile, false}; }
SnapshotMenuItem BuiltIn(const std::string& name) { return {"[" + name + "]", name, kSnapshotItemBuiltIn, false}; }

// Flattens a menu into one string, so a mismatch prints both menus readably. A separator becomes
// ---| whatever its other fields hold; other items compare title, value and kind.
std::string Describe(const Items& items) {
  std::string out;
  for (const SnapshotMenuItem& item : items)
    out += item.separator ? std::string("---|") : item.title + "(" + item.value + "," + std::to_string(item.kind) + ")|";
  return out;
}

TEST(SnapshotFiles, MenuEntriesOverAFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    bool canSave;
    std::vector<std::string> builtIns;
    Items expected;
  };
  // The ending is matched without regard to case and cut from the title, but kept in the value:
  // a.SNAP is listed as "a". Built-ins keep the order given, Zeta before Alpha. A separator stands
  // only between groups that are both there, and "No settings found" appears when there is no
  // group at all.
  const std::vector<Case> cases = {
      {"empty folder, saving handler", {}, true, {}, {Save()}},
      {"nothing at all", {}, false, {}, {{"No settings found", "", kSnapshotItemInert, false}}},
      {"one file", {"a.SNAP"}, true, {}, {Save(), Separator(), File("a", "a.SNAP")}},
      {"not listed", {".b.snap", "c.snap.bak", "d.snapshot", "e.", "hidden.snap"}, true, {}, {Save()}},
      {"built-ins only", {}, true, {"Zeta", "Alpha"}, {Save(), Separator(), BuiltIn("Zeta"), BuiltIn("Alpha")}},
      {"no saving: files then built-ins", {"x.snap"}, false, {"One"}, {File("x", "x.snap"), Separator(), BuiltIn("One")}},
  };
  for (const Case& c : cases) {
    const std::string folder = sktest::MakeTempDir("snaps") + "/";
    for (const std::string& file : c.files) sktest::WriteFile(folder + file, "<r/>");
    // This folder exists in each case and is in no expected menu, so listing by the ending alone
    // would fail them all.
    std::filesystem::create_directory(folder + "folder.snap");
    // Only the "not listed" case has this file. On a file system that refuses user attributes the
    // assertion ends the whole test, not just this case.
    if (std::filesystem::exists(folder + "hidden.snap")) {
      ASSERT_EQ(setxattr((folder + "hidden.snap").c_str(), "user.skarda.hidden", "1", 1, 0), 0) << "user attributes";
    }
    EXPECT_EQ(Describe(BuildSnapshotMenuItems(folder, c.canSave, c.builtIns)), Describe(c.expected)) << c.name;
  }
}

TEST(SnapshotFiles, FilesComeInDirectoryOrder) {
  const std::string folder = sktest::MakeTempDir("order") + "/";
  for (const char* name : {"m.snap", "a.snap", "z.snap", "k.snap"}) sktest::WriteFile(folder + name, "<r/>");
  std::vector<std::string> expected;
  // Directory order is up to the file system, so the expected list is read from the folder itself
  // instead of being written down.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) expected.push_back(entry.path().filename());
  EXPECT_EQ(ListSnapshotFiles(folder), expected);
  EXPECT_TRUE(ListSnapshotFiles(folder + "missing/").empty());
}

// Text after the last " : " is replaced, so "A : b : c" keeps "A : b"; a title without that mark
// gets one added. An empty title stays empty.
TEST(SnapshotFiles, TitleTakesTheLoadedName) {
  EXPECT_EQ(SnapshotTitleWithName("Rename : old", "new.snap"), "Rename : new");
  EXPECT_EQ(SnapshotTitleWithName("IPTC Info", "Agency"), "IPTC Info : Agency");
  EXPECT_EQ(SnapshotTitleWithName("A : b : c", "d.snap"), "A : b : d");
  EXPECT_EQ(SnapshotTitleWithName("", "d.snap"), "");
}

// Each unwanted character becomes one hyphen. A dot is replaced only at the start, so ".." gives
// "-.", and accented UTF-8 letters pass unchanged.
TEST(SnapshotFiles, NameCleaning) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"my/set", "my-set"},
      {".hidden", "-hidden"},
      {"tab\there", "tab-here"},
      {"two\nlines\r", "two-lines-"},
      {"a\\b:c*d?e\"f<g>h|i", "a-b-c-d-e-f-g-h-i"},
      {"Žluťoučký kůň", "Žluťoučký kůň"},
      {"..", "-."},
      {"", ""},
  };
  for (const auto& [typed, kept] : cases) EXPECT_EQ(CleanSnapshotName(typed), kept) << typed;
}

TEST(SnapshotFiles, TypedNamesStayInTheFolder) {
  const std::string folder = sktest::MakeTempDir("names") + "/";
  for (const char* typed : {"../escape", "..", "/etc/passwd", ".snap", "a/../../b", "..\\..\\x", "./x"}) {
    std::string path;
    ASSERT_TRUE(SnapshotFilePathForName(folder, typed, path)) << typed;
    const std::filesystem::path p(path);
    EXPECT_EQ(p.parent_path().string() + "/", folder) << typed;
    const std::string file = p.filename().string();
    EXPECT_NE(file[0], '.') << typed;
    EXPECT_EQ(file.substr(file.size() - 5), ".snap") << typed;
    // The parent_path check above compares text only; this one also resolves links and dot
    // segments on disk. The file need not exist for that.
    EXPECT_EQ(std::filesystem::weakly_canonical(p).parent_path().string() + "/", folder) << typed;
  }
  // Starts non-empty so that the last check proves a refusal clears the output.
  std::string path = "x";
  EXPECT_FALSE(SnapshotFilePathForName(folder, "", path));
  EXPECT_TRUE(path.empty());
}

TEST(SnapshotFiles, WritingReplacesTheWholeFile) {
  // The test does not create sub, so the write has to make it.
  const std::string folder = sktest::MakeTempDir("write") + "/sub/";
  const std::string path = folder + "my-set.snap";
  XMLDocument document;
  ASSERT_TRUE(document.NewDocument());
  // The ampersand and angle brackets would make the file malformed if written unescaped, which
  // xmllint reports by a non-zero exit code.
  document.AddTextChild(document.CreateRootElement("ClientSettings"), "ClientName", "Ann & <Bob>");
  ASSERT_TRUE(WriteSnapshotFile(document, path));
  sktest::RunResult lint = sktest::Run({"xmllint", "--noout", path});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;

  // Over an existing file, only the new content is left, and no work file.
  document.AddTextChild(document.GetRootElement(), "ClientCity", "Brno");
  ASSERT_TRUE(WriteSnapshotFile(document, path));
  XMLDocument back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(XMLDocument::GetContent(back.FindChild(back.GetRootElement(), "ClientCity")), "Brno");
  // Counts the folder's entries: a work file left behind would make it 2. It has to run before
  // taken.snap is created below.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

  // A folder in the way: failure, nothing written.
  std::filesystem::create_directory(folder + "taken.snap");
  EXPECT_FALSE(WriteSnapshotFile(document, folder + "taken.snap"));
  EXPECT_TRUE(std::filesystem::is_directory(folder + "taken.snap"));
}

TEST(SnapshotFiles, AnExternalEntityIsNotRead) {
  const std::string folder = sktest::MakeTempDir("xxe") + "/";
  sktest::WriteFile(folder + "secret.txt", "TOPSECRET");
  sktest::WriteFile(folder + "evil.snap", "<?xml version=\"1.0\"?>\n<!DOCTYPE ClientSettings [<!ENTITY x SYSTEM \"file://" +
                                              folder + "secret.txt\">]>\n<ClientSettings><ClientName>&x;</ClientName></ClientSettings>\n");
  XMLDocument document;
  // The file must still load; only the entity's text has to stay out, both from the saved document
  // and from the element's content.
  ASSERT_TRUE(document.LoadFromFile(folder + "evil.snap"));
  std::string text;
  ASSERT_TRUE(document.SaveToString(text));
  EXPECT_EQ(text.find("TOPSECRET"), std::string::npos);
  EXPECT_EQ(XMLDocument::GetContent(document.FindChild(document.GetRootElement(), "ClientName")).find("TOPSECRET"),
            std::string::npos);
}

}  // namespace
