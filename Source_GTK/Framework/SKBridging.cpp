#include "Source_GTK/Framework/SKBridging.h"

#include <glib.h>
#include <limits.h>
#include <stdlib.h>

#include "Foundation/StringUtils.h"

std::string NSStringToStdString(const Glib::ustring* string) { return string ? string->raw() : std::string(); }

std::string NSStringToStdString(const Glib::ustring& string) { return string.raw(); }

namespace {
// Linux file systems keep names byte for byte, so the form is the file-name
// encoding and never a Unicode normalisation (which would name another file).
bool ToFileSystemForm(const std::string& utf8, std::string& out) {
  out.clear();
  if (utf8.empty() || !IsValidUTF8(utf8)) return false;
  gsize written = 0;
  gchar* converted = g_filename_from_utf8(utf8.c_str(), static_cast<gssize>(utf8.size()), nullptr, &written, nullptr);
  if (!converted) return false;
  out.assign(converted, written);
  g_free(converted);
  return true;
}
}  // namespace

std::string NSStringToFileSystemPath(const Glib::ustring* path) {
  std::string out;
  if (path) ToFileSystemForm(path->raw(), out);
  return out;
}

void ConvertToFileSystemRepresentation(std::string& path) {
  std::string out;
  ToFileSystemForm(path, out);
  path = out;
}

std::string ResolveAliasesAndSymlinks(const std::string& path) {
  std::string expanded = path;
  if (expanded == "~" || expanded.rfind("~/", 0) == 0) expanded = std::string(g_get_home_dir()) + expanded.substr(1);
  std::string fsPath;
  if (!ToFileSystemForm(expanded, fsPath)) return "";
  // Resolve the longest prefix that exists and keep the rest as written.
  std::string head = fsPath, tail;
  while (!head.empty()) {
    char resolved[PATH_MAX];
    if (realpath(head.c_str(), resolved)) {
      std::string result(resolved);
      if (!tail.empty()) result += (result == "/" ? "" : "/") + tail;
      return result;
    }
    size_t slash = head.find_last_of('/');
    if (slash == std::string::npos) break;
    std::string component = head.substr(slash + 1);
    tail = tail.empty() ? component : component + "/" + tail;
    head = slash == 0 ? "/" : head.substr(0, slash);
    if (head == "/" && slash == 0) {
      if (realpath("/", resolved)) return "/" + tail;
      break;
    }
  }
  return fsPath;
}

UniquePaths::UniquePaths() { m_paths.reserve(100); }
UniquePaths::~UniquePaths() = default;

void UniquePaths::Add(const char* path) { m_paths.emplace(string_key(path), true); }

void UniquePaths::GetPaths(std::vector<std::string>& out) const {
  for (const auto& [key, present] : m_paths) out.push_back(key.text);
}

bool UniquePaths::WriteMultiFolderDescription(XMLDocument& document) const {
  if (!document.NewDocument()) return false;
  xmlNodePtr root = document.CreateRootElement("Multi-Folder");
  if (!root) return false;
  std::vector<std::string> paths;
  GetPaths(paths);
  if (!document.AddStringArray(root, "PathsArray", paths)) return false;
  return document.AddTextChild(root, "InternalName", "Untitled") != nullptr;
}

namespace {
DocumentAccessor* g_focusedAccessor = nullptr;
}

DocumentAccessor* GetFocusedDocumentAccessor() { return g_focusedAccessor; }
void SetFocusedDocumentAccessor(DocumentAccessor* accessor) { g_focusedAccessor = accessor; }
void ClearFocusedDocumentAccessor(DocumentAccessor* accessor) {
  if (g_focusedAccessor == accessor) g_focusedAccessor = nullptr;
}
