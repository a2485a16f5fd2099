/*
 * Works out the program's folders from the environment and the executable's own location, and
 * creates folder paths on demand. The folder lookups ask the environment and the file system anew
 * at each call and create nothing. The only state kept between calls is the disk-cache path, which
 * sits behind a mutex and stays empty until it is set.
 */
#include "Foundation/AppFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "Foundation/PathUtils.h"

namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // An empty or relative HOME is passed over for the password database. Its strings live in
  // buffer, so the answer is copied out before buffer goes.
  if (home && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/";
}

// The XDG rule: the variable counts only when it holds an absolute path.
std::string XDGFolder(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  std::string base = (value && value[0] == '/') ? std::string(value)
                                                : PathUtils::AppendPathComponent(HomeFolder(), fallbackUnderHome);
  // With XDG_CACHE_HOME unset and HOME=/home/u, the cache folder comes out as
  // /home/u/.cache/Skarda/.
  return PathUtils::AddTrailingSlash(PathUtils::AppendPathComponent(base, "Skarda"));
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExecutableFolder() {
  std::vector<char> buffer(4096);
  // readlink writes no terminating zero, so the string below is built from the count n.
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return "";
  return PathUtils::GetParentPath(std::string(buffer.data(), size_t(n)));
}

std::mutex s_diskCacheLock;
std::string& DiskCachePath() {
  static std::string path;
  return path;
}

}  // namespace

std::string GetPreferencesFolder() { return XDGFolder("XDG_CONFIG_HOME", ".config"); }

std::string GetDiskCacheFolder() { return XDGFolder("XDG_CACHE_HOME", ".cache"); }

std::string GetResourcesFolder() {
  std::string exe = ExecutableFolder();
  if (exe.empty()) return "";
  std::string beside = PathUtils::AppendPathComponent(exe, "Resources");
  if (IsFolder(beside)) return PathUtils::AddTrailingSlash(beside);
  // Installed: the program lies in PREFIX/libexec/skarda (or PREFIX/bin).
  std::string up = PathUtils::RemoveTrailingSlash(exe);
  // From /opt/x/libexec/skarda the first pass tries /opt/x/libexec/share/skarda and the second
  // /opt/x/share/skarda.
  for (int level = 0; level < 2; ++level) {
    up = PathUtils::GetParentPath(PathUtils::RemoveTrailingSlash(up));
    std::string installed = PathUtils::AppendPathComponent(up, "share/skarda");
    if (IsFolder(installed)) return PathUtils::AddTrailingSlash(installed);
  }
  return "";
}

bool MakeFolderPath(const std::string& path) {
  if (path.empty()) return false;
  std::string p = PathUtils::RemoveTrailingSlash(path);
  if (p.empty() || IsFolder(p)) return true;  // "/" or already there
  std::string parent = PathUtils::GetParentPath(p);
  if (!parent.empty() && !MakeFolderPath(parent)) return false;
  // Another thread or process may make the folder after the check above, so EEXIST is no failure;
  // the last IsFolder still rejects a plain file of that name.
  if (mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsFolder(p);
}

namespace SKLibUtils {
std::string GetDiskCachePath() {
  std::lock_guard<std::mutex> lock(s_diskCacheLock);
  return DiskCachePath();
}
void SetDiskCachePath(const std::string& path) {
  std::lock_guard<std::mutex> lock(s_diskCacheLock);
  DiskCachePath() = path;
}
}  // namespace SKLibUtils
