#include "GPS/GPSLogReader.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>

#include "Foundation/CNumericLocale.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"

namespace {

const char* const kNMEAIdentifiers[] = {
    "$GPAAM", "$GPALM", "$GPAPA", "$GPAPB", "$GPASD", "$GPBEC", "$GPBOD", "$GPBWC", "$GPBWR", "$GPBWW", "$GPDBT",
    "$GPDCN", "$GPDPT", "$GPFSI", "$GPGGA", "$GPGLC", "$GPGLL", "$GPGRS", "$GPGSA", "$GPGST", "$GPGSV", "$GPGXA",
    "$GPHDG", "$GPHDT", "$GPHSC", "$GPLCD", "$GPMSK", "$GPMSS", "$GPMTA", "$GPMTW", "$GPMWD", "$GPMWV", "$GPOLN",
    "$GPOSD", "$GPR00", "$GPRMA", "$GPRMB", "$GPRMC", "$GPROT", "$GPRPM", "$GPRSA", "$GPRSD", "$GPRTE", "$GPSFI",
    "$GPSTN", "$GPTRF", "$GPTTM", "$GPVBW", "$GPVDR", "$GPVHW", "$GPVLW", "$GPVPW", "$GPVTG", "$GPWCV", "$GPWNC",
    "$GPWPL", "$GPXDR", "$GPXTE", "$GPXTR", "$GPZDA", "$GPZFO", "$GPZTG"};

const char kGisteqHeader[] = "Tag,$GPGGA,UTC(hhmmss.sss),Latitude,N/S,Longitude,E/W";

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
  for (int i = 0; i < 6; ++i)
    if (field[i] < '0' || field[i] > '9') return false;
  *a = unsigned((field[0] - '0') * 10 + (field[1] - '0'));
  *b = unsigned((field[2] - '0') * 10 + (field[3] - '0'));
  *c = unsigned((field[4] - '0') * 10 + (field[5] - '0'));
  return true;
}

float DegreesFromNMEA(const std::string& value, const std::string& hemisphere, char negative) {
  CNumericLocale locale;
  const double v = std::atof(value.c_str());
  const double degrees = std::floor(v / 100.0);
  float out = float((v - degrees * 100.0) / 60.0 + degrees);
  if (!hemisphere.empty() && hemisphere[0] == negative) out = -out;
  return out;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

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
    if (!StartsWith(lines[i], "$GPRMC")) continue;
    const std::vector<std::string> f = Fields(lines[i]);
    if (f.size() < 10) continue;
    unsigned hour, minute, second, day, month, yy;
    if (!ReadTriple(f[1], &hour, &minute, &second) || !ReadTriple(f[9], &day, &month, &yy)) continue;
    if (hour == 0 && minute == 0 && second == 0 && yy == 70) continue;
    GPSCoordinate fix;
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
    if (i + 1 < lines.size() && StartsWith(lines[i + 1], "$GPGGA")) {
      const std::vector<std::string> g = Fields(lines[i + 1]);
      if (g.size() >= 10) fix.altitude = float(std::atof(g[9].c_str()));
      ++i;
    }
    track.Add(fix);
  }
}

std::vector<std::string> GPSConverterArguments(const std::string& converter, const std::string& format,
                                               const std::string& logPath) {
  return {converter, "-i", format, "-f", logPath, "-o", "nmea,gprmc=1,gpgga=1,gpvtg=0,gpgsa=0", "-F", "-"};
}

std::string GPSConverterPath() {
  std::string path;
  if (CPreferences* prefs = CPreferences::GetPreferences()) path = prefs->GetString("GPSBabelPath", "");
  if (path.empty() || path[0] != '/') path = "/usr/bin/gpsbabel";
  return path;
}

bool ReadGPSLog(const std::string& path, const std::string& converter, GPSTrack& track) {
  std::string text;
  if (!ReadFileToString(path, text)) return false;
  const std::string format = DetectGPSLogFormat(text);
  if (format.empty()) return false;
  const std::vector<std::string> args = GPSConverterArguments(converter, format, path);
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
  if (output.empty()) return false;
  ParseGPSConverterOutput(output, track);
  return true;
}

bool LoadGPSLogs(const std::vector<std::string>& paths, const std::string& converter, GPSTrack& track,
                 std::string* failedPath) {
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
