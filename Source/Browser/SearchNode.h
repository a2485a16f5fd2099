// The favourites' nodes that stand for a file rather than a folder: a saved
// search (SearchNode) and the shared parts of such nodes (their file rename).
//
// Threads: main thread only; the identifier counters are plain integers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Document/FileSysNode.h"

// Posted through FavoriteNodeNotifications when a saved search was renamed, with
// the node's identifier and the new name.
inline constexpr char VTSearchNodeNameChanged[] = "VTSearchNodeNameChanged";

// The name with every "/", ":", carriage return, line feed and tab, and a leading
// ".", replaced by "-": the file-name part of saved-search and multi-folder files.
std::string MakeLegalFavoriteFileName(const std::string& name);

// Renames the document file of a node within its folder: the new file name is the
// new name with ".<extension>" added unless it already ends so, made legal for a
// file name. False (with the alert sound unless only letter case differs) when
// something exists at the new path or the rename failed. On success `newPath`
// holds the new path and the file's InternalName is set to the new name.
bool RenameDocumentNodeFile(const std::string& currentPath, const std::string& newName, const std::string& extension,
                            std::string& newPath);

// A saved-search favourite: no children, its own icon, an identifier from 100000 up.
class SearchNode : public FileSysNode {
 public:
  SearchNode();

  uint32_t nodeID() const { return m_searchNodeID; }
  // Keeps name and path as given and takes the file's colour label when it has one.
  void internalSetWithName(const std::string& name, const std::string& path);
  // The same, without listing sub-folders.
  void setItemName(const std::string& name, const std::string& path) override;
  void refresh() override {}
  bool rescanForChildren() override { return false; }
  bool rescanChildrenForChildren(const FavoritesNavigatorSettings&) override { return false; }
  // Renames the ".savedSearch" file and posts VTSearchNodeNameChanged; false, with
  // nothing changed, when refused.
  bool renameTo(const std::string& newName) override;
  // "SavedSearchIcon.tif" through the installed loader, loaded once per process.
  std::shared_ptr<FileSysNodeIcon> getIcon() const override;
  bool isSearchNode() const override { return true; }
  bool isMultiFolderNode() const override { return false; }

  // Loads a named image of the program's resources; the window layer installs it.
  using IconLoader = std::function<std::shared_ptr<FileSysNodeIcon>(const std::string& fileName)>;
  static void SetIconLoader(IconLoader loader);

 private:
  uint32_t m_searchNodeID;
};
