/*
 * Pins the exact text that the PathUtils helpers give for joining, splitting, extensions, volume
 * roots and the replacement of illegal characters. Most cases sit in tables whose failure message
 * prints the path concerned. The joining and splitting helpers return their result, while
 * SplitVolumePath fills two output strings and the replacing helpers change their argument in
 * place.
 */
#include <gtest/gtest.h>

#include "Foundation/PathUtils.h"

namespace {
using namespace PathUtils;

// Joining leaves exactly one slash between the parts, whichever side brings it, and an empty part
// adds none. RemoveTrailingSlash takes off a single slash, so "/a//" becomes "/a/".
TEST(PathUtils, JoinAndSplitTable) {
  EXPECT_EQ(AppendPathComponent("/a", "b"), "/a/b");
  EXPECT_EQ(AppendPathComponent("/a/", "b"), "/a/b");
  EXPECT_EQ(AppendPathComponent("/a", ""), "/a");
  EXPECT_EQ(AppendPathComponent("/a", "/b"), "/a/b");
  EXPECT_EQ(AppendPathComponent("", "b"), "b");
  EXPECT_EQ(AddTrailingSlash("/a"), "/a/");
  EXPECT_EQ(AddTrailingSlash("/a/"), "/a/");
  EXPECT_EQ(AddTrailingSlash(""), "");
  EXPECT_EQ(RemoveTrailingSlash("/a//"), "/a/");
  EXPECT_EQ(BackslashesToSlashes("a\\b\\c"), "a/b/c");

  struct Case {
    const char* path;
    const char* last;
    const char* parent;
    const char* grandparent;
    const char* parentName;
  } cases[] = {
      {"/a/b/c.jpg", "c.jpg", "/a/b/", "/a/", "b"},
      {"/a/b/", "", "/a/b/", "/a/", "b"},
      {"c.jpg", "c.jpg", "", "", ""},
      {"/c.jpg", "c.jpg", "/", "", ""},
  };
  // Parents keep their trailing slash. A path that ends in a slash has an empty last component and
  // is its own parent, so the grandparent of "/a/b/" is "/a/".
  for (const auto& c : cases) {
    EXPECT_EQ(GetLastPathComponent(c.path), c.last) << c.path;
    EXPECT_EQ(GetParentPath(c.path), c.parent) << c.path;
    EXPECT_EQ(GetGrandparentPath(c.path), c.grandparent) << c.path;
    EXPECT_EQ(GetParentFolderName(c.path), c.parentName) << c.path;
  }
}

TEST(PathUtils, Extensions) {
  struct Case {
    const char* path;
    const char* ext;
    bool upper;
  } cases[] = {{"photo.jpg", "jpg", false}, {"photo.c", "", true}, {".profile", "", true},
               {"/a.b/file", "b/file", false}, {"x.JPG", "JPG", true}, {"x.123", "123", true},
               {"x.1a", "1a", false}, {"noext", "", true}};
  // The upper-case test asks only that no lower-case letter occurs: an empty extension and "123"
  // pass, "1a" does not.
  for (const auto& c : cases) {
    EXPECT_EQ(GetExtension(c.path), c.ext) << c.path;
    EXPECT_EQ(IsExtensionUpperCase(c.path), c.upper) << c.path;
  }
  // A one-letter extension is removed here although GetExtension reports none for it. The dot that
  // opens ".profile" belongs to the name.
  EXPECT_EQ(RemoveExtension("photo.c"), "photo");
  EXPECT_EQ(RemoveExtension(".profile"), ".profile");
  EXPECT_EQ(RemoveExtension("a"), "a");
  EXPECT_EQ(AddExtension("a", "xmp"), "a.xmp");
}

TEST(PathUtils, VolumeRootsAreLinuxMountRoots) {
  struct Case {
    const char* path;
    const char* root;
  } cases[] = {
      {"/media/ann/CARD/DCIM/x.jpg", "/media/ann/CARD/"},
      {"/media/ann/CARD", "/media/ann/CARD/"},
      {"/media/ann", ""},
      {"/run/media/ann/EOS_DIGITAL/DCIM/", "/run/media/ann/EOS_DIGITAL/"},
      {"/mnt/usb/a.jpg", "/mnt/usb/"},
      {"/mnt", ""},
      {"/home/ann/x.jpg", "/"},
      {"/home/media/ann/x", "/"},
      {"relative/x", "relative/"},
      {"C:\\x", "C:\\"},
      {"\\\\server\\x", "\\"},
  };
  // A volume is the folder below /media/<user>, /run/media/<user> or /mnt, and its root gains a
  // slash if the path lacks one. The bare mount folders give an empty root, and other absolute
  // paths give "/". Without a leading slash, the text up to and including the first separator is
  // returned.
  for (const auto& c : cases) EXPECT_EQ(GetVolumeRoot(c.path), c.root) << c.path;

  std::string root, rel;
  // The relative part also ends in a slash, so root and rel joined give the full folder path
  // again.
  SplitVolumePath("/media/ann/CARD/DCIM", root, rel);
  EXPECT_EQ(root, "/media/ann/CARD/");
  EXPECT_EQ(rel, "DCIM/");
  SplitVolumePath("/home/ann/Pictures", root, rel);
  EXPECT_EQ(root, "/");
  EXPECT_EQ(rel, "home/ann/Pictures/");
  EXPECT_TRUE(IsMacAliasURL("am://x"));
  EXPECT_FALSE(IsMacAliasURL("am:/"));
}

TEST(PathUtils, LegalNames) {
  // The leading dot is replaced along with the slash and the colon; ReplaceIllegalHFSChars below
  // leaves such a dot in place.
  std::string s = ".a/b:c";
  MakeLegalHFSFileName(s, '-');
  EXPECT_EQ(s, "-a-b-c");
  // Each illegal character gets its own replacement, so the neighbouring > and quote turn into two
  // underscores.
  s = "a\tb?c|d<e>\"f*g\\h";
  MakeLegalFileName(s, '_');
  EXPECT_EQ(s, "a_b_c_d_e__f_g_h");
  s = ".x";
  ReplaceIllegalHFSChars(s, '_');
  EXPECT_EQ(s, ".x");
  s = "/a:b/c";
  MakeLegalPath(s, '-');
  EXPECT_EQ(s, "/a-b/c");
  // The colon is replaced, but the backslash becomes a path separator.
  s = "a:b\\c";
  MakeLegalPosixPath(s, '-');
  EXPECT_EQ(s, "a-b/c");
  s = "a/b/c";
  EXPECT_EQ(StringReplaceChar(s, '/', ':'), 2u);
  EXPECT_EQ(s, "a:b:c");
}

}  // namespace
