// Sequence, counters, separators, random numbers and GPS codes; the user, client and
// job codes; and the installation of every group's handler.
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "Foundation/StringUtils.h"
#include "KIV/KIVGPS.h"
#include "Records/KIVImageInfo.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Settings/PreferencesSeams.h"
#include "Variables/CSequence.h"
#include "Variables/UserClientValues.h"
#include "Variables/VariableGroups.h"

namespace {

// This is already UTF-8, so text that holds it must not go through MacRomanToUTF8, which would
// turn its two bytes into two other characters.
const char* const kDegree = "\xC2\xB0";

// Handles the codes that need no image. The ingest, page, index and total codes read the sequence
// directly, so the request must carry one for them.
bool SpecialValue(const VariableCodeRequest& r, std::string& value) {
  const std::string& code = r.lowerCode;
  CSequence* s = r.sequence;
  if (code == "sequence" || code == "seqn" || code == "auto") {
    CSequence::FormatSequence(s, value);
    // This is the one branch that marks the sequence as used; the other counters just read their
    // fields.
    CSequence::MarkUsed(s);
  } else if (code == "ingestseq" || code == "iseq") {
    // The width is a minimum: with width 4, 27 becomes "0027", while 12345 is printed in full.
    value = StringPrintf("%0*u", static_cast<int>(s->ingestWidth), static_cast<unsigned>(s->ingestSequence));
  } else if (code == "page") {
    value = StringPrintf("%d", static_cast<int>(s->page));
  } else if (code == "pagecount" || code == "pgct") {
    value = StringPrintf("%d", static_cast<int>(s->pageCount));
  } else if (code == "index" || code == "indx") {
    value = StringPrintf("%u", s->index);
  } else if (code == "total" || code == "totl") {
    value = StringPrintf("%u", s->total);
  } else if (code == "tab") {
    value = "\t";
  } else if (code == "nl") {
    value = "\n";
  } else if (code == "rand10") {
    // The remainder runs from 0 to 9, so adding 1 gives 1 to 10. The padding fits the largest
    // value, which makes 7 come out as "07"; the two larger ranges follow the same pattern.
    value = StringPrintf("%02d", std::rand() % 10 + 1);
  } else if (code == "rand100") {
    value = StringPrintf("%03d", std::rand() % 100 + 1);
  } else if (code == "rand1000") {
    value = StringPrintf("%04d", std::rand() % 1000 + 1);
  } else {
    return false;
  }
  return true;
}

// A new value needs an entry in GPSCodes and a case in GPSValue, whose switch has no default and
// would leave the text unchanged.
enum class GPSCode {
  Latitude, Longitude, LatitudeDecimal, LongitudeDecimal, Altitude, Direction, DOP, Track, Speed,
  DirectionRef, TrackRef, Date, Time, Version, Datum, Satellites, Status, Mode, Differential, Distance,
  BearingTo, BearingFrom,
};

const std::unordered_map<std::string_view, GPSCode>& GPSCodes() {
  using G = GPSCode;
  // Keys must be lower case, because they are looked up with the request's lowerCode. Long and
  // short spellings share one value.
  static const std::unordered_map<std::string_view, GPSCode> codes = {
      {"latitude", G::Latitude},      {"glat", G::Latitude},        {"longitude", G::Longitude},
      {"glon", G::Longitude},         {"gltd", G::LatitudeDecimal}, {"glnd", G::LongitudeDecimal},
      {"altitude", G::Altitude},      {"galt", G::Altitude},        {"gpsdir", G::Direction},
      {"gdir", G::Direction},         {"gpsdop", G::DOP},           {"gdop", G::DOP},
      {"track", G::Track},            {"gtrk", G::Track},           {"speed", G::Speed},
      {"gspd", G::Speed},             {"gpsdirref", G::DirectionRef}, {"gdrf", G::DirectionRef},
      {"trackref", G::TrackRef},      {"gtrf", G::TrackRef},        {"gpsdate", G::Date},
      {"gdat", G::Date},              {"gpstime", G::Time},         {"gtim", G::Time},
      {"gpsversion", G::Version},     {"gver", G::Version},         {"gpsdatum", G::Datum},
      {"gdtm", G::Datum},             {"satellites", G::Satellites}, {"gsat", G::Satellites},
      {"gpsstatus", G::Status},       {"gsta", G::Status},          {"gpsmode", G::Mode},
      {"gmod", G::Mode},              {"gpsdif", G::Differential},  {"gdif", G::Differential},
      {"distance", G::Distance},      {"dist", G::Distance},        {"bearingto", G::BearingTo},
      {"brto", G::BearingTo},         {"bearingfrom", G::BearingFrom}, {"brfm", G::BearingFrom},
  };
  return codes;
}

// A character the record left zero gives the empty text.
std::string CharText(char c) { return c ? std::string(1, c) : std::string(); }

// The sortable form pads to a fixed width so that text order follows number order: 45.5 with
// "%06.2f" gives "045.50", where the plain form gives "45.50".
void NumberByRule(float v, bool sortable, const char* sortFormat, std::string& value) {
  if (sortable) value = StringPrintf(sortFormat, v);
  else FormatGPSWholeNumber(v, value);
}

void FormatBearing(float degrees, bool sortable, std::string& value) {
  value = StringPrintf(sortable ? "%06.2f" : "%.1f", degrees);
}

// Writes one value from a record that the caller has already found. An altitude that is not
// present leaves the text as it came in.
void GPSValue(GPSCode code, KIVGPSInfo& g, bool sortable, std::string& value) {
  float homeLatitude = 0, homeLongitude = 0;
  switch (code) {
    case GPSCode::Latitude:
      // The sign moves into the letter and the formatter gets the magnitude: -33.5 is passed as
      // 'S' and 33.5. Zero counts as north, and as east for the longitude.
      FormatGPSCoordinate(g.latitude >= 0 ? 'N' : 'S', g.latitude >= 0 ? g.latitude : -g.latitude, sortable, value);
      break;
    case GPSCode::Longitude:
      FormatGPSCoordinate(g.longitude >= 0 ? 'E' : 'W', g.longitude >= 0 ? g.longitude : -g.longitude, sortable,
                          value);
      break;
    case GPSCode::LatitudeDecimal:
      // Adding 500 keeps the number positive and three digits long, so text sorts correctly across
      // zero: -33.5 gives "466.50000" and 12.25 gives "512.25000".
      value = sortable ? StringPrintf("%09.5f", g.latitude + 500) : StringPrintf("%.5f", g.latitude);
      break;
    case GPSCode::LongitudeDecimal:
      value = sortable ? StringPrintf("%09.5f", g.longitude + 500) : StringPrintf("%.5f", g.longitude);
      break;
    case GPSCode::Altitude:
      if (g.hasAltitude) NumberByRule(g.altitude, sortable, "%08.2f", value);
      break;
    case GPSCode::Direction: NumberByRule(g.imageDirection, sortable, "%06.2f", value); break;
    case GPSCode::DOP: NumberByRule(g.dop, sortable, "%07.2f", value); break;
    case GPSCode::Track: NumberByRule(g.track, sortable, "%06.2f", value); break;
    case GPSCode::Speed: FormatGPSSpeed(g.speedUnit, g.speed, sortable, value); break;
    case GPSCode::DirectionRef: FormatGPSReference(g.imageDirectionRef, value); break;
    case GPSCode::TrackRef: FormatGPSReference(g.trackRef, value); break;
    case GPSCode::Date: value = StringPrintf("%04d/%02d/%02d", g.gpsTime[0], g.gpsTime[1], g.gpsTime[2]); break;
    case GPSCode::Time:
      // gpsTime holds year, month, day, hour, minute and second in that order. With a fraction of
      // 7 milliseconds, 9:05:03 becomes "09:05:03.007".
      value = g.hasFraction ? StringPrintf("%02d:%02d:%02d.%03d", g.gpsTime[3], g.gpsTime[4], g.gpsTime[5],
                                           g.milliseconds)
                            : StringPrintf("%02d:%02d:%02d", g.gpsTime[3], g.gpsTime[4], g.gpsTime[5]);
      break;
    case GPSCode::Version:
      // Appends one digit for each byte, so 2, 3, 0, 0 gives "2300". Unlike the other cases it
      // does not assign, so the text must be empty on entry.
      for (uint8_t v : g.version) value += static_cast<char>(v + '0');
      break;
    case GPSCode::Datum: value = g.mapDatum; break;
    case GPSCode::Satellites: value = g.satellites; break;
    case GPSCode::Status: value = CharText(g.status); break;
    case GPSCode::Mode: value = CharText(g.measureMode); break;
    case GPSCode::Differential: value = g.differential != 0 ? "yes" : "no"; break;
    case GPSCode::Distance:
      GetGPSHomeLocation(&homeLatitude, &homeLongitude);
      FormatGPSDistance(KIVGetGPSDistance(g.latitude, g.longitude, 0, homeLatitude, homeLongitude, 0), sortable,
                        value);
      break;
    case GPSCode::BearingTo:
      GetGPSHomeLocation(&homeLatitude, &homeLongitude);
      // The two bearings differ just in the order of the points: home comes first here, the
      // photo's position first in BearingFrom.
      FormatBearing(KIVGetGPSBearing(homeLatitude, homeLongitude, g.latitude, g.longitude), sortable, value);
      break;
    case GPSCode::BearingFrom:
      GetGPSHomeLocation(&homeLatitude, &homeLongitude);
      FormatBearing(KIVGetGPSBearing(g.latitude, g.longitude, homeLatitude, homeLongitude), sortable, value);
      break;
  }
}

}  // namespace

