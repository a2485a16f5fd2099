// One folder of the navigator and favourites trees: its display name, path, date,
// colour label and icon, its sub-folders listed one level at a time, and the folder
// operations of those panes (rename, new folder, label, move to the Trash).
//
// Threads: main thread only (the tree models and their views); nodes hold no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A native icon, made and drawn by the window layer; opaque here.
class FileSysNodeIcon {
 public:
  virtual ~FileSysNodeIcon() = default;
};

// Where nodes get their icons; the window layer installs the real one. The null
// one answers no icon.
class FileSysNodeLooks {
 public:
  virtual ~FileSysNodeLooks() = default;
  // The desktop's icon of the folder at 16 by 16 points; null when none.
  virtual std::shared_ptr<FileSysNodeIcon> WorkspaceIcon(const std::string& /*path*/) { return nullptr; }
  // The generic folder image; null when none.
  virtual std::shared_ptr<FileSysNodeIcon> GenericFolderIcon() { return nullptr; }
};
// Installs the looks (not owned; null restores the null one).
void SetFileSysNodeLooks(FileSysNodeLooks* looks);

class FileSysNode;
struct FavoritesNavigatorSettings;

// Names of the notifications the nodes post.
inline constexpr char VT_NodeRenamed[] = "VT_NodeRenamed";
inline constexpr char VT_NodeFolderCreated[] = "VT_NodeFolderCreated";
inline constexpr char VT_PathMovedToTrash[] = "VT_PathMovedToTrash";

// One posted notification. For VT_NodeRenamed: node = the renamed node, oldPath and
// newPath. For VT_NodeFolderCreated: node = the parent, newNode and newPath. For
// VT_PathMovedToTrash: path = the trashed path.
struct FileSysNodeNotification {
  std::string name;
  FileSysNode* node = nullptr;
  FileSysNode* newNode = nullptr;
  std::string oldPath;  // VT_UserInfoOldPath
  std::string newPath;  // VT_UserInfoNewPath
  std::string path;
};

namespace FileSysNodeNotifications {
using Observer = std::function<void(const FileSysNodeNotification&)>;
// Answers an id for RemoveObserver (never 0). Observers are told in the order they were added.
int AddObserver(Observer observer);
// An unknown id is ignored.
void RemoveObserver(int id);
}  // namespace FileSysNodeNotifications

class FileSysNode {
 public:
  // Sort orders of childAtIndex.
  enum Sort { kNameAscending = 0, kNameDescending = 1, kDateAscending = 2, kDateDescending = 3 };

  FileSysNode();
  // Sets name, path and date and reads the folder's kind and label.
  FileSysNode(const std::string& name, const std::string& path, int64_t modificationTime);
  virtual ~FileSysNode();
  FileSysNode(const FileSysNode&) = delete;
  FileSysNode& operator=(const FileSysNode&) = delete;

  // A ":" of the name shows as "/"; reads network flag, label, icon and root flag.
  virtual void internalSetWithName(const std::string& name, const std::string& path, int64_t modificationTime);
  // Renames the node (keeping its date) and lists its sub-folders again.
  virtual void setItemName(const std::string& name, const std::string& path);

  const std::string& itemName() const { return m_itemName; }
  // Subclasses may compute the path; the base answers the stored one.
  virtual std::string pathName() const { return m_pathName; }
  const std::string& cachedPathName() const { return m_pathName; }
  std::string description() const { return pathName(); }
  int64_t itemDate() const { return m_itemDate; }

  // "/", a volume directly under "/Volumes", "/Network", or the mount root of a
  // removable volume ("/media/<user>/NAME", "/run/media/<user>/NAME", "/mnt/NAME").
  static bool pathIsRootVolume(const std::string& path);
  bool isRootVolume() const { return m_pathIsRootVolume; }
  bool isNetworkVolume() const { return m_isNetworkVolume; }
  bool isOffline() const { return m_isOffline; }
  virtual bool isSearchNode() const { return false; }
  virtual bool isMultiFolderNode() const { return false; }
  bool doesExistOnDisk() const;

