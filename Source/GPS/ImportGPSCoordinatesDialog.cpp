/*
 * Matches a list of photos to a loaded GPS track and turns the result into map scripts, labels and
 * position writes. Plot fills m_track from the log paths; Recalculate then fills m_matches from
 * the cells, the track and whatever the settings reader answers at that moment, and Import hands
 * those records to a worker. m_matches runs parallel to m_cells and is read with the same index,
 * so the two must change together. Changed settings wait for a countdown that Tick runs down, and
 * UpdateOverlays sends nothing before OnPageLoaded.
 */
#include "GPS/ImportGPSCoordinatesDialog.h"

#include <cstdio>

#include "Document/CSKDoc.h"
#include "Document/SKDocAccess.h"
#include "Foundation/CNumericLocale.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/ThreadedWorker.h"
#include "GPS/GPSMatching.h"
#include "KIV/KIVGPS.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Variables/ExpandVariables.h"

namespace {

std::string Printf(const char* format, double a, double b) {
  // The C library's %f follows the numeric locale, and a decimal comma would read as another
  // argument separator in the script, so this object must live until snprintf is done.
  CNumericLocale c;
  char text[256];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

std::string DateAndTime(const VTDateTime& t, bool date) {
  std::string text;
  if (date) FormatDateByCallback(t, text);
  else FormatTimeByCallback(t, text);
  return text;
}

}  // namespace

int GPSPlotSpacing(int granularity) {
  // Index 0 and any value outside 1 to 6 fall to one second, so an unknown index still draws the
  // track; only index 1 suppresses it.
  switch (granularity) {
    case 1: return -1;
    case 2: return 5;
    case 3: return 10;
    case 4: return 15;
    case 5: return 30;
    case 6: return 60;
    default: return 1;
  }
}

std::string GPSPlotScript(const GPSTrack& track, int granularity) {
  const int spacing = GPSPlotSpacing(granularity);
  if (spacing < 0 || track.ordered.empty()) return "";
  CNumericLocale c;
  std::string script;
  int index = 0;
  int64_t last = 0;
  const GPSCoordinate* first = nullptr;
  for (const GPSCoordinate& fix : track.ordered) {
    const int64_t t = GPSSecondsUTC(fix.time);
    // The gap is measured from the last fix taken, not from a fixed grid: with a spacing of 10,
    // fixes at 0, 4, 10, 15 and 21 seconds give points at 0, 10 and 21. The pointer test lets the
    // first fix through, as last holds no time yet.
    if (first && t < last + spacing) continue;
    if (!first) first = &fix;
    last = t;
    char line[128];
    std::snprintf(line, sizeof line, "addPolylinePoint(%d, %f, %f);\n", index++, double(fix.latitude),
                  double(fix.longitude));
    script += line;
  }
  script += "addPolylineToMap();\n";
  script += Printf("showCoordinate(%f, %f)", double(first->latitude), double(first->longitude));
  return script;
}

std::string GPSOverlayScript(const GPSMatch& match, const GPSOwnPosition& own) {
  // Old pins go first, so a photo with neither position leaves the map bare. The third argument is
  // true for just one pin: the match when there is one, else the photo's own position.
  std::string script = "removeGPSOverlays();";
  if (!match.noMatch) script += Printf("\naddGPSOverlay(%f, %f, true);", double(match.latitude), double(match.longitude));
  if (own.has)
    script += Printf(match.noMatch ? "\naddAlternateGPSOverlay(%f, %f, true);" : "\naddAlternateGPSOverlay(%f, %f, false);",
                     double(own.latitude), double(own.longitude));
  return script;
}

ImportGPSCoordinatesDialog::ImportGPSCoordinatesDialog(CSKDoc* document, std::vector<uint32_t> cells,
                                                       ScriptRunner runScript, SettingsReader settings)
    : m_document(document), m_cells(std::move(cells)), m_runScript(std::move(runScript)),
      m_settings(std::move(settings)), m_converter(GPSConverterPath()) {
  ResetMatches();
}

void ImportGPSCoordinatesDialog::ResetMatches() { m_matches.assign(m_cells.size(), GPSMatch()); }

void ImportGPSCoordinatesDialog::RemoveLog(size_t index) {
  if (index < m_logPaths.size()) m_logPaths.erase(m_logPaths.begin() + long(index));
}

GPSOwnPosition ImportGPSCoordinatesDialog::OwnPosition(size_t index) const {
  GPSOwnPosition own;
  if (index >= m_cells.size()) return own;
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(&KIVPrefs::GetGlobalKIVPrefs(), m_document, m_cells[index], info);
  if (!info || !KIVHasGPSInfo(info.get())) return own;
  own.has = true;
  own.latitude = info->GetGPSInfo()->latitude;
  own.longitude = info->GetGPSInfo()->longitude;
  own.altitude = info->GetGPSInfo()->altitude;
  own.speed = info->GetGPSInfo()->speed;
  return own;
}

void ImportGPSCoordinatesDialog::Plot(int granularity) {
  m_logStatus = "Loading log(s)...";
  std::string failed;
  // A failed log ends the command before any script or recalculation, so the earlier matches and
  // their label stay.
  if (!LoadGPSLogs(m_logPaths, m_converter, m_track, &failed)) {
    char text[4200];
    std::snprintf(text, sizeof text, "Error processing '%s'", failed.c_str());
    AppUtils::MessageBoxFromAnyThread(text, MB_OK, 0);
    m_logStatus = "Log status: parse error.";
    return;
  }
  if (!m_track.points.empty()) {
    // With nothing to draw, the status, the matches and the overlays below still follow from the
    // loaded fixes.
    if (GPSPlotSpacing(granularity) >= 0) {
      m_logStatus = "Plotting GPS Coordinates...";
      if (m_pageLoaded && m_runScript) m_runScript(GPSPlotScript(m_track, granularity));
    }
    const VTDateTime& a = m_track.points.front().time;
    const VTDateTime& b = m_track.points.back().time;
    m_logStatus = "Log status: logs loaded.  First GPS coordinate date and time is " + DateAndTime(a, true) + " at " +
                  DateAndTime(a, false) + ".  Last date and time is " + DateAndTime(b, true) + " at " +
                  DateAndTime(b, false) + ".";
  }
  Recalculate();
  UpdateOverlays();
}

void ImportGPSCoordinatesDialog::Recalculate() {
  const int count = RecalculateMatches(m_document, m_cells, m_track, m_settings(), m_matches);
  m_matchesLabel = GPSMatchesLabel(count, int(m_cells.size()));
}

void ImportGPSCoordinatesDialog::Tick() {
  // A countdown restarted before any track is loaded stays where it is and starts to run once
  // there are points.
  if (m_track.points.empty() || m_settleCountdown <= 0) return;
  if (m_settleCountdown == kGPSSettleTicks) m_matchesLabel = kGPSSettleText;
  // From 20, the twentieth tick reaches 0 and recalculates; -1 then marks the countdown idle. A
  // restart in between begins again at 20, so a run of quick changes costs one calculation.
  if (--m_settleCountdown == 0) {
    m_matchesLabel = kGPSCalculatingText;
    Recalculate();
    m_settleCountdown = -1;
    UpdateOverlays();
  }
}

void ImportGPSCoordinatesDialog::OnPageLoaded() {
  m_pageLoaded = true;
  for (size_t i = 0; i < m_cells.size(); ++i) {
    const GPSOwnPosition own = OwnPosition(i);
    if (!own.has) continue;
    if (m_runScript)
      m_runScript(Printf("addAlternateGPSOverlay(%f, %f, true);", double(own.latitude), double(own.longitude)));
    break;
  }
}

void ImportGPSCoordinatesDialog::UpdateOverlays() {
  if (!m_pageLoaded || m_index >= m_cells.size() || !m_runScript) return;
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(&KIVPrefs::GetGlobalKIVPrefs(), m_document, m_cells[m_index], info);
  if (!info) return;
  m_runScript(GPSOverlayScript(m_matches[m_index], OwnPosition(m_index)));
}

void ImportGPSCoordinatesDialog::SetCurrentIndex(size_t index) {
  if (m_cells.empty()) return;
  // Too large an index lands on the last photo: 7 in a list of 3 becomes 2.
  m_index = index < m_cells.size() ? index : m_cells.size() - 1;
  UpdateOverlays();
}

bool ImportGPSCoordinatesDialog::SetPhotoList(std::vector<uint32_t> cells) {
  RestartCountdown();
  m_cells = std::move(cells);
  // Must follow the move, since it takes the count from m_cells; the old records belong to the old
  // list.
  ResetMatches();
  if (m_cells.empty()) {
    m_index = 0;
    return false;
  }
  if (m_index >= m_cells.size()) m_index = m_cells.size() - 1;
  UpdateOverlays();
  return true;
}

void ImportGPSCoordinatesDialog::RematchCurrent() {
  if (m_index >= m_cells.size()) return;
  GPSMatch m;
  MatchPhoto(m_document, m_cells[m_index], m_track, m_settings(), m);
  m_matches[m_index] = m;
  UpdateOverlays();
}

bool ImportGPSCoordinatesDialog::AutoOffset(int* days, int* hours) {
  if (m_track.ordered.empty() || m_cells.empty()) return false;
  VTDateTime capture;
  SKDoc_ItemCaptureTime(&KIVPrefs::GetGlobalKIVPrefs(), m_document, m_cells[0], &capture);
  // Works from the first photo and the earliest fix alone. The answers go to the caller, and the
  // countdown leaves time to set the controls before m_settings is read again.
  AutoCalcGMTOffset(capture, m_track.ordered.begin()->time, days, hours);
  RestartCountdown();
  return true;
}

int ImportGPSCoordinatesDialog::Import(bool overwrite, bool withProgressWindow) {
  ImportGPSCoordinatesWorker worker(m_document, m_cells, m_matches, overwrite);
  int result = 0;
  if (withProgressWindow) {
    result = RunThreadedWorker(nullptr, m_document, &worker, 0);
  } else {
    while (!worker.IsDone()) worker.DoWork();
  }
  m_importRefusals = worker.Refusals();
  // Counts all matched records, also those the worker kept because overwrite was off; ImportReport
  // uses it as the total.
  m_importTried = 0;
  for (const GPSMatch& match : m_matches)
    if (!match.noMatch) ++m_importTried;
  return result;
}

std::string ImportGPSCoordinatesDialog::ImportReport() const {
  return GPSRefusalReport(m_document, m_importRefusals, m_importTried, true);
}
