// The several-folders half of CSKDoc: loading a folder list or a multi-folder
// definition, writing the folders back, remembering them as a favourite, and
// following the favourite's renaming. Main thread only.
#include "Document/CSKDoc.h"
#include "Document/MultiFolderFavorites.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"

namespace {

// These three names are the layout of a stored definition, shared by LoadPaths, SavePaths and
// RememberFolders, so changing one leaves definitions already written unreadable.
constexpr char kRootElement[] = "Multi-Folder";
constexpr char kPathsArray[] = "PathsArray";
constexpr char kInternalName[] = "InternalName";

// "/a" becomes "/a/", "/a/" stays as it is, and an empty path becomes "/".
std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// The last component of a folder path that ends in "/" ("/" itself stays "/").
std::string FolderName(const std::string& folder) {
  // A path of one character or none is returned untouched; otherwise the slash is cut first, so
  // "/Photos/Trip/" is looked up as "/Photos/Trip" and gives "Trip".
  if (folder.size() <= 1) return folder;
  std::string trimmed = folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
  return PathUtils::GetLastPathComponent(trimmed);
}

}  // namespace

// Replaces whatever the document showed with the folders of the list that exist. The result is
// true even if none was found, so it doesn't tell a caller how many were loaded.
bool CSKDoc::LoadPathsFromArray(const std::vector<std::string>& paths, uint32_t nodeID, const std::string& name) {
  EnableUpdateNotification(false);
  // This empties m_spotlightSearchLimitPaths, so a caller must not pass that member itself as the
  // list.
  EndSearch();
  ClearAllDocumentPaths();
  RemoveCachedImages();
  int found = 0;
  int missing = 0;
  // Missing folders are only counted here, so that one message covers them together: two missing
  // out of five give a single "Some of the folders" box.
  for (const std::string& path : paths) {
    if (!DiskUtils::PathExists(path)) {
      ++missing;
      continue;
    }
    const std::string folder = WithSlash(path);
    m_documentPaths.push_back({folder, folder});
    WatchFolder(folder);
    ++found;
  }
  if (missing > 0) {
    const char* text = found == 0   ? "None of the folders could be located."
                       : missing == 1 ? "One of the folders couldn't be located."
                                      : "Some of the folders couldn't be located.";
    AppUtils::MessageBox(text, MB_OK, 0);
  }
  // The favourite's ID is taken over only if at least one of its folders was found.
  if (found > 0) m_multiFolderFavoritesNodeID = nodeID;
  EnableUpdateNotification(true);
  // A given name is cut to its last path component; without one, the document is named after its
  // primary folder.
  if (!name.empty())
    SetDocumentName(PathUtils::GetLastPathComponent(name));
  else
    SetDocumentName(FolderName(WithSlash(PrimaryDocumentPath())));
  NotifyDocumentTypeChanged();
  Rescan(true);
  return true;
}

bool CSKDoc::LoadPaths(const XMLDocument& definition, uint32_t nodeID, const std::string& name) {
  std::vector<std::string> paths;
  if (xmlNodePtr root = definition.GetRootElement()) {
    if (xmlNodePtr array = definition.FindChild(root, kPathsArray)) XMLDocument::GetStringArray(array, paths);
  }
  for (std::string& path : paths) path = WithSlash(path);
  return LoadPathsFromArray(paths, nodeID, name);
}

bool CSKDoc::SavePaths(XMLDocument& definition) const {
  // A closed document writes nothing, not even the root element.
  if (m_documentClosed) return false;
  xmlNodePtr root = definition.CreateRootElement(kRootElement);
  std::vector<std::string> existing;
  // Folders that have gone since loading are left out of the definition, though they stay in the
  // document.
  for (const std::string& path : GetPaths())
    if (DiskUtils::PathExists(path)) existing.push_back(path);
  definition.AddStringArray(root, kPathsArray, existing);
  return true;
}

void CSKDoc::RememberFolders() {
  XMLDocument definition;
  if (!definition.NewDocument()) return;
  SavePaths(definition);
  if (xmlNodePtr root = definition.GetRootElement()) definition.AddTextChild(root, kInternalName, "Untitled");
  std::string name = FolderName(PrimaryDocumentPath());
  // A "/" of a folder name reaches us as ":".
  ReplaceAll(name, ":", "/");
  // Keeping the returned ID ties the document to the new favourite, so later loads, saves and
  // renamings reach it.
  m_multiFolderFavoritesNodeID = GetMultiFolderFavoritesSeam().AddMultiFolderToFavorites(name, definition);
}

bool CSKDoc::LoadMultiFolderFavorite(XMLDocument& definition) const {
  if (!IsMultiFolderFavorite()) return false;
  return GetMultiFolderFavoritesSeam().LoadMultiFolderFavorite(m_multiFolderFavoritesNodeID, definition);
}

bool CSKDoc::SaveMultiFolderFavorite(const XMLDocument& definition) const {
  if (!IsMultiFolderFavorite()) return false;
  return GetMultiFolderFavoritesSeam().SaveMultiFolderFavorite(m_multiFolderFavoritesNodeID, definition);
}

void CSKDoc::HandleMultiFolderFavoriteChanged(uint32_t nodeID, const std::string* newName) {
  // An ID of 0 is refused outright, as it would otherwise match a document whose own ID is 0. A
  // null newName means there is no name to take over.
  if (nodeID != 0 && nodeID == m_multiFolderFavoritesNodeID && newName) SetDocumentName(*newName);
}
