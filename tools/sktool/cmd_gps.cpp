// sktool gps-track|gps-import|gps-apply: GPS logs read through gpsbabel, photos of a
// folder matched to them and written as the import's OK does, one position written
// into every photo of a folder as Apply to All does.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Foundation/CNumericLocale.h"
#include "GPS/GPSLogReader.h"
#include "GPS/ImportGPSCoordinates.h"
#include "FolderSession.h"
#include "Sktool.h"

namespace {

// The result is false both when the option is absent and when its text is bad, and out is written
// only on success. A caller that must tell the two cases apart asks sktool::Flag first, as
// gps-import does.
bool ReadNumber(const sktool::Args& args, const char* name, double low, double high, double& out) {
  std::string text;
  if (!sktool::Option(args, name, text)) return false;
  // strtod takes its decimal mark from the numeric locale, so this object has to exist before the
  // parse and live through it.
  CNumericLocale c;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Text left after the number is refused, so "5x" fails. The range test is written as a negation
  // so that "nan", which compares false with everything, fails too; both bounds are allowed.
  if (text.empty() || *end || !(v >= low && v <= high)) return false;
  out = v;
  return true;
}

std::string Converter(const sktool::Args& args) {
  std::string path;
  return sktool::Option(args, "--converter", path) ? path : GPSConverterPath();
}

// The casts give %d the int it needs whatever type the fields have. A normal date such as
// "2024-03-05 07:08:09 UTC" takes 23 characters, and snprintf cuts anything too long for the
// buffer.
std::string FixTime(const GPSCoordinate& fix) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", int(fix.time.year), int(fix.time.month),
                int(fix.time.day), int(fix.time.hour), int(fix.time.minute), int(fix.time.second));
  return text;
}

// The failure is already reported here on stdout, so callers just return 1 and add no message of
// their own.
bool Load(const std::vector<std::string>& logs, const std::string& converter, GPSTrack& track) {
  std::string failed;
  if (LoadGPSLogs(logs, converter, track, &failed)) return true;
  std::printf("message: Error processing '%s'\n", failed.c_str());
  std::printf("Log status: parse error.\n");
  return false;
}

// The regular, visible files of a folder in name order.
bool FolderFiles(const std::string& folder, std::vector<std::string>& out) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  while (dirent* e = readdir(dir)) {
    // This also drops the "." and ".." entries that readdir returns.
    if (e->d_name[0] == '.') continue;
    const std::string path = folder + "/" + e->d_name;
    struct stat st {};
    // stat follows links, so a link to a regular file is taken, while a dangling link fails the
    // call and is skipped.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(path);
  }
  closedir(dir);
  // readdir promises no order. The sort compares bytes, so "IMG_10.JPG" comes before "IMG_2.JPG".
  std::sort(out.begin(), out.end());
  return true;
}

