// Helpers of the image-cache tests: camera JPEG copies, render requests for them,
// waiting for the workers, and reading thread names.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Cache/SKCache.h"
#include "Foundation/DiskUtils.h"
#include "KIV/KIV.h"
#include "TestSupport.h"

namespace cachetest {

inline const char kCameraJPEG[] = "jpeg/exif/Canon_EOS_350D.jpg";  // 2496 x 1664, 160 x 120 thumbnail

// n copies of the camera file in a new folder (each a distinct path key).
inline std::vector<std::string> CopyCameraFile(const std::string& relative, int n, const std::string& stem = "img") {
  const std::string source = sktest::TestDataPath(relative);
  std::vector<std::string> out;
  if (source.empty()) return out;
  const std::string folder = sktest::MakeTempDir("cache");
  for (int i = 0; i < n; ++i) {
    const std::string path = folder + "/" + stem + std::to_string(i) + ".jpg";
    std::filesystem::copy_file(source, path);
    out.push_back(path);
  }
  return out;
}

inline SKCache::RenderSpec RenderSpecFor(const std::string& path, int32_t size, uint8_t hints = 0, int8_t rotation = 0) {
  SKCache::RenderSpec renderSpec;
  renderSpec.pathKey = string_key(path);
  renderSpec.size = size;
  renderSpec.hints = hints;
  renderSpec.rotation = rotation;
  return renderSpec;
}

inline DiskUtils::FileInfo Info(const std::string& path) {
  DiskUtils::FileInfo info;
  DiskUtils::GetFileInfo(info, path);
  return info;
}

// Polls until the predicate holds, draining the finished list on the way; false
// after a minute (a guard against a hang, not a timing check).
inline bool WaitFor(SKCache& cache, const std::function<bool()>& done, std::vector<SKCache::FinishedRequest>* seen = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<SKCache::FinishedRequest> finished;
    cache.TakeFinishedRequests(finished);
    if (seen) seen->insert(seen->end(), finished.begin(), finished.end());
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Names of this process's threads.
inline std::vector<std::string> ThreadNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.push_back(name);
  }
  return names;
}

}  // namespace cachetest
