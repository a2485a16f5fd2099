/*
 * Hands photo files to other programs through GLib and reports a status code. The item functions
 * turn document cells into file paths with ChooseItemFile, the edit functions then pick an editor
 * from the type code in the image info, and OpenDocumentsWithApplication does the checking and
 * launching. It sends a ".desktop" path to the desktop launcher, another application path to a
 * plain child process, and files without an application to the default handler of their URI. An
 * empty editor string stands for that default handler throughout the edit path.
 */
#include "Document/OpenInApplication.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstdio>

#include "Document/CSKDoc.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"

namespace {

bool IsDesktopFile(const std::string& path) { return EndsWith(path, ".desktop"); }

// Starts the program with the arguments as given, not waiting; false when it could not start.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
  // The vector holds bare pointers into the caller's strings, which therefore must outlive the
  // spawn call. The program goes in as argument zero and the list must end in null, as GLib
  // requires.
  std::vector<gchar*> argv;
  argv.push_back(const_cast<gchar*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<gchar*>(argument.c_str()));
  argv.push_back(nullptr);
  GError* error = nullptr;
  // With the default flags GLib does not search PATH, so the program must be given by its path,
  // and it reaps the child itself, so no process handle has to be kept here.
  const gboolean ok = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
  if (!ok) {
    SKLog("Cannot start '%s': %s", program.c_str(), error ? error->message : "unknown error");
    if (error) g_error_free(error);
  }
  return ok;
}

// Launches a ".desktop" application with the files; false when it would not start.
bool LaunchDesktopFile(const std::string& desktopFile, const std::vector<std::string>& paths) {
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(desktopFile.c_str());
  if (!info) return false;
  GList* files = nullptr;
  // Prepending reverses the order, so the paths are walked from the back: for a, b the list
  // becomes b, then a, b. The application thus receives the files in the caller's order without a
  // slow append.
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) files = g_list_prepend(files, g_file_new_for_path(it->c_str()));
  GError* error = nullptr;
  const gboolean ok = g_app_info_launch(G_APP_INFO(info), files, nullptr, &error);
  if (!ok && error) SKLog("Cannot launch '%s': %s", desktopFile.c_str(), error->message);
  if (error) g_error_free(error);
  // The list owns one reference to each GFile and the launch does not take them over, so they are
  // released here whether it succeeded or not.
  g_list_free_full(files, g_object_unref);
  g_object_unref(info);
  return ok;
}

bool LaunchDefault(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  gchar* uri = g_file_get_uri(file);
  GError* error = nullptr;
  const gboolean ok = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  if (!ok && error) SKLog("Cannot open '%s': %s", path.c_str(), error->message);
  if (error) g_error_free(error);
  g_free(uri);
  g_object_unref(file);
  return ok;
}

// Directories usually carry the execute bit too, hence the additional test for a regular file.
bool IsExecutableFile(const std::string& path) {
  return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) && g_file_test(path.c_str(), G_FILE_TEST_IS_EXECUTABLE);
}

// The file of an item and its image info: the companion's with useCompanion.
struct ItemFile {
  std::string path;
  SKDocImageInfoPtr info;
};

// An item without a companion falls back to its own file even with useCompanion, so a mixed
// selection still yields one path per cell. With wantInfo false the info stays null and no image
// info is requested.
ItemFile ChooseItemFile(CSKDoc* document, uint32_t cell, bool useCompanion, bool wantInfo) {
  ItemFile file;
  KIVPrefs* prefs = &KIVPrefs::Of(document->Settings());
  if (useCompanion && document->ItemHasCompanion(cell)) {
    file.path = PathUtils::AppendPathComponent(document->ItemCompanionPathname(cell), document->ItemCompanionName(cell));
    if (wantInfo) SKDoc_GetCompanionImageInfo(prefs, document, cell, file.info);
  } else {
    file.path = PathUtils::AppendPathComponent(document->ItemPathname(cell), document->ItemName(cell));
    if (wantInfo) SKDoc_ItemImageInfoPtr(prefs, document, cell, file.info);
  }
  return file;
}

// An empty answer means no editor: callers pass it on with useApplication false, which selects the
// default application.
std::string EditorForType(uint32_t type) {
  CPreferences* prefs = CPreferences::GetPreferences();
  return prefs ? prefs->GetApplicationForType(type) : std::string();
}

}  // namespace

