/*
 * Saves the order of a sheet's photos and loads it back, through a fake document whose items lie
 * in real temporary folders. The save turns a list of cells into names in an XML file in each
 * folder; the load turns those names back into cells and puts items the file does not name at the
 * end. A multi-folder favourite goes another way, with full paths in one file of its own that the
 * fake holds as a string. The fixture starts with cells 100 to 102 in one folder, and tests change
 * the document before they save or load.
 */
#include "Document/FolderArrangement.h"

#include <gtest/gtest.h>

#include <map>

#include "Foundation/DiskUtils.h"
#include "Foundation/XMLDocument.h"
#include "tests/support/TestSupport.h"

namespace {

// A document of items (cell -> folder, name) over real folders, or a favourite
// whose file is kept in memory.
class FakeDocument : public ArrangementDocument {
 public:
  // The map gives the cells in ascending order, which is the order expected when no arrangement
  // can be read.
  std::vector<uint32_t> GetDocumentIDs() const override {
    std::vector<uint32_t> ids;
    for (const auto& [cell, item] : items) ids.push_back(cell);
    return ids;
  }
  std::string ItemPathname(uint32_t cell) const override { return items.count(cell) ? items.at(cell).first : ""; }
  std::string ItemName(uint32_t cell) const override { return items.count(cell) ? items.at(cell).second : ""; }
  std::vector<std::string> GetPaths() const override { return paths; }
  bool IsMultiFolderFavorite() const override { return favorite; }
  // Turning favoriteReadable off plays a file that cannot be read, while its text stays as it was.
  bool LoadMultiFolderFavorite(XMLDocument& doc) const override {
    return favoriteReadable && doc.LoadFromString(favoriteFile);
  }
  // The count goes up before the write, so an attempt that fails is counted too. The interface
  // makes this const, hence the mutable members.
  bool SaveMultiFolderFavorite(const XMLDocument& doc) const override {
    ++saves;
    return doc.SaveToString(favoriteFile);
  }

  std::map<uint32_t, std::pair<std::string, std::string>> items;
  std::vector<std::string> paths;
  bool favorite = false;
  bool favoriteReadable = true;
  mutable std::string favoriteFile;
  mutable int saves = 0;
};

class FolderArrangementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = sktest::MakeTempDir("photos") + "/";
    doc.paths = {folder};
    doc.items = {{100, {folder, "IMG_1.JPG"}}, {101, {folder, "IMG_2.JPG"}}, {102, {folder, "IMG_3.JPG"}}};
  }
  std::string ArrangementPath() const { return folder + kArrangementFileName; }

  std::string folder;
  FakeDocument doc;
};

TEST_F(FolderArrangementTest, RoundTripKeepsOrderAndFolderTime) {
  // Adding a file to a folder changes the folder's time. The old value can be found afterwards
  // only if the save puts it back.
  ASSERT_TRUE(DiskUtils::SetFileTime(folder, 1000000));
  ASSERT_TRUE(saveArrangement(doc, {102, 100, 101}));
  EXPECT_EQ(DiskUtils::GetModificationTime(folder), 1000000);

  const std::string text = sktest::ReadFile(ArrangementPath());
  EXPECT_NE(text.find("encoding=\"UTF-8\""), std::string::npos) << text;
  // The element name carries the place, counted from zero in eight digits. Cell 102 was saved
  // first, so its name stands at 00000000.
  EXPECT_NE(text.find("<item_00000000>IMG_3.JPG</item_00000000>"), std::string::npos) << text;

  std::vector<uint32_t> cells;
  EXPECT_TRUE(loadArrangement(doc, cells));
  EXPECT_EQ(cells, (std::vector<uint32_t>{102, 100, 101}));

  // A new file follows the arranged ones; a gone one drops out.
  doc.items.erase(100);
  doc.items[103] = {folder, "IMG_4.JPG"};
  EXPECT_TRUE(loadArrangement(doc, cells));
  EXPECT_EQ(cells, (std::vector<uint32_t>{102, 101, 103}));

  // No work file is left beside the arrangement.
  std::string ls = sktest::Run({"ls", "-A", folder}).out;
  EXPECT_EQ(ls, std::string(kArrangementFileName) + "\n");
}

