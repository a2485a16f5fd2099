/*
 * Answers size requests on a worker thread that polls for the newest one, encodes the photo and
 * publishes the byte count. The dialog's thread and the worker meet in the mutex-guarded request
 * and size and in the atomic stop flag. Serve works in three stages, load, prepare and encode, and
 * compares the request with what it kept so that unchanged stages are skipped. An exception in a
 * request is logged and answered with -1, and the loop goes on.
 */
#include "Output/JPEGSizingThread.h"

#include <cstdlib>
#include <exception>

#include "Document/CSKDoc.h"
#include "Document/SKDocAccess.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVCrops.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVStatusText.h"

// One group per stage, each result beside the request values it is compared by. Only Serve, on the
// worker, uses the contents, so they need no lock.
struct JPEGSizingThread::Kept {
  std::unique_ptr<KIVBitmapBase> photo;
  CSKDoc* document = nullptr;
  uint32_t cell = 0xFFFFFFFFu;
  int32_t source = -1, rawRendering = -1;

  std::unique_ptr<KIVBitmapBase> prepared;
  int32_t scale = -1, width = -1, height = -1;
  bool cropInUse = false;

  int32_t quality = -1;
  bool subsampleChroma = false;
  int32_t size = 0;
};

// The thread starts in the body, when every member is initialised, because Run uses the mutex and
// m_kept.
JPEGSizingThread::JPEGSizingThread(CSKDoc* document, const KIVPrefs& prefs)
    : m_document(document), m_prefs(prefs), m_kept(std::make_unique<Kept>()) {
  m_thread = std::thread([this] { Run(); });
}

JPEGSizingThread::~JPEGSizingThread() { StopThread(); }

void JPEGSizingThread::StopThread() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

void JPEGSizingThread::RequestSize(uint32_t cell, bool applyCrop, int32_t scale, int32_t width, int32_t height,
                                   int32_t quality, bool subsampleChroma, int32_t source, int32_t rawRendering) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_request = JPEGSizingRequest{cell, applyCrop, scale, width, height, quality, subsampleChroma, source, rawRendering};
  m_pending = true;
}

void JPEGSizingThread::GetComputedSize(int32_t& size) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  size = m_size;
}

bool JPEGSizingThread::TakeRequest(CSKDoc*& document, JPEGSizingRequest& request) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_pending) return false;
  // Cleared under the same lock that copies the request, so one posted later sets it again and is
  // not lost. Qualities 80, 70 and 60 posted during one encode cost a single further encode, for
  // 60.
  m_pending = false;
  document = m_document;
  request = m_request;
  return true;
}

void JPEGSizingThread::SetComputedSize(int32_t size) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_size = size;
}

void JPEGSizingThread::Run() {
  while (!m_stop) {
    CSKDoc* document = nullptr;
    JPEGSizingRequest request;
    if (!TakeRequest(document, request)) {
      SleepMilliseconds(100);
      continue;
    }
    // Keeps the previous request's size from being read as the answer while this one is computed.
    SetComputedSize(0);
    int32_t size = -1;
    try {
      size = Serve(document, request);
    } catch (const std::exception& e) {
      SKLog("Unexpected exception in JPEGSizingThread::operator()");
      SKLog("Exception description: %s", e.what());
    } catch (...) {
      SKLog("Unexpected exception in JPEGSizingThread::operator()");
    }
    // A bad cell or a photo that does not load answers -1 for that request only:
    // the dialog would otherwise show "computing" for good.
    if (!m_stop) SetComputedSize(size);
  }
}

int32_t JPEGSizingThread::Serve(CSKDoc* document, const JPEGSizingRequest& r) {
  Kept& k = *m_kept;
  if (!document || SKDoc_GetItemUniqueID(document, r.cell) == 0xFFFFFFFFu) return -1;

  SKDocImageInfoPtr info;
  bool usedCompanion = false, cannotRender = false;
  SKDoc_GetRenderImageInfo(&m_prefs, document, r.cell, info, r.source != 0, &usedCompanion, &cannotRender);
  // The rendering actually used is what gets compared and kept, so a raw file that cannot be
  // rendered does not load again when the request changes from 0 to 1.
  const int32_t rawRendering = cannotRender ? 1 : r.rawRendering;
  const bool preview = rawRendering == 1;
  KIVNormalizedCrop crop;
  const bool cropInUse = r.applyCrop && document->ItemHasCrop(r.cell, preview, &m_prefs) &&
                         SKDoc_ItemNormalizedCrop(&m_prefs, document, r.cell, &crop, preview);

  const bool reload = !k.photo || k.document != document || k.cell != r.cell || k.source != r.source ||
                      k.rawRendering != rawRendering;
  if (reload) k.photo.reset();
  const bool prepare = reload || !k.prepared || k.scale != r.scale || k.cropInUse != cropInUse ||
                       k.width != r.width || k.height != r.height;
  if (prepare) k.prepared.reset();
  // Going from width 800 to 1024 keeps the photo, prepares again and, through this -1, encodes
  // again; going from quality 80 to 60 only encodes.
  if (reload || prepare) k.quality = -1;
  if (!info) return -1;

  if (reload) {
    int status = kKIVOK;
    ++m_loads;
    KIVBitmapBase* photo = SKDoc_ItemIsAMovie(document, &m_prefs, r.cell)
                               ? KIVMacRenderVideoFrame(&m_prefs, info.get(), 0, &status)
                               : KIVMacLoadImage(&m_prefs, info.get(), preview, 0, &status);
    k.photo.reset(photo);
    if (!k.photo || status != kKIVOK) {
      k.photo.reset();
      return -1;
    }
  }
  if (m_stop) return 0;
  if (k.photo->flags & kKIVBitmapIsErrorTile) return 0;

  if (prepare) {
    k.prepared.reset(cropInUse ? k.photo->NewCropped(crop, info->rotation) : k.photo->NewRotated(0));
    if (!k.prepared) return -1;
    // Scaling changes the prepared bitmap and leaves the loaded photo at full size for the next
    // width.
    if (r.scale != 0 && r.width > 0) k.prepared->ScaleToFit(r.width, false);
  }

  int32_t size = k.size;
  if (k.quality != r.quality || k.subsampleChroma != r.subsampleChroma) {
    uint8_t* block = nullptr;
    size_t bytes = 0;
    ++m_encodes;
    const int encoded =
        KIVBasicJPEGCompressToMemory(k.prepared.get(), &block, &bytes, r.quality, false, r.subsampleChroma, true);
    std::free(block);
    // An int32_t holds at most 2147483647, so a larger result counts as failed. The -1 is kept
    // like a size, and repeating the request does not encode again.
    size = encoded == kKIVOK && bytes > 0 && bytes <= 0x7FFFFFFFu ? static_cast<int32_t>(bytes) : -1;
  }
  k.document = document;
  k.cell = r.cell;
  k.source = r.source;
  k.rawRendering = rawRendering;
  k.scale = r.scale;
  k.cropInUse = cropInUse;
  k.width = r.width;
  k.height = r.height;
  k.quality = r.quality;
  k.subsampleChroma = r.subsampleChroma;
  k.size = size;
  return size;
}
