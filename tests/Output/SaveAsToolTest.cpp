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

// The Photoshop copyright flag of a new file is the photo's own: a notice the photo
// has does not turn a flag of 0 into 1, nor make a flag where the photo had none.
TEST(SaveAsTool, TheCopyrightFlagIsThePhotosOwn) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string photo = sktest::TestDataPath("jpeg/iptc/IPTC.jpg");  // flag 0 and a notice
  SK_SKIP_WITHOUT_TESTDATA(photo);
  const std::string root = sktest::MakeTempDir("saveas");
  fs::create_directory(root + "/in");
  const struct {
    const char* name;
    const char* set;   // exiftool's assignment to the flag, "" to keep the photo's
    const char* flag;  // the flag exiftool reads back from the source and from the new files
  } cases[] = {{"zero", "", "0"}, {"one", "-Photoshop:CopyrightFlag#=1", "1"}, {"none", "-Photoshop:CopyrightFlag=", ""}};
  for (const auto& c : cases) {
    const std::string copy = root + "/in/" + c.name + ".jpg";
    fs::copy_file(photo, copy);
    if (*c.set) sktest::Run({"exiftool", "-q", "-overwrite_original", c.set, copy});
    ASSERT_EQ(sktest::ExiftoolValue(copy, "Photoshop:CopyrightFlag", {"-n"}), c.flag) << c.name;
  }
  for (const char* type : {"jpeg", "psd"}) {
    const std::string out = root + "/out-" + type;
    const sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "save-as", root + "/in", out, "--type", type});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    for (const auto& c : cases) {
      const std::string made = out + "/" + c.name + (std::string(type) == "jpeg" ? ".JPG" : ".PSD");
      EXPECT_EQ(sktest::ExiftoolValue(made, "Photoshop:CopyrightFlag", {"-n"}), c.flag) << type << " " << c.name;
      EXPECT_EQ(sktest::ExiftoolValue(made, "IPTC:CopyrightNotice"), "Copyright 2004 Phil Harvey") << type << " " << c.name;
    }
  }
}

}  // namespace