// A failed load still fills the cells, so a caller has a usable order whatever is returned. Names
// match by exact case: in "case and duplicates" img_1.jpg finds nothing, IMG_3.JPG gives 102 once,
// gone.jpg is passed over, and 100 and 101 follow as unnamed items.
TEST_F(FolderArrangementTest, MissingOrBadFilesGiveAscendingOrder) {
  struct Case {
    const char* label;
    const char* bytes;  // null: no file
    ArrangementFileStatus status;
    bool read;
    std::vector<uint32_t> cells;
  } cases[] = {
      {"missing", nullptr, ArrangementFileStatus::kMissing, false, {100, 101, 102}},
      {"malformed", "<Arrangement><FilesArray><item_0>IMG_2.JPG", ArrangementFileStatus::kMalformed, false,
       {100, 101, 102}},
      {"binary", "\xff\xfe\x00garbage", ArrangementFileStatus::kMalformed, false, {100, 101, 102}},
      {"no array", "<Arrangement><Other/></Arrangement>", ArrangementFileStatus::kNoFilesArray, false,
       {100, 101, 102}},
      {"entity", "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><A><FilesArray><i>&x;</i></FilesArray></A>",
       ArrangementFileStatus::kRead, true, {100, 101, 102}},
      {"case and duplicates",
       "<A><FilesArray><a>img_1.jpg</a><b>IMG_3.JPG</b><c>IMG_3.JPG</c><d>gone.jpg</d></FilesArray></A>",
       ArrangementFileStatus::kRead, true, {102, 100, 101}},
      {"escaped", "<A><FilesArray><a>IMG_2.JPG</a></FilesArray></A>", ArrangementFileStatus::kRead, true,
       {101, 100, 102}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The binary case has a zero byte in third place, where strlen would stop after two. Its
    // length of ten is therefore given outright.
    if (c.bytes)
      sktest::WriteFile(ArrangementPath(), std::string(c.bytes, c.label == std::string("binary") ? 10 : strlen(c.bytes)));
    else
      DiskUtils::DeleteFile(ArrangementPath());
    std::vector<std::string> names;
    EXPECT_EQ(ReadArrangementFile(ArrangementPath(), names), c.status);
    std::vector<uint32_t> cells;
    EXPECT_EQ(loadArrangement(doc, cells), c.read);
    EXPECT_EQ(cells, c.cells);
  }
}

TEST_F(FolderArrangementTest, NamesWithReservedCharactersRoundTrip) {
  doc.items[100].second = "a&b <c>.jpg";
  // Cell 102 is left out of the order, so the file holds two names and not three.
  ASSERT_TRUE(saveArrangement(doc, {101, 100}));
  std::vector<std::string> names;
  ASSERT_EQ(ReadArrangementFile(ArrangementPath(), names), ArrangementFileStatus::kRead);
  EXPECT_EQ(names, (std::vector<std::string>{"IMG_2.JPG", "a&b <c>.jpg"}));
}

// A folder that does not exist is passed over without being created or failing the save. The
// second folder has no item in the order and still gets a file, with an empty list.
TEST_F(FolderArrangementTest, EmptyOrderAndMissingFolder) {
  const std::string gone = folder + "gone/";
  doc.paths = {gone, folder};
  doc.items = {{100, {gone, "x.jpg"}}};
  ASSERT_TRUE(saveArrangement(doc, {100}));
  EXPECT_FALSE(DiskUtils::PathExists(gone));
  // The entry put in beforehand shows that reading clears the names and does not add to them.
  std::vector<std::string> names{"left over"};
  ASSERT_EQ(ReadArrangementFile(ArrangementPath(), names), ArrangementFileStatus::kRead);
  EXPECT_TRUE(names.empty());
}

// A write that cannot be put in place fails the save, leaves what was there and no
// work file, and the folders after it are not written.
TEST_F(FolderArrangementTest, FailedWriteStopsAndLeavesNoWorkFile) {
  const std::string second = sktest::MakeTempDir("second") + "/";
  doc.paths = {folder, second};
  doc.items[103] = {second, "IMG_9.JPG"};
  // A folder with a file in it stands where the arrangement belongs. A rename cannot replace a
  // folder that is not empty, so the finished work file has nowhere to go.
  ASSERT_EQ(::mkdir(ArrangementPath().c_str(), 0755), 0);
  sktest::WriteFile(ArrangementPath() + "/keep", "x");
  EXPECT_FALSE(saveArrangement(doc, {100, 101, 102, 103}));
  EXPECT_EQ(sktest::ReadFile(ArrangementPath() + "/keep"), "x");
  EXPECT_EQ(sktest::Run({"ls", "-A", folder}).out, std::string(kArrangementFileName) + "\n");
  EXPECT_FALSE(DiskUtils::PathExists(second + kArrangementFileName));
}

TEST_F(FolderArrangementTest, FavoriteKeepsFullPathsInItsOwnFile) {
  const std::string other = sktest::MakeTempDir("other") + "/";
  doc.favorite = true;
  doc.paths = {folder, other};
  // The same file name now lies in both folders, so only the full path tells cell 103 from cell
  // 100.
  doc.items[103] = {other, "IMG_1.JPG"};
  doc.favoriteFile = "<?xml version=\"1.0\"?><MultiFolder><Name>Trip</Name><FilesArray><x>old</x></FilesArray></MultiFolder>";

  ASSERT_TRUE(saveArrangement(doc, {103, 101}));
  EXPECT_FALSE(DiskUtils::PathExists(ArrangementPath()));
  EXPECT_FALSE(DiskUtils::PathExists(other + kArrangementFileName));
  EXPECT_NE(doc.favoriteFile.find("<Name>Trip</Name>"), std::string::npos);
  EXPECT_NE(doc.favoriteFile.find(other + "IMG_1.JPG"), std::string::npos);
  // The save replaces the old list of files, while the favourite's other elements, such as its
  // name, stay.
  EXPECT_EQ(doc.favoriteFile.find("<x>old</x>"), std::string::npos) << doc.favoriteFile;

  std::vector<uint32_t> cells;
  EXPECT_TRUE(loadArrangement(doc, cells));
  EXPECT_EQ(cells, (std::vector<uint32_t>{103, 101, 100, 102}));

  // An unreadable favourite is not rebuilt from nothing.
  doc.favoriteReadable = false;
  doc.saves = 0;
  // The save reports success though nothing is written, so the count of saves is what shows that
  // the favourite was left alone.
  EXPECT_TRUE(saveArrangement(doc, {100}));
  EXPECT_EQ(doc.saves, 0);
  EXPECT_FALSE(loadArrangement(doc, cells));
  EXPECT_EQ(cells, (std::vector<uint32_t>{100, 101, 102, 103}));
}

}  // namespace
