/*
 * Keeps the list of favourites as children of a hidden root node and stores their paths as one
 * string array in the preferences. The constructor turns the stored paths into nodes by their
 * ending; later additions and removals change the tree, call save() and then propagateChanges(),
 * which tells the views through a notification. Volume and node notifications update the same tree
 * from outside. One instance at a time is the shared one, held in s_shared, and the static
 * functions and the observers reach the model through it. Saved searches and multi-folders are
 * also XML files below the preferences folder, so adding or removing those touches the disk as
 * well.
 */
#include "Browser/FavoritesViewData.h"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>

#include "Browser/MultiFolderNode.h"
#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Browser/SearchNode.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppFolders.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/SKNotificationCenter.h"

namespace {

// Set by the constructor and cleared by the destructor, so the object registers itself and callers
// need not store it.
FavoritesViewData* s_shared = nullptr;
// While no dialog is set, addMultiFolderToFavorites() gets an empty name and adds nothing.
FavoritesViewData::MultiFolderNameDialog s_nameDialog;

// Posted by the shell's volume monitor; several headers of the program name them.
constexpr char kVolumeMounted[] = "VT_VolumeMounted";
constexpr char kVolumeUnmounted[] = "VT_VolumeUnmounted";

// The length test must come first: for a text shorter than the suffix the unsigned subtraction
// would wrap and compare would throw. For "a.multiFolder" the comparison starts at 13 - 12 = 1.
bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool VolumeHoldsPath(const std::vector<NavigatorPlace>& volumes, const std::string& path) {
  for (const NavigatorPlace& volume : volumes) {
    // A volume at "/" is a prefix of every absolute path and would make each favourite look
    // mounted, so it is left out, as is an empty path.
    if (volume.path.size() <= 1) continue;
    if (path.compare(0, volume.path.size(), volume.path) == 0) return true;
  }
  return false;
}

std::string FileNameWithoutExtension(const std::string& path) {
  return PathUtils::RemoveExtension(PathUtils::GetLastPathComponent(path));
}

}  // namespace

// ---- FavoritesViewData ----

void FavoritesViewData::SetMultiFolderNameDialog(MultiFolderNameDialog dialog) { s_nameDialog = std::move(dialog); }

// Names the program's current preferences by a flag instead of a pointer, so Preferences() looks
// them up at each use.
FavoritesViewData::Sources FavoritesViewData::DefaultSources() {
  Sources sources;
  sources.currentPreferences = true;
  sources.preferencesFolder = GetPreferencesFolder();
  sources.volumes = &FileSysNavigatorViewData::MountedVolumes;
  return sources;
}

// An explicitly given object wins. With neither an object nor the flag the result is null, and the
// callers treat that as having nothing to load or save.
CPreferences* FavoritesViewData::Preferences() const {
  if (m_sources.preferences || !m_sources.currentPreferences) return m_sources.preferences;
  return CPreferences::GetPreferences();
}

