// The portable half of Burn to Disc: the run over the selection disc after disc,
// the size statistics, the disc name and the set-up of one disc (layout and its
// messages). The window (options, drive set-up, progress) lives in Source_GTK.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Output/DiscBurn.h"
#include "Output/GenerateFileTree.h"

class CSequence;
class KIVPrefs;

inline constexpr const char* kBurnTitle = "Burn Photos to Disc";
inline constexpr const char* kBurnCompleted = "Burn Photos to Disc operation completed.";
inline constexpr const char* kBurnFailed = "An error occurred while burning a disc.";
inline constexpr const char* kBurnTreeFailed =
    "An error occurred setting up a disc: could not build a file system tree.";
inline constexpr const char* kBurnTooSmall =
    "An error occurred setting up a disc: disc capacity too small to fit a single photo and companion files.";
inline constexpr const char* kBurnPhotoTooLarge = "The photo \"%s\" does not fit on an empty disc and was not burned.";

struct BurnOptions {
  int rawPlusJpegOption = 0;  // 0 both, 1 the photo only, 2 the companion only
  bool includeSoundFiles = false;
  int parentLevels = 0;
};

struct BurnStatistics {
  int totalPhotos = 0;
  double totalMegaBytes = 0;
  int cds = 0;
  int dvds = 0;
  int remainingPhotos = 0;
  double remainingMegaBytes = 0;
};

namespace BurnMath {
// One 80-minute CD holds 699.826171875 MB, one DVD-R 4485.0625 MB.
int CDsFor(double megaBytes);
int DVDsFor(double megaBytes);
// The statistics text of the dialog.
std::string FormatStatistics(const BurnStatistics& statistics);
}  // namespace BurnMath

// The disc name for the template: expanded with the dialog's sequence (advanced
// when asked and used), then made a legal file name with "_".
std::string BuildDiscName(KIVPrefs* prefs, const std::string& nameTemplate, CSequence* sequence, bool advance);

class BurnDiscRun {
 public:
  BurnDiscRun(std::vector<uint32_t> selectedPhotos, std::unique_ptr<BurnPhotoSource> source);

  // Sums the disc cost of the photos: all of them (before the first disc) and those
  // still to burn.
  BurnStatistics Statistics(const BurnOptions& options);
  // Lays out the next disc into `tree`; false with the message to show.
  bool LayoutDisc(uint64_t capacity, const BurnOptions& options, BurnFileTree& tree, std::string& message);
  // The disc laid out last was burned.
  void DiscBurned();
  bool PhotosRemain() const { return m_cellIndex < m_selected.size(); }
  int DiscsBurned() const { return m_numDiscsBurned; }
  uint32_t CellIndex() const { return m_cellIndex; }
  const std::vector<uint32_t>& Selection() const { return m_selected; }

 private:
  std::vector<uint32_t> m_selected;
  std::unique_ptr<BurnPhotoSource> m_source;
  uint32_t m_cellIndex = 0;
  uint32_t m_endingIndex = 0;
  int m_numDiscsBurned = 0;
  bool m_haveTotals = false;
  double m_totalMegaBytes = 0;
};

// Lays out the first disc of the photos and writes it with the device through the
// same burn path as the window; false with the message (sktool burn-image).
bool BurnFirstDisc(BurnDiscRun& run, const BurnOptions& options, const BurnDevice& device,
                   const std::string& discName, bool verify, std::string& message);
