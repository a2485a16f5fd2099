// The code values of every category against a record and an image info built here.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Metadata/IPTCRec.h"
#include "ProgramServiceOverride.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/SettingsTables.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "Variables/UserClientValues.h"
#include "Variables/VariableGroups.h"
#include "VariablesEngineSupport.h"

namespace {

// One template with its expected text. The sortable form is meant for comparing as text, so many
// numbers are padded with zeros and many names become numbers.
struct Case {
  const char* text;
  bool sortable;
  const char* expected;
};

// Every test gets a new fixture with the same record, photo and sequence, so it may change them
// freely. Expand reads them at the time of the call, and a change made between two calls shows in
// the second.
class VariableGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), kKIVOK);
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    // The record belongs to the fixture until TearDown gives it back, before the library is shut
    // down.
    record_ = IPTCNewRecord();
    IPTCRec& r = *record_;
    r.caption = "Cap";
    r.city = "Berlin";
    r.objectName = "VIRIN1";
    // The two categories have different texts because they answer different codes: {sup2} gives
    // the second, while {email} and {phone} both give the third.
    r.supplementalCategory2 = "s2";
    r.supplementalCategory3 = "s3";
    r.keywords = "a;b";
    r.dateCreated = VTDateTime();
    r.dateCreated.year = 2009;
    r.dateCreated.month = 9;
    r.dateCreated.day = 7;
    // Half past midnight is the edge of the twelve hour clock: the hour is 12 with AM, and 00 on
    // the 24 hour clock.
    r.dateCreated.hour = 0;
    r.dateCreated.minute = 30;
    r.dateCreated.second = 5;
    r.dateCreated.hasZone = true;
    r.dateCreated.zoneHours = 2;
    // Differs from the city above, so that {cttk} and {City} cannot be mixed up unnoticed.
    r.locationCreated.city = "Taken City";
    r.digitalSourceType = 1;
    r.imageSupplierImageID = "ISII";
    r.event = "Ev";

    KIVLocalImageInfoRec& i = info_;
    i.SetPath("/photos/100NCD70/_DSC1234.JPG");
    i.typeCode = 0x4A504547;  // JPEG
    // The stored size is wide, and the rotation below turns the photo by 90 degrees. The size
    // codes give the turned photo, 3000 wide and 4000 high.
    i.imageWidth = 4000;
    i.imageHeight = 3000;
    i.rotation = 1;
    // With unit 1 the resolution is per inch, with unit 2 it is per centimetre.
    i.resolution = 72;
    i.resolutionUnit = 1;
    i.dataForkSize = 1048576;
    i.componentCount = 3;
    i.bitsPerSample = 8;
    // The make decides what {id} shows. For Nikon it is the user comment, for Canon the owner
    // name, so both are set to different texts.
    i.cameraMake = "NIKON CORPORATION";
    i.cameraModel = "NIKON D70";
    i.userComment = "the comment";
    i.ownerName = "the owner";
    i.camera.isoSpeed = 200;
    i.camera.fNumber = 5.6f;
    i.camera.exposureTime = 0.004f;
    i.camera.focalLength = 50;
    i.camera.exposureBias = -2.0f / 3.0f;
    i.camera.flash = 0x10;
    i.camera.meteringMode = 5;
    i.camera.lightSource = 255;
    i.captureDate = r.dateCreated;
    i.captureDate.hasFraction = true;
    // Counted in ten-thousandths of a second. The zeros at the end are dropped, so 2500 reads "25"
    // and 2530 reads "253".
    i.captureDate.fraction = 2500;
    i.fileDate.year = 2010;
    i.fileDate.month = 3;
    i.fileDate.day = 1;
    i.fileDate.hour = 13;
    i.fileDate.minute = 7;
    i.tag = true;
    i.rating = -1;
    i.colorClass = 2;
    // {frame4} shows the last four digits, 3456, while its sortable form pads the whole number to
    // 000123456.
    i.imageNumber = 123456;
    i.colorSpaceInfo.gamma = 2.2f;
    i.colorSpaceInfo.whiteX = 0.3127f;
    i.colorSpaceInfo.whiteY = 0.3290f;
    KIVGPSInfo* g = i.GetGPSInfo();
    g->valid = true;
    g->latitude = -33.8688f;
    g->longitude = 151.2093f;
    g->speed = 12.5f;
    g->speedUnit = 'K';
    g->imageDirectionRef = 'T';
    // Not a known reference, so {gtrf} has to be empty, while the 'T' above gives "true".
    g->trackRef = 'X';
    std::memcpy(i.pictureControlData + 4, "STANDARD", 8);
    // These settings are stored with an offset of 0x80: 0x83 is sharpness 3. The contrast byte
    // 0xFF gives no text at all.
    i.pictureControlData[50] = 0x83;  // sharpness
    i.pictureControlData[51] = 0xFF;  // contrast
    i.pictureControlData[55] = 0x83;  // filter effect
    i.pictureControlData[56] = 0x80;  // toning effect

    // Name, number and count of digits: the code gives the name followed by 007.
    CSequence::SetSequence(&sequence_, "\xC3\x89lan", 7, 3);
    // Used for the folder codes when there is no photo. With a photo they come from its path.
    CSequence::SetFolderPath(&sequence_, "/cards/Holiday");
  }
  void TearDown() override {
    IPTCDisposeRecord(&record_);
    KIVTerminate();
  }

  // Expands a copy of the text. Without a photo the record and the sequence are still passed. The
  // flags have another order in the engine's call, where the IPTC flag comes before the sortable
  // one.
  std::string Expand(const std::string& text, bool sortable = false, bool withPhoto = true, bool iptc = true) {
    std::string out = text;
    ExpandVariablesInString(&sequence_, nullptr, withPhoto ? &info_ : nullptr, record_, out, iptc, sortable, false);
    return out;
  }

  // The cases run in order on the same fixture, and a mismatch names its template and form without
  // stopping the rest.
  void Check(const Case* cases, size_t count) {
    for (size_t n = 0; n < count; ++n)
      EXPECT_EQ(Expand(cases[n].text, cases[n].sortable), cases[n].expected)
          << cases[n].text << (cases[n].sortable ? " (sortable)" : "");
  }

  IPTCRec* record_ = nullptr;
  KIVLocalImageInfoRec info_;
  CSequence sequence_;
};

