// sktool save-as as the developer runs it: the written files, the error code and
// what the peer tools read from the output.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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
       {std::vector<std::string>{"--type", "gif"}, {"--custom", "31x600"}, {"--custom", "0x0"}, {"--limit", "0"}, {"--quality", "101"},
        {"--resolution", "9"}}) {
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

// Every resolution a new file states is the one the options ask for, whatever the
// photo states (its EXIF, JFIF header, Photoshop block or a PNG's pHYs) or where it
// states none.
TEST(SaveAsTool, TheResolutionIsTheAskedOneWhateverThePhotoStates) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("convert");
  const std::string root = sktest::MakeTempDir("saveas");
  fs::create_directory(root + "/in");
  const struct {
    const char* name;
    std::vector<std::string> make;  // ImageMagick's arguments, then exiftool's (after "+")
    const char* resolution;         // what every resolution field of the new files says
  } cases[] = {
      {"bare.png", {"-size", "40x30", "xc:red", "-strip"}, "150"},
      {"phys.png", {"-size", "40x30", "xc:red", "-units", "PixelsPerInch", "-density", "300"}, "150"},
      {"aspect.jpg", {"-size", "40x30", "xc:blue", "-strip"}, "150"},
      {"plain.tif", {"-size", "40x30", "xc:green", "-strip", "+", "-IFD0:Artist=Me"}, "150"},
      {"exif.jpg",
       {"-size", "40x30", "xc:blue", "-strip", "+", "-IFD0:XResolution=240", "-IFD0:YResolution=240",
        "-IFD0:ResolutionUnit=inches"},
       "150"},
      // (Over the EXIF's, the JFIF header's and the Photoshop block's, which disagree.)
      {"exifandjfif.jpg",
       {"-size", "40x30", "xc:blue", "-strip", "-units", "PixelsPerInch", "-density", "72", "+",
        "-IFD0:XResolution=300", "-IFD0:YResolution=300", "-IFD0:ResolutionUnit=inches", "-Photoshop:XResolution=72",
        "-Photoshop:YResolution=72"},
       "150"},
  };
  for (const auto& c : cases) {
    const std::string path = root + "/in/" + c.name;
    std::vector<std::string> convert{"convert"}, exiftool{"exiftool", "-q", "-overwrite_original"};
    bool tags = false;
    for (const std::string& a : c.make) {
      if (a == "+")
        tags = true;
      else
        (tags ? exiftool : convert).push_back(a);
    }
    convert.push_back(path);
    ASSERT_EQ(sktest::Run(convert).exitCode, 0) << c.name;
    exiftool.push_back(path);
    if (tags) {
      ASSERT_EQ(sktest::Run(exiftool).exitCode, 0) << c.name;
    }
  }
  for (const char* type : {"jpeg", "tiff", "psd"}) {
    const std::string out = root + "/out-" + type;
    const sktest::RunResult r =
        sktest::Run({sktest::SktoolPath(), "save-as", root + "/in", out, "--type", type, "--resolution", "150"});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string ext = std::string(type) == "jpeg" ? ".JPG" : std::string(type) == "tiff" ? ".TIF" : ".PSD";
    for (const auto& c : cases) {
      const std::string made = out + "/" + fs::path(c.name).stem().string() + ext;
      const std::string head = std::string(type) + " of " + c.name;
      size_t fields = 0;
      std::istringstream lines(sktest::Run({"exiftool", "-a", "-G1", "-n", "-s", "-XResolution", "-YResolution", made}).out);
      for (std::string line; std::getline(lines, line); ++fields)
        EXPECT_EQ(line.substr(line.rfind(' ') + 1), c.resolution) << head << ": " << line;
      EXPECT_GE(fields, 2u) << head << " states no resolution";
      const std::string warnings = sktest::Run({"exiftool", "-validate", "-warning", "-a", "-s3", made}).out;
      EXPECT_EQ(warnings.find("Resolution"), std::string::npos) << head << ": " << warnings;
      EXPECT_EQ(warnings.find("YCbCrPositioning"), std::string::npos) << head << ": " << warnings;
    }
  }
}

