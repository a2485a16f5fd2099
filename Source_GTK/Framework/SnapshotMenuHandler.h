// What a settings dialog implements so that its snapshot button can save the
// dialog's settings as a named snapshot and load one back. The button knows
// nothing of the settings; the handler writes them into an XML document and
// reads them from one. Main thread only.
#pragma once

#include <string>
#include <vector>

class XMLDocument;

class SnapshotMenuHandler {
 public:
  virtual ~SnapshotMenuHandler() {}
  // Applies a loaded snapshot; the answer is not used by the button.
  virtual bool LoadSnapshot(XMLDocument& document, int snapshotID) = 0;
  // Fills an empty document with the current settings; false when it cannot.
  virtual bool SaveSnapshot(XMLDocument& document, int snapshotID) = 0;
  // The extended save of dialogs with more than one kind of snapshot.
  virtual bool SaveSnapshotEx(XMLDocument& /*document*/, int /*snapshotID*/, int /*extra*/) { return false; }
  // The window title that a loaded snapshot's name is added to; empty: no title.
  virtual std::string GetSnapshotTitle() { return std::string(); }
  virtual void SetSnapshotTitle(const std::string& /*title*/) {}
  virtual bool CanSaveSnapshots() { return true; }
  virtual bool HasBuiltInSnapshots(int /*snapshotID*/) { return false; }
  virtual void GetBuiltInSnapshotNames(int /*snapshotID*/, std::vector<std::string>& names) { names.clear(); }
  // The XML text of the built-in snapshot with that name.
  virtual void GetBuiltInSnapshot(int /*snapshotID*/, const std::string& /*name*/, std::string& xml) { xml.clear(); }
};
