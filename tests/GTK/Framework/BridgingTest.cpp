/*
 * Exercises the bridging helpers: string and path conversion, link and tilde resolution, the set
 * of unique folder paths with its XML description, and the registry of the focused document
 * accessor. File system cases work in a fresh temporary folder, and the XML cases read the result
 * back either as text or through XMLDocument.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "Source_GTK/Framework/SKBridging.h"
#include "TestSupport.h"

// The registry tests only compare addresses, so an empty class is enough to create accessors to
// point at.
class DocumentAccessor {};

namespace {

TEST(BridgingTest, StringConversions) {
  EXPECT_EQ(NSStringToStdString(nullptr), "");
  Glib::ustring text("Grüße");
  EXPECT_EQ(NSStringToStdString(&text), "Grüße");
  Glib::ustring empty;
  EXPECT_EQ(NSStringToFileSystemPath(&empty), "");
  EXPECT_EQ(NSStringToFileSystemPath(nullptr), "");
  // Linux keeps names byte for byte: a precomposed é stays precomposed.
  std::string path = "/tmp/caf\xC3\xA9";
  ConvertToFileSystemRepresentation(path);
  EXPECT_EQ(path, "/tmp/caf\xC3\xA9");
  // The byte 0xFF can't occur in valid UTF-8, and a path that isn't valid comes back empty rather
  // than partly converted.
  std::string bad = "/tmp/\xFF";
  ConvertToFileSystemRepresentation(bad);
  EXPECT_EQ(bad, "");
}

TEST(BridgingTest, ResolvesLinksAndTilde) {
  std::string dir = sktest::MakeTempDir("links");
  std::string real = dir + "/real";
  ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
  ASSERT_EQ(symlink(real.c_str(), (dir + "/link").c_str()), 0);
  char resolvedDir[PATH_MAX];
  // The temporary folder may itself lie behind a link, so the expected path is built from its real
  // location.
  ASSERT_NE(realpath(dir.c_str(), resolvedDir), nullptr);
  // No photo.jpg exists in the folder: the link in the middle is still resolved and the missing
  // last part is kept.
  EXPECT_EQ(ResolveAliasesAndSymlinks(dir + "/link/photo.jpg"), std::string(resolvedDir) + "/real/photo.jpg");
  char resolvedHome[PATH_MAX];
  ASSERT_NE(realpath(getenv("HOME"), resolvedHome), nullptr);
  EXPECT_EQ(ResolveAliasesAndSymlinks("~"), resolvedHome);
  EXPECT_EQ(ResolveAliasesAndSymlinks("/"), "/");
}

TEST(BridgingTest, UniquePathsRemovesExactDuplicatesOnly) {
  UniquePaths paths;
  paths.Add("/a/");
  paths.Add("/a/");
  paths.Add("/A/");
  paths.Add("/a");
  std::vector<std::string> out;
  paths.GetPaths(out);
  // Sorting makes the comparison independent of the order GetPaths uses. Paths differing in case
  // or in a trailing slash count as different, so four adds leave three entries.
  std::sort(out.begin(), out.end());
  EXPECT_EQ(out, (std::vector<std::string>{"/A/", "/a", "/a/"}));
}

TEST(BridgingTest, FocusedAccessorRegistry) {
  DocumentAccessor first, second;
  EXPECT_EQ(GetFocusedDocumentAccessor(), nullptr);
  SetFocusedDocumentAccessor(&first);
  // Clearing takes effect only for the accessor that is currently focused, so one that loses focus
  // late can't wipe out its successor.
  ClearFocusedDocumentAccessor(&second);
  EXPECT_EQ(GetFocusedDocumentAccessor(), &first);
  SetFocusedDocumentAccessor(&second);
  // This also leaves the registry empty, so no pointer to these locals outlives the test.
  ClearFocusedDocumentAccessor(&second);
  EXPECT_EQ(GetFocusedDocumentAccessor(), nullptr);
}

}  // namespace

namespace {

TEST(BridgingTest, MultiFolderDescription) {
  UniquePaths paths;
  XMLDocument empty;
  // With no paths a description is still written, with the name Untitled and an empty array
  // element.
  ASSERT_TRUE(paths.WriteMultiFolderDescription(empty));
  std::string xml;
  ASSERT_TRUE(empty.SaveToString(xml));
  EXPECT_NE(xml.find("<InternalName>Untitled</InternalName>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<PathsArray/>"), std::string::npos) << xml;

  paths.Add("/photos/a/");
  XMLDocument doc;
  ASSERT_TRUE(paths.WriteMultiFolderDescription(doc));
  xmlNodePtr root = doc.GetRootElement();
  EXPECT_EQ(doc.GetNodeName(root), "Multi-Folder");
  std::vector<std::string> read;
  ASSERT_TRUE(XMLDocument::GetStringArray(doc.FindChild(root, "PathsArray"), read));
  EXPECT_EQ(read, (std::vector<std::string>{"/photos/a/"}));
}

}  // namespace
