/*
 * Owns the open documents and decides how a path becomes a window. The list keeps the document
 * shown last at the front, and NewDocumentFromPath reuses an open document or an empty front sheet
 * before it makes a new one. Dropped files, dropped or mounted volumes and later program starts
 * are sorted here and mostly end in that method. Windows are reached through the browser seam, and
 * ingest and the stationery pad through the services. Closed documents wait in m_closed until the
 * next turn of the main loop.
 */
#include "Source_GTK/Shell/CSKDocumentController.h"

#include <dirent.h>
#include <gio/gio.h>
#include <glibmm/main.h>
#include <glibmm/convert.h>
#include <gtkmm/recentmanager.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "Document/CSKDoc.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/ThreadedScan.h"
#include "Foundation/ThreadedWorker.h"
#include "KIV/KIV.h"
#include "Metadata/IPTCRec.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"

namespace {

// Set by the constructor of the newest controller; a destructor clears it only if it still points
// to that controller.
CSKDocumentController* s_shared = nullptr;
// More cells than a browser window shows at once: a folder opened screen first
// has all of its first screen at once.
constexpr size_t kWindowFirstScreenCells = 256;

std::string FillIn(const char* format, const std::string& path) {
  std::string text = format;
  size_t at = text.find("%@");
  // Replaces the first "%@" only; a format without one comes back unchanged.
  if (at != std::string::npos) text.replace(at, 2, path);
  return text;
}

void ShowErrorAlert(const std::string& text) {
  Glib::ustring title("Error");
  AfxMessageBox(&title, text, MB_ICONSTOP, 0);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder counts as one; a path that cannot be read
  // counts as none.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "/media/card//" becomes "/media/card", while "/" stays, as the last character is never removed.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Symbolic links resolved; a path that cannot be resolved stays as given.
std::string ResolvePath(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  return path;
}

// Top-level entry names of a folder, in the order the file system lists them.
std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened looks like an empty one; HandleDroppedVolume relies on this for
  // volumes without DCIM.
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

std::vector<std::string> GioMountRoots() {
  std::vector<std::string> roots;
  GVolumeMonitor* monitor = g_volume_monitor_get();
  GList* mounts = g_volume_monitor_get_mounts(monitor);
  for (GList* m = mounts; m; m = m->next) {
    GFile* root = g_mount_get_root(G_MOUNT(m->data));
    // Mounts without a local path, such as some network ones, give null and are left out. The
    // path, each root, the mounts and the monitor are all owned here and released.
    if (char* path = g_file_get_path(root)) {
      roots.push_back(path);
      g_free(path);
    }
    g_object_unref(root);
  }
  g_list_free_full(mounts, g_object_unref);
  g_object_unref(monitor);
  return roots;
}

}  // namespace

CSKDocumentController::CSKDocumentController(ShellBrowserSeam* browser, ShellServices* services)
    : m_browser(browser), m_services(services) {
  s_shared = this;
  // A replaceable function; its callers test it first, and an empty one counts as no mounted
  // volumes.
  mountedVolumeRoots = GioMountRoots;
}

CSKDocumentController::~CSKDocumentController() {
  if (s_shared == this) s_shared = nullptr;
}

CSKDocumentController* CSKDocumentController::Shared() { return s_shared; }

// Falls back to a stand-by object for null, so callers can use the result untested.
ShellBrowserSeam& CSKDocumentController::Browser() const { return m_browser ? *m_browser : NullShellBrowserSeam(); }
ShellServices& CSKDocumentController::Services() const { return m_services ? *m_services : ProgramShellServices(); }

void CSKDocumentController::RunAtNextTurn(std::function<void()> callback) {
  // Runs once, at the priority of ordinary events rather than the lower idle one, so that pending
  // redraws do not hold it back.
  Glib::signal_idle().connect_once(std::move(callback), Glib::PRIORITY_DEFAULT);
}

std::vector<CSKDoc*> CSKDocumentController::Documents() const {
  // The pointers are borrowed; a document belongs to the controller and goes soon after
  // RemoveDocument.
  std::vector<CSKDoc*> docs;
  for (const auto& d : m_documents) docs.push_back(d.get());
  return docs;
}

void CSKDocumentController::AddDocument(CSKDoc* document) {
  // Takes ownership of the pointer and puts the document in front, as the one shown last.
  m_documents.insert(m_documents.begin(), std::unique_ptr<CSKDoc>(document));
}

void CSKDocumentController::NoteDocumentShown(CSKDoc* document) {
  auto it = std::find_if(m_documents.begin(), m_documents.end(), [&](auto& d) { return d.get() == document; });
  if (it == m_documents.end() || it == m_documents.begin()) return;
  // Moves one document to the front and keeps the order of the others: A, B, C with C shown
  // becomes C, A, B.
  std::rotate(m_documents.begin(), it, it + 1);
}

void CSKDocumentController::RemoveDocument(CSKDoc* document) {
  auto it = std::find_if(m_documents.begin(), m_documents.end(), [&](auto& d) { return d.get() == document; });
  if (it == m_documents.end()) return;
  // The document is still on the caller's stack (it tells us from Close); it goes
  // at the next turn of the loop.
  m_closed.push_back(std::move(*it));
  // Erased at once, so that no lookup finds the closing document although it still lives in
  // m_closed.
  m_documents.erase(it);
  RunAtNextTurn([this] { m_closed.clear(); });
}

CSKDoc* CSKDocumentController::DocumentContainingPath(const std::string& path) {
  try {
    // The first match wins, which is the one shown most recently. An exception ends the search and
    // counts as no match.
    for (const auto& d : m_documents)
      if (d->ContainsPath(path)) return d.get();
  } catch (const std::exception& e) {
    SKLog("Unexpected NSException in SKDocumentController -(void)documentContainingPath:");
    SKLog("Exception description: %s", e.what());
  }
  return nullptr;
}

bool CSKDocumentController::IsEmptyAndAccepts(CSKDoc* document, const std::string& path, bool screenFirst) {
  // SetDocumentPath changes the document, so it comes last and is reached only for an empty one.
  // The second argument is 256 for screen first and 0 otherwise.
  return document && document->IsEmptyDocument() &&
         document->SetDocumentPath(path, screenFirst ? kWindowFirstScreenCells : 0);
}

CSKDoc* CSKDocumentController::NewDocumentFromPath(const std::string& path, const std::vector<std::string>* select) {
  ShellServices& services = Services();
  if (services.IsDiscBurning()) return nullptr;
  // Links are resolved before anything else, so the use check, the search for an open document and
  // the new document all work with the same path.
  std::string resolved = ResolvePath(path);
  if (AppUtils::GetFolderUseState(resolved) != 0) {
    ShowErrorAlert(FillIn("The folder \"%@\" cannot be opened because it is currently in use.", resolved));
    return nullptr;
  }
  // Static, because the reference below must outlive the statement when select is null.
  static const std::vector<std::string> kNone;
  const std::vector<std::string>& selection = select ? *select : kNone;
  ShellBrowserSeam& browser = Browser();

  // An open document is brought forward and rescanned before the selection, so that files added
  // since the last scan can be selected.
  if (CSKDoc* existing = DocumentContainingPath(resolved)) {
    browser.ShowDocumentWindows(existing);
    NoteDocumentShown(existing);
    existing->Rescan(false);
    existing->SelectFilesInArray(selection);
    return existing;
  }

  // An empty sheet in front takes the folder instead of a second window. If it is not empty or
  // refuses the path, the code goes on to a new document.
  if (ContactSheetWindow* key = browser.KeyContactSheetWindow()) {
    CSKDoc* shown = browser.SelectedDocument(key);
    if (IsEmptyAndAccepts(shown, resolved, selection.empty())) {
      shown->SelectFilesInArray(selection);
      browser.FocusSelectedContactSheet(key);
      if (GetLaunchingSettings().fileSysNavigatorShowPath != 0) browser.NavigateToPath(key, resolved);
      return shown;
    }
  }

  // Owned here until the path is accepted, so a refused document is deleted on return; release
  // then hands it to AddDocument.
  auto document = std::make_unique<CSKDoc>(SettingsStore::Current());
  // A selection to show needs every file listed; else the first screen comes first.
  if (!document->SetDocumentPath(resolved, selection.empty() ? kWindowFirstScreenCells : 0)) return nullptr;
  document->SelectFilesInArray(selection);
  CSKDoc* doc = document.release();
  AddDocument(doc);
  browser.MakeWindowControllers(doc);
  browser.ShowDocumentWindows(doc);
  NoteNewRecentDocument(resolved);
  return doc;
}

CSKDoc* CSKDocumentController::NewMultiFolderDocument(XMLDocument& definition, int nodeID, const std::string& name) {
  CSKDoc* doc = MakeUntitledDocument();
  Browser().MakeWindowControllers(doc);
  Browser().ShowDocumentWindows(doc);
  // The document has its window before the paths are loaded into it.
  AppUtils::GetShellSeam().LoadPaths(doc, definition, nodeID, name);
  return doc;
}

CSKDoc* CSKDocumentController::MakeUntitledDocument() {
  // Remembers that an untitled document was made before the launch was complete.
  if (!m_launchComplete) m_untitledMadeEarly = true;
  auto* doc = new CSKDoc(SettingsStore::Current());
  AddDocument(doc);
  return doc;
}

CSKDoc* CSKDocumentController::NewDocument() {
  CSKDoc* doc = MakeUntitledDocument();
  Browser().MakeWindowControllers(doc);
  Browser().ShowDocumentWindows(doc);
  return doc;
}

void CSKDocumentController::NewWindow() {
  CSKDoc* doc = MakeUntitledDocument();
  Browser().MakeTopLevelWindowController(doc);
}

void CSKDocumentController::OpenDocument() {
  if (Services().IsDiscBurning()) return;
  std::string folder;
  if (DiskUtils::ChooseFolder(folder, "Choose a folder to browse:", kOpenFolderChooserKey, true))
    NewDocumentFromPath(folder, nullptr);
}

void CSKDocumentController::NoteNewRecentDocument(const std::string& path) {
  // Files and paths that no longer exist are not recorded; a failed URI conversion is only logged.
  if (!IsFolder(path)) return;
  try {
    auto recent = Gtk::RecentManager::get_default();
    if (recent) recent->add_item(Glib::filename_to_uri(path));
  } catch (const Glib::Error& e) {
    SKLog("recent documents: %s", e.what().c_str());
  }
}

void CSKDocumentController::RescanPath(const std::string& path, bool force) {
  try {
    // Goes on after a match, since several documents can contain the path; an exception skips the
    // rest.
    for (const auto& d : m_documents)
      if (d->ContainsPath(path)) d->Rescan(force);
  } catch (const std::exception& e) {
    SKLog("Unexpected NSException in SKDocumentController -(void)rescanPath:force:");
    SKLog("Exception description: %s", e.what());
  }
}

void CSKDocumentController::HandleDroppedVolume(const std::string& volumePath, bool fromMount) {
  if (AppUtils::GetFolderUseState(volumePath) != 0) {
    // A mount was not asked for by the user, so a volume in use is passed over without a message.
    if (!fromMount)
      ShowErrorAlert(FillIn("The volume \"%@\" cannot be opened because it is currently in use.", volumePath));
    return;
  }
  std::string root = WithoutTrailingSlash(volumePath);
  KIVPrefs prefs;
  // Works in two passes: the root opens if it directly holds one recognised file, then each folder
  // in DCIM opens. With a.jpg in the root and DCIM holding 100ABC and MISC, the root and 100ABC
  // open and MISC is skipped.
  for (const std::string& name : ListFolder(root)) {
    if (name[0] == '.') continue;
    std::string file = root + "/" + name;
    if (!IsRegularFile(file)) continue;
    uint32_t type = 0;
    // A result of 0 with a nonzero type counts as recognised; one such file is enough, so the loop
    // stops.
    if (KIVGetType(&prefs, file.c_str(), &type, false, true) == 0 && type != 0) {
      NewDocumentFromPath(root, nullptr);
      break;
    }
  }
  std::string dcim = root + "/DCIM";
  for (const std::string& name : ListFolder(dcim)) {
    if (name == "EOSMISC" || name == "MISC" || name == "CANONMSC") continue;
    std::string folder = dcim + "/" + name;
    if (IsFolder(folder)) NewDocumentFromPath(folder, nullptr);
  }
}

void CSKDocumentController::ProcessPathsDroppedOnApplication() {
  if (!m_pendingPaths) return;
  // The list is taken and cleared before any path is handled, so paths that arrive while a window
  // opens start a new list and none is handled twice.
  std::vector<std::string> paths = std::move(*m_pendingPaths);
  m_pendingPaths.reset();
  std::vector<std::string> roots = mountedVolumeRoots ? mountedVolumeRoots() : std::vector<std::string>();
  ShellServices& services = Services();
  for (const std::string& path : paths) {
    if (!DiskUtils::PathExists(path)) continue;
    if (!IsFolder(path)) {
      std::string ext = PathUtils::GetExtension(path);
      // Makes "xmp" match "XMP". The cast matters because toupper is undefined for negative char
      // values.
      for (char& c : ext) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      bool loaded = false;
      if (ext == "IPT") {
        loaded = services.LoadStationeryPadFromIPTFile(path);
      } else if (ext == "XMP") {
        loaded = services.LoadStationeryPadFromXMPFile(path);
      } else {
        // The first plain file settles the whole drop: its parent folder opens with all dropped
        // paths as the selection. Dropping /p/a.jpg and /p/b.jpg thus opens /p once.
        NewDocumentFromPath(PathUtils::GetParentPath(path), &paths);
        break;
      }
      if (loaded) AfxMessageBox("The IPTC Stationery Pad is now loaded with data", MB_SYSTEMMODAL);
      break;
    }
    std::string folder = WithoutTrailingSlash(path);
    // A mount root is treated as a volume, except "/", which opens as an ordinary folder. Folders
    // let the loop go on, while a file ends it.
    if (std::find(roots.begin(), roots.end(), folder) != roots.end() && folder != "/") {
      HandleDroppedVolume(folder, false);
      continue;
    }
    NewDocumentFromPath(folder, &paths);
  }
}

void CSKDocumentController::VolumeMounted(const std::string& volumePath) {
  int operation = GetGeneralSettings().mountCameraDisksOperation;
  // Nothing starts by itself while the program is busy or a modal window is up; the mount is then
  // passed over, not kept for later.
  if (operation == 0 || AppUtils::IsBusy() || SKModal::Depth() > 0) return;
  if (volumePath.empty() || volumePath.size() > 1536) return;
  // Only a volume with a DCIM folder counts as a camera card.
  if (!IsFolder(WithoutTrailingSlash(volumePath) + "/DCIM")) return;
  // 1 starts an ingest from the card and 2 opens its folders; other values do nothing.
  if (operation == 1)
    Services().RunIngestWithSelectedPath(volumePath);
  else if (operation == 2)
    HandleDroppedVolume(volumePath, true);
}

void CSKDocumentController::DoImageCaptureLaunch(int& action) {
  // The launching process of the Mac is the camera-card handler's desktop entry here.
  if (!m_cameraCardLaunch || Services().IsDiscBurning()) return;
  const int operation = GetGeneralSettings().mountCameraDisksOperation;
  if (operation == 0) return;
  // The card the desktop named first, then the mounted removable media in order.
  std::vector<std::string> media = *m_cameraCardLaunch;
  for (const std::string& root : mountedVolumeRoots ? mountedVolumeRoots() : std::vector<std::string>())
    if (DiskUtils::IsRemovable(root)) media.push_back(root);
  // The first medium with a DCIM folder wins. Empty roots are skipped, as they would otherwise
  // test "/DCIM" on the system disk.
  auto card = std::find_if(media.begin(), media.end(), [](const std::string& root) {
    return !root.empty() && IsFolder(WithoutTrailingSlash(root) + "/DCIM");
  });
  if (card == media.end()) return;
  const std::string path = WithoutTrailingSlash(*card);
  // Set once a card is found, whichever operation follows; the earlier returns leave the caller's
  // value alone.
  action = 0;
  if (operation == 1)
    Services().RunIngestWithSelectedPath(path);
  else if (operation == 2)
    HandleDroppedVolume(path, true);
}

void CSKDocumentController::HandleLaterStart(const std::vector<std::string>& paths, bool cameraCard) {
  // Camera paths pass through the checks of VolumeMounted, so they may open nothing. A start
  // without paths shows the front document, or makes an untitled one when none is open.
  if (cameraCard) {
    for (const std::string& path : paths) VolumeMounted(path);
  } else if (!paths.empty()) {
    for (const std::string& path : paths) ApplicationOpenFile(path);
  } else if (!m_documents.empty()) {
    Browser().ShowDocumentWindows(m_documents.front().get());
  } else {
    NewDocument();
  }
}
