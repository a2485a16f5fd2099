/*
 * Keeps one process-wide map of item transfer states and percentages, plus the set of item ids
 * changed since they were last taken. Setters fill both under the transfer mutex, the grid reads
 * rounded copies through GridStatus, and the timer drains the set through UploadSeam, which also
 * finds the document that shows an item. InstallTransferStatus connects these readers and must run
 * before they can see anything.
 */
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "Cache/CCachedImageServices.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppServiceSeams.h"
#include "Upload/FTPTransferInterfaces.h"

namespace {

struct StatusMap {
  std::unordered_map<uint32_t, FileTransferItemStatus> entries;
  std::set<uint32_t> changed;
};

// Returns an unlocked reference, so callers hold the transfer mutex for as long as they use it.
StatusMap& Map() {
  static StatusMap map;
  return map;
}

uint32_t gNextFileStateID = 1;

FileTransferStatus GridStatus(uint32_t itemID) {
  const FileTransferItemStatus status = FileTransferQueue::GetItemStatus(itemID);
  FileTransferStatus out;
  out.state = status.state;
  // Clamping comes before rounding: 120 gives 100, 99.5 rounds up to 100, and a NaN gives 0
  // because fmax drops it.
  out.percent = static_cast<int32_t>(std::lround(std::fmin(std::fmax(status.percent, 0.0), 100.0)));
  return out;
}

// The timer hands over item ids as decimal keys and asks which document shows them.
class UploadSeam : public SKUploadSeam {
 public:
  void TakeChangedItems(std::set<std::string>& out) override {
    out.clear();
    std::set<uint32_t> ids;
    FileTransferQueue::TakeChangedItems(ids);
    for (uint32_t id : ids) out.insert(std::to_string(id));
    // A new batch makes the owner map stale, because documents may have opened or closed since and
    // the map holds bare pointers.
    m_stale = true;
  }

  CSKDoc* FindDocumentForItem(const std::string& key) override {
    char* end = nullptr;
    const unsigned long id = std::strtoul(key.c_str(), &end, 10);
    // An empty key or one with trailing text, such as "12a", names no item.
    if (key.empty() || *end != '\0') return nullptr;
    // One walk over the open documents per batch of keys.
    if (m_stale) {
      m_owners.clear();
      for (CSKDoc* document : OpenDocuments()) {
        if (!document) continue;
        for (uint32_t cell : document->GetDocumentIDs()) {
          // emplace keeps the first owner, so an id found in two documents resolves to the earlier
          // one in OpenDocuments.
          m_owners.emplace(document->ItemUniqueID(cell), document);
          if (document->ItemHasCompanion(cell)) m_owners.emplace(document->ItemCompanionUniqueID(cell), document);
        }
      }
      m_stale = false;
    }
    auto found = m_owners.find(static_cast<uint32_t>(id));
    return found == m_owners.end() ? nullptr : found->second;
  }

 private:
  bool m_stale = true;
  std::unordered_map<uint32_t, CSKDoc*> m_owners;
};

UploadSeam gUploadSeam;

}  // namespace

std::recursive_mutex& FileTransferMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

std::condition_variable_any& FileTransferCondition() {
  static std::condition_variable_any condition;
  return condition;
}

FTPFileState::FTPFileState(const FTPFile& file) : m_file(file) {
  // The mutex guards the id counter; it is recursive, so a caller that already holds it may create
  // records.
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  m_id = gNextFileStateID++;
}

namespace FileTransferQueue {

void SetItemTransferStatus(uint32_t itemID, int state, double percent) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  Map().entries[itemID] = FileTransferItemStatus{state, percent};
  // Several updates between two takes leave one id in the set, and the reader then sees just the
  // latest status.
  Map().changed.insert(itemID);
}

FileTransferItemStatus GetItemStatus(uint32_t itemID) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  auto found = Map().entries.find(itemID);
  return found == Map().entries.end() ? FileTransferItemStatus{} : found->second;
}

void ClearItemTransferStatus(uint32_t itemID) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  Map().entries.erase(itemID);
}

void TakeChangedItems(std::set<uint32_t>& out) {
  std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
  out.clear();
  // Clearing first makes the swap leave an empty set behind; under the one lock, a concurrent
  // update lands in this batch or the next.
  out.swap(Map().changed);
}

void InstallTransferStatus() {
  SetItemTransferStatusLookup(&GridStatus);
  SKSeams::SetUpload(&gUploadSeam);
  CCachedImageSetTransferStatusClearer(&ClearItemTransferStatus);
}

}  // namespace FileTransferQueue