TEST_F(VariableGroupsTest, IPTCFieldsAndDateParts) {
  // In the sortable form {iday} is padded to 07 but {iptcday} stays 7. Names turn into numbers
  // there: the month name is 09 and Monday is 1, so that a text sort follows the calendar.
  const Case cases[] = {
      {"{caption}|{City}|{virin}|{sup2}|{email}|{phone}|{keywords}", false, "Cap|Berlin|VIRIN1|s2|s3|s3|a;b"},
      {"{iptcdate}|{iptctime}|{iyr4}|{iyr2}|{iptcmonth}|{imn0}", false, "20090907|003005+0200|2009|09|9|09"},
      {"{imn}|{iday}|{iptcday}", true, "09|07|7"},
      {"{iday}|{iptcmonthnameqw}|{imn3}|{idow}|{idw3}", false, "7|Sept.|Sep|Monday|Mon"},
      {"{imnn}|{idow}", true, "09|1"},
      {"{wiredate}", false, "Monday, Sept. 7, 2009"},
      {"{wiredate}", true, "20090907"},
      {"{iptchour}|{ihr0}|{ih24}|{imin}|{isec}|{iap}", false, "12|12|00|30|05|AM"},
      {"{cttk}|{srct}|{lctk}", false, "Taken City|Original digital capture of a real life scene|"},
      {"{imagesupplierimageid}|{evnt}|{scene}|{copyrighturl}", false, "ISII|Ev||"},
  };
  Check(cases, std::size(cases));

  // Withheld IPTC codes keep their tokens.
  EXPECT_EQ(Expand("{caption}{imagesupplierimageid}", false, true, false), "{caption}{imagesupplierimageid}");

  // A source type without a text is replaced by nothing. Its token does not stay in the result, as
  // it does for a withheld code.
  record_->digitalSourceType = 6;
  EXPECT_EQ(Expand("[{sourcetype}]"), "[]");
}

