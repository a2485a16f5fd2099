// sktool batch adjust-times|rotate|extract-previews|dng: runs one batch tool over photos of one folder,
// all selected, the way the grid's command does but without its dialog (Option held:
// no question); message boxes are printed. The table below lists the tools.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BatchTools/AdjustCaptureTimes.h"
#include "BatchTools/ConvertRawToDng.h"
#include "BatchTools/ExtractPreviews.h"
#include "BatchTools/LosslessRotation.h"
#include "Browser/ContactSheetViewBridges.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "FolderSession.h"
#include "Sktool.h"

namespace {

using Session = sktool::FolderSession;

// An absent flag counts as success and leaves out as it was, so the default of the caller's field
// stands. A flag with a missing or empty value is an error. The whole text has to be a number:
// "12x" stops at the x and is refused, while "-3" stores -3.
bool ReadOffset(const sktool::Args& args, const char* name, int& out) {
  std::string text;
  if (!sktool::Flag(args, name)) return true;
  if (!sktool::Option(args, name, text) || text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The range is checked on the long, before it is narrowed to int. A number too big for a long is
  // refused here too, because strtol then returns the largest or smallest long.
  if (*end != '\0' || v < -1000000 || v > 1000000) return false;
  out = int(v);
  return true;
}

int AdjustTimes(const sktool::Args& args, Session& session) {
  AdjustCaptureTimesSettings s;
  const char* names[6] = {"--years", "--months", "--days", "--hours", "--minutes", "--seconds"};
  int* fields[6] = {&s.offsets.years, &s.offsets.months, &s.offsets.days,
                    &s.offsets.hours, &s.offsets.minutes, &s.offsets.seconds};
  for (int i = 0; i < 6; ++i)
    if (!ReadOffset(args, names[i], *fields[i]))
      return sktool::Fail(std::string(names[i]) + " needs a whole number within +-1000000");
  // The parser's limit is only a coarse bound; ClampOffsets has the last word on the offsets the
  // job receives.
  s.offsets = ClampOffsets(s.offsets);
  // The creation date is moved unless refused, while the modification date and the IPTC dates are
  // moved only on request.
  s.updateCreation = !sktool::Flag(args, "--no-creation");
  s.updateModification = sktool::Flag(args, "--modification");
  s.updateIPTC = sktool::Flag(args, "--iptc");
  AdjustCaptureTimesReport report;
  const int code = RunAdjustCaptureTimes(SettingsStore::Current(), session.sheet.Ref(), s, {}, &report);
  std::printf("adjusted: %d of %zu\n", report.adjusted, session.sheet.Cells().size());
  // Success only when every photo that needed its dates moved had them moved.
  return BatchRunOutcome(code, report.left) == 0 ? 0 : 1;
}

// A line for each photo: "changed: PATH" when turned, "not changed: PATH: REASON"
// otherwise. 0 only when every photo with a soft rotation was turned.
int Rotate(const sktool::Args&, Session& session) {
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  // Filled before the run, so each flag tells whether the photo had a rotation at the start,
  // whatever the run does to it.
  std::vector<std::pair<std::string, bool>> photos;  // path, has a rotation to apply
  for (unsigned long cell : session.sheet.Cells())
    photos.push_back({session.document->ItemPathToFile(uint32_t(cell)),
                      session.document->ItemRotation(uint32_t(cell), prefs) != 0});
  LosslessRotationReport report;
  CLosslessJPEGRotation(SettingsStore::Current(), session.sheet.Ref()).Run(&report);
  // A run that did not start, threw or was cancelled can never give exit code 0, even when the
  // report lists no photo as left.
  bool allDone = report.ran && !report.threw && !report.cancelled;
  for (const auto& photo : photos) {
    const auto& path = photo.first;
    const auto& turn = photo.second;
    // The left list is searched before the rotated list, so a path found in both is printed as not
    // changed and fails the command.
    const auto left = std::find_if(report.left.begin(), report.left.end(),
                                   [&](const LosslessRotationReport::Left& l) { return l.path == path; });
    if (left != report.left.end()) {
      std::printf("not changed: %s: %s\n", path.c_str(), left->reason.c_str());
      allDone = false;
    } else if (std::count(report.rotated.begin(), report.rotated.end(), path)) {
      std::printf("changed: %s\n", path.c_str());
    } else if (!turn) {
      // Having nothing to apply is no failure, so allDone keeps its value: one turned photo and
      // one without a rotation still give 0.
      std::printf("not changed: %s: it has no rotation to apply\n", path.c_str());
    } else {
      // The photo had a rotation but the report names it in neither list, so it counts as a
      // failure.
      std::printf("not changed: %s: nothing was written\n", path.c_str());
      allDone = false;
    }
  }
  return allDone ? 0 : 1;
}

int Extract(const sktool::Args& args, Session& session) {
  ExtractPreviewsOptions o;
  o.copyIPTC = !sktool::Flag(args, "--no-iptc");
  o.embedICC = sktool::Flag(args, "--icc");
  o.preservePrefs = !sktool::Flag(args, "--no-prefs");
  o.preserveExif = !sktool::Flag(args, "--no-exif");
  std::string dest;
  if (!sktool::Option(args, "--dest", dest)) dest = kExtractToSource;
  // Checked before the job starts, so a selection without candidates ends with the message and
  // exit code 1.
  if (!ExtractPreviewsHasCandidates(&KIVPrefs::Of(SettingsStore::Current()), session.sheet.Ref())) {
    std::printf("message: %s\n", kNoExtractablePreviews);
    return 1;
  }
  return RunExtractPreviews(SettingsStore::Current(), session.sheet.Ref(), dest, o) == 0 ? 0 : 1;
}

int Dng(const sktool::Args& args, Session& session) {
  ConvertRawToDngOptions o;
  // Option fills o.converter first and CanConvert then judges it, so the order of the two tests
  // matters.
  if (!sktool::Option(args, "--converter", o.converter) || !o.CanConvert())
    return sktool::Fail("dng needs --converter PATH");
  std::string dest;
  // The source folder is the target exactly when --dest is not given; dest is then passed on as it
  // was created.
  o.toSourceFolder = !sktool::Option(args, "--dest", dest);
  o.compressed = !sktool::Flag(args, "--no-compressed");
  o.linear = sktool::Flag(args, "--linear");
  o.embedOriginal = sktool::Flag(args, "--embed");
  o.largePreview = !sktool::Flag(args, "--medium");
  // The job reports success by returning something empty, which becomes exit code 0.
  return RunConvertRawToDng(SettingsStore::Current(), session.sheet.Ref(), o, dest).empty() ? 0 : 1;
}

// One row of the dispatch table. The withValue list names the options followed by a value, so that
// Positional does not take that value for a photo. An option that a tool reads through Option
// belongs in this list: without "--dest" there, the folder after it would be counted as a FILE.
struct BatchTool {
  const char* name;
  int (*run)(const sktool::Args& args, Session& session);
  std::vector<std::string> withValue;
};

const BatchTool kTools[] = {
    {"adjust-times", &AdjustTimes, {"--years", "--months", "--days", "--hours", "--minutes", "--seconds"}},
    {"rotate", &Rotate, {}},
    {"extract-previews", &Extract, {"--dest"}},
    {"dng", &Dng, {"--converter", "--dest"}},
};

}  // namespace

// The capture-time and raw tools of "batch"; *known false when TOOL is none of them.
int RunCaptureAndRawBatchTool(const sktool::Args& args, bool* known) {
  *known = false;
  if (args.empty()) return 1;
  for (const BatchTool& tool : kTools) {
    if (args[0] != tool.name) continue;
    *known = true;
    // The tool name is dropped so that it is not taken for a photo. The tool itself gets rest,
    // because it still has to read its options; the photos reach it through the session.
    const sktool::Args rest(args.begin() + 1, args.end());
    const sktool::Args files = sktool::Positional(rest, tool.withValue);
    if (files.empty()) return sktool::Fail(std::string("batch ") + tool.name + " needs at least one FILE");
    Session session;
    std::string error;
    if (!session.Open(files, error)) return sktool::Fail(error);
    return tool.run(rest, session);
  }
  // No row matched. *known is still false, which lets the caller tell this 1 from the failure of a
  // tool that ran.
  return 1;
}
