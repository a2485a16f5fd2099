// A temporary folder tree for the copy and move tests, and a file layer that can
// hold the work at a chosen step and fail renames as if across file systems.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include "Foundation/CopyMoveOperation.h"
#include "Foundation/DiskUtils.h"

namespace sktest {

// Holds a worker thread until the test opens it.
class Gate {
 public:
  void Pass() {
    std::unique_lock<std::mutex> lock(m_lock);
    ++m_arrived;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_open; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_open = true;
    m_changed.notify_all();
  }
  // True once a thread waits at the gate (or passed it).
  bool WaitForArrival(int ms = 60000) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_arrived > 0; });
  }
  bool Arrived() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_arrived > 0;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_arrived = 0;
  bool m_open = false;
};

struct SlowFileLayer : CopyMoveFileLayer {
  bool renameAcrossFileSystems = false;  // every rename fails with EXDEV
  Gate* listGate = nullptr;              // held on the first folder listing
  Gate* copyGate = nullptr;              // held on file copy number copyGateAt (from 1)
  int copyGateAt = 1;
  std::string watchedSource;             // must stay whole until it is deleted
  std::atomic<int> copies{0};
  std::atomic<int> renames{0};
  std::atomic<bool> sourceMissingDuringCopy{false};
  std::atomic<int> copiesWhenSourceDeleted{-1};
  bool listed = false;

  int Rename(const std::string& from, const std::string& to) override {
    ++renames;
    return renameAcrossFileSystems ? EXDEV : CopyMoveFileLayer::Rename(from, to);
  }
  bool ListFolder(const std::string& path, std::vector<std::string>& names) override {
    if (listGate && !listed) {
      listed = true;
      listGate->Pass();
    }
    return CopyMoveFileLayer::ListFolder(path, names);
  }
  bool CopyFile(const std::string& from, const std::string& to) override {
    const int n = ++copies;
    if (!watchedSource.empty() && !DiskUtils::PathExists(watchedSource)) sourceMissingDuringCopy = true;
    if (copyGate && n == copyGateAt) copyGate->Pass();
    return CopyMoveFileLayer::CopyFile(from, to);
  }
  bool DeleteTree(const std::string& path) override {
    if (path == watchedSource) copiesWhenSourceDeleted = copies.load();
    return CopyMoveFileLayer::DeleteTree(path);
  }
};

inline void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// src/ with 2 files at the top, a sub-folder with 2 files and a link, an empty
// folder: 8 items, 5 + 5 + 20000 + 3 bytes.
inline std::string MakeSampleTree(const std::string& parent, const std::string& name = "src") {
  const std::string root = parent + "/" + name;
  ::mkdir(root.c_str(), 0755);
  ::mkdir((root + "/sub").c_str(), 0750);
  ::mkdir((root + "/empty").c_str(), 0700);
  WriteText(root + "/a.txt", "alpha");
  WriteText(root + "/b.txt", "bravo");
  WriteText(root + "/sub/big.bin", std::string(20000, 'x'));
  WriteText(root + "/sub/c.txt", "cha");
  if (::symlink("c.txt", (root + "/sub/link").c_str()) != 0) return "";
  return root;
}

// `diff -r` of two trees is empty.
inline bool SameTrees(const std::string& a, const std::string& b) {
  const std::string command = "diff -r '" + a + "' '" + b + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace sktest