// Missing dates keep their width as zeros, but the weekday is empty. The wire date is put together
// from such parts, so what remains is ", 00000000 0, 0000". Hour 0 still reads as 12 AM.
TEST_F(VariableGroupsTest, IPTCWithoutDateOrTime) {
  record_->dateCreated = VTDateTime();
  record_->dateCreated.year = 0;
  record_->dateCreated.month = 0;
  record_->dateCreated.day = 0;
  const Case cases[] = {
      {"{iptcdate}|{iptcyear4}|{iptcmonth}|{iptcday}|{iptcmonthname}|[{iptcdow}]", false,
       "00000000|0000|0|0|00000000|[]"},
      {"{wiredate}", false, ", 00000000 0, 0000"},
      {"{iptchour}|{iptcampm}", false, "12|AM"},
  };
  Check(cases, std::size(cases));
  // Compares the six digits of the time alone and leaves open what follows them.
  EXPECT_EQ(Expand("{iptctime}").substr(0, 6), "000000");
}

TEST_F(VariableGroupsTest, CaptureModificationAndNow) {
  // The sortable {date}, {time} and {datemil} all give the full stamp 20090907003005, so photos of
  // one day also sort by time. The modification codes read the file date instead of the capture
  // date.
  const Case cases[] = {
      {"{hour}|{hour0}|{hour24}|{ampm}|{minute}|{sec}", false, "12|12|00|AM|30|05"},
      {"{month}|{mn}|{month0}|{day}|{day0}", false, "9|9|09|7|07"},
      {"{month}|{mn}|{day}", true, "9|09|07"},
      {"{datemil}|{dats}|{tims}|{tmsl}|{subsecond}", false, "07SEP09|20090907|003005|00300525|25"},
      {"{datemil}|{date}|{time}", true, "20090907003005|20090907003005|20090907003005"},
      {"{monthname}|{mnn3}|{mnqw}|{dow}|{dow3}|{yr4}|{yr2}", false, "September|Sep|Sept.|Monday|Mon|2009|09"},
      {"{mdts}|{mtms}|{moddate}", true, "20100301|130700|20100301130700"},
  };
  Check(cases, std::size(cases));

  info_.captureDate.fraction = 2530;
  EXPECT_EQ(Expand("{ssec}"), "253");
  // Without a fraction the digits also vanish from the end of {tmsl}.
  info_.captureDate.hasFraction = false;
  EXPECT_EQ(Expand("{tmsl}|[{ssec}]"), "003005|[]");
  info_.captureDate.hour = 13;
  info_.captureDate.minute = 7;
  EXPECT_EQ(Expand("{hour}|{ampm}"), "1|PM");
  // Sortable pads the twelve hour value and does not change it to 13.
  EXPECT_EQ(Expand("{hour}", true), "01");
  info_.captureDate.hour = 12;
  EXPECT_EQ(Expand("{hour}|{ampm}"), "12|PM");

  // Without a photo the capture codes empty and the present-moment codes still answer.
  EXPECT_EQ(Expand("[{date}]", false, false), "[]");
  EXPECT_FALSE(Expand("{today}", false, false).empty());
  // The present moment does not depend on a photo. The codes that follow are checked by their
  // length, since their text changes with the clock.
  EXPECT_EQ(Expand("{today}", true, false), Expand("{today}", false, false));
  EXPECT_EQ(Expand("{tday}", true, false).size(), 8u);
  EXPECT_EQ(Expand("{nwsl}").size(), 8u);
  EXPECT_NE(Expand("{tomorrow}"), Expand("{yesterday}"));
  // An unknown code stays in the text with its braces, unlike a known code without a value.
  EXPECT_EQ(Expand("{tmn}"), "{tmn}");
}

