/*
 * Matches a document's photos to a track and writes positions into them, either each photo's own
 * match or one position for all. RecalculateMatches builds the list that the import worker later
 * takes along with the same cells. Both workers handle one photo per DoWork call and collect what
 * could not be written as refusals, which GPSRefusalReport turns into text.
 */
#include "GPS/ImportGPSCoordinates.h"

#include <cstdio>
#include <exception>

#include "Cache/CCachedImage.h"
#include "Document/SKDocAccess.h"
#include "Foundation/SKLog.h"
#include "KIV/KIVGPS.h"
#include "Records/KIVImageInfo.h"
#include "KIV/Formats/KIVInPlaceEdits.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"

namespace {

GPSOwnPosition OwnPosition(KIVImageInfoRec* info) {
  GPSOwnPosition own;
  if (!KIVHasGPSInfo(info)) return own;
  const KIVGPSInfo* gps = info->GetGPSInfo();
  own.has = true;
  own.latitude = gps->latitude;
  own.longitude = gps->longitude;
  own.altitude = gps->altitude;
  own.speed = gps->speed;
  return own;
}

// Advances the count however the step ends, so a photo that throws is not retried.
struct Advance {
  size_t& next;
  ~Advance() { ++next; }
};

// An empty job counts as complete, which also avoids dividing by zero. The fraction is cut off, so
// 2 of 3 gives 66.
int Percent(size_t done, size_t total) { return total ? int(double(done) / double(total) * 100.0) : 100; }

}  // namespace

// Resets out first, so a photo whose image information is missing is left as noMatch. The photo's
// present position goes along because the settings may prefer it to the track's.
bool MatchPhoto(CSKDoc* document, uint32_t cell, const GPSTrack& track, const GPSMatchSettings& settings,
                GPSMatch& out) {
  out = GPSMatch();
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(&prefs, document, cell, info);
  if (!info) return false;
  const GPSOwnPosition own = OwnPosition(info.get());
  VTDateTime capture;
  SKDoc_ItemCaptureTime(&prefs, document, cell, &capture);
  return MatchPhotoTime(track, capture, settings, own, out);
}

int RecalculateMatches(CSKDoc* document, const std::vector<uint32_t>& cells, const GPSTrack& track,
                       const GPSMatchSettings& settings, std::vector<GPSMatch>& matches) {
  matches.clear();
  int count = 0;
  for (uint32_t cell : cells) {
    GPSMatch m;
    if (MatchPhoto(document, cell, track, settings, m)) ++count;
    // Pushed for failures too: matches must stay parallel to cells, as the import worker pairs
    // them by index.
    matches.push_back(m);
  }
  return count;
}

// The template is used as a printf format, so it must take two ints, the match count and then the
// photo count. Text beyond 511 bytes is cut off.
std::string GPSMatchesLabel(int count, int photos, const char* matchesTemplate) {
  if (count <= 0) return kGPSNoMatchesText;
  char text[512];
  std::snprintf(text, sizeof text, matchesTemplate, count, photos);
  return text;
}

// Null means the import may go ahead. Missing logs are reported before missing matches, and a
// single match is enough.
const char* GPSImportRefusal(size_t logCount, const std::vector<GPSMatch>& matches) {
  if (logCount == 0) return kGPSNoLogsText;
  for (const GPSMatch& m : matches)
    if (!m.noMatch) return nullptr;
  return kGPSNoImportMatchesText;
}

// The document is held by plain pointer and must outlive the worker; cells and matches are the
// worker's own copies.
ImportGPSCoordinatesWorker::ImportGPSCoordinatesWorker(CSKDoc* document, std::vector<uint32_t> cells,
                                                       std::vector<GPSMatch> matches, bool overwrite)
    : m_document(document), m_cells(std::move(cells)), m_matches(std::move(matches)), m_overwrite(overwrite) {}

// A photo ends up as written, kept or refused; one without a match is passed over and counted
// nowhere.
void ImportGPSCoordinatesWorker::WriteOne(size_t index) {
  const uint32_t cell = m_cells[index];
  if (index >= m_matches.size() || m_matches[index].noMatch) return;
  // Stays at this value when something below throws, so the photo is still recorded as a refusal.
  int status = kKIVException;
  try {
    KIVPrefs own;
    if (SKDoc_ItemIsAProxy(&own, m_document, cell)) {
      m_refusals.push_back({cell, kKIVUnsupportedFile});
      return;
    }
    KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
    SKDocImageInfoPtr info;
    SKDoc_ItemImageInfoPtr(&prefs, m_document, cell, info);
    if (!info) {
      m_refusals.push_back({cell, kKIVInfoNotRead});
      return;
    }
    // With overwriting off, MatchPhotoTime has already put the photo's own position into the
    // match, so the file is left untouched and counted as kept, not refused.
    if (KIVHasGPSInfo(info.get()) && !m_overwrite) {
      ++m_kept;
      return;
    }
    const GPSMatch& m = m_matches[index];
    // Altitude and speed are marked present even when they are 0. The time written is the photo's
    // UTC time from the match, not that of the fix.
    CCachedImageGPSValues values;
    values.latitude = m.latitude;
    values.longitude = m.longitude;
    values.hasAltitude = true;
    values.altitude = m.altitude;
    values.hasSpeed = true;
    values.speedKnots = m.speed;
    values.hasTime = true;
    values.time = m.time;
    status = SKDoc_SetItemGPSInfo(&prefs, m_document, cell, values);
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in ImportGPSCoordinatesWorker->DoWork:");
    SKLog("Exception description: %s", e.what());
  } catch (...) {
    SKLog("Unexpected exception in ImportGPSCoordinatesWorker->DoWork:");
  }
  if (status == 0)
    ++m_written;
  else
    m_refusals.push_back({cell, status});
}

