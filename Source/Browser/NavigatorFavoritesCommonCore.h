// The portable half of what the folder navigator and the favourites pane share:
// the colour-label table, the label names, display names of paths, the choice of
// drag operation for a drop onto a folder, and copying or moving the selection of
// the frontmost contact sheet into a folder.
//
// Threads: main thread only (the label names and the seam are plain globals).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Foundation/AppHandles.h"

class CProgressInfo;
class FileSysNode;

// One row of the colour-label table: a folder's label index 0-7 (0 none).
struct NavigatorLabelColor {
  int index;
  const char* defaultTitle;  // English, also the key of its localised title
  uint8_t red, green, blue;  // calibrated RGB; unused for index 0
};

// The eight labels by index: None, Gray, Green, Purple, Blue, Yellow, Red, Orange.
const NavigatorLabelColor& NavigatorLabelColorForIndex(int index);
// Order of the coloured items in the colour-label submenu (after "None").
const std::vector<int>& NavigatorLabelMenuOrder();
// The label's colour as red, green, blue in 0..1 (alpha is 1); black for 0 and for
// an index out of range.
void NavigatorLabelRGB(int index, double& red, double& green, double& blue);

// The desktop's names of the labels (index = label index). This platform keeps no
// such list, so it stays empty unless the desktop layer installs one; it is copied
// on first use and kept for the life of the process.
void SetNavigatorDesktopLabelNames(const std::vector<std::string>& names);
// The desktop's label name for the index, else the default text.
std::string LabelTextFromFinderForIndex(int index, const std::string& defaultText);

// The name the desktop shows for the path (GIO's display name); the last path
// component when GIO knows none, "/" for the root.
std::string NavigatorDisplayNameForPath(const std::string& path);
// True for a path on a mounted volume folder: "/Volumes/…" as well as the mount
// folders of removable media here ("/media/…", "/run/media/…", "/mnt/…").
bool NavigatorPathIsUnderVolumesFolder(const std::string& path);

// Drag operations (bit values of the drag mask): 0 none, 1 copy, 16 move.
inline constexpr unsigned kNavigatorDragNone = 0;
inline constexpr unsigned kNavigatorDragCopy = 1;
inline constexpr unsigned kNavigatorDragMove = 16;

// False when the destination cannot be examined or there are no paths; else true
// when at least one path can be examined and lies on the destination's device.
bool OperationMoveAllowedForPaths(const std::vector<std::string>& paths, const std::string& destinationPath);
// The drag operation for a mask, the same-volume answer and the keys held
// (Option = Alt, Command = Ctrl).
unsigned OperationForDragMask(unsigned mask, bool sameVolume, bool optionDown, bool commandDown);

// What copying the selection into a folder needs of the grid and of the Copy
// command, which live above this folder: a program service. The null one answers
// nothing.
class NavigatorCopySelectionSeam {
 public:
  virtual ~NavigatorCopySelectionSeam() = default;
  // The selected document cells in display order.
  virtual std::vector<uint32_t> SelectedCellsInSortedOrder(SheetViewHandle* /*view*/) { return {}; }
  // The Copy command's copy/move job over the cells, keeping the file names; null
  // when it cannot be made. The caller deletes it.
  virtual CProgressInfo* CreateCopyPhotosJob(DocumentHandle* /*document*/, bool /*move*/,
                                             const std::vector<uint32_t>& /*cells*/,
                                             const std::string& /*destinationFolder*/) {
    return nullptr;
  }
};
// The program's, or the null one.
NavigatorCopySelectionSeam& GetNavigatorCopySelectionSeam();

// Copies (or moves) the selected items of the frontmost contact sheet into the
// node's folder behind the job's progress window, then rescans every document.
// Nothing without a node, a frontmost sheet, its document or a job.
void CopyMoveSelectedItemsHere(const FileSysNode* node, bool doMoveOperation);

// The models act on a volume event 0.01 s after it, on the main context, so the
// mount is complete by then. Pending calls end with their owner.
class DelayedVolumeCalls {
 public:
  explicit DelayedVolumeCalls(std::function<void(bool mounted)> handler) : m_handler(std::move(handler)) {}
  ~DelayedVolumeCalls();
  DelayedVolumeCalls(const DelayedVolumeCalls&) = delete;
  DelayedVolumeCalls& operator=(const DelayedVolumeCalls&) = delete;
  void Schedule(bool mounted);
  size_t PendingCount() const { return m_pending.size(); }

 private:
  static int OnFire(void* data);
  std::function<void(bool)> m_handler;
  std::vector<unsigned> m_pending;
};
