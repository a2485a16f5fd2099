// `sktool crop` and `sktool preview-fit` as a user of the harness reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// Each crop is left, top, right, bottom and angle, in the photo's own unturned directions. With
// one quarter turn the crop's half width runs down the screen, 0.5 x 300 = 150, and its full
// height across the 400. The corners begin at the crop's own top left, which then lies at the
// screen's top right, 400,0. In the 3:2 row the box is 120 x 240; 2:3 makes it 120 x 180 about y =
// 150, so top and bottom become 0.2 and 0.8.
TEST(PreviewSktool, CropTable) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"--image", "0,0,400,300", "--rot", "1", "--crop", "0,0,0.5,1,0"},
       "size: 150 x 400\ncorners: 400,0 400,150 0,150 0,0\ncrop: 0,0,0.5,1,0\n"},
      {{"--image", "0,0,400,300", "--rot", "0", "--crop", "0,0,1,1,0"},
       "size: 400 x 300\ncorners: 0,0 400,0 400,300 0,300\ncrop: 0,0,1,1,0\n"},
      {{"--image", "0,0,400,300", "--rot", "2", "--crop", "0,0,0.5,0.5,0"},
       "size: 200 x 150\ncorners: 400,300 200,300 200,150 400,150\ncrop: 0,0,0.5,0.5,0\n"},
      // A portrait box held to 3:2 takes 2:3 and shrinks about its centre.
      {{"--image", "0,0,400,300", "--rot", "0", "--crop", "0.1,0.1,0.4,0.9,0", "--constrain", "3:2"},
       "size: 120 x 180\ncorners: 40,60 160,60 160,240 40,240\ncrop: 0.1,0.2,0.4,0.8,0\nratio: 2:3\n"},
      // A zero-size image places the whole frame.
      {{"--image", "5,5,5,5", "--rot", "3", "--crop", "0.2,0.2,0.3,0.3,10"},
       "size: 0 x 0\ncorners: 5,5 5,5 5,5 5,5\ncrop: 0,0,1,1,0\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The subcommand goes into the copy, so the indexes into c.args in the message below still
    // count from the first option.
    args.insert(args.begin(), "crop");
    const sktest::RunResult r = sktest::RunSktool(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1] << " " << c.args[5];
  }
}

// One fault a row: three image numbers instead of four, a rotation past 3, a value that is no
// number, and a ratio with a zero side. Each must end with code 2 and leave standard output empty.
TEST(PreviewSktool, CropRefusesBadInput) {
  const std::vector<std::vector<std::string>> cases = {
      {"crop", "--image", "0,0,400", "--rot", "0", "--crop", "0,0,1,1,0"},
      {"crop", "--image", "0,0,400,300", "--rot", "4", "--crop", "0,0,1,1,0"},
      {"crop", "--image", "0,0,400,300", "--rot", "0", "--crop", "0,0,1,nan,0"},
      {"crop", "--image", "0,0,400,300", "--rot", "0", "--crop", "0,0,1,1,0", "--constrain", "3:0"},
  };
  for (const auto& args : cases) {
    const sktest::RunResult r = sktest::RunSktool(args);
    EXPECT_EQ(r.exitCode, 2) << args[2] << " " << args[4];
    EXPECT_TRUE(r.out.empty());
  }
}