FavoritesViewData::FavoritesViewData(Sources sources) : m_sources(std::move(sources)) {
  const bool log = SKLogIsActiveFor(SKDebug::FAVORITES_LOGGING);
  if (log) SKLog("FavoritesViewData init entered");
  // Registered before the nodes are built and the change is posted, so an observer that asks for
  // the shared model gets this object and does not start a second one.
  s_shared = this;
  m_rootNode = std::make_unique<FileSysNode>();

  // The mounted volumes are read once for the whole load; without a source the list is empty, and
  // a path under the volumes folder then counts as offline.
  const std::vector<NavigatorPlace> volumes = m_sources.volumes ? m_sources.volumes() : std::vector<NavigatorPlace>();
  std::vector<std::string> paths;
  if (CPreferences* preferences = Preferences(); preferences && preferences->GetStringArray(kFavoritePathsKey, paths)) {
    for (const std::string& stored : paths) {
      // Empty entries are dropped here, and the next save() writes the list without them.
      if (stored.empty()) {
        if (log) SKLog("FavoritesViewData favorite path empty, skipping");
        continue;
      }
      const std::string& path = stored;
      if (EndsWith(path, ".multiFolder")) {
        if (log) SKLog("FavoritesViewData adding multiFolder item");
        auto node = std::make_unique<MultiFolderNode>();
        // The shown name comes from inside the document, since the file name is only a legal form
        // of it; the bare file name is the fallback.
        node->setItemName(getInternalDocumentName(path, FileNameWithoutExtension(path)), path);
        m_rootNode->addChild(std::move(node));
      } else if (EndsWith(path, ".savedSearch")) {
        if (log) SKLog("FavoritesViewData adding savedSearch item");
        auto node = std::make_unique<SearchNode>();
        node->setItemName(getInternalDocumentName(path, FileNameWithoutExtension(path)), path);
        m_rootNode->addChild(std::move(node));
      } else {
        auto node = std::make_unique<FavoritesNode>();
        bool online;
        if (NavigatorPathIsUnderVolumesFolder(path)) {
          // An unmounted volume is never asked for its names.
          online = VolumeHoldsPath(volumes, path) && DiskUtils::PathExists(path);
          const std::string name = PathUtils::GetLastPathComponent(PathUtils::RemoveTrailingSlash(path));
          if (online)
            node->setItemName(name, path);
          else
            node->internalSetWithName(name, path, 0);
        } else {
          online = DiskUtils::PathExists(path);
          node->setItemName(NavigatorDisplayNameForPath(path), path);
        }
        // An unreachable folder stays in the list, marked offline, so a favourite on a removed
        // disk is not lost at the next save().
        if (!online) node->setOffline(true);
        node->rememberFolder();
        if (log)
          SKLog("FavoritesViewData adding %s favorite item '%s'", online ? "online" : "offline",
                node->itemName().c_str());
        m_rootNode->addChild(std::move(node));
      }
    }
  }

  // These two lambdas go through s_shared instead of capturing this, so they do nothing once no
  // shared model exists.
  m_notificationIDs.push_back(SKNotificationCenter::AddObserver(kVolumeMounted, [](const std::string&) {
    if (s_shared) s_shared->handleVolumeMounted();
  }));
  m_notificationIDs.push_back(SKNotificationCenter::AddObserver(kVolumeUnmounted, [](const std::string&) {
    if (s_shared) s_shared->handleVolumeUnmounted();
  }));
  // This observer does capture this, so the destructor has to remove it before the tree goes.
  m_nodeObserverID = FileSysNodeNotifications::AddObserver([this](const FileSysNodeNotification& n) {
    if (n.name == VT_NodeRenamed)
      handleNodeRenamed(n.oldPath, n.newPath);
    else if (n.name == VT_NodeFolderCreated)
      handleNodeNewFolder(n.newNode);
    else if (n.name == VT_PathMovedToTrash)
      handlePathTrashed(n.path);
  });
  propagateChanges();
  if (log) SKLog("FavoritesViewData init exit");
}

FavoritesViewData::~FavoritesViewData() {
  // Observers go first, so no notification can reach the object while its nodes are being
  // destroyed; s_shared is cleared last, and only if it still names this object.
  for (int id : m_notificationIDs) SKNotificationCenter::RemoveObserver(id);
  FileSysNodeNotifications::RemoveObserver(m_nodeObserverID);
  m_rootNode.reset();
  if (s_shared == this) s_shared = nullptr;
}

FavoritesViewData* FavoritesViewData::sharedFavoritesViewData() {
  // The new pointer is not dropped: the constructor has put it into s_shared, which the next line
  // returns.
  if (!s_shared) new FavoritesViewData(DefaultSources());
  return s_shared;
}

FavoritesViewData* FavoritesViewData::sharedInstanceIfAny() { return s_shared; }

// The returned object holds no model and looks at s_shared in every call. It can thus be handed
// out before the favourites exist and kept after they are gone; in between, calls answer 0 or
// false.
MultiFolderFavoritesSeam& FavoritesViewData::DocumentsSeam() {
  class SharedModelSeam : public MultiFolderFavoritesSeam {
   public:
    uint32_t AddMultiFolderToFavorites(const std::string& name, XMLDocument& definition) override {
      return s_shared ? s_shared->addMultiFolderToFavorites(name, definition) : 0;
    }
    bool LoadMultiFolderFavorite(uint32_t nodeID, XMLDocument& definition) override {
      return s_shared && s_shared->loadMultiFolderFavorite(nodeID, definition);
    }
    bool SaveMultiFolderFavorite(uint32_t nodeID, const XMLDocument& definition) override {
      return s_shared && s_shared->saveMultiFolderFavorite(nodeID, definition);
    }
  };
  static SharedModelSeam seam;
  return seam;
}