// Expanding the sequence code sets the used flag but does not move the number, so both codes in
// one text show 007. AdvanceIfUsed then moves it to 008, which gives one step for a photo however
// often its number was used.
TEST_F(VariableGroupsTest, SpecialCodesMarkTheSequenceUsed) {
  EXPECT_FALSE(sequence_.used);
  EXPECT_EQ(Expand("{seqn}-{SEQUENCE}"), "\xC3\x89lan007-\xC3\x89lan007");
  EXPECT_TRUE(sequence_.used);
  CSequence::AdvanceIfUsed(&sequence_, true);
  EXPECT_EQ(Expand("{auto}"), "\xC3\x89lan008");

  // The ingest sequence has its own number and width, separate from the sequence set up by the
  // fixture.
  CSequence::SetIngestSequence(&sequence_, 4, 3);
  CSequence::SetPage(&sequence_, 2);
  CSequence::SetTotal(&sequence_, 40);
  EXPECT_EQ(Expand("{iseq}|{page}|{totl}|{tab}|{nl}"), "004|2|40|\t|\n");
  // The value changes with each call, so the test draws twenty times and checks the range, with
  // both ends allowed.
  for (int n = 0; n < 20; ++n) {
    const int r = std::stoi(Expand("{rand10}"));
    EXPECT_TRUE(r >= 1 && r <= 10) << r;
  }
  // Always four characters, so smaller values are padded to the width of 1000.
  EXPECT_EQ(Expand("{rand1000}").size(), 4u);
}

TEST_F(VariableGroupsTest, GPSCodes) {
  SetLatitudeLongitudeFormat(0);
  // The sortable latitude is counted from the south pole: 90 - 33.8688 = 56.1312. It has no sign,
  // so southern places come before northern ones in a text sort.
  const Case cases[] = {
      {"{latitude}|{gltd}|[{altitude}]|{speed}|{gdrf}|[{gtrf}]|{gpsdif}", false,
       "S33.86880\xC2\xB0|-33.86880|[]|12.50 km/h|true|[]|no"},
      {"{latitude}", true, "056.13120"},
  };
  Check(cases, std::size(cases));
  // Format 2 splits the fraction twice: 0.8688 * 60 = 52.128 minutes, and 0.128 * 60 = 7.7
  // seconds.
  SetLatitudeLongitudeFormat(2);
  EXPECT_EQ(Expand("{glat}"), "S33\xC2\xB0" "52'07.7\"");

  // Altitude has a flag of its own. The position was valid above, and {altitude} was still empty.
  info_.GetGPSInfo()->hasAltitude = true;
  info_.GetGPSInfo()->altitude = 12.004f;
  EXPECT_EQ(Expand("{galt}"), "12");
  info_.GetGPSInfo()->valid = false;
  EXPECT_EQ(Expand("[{latitude}][{gpsdate}]"), "[][]");

  std::string v;
  // The decimals depend on the value before it is rounded: 12.996 is not treated as whole and
  // reads "13.00", although 12.004 above reads "12".
  FormatGPSWholeNumber(12.996f, v);
  EXPECT_EQ(v, "13.00");
  FormatGPSWholeNumber(-5.3f, v);
  EXPECT_EQ(v, "-5.30");
  // A speed of zero is written without its unit.
  FormatGPSSpeed('K', 0, false, v);
  EXPECT_EQ(v, "0");
  FormatGPSSpeed('M', 30, false, v);
  EXPECT_EQ(v, "30 mph");
  // 10 km are 10 / 1.852 = 5.40 nautical miles. The sortable form ignores the chosen unit and
  // keeps 10, so lists sort the same under any setting.
  SetDistanceUnits(3);
  FormatGPSDistance(10, false, v);
  EXPECT_EQ(v, "5.40 nm");
  FormatGPSDistance(10, true, v);
  EXPECT_EQ(v, "00010.00");
}

