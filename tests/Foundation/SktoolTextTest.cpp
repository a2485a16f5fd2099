// The developer harness's text commands against the system's own tools.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

TEST(SktoolText, MD5MatchesMd5sum) {
  auto ours = sktest::Run({sktest::SktoolPath(), "md5", "/x/y.jpg"});
  // The tool takes the text as an argument while md5sum reads it from standard input, so no file
  // of that name is needed. A digest is 32 hex digits; md5sum prints a file name after it, which
  // the comparison leaves out.
  auto theirs = sktest::Run({"md5sum"}, "/x/y.jpg");
  ASSERT_EQ(ours.exitCode, 0) << ours.err;
  ASSERT_EQ(theirs.exitCode, 0);
  EXPECT_EQ(ours.out.substr(0, 32), theirs.out.substr(0, 32));
}

TEST(SktoolText, TextConvertMatchesIconv) {
  for (const char* enc : {"windows-1252", "ISO-8859-1", "MACINTOSH"}) {
    // These bytes are not valid UTF-8, and the encodings disagree about them: 0xE9 is an accented
    // e in the first two but another letter in MACINTOSH.
    std::string input = "caf\xE9 \x80\xA9";
    auto ours = sktest::Run({sktest::SktoolPath(), "text-convert", "--from", enc, "--to", "UTF-8"}, input);
    auto theirs = sktest::Run({"iconv", "-f", enc, "-t", "UTF-8"}, input);
    ASSERT_EQ(ours.exitCode, 0) << ours.err;
    EXPECT_EQ(ours.out, theirs.out) << enc;
  }
  auto bad = sktest::Run({sktest::SktoolPath(), "text-convert", "--from", "NOPE", "--to", "UTF-8"}, "x");
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.err.find("cannot convert"), std::string::npos);
}

TEST(SktoolText, DateAndErrors) {
  auto r = sktest::Run({sktest::SktoolPath(), "date", "2012-05-07T10:20:30,1234567-0530"});
  EXPECT_EQ(r.exitCode, 0);
  // The comma becomes a point, the fraction is cut to four digits (rounding would give .1235), and
  // the offset gains a colon without the time being shifted.
  EXPECT_EQ(r.out, "2012-05-07T10:20:30.1234-05:30\n");
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "date", "yesterday"}).exitCode, 0);
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "no-such-command"}).exitCode, 0);
  auto help = sktest::Run({sktest::SktoolPath(), "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("md5"), std::string::npos);
}

}  // namespace