void FavoritesViewData::saveSharedFavoritesViewData() {
  if (s_shared) s_shared->save();
}

// Saving must come before the delete, because the destructor writes nothing. With no shared model
// both steps do nothing.
void FavoritesViewData::saveSharedFavoritesViewDataAndTerminate() {
  saveSharedFavoritesViewData();
  delete s_shared;
}

void FavoritesViewData::importExportPreferencesFrom(CPreferences* source, CPreferences* target) {
  if (!target) return;
  std::vector<std::string> paths;
  // A missing source or key becomes an empty list, which then replaces the target's favourites.
  if (!source || !source->GetStringArray(kFavoritePathsKey, paths)) paths.clear();
  target->SetStringArray(kFavoritePathsKey, paths);
}

// The prepare notification goes out before the refresh itself, and the data change follows last.
void FavoritesViewData::refresh() {
  SKNotificationCenter::PostNotification(VTFavoritesViewPrepareRefreshVisible);
  SKNotificationCenter::PostNotification(VTFavoritesViewRefreshVisible);
  propagateChanges();
}

void FavoritesViewData::propagateChanges() { SKNotificationCenter::PostNotification(VTFavoritesViewDataChanged); }

// An offline node gives its stored path unresolved, as asking for the live one could search the
// disk for a folder that is away. An online folder favourite gives its present path, so a folder
// "/data/a" found again as "/data/b" is saved as "/data/b".
std::string FavoritesViewData::storedPathOf(const FileSysNode& node) const {
  if (node.isOffline()) return node.cachedPathName();
  return node.pathName();
}

// Rewrites the whole array from the tree, so an empty tree stores an empty list. It posts nothing;
// callers that changed the tree call propagateChanges() themselves.
void FavoritesViewData::save() {
  CPreferences* preferences = Preferences();
  if (!preferences) return;
  std::vector<std::string> paths;
  for (size_t i = 0; i < m_rootNode->childrenCount(); ++i)
    if (FileSysNode* child = m_rootNode->childAtIndex(static_cast<long>(i), FileSysNode::kNameAscending))
      paths.push_back(storedPathOf(*child));
  preferences->SetStringArray(kFavoritePathsKey, paths);
}

// Looks among the root's direct children and not deeper; the index and the lookup must use the
// same sort order to meet at the same node.
FileSysNode* FavoritesViewData::favoriteWithExactPath(const std::string& path) const {
  const long index = m_rootNode->indexOfChildWithPath(path);
  return index < 0 ? nullptr : m_rootNode->childAtIndex(index, FileSysNode::kNameAscending);
}

bool FavoritesViewData::pathExists(const std::string& path) const { return favoriteWithExactPath(path) != nullptr; }

void FavoritesViewData::addPathToFavorites(const std::string& path) {
  // A path already in the list is ignored without saving or posting.
  if (path.empty() || pathExists(path)) return;
  auto node = std::make_unique<FileSysNode>();
  node->setItemName(NavigatorDisplayNameForPath(path), path);
  m_rootNode->addChild(std::move(node));
  save();
  propagateChanges();
}

// The path built here is also the favourite's identity: two names that give the same legal file
// name count as the same saved search.
std::string FavoritesViewData::savedSearchPathForName(const std::string& name) const {
  return PathUtils::AppendPathComponent(m_sources.preferencesFolder,
                                        "SavedSearches/" + MakeLegalFavoriteFileName(name) + ".savedSearch");
}

std::string FavoritesViewData::multiFolderPathForName(const std::string& name) const {
  return PathUtils::AppendPathComponent(m_sources.preferencesFolder,
                                        "MultiFolders/" + MakeLegalFavoriteFileName(name) + ".multiFolder");
}

