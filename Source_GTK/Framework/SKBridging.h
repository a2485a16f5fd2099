// Small bridges of the native layer: native strings to the program's UTF-8
// strings and paths, the set of destination folders, and the record of which
// document view has the focus. Main thread only.
#pragma once

#include <glibmm/ustring.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/StringKey.h"
#include "Foundation/XMLDocument.h"

// The UTF-8 text of a native string; "" for null.
std::string NSStringToStdString(const Glib::ustring* string);
std::string NSStringToStdString(const Glib::ustring& string);
// The file system's form of a path (GLib's file-name encoding, UTF-8 on every
// current system); "" for null, an empty string or a path that cannot be converted.
std::string NSStringToFileSystemPath(const Glib::ustring* path);
// Replaces a UTF-8 path by its file-system form; "" when it is not valid UTF-8.
void ConvertToFileSystemRepresentation(std::string& path);
// "~" expanded and every symbolic-link component resolved; the part of the path
// that does not exist is kept as written. "" when it cannot be converted.
std::string ResolveAliasesAndSymlinks(const std::string& path);

// A set of paths; exact duplicates only are removed (case and a trailing "/" count).
class UniquePaths {
 public:
  UniquePaths();
  virtual ~UniquePaths();
  void Add(const char* path);
  // Appends every path, in no particular order.
  void GetPaths(std::vector<std::string>& out) const;
  size_t Count() const { return m_paths.size(); }
  // Replaces the document by a multi-folder description of the paths (root
  // "Multi-Folder" with "PathsArray" and "InternalName" "Untitled"); false when the
  // document cannot be built.
  bool WriteMultiFolderDescription(XMLDocument& document) const;

 private:
  std::unordered_map<string_key, bool, string_key_hash> m_paths;
};

// The focused document's accessor; the registry never owns it.
class DocumentAccessor;
DocumentAccessor* GetFocusedDocumentAccessor();
void SetFocusedDocumentAccessor(DocumentAccessor* accessor);
// Clears the registry only when it holds exactly this accessor.
void ClearFocusedDocumentAccessor(DocumentAccessor* accessor);
