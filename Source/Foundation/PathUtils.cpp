/*
 * Cuts, joins and cleans path text by looking at slashes, dots and single characters. The parent
 * functions keep the trailing slash that marks a folder, and GetParentFolderName takes it off
 * again to get a bare name. The volume functions first add that slash, so a path naming just the
 * mount point is still recognised. The cleaning functions change the caller's string in place, one
 * character for one, so its length stays the same.
 */
#include "Foundation/PathUtils.h"

#include <cstring>

namespace PathUtils {

std::string AppendPathComponent(const std::string& folder, const std::string& name) {
  if (name.empty()) return folder;
  // An empty folder gives the name alone; adding a slash there would turn a relative path into an
  // absolute one.
  if (name[0] == '/' || folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string AddTrailingSlash(const std::string& path) {
  if (path.empty() || path.back() == '/') return path;
  return path + "/";
}

std::string RemoveTrailingSlash(const std::string& path) {
  if (!path.empty() && path.back() == '/') return path.substr(0, path.size() - 1);
  return path;
}

std::string BackslashesToSlashes(const std::string& path) {
  std::string out = path;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string GetLastPathComponent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the slash, so "/a/b.jpg" gives "/a/" and a folder path such as "/a/b/" gives itself back.
std::string GetParentPath(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Drops the last slash and what follows before asking for the parent: "/a/b/c.jpg" becomes "/a/b",
// then "/a/".
std::string GetGrandparentPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return GetParentPath(path.substr(0, slash));
}

std::string GetParentFolderName(const std::string& path) {
  std::string parent = GetParentPath(path);
  if (parent.empty()) return "";
  return GetLastPathComponent(RemoveTrailingSlash(parent));
}

namespace {
// The text of p up to and including the slash that ends the component found
// `depth` components after `prefix`; empty when p stops short of it.
std::string RootAfter(const std::string& p, size_t prefixLength, int depth) {
  size_t pos = prefixLength;
  for (int i = 0; i < depth; ++i) {
    size_t slash = p.find('/', pos);
    // Too few components, or an empty one from a doubled slash, means no volume is named:
    // "/media/u/" at depth 2 gives "".
    if (slash == std::string::npos || slash == pos) return "";
    pos = slash + 1;
  }
  return p.substr(0, pos);
}
}  // namespace

std::string GetVolumeRoot(const std::string& path) {
  std::string p = AddTrailingSlash(path);
  // Removable media are mounted by the desktop under /media/<user>/ or
  // /run/media/<user>/, by hand under /mnt/.
  if (p.compare(0, 7, "/media/") == 0) return RootAfter(p, 7, 2);
  if (p.compare(0, 11, "/run/media/") == 0) return RootAfter(p, 11, 2);
  if (p.compare(0, 5, "/mnt/") == 0) return RootAfter(p, 5, 1);
  // The added slash means only an empty path finds no separator here. A backslash counts too, so
  // "C:\x" gives "C:\".
  size_t sep = p.find_first_of("/\\");
  return sep == std::string::npos ? std::string() : p.substr(0, sep + 1);
}

// The root is a prefix of the slash-ended path, so the two parts joined give that path back:
// "/mnt/CARD/a" splits into "/mnt/CARD/" and "a/".
void SplitVolumePath(const std::string& path, std::string& root, std::string& relative) {
  std::string p = AddTrailingSlash(path);
  root = GetVolumeRoot(p);
  relative = p.substr(root.size());
}

bool IsMacAliasURL(const std::string& path) { return path.size() >= 5 && path.compare(0, 5, "am://") == 0; }

std::string GetExtension(const std::string& path) {
  size_t dot = path.rfind('.');
  // A leading dot starts a hidden name, not an extension, and one character after the dot is too
  // short: "a.c" gives "", "a.jpg" gives "jpg".
  if (dot == std::string::npos || dot == 0 || path.size() - dot - 1 < 2) return "";
  return path.substr(dot + 1);
}

std::string RemoveExtension(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot == 0) return path;
  return path.substr(0, dot);
}

std::string AddExtension(const std::string& path, const std::string& extension) {
  return path + "." + extension;
}

// The first ASCII letter decides, so "x.3Gp" counts as upper case; an extension without letters,
// or none at all, does too.
bool IsExtensionUpperCase(const std::string& path) {
  for (char c : GetExtension(path)) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= 'a' && c <= 'z') return false;
  }
  return true;
}

namespace {
// Control characters go as well as those in the set. The unsigned cast keeps UTF-8 bytes from 0x80
// up, which a signed char would hold as negative and so below 32.
void ReplaceSet(std::string& s, const char* set, char replacement) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32 || (c != '\0' && std::strchr(set, c))) c = replacement;
}
}  // namespace

void MakeLegalFileName(std::string& name, char replacement) {
  ReplaceSet(name, "\\/:*?\"<>|", replacement);
  // A leading dot would hide the file: ".a:b" with '_' becomes "_a_b".
  if (!name.empty() && name[0] == '.') name[0] = replacement;
}

void MakeLegalHFSFileName(std::string& name, char replacement) {
  ReplaceSet(name, "/:", replacement);
  if (!name.empty() && name[0] == '.') name[0] = replacement;
}

void ReplaceIllegalHFSChars(std::string& name, char replacement) { ReplaceSet(name, "/:", replacement); }

void MakeLegalPath(std::string& path, char replacement) { ReplaceSet(path, ":", replacement); }

void MakeLegalPosixPath(std::string& path, char replacement) {
  ReplaceSet(path, ":", replacement);
  for (char& c : path)
    if (c == '\\') c = '/';
}

}  // namespace PathUtils

size_t StringReplaceChar(std::string& text, char c, char replacement) {
  size_t n = 0;
  for (char& ch : text)
    if (ch == c) {
      ch = replacement;
      ++n;
    }
  return n;
}
