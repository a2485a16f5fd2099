// Opening a folder with everything below it as one contact sheet: the walk behind
// the progress window (`CThreadedScan` with its filter `CDirectoryFilter`) and the
// test whether a folder may be opened at all. The filter runs on the scan's thread;
// RunThreadedScan, OpenFolderRecursively and GetFolderUseState on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "Foundation/AppHandles.h"
#include "Foundation/CProgressInfo.h"
#include "Foundation/FindFiles.h"

class CThreadedScan;

// Lists visible folders (no leading ".", not invisible, not system) and only
// counts files, posting the counts to the scan's window for every entry.
class CDirectoryFilter : public FindFiles::Filter {
 public:
  ~CDirectoryFilter() override {}
  bool accept(DiskUtils::FileInfo& record, const std::string& folder, const std::string& name) override;
  // True while a scan is attached and its window's Cancel was not pressed.
  bool shouldContinue() override;

  uint32_t m_files = 0;    // files seen (not listed)
  uint32_t m_folders = 0;  // folders listed
  CThreadedScan* m_scan = nullptr;
};

// Walks a folder tree with a walker and a filter (neither owned) on its own thread.
class CThreadedScan : public CProgressInfo {
 public:
  CThreadedScan(FindFiles* walker, FindFiles::Filter* filter, const std::string& startFolder);
  // A copy shares dialog, walker, filter and folder, never the thread.
  CThreadedScan(const CThreadedScan& other);
  CThreadedScan& operator=(const CThreadedScan&) = delete;
  // Waits for the thread when one was started.
  ~CThreadedScan() override;
  void StartWork() override;
  // The scan body.
  void operator()();

 private:
  FindFiles* m_walker;
  FindFiles::Filter* m_filter;
  std::string m_startFolder;
  std::unique_ptr<std::thread> m_thread;
};

// Walks the tree (flags 0) behind the progress window; 0 done, 1 cancelled.
int RunThreadedScan(WindowHandle* parent, FindFiles* walker, FindFiles::Filter* filter, const std::string& startFolder);

namespace AppUtils {

// Walks the folder and opens it with every visible folder below it as one contact
// sheet (in a new one or the frontmost); a cancelled walk opens nothing.
void OpenFolderRecursively(const std::string& folderPath, bool openInNew);
// 0 the folder may be opened, 1 it lies inside the thumbnail cache folder, 2 a
// running ingest reads it.
int GetFolderUseState(const std::string& folderPath);

}  // namespace AppUtils
