// The capture date sktool info shows (the contact sheet's, its sort's and the date
// variables') comes from the shot's EXIF date, then the created date the file
// states (IIM 2:55 with 2:60, XMP), then the last edit's IFD0 DateTime, each with the
// sub-seconds and zone the file gives it and no time or zone made up; it agrees with
// exiftool's reading of the same file. The photos are built in the test.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// "YYYY:MM:DD HH:MM:SS[.fff][zone]" (exiftool) or ISO 8601 (sktool) in one form:
// ISO, no trailing zeros in the fraction, "Z" as "+00:00".
std::string Canonical(std::string t) {
  if (t.size() >= 10 && t[4] == ':' && t[7] == ':') t[4] = t[7] = '-';
  if (t.size() > 10 && t[10] == ' ') t[10] = 'T';
  if (!t.empty() && t.back() == 'Z') t.replace(t.size() - 1, 1, "+00:00");
  const size_t dot = t.find('.');
  if (dot != std::string::npos) {
    size_t end = dot + 1;
    while (end < t.size() && std::isdigit(static_cast<unsigned char>(t[end]))) ++end;
    size_t last = end;
    while (last > dot + 1 && t[last - 1] == '0') --last;
    t.erase(last == dot + 1 ? dot : last, end - (last == dot + 1 ? dot : last));
  }
  return t;
}

// exiftool's reading of the date the photo was taken, in the same order of sources.
std::string ExiftoolCapture(const std::string& path) {
  static const std::vector<std::string> kOrder = {
      "Composite:SubSecDateTimeOriginal", "EXIF:DateTimeOriginal",   "Composite:DateTimeCreated",
      "IPTC:DateCreated",                 "XMP-photoshop:DateCreated", "XMP-xmp:CreateDate",
      "XMP-exif:DateTimeOriginal",        "Composite:SubSecModifyDate", "IFD0:ModifyDate"};
  const std::string out = sktest::ExiftoolValues(path, kOrder, {"-f"});
  size_t at = 0;
  for (size_t i = 0; i < kOrder.size(); ++i) {
    const size_t end = out.find('\n', at);
    const std::string value = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (value != "-" && !value.empty()) return Canonical(value);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return "-";
}

// An IIM dataset of record 2.
std::string DataSet(uint8_t id, const std::string& value) {
  return std::string("\x1C\x02", 2) + char(id) + char(value.size() >> 8) + char(value.size() & 0xFF) + value;
}

// The JPEG with a Photoshop APP13 segment holding `iim` right after its SOI: the one
// way to state a 2:60 without a zone, which exiftool's writer always adds.
std::string WithIIM(const std::string& jpeg, const std::string& iim) {
  std::string resource = std::string("8BIM\x04\x04\0\0", 8);
  const uint32_t n = static_cast<uint32_t>(iim.size());
  resource += std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + iim;
  if (iim.size() & 1) resource += '\0';
  const std::string body = std::string("Photoshop 3.0\0", 14) + resource;
  const size_t length = body.size() + 2;
  return jpeg.substr(0, 2) + "\xFF\xED" + char(length >> 8) + char(length & 0xFF) + body + jpeg.substr(2);
}

std::string Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "(no " + key + ")";
  const size_t from = at + key.size() + 2;
  return line.substr(from, line.find(' ', from) - from);
}

}  // namespace

