// sktool save-as as the developer runs it: the written files, the error code and
// what the peer tools read from the output.
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(SaveAsTool, BoxAndLimitJPEGThenTIFFThenAnImpossibleDestination) {
  SK_SKIP_WITHOUT_PROGRAM("identify");
  SK_SKIP_WITHOUT_PROGRAM("tiffinfo");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string photo = sktest::TestDataPath("jpeg/exif/Nikon_D40.jpg");
  SK_SKIP_WITHOUT_TESTDATA(photo);
  const std::string root = sktest::MakeTempDir("saveas");
  fs::create_directory(root + "/in");
  fs::copy_file(photo, root + "/in/Nikon_D40.jpg");

  sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "save-as", root + "/in", root + "/out", "--type", "jpeg",
                                     "--scale", "box", "--box", "1024", "--limit", "0.5"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, root + "/out/Nikon_D40.JPG\ndone (error code 0)\n");
  const std::string jpeg = root + "/out/Nikon_D40.JPG";
  EXPECT_EQ(sktest::Run({"identify", "-format", "%wx%h", jpeg}).out, "681x1024");
  EXPECT_LE(fs::file_size(jpeg), 524288u);
  EXPECT_EQ(sktest::ExiftoolValue(jpeg, "IPTC:Urgency", {"-n"}), sktest::ExiftoolValue(photo, "IPTC:Urgency", {"-n"}));

  r = sktest::Run({sktest::SktoolPath(), "save-as", root + "/in", root + "/out", "--type", "tiff"});
  EXPECT_EQ(r.out, root + "/out/Nikon_D40.TIF\ndone (error code 0)\n") << r.err;
  const std::string info = sktest::Run({"tiffinfo", root + "/out/Nikon_D40.TIF"}).out;
  size_t count = 0;
  for (size_t at = info.find("Bits/Sample: 8"); at != std::string::npos; at = info.find("Bits/Sample: 8", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << info;

  sktest::WriteFile(root + "/plain", "");
  r = sktest::Run({sktest::SktoolPath(), "save-as", root + "/in", root + "/plain/out"});
  EXPECT_EQ(r.exitCode, 1);
  // The photo and the reason, in words.
  EXPECT_EQ(r.out, "message: Nikon_D40.jpg could not be saved: the folder " + root +
                       "/plain/out/ could not be made.\nmessage: 1 of 1 photos could not be saved.\n"
                       "There were errors during the Save As operation.\nfailed (error code 7)\n");
  EXPECT_TRUE(fs::is_regular_file(root + "/plain"));
}

TEST(SaveAsTool, BadOptionsAreRefusedBeforeAnythingIsWritten) {
  const std::string root = sktest::MakeTempDir("saveas");
  fs::create_directory(root + "/in");
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--type", "gif"}, {"--custom", "31x600"}, {"--custom", "0x0"}, {"--limit", "0"}, {"--quality", "101"}}) {
    std::vector<std::string> argv{sktest::SktoolPath(), "save-as", root + "/in", root + "/out"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    const sktest::RunResult r = sktest::Run(argv);
    EXPECT_EQ(r.exitCode, 2) << extra[0];
    EXPECT_FALSE(fs::exists(root + "/out")) << extra[0];
  }
}

}  // namespace
