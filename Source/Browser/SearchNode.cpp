/*
 * Keeps a saved-search favourite and its document file in step. A rename changes the disk first,
 * through RenameDocumentNodeFile; after that succeeds the node takes the new name and path, and
 * last the notification goes out, so its receivers find the node already updated. The identifier
 * counter and the icon loader are shared by the whole process without a lock.
 */
#include "Browser/SearchNode.h"

#include <glib.h>

#include "Document/MultiFolderFavorites.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/XMLDocument.h"

namespace {

// Handed out by post-increment: the first node gets 100000, the next 100001. Destroying a node
// does not give its number back.
uint32_t s_nextSearchNodeID = 100000;
SearchNode::IconLoader s_iconLoader;

// Unicode case folding, so that "É" and "é" count as equal, which an ASCII comparison would miss.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  gchar* fa = g_utf8_casefold(a.c_str(), static_cast<gssize>(a.size()));
  gchar* fb = g_utf8_casefold(b.c_str(), static_cast<gssize>(b.size()));
  const bool equal = fa && fb && std::string(fa) == fb;
  g_free(fa);
  g_free(fb);
  return equal;
}

}  // namespace

std::string MakeLegalFavoriteFileName(const std::string& name) {
  std::string legal = name;
  PathUtils::MakeLegalHFSFileName(legal, '-');
  for (char& c : legal)
    if (c == '\r' || c == '\n' || c == '\t') c = '-';
  return legal;
}

bool RenameDocumentNodeFile(const std::string& currentPath, const std::string& newName, const std::string& extension,
                            std::string& newPath) {
  std::string fileName = newName;
  // The extension goes on before the name is made legal, so the cleaning covers the complete file
  // name.
  if (PathUtils::GetExtension(fileName) != extension) fileName += "." + extension;
  fileName = MakeLegalFavoriteFileName(fileName);
  newPath = PathUtils::AppendPathComponent(PathUtils::GetParentPath(currentPath), fileName);
  if (DiskUtils::PathExists(newPath)) {
    // Renaming to the unchanged name also ends here, since the file finds itself; that is refused
    // without a sound.
    if (!EqualIgnoringCase(newPath, currentPath)) AppUtils::PlayAlertSound();
    return false;
  }
  if (!DiskUtils::Rename(currentPath, newPath)) {
    AppUtils::PlayAlertSound();
    return false;
  }
  // InternalName takes the name as typed, not the cleaned one: "A/B" is stored as "A/B" while the
  // file becomes "A-B.savedSearch".
  XMLDocument document;
  if (document.LoadFromFile(newPath)) {
    if (xmlNodePtr root = document.GetRootElement()) {
      if (xmlNodePtr internalName = document.FindChild(root, "InternalName"))
        document.SetContent(internalName, newName);
      else
        document.AddTextChild(root, "InternalName", newName);
      document.SaveToFile(newPath);
    }
  }
  return true;
}

SearchNode::SearchNode() : m_searchNodeID(s_nextSearchNodeID++) {}

void SearchNode::internalSetWithName(const std::string& name, const std::string& path) {
  bool hasCustomIcon = false;
  int label = 0;
  // Starts from the present label, so a failed lookup does not clear it.
  long keptLabel = labelColor();
  if (DiskUtils::GetFolderIconAndLabel(path, &hasCustomIcon, &label)) keptLabel = label;
  storeNameAndPath(name, path, keptLabel);
}

void SearchNode::setItemName(const std::string& name, const std::string& path) { internalSetWithName(name, path); }

bool SearchNode::renameTo(const std::string& newName) {
  std::string newPath;
  if (!RenameDocumentNodeFile(pathName(), newName, "savedSearch", newPath)) return false;
  internalSetWithName(newName, newPath);
  FavoriteNodeNameNotification note;
  note.name = VTSearchNodeNameChanged;
  note.nodeID = m_searchNodeID;
  note.hasNewName = true;
  note.newName = newName;
  FavoriteNodeNotifications::Post(note);
  return true;
}

std::shared_ptr<FileSysNodeIcon> SearchNode::getIcon() const {
  static std::shared_ptr<FileSysNodeIcon> icon;
  static bool loaded = false;
  // Until a loader is installed the answer is null and the next call tries again. After the first
  // load the result is kept, even a null one.
  if (!loaded && s_iconLoader) {
    icon = s_iconLoader("SavedSearchIcon.tif");
    loaded = true;
  }
  return icon;
}

void SearchNode::SetIconLoader(IconLoader loader) { s_iconLoader = std::move(loader); }
