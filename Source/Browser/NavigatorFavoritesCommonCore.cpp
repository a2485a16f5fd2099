/*
 * Holds the label table, drop rules and copy command that both folder panes use. Label names sit
 * in a process-wide list that the first install or the first lookup freezes, whichever comes
 * first. A drop is judged in two steps: the paths are compared with the destination by device, and
 * that answer joins the drag mask and keys to choose copy or move. The copy command goes from the
 * frontmost view to its document, its selected cells, a job, and finally a rescan. Volume events
 * are handed on by one-shot GLib timers that must not outlive their owner.
 */
#include "Browser/NavigatorFavoritesCommonCore.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "Document/FileSysNode.h"
#include "Foundation/AppUtils.h"
#include "Foundation/CProgressInfo.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/ThreadedWorker.h"

namespace {

const NavigatorLabelColor kLabels[8] = {
    {0, "None", 0, 0, 0},      {1, "Gray", 168, 168, 168},  {2, "Green", 174, 216, 65}, {3, "Purple", 194, 138, 217},
    {4, "Blue", 92, 160, 255}, {5, "Yellow", 235, 219, 65}, {6, "Red", 252, 99, 89},    {7, "Orange", 246, 170, 62},
};

std::vector<std::string>& DesktopLabelNames() {
  static std::vector<std::string> names;
  return names;
}
bool s_labelNamesCopied = false;

NavigatorCopySelectionSeam s_nullCopySeam;

}  // namespace

const NavigatorLabelColor& NavigatorLabelColorForIndex(int index) {
  if (index < 0 || index > 7) return kLabels[0];
  return kLabels[index];
}

const std::vector<int>& NavigatorLabelMenuOrder() {
  // These are table indexes, so the submenu reads Red, Orange, Yellow, Green, Blue, Purple, Gray.
  static const std::vector<int> order = {6, 7, 5, 2, 4, 3, 1};
  return order;
}

void NavigatorLabelRGB(int index, double& red, double& green, double& blue) {
  const NavigatorLabelColor& label = NavigatorLabelColorForIndex(index);
  red = label.red / 255.0;
  green = label.green / 255.0;
  blue = label.blue / 255.0;
}

void SetNavigatorDesktopLabelNames(const std::vector<std::string>& names) {
  // Like the desktop's list, the names are taken once and then kept.
  if (s_labelNamesCopied) return;
  DesktopLabelNames() = names;
  s_labelNamesCopied = true;
}

std::string LabelTextFromFinderForIndex(int index, const std::string& defaultText) {
  // A lookup closes the list too, even while it is still empty, so names installed after the first
  // lookup are ignored. Any installer has to run before a label text is asked for.
  s_labelNamesCopied = true;
  const std::vector<std::string>& names = DesktopLabelNames();
  // An empty name counts as missing and gives way to the default text.
  if (index >= 0 && static_cast<size_t>(index) < names.size() && !names[static_cast<size_t>(index)].empty())
    return names[static_cast<size_t>(index)];
  return defaultText;
}

std::string NavigatorDisplayNameForPath(const std::string& path) {
  if (path.empty()) return std::string();
  GFile* file = g_file_new_for_path(path.c_str());
  GFileInfo* info =
      g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_DISPLAY_NAME, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  std::string name;
  if (info) {
    const char* display = g_file_info_get_display_name(info);
    if (display) name = display;
    g_object_unref(info);
  }
  g_object_unref(file);
  // GIO gives no info for a path it can't query, such as a deleted folder, so the name then comes
  // from the path itself: "/a/b/" becomes "b".
  if (name.empty()) {
    const std::string trimmed = PathUtils::RemoveTrailingSlash(path);
    name = trimmed.empty() ? std::string("/") : PathUtils::GetLastPathComponent(trimmed);
  }
  return name;
}

bool NavigatorPathIsUnderVolumesFolder(const std::string& path) {
  if (path.rfind("/Volumes/", 0) == 0) return true;
  const std::string root = PathUtils::GetVolumeRoot(path);
  return !root.empty() && root != "/";
}

