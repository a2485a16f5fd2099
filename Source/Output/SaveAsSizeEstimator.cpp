/*
 * Estimates a JPEG's byte count by decoding, cropping, rotating, scaling and encoding the item in
 * memory on a worker thread. RequestSize fills a single pending slot and wakes Work, which empties
 * the slot, runs Estimate without the lock and stores the answer for GetComputedSize. The mutex
 * guards the slot, the result and the stop flag. A newer request overwrites a waiting one, so a
 * burst of changes costs few encodes.
 */
#include "Output/SaveAsSizeEstimator.h"

#include <cstdlib>
#include <memory>

#include "Document/SKDocAccess.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVPrefs.h"
#include "KIV/KIVStatus.h"
#include "Output/SaveAsFile.h"

// The worker starts inside this initializer. m_thread is declared last in the class, so the mutex,
// condition and flags already exist when Work first uses them.
SaveAsSizeEstimator::SaveAsSizeEstimator(CSKDoc* document)
    : m_document(document), m_thread([this] { Work(); }) {}

SaveAsSizeEstimator::~SaveAsSizeEstimator() { StopThread(); }

void SaveAsSizeEstimator::RequestSize(uint32_t cell, bool applyCrop, int32_t box, int32_t quality, bool subsample) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_stop) return;
  m_pending = Request{cell, applyCrop, box, quality, subsample};
  // Polls read "not known" again instead of the previous settings' size.
  m_result = 0;
  m_wake.notify_one();
}

int64_t SaveAsSizeEstimator::GetComputedSize() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_result;
}

void SaveAsSizeEstimator::StopThread() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
    m_wake.notify_one();
  }
  // An encode under way is not interrupted, so the join can last as long as one Estimate.
  if (m_thread.joinable()) m_thread.join();
}

void SaveAsSizeEstimator::Work() {
  for (;;) {
    Request request;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stop || m_pending; });
      if (m_stop) return;
      request = *m_pending;
      m_pending.reset();
    }
    const int64_t size = Estimate(request);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A newer request makes this answer stale.
    if (!m_pending) m_result = size;
  }
}

int64_t SaveAsSizeEstimator::Estimate(const Request& r) {
  if (!m_document) return -1;
  try {
    KIVPrefs prefs(KIVPrefs::GetGlobalKIVPrefs());
    SKDocImageInfoPtr info;
    bool usedCompanion = false, preview = true;
    SKDoc_GetRenderImageInfo(&prefs, m_document, r.cell, info, true, &usedCompanion, &preview);
    if (!info) return -1;
    int status = kKIVOK;
    std::unique_ptr<KIVMacBitmap> bitmap(KIVMacLoadImage(&prefs, info.get(), preview, 0, &status));
    if (status != kKIVOK || !bitmap || bitmap->width <= 0) return -1;
    bool hasCrop = false;
    KIVNormalizedCrop crop;
    if (r.applyCrop && KIVHasNormalizedCrop(&prefs, info.get(), preview, &hasCrop) == kKIVOK && hasCrop &&
        KIVGetNormalizedCrop(&prefs, info.get(), &crop, preview) == kKIVOK)
      bitmap->Crop(crop, 0);
    // Rotation comes after the crop and before scaling, so the box applies to the cropped, turned
    // picture.
    if (info->rotation != 0) bitmap->Rotate(info->rotation);
    if (r.box > 0) ScaleBitmapToBox(bitmap.get(), r.box, false, 1, 1, false);
    uint8_t* block = nullptr;
    size_t size = 0;
    const int encoded = KIVBasicJPEGCompressToMemory(bitmap.get(), &block, &size, r.quality, false, r.subsample, true);
    // Reached on success and failure alike; block starts null, which free accepts.
    std::free(block);
    return encoded == kKIVOK && size > 0 ? static_cast<int64_t>(size) : -1;
  } catch (...) {
    return -1;
  }
}
