// The services a test hands the program through its environment, installed when the
// program (or a test program) built with this file starts:
//   SK_SCRIPT_FOLDER            the scripting bridge's module folder
//   SK_SCRIPT_SELFTEST_SECONDS  how long its start-up self-test waits
//   SK_TEST_VOLUMES             folders separated by ":" that stand for the only
//                               mounted cards of the Ingest dialog
// The libraries compile the same with and without tests; only this file, linked into
// the programs of the test build, reads these names.
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Ingest/IngestDialog.h"
#include "Ingest/IngestSourceGuard.h"
#include "Scripting/RubyBridge.h"

namespace {

// Read at each start of the bridge, so a test may change them between starts.
class EnvironmentScripting : public RubyBridge::ScriptingStartupService {
 public:
  std::string ScriptFolder() override {
    const char* folder = getenv("SK_SCRIPT_FOLDER");
    if (!folder || !*folder) return RubyBridge::ScriptingStartupService::ScriptFolder();
    std::string path = folder;
    if (path[0] != '/') {
      char* cwd = getcwd(nullptr, 0);
      if (cwd) path = PathUtils::AppendPathComponent(cwd, path);
      free(cwd);
    }
    return PathUtils::AddTrailingSlash(path);
  }
  double SelfTestWindowSeconds() override {
    if (const char* seconds = getenv("SK_SCRIPT_SELFTEST_SECONDS"); seconds && *seconds) {
      const double value = std::strtod(seconds, nullptr);
      if (value > 0) return value;
    }
    return RubyBridge::ScriptingStartupService::SelfTestWindowSeconds();
  }
};

class FolderVolumes : public IngestVolumeService {
 public:
  explicit FolderVolumes(const std::string& list) {
    size_t start = 0;
    while (start <= list.size()) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      std::string folder = list.substr(start, end - start);
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      if (!folder.empty()) m_folders.push_back(folder);
      start = end + 1;
    }
  }
  void GetVolumes(std::vector<DiskUtils::VolInfo>& out) override {
    for (const std::string& folder : m_folders) {
      DiskUtils::VolInfo info;
      if (!m_ejected.count(folder) && DiskUtils::PathExists(folder) && info.Init(folder)) out.push_back(info);
    }
  }
  std::string VolumeRoot(const std::string& path) override {
    for (const std::string& folder : m_folders)
      if (PathsOverlap(folder, path) && PathUtils::AddTrailingSlash(path).size() >= folder.size() + 1)
        return PathUtils::AddTrailingSlash(folder);
    return IngestVolumeService::VolumeRoot(path);
  }
  bool Eject(const std::string& path) override {
    for (const std::string& folder : m_folders)
      if (PathsOverlap(folder, path)) {
        m_ejected.insert(folder);
        return true;
      }
    return IngestVolumeService::Eject(path);
  }

 private:
  std::vector<std::string> m_folders;
  std::set<std::string> m_ejected;
};

struct Installed {
  Installed() {
    static EnvironmentScripting scripting;
    RubyBridge::SetScriptingStartupService(&scripting);
    if (const char* list = getenv("SK_TEST_VOLUMES"); list && *list) {
      static FolderVolumes volumes(list);
      SetIngestVolumeService(&volumes);
    }
  }
} gInstalled;

}  // namespace
