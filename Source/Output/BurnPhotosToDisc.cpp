/*
 * Carries a selection of photos over as many discs as it needs. LayoutDisc plans the next disc
 * from the first photo still to burn, and DiscBurned moves the run past the planned photos once
 * the caller has written them. Statistics can be asked between discs and measures with the same
 * file tree rules as the layout. BurnFirstDisc runs layout, burn and confirmation once for a
 * caller without the dialog.
 */
#include "Output/BurnPhotosToDisc.h"

#include <cmath>
#include <cstdio>

#include "Foundation/PathUtils.h"
#include "Records/KIVPrefs.h"
#include "Variables/ExpandVariables.h"

namespace BurnMath {

// Rounds up, so a disc that is only started counts as a whole one: 700 MB / 699.826 is just above
// 1 and needs 2 CDs, while 0 MB needs none.
int CDsFor(double megaBytes) { return static_cast<int>(std::ceil(megaBytes / 699.826171875)); }
int DVDsFor(double megaBytes) { return static_cast<int>(std::ceil(megaBytes / 4485.0625)); }

std::string FormatStatistics(const BurnStatistics& s) {
  char text[512];
  std::snprintf(text, sizeof text,
                "%d photos selected, %.1f MB: %d CD-R (80 min) or %d DVD-R.\n%d photos still to burn, %.1f MB.",
                s.totalPhotos, s.totalMegaBytes, s.cds, s.dvds, s.remainingPhotos, s.remainingMegaBytes);
  return text;
}

}  // namespace BurnMath

std::string BuildDiscName(KIVPrefs* prefs, const std::string& nameTemplate, CSequence* sequence, bool advance) {
  std::string name = nameTemplate;
  // Expansion comes before the clean-up because the values put in for variables can hold
  // characters that a file name must not.
  ExpandVariablesForImage(prefs, sequence, nullptr, nullptr, advance, true, false, false, nullptr, true, name);
  PathUtils::MakeLegalFileName(name, '_');
  return name;
}

BurnDiscRun::BurnDiscRun(std::vector<uint32_t> selectedPhotos, std::unique_ptr<BurnPhotoSource> source)
    : m_selected(std::move(selectedPhotos)), m_source(std::move(source)) {}

BurnStatistics BurnDiscRun::Statistics(const BurnOptions& options) {
  GenerateFileTree tree(m_selected, *m_source, m_numDiscsBurned == 0);
  auto megaBytes = [&](uint32_t from) {
    uint64_t bytes = 0;
    for (uint32_t i = from; i < m_selected.size(); ++i) {
      std::vector<std::string> paths;
      bytes += tree.CollectItemFiles(i, options.rawPlusJpegOption, options.includeSoundFiles, paths);
    }
    return static_cast<double>(bytes) / 1048576.0;
  };
  // Until a disc is burned the total is measured on each call, as the options may have changed
  // since the last one. After that the measured total is kept, and only the remaining part is
  // summed anew.
  if (m_numDiscsBurned == 0 || !m_haveTotals) {
    m_totalMegaBytes = megaBytes(0);
    m_haveTotals = true;
  }
  BurnStatistics s;
  s.totalPhotos = static_cast<int>(m_selected.size());
  s.totalMegaBytes = m_totalMegaBytes;
  s.cds = BurnMath::CDsFor(m_totalMegaBytes);
  s.dvds = BurnMath::DVDsFor(m_totalMegaBytes);
  s.remainingPhotos = static_cast<int>(m_selected.size() - std::min<size_t>(m_cellIndex, m_selected.size()));
  s.remainingMegaBytes = m_cellIndex == 0 ? m_totalMegaBytes : megaBytes(m_cellIndex);
  return s;
}

bool BurnDiscRun::LayoutDisc(uint64_t capacity, const BurnOptions& options, BurnFileTree& tree,
                             std::string& message) {
  GenerateFileTree layout(m_selected, *m_source, m_numDiscsBurned == 0);
  // placedAny is needed beside the tree, which may hold other files although no photo found room.
  bool placedAny = false;
  if (!layout.GenerateDisc(m_cellIndex, capacity, options.parentLevels, options.rawPlusJpegOption,
                           options.includeSoundFiles, m_endingIndex, &placedAny)) {
    message = kBurnTreeFailed;
    return false;
  }
  // The caller's tree is replaced here, before the last two checks, so it must be used only when
  // the method returns true.
  tree = layout.Tree();
  if (tree.empty()) {
    message = kBurnTooSmall;
    return false;
  }
  // A photo that fits on no disc must not pass for burned.
  if (!placedAny && PhotosRemain()) {
    const std::string name = PathUtils::GetLastPathComponent(m_source->PhotoFiles(m_selected[m_cellIndex]).path);
    char text[1200];
    std::snprintf(text, sizeof text, kBurnPhotoTooLarge, name.c_str());
    message = text;
    return false;
  }
  return true;
}

void BurnDiscRun::DiscBurned() {
  // m_endingIndex is the last photo of the latest layout: after photos 0 to 41 the next disc
  // starts at 42. Call this once for each burned disc, after a successful LayoutDisc; a second
  // call would keep the index but count the disc twice.
  m_cellIndex = m_endingIndex + 1;
  ++m_numDiscsBurned;
}

bool BurnFirstDisc(BurnDiscRun& run, const BurnOptions& options, const BurnDevice& device,
                   const std::string& discName, bool verify, std::string& message) {
  const uint64_t capacity = DiscBurn::CapacityForFreeBlocks(DiscBurn::FreeBlocks(device));
  BurnFileTree tree;
  if (!run.LayoutDisc(capacity, options, tree, message)) return false;
  DiscBurn::Burn burn;
  // A failed burn returns before DiscBurned, so the run still stands at the same photo and the
  // disc can be laid out again.
  if (!burn.Start(tree, device, discName, verify) || !burn.Wait(600)) {
    message = kBurnFailed;
    return false;
  }
  run.DiscBurned();
  return true;
}