void FavoritesViewData::addSearchToFavorites(const std::string& name, XMLDocument& searchSettings) {
  const std::string path = savedSearchPathForName(name);
  const bool exists = pathExists(path);
  // The question is asked before anything is written, so answering no leaves the file and the list
  // as they were.
  if (exists &&
      GetAfxMessageBoxSeam().AfxMessageBox("A saved search already exists with that name.  Replace?", MB_YESNO, 0) ==
          IDNO)
    return;
  // The name as typed goes into the document, from where getInternalDocumentName() reads it at the
  // next start. A document without that element is saved unchanged.
  if (xmlNodePtr root = searchSettings.GetRootElement())
    if (xmlNodePtr internalName = searchSettings.FindChild(root, "InternalName"))
      searchSettings.SetContent(internalName, name);
  // When replacing, the new file is all that is needed, since the node with this path is already
  // in the list. A failed write adds no node.
  if (!searchSettings.SaveToFile(path) || exists) return;
  auto node = std::make_unique<SearchNode>();
  node->setItemName(name, path);
  m_rootNode->addChild(std::move(node));
  save();
  propagateChanges();
}

// Returns the new node's id, the handle for the load and save functions below. A 0 does not always
// mean that nothing was written: replacing an existing multi-folder saves the file and returns 0
// too.
uint32_t FavoritesViewData::addMultiFolderToFavorites(const std::string& proposedName, XMLDocument& multiFolders) {
  const std::string name = s_nameDialog ? s_nameDialog(proposedName) : std::string();
  if (name.empty()) return 0;
  const std::string path = multiFolderPathForName(name);
  const bool exists = pathExists(path);
  if (exists &&
      GetAfxMessageBoxSeam().AfxMessageBox("A Multi-Folder already exists with that name.  Replace?", MB_YESNO, 0) ==
          IDNO)
    return 0;
  if (xmlNodePtr root = multiFolders.GetRootElement())
    if (xmlNodePtr internalName = multiFolders.FindChild(root, "InternalName"))
      multiFolders.SetContent(internalName, name);
  if (!multiFolders.SaveToFile(path) || exists) return 0;
  auto node = std::make_unique<MultiFolderNode>();
  node->setItemName(name, path);
  // Read before the node is moved into the tree, after which the local pointer is empty.
  const uint32_t id = node->nodeID();
  m_rootNode->addChild(std::move(node));
  save();
  propagateChanges();
  return id;
}

bool FavoritesViewData::loadMultiFolderFavorite(uint32_t nodeID, XMLDocument& document) {
  for (size_t i = 0; i < m_rootNode->childrenCount(); ++i) {
    // The cast gives null for other kinds of favourites, so an id belonging to a plain folder or a
    // search is not accepted.
    auto* node = dynamic_cast<MultiFolderNode*>(m_rootNode->childAtIndex(static_cast<long>(i), 0));
    if (node && node->nodeID() == nodeID) return node->loadData(document);
  }
  return false;
}

bool FavoritesViewData::saveMultiFolderFavorite(uint32_t nodeID, const XMLDocument& document) {
  for (size_t i = 0; i < m_rootNode->childrenCount(); ++i) {
    auto* node = dynamic_cast<MultiFolderNode*>(m_rootNode->childAtIndex(static_cast<long>(i), 0));
    if (node && node->nodeID() == nodeID) return node->saveData(document);
  }
  return false;
}

// Finds the favourite by the node's path, so the node passed in may come from another tree; a path
// that is no direct favourite changes nothing.
void FavoritesViewData::removeNodeFromFavorites(const FileSysNode* node) {
  if (!node) return;
  const std::string path = node->pathName();
  const long index = m_rootNode->indexOfChildWithPath(path);
  if (index < 0) return;
  FileSysNode* favorite = m_rootNode->childAtIndex(index, FileSysNode::kNameAscending);
  // The document of a search or multi-folder belongs to its favourite and is deleted with it. For
  // a folder favourite only the entry goes; the folder on disk is untouched.
  if (favorite->isSearchNode() || favorite->isMultiFolderNode()) DiskUtils::DeleteFile(path);
  m_rootNode->removeChildAtIndex(static_cast<size_t>(index));
  save();
  propagateChanges();
}

