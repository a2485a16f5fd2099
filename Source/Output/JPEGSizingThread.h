// The live JPEG size estimate of the output dialogs: one worker thread per dialog
// loads the photo, crops and scales it and encodes it into memory at the asked
// quality; the dialog posts requests when a control changes and polls the answer
// from its timer. Only the newest request counts.
//
// Threads: RequestSize, GetComputedSize and StopThread on the dialog's thread;
// everything else on the worker, which keeps the photo and the prepared bitmap
// between requests so that a quality change only encodes again.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "Records/KIVPrefs.h"

class CSKDoc;

struct JPEGSizingRequest {
  uint32_t cell = 0xFFFFFFFFu;
  bool applyCrop = false;
  int32_t scale = 0;  // non-zero: fit into width x width
  int32_t width = 0, height = 0;
  int32_t quality = 100;
  bool subsampleChroma = false;
  int32_t source = -1;        // 0: the pair's companion when there is one
  int32_t rawRendering = 0;   // 1: a raw file's embedded preview
};

class JPEGSizingThread {
 public:
  // Copies the image settings `prefs` and starts the worker.
  JPEGSizingThread(CSKDoc* document, const KIVPrefs& prefs);
  virtual ~JPEGSizingThread();
  JPEGSizingThread(const JPEGSizingThread&) = delete;
  JPEGSizingThread& operator=(const JPEGSizingThread&) = delete;

  // Ends and joins the worker; again, or after the worker ended, returns at once.
  void StopThread();
  // Replaces a request the worker has not taken yet.
  void RequestSize(uint32_t cell, bool applyCrop, int32_t scale, int32_t width, int32_t height, int32_t quality,
                   bool subsampleChroma, int32_t source, int32_t rawRendering);
  // -1 failed, 0 not known yet, else the bytes of the encoded picture (no metadata).
  void GetComputedSize(int32_t& size) const;

  // How often the worker loaded a photo and ran the encoder (for tests).
  unsigned Loads() const { return m_loads.load(); }
  unsigned Encodes() const { return m_encodes.load(); }

 private:
  bool TakeRequest(CSKDoc*& document, JPEGSizingRequest& request);
  void SetComputedSize(int32_t size);
  void Run();
  int32_t Serve(CSKDoc* document, const JPEGSizingRequest& request);

  mutable std::mutex m_mutex;
  CSKDoc* m_document;
  KIVPrefs m_prefs;
  JPEGSizingRequest m_request;
  bool m_pending = false;
  int32_t m_size = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<unsigned> m_loads{0}, m_encodes{0};
  std::thread m_thread;

  // The worker's reuse cache: the loaded photo and the prepared bitmap with the
  // request fields they were made for.
  struct Kept;
  std::unique_ptr<Kept> m_kept;
};
