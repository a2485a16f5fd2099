// The import window's logic without a window: OK's refusals, plotting with the
// granularities, the pins, the settle countdown and the writes of OK.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "Foundation/AfxMessageBoxSeam.h"
#include "GPS/ImportGPSCoordinatesDialog.h"
#include "tests/BatchTools/BatchToolFixture.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"

namespace {

class Boxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int, int) override {
    shown.push_back(text);
    return 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  // Texts in the order they were shown. Googletest builds a new fixture for each case, so the list
  // starts out empty.
  std::vector<std::string> shown;
};

// Fixes every 20 s from 17:50:00 UTC on 2008-05-08 (FurnaceCreekInn.jpg was taken
// at 09:54:28 camera time, UTC-8), moving east.
std::string Track() {
  std::string out;
  for (int i = 0; i < 30; ++i) {
    // Seconds past 17:00:00. For i = 13 this is 3260, printed as 17:54:20, the last fix before the
    // photo's 17:54:28. The last fix, i = 29, is 3580 or 17:59:40, so the hour fixed at 17 in the
    // format holds for the whole track.
    const int s = 50 * 60 + i * 20;
    char line[200];
    std::snprintf(line, sizeof line, "$GPRMC,17%02d%02d,A,3626.900,N,11651.%03d,W,0,0,080508,,*00\n", s / 60 % 60,
                  s % 60, 100 + i);
    out += line;
  }
  return out;
}

class ImportDialogTest : public sktest::BatchToolFixture {
 protected:
  void SetUp() override {
    BatchToolFixture::SetUp();
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
    dir = sktest::MakeTempDir("gpsdlg");
    converter = dir + "/conv";
    sktest::WriteFile(dir + "/out", Track());
    // The script ignores its arguments and prints dir/out, so a case changes the track by
    // rewriting that file, not the log it adds.
    sktest::WriteFile(converter, "#!/bin/sh\ncat '" + dir + "/out'\n");
    chmod(converter.c_str(), 0755);
    sktest::WriteFile(dir + "/track.gpx", "<gpx>\n");
  }
  void TearDown() override {
    // The override points at a member of this fixture, so it is withdrawn before the fixture is
    // destroyed.
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    BatchToolFixture::TearDown();
  }
  std::unique_ptr<ImportGPSCoordinatesDialog> Make(CSKDoc* doc, GPSMatchSettings s) {
    settings = s;
    // Both callbacks capture this fixture, so the dialog must not outlive it. The settings are
    // read afresh at each call, which is how a later change of the member reaches the dialog.
    auto d = std::make_unique<ImportGPSCoordinatesDialog>(
        doc, All(doc).cells, [this](const std::string& script) { scripts.push_back(script); },
        [this] { return settings; });
    d->SetConverter(converter);
    return d;
  }
  Boxes boxes;
  std::string dir, converter;
  GPSMatchSettings settings;
  std::vector<std::string> scripts;
};

// With hours at -8 the camera time 09:54:28 becomes 17:54:28 UTC, well inside the track.
GPSMatchSettings PacificTime() {
  GPSMatchSettings s;
  s.hours = -8;
  s.maxDeltaMinutes = 5;
  return s;
}

TEST_F(ImportDialogTest, OKRefusesWithoutLogsOrMatches) {
  CSKDoc* doc = MakeDocument({"a.jpg=jpeg/gps/FurnaceCreekInn.jpg"});
  if (!doc) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  auto d = Make(doc, PacificTime());
  EXPECT_STREQ(d->Refusal(), "You must load at least one GPS log in order to import GPS coordinates.");
  d->AddLog(dir + "/track.gpx");
  EXPECT_STREQ(d->Refusal(),
               "No GPS matches.  Adjust the offsets to get matches between your images and coordinates in your log(s).");
  // Adding the log gave no match yet; plotting computes it, after which Refusal returns null to
  // let OK through.
  d->Plot(0);
  EXPECT_EQ(d->Refusal(), nullptr);
  EXPECT_EQ(d->MatchesLabel(), "1 of 1 photos matched");
  EXPECT_NE(d->LogStatus().find("Log status: logs loaded.  First GPS coordinate date and time is "), std::string::npos);
}

