#include "Foundation/AppServiceSeams.h"

#include <atomic>

std::recursive_mutex& SKImageCacheSeam::GetLock() {
  static std::recursive_mutex lock;
  return lock;
}

namespace {

template <class Seam>
struct Slot {
  Seam fallback;
  std::atomic<Seam*> installed{nullptr};
  Seam& Get() {
    Seam* seam = installed.load();
    return seam ? *seam : fallback;
  }
};

// Never destroyed: workers may still ask while the process exits.
template <class Seam>
Slot<Seam>& SlotOf() {
  static auto* slot = new Slot<Seam>;
  return *slot;
}

}  // namespace

namespace SKSeams {

void SetImageCache(SKImageCacheSeam* seam) { SlotOf<SKImageCacheSeam>().installed = seam; }
SKImageCacheSeam& ImageCache() { return SlotOf<SKImageCacheSeam>().Get(); }
void SetDocuments(SKDocumentSeam* seam) { SlotOf<SKDocumentSeam>().installed = seam; }
SKDocumentSeam& Documents() { return SlotOf<SKDocumentSeam>().Get(); }
void SetUpload(SKUploadSeam* seam) { SlotOf<SKUploadSeam>().installed = seam; }
SKUploadSeam& Upload() { return SlotOf<SKUploadSeam>().Get(); }
void SetIngest(SKIngestSeam* seam) { SlotOf<SKIngestSeam>().installed = seam; }
SKIngestSeam& Ingest() { return SlotOf<SKIngestSeam>().Get(); }
void SetNewsAgency(SKNewsAgencySeam* seam) { SlotOf<SKNewsAgencySeam>().installed = seam; }
SKNewsAgencySeam& NewsAgency() { return SlotOf<SKNewsAgencySeam>().Get(); }
void SetTimerHooks(SKTimerHooksSeam* seam) { SlotOf<SKTimerHooksSeam>().installed = seam; }
SKTimerHooksSeam& TimerHooks() { return SlotOf<SKTimerHooksSeam>().Get(); }

}  // namespace SKSeams
