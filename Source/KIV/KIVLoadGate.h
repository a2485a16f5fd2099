// The process-wide gate between loading image files into bitmaps and rewriting
// image files: loads hold it shared (any number at once), a rewrite holds it
// exclusively, which waits until no load runs and keeps new loads out meanwhile.
// Writers get no priority. Any thread; the exclusive holder's own thread may still
// load during its hold.
#pragma once

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <cstdint>

class ImageLoadGate {
 public:
  ImageLoadGate() = default;
  virtual ~ImageLoadGate() = default;
  ImageLoadGate(const ImageLoadGate&) = delete;
  ImageLoadGate& operator=(const ImageLoadGate&) = delete;

  // One level of the gate's mutex, released when the holder goes out of scope.
  class ExclusiveHolder {
   public:
    ExclusiveHolder() = default;
    ~ExclusiveHolder() { Release(); }
    ExclusiveHolder(const ExclusiveHolder&) = delete;
    ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;
    void Release();
    bool IsHeld() const { return m_gate != nullptr; }

   private:
    friend class ImageLoadGate;
    ImageLoadGate* m_gate = nullptr;
  };

  // Holds the gate shared for the life of the object: the form every load uses, so
  // that a load that fails or throws still lets writers in.
  class SharedHold {
   public:
    explicit SharedHold(ImageLoadGate& gate) : m_gate(gate) { AcquireShared(m_gate); }
    ~SharedHold() { ReleaseShared(m_gate); }
    SharedHold(const SharedHold&) = delete;
    SharedHold& operator=(const SharedHold&) = delete;

   private:
    ImageLoadGate& m_gate;
  };

  // One more load running; waits only while an exclusive hold is in force.
  static void AcquireShared(ImageLoadGate& gate);
  // One load fewer; wakes a waiting writer.
  static void ReleaseShared(ImageLoadGate& gate);
  // Returns once no load runs, with the calling thread holding the gate until
  // `holder` is released or destroyed. A holder already held is released first.
  static void LockExclusive(ExclusiveHolder& holder, ImageLoadGate& gate);

  // Loads running now (for tests and diagnostics).
  int32_t GetLoadCount();

 private:
  boost::recursive_mutex m_mutex;
  boost::condition_variable_any m_condition;
  int32_t m_loads = 0;
};

// The one gate of the process.
ImageLoadGate& GetImageLoadGate();
