/*
 * Checks string helpers with ordinary, empty and malformed text, and path resolving against a real
 * folder tree. The conversion test installs a recorder as the program's native service, so a
 * refused text can be told by the alert it raised. The trimming test runs one table through two
 * functions. The resolver tests share a fixture that builds a file, links, link loops and a
 * dangling link in a temporary folder before each test.
 */
#include "Foundation/SKString.h"

#include <glib.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "Foundation/AppUtils.h"
#include "ProgramServiceOverride.h"
#include "TestSupport.h"

namespace {

// Joins title and message with a bar, so one string comparison covers both.
struct AlertRecorder : AppNativeSeam {
  std::vector<std::string> alerts;
  void ShowAlert(const std::string& title, const std::string& message) override {
    alerts.push_back(title + "|" + message);
  }
};

TEST(SKStringConversions, EmptyAndInvalidText) {
  AlertRecorder recorder;
  // The service points at a local object, so it is set back to nullptr below, before the recorder
  // goes out of scope.
  sktest::SetProgramService(&ProgramServices::native, &recorder);
  EXPECT_FALSE(SKString::ExceptionHandledFileSystemRepresentation("").has_value());
  EXPECT_TRUE(recorder.alerts.empty());
  EXPECT_EQ(SKString::ExceptionHandledFileSystemRepresentation("/photos/Ærø.jpg").value(), "/photos/Ærø.jpg");
  EXPECT_EQ(SKString::ExceptionHandledCString("plain").value(), "plain");

  EXPECT_FALSE(SKString::ExceptionHandledFileSystemRepresentation("/bad\xff").has_value());
  EXPECT_FALSE(SKString::ExceptionHandledCString("bad\xc3").has_value());
  // One alert for each malformed text; the empty text above was refused without any.
  ASSERT_EQ(recorder.alerts.size(), 2u);
  EXPECT_EQ(recorder.alerts[0].rfind("Exception in Skarda|exceptionHandledCString: ", 0), 0u);
  sktest::SetProgramService(&ProgramServices::native, nullptr);

  EXPECT_EQ(SKString::StringWithFileSystemRepresentation(nullptr), "");
  EXPECT_EQ(SKString::StringWithFileSystemRepresentation("/a/b"), "/a/b");
  // For display, a stray byte must not lose the whole name: the answer is non-empty, valid UTF-8.
  // StringWithVTString below answers such a byte with empty text instead.
  std::string shown = SKString::StringWithFileSystemRepresentation("/a/\xff.jpg");
  EXPECT_FALSE(shown.empty());
  EXPECT_TRUE(g_utf8_validate(shown.c_str(), -1, nullptr));
  EXPECT_EQ(SKString::StringWithVTString("\xff"), "");
}

// Truncating cuts at the end and keeps leading blanks; trimming cuts at both ends. The last two
// rows need whole UTF-8 characters to be recognised, not single bytes.
TEST(SKStringTrimming, Table) {
  struct Case {
    const char* in;
    const char* truncated;
    const char* trimmed;
  } cases[] = {
      {"", "", ""},
      {"  \r\n\t ", "", ""},
      {"word", "word", "word"},
      {"  two words \n", "  two words", "two words"},
      {"\xc2\xa0nbsp\xe2\x80\xa8", "\xc2\xa0nbsp", "nbsp"},  // no-break space, line separator
      {"a\xc2\x85", "a", "a"},                                // next line
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SKString::StringByTruncatingWhiteSpace(c.in), c.truncated) << c.in;
    EXPECT_EQ(SKString::StringByTrimmingWhitespace(c.in), c.trimmed) << c.in;
  }
}

class ResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = sktest::MakeTempDir("resolve");
    // The temporary folder may itself lie behind a link. The expected paths start with root, so
    // root has to be resolved first or they would not match the resolver's answers.
    char* real = realpath(root.c_str(), nullptr);
    root = real;
    free(real);
    ASSERT_EQ(mkdir((root + "/real").c_str(), 0700), 0);
    sktest::WriteFile(root + "/real/file.jpg", "x");
    ASSERT_EQ(symlink((root + "/real").c_str(), (root + "/abs").c_str()), 0);
    ASSERT_EQ(symlink("real", (root + "/rel").c_str()), 0);
    ASSERT_EQ(symlink("rel", (root + "/chain").c_str()), 0);
    // symlink() does not check its target, so a loop can be built from a link whose target does
    // not exist yet.
    ASSERT_EQ(symlink("loop2", (root + "/loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", (root + "/loop2").c_str()), 0);
    ASSERT_EQ(symlink("missing", (root + "/dangling").c_str()), 0);
  }
  std::string R(const std::string& p) { return SKString::StringByResolvingAliasesAndSymlinksInPath(p); }
  std::string root;
};

TEST_F(ResolverTest, LinksOnTheWayAreReplaced) {
  EXPECT_EQ(R(root + "/abs/file.jpg"), root + "/real/file.jpg");
  EXPECT_EQ(R(root + "/rel/file.jpg"), root + "/real/file.jpg");
  EXPECT_EQ(R(root + "/chain"), root + "/real");
  EXPECT_EQ(R(root + "/real//./file.jpg"), root + "/real/file.jpg");
  EXPECT_EQ(R(root + "/real/../real/file.jpg"), root + "/real/file.jpg");
  EXPECT_EQ(R("/../"), "/");
}

TEST_F(ResolverTest, FailuresAnswerTheTextUnchanged) {
  for (std::string p : {std::string("real/file.jpg"), std::string("../x"), root + "/missing/file.jpg",
                        root + "/loop1/x", root + "/dangling", std::string("")})
    EXPECT_EQ(R(p), p);
}

TEST_F(ResolverTest, TildeIsExpanded) {
  // Each test has a fresh home folder of its own.
  char* home = realpath(g_get_home_dir(), nullptr);
  ASSERT_NE(home, nullptr);
  std::string h(home);
  free(home);
  ASSERT_EQ(g_mkdir_with_parents((h + "/Pictures").c_str(), 0700), 0);
  // The link lies inside the home folder, so the second path below needs the tilde expanded first
  // and the link followed afterwards.
  ASSERT_EQ(symlink((root + "/real").c_str(), (h + "/Pictures/link").c_str()), 0);
  EXPECT_EQ(R("~/Pictures"), h + "/Pictures");
  EXPECT_EQ(R("~/Pictures/link/file.jpg"), root + "/real/file.jpg");
}

}  // namespace