TEST_F(VariableGroupsTest, UserClientJobValues) {
  // Fresh settings: every code is recognised and empty.
  EXPECT_EQ(Expand("[{jobname}{username}{clc3}]"), "[]");

  UserClientJobValues values;
  values.m_jobName = "Job 1";
  values.m_userName = "Ann";
  values.m_client3 = "c3";
  SetGlobalUserClientJobValues(values);
  // An alias gives the same value as the long name. {jobnam} is only the beginning of a name and
  // stays as it is, and {user} gives the owner of the photo, not the user name set here.
  EXPECT_EQ(Expand("{JobName}|{JOBN}|{job}|{urna}|{clientcustom3}|{jobnam}|{user}"),
            "Job 1|Job 1|Job 1|Ann|c3|{jobnam}|the owner");

  UserClientJobValues other = values;
  EXPECT_TRUE(other == values);
  other.m_userCity = "x";
  EXPECT_TRUE(other != values);
  other = values;
  // The comparison takes case into account, so a change of one capital counts as a change.
  other.m_jobName = "job 1";
  EXPECT_TRUE(other != values);

  std::unique_ptr<CPreferences> from(CPreferences::CreateXMLPreferences());
  std::unique_ptr<CPreferences> to(CPreferences::CreateXMLPreferences());
  from->SetString("JobNameString", "J");
  to->SetString("Client3String", "old");
  // The transfer carries the whole group. A value that the source lacks replaces the old one with
  // an empty string, so "old" does not survive. The global values are not touched.
  UserClientSettingsTable().transfer(from.get(), to.get());
  EXPECT_EQ(to->GetString("JobNameString", "-"), "J");
  EXPECT_EQ(to->GetString("Client3String", "-"), "");
  EXPECT_EQ(GetGlobalUserClientJobValues().m_jobName, "Job 1");

  CPreferences::GetPreferences();
  values.SaveToPreferences();
  UserClientJobValues loaded;
  loaded.LoadFromPreferences();
  EXPECT_TRUE(loaded == values);
}

TEST_F(VariableGroupsTest, CameraCodes) {
  // The sortable compensation is moved up by 50, so -0.67 becomes 49.3 and negative values sort
  // first. The exposure value adds aperture and time, 4.97 + 7.97 = 12.9, and {ev100} takes off
  // one step for ISO 200, which gives 11.94.
  const Case cases[] = {
      {"{iso}|{aperture}|{shutter}|{lens}|{comp}|{flash}|{mmod}|{lsrc}", false,
       "200|5.6|1/250|50|-0.7|off|multi-segment|other light source"},
      {"{iso}|{f}|{ss}|{lens}|{comp}|{flash}|{mmod}", true, "00200|05.6|0000.004000|050.0|49.3|16|05"},
      {"{make}|{model}|{id}|{owner}|[{lenstype}]|{ltnm}|[{act}]|[{d}]", false,
       "NIKON CORPORATION|NIKON D70|the comment|the owner|[]|0|[]|[]"},
      {"{av}|{tv}|{sv}|{ev}|{ev100}", false, "5.0|8.0|6.0|12.9|11.94"},
  };
  Check(cases, std::size(cases));

  // A reference into the photo, so the changes below add up from one check to the next.
  KIVCameraSettings& c = info_.camera;
  struct Shutter {
    float seconds;
    // A time below one second is written as a fraction, with a decimal in the divisor where
    // needed: 0.4 is 1/2.5. From one second on it is a plain number.
    const char* text;
  } shutters[] = {{10000, "Bulb"}, {0.5f, "1/2"}, {0.4f, "1/2.5"}, {1.0f / 3, "1/3"},
                  {1.3f, "1.3"},   {1.5f, "1.5"}, {2, "2"},         {30, "30"}};
  for (const Shutter& s : shutters) {
    c.exposureTime = s.seconds;
    EXPECT_EQ(Expand("{shutter}"), s.text) << s.seconds;
  }
  c.exposureTime = 10000;
  EXPECT_EQ(Expand("{shutter}", true), "10000.000000");

  // Without an f-number the aperture is worked out from the APEX value: 2 to the power 5/2 is
  // 5.66, shown as 5.7.
  c.fNumber = 0;
  c.apertureValue = 5;
  EXPECT_EQ(Expand("{aperture}|{av}"), "5.7|5.0");
  c.apertureValue = -9999;
  EXPECT_EQ(Expand("[{aperture}][{av}]"), "[][]");

  // The exposure value is -1.5 + 0. The exposure time of 10000 is still set but has no part in it.
  // Sortable adds 100 to keep the text free of a minus sign.
  c.apertureValue = -1.5f;
  c.shutterSpeedValue = 0;
  EXPECT_EQ(Expand("{ev}"), "-1.5");
  EXPECT_EQ(Expand("{ev}", true), "098.50");
  // An exposure value this large is left empty instead of printed.
  c.apertureValue = 100;
  EXPECT_EQ(Expand("[{ev}]"), "[]");
  c.apertureValue = 4;
  c.brightnessValue = -120;
  EXPECT_EQ(Expand("{bv}"), "-2.0");  // 4 - log2(200 * 0.32) recomputed
  // Recomputing the brightness needs the ISO, so without it both codes are empty.
  c.isoSpeed = 0;
  EXPECT_EQ(Expand("[{bv}][{iso}]"), "[][]");
  // The padding is to five digits, but a longer number is kept whole.
  c.isoSpeed = 102400;
  EXPECT_EQ(Expand("{iso}", true), "102400");

  std::string v;
  FormatMeteringMode(v, 255, false);
  EXPECT_EQ(v, "other");
  FormatMeteringMode(v, 7, false);
  EXPECT_EQ(v, "");
  FormatLightSource(v, 6, false);
  EXPECT_EQ(v, "");
  // A flash value without a text gives nothing as text, but its number, 0x58 = 88, still sorts.
  FormatFlash(v, 0x58, false);
  EXPECT_EQ(v, "");
  FormatFlash(v, 0x58, true);
  EXPECT_EQ(v, "88");
  FormatCompensation(v, 0, false);
  EXPECT_EQ(v, "0.0");

  // The short make is enough to be taken as Nikon.
  info_.cameraMake = "Nikon";
  EXPECT_EQ(Expand("{id}"), "the comment");
  info_.cameraMake = "Canon";
  EXPECT_EQ(Expand("{id}"), "the owner");
  info_.cameraModel = "Mod\xA5";  // Mac Roman bullet
  EXPECT_EQ(Expand("{model}"), "Mod\xE2\x80\xA2");

  // Without a photo every camera code is replaced by nothing.
  EXPECT_EQ(Expand("[{iso}{make}{shutter}{pcsh}{gamma}]", false, false), "[]");
}