// An unreadable file, a missing root or element and an empty text all give the default, so a
// damaged document still appears under a usable name.
std::string FavoritesViewData::getInternalDocumentName(const std::string& path, const std::string& defaultName) {
  XMLDocument document;
  if (!document.LoadFromFile(path)) return defaultName;
  xmlNodePtr root = document.GetRootElement();
  xmlNodePtr internalName = root ? document.FindChild(root, "InternalName") : nullptr;
  if (!internalName) return defaultName;
  const std::string text = XMLDocument::GetContent(internalName);
  return text.empty() ? defaultName : text;
}

// The tree is not touched inside the notification; the event is handed to m_volumeCalls, with true
// for mounted and false for unmounted.
void FavoritesViewData::handleVolumeMounted() { m_volumeCalls.Schedule(true); }

void FavoritesViewData::handleVolumeUnmounted() { m_volumeCalls.Schedule(false); }

void FavoritesViewData::volumeMounted() {
  CPreferences* preferences = Preferences();
  // Checked again here, as another model may have become the shared one since the event was
  // scheduled.
  if (s_shared != this || !preferences) return;
  std::vector<std::string> stored;
  preferences->GetStringArray(kFavoritePathsKey, stored);
  bool changed = false;
  for (const std::string& path : stored) {
    if (path.empty() || !DiskUtils::IsDirectory(path)) continue;
    for (size_t i = 0; i < m_rootNode->childrenCount(); ++i) {
      FileSysNode* node = m_rootNode->childAtIndex(static_cast<long>(i), FileSysNode::kNameAscending);
      // Compared by cached path, because an offline node should not be resolved. Skipping nodes
      // already online also serves duplicates: if a path is stored twice, the first round wakes
      // the first node and the second round the other.
      if (!node || node->cachedPathName() != path || !node->isOffline()) continue;
      node->setOffline(false);
      // The folder could not be identified while its volume was away, so its alias is made anew
      // now that it can be read.
      if (auto* folder = dynamic_cast<FavoritesNode*>(node)) folder->rememberFolder();
      changed = true;
      break;
    }
  }
  if (changed) propagateChanges();
}

void FavoritesViewData::volumeUnmounted() {
  if (s_shared != this || m_rootNode->childrenCount() == 0) return;
  bool marked = false;
  for (size_t i = 0; i < m_rootNode->childrenCount(); ++i) {
    FileSysNode* node = m_rootNode->childAtIndex(static_cast<long>(i), FileSysNode::kNameAscending);
    if (!node) continue;
    const std::string path = node->cachedPathName();
    const bool exists = DiskUtils::PathExists(path);
    // A favourite stays online if it is a folder, or an existing file that belongs to a search or
    // multi-folder; those are documents, so the folder test must not apply to them.
    if (!exists || (!DiskUtils::IsDirectory(path) && !node->isSearchNode() && !node->isMultiFolderNode())) {
      node->setOffline(true);
      marked = true;
    }
  }
  if (marked) propagateChanges();
}

void FavoritesViewData::handleNodeRenamed(const std::string& oldPath, const std::string& newPath) {
  FileSysNode* node = m_rootNode->childWithPath(oldPath);
  // The node may already carry its new path by the time the notification arrives, so that is tried
  // second.
  if (!node) node = m_rootNode->childWithPath(newPath);
  if (!node) return;
  // A favourite itself takes the new name and path and remembers the folder afresh. For a node
  // further down, its parent reads its children again instead.
  if (node->parentNode() == m_rootNode.get()) {
    node->setItemName(NavigatorDisplayNameForPath(newPath), newPath);
    if (auto* folder = dynamic_cast<FavoritesNode*>(node)) folder->rememberFolder();
  } else if (node->parentNode()) {
    node->parentNode()->rescanForChildren();
  }
  propagateChanges();
}

void FavoritesViewData::handleNodeNewFolder(const FileSysNode* newNode) {
  if (!newNode || !newNode->parentNode()) return;
  // A new folder matters only if its parent is found in this tree; other folders cause no refresh.
  if (m_rootNode->childWithPath(newNode->parentNode()->pathName())) refresh();
}

void FavoritesViewData::handlePathTrashed(const std::string& path) {
  if (path.empty()) return;
  // The views are refreshed even when no favourite had this path.
  if (FileSysNode* node = m_rootNode->childWithPath(path)) removeNodeFromFavorites(node);
  refresh();
}
