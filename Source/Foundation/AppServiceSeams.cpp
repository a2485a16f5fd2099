/*
 * Finds the implementation behind each seam and falls back to a null one, so callers need no null
 * check. The image cache, upload, ingest and news-agency seams are installed in a slot here;
 * documents and timer hooks come from the program services and use their slot only for its
 * fallback. The lookup is made at each call, so a later installation takes effect at once.
 */
#include "Foundation/AppServiceSeams.h"

#include <atomic>

#include "Foundation/ProgramServices.h"

// One lock for every cache that does not override this, so the hand-off can lock even with no
// cache installed.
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
    // Loaded once, so the test and the dereference use the same pointer even if another thread
    // installs meanwhile.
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
SKDocumentSeam& Documents() {
  SKDocumentSeam* documents = GetProgramServices().documents;
  return documents ? *documents : SlotOf<SKDocumentSeam>().fallback;
}
void SetUpload(SKUploadSeam* seam) { SlotOf<SKUploadSeam>().installed = seam; }
SKUploadSeam& Upload() { return SlotOf<SKUploadSeam>().Get(); }
void SetIngest(SKIngestSeam* seam) { SlotOf<SKIngestSeam>().installed = seam; }
SKIngestSeam& Ingest() { return SlotOf<SKIngestSeam>().Get(); }
void SetNewsAgency(SKNewsAgencySeam* seam) { SlotOf<SKNewsAgencySeam>().installed = seam; }
SKNewsAgencySeam& NewsAgency() { return SlotOf<SKNewsAgencySeam>().Get(); }
SKTimerHooksSeam& TimerHooks() {
  SKTimerHooksSeam* hooks = GetProgramServices().timerHooks;
  return hooks ? *hooks : SlotOf<SKTimerHooksSeam>().fallback;
}

}  // namespace SKSeams