bool OperationMoveAllowedForPaths(const std::vector<std::string>& paths, const std::string& destinationPath) {
  struct stat destination {};
  if (paths.empty() || ::stat(destinationPath.c_str(), &destination) != 0) return false;
  for (const std::string& path : paths) {
    struct stat source {};
    // Equal device numbers mean the same file system. One match is enough, so a mixed set of paths
    // still answers true; paths that can't be examined are passed over.
    if (::stat(path.c_str(), &source) == 0 && source.st_dev == destination.st_dev) return true;
  }
  return false;
}

unsigned OperationForDragMask(unsigned mask, bool sameVolume, bool optionDown, bool commandDown) {
  const bool allowsMove = (mask & kNavigatorDragMove) != 0;
  const bool allowsCopy = (mask & kNavigatorDragCopy) != 0;
  // With mask 17 (copy and move), the same volume gives move, or copy with Option; another volume
  // gives copy, or move with Command. With mask 16 another volume gives none, whatever keys are
  // held.
  if (allowsMove && sameVolume) return allowsCopy && optionDown ? kNavigatorDragCopy : kNavigatorDragMove;
  if (!allowsCopy) return kNavigatorDragNone;
  if (!commandDown) return kNavigatorDragCopy;
  return allowsMove ? kNavigatorDragMove : kNavigatorDragCopy;
}

NavigatorCopySelectionSeam& GetNavigatorCopySelectionSeam() {
  NavigatorCopySelectionSeam* program = GetProgramServices().navigatorCopySelection;
  return program ? *program : s_nullCopySeam;
}

void CopyMoveSelectedItemsHere(const FileSysNode* node, bool doMoveOperation) {
  if (!node) return;
  SheetViewHandle* view = AppUtils::GetFrontmostContactSheet();
  if (!view) return;
  DocumentHandle* document = AppUtils::GetShellSeam().ContactSheetViewDocument(view);
  if (!document) return;
  const std::vector<uint32_t> cells = GetNavigatorCopySelectionSeam().SelectedCellsInSortedOrder(view);
  std::unique_ptr<CProgressInfo> job(
      GetNavigatorCopySelectionSeam().CreateCopyPhotosJob(document, doMoveOperation, cells, node->pathName()));
  if (!job) return;
  {
    // A busy count left raised would stop every later rescan.
    AppUtils::BusyScope busy;
    RunProgressDialog(job.get(), nullptr);
  }
  // The job is destroyed and the busy count lowered before the rescan, which a raised count would
  // stop.
  job.reset();
  AppUtils::RescanAllDocuments(true);
}

namespace {
struct DelayedVolumeCall {
  DelayedVolumeCalls* owner;
  bool mounted;
};
void DeleteDelayedVolumeCall(void* data) { delete static_cast<DelayedVolumeCall*>(data); }
}  // namespace

DelayedVolumeCalls::~DelayedVolumeCalls() {
  // Each timer holds a bare pointer to this object, so one left running would call into freed
  // memory. Removing a source also runs its destroy notify, which frees the call record.
  for (unsigned source : m_pending) g_source_remove(source);
}

void DelayedVolumeCalls::Schedule(bool mounted) {
  // GLib owns the call record from here and deletes it through the notify, whether the timer fires
  // or is removed.
  m_pending.push_back(
      g_timeout_add_full(G_PRIORITY_DEFAULT, 10, &DelayedVolumeCalls::OnFire, new DelayedVolumeCall{this, mounted},
                         &DeleteDelayedVolumeCall));
}

int DelayedVolumeCalls::OnFire(void* data) {
  const auto* call = static_cast<const DelayedVolumeCall*>(data);
  // The id leaves the list before the handler runs: the source ends when this returns, and the
  // destructor must not remove an id that is already gone.
  auto& pending = call->owner->m_pending;
  if (GSource* current = g_main_current_source())
    pending.erase(std::remove(pending.begin(), pending.end(), g_source_get_id(current)), pending.end());
  if (call->owner->m_handler) call->owner->m_handler(call->mounted);
  return G_SOURCE_REMOVE;
}