// Turns a folder or a single photo into an open session and the list of its cells, which is what
// both writing commands hand to their workers. On failure error holds the text for sktool::Fail.
// Cells are appended, so the caller passes an empty vector.
bool OpenFolder(const std::string& folder, sktool::FolderSession& session, std::vector<uint32_t>& cells,
                std::string& error) {
  std::vector<std::string> files;
  // A photo named alone is a selection of one.
  struct stat st {};
  if (stat(folder.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(folder);
  else if (!FolderFiles(folder, files) || files.empty()) {
    // An unreadable folder and one without regular visible files end in the same message.
    error = "no photos in " + folder;
    return false;
  }
  if (!session.Open(files, error)) return false;
  for (unsigned long c : session.sheet.Cells()) cells.push_back(uint32_t(c));
  return true;
}

}  // namespace

SKTOOL_COMMAND(cmd_gps_track, "gps-track",
               "gps-track LOG... [--converter PATH]  -- the fix count and the first and last UTC times of the logs") {
  // Naming --converter as an option with a value keeps its path from being counted as a LOG.
  const sktool::Args logs = sktool::Positional(args, {"--converter"});
  if (logs.empty()) return sktool::Fail("gps-track needs at least one LOG");
  GPSTrack track;
  if (!Load(logs, Converter(args), track)) return 1;
  // front() and back() below are undefined on an empty vector. Logs that load but hold no fix are
  // a success with exit code 0.
  if (track.points.empty()) {
    std::printf("0 fixes\n");
    return 0;
  }
  std::printf("%zu fixes, first %s, last %s\n", track.points.size(), FixTime(track.points.front()).c_str(),
              FixTime(track.points.back()).c_str());
  return 0;
}

SKTOOL_COMMAND(cmd_gps_import, "gps-import",
               "gps-import FOLDER|PHOTO LOG... --hours H [--days D] [--minutes M] [--seconds S] [--max-delta MIN] [--gaps] "
               "[--overwrite] [--converter PATH]  -- matches the folder's photos to the logs and writes them; names each "
               "matched photo that did not take its fix and why, and then fails") {
  const std::vector<std::string> withValue = {"--hours", "--days", "--minutes", "--seconds", "--max-delta",
                                              "--converter"};
  // pos[0] is the folder or photo and the rest are logs, hence the minimum of two.
  const sktool::Args pos = sktool::Positional(args, withValue);
  if (pos.size() < 2) return sktool::Fail("gps-import needs FOLDER and at least one LOG");
  GPSMatchSettings s;
  // Five minutes stays in force unless --max-delta replaces it in the loop below.
  s.maxDeltaMinutes = 5;
  // Each row ties an option to its inclusive range and to the setting it fills, so a new
  // whole-number option needs a row here and an entry in withValue.
  const struct {
    const char* name;
    double low, high;
    int* field;
  } numbers[] = {{"--days", -30, 30, &s.days},       {"--hours", -23, 23, &s.hours},
                 {"--minutes", -59, 59, &s.minutes}, {"--seconds", -59, 59, &s.seconds},
                 {"--max-delta", 0, 60, &s.maxDeltaMinutes}};
  for (const auto& n : numbers) {
    // An option that is not given leaves its field as it was. Without this test ReadNumber's false
    // would turn a missing option into an error.
    if (!sktool::Flag(args, n.name)) continue;
    double v = 0;
    // The range is checked first, so the cast to int cannot overflow. The cast then exposes
    // fractions: 2.5 becomes 2, differs from 2.5 and is refused.
    if (!ReadNumber(args, n.name, n.low, n.high, v) || v != double(int(v)))
      return sktool::Fail(std::string(n.name) + " needs a whole number from " + std::to_string(int(n.low)) + " to " +
                          std::to_string(int(n.high)));
    *n.field = int(v);
  }
  s.allowGaps = sktool::Flag(args, "--gaps");
  s.overwrite = sktool::Flag(args, "--overwrite");
  GPSTrack track;
  if (!Load(sktool::Args(pos.begin() + 1, pos.end()), Converter(args), track)) return 1;
  sktool::FolderSession session;
  std::vector<uint32_t> cells;
  std::string error;
  if (!OpenFolder(pos[0], session, cells, error)) return sktool::Fail(error);
  std::vector<GPSMatch> matches;
  // Matching comes before any worker exists, so a refusal below ends the command with no worker
  // having run.
  const int count = RecalculateMatches(session.document.get(), cells, track, s, matches);
  std::printf("%s\n", GPSMatchesLabel(count, int(cells.size())).c_str());
  // A null pointer means the import may go on. The first argument is the number of logs, without
  // the folder.
  if (const char* refusal = GPSImportRefusal(pos.size() - 1, matches)) {
    std::printf("message: %s\n", refusal);
    return 1;
  }
  ImportGPSCoordinatesWorker worker(session.document.get(), cells, matches, s.overwrite);
  while (!worker.IsDone()) worker.DoWork();
  for (const GPSRefusal& refusal : worker.Refusals())
    std::printf("not written: %s\n", GPSRefusalText(session.document.get(), refusal).c_str());
  // Kept photos are reported but do not affect the exit code, which depends on the refusals alone.
  if (worker.Kept())
    std::printf("%zu matched photos keep the position they have (--overwrite replaces it): nothing needed writing\n",
                worker.Kept());
  std::printf("%zu of %d matched photos written\n", worker.Written(), count);
  // A matched photo left without its fix fails the command.
  return worker.Refusals().empty() ? 0 : 1;
}

SKTOOL_COMMAND(cmd_gps_apply, "gps-apply",
               "gps-apply FOLDER --lat L --lon L  -- writes one position into every photo of the folder; names each photo "
               "that did not take it and why, and then fails") {
  const sktool::Args pos = sktool::Positional(args, {"--lat", "--lon"});
  if (pos.size() != 1) return sktool::Fail("gps-apply needs one FOLDER");
  double lat = 0, lon = 0;
  // A missing option, bad text and a value out of range all lead to the one message below.
  // Decimals are accepted here, unlike in gps-import.
  if (!ReadNumber(args, "--lat", -90, 90, lat) || !ReadNumber(args, "--lon", -180, 180, lon))
    return sktool::Fail("gps-apply needs --lat -90..90 and --lon -180..180");
  sktool::FolderSession session;
  std::vector<uint32_t> cells;
  std::string error;
  if (!OpenFolder(pos[0], session, cells, error)) return sktool::Fail(error);
  // No matching happens here: every cell of the session goes to the worker with the same position.
  ApplyGPSCoordinatesWorker worker(session.document.get(), cells, lat, lon);
  while (!worker.IsDone()) worker.DoWork();
  for (const GPSRefusal& refusal : worker.Refusals())
    std::printf("not written: %s\n", GPSRefusalText(session.document.get(), refusal).c_str());
  std::printf("%zu of %zu photos written\n", worker.Written(), cells.size());
  // Any photo left without the position fails the command.
  return worker.Refusals().empty() ? 0 : 1;
}