void FormatGPSWholeNumber(float v, std::string& value) {
  const int whole = static_cast<int>(v);
  // Adding 0.5 rounds to the nearest hundredth before the cut to a whole number. For 12.004 the
  // result is 0.9, cut to 0, so "12" is printed; 12.25 gives 25 and prints "12.25".
  const float hundredths = (v - static_cast<float>(whole)) * 100.0f + 0.5f;
  value = static_cast<int>(hundredths) == 0 ? StringPrintf("%d", whole) : StringPrintf("%.2f", v);
}

// Expects a magnitude that is not negative, with the hemisphere in the letter.
void FormatGPSCoordinate(char letter, float v, bool sortable, std::string& value) {
  value.clear();
  if (sortable) {
    float shifted = v;
    switch (letter) {
      case 'N': case 'n': shifted = 90.0f + v; break;
      // South and west count down from the offset and north and east count up, so text order runs
      // from south to north and from west to east. S 33.5 gives "056.50000" and N 12.25 gives
      // "102.25000".
      case 'S': case 's': shifted = 90.0f - v; break;
      case 'E': case 'e': shifted = 180.0f + v; break;
      case 'W': case 'w': shifted = 180.0f - v; break;
      default: break;
    }
    value = StringPrintf("%09.5f", shifted);
    return;
  }
  // Splits the fraction step by step: 12.5625 gives 12 degrees and 33.75 minutes, then 33 whole
  // minutes and 45 seconds. The three formats use as many of these parts as they show.
  const int degrees = static_cast<int>(v);
  const float minutes = (v - static_cast<float>(degrees)) * 60.0f;
  const int wholeMinutes = static_cast<int>(minutes);
  const float seconds = (minutes - static_cast<float>(wholeMinutes)) * 60.0f;
  switch (GetLatitudeLongitudeFormat()) {
    case 0: value = StringPrintf("%c%.5f%s", letter, v, kDegree); break;
    case 1: value = StringPrintf("%c%d%s%06.3f'", letter, degrees, kDegree, minutes); break;
    case 2: value = StringPrintf("%c%d%s%02d'%04.1f\"", letter, degrees, kDegree, wholeMinutes, seconds); break;
    // An unknown format setting leaves the text empty, as it was cleared at the start.
    default: break;
  }
}

