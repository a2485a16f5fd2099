// A fixed-size table of values that starts as all zero and takes heap only at its
// first write: an image-info record holds several that most files never fill, and a
// big folder holds thousands of records.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

template <class T, size_t N>
class KIVOnDemandTable {
 public:
  KIVOnDemandTable() = default;
  KIVOnDemandTable(const KIVOnDemandTable& other) { *this = other; }
  KIVOnDemandTable& operator=(const KIVOnDemandTable& other) {
    if (this == &other) return *this;
    if (!other.m) {
      m.reset();
    } else {
      Hold();
      std::copy(other.m.get(), other.m.get() + N, m.get());
    }
    return *this;
  }
  KIVOnDemandTable(KIVOnDemandTable&&) noexcept = default;
  KIVOnDemandTable& operator=(KIVOnDemandTable&&) noexcept = default;

  // A value; zero in a table never written.
  const T& operator[](size_t i) const { return m ? m[i] : Zero(); }
  // A value to write; the table is allocated (all zero) here.
  T& operator[](size_t i) {
    Hold();
    return m[i];
  }
  // Every value back to zero; the heap goes with them.
  void Clear() { m.reset(); }
  bool Held() const { return m != nullptr; }
  static constexpr size_t size() { return N; }

 private:
  void Hold() {
    if (!m) m = std::make_unique<T[]>(N);  // value-initialised: zero
  }
  static const T& Zero() {
    static const T zero{};
    return zero;
  }

  std::unique_ptr<T[]> m;
};