// A TIFF's Exif directory holds what the format asks of it: the photo's Exif pixel
// dimensions stay behind (a TIFF states its size in IFD0), and versions the photo's
// directory left out are stated, the Exif version the lowest its tags fit.
TEST(SaveAsTool, ATIFFsExifDirectoryIsOneTheFormatAllows) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("convert");
  const std::string root = sktest::MakeTempDir("saveas");
  fs::create_directory(root + "/in");
  const struct {
    const char* name;
    std::vector<std::string> tags;  // exiftool's assignments after the Exif directory is made
    const char* exifVersion;        // of the new TIFF
    const char* flashpixVersion;
  } cases[] = {
      {"plain", {"-ExifIFD:ExifVersion=", "-ExifIFD:FlashpixVersion="}, "0221", "0100"},
      {"owner", {"-ExifIFD:ExifVersion=", "-ExifIFD:FlashpixVersion=", "-ExifIFD:OwnerName=Me"}, "0230", "0100"},
      {"stated", {"-ExifIFD:ExifVersion=0220", "-ExifIFD:FlashpixVersion=0100"}, "0220", "0100"},
  };
  for (const auto& c : cases) {
    const std::string path = root + "/in/" + c.name + ".jpg";
    ASSERT_EQ(sktest::Run({"convert", "-size", "40x30", "xc:blue", "-strip", path}).exitCode, 0);
    ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-ExifIFD:ExifImageWidth=40",
                           "-ExifIFD:ExifImageHeight=30", "-ExifIFD:DateTimeOriginal=2020:01:02 03:04:05", path})
                  .exitCode,
              0);
    std::vector<std::string> set{"exiftool", "-q", "-overwrite_original"};
    set.insert(set.end(), c.tags.begin(), c.tags.end());
    set.push_back(path);
    ASSERT_EQ(sktest::Run(set).exitCode, 0) << c.name;
  }
  const sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "save-as", root + "/in", root + "/out", "--type", "tiff"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const auto& c : cases) {
    const std::string made = root + "/out/" + c.name + ".TIF";
    EXPECT_EQ(sktest::ExiftoolValue(made, "ExifIFD:ExifVersion"), c.exifVersion) << c.name;
    EXPECT_EQ(sktest::ExiftoolValue(made, "ExifIFD:FlashpixVersion"), c.flashpixVersion) << c.name;
    EXPECT_EQ(sktest::ExiftoolValue(made, "ExifIFD:ExifImageWidth"), "") << c.name;
    EXPECT_EQ(sktest::ExiftoolValue(made, "ExifIFD:DateTimeOriginal"), "2020:01:02 03:04:05") << c.name;
    EXPECT_EQ(sktest::ExiftoolValue(made, "IFD0:ImageWidth"), "40") << c.name;
    const std::string warnings = sktest::Run({"exiftool", "-validate", "-warning", "-a", "-s3", made}).out;
    EXPECT_EQ(warnings.find("ExifIFD"), std::string::npos) << c.name << ": " << warnings;
  }
}

