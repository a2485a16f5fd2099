/*
 * Carries GPS, crop, camera and movie-frame settings between an image record and its XMP. The
 * readers take a parsed tree and fill the record, passing over values that are malformed or out of
 * range; the writers change a tree. The packet functions at the GPS part and at the end wrap this
 * for raw text: they parse it twice, edit one tree, and splice the differences into the original
 * text, with a full serialisation as fallback. InitXMP must succeed before they parse. Exceptions
 * are caught inside the public functions that touch a tree, so callers see only the result.
 */
#include "Metadata/XMPImageSettings.h"
#include "Metadata/XMPRead.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Foundation/StringUtils.h"
#include "Foundation/VTDateTime.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Records/KIVRegistry.h"
#include "Metadata/IPTCInternal.h"
#include "Metadata/XMPNamespaces.h"
#include "Metadata/XMPSerialize.h"
#include "Metadata/XMPSplice.h"
#include "Metadata/XMPToolkit.h"

namespace {

// The toolkit wants names with their prefix; this builds one from the namespace and the bare name.
std::string Q(const char* ns, const char* name) { return XMPComposeQualifiedName(ns, name); }

bool GetText(const XMPMeta* tree, const char* ns, const char* name, std::string* value) {
  return tree->GetSimpleProperty(ns, Q(ns, name), value);
}

// The comparison is exact: "true" in lower case counts as no.
bool IsOneOrTrue(const std::string& text) { return text == "1" || text == "True"; }

bool TextIsOneOrTrue(const XMPMeta* tree, const char* ns, const char* name) {
  std::string text;
  return GetText(tree, ns, name, &text) && IsOneOrTrue(text);
}

bool ParseDouble(const std::string& text, double* value) { return IPTC_XMP_Utils::XMPParseReal(text, value); }

// The whole text must be one number, apart from blanks and tabs around it: " +12 " gives 12, while
// "12.5", an empty text and a number beyond 64 bits fail. `value` is written only on success.
bool ParseInt64(const std::string& text, int64_t* value) {
  const char* b = text.c_str();
  const char* e = b + text.size();
  while (b < e && (*b == ' ' || *b == '\t')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
  // from_chars takes a minus sign but no plus sign, so the plus is stepped over first.
  if (b < e && *b == '+') ++b;
  int64_t v = 0;
  auto r = std::from_chars(b, e, v);
  if (r.ec != std::errc() || r.ptr != e) return false;
  *value = v;
  return true;
}

bool GetDouble(const XMPMeta* tree, const char* ns, const char* name, double* value) {
  std::string text;
  return GetText(tree, ns, name, &text) && ParseDouble(text, value);
}

bool GetInt(const XMPMeta* tree, const char* ns, const char* name, int64_t* value) {
  std::string text;
  return GetText(tree, ns, name, &text) && ParseInt64(text, value);
}

// "n/d" with a positive denominator.
bool ParseRational(const std::string& text, double* value) {
  // "1234/10" gives 123.4. A text without a slash fails, and so does "1/2/3", because "2/3" is not
  // a whole number.
  size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  int64_t n = 0, d = 0;
  if (!ParseInt64(text.substr(0, slash), &n) || !ParseInt64(text.substr(slash + 1), &d) || d <= 0) return false;
  *value = static_cast<double>(n) / static_cast<double>(d);
  return true;
}

// KIVIsRawType answers 0 when it knows the type; any other result counts as not raw.
bool IsRaw(const KIVImageInfoRec* info) {
  bool raw = false;
  return KIVIsRawType(info->typeCode, &raw) == 0 && raw;
}

bool IsMovie(const KIVImageInfoRec* info) {
  bool movie = false;
  return KIVIsMovieType(info->typeCode, &movie) == 0 && movie;
}

bool HasGPSPosition(const KIVImageInfoRec* info) { return info->gps && info->gps->valid; }

// Each write of a group stands alone: one refused property must not stop the rest.
template <typename F>
void Guarded(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

void DeleteQ(XMPMeta* tree, const char* ns, const char* name) { tree->DeleteProperty(ns, Q(ns, name)); }

// Deletes the properties of a namespace that has no aliases; one look for the
// namespace spares the toolkit a path parse per name where it is absent.
void DeleteAll(XMPMeta* tree, const char* ns, std::initializer_list<const char*> names) {
  // Each delete is guarded on its own, so one that throws does not keep the later names from being
  // deleted.
  if (!tree->HasNamespace(ns)) return;
  for (const char* name : names) Guarded([&] { DeleteQ(tree, ns, name); });
}

}  // namespace

namespace IPTC_XMP_Utils {

// Gives degrees, a comma, decimal minutes and the hemisphere letter: 48.858222 as a latitude has
// 0.858222 * 60 = 51.49332 minutes and becomes "48,51.49332N". The sign lives only in the letter;
// zero counts as N or E.
std::string FormatGPSCoordinate(double degrees, bool latitude) {
  const char ref = latitude ? (degrees >= 0 ? 'N' : 'S') : (degrees >= 0 ? 'E' : 'W');
  const double a = std::fabs(degrees);
  int64_t whole = static_cast<int64_t>(std::floor(a));
  // Rounded in 1e-7 of a minute (thousandths were 2 m off), so 59.99999999 carries
  // into the degrees rather than printing as 60.000; trailing zeros beyond the
  // third decimal are dropped.
  constexpr int64_t kPerMinute = 10000000;
  // Whole units are used so that the carry can be tested exactly: 12.99999999999 rounds to
  // 600000000 units, which is 60 minutes, and becomes 13 degrees and 0 minutes.
  int64_t units = std::llround((a - static_cast<double>(whole)) * 60.0 * double(kPerMinute));
  if (units >= 60 * kPerMinute) {
    whole += 1;
    units -= 60 * kPerMinute;
  }
  // The fraction needs its leading zeros: 0.05 minutes is 500000 units and must print as .0500000,
  // not as .500000. Trimming then leaves .050.
  std::string text = StringPrintf("%lld,%lld.%07lld", static_cast<long long>(whole),
                                  static_cast<long long>(units / kPerMinute), static_cast<long long>(units % kPerMinute));
  while (text.size() > text.find('.') + 4 && text.back() == '0') text.pop_back();
  return text + ref;
}

// Reads both "D,M.m" and "D,M,S" followed by the hemisphere letter. "33,51,30S" is 33 + 51/60 +
// 30/3600 = 33.858333, made negative for S. `degrees` is written only when the whole text is
// accepted.
bool ParseGPSCoordinate(const std::string& text, bool latitude, double* degrees) {
  if (text.size() <= 3) return false;
  const char ref = text.back();
  const std::string body = text.substr(0, text.size() - 1);
  size_t c1 = body.find(',');
  if (c1 == std::string::npos) return false;
  int64_t d = 0;
  // Degrees may not carry a sign, because the direction comes from the letter alone.
  if (!ParseInt64(body.substr(0, c1), &d) || d < 0) return false;
  std::string rest = body.substr(c1 + 1);
  double minutes = 0, seconds = 0;
  size_t c2 = rest.find(',');
  if (c2 == std::string::npos) {
    if (!ParseDouble(rest, &minutes)) return false;
  } else {
    if (!ParseDouble(rest.substr(0, c2), &minutes) || !ParseDouble(rest.substr(c2 + 1), &seconds)) return false;
    if (seconds < 0 || seconds > 60) return false;
  }
  if (minutes < 0 || minutes > 60) return false;
  double value = static_cast<double>(d) + minutes / 60.0 + seconds / 3600.0;
  // Tested before the sign is applied, so a single upper limit covers both hemispheres.
  if (value > (latitude ? 90.0 : 180.0)) return false;
  if (ref == (latitude ? 'S' : 'W')) value = -value;
  *degrees = value;
  return true;
}

// False means a null argument or no local record; true does not say that any GPS value was found.
// Each group of properties is read independently, so a bad altitude does not cost the position.
bool ReadGPSFromXMPTree(const XMPMeta* tree, KIVImageInfoRec* info) {
  if (!info || !tree) return false;
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(info);
  if (!local) return false;
  try {
    KIVGPSInfo* gps = info->GetGPSInfo();
    bool any = false;
    std::string lat, lon, text;
    double la = 0, lo = 0;
    // Latitude and longitude count only as a pair, and both are parsed before either is stored, so
    // the record does not get half a position.
    if (GetText(tree, kXMPNS_exif, "GPSLatitude", &lat) && GetText(tree, kXMPNS_exif, "GPSLongitude", &lon) &&
        ParseGPSCoordinate(lat, true, &la) && ParseGPSCoordinate(lon, false, &lo)) {
      gps->latitude = la;
      gps->longitude = lo;
      gps->valid = true;
      local->hasGPSData = true;
      any = true;
    }
    double v = 0;
    if (GetText(tree, kXMPNS_exif, "GPSAltitude", &text) && text.size() > 2 && ParseRational(text, &v)) {
      std::string ref;
      // The altitude is stored without a sign; a reference of 1 means below sea level. "125/10"
      // with reference "1" becomes -12.5.
      if (GetText(tree, kXMPNS_exif, "GPSAltitudeRef", &ref) && !ref.empty() && ref[0] == '1') v = -v;
      gps->altitude = static_cast<float>(v);
      gps->hasAltitude = true;
      any = true;
    }
    if (GetText(tree, kXMPNS_exif, "GPSSpeed", &text) && ParseRational(text, &v)) {
      gps->speed = static_cast<float>(v);
      std::string ref;
      // Without a reference, the unit already in the record stays.
      if (GetText(tree, kXMPNS_exif, "GPSSpeedRef", &ref) && !ref.empty()) gps->speedUnit = ref[0];
      any = true;
    }
    if (GetText(tree, kXMPNS_exif, "GPSTimeStamp", &text)) {
      VTDateTime t;
      bool gotTime = false;
      // A stamp holding a date without a time is not enough, hence the check of `gotTime`.
      if (t.FromISOString(text, &gotTime) && gotTime) {
        gps->hasTime = true;
        gps->gpsTime[0] = t.year;
        gps->gpsTime[1] = static_cast<int16_t>(t.month);
        gps->gpsTime[2] = static_cast<int16_t>(t.day);
        gps->gpsTime[3] = static_cast<int16_t>(t.hour);
        gps->gpsTime[4] = static_cast<int16_t>(t.minute);
        gps->gpsTime[5] = static_cast<int16_t>(t.second);
        gps->hasFraction = t.hasFraction;
        // The fraction is kept in ten-thousandths of a second.
        if (t.hasFraction) gps->milliseconds = static_cast<int16_t>((t.fraction + 5) / 10);
        any = true;
      }
    }
    if (GetText(tree, kXMPNS_exif, "GPSSatellites", &text) && !text.empty()) {
      gps->satellites = text;
      any = true;
    }
    if (GetText(tree, kXMPNS_exif, "GPSMapDatum", &text) && !text.empty()) {
      gps->mapDatum = text;
      any = true;
    }
    if (!any) info->FreeGPSInfo();
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::ReadGPSFromXMPTree()");
  }
  return true;
}

namespace {

// The exif:GPS properties of the sub-record's values (the position only when it has one).
void AddGPSFieldsToXMP(XMPMeta* tree, const KIVGPSInfo& g) {
  const char* ns = kXMPNS_exif;
  // Each property is guarded separately, so a refused one does not hold back the others.
  if (g.valid) {
    Guarded([&] { tree->SetProperty(ns, Q(ns, "GPSLatitude"), FormatGPSCoordinate(g.latitude, true)); });
    Guarded([&] { tree->SetProperty(ns, Q(ns, "GPSLongitude"), FormatGPSCoordinate(g.longitude, false)); });
  }
  if (g.hasAltitude) {
    // Sign and size are written apart, matching the reader: -12.5 gives the reference "1" and the
    // value "125/10".
    Guarded([&] { tree->SetProperty(ns, Q(ns, "GPSAltitudeRef"), g.altitude >= 0 ? "0" : "1"); });
    const auto tenths = static_cast<long long>(std::fabs(static_cast<double>(g.altitude)) * 10.0);
    Guarded([&] { tree->SetProperty(ns, Q(ns, "GPSAltitude"), StringPrintf("%lld/10", tenths)); });
  }
  // A unit of 0 stands for no speed, so neither property is written then.
  if (g.speedUnit != 0) {
    Guarded([&] { tree->SetProperty(ns, Q(ns, "GPSSpeedRef"), std::string(1, g.speedUnit)); });
    const auto tenths = static_cast<long long>(static_cast<double>(g.speed) * 10.0);
    Guarded([&] { tree->SetProperty(ns, Q(ns, "GPSSpeed"), StringPrintf("%lld/10", tenths)); });
  }
  // A record can have a time without a usable date, and a stamp needs both. The trailing Z marks
  // the time as UTC, which GPS stamps use.
  if (g.hasTime && GPSDateIsValid(g)) {
    Guarded([&] {
      tree->SetProperty(ns, Q(ns, "GPSTimeStamp"),
                        StringPrintf("%04d-%02d-%02dT%02d:%02d:%02dZ", g.gpsTime[0], g.gpsTime[1], g.gpsTime[2],
                                     g.gpsTime[3], g.gpsTime[4], g.gpsTime[5]));
    });
  }
  if (!g.satellites.empty()) Guarded([&] { tree->SetProperty(ns, Q(ns, "GPSSatellites"), g.satellites); });
  if (!g.mapDatum.empty()) Guarded([&] { tree->SetProperty(ns, Q(ns, "GPSMapDatum"), g.mapDatum); });
}

// The properties a sub-record's values stand for, as AddGPSFieldsToXMP writes them.
std::vector<const char*> GPSFieldsOf(const KIVGPSInfo& g) {
  // The packet functions delete these names before calling AddGPSFieldsToXMP. A name missing here
  // keeps its old value in the packet, which is what protects properties that were not asked for.
  // A new property has to be added in both functions.
  std::vector<const char*> names;
  if (g.valid) names.insert(names.end(), {"GPSLatitude", "GPSLongitude"});
  if (g.hasAltitude) names.insert(names.end(), {"GPSAltitudeRef", "GPSAltitude"});
  if (g.speedUnit != 0) names.insert(names.end(), {"GPSSpeedRef", "GPSSpeed"});
  if (g.hasTime) names.push_back("GPSTimeStamp");
  if (!g.satellites.empty()) names.push_back("GPSSatellites");
  if (!g.mapDatum.empty()) names.push_back("GPSMapDatum");
  return names;
}

}  // namespace

void AddGPSToXMP(XMPMeta* tree, KIVImageInfoRec* info) {
  // Without a valid position nothing is written at all, not even an altitude or a time the record
  // may hold. The packet functions call AddGPSFieldsToXMP directly and do not have this condition.
  if (!tree || !info || !HasGPSPosition(info)) return;
  try {
    AddGPSFieldsToXMP(tree, *info->gps);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::AddGPSToXMP()");
  }
}

// Checks the date only, not the time of day. The year limit keeps the stamp's year at four digits,
// and the month is tested before it is used as an index into the table. February may have 29 days
// in any year.
bool GPSDateIsValid(const KIVGPSInfo& g) {
  static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int y = g.gpsTime[0], m = g.gpsTime[1], d = g.gpsTime[2];
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= kDays[m - 1];
}

bool XMPReplaceGPSInPacket(std::string& packet, KIVImageInfoRec* info, bool* changed, bool keepSize) {
  if (changed) *changed = false;
  if (!info) return false;
  // An info without a GPS sub-record is passed on as a default-made KIVGPSInfo.
  return XMPReplaceGPSInPacket(packet, info->gps ? *info->gps : KIVGPSInfo(), changed, keepSize);
}

// Replaces GPS values only in a packet that already has some; one with none of the properties
// below is left alone and still gives true. `changed` tells whether the text was altered. With
// `keepSize` the new packet has exactly the old length, so it can take the old one's place byte
// for byte. On false the packet is as it was.
bool XMPReplaceGPSInPacket(std::string& packet, const KIVGPSInfo& asked, bool* changed, bool keepSize) {
  if (changed) *changed = false;
  if (packet.empty()) return false;
  static const char* const kOwned[] = {"GPSLatitude", "GPSLongitude", "GPSAltitudeRef", "GPSAltitude",
                                       "GPSSpeedRef", "GPSSpeed",     "GPSTimeStamp",   "GPSSatellites",
                                       "GPSMapDatum"};
  try {
    if (!InitXMP()) return false;
    // `old` stays as parsed and `tree` is edited; the splice needs both to find what differs.
    XMPMeta old, tree;
    if (!XMPParsePacketText(old, packet.data(), packet.size()) ||
        !XMPParsePacketText(tree, packet.data(), packet.size()))
      return false;
    const char* ns = kXMPNS_exif;
    bool any = false;
    for (const char* name : kOwned) any = any || tree.DoesPropertyExist(ns, Q(ns, name));
    if (!any) return true;
    // Only what is asked goes: an old altitude or time stamp beside a new position stays.
    const std::vector<const char*> fields = GPSFieldsOf(asked);
    for (const char* name : fields) tree.DeleteProperty(ns, Q(ns, name));
    const uint32_t size = static_cast<uint32_t>(packet.size());
    std::string out;
    // The packet's own text with only the GPS rewritten, else the toolkit's.
    auto write = [&](const XMPMeta& t) {
      // With `keepSize`, a spliced text of another length is not accepted and the toolkit gets its
      // turn.
      if (XMPSplicePacket(packet, old, t, keepSize ? size : 0, out) && (!keepSize || out.size() == size)) return true;
      try {
        if (keepSize)
          t.SerializeToBuffer(out, XMP_SERIAL_USECOMPACTFORMAT | XMP_SERIAL_EXACTPACKETLENGTH, size);
        else
          t.SerializeToBuffer(out, XMP_SERIAL_OMITPACKETWRAPPER | XMP_SERIAL_USECOMPACTFORMAT, 0);
        return !out.empty() && (!keepSize || out.size() == size);
      } catch (...) {
        // The toolkit throws when the tree does not fit the exact length. That is an expected
        // outcome here, so it becomes a plain false and the caller falls back.
        return false;
      }
    };
    // The packet is written first with the asked properties deleted. This text is kept as the
    // fallback for when the new values do not fit.
    if (!write(tree)) return false;  // not even with the asked ones gone
    const std::string withoutGPS = out;
    AddGPSFieldsToXMP(&tree, asked);
    // If the new values do not fit, the text without them is used: no value is better than the
    // outdated one. `out` has to be restored because the failed attempt may have changed it.
    if (!write(tree)) out = withoutGPS;
    if (out == packet) return true;
    packet = out;
    if (changed) *changed = true;
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::XMPReplaceGPSInPacket()");
    return false;
  }
}

// Unlike XMPReplaceGPSInPacket, this adds GPS values to a packet that had none, accepts an empty
// packet and lets the length change. Properties `asked` does not hold keep their old values.
bool XMPSetGPSInPacket(std::string& packet, const KIVGPSInfo& asked, bool* changed) {
  if (changed) *changed = false;
  try {
    if (!InitXMP()) return false;
    XMPMeta old, tree;
    // For an empty packet both trees stay empty, and the new packet is serialised from the GPS
    // values alone.
    if (!packet.empty() && (!XMPParsePacketText(old, packet.data(), packet.size()) ||
                            !XMPParsePacketText(tree, packet.data(), packet.size())))
      return false;
    const char* ns = kXMPNS_exif;
    for (const char* name : GPSFieldsOf(asked)) tree.DeleteProperty(ns, Q(ns, name));
    AddGPSFieldsToXMP(&tree, asked);
    std::string out;
    if (packet.empty() || !XMPSplicePacket(packet, old, tree, 0, out)) {
      // A failed splice may have left text behind, so it is cleared before serialising.
      out.clear();
      if (!SerializeWithPaddingPolicy(tree, true, 0, out, "XMPSetGPSInPacket") || out.empty()) return false;
    }
    if (out == packet) return true;
    packet = out;
    if (changed) *changed = true;
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::XMPSetGPSInPacket()");
    return false;
  }
}

bool BuildMetaXMP(XMPMeta* tree, KIVImageInfoRec* info) {
  if (!tree || !info) return false;
  try {
    // An info without a position leaves the tree unchanged, and the answer is still true.
    AddGPSToXMP(tree, info);
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::BuildMetaXMP()");
    return false;
  }
}

// Reads a crop from the given namespace, with sides as fractions of the image from 0 to 1. It
// needs HasCrop and refuses a crop marked as already applied, since cutting the pixels again would
// take away too much. `crop` is written only after all checks, and its ratio fields are not
// touched.
bool LoadNormalizedCropRectFromXMP(const char* ns, const XMPMeta* tree, KIVNormalizedCrop* crop) {
  if (!ns || !tree || !crop) return false;
  try {
    if (!TextIsOneOrTrue(tree, ns, "HasCrop")) return false;
    if (TextIsOneOrTrue(tree, ns, "AlreadyApplied")) return false;
    double side[4];
    const char* names[4] = {"CropLeft", "CropTop", "CropRight", "CropBottom"};
    // One side that is missing or out of range rejects the whole crop; a guessed side would cut
    // the wrong area.
    for (int i = 0; i < 4; ++i)
      if (!GetDouble(tree, ns, names[i], &side[i]) || side[i] < 0 || side[i] > 1) return false;
    double angle = 0;
    // The angle is less strict: one that is missing or beyond 45 degrees counts as 0 and the
    // rectangle is still used.
    if (!GetDouble(tree, ns, "CropAngle", &angle) || angle < -45 || angle > 45) angle = 0;
    crop->left = side[0];
    crop->top = side[1];
    crop->right = side[2];
    crop->bottom = side[3];
    crop->angle = angle;
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::LoadNormalizedCropRectFromXMP()");
    return false;
  }
}

// Tries the crs crop first and the crop in the skarda namespace only when that gave none. The
// separate draft crop of a raw file comes last, so that it overrides what the earlier steps set.
// When no crop is usable, the record keeps the one it has.
bool ReadCropFromXMPTree(const XMPMeta* tree, KIVImageInfoRec* info) {
  if (!tree || !info) return false;
  try {
    const bool raw = IsRaw(info);
    KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
    bool used = false;
    bool constrain = false;
    if (TextIsOneOrTrue(tree, kXMPNS_crs, "HasCrop") && LoadNormalizedCropRectFromXMP(kXMPNS_crs, tree, &crop)) {
      bool useCrs = true;
      // A raw file skips this test. For others, the crop is dropped only when both stored
      // dimensions are present, positive and different from the image's; without them it is
      // trusted to fit.
      if (!raw) {
        // A crop made for other pixel dimensions (the file was resized since) no
        // longer fits.
        int64_t w = 0, h = 0;
        if (GetInt(tree, kXMPNS_skarda, "CropImageWidth", &w) && GetInt(tree, kXMPNS_skarda, "CropImageHeight", &h) &&
            w > 0 && h > 0 && (w != info->imageWidth || h != info->imageHeight))
          useCrs = false;
      }
      if (useCrs) {
        std::string unit;
        double cw = 0, ch = 0;
        if (GetText(tree, kXMPNS_crs, "CropUnit", &unit) && unit == "3" && GetDouble(tree, kXMPNS_crs, "CropWidth", &cw) &&
            GetDouble(tree, kXMPNS_crs, "CropHeight", &ch) && cw > 0 && ch > 0) {
          crop.ratioWidth = cw;
          crop.ratioHeight = ch;
          // The stored pair may be in either order, so it is turned to match the crop's shape.
          // With 4 and 6 stored and half of each side of a 6000 x 4000 image selected, the crop is
          // 3000 x 2000, so the ratio becomes 6 to 4. Equal values need no turning.
          if (cw != ch) {
            const double pw = std::round((crop.right - crop.left) * info->imageWidth);
            const double ph = std::round((crop.bottom - crop.top) * info->imageHeight);
            const bool landscape = pw > ph;
            crop.ratioWidth = landscape ? std::max(cw, ch) : std::min(cw, ch);
            crop.ratioHeight = landscape ? std::min(cw, ch) : std::max(cw, ch);
          }
          crop.hasRatio = true;
        }
        std::string c;
        constrain = GetText(tree, kXMPNS_crs, "CropConstrainToWarp", &c) && c == "1";
        used = true;
      }
    }
    if (!used) {
      std::string has;
      // A quick look that accepts anything but empty, "0" and "False";
      // LoadNormalizedCropRectFromXMP then applies the strict test. A rotated crop from this
      // namespace is not taken.
      if (GetText(tree, kXMPNS_skarda, "HasCrop", &has) && !has.empty() && has != "0" && has != "False") {
        KIVNormalizedCrop own = KIVNormalizedCrop::Identity();
        if (LoadNormalizedCropRectFromXMP(kXMPNS_skarda, tree, &own) && own.angle == 0) {
          crop = own;
          constrain = false;
          used = true;
        }
      }
    }
    if (used) {
      info->crop = crop;
      info->cropConstrainToWarp = constrain;
      // While the two crops are linked the draft follows the main one; an unlinked draft is left
      // for the block below.
      if (!info->cropsUnlinked) info->draftCrop = crop;
    }
    if (raw && info->cropsUnlinked && TextIsOneOrTrue(tree, kXMPNS_skarda, "HasProxyCrop")) {
      int64_t pw = 0, ph = 0;
      // The draft crop belongs to a preview of one particular size. If the preview's dimensions
      // have changed, the stored crop is ignored.
      if (GetInt(tree, kXMPNS_skarda, "ProxyWidth", &pw) && GetInt(tree, kXMPNS_skarda, "ProxyHeight", &ph) &&
          pw == info->previewWidth && ph == info->previewHeight) {
        const char* names[4] = {"ProxyCropLeft", "ProxyCropTop", "ProxyCropRight", "ProxyCropBottom"};
        double side[4];
        bool valid = true;
        for (int i = 0; i < 4; ++i) {
          // -1 marks a side that is missing or out of range; valid ones are never negative.
          if (!GetDouble(tree, kXMPNS_skarda, names[i], &side[i]) || side[i] < 0 || side[i] > 1) side[i] = -1;
          if (side[i] < 0) valid = false;
        }
        double angle = 0;
        // Stricter than the main crop: a missing or excessive angle rejects the draft crop instead
        // of counting as 0.
        if (!GetDouble(tree, kXMPNS_skarda, "ProxyCropAngle", &angle) || angle < -45 || angle > 45) valid = false;
        if (valid) {
          KIVNormalizedCrop& d = info->draftCrop;
          d.left = side[0];
          d.top = side[1];
          d.right = side[2];
          d.bottom = side[3];
          d.angle = angle;
          bool constrained = false;
          // The ratio is read only for a constrained crop; otherwise the draft's ratio fields stay
          // as they are.
          if (tree->GetProperty_Bool(kXMPNS_skarda, Q(kXMPNS_skarda, "ProxyCropConstrained"), &constrained) &&
              constrained) {
            double w = 0, h = 0;
            if (GetDouble(tree, kXMPNS_skarda, "ProxyCropWidth", &w) &&
                GetDouble(tree, kXMPNS_skarda, "ProxyCropHeight", &h) && w > 0 && h > 0) {
              d.ratioWidth = w;
              d.ratioHeight = h;
              d.hasRatio = true;
            }
          }
        }
      }
    }
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::ReadCropFromXMPTree()");
    return false;
  }
}

void ClearBasicCrop(XMPMeta* tree, const char* ns) {
  if (!tree || !ns) return;
  DeleteAll(tree, ns, {"HasCrop", "CropLeft", "CropTop", "CropRight", "CropBottom"});
}

// Makes the tree match the record's crops. An identity crop, or `dropCrop`, removes the crop
// properties; otherwise the crop is written to crs, where ReadCropFromXMPTree looks first. The
// skarda copy of the basic crop is removed in either case, so an old one cannot come back as the
// reader's second choice.
bool WriteCropToXMPTree(XMPMeta* tree, KIVImageInfoRec* info, bool dropCrop) {
  if (!tree || !info) return false;
  try {
    const char* crs = kXMPNS_crs;
    const char* sk = kXMPNS_skarda;
    ClearBasicCrop(tree, sk);
    const KIVNormalizedCrop& c = info->crop;
    if (c == KIVNormalizedCrop::Identity() || dropCrop) {
      DeleteAll(tree, crs,
                {"HasCrop", "CropLeft", "CropTop", "CropRight", "CropBottom", "CropWidth", "CropHeight", "CropUnit",
                 "CropConstrainToWarp", "CropAngle"});
      DeleteAll(tree, sk, {"CropImageWidth", "CropImageHeight"});
    } else {
      std::string applied;
      // A missing AlreadyApplied is handled like a true one. The namespace is emptied before the
      // crop is written, since doing it afterwards would delete the new crop as well.
      if (!GetText(tree, crs, "AlreadyApplied", &applied) || IsOneOrTrue(applied)) {
        // Settings already baked into the pixels must not be applied a second time.
        tree->DeleteNamespaceProperties(crs);
        tree->SetProperty(crs, Q(crs, "HasSettings"), "False");
      }
      // Must be False, or LoadNormalizedCropRectFromXMP would refuse the crop when it is read
      // back.
      tree->SetProperty(crs, Q(crs, "AlreadyApplied"), "False");
      tree->SetProperty(crs, Q(crs, "HasCrop"), "True");
      tree->SetProperty(crs, Q(crs, "CropLeft"), StringPrintf("%0.6f", static_cast<double>(static_cast<float>(c.left))));
      tree->SetProperty(crs, Q(crs, "CropTop"), StringPrintf("%0.6f", static_cast<double>(static_cast<float>(c.top))));
      tree->SetProperty(crs, Q(crs, "CropRight"),
                        StringPrintf("%0.6f", static_cast<double>(static_cast<float>(c.right))));
      tree->SetProperty(crs, Q(crs, "CropBottom"),
                        StringPrintf("%0.6f", static_cast<double>(static_cast<float>(c.bottom))));
      tree->SetProperty(crs, Q(crs, "CropAngle"),
                        StringPrintf("%0.2f", static_cast<double>(static_cast<float>(c.angle))));
      // The reader compares these with the image's dimensions to notice that a file was resized
      // after the crop was made.
      tree->SetProperty_Int(sk, Q(sk, "CropImageWidth"), info->imageWidth);
      tree->SetProperty_Int(sk, Q(sk, "CropImageHeight"), info->imageHeight);
      if (c.hasRatio) {
        tree->SetProperty(crs, Q(crs, "CropUnit"), "3");
        tree->SetProperty(crs, Q(crs, "CropWidth"), StringPrintf("%f", c.ratioWidth));
        tree->SetProperty(crs, Q(crs, "CropHeight"), StringPrintf("%f", c.ratioHeight));
      } else {
        std::string unit;
        // Unit "3" is the one used here for a ratio, so a leftover is removed when the crop no
        // longer has one. A width and height in another unit are left alone.
        if (GetText(tree, crs, "CropUnit", &unit) && unit == "3") {
          DeleteQ(tree, crs, "CropUnit");
          DeleteQ(tree, crs, "CropWidth");
          DeleteQ(tree, crs, "CropHeight");
        }
      }
      tree->SetProperty(crs, Q(crs, "CropConstrainToWarp"), info->cropConstrainToWarp ? "1" : "0");
    }
    const KIVNormalizedCrop& d = info->draftCrop;
    // A draft crop is stored only for a raw file whose crops are unlinked, the same condition
    // under which the reader looks for it. In all other cases its properties are deleted, so that
    // an old draft does not return.
    if (IsRaw(info) && info->cropsUnlinked && !(d == KIVNormalizedCrop::Identity()) && !dropCrop) {
      tree->SetProperty(sk, Q(sk, "HasProxyCrop"), "True");
      // The preview's size goes with the crop because the reader accepts the crop only for a
      // preview of that size.
      tree->SetProperty_Int(sk, Q(sk, "ProxyWidth"), info->previewWidth);
      tree->SetProperty_Int(sk, Q(sk, "ProxyHeight"), info->previewHeight);
      tree->SetProperty(sk, Q(sk, "ProxyCropLeft"), StringPrintf("%0.6f", d.left));
      tree->SetProperty(sk, Q(sk, "ProxyCropTop"), StringPrintf("%0.6f", d.top));
      tree->SetProperty(sk, Q(sk, "ProxyCropRight"), StringPrintf("%0.6f", d.right));
      tree->SetProperty(sk, Q(sk, "ProxyCropBottom"), StringPrintf("%0.6f", d.bottom));
      tree->SetProperty(sk, Q(sk, "ProxyCropAngle"), StringPrintf("%0.2f", d.angle));
      tree->SetProperty_Bool(sk, Q(sk, "ProxyCropConstrained"), d.hasRatio);
      if (d.hasRatio) {
        tree->SetProperty(sk, Q(sk, "ProxyCropWidth"), StringPrintf("%.1f", d.ratioWidth));
        tree->SetProperty(sk, Q(sk, "ProxyCropHeight"), StringPrintf("%.1f", d.ratioHeight));
      } else {
        // Without a ratio, the size from an earlier save is taken out.
        DeleteQ(tree, sk, "ProxyCropWidth");
        DeleteQ(tree, sk, "ProxyCropHeight");
      }
    } else {
      DeleteAll(tree, sk,
                {"HasProxyCrop", "ProxyWidth", "ProxyHeight", "ProxyCropLeft", "ProxyCropTop", "ProxyCropRight",
                 "ProxyCropBottom", "ProxyCropAngle", "ProxyCropConstrained", "ProxyCropWidth", "ProxyCropHeight"});
    }
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::WriteCropToXMPTree()");
    return false;
  }
}

// Fills gaps in the record from XMP. Apart from the image number, which is overwritten when
// present, a value is taken only where the record has none.
bool ReadExifFromXMPTree(const XMPMeta* tree, KIVImageInfoRec* info) {
  if (!tree || !info) return false;
  try {
    std::string text;
    int64_t n = 0;
    if (GetText(tree, kXMPNS_aux, "ImageNumber", &text)) {
      // Leading digits count, as a "%d" scan would take them.
      const char* b = text.c_str();
      while (*b == ' ') ++b;
      // "1234/5678" gives 1234, as parsing stops at the first character that is not a digit. A
      // number outside 32 bits is ignored.
      auto r = std::from_chars(b, b + std::strlen(b), n);
      if (r.ec == std::errc() && n >= INT32_MIN && n <= INT32_MAX) info->imageNumber = static_cast<int32_t>(n);
    }
    // Without IFD0's orientation, XMP's stands in (a PNG or a converted file keeps it
    // there); a turn already stored by the program stays.
    if (!info->orientationFromEXIF && info->rotation == 0 && !info->mirrored &&
        GetText(tree, kXMPNS_tiff, "Orientation", &text)) {
      auto r = std::from_chars(text.data(), text.data() + text.size(), n);
      // Orientation has eight defined values, 1 to 8; anything else leaves the record unturned.
      if (r.ec == std::errc() && n >= 1 && n <= 8) KIVSetFromOrientation(*info, int(n));
    }
    // Without an EXIF camera, the XMP's names it (a scanner or a converter keeps it
    // there); an EXIF read later still wins.
    if (info->cameraMake.empty() && info->cameraModel.empty()) {
      // Make and model are taken only when both are empty, so the maker from one source is not
      // paired with the model from another.
      if (GetText(tree, kXMPNS_tiff, "Make", &text) && !text.empty()) info->cameraMake = text;
      if (GetText(tree, kXMPNS_tiff, "Model", &text) && !text.empty()) info->cameraModel = text;
    }
    if (info->camera.lensModel.empty() && GetText(tree, kXMPNS_aux, "Lens", &text) && !text.empty())
      info->camera.lensModel = text;
    if (info->serialNumber.str().empty() && GetText(tree, kXMPNS_aux, "SerialNumber", &text) && !text.empty())
      info->serialNumber = text;
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::ReadExifFromXMPTree()");
    return false;
  }
}

bool ReadMoviePrefsFromXMPTree(const XMPMeta* tree, KIVImageInfoRec* info) {
  if (!tree || !info) return false;
  // Any other file type counts as success with nothing to read.
  if (!IsMovie(info)) return true;
  try {
    int64_t value = 0, scale = 0;
    // Value and scale are stored together or not at all, since a value means nothing without its
    // scale. A scale of 0 is refused, as it cannot serve as a divisor.
    if (GetInt(tree, kXMPNS_skarda, "PreferredTimeValue", &value) &&
        GetInt(tree, kXMPNS_skarda, "PreferredTimeScale", &scale) && value >= 0 && scale > 0 && scale <= INT32_MAX) {
      info->movieFrameTime.value = value;
      info->movieFrameTime.scale = static_cast<int32_t>(scale);
    }
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::ReadMoviePrefsFromXMPTree()");
    return false;
  }
}

// Does not test the type itself: the two properties are written for whatever record is passed.
bool WriteMoviePrefsToXMPTree(XMPMeta* tree, KIVImageInfoRec* info) {
  if (!tree || !info) return false;
  try {
    tree->SetProperty_Int64(kXMPNS_skarda, Q(kXMPNS_skarda, "PreferredTimeValue"), info->movieFrameTime.value);
    tree->SetProperty_Int(kXMPNS_skarda, Q(kXMPNS_skarda, "PreferredTimeScale"), info->movieFrameTime.scale);
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::WriteMoviePrefsToXMPTree()");
    return false;
  }
}

// Replaces the caller's packet buffer with an updated one. `*packet` must come from malloc or be
// null, because it is released with free, and the caller owns the new buffer. On false, both
// buffer and length are as they were. A null or empty packet starts from an empty tree.
bool XMPUpdateXMP(uint8_t** packet, uint32_t* length, KIVImageInfoRec* info, bool usePadding, bool clearCameraRaw,
                  bool clearExif) {
  if (!packet || !length) return false;
  try {
    if (!InitXMP()) return false;
    XMPMeta old, tree;
    const std::string text = *packet && *length > 0 ? std::string(reinterpret_cast<const char*>(*packet), *length)
                                                    : std::string();
    // The packet's own text is kept where it parses; one that does not is read
    // with its bad bytes replaced and serialised anew.
    const bool spliceable = !text.empty() && XMPParsePacketText(old, text.data(), text.size()) &&
                            XMPParsePacketText(tree, text.data(), text.size());
    if (!text.empty() && !spliceable) {
      std::string clean = text;
      SanitizeUTF8(clean);
      // `old` is of no use as a base here, so this path skips the splice and always serialises.
      tree.ParseFromBuffer(clean.data(), clean.size());
    }
    if (!BuildMetaXMP(&tree, info)) return false;
    if (clearCameraRaw) {
      tree.DeleteNamespaceProperties(kXMPNS_crs);
      tree.DeleteNamespaceProperties(kXMPNS_crss);
    }
    // Runs after BuildMetaXMP, so the GPS properties written there, which belong to the exif
    // namespace, are removed with the rest.
    if (clearExif) {
      tree.DeleteNamespaceProperties(kXMPNS_exif);
      tree.DeleteNamespaceProperties(kXMPNS_aux);
    }
    // Only the changed properties rewritten in the packet's text; the toolkit's
    // serialisation where that cannot be done.
    std::string out;
    // With padding, the old length is passed as the target size. A failed splice is cleared so
    // that the next step sees an empty text and serialises.
    if (spliceable && !XMPSplicePacket(text, old, tree, usePadding ? *length : 0, out)) out.clear();
    if (out.empty() && (!SerializeWithPaddingPolicy(tree, usePadding, *length, out, "XMPUpdateXMP") || out.empty()))
      return false;
    // The new buffer is allocated and filled before the old one is released, so a failed
    // allocation leaves the caller's packet intact.
    auto* fresh = static_cast<uint8_t*>(std::malloc(out.size()));
    if (!fresh) return false;
    std::memcpy(fresh, out.data(), out.size());
    std::free(*packet);
    *packet = fresh;
    *length = static_cast<uint32_t>(out.size());
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::XMPUpdateXMP()");
    return false;
  }
}

}  // namespace IPTC_XMP_Utils