TEST_F(ImportDialogTest, PlotsByGranularityOnlyOnceThePageLoaded) {
  CSKDoc* doc = MakeDocument({"a.jpg=jpeg/gps/FurnaceCreekInn.jpg"});
  if (!doc) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  auto d = Make(doc, PacificTime());
  d->AddLog(dir + "/track.gpx");
  d->Plot(0);
  EXPECT_TRUE(scripts.empty());  // page not loaded yet
  d->OnPageLoaded();
  struct Case {
    int granularity;
    // Expected points out of the 30 fixes: all for 0 and 2, none for 1, every second's worth (15)
    // for 5 and a third (10) for 6.
    size_t points;
  } cases[] = {{0, 30}, {1, 0}, {2, 30}, {5, 15}, {6, 10}};
  for (const Case& c : cases) {
    scripts.clear();
    d->Plot(c.granularity);
    size_t points = 0;
    // Points are counted over all scripts of this plot, since they need not arrive in a single
    // one.
    for (const std::string& s : scripts)
      for (size_t at = s.find("addPolylinePoint("); at != std::string::npos; at = s.find("addPolylinePoint(", at + 1))
        ++points;
    EXPECT_EQ(points, c.points) << c.granularity;
    ASSERT_FALSE(scripts.empty());
    // A search from position 0 tests for a prefix. The overlay comes last even for granularity 1,
    // which draws no line at all.
    EXPECT_EQ(scripts.back().rfind("removeGPSOverlays();\naddGPSOverlay(36.448333, -116.85", 0), 0u) << scripts.back();
  }
  // The log's 3626.900 is 36 degrees and 26.900 minutes, so 36 + 26.9 / 60 = 36.448333; likewise
  // 51.100 / 60 gives .851667. The expected text is exactly 45 characters long.
  EXPECT_EQ(GPSPlotScript(d->Track(), 6).substr(0, 45), "addPolylinePoint(0, 36.448333, -116.851667);\n");
}

TEST_F(ImportDialogTest, SettingsSettleBeforeMatchesAreRecalculated) {
  CSKDoc* doc = MakeDocument({"a.jpg=jpeg/gps/FurnaceCreekInn.jpg"});
  if (!doc) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  auto d = Make(doc, PacificTime());
  d->RestartCountdown();
  d->Tick();
  EXPECT_EQ(d->Countdown(), kGPSSettleTicks);  // waits while there is no track
  d->AddLog(dir + "/track.gpx");
  d->Plot(0);
  ASSERT_EQ(d->MatchesLabel(), "1 of 1 photos matched");
  // At +3 hours the photo falls at 06:54:28 UTC, hours away from the track and far beyond the five
  // minutes allowed.
  settings.hours = 3;
  d->RestartCountdown();
  // One tick short of the end: the label already asks for patience while the old match still
  // stands.
  for (int i = 0; i < kGPSSettleTicks - 1; ++i) d->Tick();
  EXPECT_EQ(d->MatchesLabel(), kGPSSettleText);
  EXPECT_FALSE(d->Matches()[0].noMatch);
  d->Tick();
  EXPECT_EQ(d->Countdown(), -1);
  EXPECT_EQ(d->MatchesLabel(), kGPSNoMatchesText);
  EXPECT_TRUE(d->Matches()[0].noMatch);
}

TEST_F(ImportDialogTest, AFailingLogIsReportedAndEmptiesTheTrack) {
  CSKDoc* doc = MakeDocument({"a.jpg=jpeg/gps/FurnaceCreekInn.jpg"});
  if (!doc) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  auto d = Make(doc, PacificTime());
  d->AddLog(dir + "/track.gpx");
  sktest::WriteFile(dir + "/notes.txt", "nothing here\n");
  // The first log loaded well, yet one failing log leaves the track without any points.
  d->AddLog(dir + "/notes.txt");
  d->Plot(0);
  EXPECT_EQ(d->LogStatus(), "Log status: parse error.");
  EXPECT_TRUE(d->Track().points.empty());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], "Error processing '" + dir + "/notes.txt'");
}