// A new file has no transparency: a transparent pixel becomes white in every output
// type, whether the photo is a PNG (shown over a checkerboard in the views) or a TIFF
// whose alpha is premultiplied into its colours or kept apart from them.
TEST(SaveAsTool, TransparentPixelsBecomeWhiteWhateverThePhotosType) {
  SK_SKIP_WITHOUT_PROGRAM("convert");
  const std::string root = sktest::MakeTempDir("saveasalpha");
  fs::create_directory(root + "/in");
  // A 16-pixel square, transparent but for a red pixel at its centre (its colours
  // stored black, as a premultiplied file stores them, or red in the unassociated one).
  struct Case {
    const char* name;
    std::vector<std::string> make;  // ImageMagick's arguments before the output name
  };
  const std::vector<std::string> square = {"convert", "-size", "16x16", "xc:rgba(255,0,0,0)", "-fill", "red",
                                           "-draw", "point 8,8"};
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> v = square;
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  const Case cases[] = {
      {"png.png", with({})},
      {"associated.tif", with({"-define", "tiff:alpha=associated", "-compress", "none"})},
      {"unassociated.tif", with({"-define", "tiff:alpha=unassociated", "-compress", "none"})},
      {"associated16.tif", with({"-depth", "16", "-define", "tiff:alpha=associated", "-compress", "lzw"})},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = c.make;
    argv.push_back(root + "/in/" + c.name);
    const sktest::RunResult made = sktest::Run(argv);
    ASSERT_EQ(made.exitCode, 0) << c.name << ": " << made.err;
  }
  for (const char* type : {"jpeg", "tiff", "psd"}) {
    const std::string out = root + "/out-" + type;
    const sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "save-as", root + "/in", out, "--type", type});
    EXPECT_EQ(r.exitCode, 0) << type << ": " << r.out << r.err;
    for (const Case& c : cases) {
      const std::string stem = fs::path(c.name).stem().string();
      const std::string file =
          out + "/" + stem + (std::string(type) == "jpeg" ? ".JPG" : std::string(type) == "tiff" ? ".TIF" : ".PSD");
      // The corner's red, green and blue and the centre's red, as 0 to 255.
      const std::string got = sktest::Run({"convert", file + "[0]", "-format",
                                           "%[fx:round(255*p{0,0}.r)] %[fx:round(255*p{0,0}.g)] "
                                           "%[fx:round(255*p{0,0}.b)] %[fx:round(255*p{8,8}.r)]",
                                           "info:"})
                                  .out;
      int r0 = 0, g0 = 0, b0 = 0, centre = 0;
      ASSERT_EQ(std::sscanf(got.c_str(), "%d %d %d %d", &r0, &g0, &b0, &centre), 4) << type << " " << c.name << ": " << got;
      // (A JPEG's coding moves a value by a few steps.)
      EXPECT_GE(std::min({r0, g0, b0}), 245) << type << " " << c.name << ": the transparent corner is not white: " << got;
      EXPECT_GE(centre, 200) << type << " " << c.name << ": the opaque pixel lost its red: " << got;
    }
  }
}

// A PNG states its resolution in its pHYs chunk (pixels per metre): as for any photo,
// the new file states the resolution asked, not the photo's own.
TEST(SaveAsTool, APNGsNewFileStatesTheAskedResolution) {
  SK_SKIP_WITHOUT_PROGRAM("convert");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string root = sktest::MakeTempDir("saveasphys");
  fs::create_directory(root + "/in");
  // 300 pixels per inch: 11811 per metre.
  const sktest::RunResult made = sktest::Run({"convert", "-size", "8x8", "xc:gray", "-units", "PixelsPerInch",
                                              "-density", "300", root + "/in/scan.png"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ASSERT_EQ(sktest::ExiftoolValue(root + "/in/scan.png", "PNG-pHYs:PixelsPerUnitX", {"-n"}), "11811");
  for (const char* type : {"jpeg", "tiff", "psd"}) {
    const std::string out = root + "/out-" + type;
    const sktest::RunResult r =
        sktest::Run({sktest::SktoolPath(), "save-as", root + "/in", out, "--type", type, "--resolution", "150"});
    EXPECT_EQ(r.exitCode, 0) << type << ": " << r.out << r.err;
    const std::string file =
        out + "/scan" + (std::string(type) == "jpeg" ? ".JPG" : std::string(type) == "tiff" ? ".TIF" : ".PSD");
    const std::string key = std::string(type) == "tiff" ? "IFD0:XResolution" : "Photoshop:XResolution";
    EXPECT_NEAR(std::atof(sktest::ExiftoolValue(file, key, {"-n"}).c_str()), 150.0, 0.01) << type;
  }
}

}  // namespace
