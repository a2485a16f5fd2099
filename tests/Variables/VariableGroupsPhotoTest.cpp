// Code values of a real camera JPEG read through the image library, checked against
// exiftool; the German locale's rules for dates; and sktool's expansion of a photo.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <ctime>
#include <map>
#include <sstream>
#include <string>

#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "ProgramServiceOverride.h"
#include "Settings/PreferencesSeams.h"
#include "TestSupport.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"

namespace {

// Relative to the test data folder. TestDataPath makes the full path, and the tests that use it
// are skipped when the photo is not there.
const char* const kPhoto = "jpeg/exif/Canon_EOS_350D.jpg";

// exiftool's numeric values of the photo, by tag name.
std::map<std::string, std::string> ExiftoolValues(const std::string& path) {
  // With -s twice exiftool prints "Tag: value" with the short tag names, and -n gives plain
  // numbers, such as 0.004 instead of 1/250. When the tool gives no output the map stays empty,
  // which the caller has to check.
  const sktest::RunResult r =
      sktest::Run({"exiftool", "-s", "-s", "-n", "-Make", "-Model", "-ISO", "-FNumber", "-ExposureTime",
                   "-FocalLength", "-ImageWidth", "-ImageHeight", "-DateTimeOriginal", path});
  std::map<std::string, std::string> values;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    // Splits at the first colon that is followed by a blank. The colons inside "2009:09:07
    // 00:30:05" have no blank after them, so a date stays whole.
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    values[key] = line.substr(colon + 2);
  }
  return values;
}

class VariableGroupsPhotoTest : public ::testing::Test {
 protected:
  // The image library is started first, and a failure there ends the setup. The variables engine
  // is then put in place as the program's service, so that the expansion goes through the real
  // engine.
  void SetUp() override {
    ASSERT_EQ(KIVInit(), kKIVOK);
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
  }
  void TearDown() override { KIVTerminate(); }

  // Works on a copy, since the expansion rewrites the string in place. A failure is recorded with
  // the path but does not stop the test, and the caller then compares whatever text is left.
  std::string ExpandForPhoto(const std::string& path, const std::string& text) {
    std::string out = text;
    EXPECT_TRUE(ExpandVariablesForFile(&KIVPrefs::GetGlobalKIVPrefs(), path, out)) << path;
    return out;
  }
};

TEST_F(VariableGroupsPhotoTest, CameraJPEGAgreesWithExiftool) {
  const std::string path = sktest::TestDataPath(kPhoto);
  SK_SKIP_WITHOUT_TESTDATA(path);
  // Not const, because operator[] adds an empty string for a tag that exiftool left out. The check
  // of "Make" below catches a tool that gave nothing before std::stod meets an empty string, on
  // which it would throw.
  auto tool = ExiftoolValues(path);
  ASSERT_FALSE(tool["Make"].empty()) << "exiftool gave nothing";

  EXPECT_EQ(ExpandForPhoto(path, "{make}"), tool["Make"]);
  EXPECT_EQ(ExpandForPhoto(path, "{model}"), tool["Model"]);
  EXPECT_EQ(ExpandForPhoto(path, "{iso}"), tool["ISO"]);
  // The code shows one decimal, so it may differ from the exact value by half of the last place,
  // 0.05.
  EXPECT_NEAR(std::stod(ExpandForPhoto(path, "{aperture}")), std::stod(tool["FNumber"]), 0.05);
  EXPECT_NEAR(std::stod(ExpandForPhoto(path, "{lens}")), std::stod(tool["FocalLength"]), 0.05);
  // 1/N of the compact form.
  const std::string shutter = ExpandForPhoto(path, "{shutter}");
  // The next line cuts off these two characters and parses the rest as N, so any other form must
  // stop the test here.
  ASSERT_EQ(shutter.compare(0, 2, "1/"), 0) << shutter;
  EXPECT_NEAR(1.0 / std::stod(shutter.substr(2)), std::stod(tool["ExposureTime"]), 1e-4);
  EXPECT_EQ(ExpandForPhoto(path, "{width}x{height}"), tool["ImageWidth"] + "x" + tool["ImageHeight"]);

  std::string stamp;  // "YYYY:MM:DD HH:MM:SS" without the colons
  // The blank becomes a hyphen, so "2009:09:07 00:30:05" turns into "20090907-003005", the form of
  // "{dats}-{tims}".
  for (char c : tool["DateTimeOriginal"])
    if (c != ':') stamp += c == ' ' ? '-' : c;
  EXPECT_EQ(ExpandForPhoto(path, "{dats}-{tims}"), stamp);
  EXPECT_EQ(ExpandForPhoto(path, "{filename}|{type}|{mtyp}|{gps}"), "Canon_EOS_350D.jpg|JPEG|still|0");
}

// The date follows the locale, but the names of month and weekday stay English: "Monday" and not
// "Montag". The numbers keep the decimal point.
TEST_F(VariableGroupsPhotoTest, GermanLocaleDatesAndNames) {
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) SK_MISSING("the de_DE.UTF-8 locale");
  // The program keeps numbers in the C form; dates follow the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  KIVLocalImageInfoRec info;
  info.SetPath("/p/a.jpg");
  info.captureDate.year = 2009;
  info.captureDate.month = 9;
  info.captureDate.day = 7;
  info.captureDate.hour = 14;
  info.camera.fNumber = 5.6f;
  info.resolution = 72;
  info.imageWidth = 100;
  info.imageHeight = 50;
  KIVGPSInfo* g = info.GetGPSInfo();
  g->valid = true;
  g->latitude = 37.7749f;
  // Format 1 writes degrees and decimal minutes. 37.7749 gives 37 degrees, and 0.7749 * 60 is
  // 46.494 minutes.
  SetLatitudeLongitudeFormat(1);

  struct tm tm = {};
  // The C library formats the same day as a reference, which has to happen while the German locale
  // is still set.
  info.captureDate.ToTm(tm);
  char date[32];
  std::strftime(date, sizeof date, "%x", &tm);

  CSequence sequence;
  std::string text = "{date}|{monthname}|{dow}|{aperture}|{aspect}|{printsize}|{latitude}";
  ExpandVariablesInString(&sequence, nullptr, &info, nullptr, text, false, false, false);
  // The locale belongs to the whole process, so it is put back before the checks and does not
  // reach later tests.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(std::string(date), "07.09.2009");
  // 100 by 50 pixels at 72 per inch make 1.39 by 0.69 inches, shown with one decimal. The degree
  // sign is a literal of its own because the 4 and 6 after it are hex digits and would be read as
  // part of the escape.
  EXPECT_EQ(text, std::string(date) + "|September|Monday|5.6|2.00|1.4 x 0.7 inches|N37\xC2\xB0" "46.494'");
}

// Runs the tool as a separate process, so nothing that the fixture sets up here reaches it. The
// expected values are written out, which means that exiftool is not needed.
TEST_F(VariableGroupsPhotoTest, SktoolExpandsAPhoto) {
  const std::string path = sktest::TestDataPath(kPhoto);
  SK_SKIP_WITHOUT_TESTDATA(path);
  const sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "expand", "{make}|{iso}|{filename}", "--file", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Canon|200|Canon_EOS_350D.jpg\n");
  // A photo that cannot be read has to show in the exit code, so that scripts can notice it.
  const sktest::RunResult bad = sktest::Run({sktest::SktoolPath(), "expand", "{make}", "--file", "/nonexistent.jpg"});
  EXPECT_NE(bad.exitCode, 0);
}

}  // namespace