// The sortable form carries no unit, so speeds recorded in different units are ordered by their
// bare numbers.
void FormatGPSSpeed(char reference, float speed, bool sortable, std::string& value) {
  if (sortable) {
    value = StringPrintf("%08.2f", speed);
    return;
  }
  // Leaves before a unit is added, so a standstill reads just "0".
  if (speed == 0) {
    value = "0";
    return;
  }
  const int whole = static_cast<int>(speed);
  const bool noHundredths = static_cast<int>((speed - static_cast<float>(whole)) * 100.0f + 0.5f) == 0;
  value = noHundredths ? StringPrintf("%d", static_cast<int>(speed + 0.5f)) : StringPrintf("%.2f", speed);
  // A reference other than 'N' or 'M', a zero character included, counts as km/h.
  value += reference == 'N' ? " knots" : reference == 'M' ? " mph" : " km/h";
}

void FormatGPSReference(char reference, std::string& value) {
  value = reference == 'T' ? "true" : reference == 'M' ? "magnetic" : reference == 'G' ? "grid" : "";
}

void FormatGPSDistance(float kilometres, bool sortable, std::string& value) {
  if (sortable) {
    value = StringPrintf("%08.2f", kilometres);
    return;
  }
  switch (GetDistanceUnits()) {
    // The input is in kilometres, so each unit has its own factor: 10 km gives "6.21 mi" or "5.40
    // nm". An unlisted setting prints the kilometre figure without a unit name.
    case 1: value = StringPrintf("%.2f %s", kilometres * 0.6213712f, "mi"); break;
    case 2: value = StringPrintf("%.2f %s", kilometres, "km"); break;
    case 3: value = StringPrintf("%.2f %s", kilometres * 0.5399568f, "nm"); break;
    default: value = StringPrintf("%.2f %s", kilometres, ""); break;
  }
}

