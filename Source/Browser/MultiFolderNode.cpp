/*
 * Ties a multi-folder favourite to its XML file: loading and saving go through the node's current
 * path, and a rename changes the file, then the stored name and path, then tells listeners.
 */
#include "Browser/MultiFolderNode.h"

#include "Browser/SearchNode.h"
#include "Document/MultiFolderFavorites.h"
#include "Foundation/XMLDocument.h"

namespace {
uint32_t s_nextMultiFolderNodeID = 1000;
}

MultiFolderNode::MultiFolderNode() : m_nodeID(s_nextMultiFolderNodeID++) {}

bool MultiFolderNode::loadData(XMLDocument& document) const { return document.LoadFromFile(pathName()); }

bool MultiFolderNode::saveData(const XMLDocument& document) const { return document.SaveToFile(pathName()); }

void MultiFolderNode::setItemName(const std::string& name, const std::string& path) {
  storeNameAndPath(name, path, labelColor());
}

bool MultiFolderNode::renameTo(const std::string& newName) {
  std::string newPath;
  // The file goes first, so a refusal leaves the node untouched. The notification goes last, so
  // listeners that look the node up find the new name and path already stored.
  if (!RenameDocumentNodeFile(pathName(), newName, "multiFolder", newPath)) return false;
  setItemName(newName, newPath);
  FavoriteNodeNameNotification note;
  note.name = VTMultiFolderNodeNameChanged;
  note.nodeID = m_nodeID;
  note.hasNewName = true;
  note.newName = newName;
  FavoriteNodeNotifications::Post(note);
  return true;
}