int OpenDocumentsWithApplication(const std::vector<std::string>& paths, const std::string& application,
                                 bool useApplication) {
  if (useApplication && (application.empty() || !DiskUtils::PathExists(application))) return kOpenFileNotFound;
  for (const std::string& path : paths)
    if (!DiskUtils::PathExists(path)) return kOpenFileNotFound;
  // Only the call without an application ends here; with one, an empty path list still starts the
  // application, just without files.
  if (paths.empty() && !useApplication) return kOpenNoErr;
  if (useApplication) {
    // This test precedes the one for executables because a ".desktop" file need not have the
    // execute bit and would otherwise be refused with kOpenParamErr.
    if (IsDesktopFile(application)) return LaunchDesktopFile(application, paths) ? kOpenNoErr : kOpenLaunchFailed;
    if (!IsExecutableFile(application)) return kOpenParamErr;
    return SpawnDetached(application, paths) ? kOpenNoErr : kOpenLaunchFailed;
  }
  // One failed file does not stop the others; the status only tells that at least one of them
  // failed.
  int status = kOpenNoErr;
  for (const std::string& path : paths)
    if (!LaunchDefault(path)) status = kOpenLaunchFailed;
  return status;
}

int OpenDocumentWithDefaultApplication(const std::string& path) {
  return OpenDocumentsWithApplication({path}, std::string(), false);
}

void LaunchApplicationWithDocument(const std::string& application, const std::string& document) {
  int result = 0;
  if (IsDesktopFile(application)) {
    if (!DiskUtils::PathExists(application)) return;
    result = LaunchDesktopFile(application, {document}) ? 0 : kOpenLaunchFailed;
  } else {
    // Leaving here prints nothing, so a printed result means that a start was attempted.
    if (!IsExecutableFile(application)) return;
    result = SpawnDetached(application, {document}) ? 0 : kOpenLaunchFailed;
  }
  printf("LaunchApplicationWithDocument: %d\n", result);
  fflush(stdout);
}

void EditDocumentItem(CSKDoc* document, uint32_t cell, bool useCompanion) {
  if (!document) return;
  const ItemFile file = ChooseItemFile(document, cell, useCompanion, true);
  if (!file.info) return;
  const std::string editor = EditorForType(file.info->typeCode);
  OpenDocumentsWithApplication({file.path}, editor, !editor.empty());
}

void EditSelectedPhotos(CSKDoc* document, const std::vector<uint32_t>& cells, bool useCompanion) {
  if (!document || cells.empty()) return;
  CPreferences* prefs = CPreferences::GetPreferences();
  const int64_t maxPhotos = StoredMaxPhotosToEdit(prefs);
  // The limit itself passes without a question: with a limit of 10, ten cells open at once and
  // eleven ask first.
  if (static_cast<int64_t>(cells.size()) > maxPhotos &&
      GetAfxMessageBoxSeam().AfxMessageBox("Do you really want to edit all of the selected photos?",
                                           MB_YESNO | MB_ICONQUESTION, 0) != IDYES)
    return;
  // Starting with the empty string puts the default-application group first and keeps types
  // without an editor from adding a second one. Types are numbered from 1 and the loop ends at the
  // first nonzero status.
  std::vector<std::string> editors{std::string()};
  uint32_t type = 0;
  for (int n = 1; KIVGetNthType(n, &type) == 0; ++n) {
    const std::string editor = EditorForType(type);
    if (std::find(editors.begin(), editors.end(), editor) == editors.end()) editors.push_back(editor);
  }
  std::vector<std::pair<std::string, std::string>> files;  // path, its editor
  for (uint32_t cell : cells) {
    const ItemFile file = ChooseItemFile(document, cell, useCompanion, true);
    if (file.info) files.emplace_back(file.path, EditorForType(file.info->typeCode));
  }
  // For a and c with editor E and b with none, the first pass opens b by default and the second
  // sends a and c to E in one request, in selection order.
  for (const std::string& editor : editors) {
    std::vector<std::string> group;
    for (const auto& [path, itsEditor] : files)
      if (itsEditor == editor) group.push_back(path);
    if (!group.empty()) OpenDocumentsWithApplication(group, editor, !editor.empty());
  }
}

void OpenDocumentItemWithApplication(CSKDoc* document, uint32_t cell, const std::string& application,
                                     bool useCompanion) {
  OpenDocumentItemsWithApplication(document, {cell}, application, useCompanion);
}

void OpenDocumentItemsWithApplication(CSKDoc* document, const std::vector<uint32_t>& cells,
                                      const std::string& application, bool useCompanion) {
  if (!document) return;
  std::vector<std::string> paths;
  for (uint32_t cell : cells) paths.push_back(ChooseItemFile(document, cell, useCompanion, false).path);
  OpenDocumentsWithApplication(paths, application, true);
}
