/*
 * Reads GPS logs by running an external converter on each and turning what it prints into fixes of
 * a GPSTrack. LoadGPSLogs empties the track and calls ReadGPSLog for one path after another; that
 * one recognises the format from the text, builds the argument vector, waits for the converter to
 * end and passes its output to the GPX or the NMEA parser. The parsers append to the track they
 * are given and step over records they cannot use instead of failing. Numbers are read while a
 * CNumericLocale is held, so the decimal point does not depend on the user's locale. Nothing is
 * remembered between calls.
 */
#include "GPS/GPSLogReader.h"

#include <glib.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>

#include "Foundation/CNumericLocale.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "GPS/GPSSetupSettings.h"

namespace {

// Each entry is exactly six characters long, because DetectGPSLogFormat compares the first six
// characters of a line; an entry of another length would never match.
const char* const kNMEAIdentifiers[] = {
    "$GPAAM", "$GPALM", "$GPAPA", "$GPAPB", "$GPASD", "$GPBEC", "$GPBOD", "$GPBWC", "$GPBWR", "$GPBWW", "$GPDBT",
    "$GPDCN", "$GPDPT", "$GPFSI", "$GPGGA", "$GPGLC", "$GPGLL", "$GPGRS", "$GPGSA", "$GPGST", "$GPGSV", "$GPGXA",
    "$GPHDG", "$GPHDT", "$GPHSC", "$GPLCD", "$GPMSK", "$GPMSS", "$GPMTA", "$GPMTW", "$GPMWD", "$GPMWV", "$GPOLN",
    "$GPOSD", "$GPR00", "$GPRMA", "$GPRMB", "$GPRMC", "$GPROT", "$GPRPM", "$GPRSA", "$GPRSD", "$GPRTE", "$GPSFI",
    "$GPSTN", "$GPTRF", "$GPTTM", "$GPVBW", "$GPVDR", "$GPVHW", "$GPVLW", "$GPVPW", "$GPVTG", "$GPWCV", "$GPWNC",
    "$GPWPL", "$GPXDR", "$GPXTE", "$GPXTR", "$GPZDA", "$GPZFO", "$GPZTG"};

// Compared as a prefix, so a heading with further columns after these is recognised too.
const char kGisteqHeader[] = "Tag,$GPGGA,UTC(hhmmss.sss),Latitude,N/S,Longitude,E/W";

// The search also finds the string's own terminator, so NUL bytes at either end are cut along with
// the blanks. A text of nothing but blanks comes back empty.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::strchr(" \t\r\n\f\v", s[b])) ++b;
  while (e > b && std::strchr(" \t\r\n\f\v", s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::vector<std::string> Lines(const std::string& text) {
  std::string copy = text;
  std::vector<std::string> lines;
  SplitLines(copy, lines);
  return lines;
}

// Single commas, by position: an empty field keeps its place.
std::vector<std::string> Fields(const std::string& line) {
  // "a,,b" gives "a", "" and "b", and an empty line gives one empty field. The parser below relies
  // on this: a sentence with no speed must still have its date at index 9.
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    out.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Six leading digits as three two-digit numbers ("hhmmss", "ddmmyy"); scanf's %u
// would also take blanks and signs, so "-1" became a year beyond 2084.
bool ReadTriple(const std::string& field, unsigned* a, unsigned* b, unsigned* c) {
  *a = *b = *c = 0;
  if (field.size() < 6) return false;
  // All six characters are checked before any is converted, so a refused field leaves three zeros.
  // Whatever follows the sixth is ignored: "123519.00" reads as 12, 35 and 19.
  for (int i = 0; i < 6; ++i)
    if (field[i] < '0' || field[i] > '9') return false;
  *a = unsigned((field[0] - '0') * 10 + (field[1] - '0'));
  *b = unsigned((field[2] - '0') * 10 + (field[3] - '0'));
  *c = unsigned((field[4] - '0') * 10 + (field[5] - '0'));
  return true;
}

// NMEA writes degrees and minutes as one number, the minutes in the last two digits before the
// point. "4807.038" gives 48 degrees and 7.038 minutes, so 48 + 7.038 / 60 = 48.1173. The sign
// comes from the hemisphere letter alone: the caller names the one that counts as negative, and an
// empty hemisphere leaves the value positive.
double DegreesFromNMEA(const std::string& value, const std::string& hemisphere, char negative) {
  CNumericLocale locale;
  const double v = std::atof(value.c_str());
  const double degrees = std::floor(v / 100.0);
  double out = (v - degrees * 100.0) / 60.0 + degrees;
  if (!hemisphere.empty() && hemisphere[0] == negative) out = -out;
  return out;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A whole text (blanks around it allowed) that is one finite number.
bool Number(const std::string& text, double* out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  // strtod stops at the first character it cannot use, so the end pointer must reach the end of
  // the text: "12.5m" is refused. The finite test turns away "nan" and overflows such as "1e999".
  // On failure *out keeps its value. The caller holds the C locale.
  const double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// The value of an attribute of a start tag's text, in either kind of quotes.
bool Attribute(const std::string& tag, const std::string& name, std::string* out) {
  for (size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
    // The name must follow a blank, so "lat" is not found at the end of a longer attribute name. A
    // hit that fails here or below moves on to the next occurrence; a missing closing quote ends
    // the search, since no value can be cut out after it.
    if (at == 0 || !Blank(tag[at - 1])) continue;
    size_t i = at + name.size();
    while (i < tag.size() && Blank(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && Blank(tag[i])) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
    const size_t close = tag.find(tag[i], i + 1);
    if (close == std::string::npos) return false;
    *out = tag.substr(i + 1, close - i - 1);
    return true;
  }
  return false;
}

// The text of the first <name>…</name> of a point's body.
bool Element(const std::string& body, const std::string& name, std::string* out) {
  // Matches the bare tag, without attributes or a namespace prefix. *out is left alone when either
  // tag is missing.
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  const size_t b = body.find(open);
  if (b == std::string::npos) return false;
  const size_t e = body.find(close, b + open.size());
  if (e == std::string::npos) return false;
  *out = body.substr(b + open.size(), e - b - open.size());
  return true;
}

// "YYYY-MM-DDTHH:MM:SS", a fraction of a second dropped, then "Z".
bool UTCTime(const std::string& text, VTDateTime* t) {
  const std::string s = Trim(text);
  // Nineteen characters of date and time plus the "Z" make twenty, so the loop below and the look
  // at s[19] stay inside the text.
  if (s.size() < 20) return false;
  static const char kShape[] = "dddd-dd-ddTdd:dd:dd";
  for (size_t i = 0; i < 19; ++i)
    if (kShape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != kShape[i]) return false;
  size_t i = 19;
  if (s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  }
  // Exactly one character, the "Z", may be left here. "2008-05-01T12:00:00.250Z" passes as
  // 12:00:00, while an offset such as "+02:00" is refused rather than read as UTC.
  if (i + 1 != s.size() || s[i] != 'Z') return false;
  auto n = [&](size_t at, size_t len) {
    int v = 0;
    for (size_t k = 0; k < len; ++k) v = v * 10 + (s[at + k] - '0');
    return v;
  };
  const int year = n(0, 4), month = n(5, 2), day = n(8, 2), hour = n(11, 2), minute = n(14, 2), second = n(17, 2);
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
    return false;
  // The record is written only after the checks, so a refused text leaves *t as it was.
  t->year = int16_t(year);
  t->month = uint16_t(month);
  t->day = uint16_t(day);
  t->hour = uint16_t(hour);
  t->minute = uint16_t(minute);
  t->second = uint16_t(second);
  return true;
}

}  // namespace

std::string DetectGPSLogFormat(const std::string& text) {
  std::string format;
  int examined = 0;
  for (const std::string& raw : Lines(text)) {
    const std::string line = Trim(raw);
    if (line.find("<gpx") != std::string::npos) return "gpx";
    if (StartsWith(line, kGisteqHeader)) return "nmea,gisteq";
    if (line.size() >= 6)
      for (const char* id : kNMEAIdentifiers)
        if (line.compare(0, 6, id) == 0) {
          // An NMEA sentence does not settle the answer: the break leaves the identifier loop
          // alone, and the scan goes on, since a gisteq heading or a "<gpx" further down within
          // the 100 lines takes precedence.
          format = "nmea";
          break;
        }
    if (++examined >= 100) break;
  }
  return format;
}

void ParseGPSConverterOutput(const std::string& output, GPSTrack& track) {
  CNumericLocale locale;
  const std::vector<std::string> lines = Lines(output);
  for (size_t i = 0; i < lines.size(); ++i) {
    // A fix is built around a $GPRMC sentence: field 1 is the time, 3 to 6 the position, 7 the
    // speed in knots and 9 the date. Sentences of other kinds are passed over unless they directly
    // follow one.
    if (!StartsWith(lines[i], "$GPRMC")) continue;
    const std::vector<std::string> f = Fields(lines[i]);
    if (f.size() < 10) continue;
    unsigned hour, minute, second, day, month, yy;
    if (!ReadTriple(f[1], &hour, &minute, &second) || !ReadTriple(f[9], &day, &month, &yy)) continue;
    // A time of midnight in year 70 is not taken as a real fix; day and month play no part in the
    // test.
    if (hour == 0 && minute == 0 && second == 0 && yy == 70) continue;
    GPSCoordinate fix;
    // The two-digit year splits at 84: 08 becomes 2008 and 84 becomes 2084, but 85 becomes 1985.
    fix.time.year = int16_t(yy <= 84 ? 2000 + yy : 1900 + yy);
    fix.time.month = uint16_t(month);
    fix.time.day = uint16_t(day);
    fix.time.hour = uint16_t(hour);
    fix.time.minute = uint16_t(minute);
    fix.time.second = uint16_t(second);
    fix.timeText = GPSTimeText(fix.time);
    fix.latitude = DegreesFromNMEA(f[3], f[4], 'S');
    fix.longitude = DegreesFromNMEA(f[5], f[6], 'W');
    fix.speed = float(std::atof(f[7].c_str()));
    // A $GPGGA on the next line belongs to this fix and supplies its altitude from field 9. It is
    // consumed here, and without one the altitude keeps the record's initial value.
    if (i + 1 < lines.size() && StartsWith(lines[i + 1], "$GPGGA")) {
      const std::vector<std::string> g = Fields(lines[i + 1]);
      if (g.size() >= 10) fix.altitude = float(std::atof(g[9].c_str()));
      ++i;
    }
    track.Add(fix);
  }
}

void ParseGPSConverterGPX(const std::string& output, GPSTrack& track) {
  CNumericLocale locale;
  // A knot is 1852 metres an hour, so the factor is about 1.944: 10 metres per second become about
  // 19.44 knots, the unit the NMEA parser stores as well.
  constexpr double kKnotsPerMetrePerSecond = 3600.0 / 1852.0;
  for (size_t at = output.find("<trkpt"); at != std::string::npos; at = output.find("<trkpt", at + 1)) {
    const size_t tagEnd = output.find('>', at);
    if (tagEnd == std::string::npos) break;
    // "<trkpt" has six characters, so the tag text starts with the blank before the first
    // attribute, which Attribute needs to see.
    const std::string tag = output.substr(at + 6, tagEnd - at - 6);
    if (!tag.empty() && !Blank(tag[0]) && tag[0] != '/') continue;  // another element, <trkptx>
    if (!tag.empty() && tag.back() == '/') continue;                      // no time
    // Points closed within their own tag have been skipped by now. Searching for the end tag of
    // such a point would find that of a later one and give this position the other's time.
    const size_t bodyEnd = output.find("</trkpt>", tagEnd);
    if (bodyEnd == std::string::npos) break;
    const std::string body = output.substr(tagEnd + 1, bodyEnd - tagEnd - 1);
    std::string latText, lonText, timeText, text;
    GPSCoordinate fix;
    if (!Attribute(tag, "lat", &latText) || !Attribute(tag, "lon", &lonText) ||
        !Number(latText, &fix.latitude) || !Number(lonText, &fix.longitude) || std::fabs(fix.latitude) > 90 ||
        std::fabs(fix.longitude) > 180)
      continue;
    // fix is new for each point, so a rejected one leaves nothing behind in the next.
    if (!Element(body, "time", &timeText) || !UTCTime(timeText, &fix.time)) continue;
    fix.timeText = GPSTimeText(fix.time);
    // A value beyond what the record's float holds is left out, not made infinite.
    double v = 0;
    if (Element(body, "ele", &text) && Number(text, &v) && std::fabs(v) <= FLT_MAX) fix.altitude = float(v);
    if (Element(body, "speed", &text) && Number(text, &v) && std::fabs(v * kKnotsPerMetrePerSecond) <= FLT_MAX)
      fix.speed = float(v * kKnotsPerMetrePerSecond);
    track.Add(fix);
  }
}

std::vector<std::string> GPSConverterArguments(const std::string& converter, const std::string& format,
                                               const std::string& logPath) {
  // The NMEA options switch on the two sentences ParseGPSConverterOutput reads and switch off the
  // others named. GPX 1.0 is asked for because its track points have a <speed> element, which GPX
  // 1.1 dropped.
  const char* output = format == "gpx" ? "gpx,gpxver=1.0" : "nmea,gprmc=1,gpgga=1,gpvtg=0,gpgsa=0";
  // "-F -" sends the result to standard output, where ReadGPSLog collects it.
  return {converter, "-i", format, "-f", logPath, "-o", output, "-F", "-"};
}

std::string GPSConverterPath() {
  std::string path = StoredGPSSetupSettings().converterPath;
  if (path.empty() || path[0] != '/') path = "/usr/bin/gpsbabel";
  return path;
}

bool ReadGPSLog(const std::string& path, const std::string& converter, GPSTrack& track) {
  std::string text;
  if (!ReadFileToString(path, text)) return false;
  const std::string format = DetectGPSLogFormat(text);
  if (format.empty()) return false;
  const std::vector<std::string> args = GPSConverterArguments(converter, format, path);
  // The pointers refer into the strings of args, which must therefore stay alive and unchanged
  // until the spawn returns. The closing null marks the end of the vector.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  // An argument vector, never a shell: no character of the path is interpreted.
  const gboolean started = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                                        &err, &status, &error);
  if (!started) {
    SKLog("GPS converter '%s' could not be started: %s", converter.c_str(), error ? error->message : "");
    if (error) g_error_free(error);
    return false;
  }
  const std::string output = out ? out : "";
  if (err && *err) SKLog("GPS converter on '%s': %s", path.c_str(), err);
  g_free(out);
  g_free(err);
  // Output written before a failure is partial: it does not count.
  if (!g_spawn_check_wait_status(status, nullptr)) {
    SKLog("GPS converter on '%s' ended with status %d", path.c_str(), int(status));
    return false;
  }
  // Output without a single usable fix still counts as success; the track then simply gains
  // nothing.
  if (output.empty()) return false;
  // The parser is chosen by what the converter wrote, not by the format of the log.
  if (output.find("<gpx") != std::string::npos)
    ParseGPSConverterGPX(output, track);
  else
    ParseGPSConverterOutput(output, track);
  return true;
}

bool LoadGPSLogs(const std::vector<std::string>& paths, const std::string& converter, GPSTrack& track,
                 std::string* failedPath) {
  // All or nothing: a failure in the third log also discards the fixes of the first two. An empty
  // list succeeds and leaves an empty track.
  track.Clear();
  for (const std::string& path : paths) {
    if (!ReadGPSLog(path, converter, track)) {
      track.Clear();
      if (failedPath) *failedPath = path;
      return false;
    }
  }
  return true;
}