// The rectangle is left, top, right, bottom. For 3000 x 2000 it is 993 wide and 662 high, which
// keeps 3:2. A scale of 2 leaves the fit alone and doubles the request to 1986 pixels. A photo
// smaller than the view is stretched on screen, 200 x 2.48 = 496, but the request stays at its own
// 200.
TEST(PreviewSktool, PreviewFit) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"--view", "1000x700", "--image", "3000x2000"}, "fit: 993\nstretch: 1\nrect: 4 19 997 681\nrequest: 993\n"},
      {{"--view", "1000x700", "--image", "3000x2000", "--rot", "1"},
       "fit: 696\nstretch: 1\nrect: 268 2 732 698\nrequest: 696\n"},
      {{"--view", "1000x700", "--image", "6000x4000", "--scale", "2"},
       "fit: 993\nstretch: 1\nrect: 4 19 997 681\nrequest: 1986\n"},
      {{"--view", "500x500", "--image", "200x100"}, "fit: 200\nstretch: 2.48\nrect: 2 126 498 374\nrequest: 200\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "preview-fit");
    const sktest::RunResult r = sktest::RunSktool(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1] << " " << c.args[3];
  }
  // A pane dragged shut still asks for a picture of at least one pixel.
  for (const char* view : {"0x0", "100x20", "234x36"}) {
    const sktest::RunResult r = sktest::RunSktool({"preview-fit", "--view", view, "--image", "3000x2000"});
    EXPECT_EQ(r.exitCode, 0) << view;
    EXPECT_EQ(r.out.find("fit: 0\n"), std::string::npos) << r.out;
    // Without this check, output with no fit line at all would also pass the one above.
    EXPECT_NE(r.out.find("fit: "), std::string::npos) << r.out;
  }
  EXPECT_EQ(sktest::RunSktool({"preview-fit", "--view", "10x", "--image", "3000x2000"}).exitCode, 2);
  EXPECT_EQ(sktest::RunSktool({"preview-fit", "--view", "10x10", "--image", "-3x2"}).exitCode, 2);
}

TEST(PreviewSktool, ItemStateSetsACropThatRemoveCropsClears) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  // The commands write into the photos, so they work on copies in a temporary folder.
  const std::string folder = sktest::MakeTempDir("crops");
  const std::string photo = folder + "/Casio_EX-Z3.jpg";
  const std::string other = folder + "/Olympus_E-P3.jpg";
  sktest::WriteFile(photo, sktest::ReadFile(std::string(getenv("SK_SOURCE_DIR")) + "/Resources/Samples/Casio_EX-Z3.jpg"));
  sktest::WriteFile(other, sktest::ReadFile(std::string(getenv("SK_SOURCE_DIR")) + "/Resources/Samples/Olympus_E-P3.jpg"));

  sktest::RunResult r = sktest::RunSktool({"item-state", photo, "--set-crop", "0.1,0.2,0.9,0.8,0", "--set-rotation", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "colorClass: 0\nrating: 0\ntag: 0\nrotation: 1\ncrop: 0.1,0.2,0.9,0.8,0\n");
  // Another reader sees the crop in the file.
  EXPECT_EQ(sktest::ExiftoolValues(photo, {"XMP-crs:HasCrop", "XMP-crs:CropLeft", "XMP-crs:CropBottom"}),
            "True\n0.100000\n0.800000\n");

  // The second photo was given no crop here; it must neither fail the command nor make it print
  // anything.
  r = sktest::RunSktool({"remove-crops", photo, other});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  r = sktest::RunSktool({"item-state", photo});
  EXPECT_NE(r.out.find("\ncrop: 0,0,1,1,0\n"), std::string::npos) << r.out;
  // Removing the crop must leave the rotation set in the same earlier call.
  EXPECT_NE(r.out.find("\nrotation: 1\n"), std::string::npos) << r.out;
  // With -f exiftool prints a dash for a tag that is absent, so this shows the tag is gone and not
  // merely set to False.
  EXPECT_EQ(sktest::ExiftoolValue(photo, "XMP-crs:HasCrop", {"-f"}), "-");

  // Bad input changes nothing and says why.
  for (const char* crop : {"0.9,0.1,0.1,0.9,0", "0,0,1,1", "0,0,1,1.5,0", "0,0,1,1,nan", "a,b,c,d,e"}) {
    // The crops are, in turn: left beyond right, only four numbers, bottom above 1, an angle that
    // is no number, and letters.
    r = sktest::RunSktool({"item-state", photo, "--set-crop", crop});
    EXPECT_EQ(r.exitCode, 2) << crop;
    EXPECT_NE(r.err.find("--set-crop"), std::string::npos) << crop;
  }
  // Rotations run from 0 to 3. A missing file and an empty file list end with the same code 2.
  EXPECT_EQ(sktest::RunSktool({"item-state", photo, "--set-rotation", "4"}).exitCode, 2);
  EXPECT_EQ(sktest::RunSktool({"item-state", folder + "/missing.jpg"}).exitCode, 2);
  EXPECT_EQ(sktest::RunSktool({"remove-crops"}).exitCode, 2);
}

}  // namespace