TEST(GPSOverlays, RedIsTheMatchBlueThePhotosOwn) {
  // A default match counts as no match and a default position as absent, so the script only clears
  // the map.
  GPSMatch match;
  GPSOwnPosition own;
  EXPECT_EQ(GPSOverlayScript(match, own), "removeGPSOverlays();");
  // These values are exact in binary, so six decimals print without rounding. The last script
  // argument is true for the overlay that stands alone or comes first, and false for the photo's
  // own once a match precedes it.
  own = {true, 1.5f, -2.25f, 0, 0};
  EXPECT_EQ(GPSOverlayScript(match, own), "removeGPSOverlays();\naddAlternateGPSOverlay(1.500000, -2.250000, true);");
  match.noMatch = false;
  match.latitude = 3;
  match.longitude = 4;
  EXPECT_EQ(GPSOverlayScript(match, own),
            "removeGPSOverlays();\naddGPSOverlay(3.000000, 4.000000, true);\naddAlternateGPSOverlay(1.500000, "
            "-2.250000, false);");
}

// Without overwrite a photo holding a position of its own is left as it is, time
// included (a.jpg keeps 09:54:28 although it matched 17:54:28 UTC); the same photo
// without its GPS entries takes the match.
TEST_F(ImportDialogTest, OKWritesMatchesButKeepsOwnPositionsWithoutOverwrite) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string furnace = sktest::TestDataPath("jpeg/gps/FurnaceCreekInn.jpg");
  if (furnace.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  const std::string bare = dir + "/bare.jpg";
  const sktest::RunResult stripped = sktest::Run({"exiftool", "-q", "-gps:all=", "-o", bare, furnace});
  ASSERT_EQ(stripped.exitCode, 0) << stripped.err;
  CSKDoc* doc = MakeDocument({"a.jpg=jpeg/gps/FurnaceCreekInn.jpg", "b.jpg=jpeg/gps/Nikon_Coolpix_P6000_DSCN0010.jpg",
                              "c.jpg:" + sktest::ReadFile(bare)});
  if (!doc) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  const std::string beforeA = sktest::ReadFile(folder + "a.jpg"), beforeB = sktest::ReadFile(folder + "b.jpg");
  // b.jpg was taken at 16:28:39 camera time on 2008-10-22.
  sktest::WriteFile(dir + "/out", Track() + "$GPRMC,002820,A,4300.000,N,00100.000,E,0,0,231008,,*00\n"
                                            "$GPRMC,002840,A,4300.000,N,00100.100,E,0,0,231008,,*00\n");
  // b.jpg's 16:28:39 plus eight hours is 00:28:39 on 23 October, one second from the second added
  // fix. The converter's output has to be in place before the log is loaded.
  auto d = Make(doc, PacificTime());
  d->AddLog(dir + "/track.gpx");
  d->Plot(0);
  EXPECT_EQ(d->MatchesLabel(), "3 of 3 photos matched");
  ASSERT_EQ(d->Matches().size(), 3u);
  for (const GPSMatch& m : d->Matches()) ASSERT_FALSE(m.noMatch);
  EXPECT_NEAR(d->Matches()[0].longitude, -116.855, 1e-4);    // a.jpg's own position shows
  // The track has latitude 43.0 at that time, so 43.467 can only be the photo's own.
  EXPECT_NEAR(d->Matches()[1].latitude, 43.4674483, 1e-4);   // and b.jpg's
  EXPECT_NEAR(d->Matches()[2].longitude, -116.851883, 1e-4);  // c.jpg has none: the track's
  d->Import(false, false);
  EXPECT_EQ(sktest::ReadFile(folder + "a.jpg"), beforeA);
  EXPECT_EQ(sktest::ReadFile(folder + "b.jpg"), beforeB);
  // The time written is the photo's in UTC, not that of the nearby fix at 17:54:20.
  EXPECT_EQ(sktest::ExiftoolValue(folder + "c.jpg", "GPSTimeStamp"), "17:54:28");
  EXPECT_NEAR(std::stod(sktest::ExiftoolValue(folder + "c.jpg", "GPSLongitude", {"-n"})), -116.851883, 1e-4);
}

}  // namespace