// Tries the codes that need no image first, then the GPS table. False is returned when neither
// knows the code.
bool ExpandSpecialCode(const VariableCodeRequest& r, std::string& value) {
  if (SpecialValue(r, value)) return true;
  const auto& codes = GPSCodes();
  const auto it = codes.find(r.lowerCode);
  if (it == codes.end()) return false;
  // The code is known but the photo has no position, so it is still reported as handled and the
  // text is left as it came in.
  if (!r.info || !KIVHasGPSInfo(r.info)) return true;
  KIVGPSInfo* gps = r.info->GetGPSInfo();
  if (!gps) return true;
  GPSValue(it->second, *gps, r.sortable, value);
  // Only the coordinates are made here already in UTF-8 (the degree sign).
  if (it->second != GPSCode::Latitude && it->second != GPSCode::Longitude) MacRomanToUTF8(value);
  return true;
}

bool ExpandUserClientJobCode(const VariableCodeRequest& r, std::string& value) {
  return MatchUserClientCode(r.lowerCode, value);
}

// Registers one plain function for each group. The handlers defined beside this one return whether
// the code was theirs, not whether they found a value, and a new handler should keep to that.
void InstallVariableGroups() {
  SetVariableGroupHandler(VariableGroup::Camera, &ExpandCameraCode);
  SetVariableGroupHandler(VariableGroup::PictureControlICC, &ExpandPictureControlICCCode);
  SetVariableGroupHandler(VariableGroup::IPTCFields, &ExpandIPTCFieldCode);
  SetVariableGroupHandler(VariableGroup::DateTime, &ExpandDateTimeCode);
  SetVariableGroupHandler(VariableGroup::Special, &ExpandSpecialCode);
  SetVariableGroupHandler(VariableGroup::ImageFile, &ExpandImageFileCode);
  SetVariableGroupHandler(VariableGroup::UserClientJob, &ExpandUserClientJobCode);
  SetVariableGroupHandler(VariableGroup::XMPOnlyIPTC, &ExpandXMPOnlyIPTCCode);
}