bool ImportGPSCoordinatesWorker::DoWork() {
  if (IsDone()) return true;
  // Its destructor runs after WriteOne has returned or thrown, so m_next still names the current
  // photo during the write.
  Advance advance{m_next};
  WriteOne(m_next);
  return true;
}

int ImportGPSCoordinatesWorker::GetPercentComplete() { return Percent(m_next, m_cells.size()); }

void ImportGPSCoordinatesWorker::GetProgressMessage(std::string& message) {
  char text[128];
  std::snprintf(text, sizeof text, "Setting GPS Coordinates on %lu of %lu photos...", (unsigned long)m_next,
                (unsigned long)m_cells.size());
  message = text;
}

// Sets just latitude and longitude; the other values keep their defaults, unlike in the import.
int ApplyGPSPosition(CSKDoc* document, uint32_t cell, double latitude, double longitude) {
  CCachedImageGPSValues values;
  values.latitude = latitude;
  values.longitude = longitude;
  return SKDoc_SetItemGPSInfo(&KIVPrefs::GetGlobalKIVPrefs(), document, cell, values);
}

std::string GPSRefusalText(CSKDoc* document, const GPSRefusal& refusal) {
  std::string name = SKDoc_ItemName(document, refusal.cell);
  // Both workers give proxies this status, and it is answered without reading the image
  // information.
  if (refusal.status == kKIVUnsupportedFile) return name + ": the program cannot read this kind of file";
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(&KIVPrefs::GetGlobalKIVPrefs(), document, refusal.cell, info);
  return name + ": " + KIVGPSRefusalText(info.get(), refusal.status);
}

// Gives "" when nothing was refused. Otherwise a heading such as "GPS coordinates were not written
// into 2 of 5 matched photos:" is followed by one line per refusal; tried decides between "photo"
// and "photos".
std::string GPSRefusalReport(CSKDoc* document, const std::vector<GPSRefusal>& refusals, size_t tried,
                             bool matched) {
  if (refusals.empty()) return "";
  std::string text = "GPS coordinates were not written into " + std::to_string(refusals.size()) + " of " +
                     std::to_string(tried) + (matched ? " matched" : "") + (tried == 1 ? " photo:" : " photos:");
  for (const GPSRefusal& refusal : refusals) text += "\n" + GPSRefusalText(document, refusal);
  return text;
}

ApplyGPSCoordinatesWorker::ApplyGPSCoordinatesWorker(CSKDoc* document, std::vector<uint32_t> cells, double latitude,
                                                     double longitude)
    : m_document(document), m_cells(std::move(cells)), m_latitude(latitude), m_longitude(longitude) {}

// Unlike the import, this does not look for a position the photo already holds. Proxies are
// refused before any write is attempted, and a standard exception leaves status at kKIVException,
// so it lands among the refusals.
bool ApplyGPSCoordinatesWorker::DoWork() {
  if (IsDone()) return true;
  Advance advance{m_next};
  const uint32_t cell = m_cells[m_next];
  int status = kKIVException;
  try {
    KIVPrefs own;
    status = SKDoc_ItemIsAProxy(&own, m_document, cell) ? kKIVUnsupportedFile
                                                        : ApplyGPSPosition(m_document, cell, m_latitude, m_longitude);
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in ApplyGPSCoordinatesWorker->DoWork:");
    SKLog("Exception description: %s", e.what());
  }
  if (status == 0)
    ++m_written;
  else
    m_refusals.push_back({cell, status});
  return true;
}

int ApplyGPSCoordinatesWorker::GetPercentComplete() { return Percent(m_next, m_cells.size()); }

void ApplyGPSCoordinatesWorker::GetProgressMessage(std::string& message) {
  char text[128];
  // The casts make the arguments fit %lu where size_t is another type. m_next counts finished
  // photos, so the text starts at 0.
  std::snprintf(text, sizeof text, "Setting GPS Coordinates on %lu of %lu", (unsigned long)m_next,
                (unsigned long)m_cells.size());
  message = text;
}