TEST_F(VariableGroupsTest, PictureControlAndICC) {
  const Case cases[] = {
      {"{pcnm}|{pcsh}|[{pccn}]|{pcfe}|{pcte}|{pcad}", false, "STANDARD|3|[]|Red|B&W|Default Settings"},
      {"{gamma}|{wpx}|{wpy}|[{prrx}]", false, "2.2|0.3127|0.3290|[]"},
  };
  Check(cases, std::size(cases));
  // With all bytes zero there is no picture control. Even {pcad}, which read "Default Settings"
  // above, has to be empty then.
  std::memset(info_.pictureControlData, 0, sizeof info_.pictureControlData);
  EXPECT_EQ(Expand("[{pcnm}{pcad}{pcqa}{pcsh}{pcfe}{pcte}{pcts}]"), "[]");
  info_.colorSpaceInfo.gamma = -1;
  EXPECT_EQ(Expand("[{gama}]"), "[]");
}

TEST_F(VariableGroupsTest, ImageFileAndFolderCodes) {
  // At 72 per inch the turned photo prints 3000 / 72 = 41.7 by 55.6 inches, and 72 / 2.54 gives 28
  // pixels per centimetre. In the sortable form a rejected photo is 6 and a tagged one 0.
  const Case cases[] = {
      {"{width}|{height}|{aspect}|{pixels}|{rotation}|{type}|{mtyp}", false, "3000|4000|1.33|12.1M|90 CW|JPEG|still"},
      {"{width}|{rot}|{pixels}|{bytes}", true, "03000|090|012000000|036000000"},
      {"{bytes}|{filesize}|{prefix}|{frame4}|{fnum}", false, "36.0M|1.0MB|DSC|3456|123456"},
      {"{frame4}|{fnum}|{filesize}", true, "000123456|000123456|0001048576"},
      {"{filename}|{fbas}|{newf}|{folder}|{fldn}|{fpth}|{pfpt}|{path}", false,
       "_DSC1234.JPG|_DSC1234|_DSC1234.JPG|100NCD70|100|/photos/100NCD70/|/photos/|/photos/100NCD70/_DSC1234.JPG"},
      {"{tag}|{rating}|{clrv}|{colorclasscolor}|{sound}|{gps}|{crpt}|{badappd}|{r+j}", false,
       "1|reject|2|#ff0000|0|1|0|0|0"},
      {"{tag}|{rating}|{color}|{r+j}|{crpt}", true, "0|6|2|1|000000"},
      {"{res}|{rscm}|{rsin}|{psin}", false, "72 pixels/inch|28 pixels/cm|72 pixels/inch|41.7 x 55.6 inches"},
  };
  Check(cases, std::size(cases));

  // A file that gives no frame (a damaged or stub file) has no size, not 0 x 0.
  for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {3000, 0}, {0, 4000}}) {
    info_.imageWidth = w;
    info_.imageHeight = h;
    for (bool sortable : {false, true})
      EXPECT_EQ(Expand("[{width}{height}{x}{y}{aspect}{printsize}{pscm}{psin}]", sortable), "[]") << w << "x" << h;
  }
  info_.imageWidth = 3000;
  info_.imageHeight = 4000;

  // {res} is converted to pixels per inch for sorting, 118 * 2.54 = 300, so that both units
  // compare. {resolution} keeps the stored 118.
  info_.resolution = 118;
  info_.resolutionUnit = 2;
  EXPECT_EQ(Expand("{res}|{resolution}", true), "00300|00118");
  // The resolution itself can be shown as zero, but a print size would have to divide by it and is
  // left empty.
  info_.resolution = 0;
  EXPECT_EQ(Expand("{res}|[{printsize}{pscm}{psin}]"), "0 pixels/cm|[]");

  // A colon in the stored path is shown as a slash, in the file name as well as in the folders.
  info_.SetPath("/photos/a:b/x:y.jpg");
  info_.newFileName = "renamed.jpeg";
  EXPECT_EQ(Expand("{filename}|{path}|{newfilenamebase}|{nwfb}"), "x/y.jpg|/photos/a/b/x/y.jpg|renamed|renamed");

  // Without a photo the folder codes come from the sequence.
  EXPECT_EQ(Expand("{folder}|{parentfolderpath}|{fpth}|[{filename}{width}]", false, false),
            "Holiday|/cards/|/cards/Holiday/|[]");

  std::string v;
  struct Count {
    uint32_t n;
    const char* pixels;
    const char* size;
  } counts[] = {{0, "0", "0 bytes"}, {499, "1K", "1K"}, {1048575, "1.1M", "1024K"}, {1048576, "1.1M", "1.0MB"}};
  for (const Count& c : counts) {
    FormatCount(v, c.n, false);
    EXPECT_EQ(v, c.pixels) << c.n;
    FormatFileSize(v, c.n, false);
    EXPECT_EQ(v, c.size) << c.n;
  }
  FormatRating(v, 1, false);
  EXPECT_EQ(v, "1 star");
  FormatRating(v, 3, false);
  EXPECT_EQ(v, "3 stars");
}

// The prefix is the run of plain letters after any leading underscores, ended by a digit. A name
// that starts with a letter outside ASCII gives no prefix, even with a plain letter after it.
TEST_F(VariableGroupsTest, FilePrefixAndFrameFromName) {
  struct Prefix {
    const char* name;
    const char* prefix;
  } prefixes[] = {{"_DSC1234.JPG", "DSC"}, {"AB", "AB"}, {"___", ""}, {"\xC3\x89t\xC3\xA9.jpg", ""}};
  for (const Prefix& p : prefixes) {
    info_.SetPath(std::string("/p/") + p.name);
    EXPECT_EQ(Expand("{prefix}"), p.prefix) << p.name;
  }
  // With this flag the sortable {frame4} also keeps to four digits instead of padding the whole
  // number. The number still comes from the stored field, since the last name set above has no
  // digits.
  info_.imageNumberFromName = true;
  EXPECT_EQ(Expand("{frame4}|{frame}"), "3456|123456");
  EXPECT_EQ(Expand("{frame4}", true), "3456");
}

}  // namespace
