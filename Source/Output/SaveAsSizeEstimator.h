// The Save As dialog's JPEG size estimate: one worker thread encodes the item at
// the asked size and quality once and keeps the byte count. It stands in for the
// batch tools' estimator, which refines by file size; no watermark is drawn.
//
// Threads: the dialog (main thread) requests and polls; the worker touches only
// its own bitmap and the guarded request and result.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

class CSKDoc;

class SaveAsSizeEstimator {
 public:
  explicit SaveAsSizeEstimator(CSKDoc* document);
  ~SaveAsSizeEstimator();
  SaveAsSizeEstimator(const SaveAsSizeEstimator&) = delete;
  SaveAsSizeEstimator& operator=(const SaveAsSizeEstimator&) = delete;

  // Replaces a pending request; box 0 keeps the item's own size.
  void RequestSize(uint32_t cell, bool applyCrop, int32_t box, int32_t quality, bool subsampleChroma);
  // 0 while not known, -1 when the estimate failed, else the bytes.
  int64_t GetComputedSize() const;
  // Ends and joins the worker; later requests are ignored.
  void StopThread();

 private:
  struct Request {
    uint32_t cell;
    bool applyCrop;
    int32_t box, quality;
    bool subsample;
  };
  void Work();
  int64_t Estimate(const Request& request);

  CSKDoc* m_document;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::optional<Request> m_pending;
  int64_t m_result = 0;
  bool m_stop = false;
  std::thread m_thread;
};
