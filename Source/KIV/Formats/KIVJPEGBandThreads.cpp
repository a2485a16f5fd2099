#include "KIV/Formats/KIVJPEGBandThreads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "Foundation/ProcessUtils.h"

namespace kiv_jpeg_bands {

namespace {

std::atomic<int> gDecoding{0};

class HelperPool {
 public:
  explicit HelperPool(int threads) {
    // Named, as a new thread otherwise takes the name of the one that started the
    // pool: a cache worker's. The pool is handed out only once every helper carries
    // its name, so nobody counting threads by name sees one under the starter's.
    int named = 0;
    for (int i = 0; i < threads; ++i)
      std::thread([this, i, &named] {
        SetCurrentThreadName(("jpeg_band_" + std::to_string(i)).c_str());
        {
          std::lock_guard<std::mutex> hold(m_mutex);
          ++named;
        }
        m_wake.notify_all();
        Serve();
      }).detach();
    std::unique_lock<std::mutex> hold(m_mutex);
    m_wake.wait(hold, [&] { return named == threads; });
  }
  void Post(std::function<void()> work) {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_queue.push_back(std::move(work));
    }
    m_wake.notify_one();
  }

 private:
  void Serve() {
    while (true) {
      std::function<void()> work;
      {
        std::unique_lock<std::mutex> hold(m_mutex);
        m_wake.wait(hold, [this] { return !m_queue.empty(); });
        work = std::move(m_queue.front());
        m_queue.pop_front();
      }
      work();
      gDecoding.fetch_sub(1, std::memory_order_acq_rel);
    }
  }
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_queue;
};

// Never destroyed: its threads wait on it until the process ends.
HelperPool& Pool() {
  static HelperPool* pool = new HelperPool(UsableCores() - 1);
  return *pool;
}

}  // namespace

int UsableCores() {
  static const int cores = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(n, 1);
  }();
  return cores;
}

DecodeSlot::DecodeSlot() { gDecoding.fetch_add(1, std::memory_order_acq_rel); }
DecodeSlot::~DecodeSlot() { gDecoding.fetch_sub(1, std::memory_order_acq_rel); }

int ReserveHelpers(int wanted) {
  int busy = gDecoding.load(std::memory_order_acquire);
  while (true) {
    const int take = std::min(wanted, UsableCores() - busy);
    if (take <= 0) return 0;
    if (gDecoding.compare_exchange_weak(busy, busy + take, std::memory_order_acq_rel)) return take;
  }
}

bool AnyCoreFree() { return gDecoding.load(std::memory_order_acquire) < UsableCores(); }

void RunOnHelper(std::function<void()> work) { Pool().Post(std::move(work)); }

}  // namespace kiv_jpeg_bands
