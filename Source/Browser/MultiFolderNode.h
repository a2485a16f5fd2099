// A multi-folder favourite: one name for several folders, kept as a ".multiFolder"
// XML file. No children; identifiers from a counter that starts at 1000.
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Document/FileSysNode.h"

class XMLDocument;

class MultiFolderNode : public FileSysNode {
 public:
  MultiFolderNode();

  uint32_t nodeID() const { return m_nodeID; }
  // Reads / writes the node's file; false when that fails.
  bool loadData(XMLDocument& document) const;
  bool saveData(const XMLDocument& document) const;
  // Keeps name and path as given; no scan.
  void setItemName(const std::string& name, const std::string& path) override;
  void refresh() override {}
  bool rescanForChildren() override { return false; }
  bool rescanChildrenForChildren(const FavoritesNavigatorSettings&) override { return false; }
  // Renames the ".multiFolder" file and posts VTMultiFolderNodeNameChanged; false,
  // with nothing changed, when refused.
  bool renameTo(const std::string& newName) override;
  bool isSearchNode() const override { return false; }
  bool isMultiFolderNode() const override { return true; }

 private:
  uint32_t m_nodeID;
};