  // ---- Children ----
  // Takes the node unless a child with exactly its path exists (then the node is
  // deleted and null answered); answers the child.
  FileSysNode* addChild(std::unique_ptr<FileSysNode> node);
  // Inserts at the index of the name order (clamped to the count) and sorts at once.
  FileSysNode* insertChild(std::unique_ptr<FileSysNode> node, size_t index);
  // Removes the child at that index of the name order; null for a bad index.
  std::unique_ptr<FileSysNode> removeChildAtIndex(size_t index);
  // Index in the name order of the child whose path is exactly `path`; -1 when none.
  long indexOfChildWithPath(const std::string& path) const;
  // Null when the index is negative, too large, or the sort is not one of Sort.
  FileSysNode* childAtIndex(long index, int sort);
  // The node of the subtree whose path equals the path ignoring case, depth first;
  // null when none.
  FileSysNode* childWithPath(const std::string& path);
  FileSysNode* childLikeNode(const FileSysNode* node);
  // Every node of the subtree whose path is exactly `path` (a match is not looked into).
  void findNodesWithPath(const std::string& path, std::vector<FileSysNode*>& nodes);
  size_t childrenCount() const { return m_childrenNameAscending.size(); }
  bool expandable() const { return !m_childrenNameAscending.empty(); }
  FileSysNode* parentNode() const { return m_parentNode; }

  // ---- Sorting ----
  void performNameSort();
  void performDateSort();
  void performSorts();
  // Finder order of the display names (case ignored, digit runs by value); <0, 0, >0.
  int compareNamesAscending(const FileSysNode& other) const;
  int compareDatesAscending(const FileSysNode& other) const;

  // ---- Scanning ----
  // Lists the folder's visible sub-folders one level deep and adds them.
  void scanForSubdirectoriesOneLevelDeep();
  // Lists again, keeping the old node of every folder still there; true when the
  // children changed. False at once when offline.
  virtual bool rescanForChildren();
  // Rescans every child where `settings` allow it (read at the call: the tree outlives
  // any one settings store); true when any changed.
  virtual bool rescanChildrenForChildren(const FavoritesNavigatorSettings& settings);
  virtual void refresh();
  void doRefresh();
  void setOffline(bool offline);
  // Hides the system folders of the ignore list directly under "/" and under volume roots.
  bool shouldIgnorePath(const std::string& path, const std::string& parentPath, const std::string& folderName) const;

  // ---- Folder operations ----
  // Renames the folder within its parent; false (with the alert sound unless the new
  // name differs only in letter case from an existing one) when refused or failed.
  virtual bool renameTo(const std::string& newName);
  // Creates "Untitled Folder" (or "Untitled Folder N", N up to 999) and answers its
  // node; null when none could be made.
  FileSysNode* addUntitledFolder();
  // Moves the paths to the Trash and posts VT_PathMovedToTrash for each; answers true.
  static bool moveFilesToTrash(const std::vector<std::string>& paths);

  // ---- Looks ----
  long labelColor() const { return m_labelColor; }
  // Writes the label to the folder, then keeps it, whatever the write reported.
  void setLabelColor(long label);
  void loadCustomIcon();
  // The custom icon, else the generic folder icon (null when the looks have none).
  virtual std::shared_ptr<FileSysNodeIcon> getIcon() const;
  // Logs the node and every descendant.
  void dumpTree() const;

  // The 27 folder names hidden at the top of a volume.
  static const std::vector<std::string>& IgnoreList();

 protected:
  // Keeps the name and path exactly as given (no ":" to "/"), and the label; for
  // nodes that stand for a file rather than a folder.
  void storeNameAndPath(const std::string& name, const std::string& path, long label) {
    m_itemName = name;
    m_pathName = path;
    m_labelColor = label;
  }

 private:
  void adopt(FileSysNode* child) { child->m_parentNode = this; }

  std::vector<std::unique_ptr<FileSysNode>> m_childrenNameAscending;  // owns the children
  std::vector<FileSysNode*> m_childrenDateAscending;                  // the same children
  std::string m_itemName;
  std::string m_pathName;
  int64_t m_itemDate = 0;
  FileSysNode* m_parentNode = nullptr;
  std::shared_ptr<FileSysNodeIcon> m_customIcon;
  long m_labelColor = 0;
  bool m_childrenNameNeedSorting = true;
  bool m_childrenDateNeedSorting = true;
  bool m_pathIsRootVolume = false;
  bool m_isOffline = false;
  bool m_isNetworkVolume = false;
};
