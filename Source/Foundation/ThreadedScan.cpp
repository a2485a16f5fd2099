/*
 * Walks a folder tree on a second thread behind the progress window, then turns the folders found
 * into one multi-folder document. The filter decides for each entry whether the walker lists it,
 * and it posts the running counts and polls for Cancel through the scan's dialog. The entries
 * collect in the walker, which the main thread reads only once RunThreadedScan has returned 0.
 * GetFolderUseState stands apart and compares a path with the thumbnail cache and the running
 * ingest.
 */
#include "Foundation/ThreadedScan.h"

#include "Foundation/AppServiceSeams.h"
#include "Foundation/AppUtils.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/PathUtils.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"

bool CDirectoryFilter::accept(DiskUtils::FileInfo& record, const std::string&, const std::string& name) {
  bool keep = false;
  // A hidden entry changes neither count and is refused, yet the message below is still posted for
  // it.
  bool hidden = (record.kindBits & (DiskUtils::kKindInvisible | DiskUtils::kKindSystem)) != 0 ||
                (!name.empty() && name[0] == '.');
  if (!hidden) {
    if (record.kindBits & DiskUtils::kKindFolder) {
      ++m_folders;
      keep = true;
    } else {
      ++m_files;
    }
  }
  if (m_scan) {
    ProgressDialogSetMessage(m_scan->m_dialog, StringPrintf("Scanning.  Found %lu directories and %lu files...",
                                                            static_cast<unsigned long>(m_folders),
                                                            static_cast<unsigned long>(m_files)));
  }
  // Files answer false as well, so they leave no trace but the count.
  return keep;
}

// With no scan attached the answer is false, so m_scan has to be set before the walk begins.
bool CDirectoryFilter::shouldContinue() { return m_scan && !ProgressDialogDidUserAbort(m_scan->m_dialog); }

CThreadedScan::CThreadedScan(FindFiles* walker, FindFiles::Filter* filter, const std::string& startFolder)
    : CProgressInfo(0), m_walker(walker), m_filter(filter), m_startFolder(startFolder) {}

CThreadedScan::CThreadedScan(const CThreadedScan& other)
    : CProgressInfo(other.m_showDelay), m_walker(other.m_walker), m_filter(other.m_filter),
      m_startFolder(other.m_startFolder) {
  m_dialog = other.m_dialog;
}

CThreadedScan::~CThreadedScan() {
  if (m_thread && m_thread->joinable()) m_thread->join();
}

void CThreadedScan::StartWork() {
  if (m_thread) return;
  m_thread = std::make_unique<std::thread>([body = CThreadedScan(*this)]() mutable { body(); });
}

void CThreadedScan::operator()() {
  ProgressDialogSetTitle(m_dialog, "Recursive Scan Progress");
  // The filter reports to the run, whose copy this is: both share the window.
  if (auto* directories = dynamic_cast<CDirectoryFilter*>(m_filter)) directories->m_scan = this;
  m_walker->Find(m_startFolder, 0, *m_filter);
  ProgressDialogSetFinished(m_dialog, true);
}

int RunThreadedScan(WindowHandle* parent, FindFiles* walker, FindFiles::Filter* filter,
                    const std::string& startFolder) {
  // The run is destroyed on return, and its destructor joins the thread. The caller can therefore
  // read the walker and the filter without a lock.
  CThreadedScan scan(walker, filter, startFolder);
  return RunProgressDialog(&scan, parent);
}

namespace {

std::string LowerCaseC(std::string text) {
  // Only A to Z change, whatever the locale; the bytes of multi-byte UTF-8 characters stay as they
  // are.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

namespace AppUtils {

void OpenFolderRecursively(const std::string& folderPath, bool openInNew) {
  std::string name = PathUtils::GetLastPathComponent(folderPath);
  CDirectoryFilter filter;
  FindFiles walker;
  if (RunThreadedScan(GetMainFrameWindow(), &walker, &filter, folderPath) != 0) return;
  XMLDocument document;
  document.NewDocument();
  xmlNodePtr root = document.CreateRootElement("Multi-Folder");
  if (!root) return;
  // The start folder comes first, followed by the folders in the walker's order.
  std::vector<std::string> paths{folderPath};
  for (const DiskUtils::FileInfo& record : walker.GetEntries()) {
    if (!(record.kindBits & DiskUtils::kKindFolder)) continue;
    paths.push_back(PathUtils::AppendPathComponent(folderPath, PathUtils::RemoveTrailingSlash(record.name)));
  }
  document.AddStringArray(root, "PathsArray", paths);
  document.AddTextChild(root, "InternalName", name);
  LoadMultiFolderPaths(document, 0, name, openInNew);
}

int GetFolderUseState(const std::string& folderPath) {
  // Both paths end in a slash before the prefix test, so "/c/thumbs2/" does not match
  // "/c/thumbs/", while the cache folder itself does.
  std::string folder = LowerCaseC(PathUtils::AddTrailingSlash(folderPath));
  std::string cache = SKSeams::ImageCache().GetThumbfileCacheFolderPath();
  if (!cache.empty()) {
    cache = LowerCaseC(PathUtils::AddTrailingSlash(cache));
    if (folder.compare(0, cache.size(), cache) == 0) return 1;
  }
  // The cache test wins over the ingest test, and the ingest gets the path in its original
  // spelling, not in lower case.
  return SKSeams::Ingest().IsBusyPath(folderPath) ? 2 : 0;
}

}  // namespace AppUtils
