/*
 * Converts text between UTF-8, C strings and file-system paths, resolves symbolic links and trims
 * white space. Conversions test for valid UTF-8 first and answer an empty string, a display form
 * or no value when it fails; two of them also show an alert. The link resolver walks a path
 * component by component and calls itself for each link's destination, with one link counter
 * shared by the whole walk. Both trimming functions cut at byte offsets found by the same helper.
 */
#include "Foundation/SKString.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "Foundation/AppUtils.h"
#include "Foundation/StringUtils.h"

namespace {

void ShowConversionAlert(const std::string& description) {
  AppUtils::GetNativeSeam().ShowAlert("Exception in Skarda", "exceptionHandledCString: " + description);
}

// lstat looks at the link itself, so a link whose destination is missing still counts as existing
// here; Resolve checks the destination separately.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool IsSymlink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// "/a/b" gives "/a", and both "/a" and "/" give "/", so ".." can never climb above the root.
std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// Depth counts the links followed across nested resolutions, so that a loop of
// links ends with the original text.
constexpr int kMaxLinks = 40;

// Answers the absolute path without links, or none when it cannot be resolved. `links` is passed
// by reference so that nested calls add to the same count; a counter per call would let a loop of
// links recurse without end.
std::optional<std::string> Resolve(const std::string& input, int& links) {
  std::string path = input;
  // Only the user's own home is expanded. "~name/x" stays as it is and is turned down by the next
  // test as not absolute.
  if (path == "~" || path.rfind("~/", 0) == 0) path = std::string(g_get_home_dir()) + path.substr(1);
  if (path.empty() || path[0] != '/') return std::nullopt;

  std::vector<std::string> components;
  size_t pos = 1;
  // Repeated and trailing slashes give empty components, which the walk skips: "/a//b/" splits
  // into "a", "", "b" and "".
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    components.push_back(path.substr(pos, next - pos));
    pos = next + 1;
  }
  std::string resolved = "/";
  for (const std::string& component : components) {
    if (component.empty() || component == ".") continue;
    // Applied to the path resolved so far, so ".." after a link leads to the parent of the link's
    // destination, not of the link.
    if (component == "..") {
      resolved = Parent(resolved);
      continue;
    }
    std::string candidate = Join(resolved, component);
    if (!Exists(candidate)) return std::nullopt;
    while (IsSymlink(candidate)) {
      if (++links > kMaxLinks) return std::nullopt;
      gchar* target = g_file_read_link(candidate.c_str(), nullptr);
      if (!target || !*target) {
        g_free(target);
        return std::nullopt;
      }
      std::string destination(target);
      g_free(target);
      // A relative destination counts from the folder holding the link: "/a/l" pointing to "../b"
      // becomes "/a/../b", which the nested call turns into "/b".
      if (destination[0] != '/') destination = Join(Parent(candidate), destination);
      std::optional<std::string> followed = Resolve(destination, links);
      if (!followed || !Exists(*followed)) return std::nullopt;
      candidate = *followed;
    }
    resolved = candidate;
  }
  if (!Exists(resolved)) return std::nullopt;
  return resolved;
}

bool IsTrimmable(gunichar c) { return g_unichar_isspace(c) || c == 0x85; }

// Byte offsets of the first and one past the last character that is not white
// space; text that is not UTF-8 is trimmed of ASCII white space only.
void Bounds(const std::string& text, size_t& first, size_t& last) {
  if (!IsValidUTF8(text)) {
    size_t a = text.find_first_not_of(" \t\r\n\v\f");
    size_t b = text.find_last_not_of(" \t\r\n\v\f");
    first = a == std::string::npos ? text.size() : a;
    last = b == std::string::npos ? 0 : b + 1;
    return;
  }
  // Text of white space only, or empty text, keeps these values, so last = 0 tells callers that
  // nothing is left. For "  ab " the loop ends with first = 2 and last = 4.
  first = text.size();
  last = 0;
  const char* begin = text.c_str();
  for (const char* p = begin; *p; p = g_utf8_next_char(p)) {
    if (IsTrimmable(g_utf8_get_char(p))) continue;
    if (first == text.size()) first = static_cast<size_t>(p - begin);
    last = static_cast<size_t>(g_utf8_next_char(p) - begin);
  }
}

}  // namespace

namespace SKString {

std::string StringWithFileSystemRepresentation(const char* path) {
  if (!path) return std::string();
  std::string text(path);
  if (IsValidUTF8(text)) return text;
  gchar* display = g_filename_display_name(path);
  std::string out(display ? display : "");
  g_free(display);
  return out;
}

std::string StringWithVTString(const std::string& text) { return IsValidUTF8(text) ? text : std::string(); }

std::optional<std::string> ExceptionHandledCString(const std::string& text) {
  if (!IsValidUTF8(text)) {
    ShowConversionAlert("the text is not valid UTF-8");
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> ExceptionHandledFileSystemRepresentation(const std::string& text) {
  // Answers none without an alert; an empty path is not treated as a conversion error.
  if (text.empty()) return std::nullopt;
  GError* error = nullptr;
  gsize written = 0;
  gchar* converted = IsValidUTF8(text) ? g_filename_from_utf8(text.c_str(), static_cast<gssize>(text.size()),
                                                              nullptr, &written, &error)
                                       : nullptr;
  if (!converted) {
    // `error` is still null when the UTF-8 test failed, as GLib was then not called; hence the
    // fixed text.
    ShowConversionAlert(error ? error->message : "the text is not valid UTF-8");
    g_clear_error(&error);
    return std::nullopt;
  }
  std::string out(converted, written);
  g_free(converted);
  return out;
}

std::string StringByResolvingAliasesAndSymlinksInPath(const std::string& path) {
  int links = 0;
  std::optional<std::string> resolved = Resolve(path, links);
  // A failed resolution gives back the caller's own text, with "~" still unexpanded.
  return resolved ? *resolved : path;
}

std::string StringByTruncatingWhiteSpace(const std::string& text) {
  size_t first, last;
  Bounds(text, first, last);
  return last == 0 ? std::string() : text.substr(0, last);
}

std::string StringByTrimmingWhitespace(const std::string& text) {
  size_t first, last;
  Bounds(text, first, last);
  return last <= first ? std::string() : text.substr(first, last - first);
}

}  // namespace SKString
