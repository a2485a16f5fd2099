// The logic of the Import GPS Coordinates window, free of any widget: the log list
// and the track, the photo list and its matches, the settle countdown that
// recalculates two seconds after the last change, the map scripts (track, pins),
// the labels, and OK. The window feeds it its controls' values and shows what it
// answers. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GPS/GPSLogReader.h"
#include "GPS/ImportGPSCoordinates.h"

class CSKDoc;

inline constexpr char kGPSLoadLogsText[] =
    "Load one or more GPS log files in GPX or NMEA formats, then click the Plot GPS Logs button.";
inline constexpr char kGPSSettleText[] = "Will calculate matches when changes to settings settle...";
inline constexpr char kGPSCalculatingText[] = "Calculating matches...";
inline constexpr int kGPSSettleTicks = 20;

// Seconds between two plotted fixes for the granularity index; -1 plots nothing.
int GPSPlotSpacing(int granularity);
// The track script: the earliest fix, then each fix at least the spacing after the
// last one taken; the line; the view on the first fix. Empty when nothing is plotted.
std::string GPSPlotScript(const GPSTrack& track, int granularity);
// The pins of one photo: red the match, blue the photo's own position.
std::string GPSOverlayScript(const GPSMatch& match, const GPSOwnPosition& own);

class ImportGPSCoordinatesDialog {
 public:
  using ScriptRunner = std::function<void(const std::string&)>;
  using SettingsReader = std::function<GPSMatchSettings()>;

  ImportGPSCoordinatesDialog(CSKDoc* document, std::vector<uint32_t> cells, ScriptRunner runScript,
                             SettingsReader settings);

  void SetConverter(const std::string& path) { m_converter = path; }
  void AddLog(const std::string& path) { m_logPaths.push_back(path); }
  void RemoveLog(size_t index);
  const std::vector<std::string>& LogPaths() const { return m_logPaths; }
  // Plot GPS Logs: reads every log, draws the track, recalculates.
  void Plot(int granularity);
  // Settings changed: matches follow after the countdown.
  void RestartCountdown() { m_settleCountdown = kGPSSettleTicks; }
  int Countdown() const { return m_settleCountdown; }
  // One 100 ms tick of the window's timer.
  void Tick();
  void Recalculate();
  // The page said "load_complete".
  void OnPageLoaded();
  bool PageLoaded() const { return m_pageLoaded; }
  void UpdateOverlays();
  // The current photo and the steps through the list.
  size_t CurrentIndex() const { return m_index; }
  void SetCurrentIndex(size_t index);
  size_t PhotoCount() const { return m_cells.size(); }
  const std::vector<uint32_t>& Cells() const { return m_cells; }
  // The contact sheet sorted or refreshed: the photos selected now, none matched
  // yet, the current index kept on the list; the countdown restarts. False when no
  // photo is left (the window then closes).
  bool SetPhotoList(std::vector<uint32_t> cells);
  // Re-matches the current photo at once (after a time step).
  void RematchCurrent();
  // Days and hours from the first photo and the earliest fix; false without a track.
  bool AutoOffset(int* days, int* hours);
  // Null when OK may import; else the alert's text.
  const char* Refusal() const { return GPSImportRefusal(m_logPaths.size(), m_matches); }
  // Writes the matches behind the progress window (or directly without one).
  int Import(bool overwrite, bool withProgressWindow);
  // After Import: the matched photos that did not take their fix, and the words
  // that name each with its reason ("" when every one took it).
  const std::vector<GPSRefusal>& ImportRefusals() const { return m_importRefusals; }
  std::string ImportReport() const;

  const GPSTrack& Track() const { return m_track; }
  const std::vector<GPSMatch>& Matches() const { return m_matches; }
  const std::string& MatchesLabel() const { return m_matchesLabel; }
  const std::string& LogStatus() const { return m_logStatus; }
  // The photo's own position (none without image information).
  GPSOwnPosition OwnPosition(size_t index) const;

 private:
  void ResetMatches();

  CSKDoc* m_document;
  std::vector<uint32_t> m_cells;
  ScriptRunner m_runScript;
  SettingsReader m_settings;
  std::string m_converter;
  std::vector<std::string> m_logPaths;
  GPSTrack m_track;
  std::vector<GPSMatch> m_matches;
  std::vector<GPSRefusal> m_importRefusals;
  size_t m_importTried = 0;
  size_t m_index = 0;
  int m_settleCountdown = -1;
  bool m_pageLoaded = false;
  std::string m_matchesLabel = kGPSLoadLogsText;
  std::string m_logStatus = "Log status:";
};
