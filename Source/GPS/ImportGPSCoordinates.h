// The document side of the GPS commands: matching the photos of a contact sheet to
// a track, the matches label, and the two workers that write positions into photos
// (the matched ones of an import, one position into every photo of a list).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/ThreadedWorker.h"
#include "GPS/GPSMatching.h"

class CSKDoc;

inline constexpr char kGPSNoMatchesText[] =
    "No matches.  Set the GMT Offset Hour to the local time zone of your camera to match GPS log times.";
inline constexpr char kGPSMatchesTemplate[] = "%d of %d photos matched";
inline constexpr char kGPSNoLogsText[] = "You must load at least one GPS log in order to import GPS coordinates.";
inline constexpr char kGPSNoImportMatchesText[] =
    "No GPS matches.  Adjust the offsets to get matches between your images and coordinates in your log(s).";

// The match of one photo of the document; no match without image information.
bool MatchPhoto(CSKDoc* document, uint32_t cell, const GPSTrack& track, const GPSMatchSettings& settings,
                GPSMatch& out);
// One record per cell; answers how many matched.
int RecalculateMatches(CSKDoc* document, const std::vector<uint32_t>& cells, const GPSTrack& track,
                       const GPSMatchSettings& settings, std::vector<GPSMatch>& matches);
// The label: the template with the count and the number of photos, or the no-matches text.
std::string GPSMatchesLabel(int count, int photos, const char* matchesTemplate = kGPSMatchesTemplate);
// Null when OK may import; else the alert's text.
const char* GPSImportRefusal(size_t logCount, const std::vector<GPSMatch>& matches);

// A photo that did not take its position, and the image library's reason.
struct GPSRefusal {
  uint32_t cell;
  int status;
};

// Writes the matched records: position, altitude, speed and GPS time. Photos holding
// a position while overwrite is off are left alone (counted as kept). A matched photo
// that does not take its fix (a placeholder, a file without a place for GPS, a step
// that throws) is counted as a refusal with the library's reason.
class ImportGPSCoordinatesWorker : public CWorker {
 public:
  ImportGPSCoordinatesWorker(CSKDoc* document, std::vector<uint32_t> cells, std::vector<GPSMatch> matches,
                             bool overwrite);
  bool DoWork() override;
  bool IsDone() override { return m_next >= m_cells.size(); }
  int GetPercentComplete() override;
  void GetProgressMessage(std::string& message) override;
  size_t Written() const { return m_written; }
  size_t Kept() const { return m_kept; }
  const std::vector<GPSRefusal>& Refusals() const { return m_refusals; }

 private:
  void WriteOne(size_t index);
  CSKDoc* m_document;
  std::vector<uint32_t> m_cells;
  std::vector<GPSMatch> m_matches;
  bool m_overwrite;
  size_t m_next = 0;
  size_t m_written = 0;
  size_t m_kept = 0;
  std::vector<GPSRefusal> m_refusals;
};

// Writes one latitude and longitude (no altitude, speed or time) into each photo.
// Placeholders of unsupported files and photos that refuse are counted as refusals.
class ApplyGPSCoordinatesWorker : public CWorker {
 public:
  ApplyGPSCoordinatesWorker(CSKDoc* document, std::vector<uint32_t> cells, double latitude, double longitude);
  bool DoWork() override;
  bool IsDone() override { return m_next >= m_cells.size(); }
  int GetPercentComplete() override;
  void GetProgressMessage(std::string& message) override;
  size_t Written() const { return m_written; }
  const std::vector<GPSRefusal>& Refusals() const { return m_refusals; }

 private:
  CSKDoc* m_document;
  std::vector<uint32_t> m_cells;
  double m_latitude, m_longitude;
  size_t m_next = 0;
  size_t m_written = 0;
  std::vector<GPSRefusal> m_refusals;
};

// The position of one photo, as Apply writes it: 0 written, else the library's reason.
int ApplyGPSPosition(CSKDoc* document, uint32_t cell, double latitude, double longitude);
// Why a photo did not take a position, in words: the file's name and the reason.
std::string GPSRefusalText(CSKDoc* document, const GPSRefusal& refusal);
// What a window says after a write in which photos refused: how many of how many
// took nothing ("matched photos" after an import), then each refused photo with
// its reason, a line each. "" when none refused.
std::string GPSRefusalReport(CSKDoc* document, const std::vector<GPSRefusal>& refusals, size_t tried,
                             bool matched = false);