TEST(CaptureDateSources, OrderPartsAndZonesAsTheFileStatesThemAndAsExiftoolReadsThem) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  struct Case {
    const char* name;
    std::vector<std::string> exiftool;  // assignments exiftool writes
    std::string iim;                    // an IIM block of the test's own, when not empty
    const char* capture;                // sktool info's capture=
    const char* iptcTime;               // {iptchour24}{iptcminute}{iptcsecond}
  } cases[] = {
      {"the last edit's date alone", {"-IFD0:ModifyDate=2010:07:14 03:38:26"}, "", "2010-07-14T03:38:26", "033826"},
      {"the IIM created date before the last edit's",
       {"-IFD0:ModifyDate=2010:07:14 03:38:26", "-IPTC:DateCreated=2007:04:19", "-IPTC:TimeCreated=11:03:15-06:00"},
       "", "2007-04-19T11:03:15-06:00", "110315"},
      {"the XMP created date before the last edit's",
       {"-IFD0:ModifyDate=2010:07:14 03:38:26", "-XMP-photoshop:DateCreated=2007:04:19 11:03:15.5-06:00"}, "",
       "2007-04-19T11:03:15.5-06:00", "110315"},
      {"the XMP create date before the last edit's",
       {"-IFD0:ModifyDate=2010:07:14 03:38:26", "-XMP-xmp:CreateDate=2005:02:01 00:30:44+09:30"}, "",
       "2005-02-01T00:30:44+09:30", "003044"},
      {"an XMP date in UTC keeps its zone",
       {"-IFD0:ModifyDate=2010:07:14 03:38:26", "-XMP-exif:DateTimeOriginal=2009:06:24 13:40:26Z"}, "",
       "2009-06-24T13:40:26+00:00", "134026"},
      {"the shot's date before the created date",
       {"-IFD0:ModifyDate=2010:07:14 03:38:26", "-ExifIFD:DateTimeOriginal=2009:06:24 09:41:07",
        "-ExifIFD:SubSecTimeOriginal=72", "-IPTC:DateCreated=2009:06:24"},
       "", "2009-06-24T09:41:07.72", ""},
      {"the shot's own sub-seconds and zone, not the last edit's",
       {"-IFD0:ModifyDate=2024:05:08 10:00:00", "-ExifIFD:DateTimeOriginal=2024:05:07 09:33:04",
        "-ExifIFD:SubSecTimeOriginal=046", "-ExifIFD:SubSecTime=99", "-ExifIFD:OffsetTimeOriginal=+08:00",
        "-ExifIFD:OffsetTime=+01:00", "-ExifIFD:OffsetTimeDigitized=+03:00"},
       "", "2024-05-07T09:33:04.046+08:00", "093304"},
      {"the last edit's own sub-seconds and zone",
       {"-IFD0:ModifyDate=2024:05:08 10:00:00", "-ExifIFD:SubSecTime=99", "-ExifIFD:OffsetTime=-05:00",
        "-ExifIFD:OffsetTimeOriginal=+08:00"},
       "", "2024-05-08T10:00:00.99-05:00", "100000"},
      {"an IIM date without a time makes none up", {"-IPTC:DateCreated=2004:02:26"}, "", "2004-02-26", ""},
      {"an XMP date without a time makes none up", {"-XMP-photoshop:DateCreated=2009:06:24"}, "", "2009-06-24", ""},
      {"an IIM time without a zone",
       {"-IFD0:ModifyDate=2015:07:24 22:45:50"},
       DataSet(0, std::string("\0\4", 2)) + DataSet(55, "20150611") + DataSet(60, "102926"),
       "2015-06-11T10:29:26", "102926"},
  };
  const std::string dir = sktest::MakeTempDir("capture-dates");
  const std::string base = sktest::ReadFile(sktest::FixturePath("jpeg/small.jpg"));
  ASSERT_FALSE(base.empty());
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/case" + std::to_string(++n) + ".jpg";
    sktest::WriteFile(path, c.iim.empty() ? base : WithIIM(base, c.iim));
    std::vector<std::string> argv = {"exiftool", "-q", "-overwrite_original"};
    argv.insert(argv.end(), c.exiftool.begin(), c.exiftool.end());
    argv.push_back(path);
    const sktest::RunResult made = sktest::Run(argv);
    ASSERT_EQ(made.exitCode, 0) << made.err;

    EXPECT_EQ(ExiftoolCapture(path), Canonical(c.capture)) << "the case is not what exiftool reads";
    const sktest::RunResult info = sktest::Run({sktest::SktoolPath(), "info", path});
    ASSERT_EQ(info.exitCode, 0) << info.out << info.err;
    EXPECT_EQ(Canonical(Field(info.out, "capture")), Canonical(c.capture)) << info.out;

    // The variables read the same date; IPTC time parts only where the file states a time.
    const sktest::RunResult vars = sktest::Run(
        {sktest::SktoolPath(), "expand", "{datesort}|{iptchour24}{iptcminute}{iptcsecond}", "--file", path});
    ASSERT_EQ(vars.exitCode, 0) << vars.err;
    std::string digits;
    for (size_t i = 0; i < 10; ++i)
      if (std::isdigit(static_cast<unsigned char>(c.capture[i]))) digits += c.capture[i];
    EXPECT_EQ(vars.out.substr(0, vars.out.find_last_not_of('\n') + 1), digits + "|" + c.iptcTime);
  }
}

// sktool iptc shows the block's date and time as it holds them: no time for a date
// alone, no zone for a time without one.
TEST(CaptureDateSources, TheIIMTimeShowsOnlyWhatTheBlockHolds) {
  struct Case {
    std::string iim;
    const char* shown;
  } cases[] = {
      {DataSet(55, "20040226"), "dateCreated: 20040226\n"},
      {DataSet(55, "20150611") + DataSet(60, "102926"), "dateCreated: 20150611\ntimeCreated: 102926\n"},
      {DataSet(55, "20070419") + DataSet(60, "110315-0600"), "dateCreated: 20070419\ntimeCreated: 110315-0600\n"},
      {DataSet(55, "20070419") + DataSet(60, "110315+0000"), "dateCreated: 20070419\ntimeCreated: 110315+0000\n"},
  };
  const std::string dir = sktest::MakeTempDir("iim-time");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string path = dir + "/block.iim";
    sktest::WriteFile(path, DataSet(0, std::string("\0\4", 2)) + c.iim);
    const sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "iptc", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string dates;
    size_t at = 0;
    while (at < r.out.size()) {
      const size_t end = r.out.find('\n', at);
      const std::string line = r.out.substr(at, end - at + 1);
      if (line.rfind("dateCreated:", 0) == 0 || line.rfind("timeCreated:", 0) == 0) dates += line;
      at = end == std::string::npos ? r.out.size() : end + 1;
    }
    EXPECT_EQ(dates, c.shown) << r.out;
  }
}

// sktool exif's DateTimeOriginal is the shot's own: a blank one with IFD0 DateTime
// standing in for it prints none.
TEST(CaptureDateSources, TheExifVerbNamesOnlyTheShotsOwnDate) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  struct Case {
    const char* dateTimeOriginal;
    const char* shown;  // sktool exif's line, "" for none
  } cases[] = {
      {"0000:00:00 00:00:00", ""},
      {"2009:06:24 09:41:07", "DateTimeOriginal: 2009:06:24 09:41:07\n"},
  };
  const std::string dir = sktest::MakeTempDir("exif-dto");
  const std::string base = sktest::ReadFile(sktest::FixturePath("jpeg/small.jpg"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dateTimeOriginal);
    const std::string path = dir + "/photo.jpg";
    sktest::WriteFile(path, base);
    const sktest::RunResult made =
        sktest::Run({"exiftool", "-q", "-overwrite_original", "-IFD0:ModifyDate=2010:07:14 03:38:26",
                     std::string("-ExifIFD:DateTimeOriginal=") + c.dateTimeOriginal, path});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "exif", path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const size_t at = r.out.find("DateTimeOriginal:");
    EXPECT_EQ(at == std::string::npos ? "" : r.out.substr(at, r.out.find('\n', at) - at + 1), c.shown) << r.out;
  }
}
