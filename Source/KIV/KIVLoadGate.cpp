#include "KIV/KIVLoadGate.h"

void ImageLoadGate::ExclusiveHolder::Release() {
  if (!m_gate) return;
  ImageLoadGate* gate = m_gate;
  m_gate = nullptr;
  gate->m_mutex.unlock();
}

void ImageLoadGate::AcquireShared(ImageLoadGate& gate) {
  boost::unique_lock<boost::recursive_mutex> lock(gate.m_mutex);
  ++gate.m_loads;
}

void ImageLoadGate::ReleaseShared(ImageLoadGate& gate) {
  boost::unique_lock<boost::recursive_mutex> lock(gate.m_mutex);
  --gate.m_loads;
  gate.m_condition.notify_all();
}

void ImageLoadGate::LockExclusive(ExclusiveHolder& holder, ImageLoadGate& gate) {
  holder.Release();
  boost::unique_lock<boost::recursive_mutex> lock(gate.m_mutex);
  // The wait gives up the one level this lock holds. A thread that already holds
  // the gate exclusively finds no other load running, so it never waits here with
  // a second level that would keep the loads it waits for from ending.
  while (gate.m_loads > 0) gate.m_condition.wait(lock);
  gate.m_mutex.lock();
  holder.m_gate = &gate;
}

int32_t ImageLoadGate::GetLoadCount() {
  boost::unique_lock<boost::recursive_mutex> lock(m_mutex);
  return m_loads;
}

ImageLoadGate& GetImageLoadGate() {
  // Never destroyed, so loads that end during exit still find it.
  static ImageLoadGate* gate = new ImageLoadGate();
  return *gate;
}
