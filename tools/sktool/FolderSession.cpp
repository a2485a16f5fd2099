/*
 * Opens one folder as a document without a window and selects the named photos in a sheet.
 * OpenFolderPhotos() checks the paths, starts the image library and the cache, then matches each
 * file name to a cell; Open() passes those cells to the sheet. kivStarted ties start-up to the
 * destructor, which shuts down the cache and library only if they came up.
 */
#include "FolderSession.h"

#include "Cache/SKCache.h"
#include "Foundation/DiskUtils.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"

namespace sktool {

FolderSession::FolderSession() {
  CPreferences::GetPreferences();
}

FolderSession::~FolderSession() {
  // The document must go while the cache and library still run; left to member destruction, it
  // would outlive both.
  document.reset();
  if (kivStarted) {
    SKCache::ShutdownCache();
    KIVTerminate();
  }
  CPreferences::TerminatePreferences();
}

bool OpenFolderPhotos(const std::vector<std::string>& paths, std::unique_ptr<CSKDoc>& document,
                      std::vector<unsigned long>& cells, bool& kivStarted, std::string& error,
                      std::vector<size_t>* unlisted) {
  std::string folder;
  for (const std::string& path : paths) {
    const size_t slash = path.rfind('/');
    // "a.jpg" yields "./", the same as "./b.jpg". The comparison is of text only, so "x/a.jpg" and
    // "./x/b.jpg" count as two folders.
    const std::string dir = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    if (!folder.empty() && dir != folder) {
      error = "the photos must be in one folder";
      return false;
    }
    folder = dir;
    if (!DiskUtils::PathExists(path)) {
      error = "no such file: " + path;
      return false;
    }
  }
  if (int status = KIVInit()) {
    error = "the image library did not start: " + KIVStatusText(status);
    return false;
  }
  // Set before the later failure returns, so a failed open still gets its library shut down.
  kivStarted = true;
  SKCache::GetCache();
  document = std::make_unique<CSKDoc>(SettingsStore::Current());
  if (!document->SetDocumentPath(folder)) {
    error = "cannot open the folder " + folder;
    return false;
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    bool found = false;
    for (uint32_t cell : document->GetDocumentIDs())
      if (document->ItemName(cell) == name) {
        cells.push_back(cell);
        found = true;
        break;
      }
    if (!found && unlisted) {
      unlisted->push_back(i);
    } else if (!found) {
      error = "the folder does not list " + name;
      return false;
    }
  }
  return true;
}

bool FolderSession::Open(const std::vector<std::string>& paths, std::string& error, std::vector<size_t>* unlisted) {
  std::vector<unsigned long> cells;
  const bool opened = OpenFolderPhotos(paths, document, cells, kivStarted, error, unlisted);
  sheet.ShowSelected(document.get(), cells);
  return opened;
}

}  // namespace sktool
