// Copying or moving one item (in practice a folder) into a destination folder on a
// thread of its own, with progress the main thread polls. A move within one file
// system is one rename; across file systems the whole tree is copied first and the
// source deleted only after every item was copied. A cancelled or failed copy
// removes what it had written; the source of a move is never touched then.
//
// Threads: Start runs the work on its own thread; Poll, Cancel and Wait may be
// called from any one other thread (the main thread in the program).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the operation does to the disk; tests slow it down or fail it.
class CopyMoveFileLayer {
 public:
  virtual ~CopyMoveFileLayer() = default;
  // 0, or the errno of rename(2).
  virtual int Rename(const std::string& from, const std::string& to);
  // The names in a folder ("." and ".." left out); false when it cannot be read.
  virtual bool ListFolder(const std::string& path, std::vector<std::string>& names);
  // One file with its permission bits, times and user attributes.
  virtual bool CopyFile(const std::string& from, const std::string& to);
  // A new folder with the source folder's permission bits; false when it exists.
  virtual bool MakeFolder(const std::string& source, const std::string& to);
  // A symbolic link with the same target.
  virtual bool CopyLink(const std::string& from, const std::string& to);
  // The source folder's times and user attributes, once its contents are in.
  virtual bool FinishFolder(const std::string& source, const std::string& to);
  // Removes a tree (links removed, never followed).
  virtual bool DeleteTree(const std::string& path);
};

class CopyMoveOperation {
 public:
  enum Stage : int { kUndefined = 0, kPreflighting = 1, kRunning = 2, kComplete = 3 };

  struct Progress {
    int stage = kUndefined;
    int32_t status = 0;
    uint64_t totalBytes = 0;
    uint64_t bytesCompleted = 0;
    uint32_t totalObjects = 0;
    uint32_t objectsCompleted = 0;
  };

  // The layer must outlive the operation; null means the real disk.
  CopyMoveOperation(bool copy, std::string source, std::string destinationFolder,
                    CopyMoveFileLayer* layer = nullptr);
  ~CopyMoveOperation();
  CopyMoveOperation(const CopyMoveOperation&) = delete;
  CopyMoveOperation& operator=(const CopyMoveOperation&) = delete;

  // The checks before anything is written: 0, or an errno (the source is missing,
  // the destination is no folder, the item exists there already, or the
  // destination lies inside the source).
  int32_t Check() const;
  // Starts the thread (after a successful Check).
  void Start();
  // Asks the thread to stop before its next item.
  void Cancel();
  bool IsCancelled() const { return m_cancel.load(); }
  // Waits for the thread; its final progress is then in Poll.
  void Wait();
  Progress Poll() const;
  bool IsACopy() const { return m_copy; }
  // The path the item gets in the destination folder.
  const std::string& TargetPath() const { return m_target; }

 private:
  struct Item {
    std::string relative;  // "" for the item itself
    enum Kind { kFile, kFolder, kLink } kind;
    uint64_t size;
  };
  void Run();
  int32_t CopyTree();
  bool Count(const std::string& relative, std::vector<Item>& items, uint64_t& bytes);
  void SetProgress(const Progress& progress);

  const bool m_copy;
  const std::string m_source;
  const std::string m_destination;
  std::string m_target;
  std::unique_ptr<CopyMoveFileLayer> m_ownLayer;
  CopyMoveFileLayer* m_layer;
  std::atomic<bool> m_cancel{false};
  mutable std::mutex m_lock;
  Progress m_progress;
  std::thread m_thread;
};
