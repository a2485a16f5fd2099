// The tagged value that crosses between scripts and the program: nil, 64-bit
// integer, double, bool, byte string, ordered hash or array. Owns its payload;
// copies are deep. Not locked: one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class RubyQueryParam {
 public:
  enum Tag : int32_t { DT_NIL = 0, DT_INT64 = 1, DT_DOUBLE = 2, DT_BOOL = 3, DT_STRING = 4, DT_HASH = 5, DT_VECTOR = 6 };
  using Hash = std::map<std::string, RubyQueryParam>;
  using Vector = std::vector<RubyQueryParam>;

  RubyQueryParam() = default;
  RubyQueryParam(int32_t value);  // NOLINT: values convert implicitly, as results are built
  RubyQueryParam(int64_t value);
  RubyQueryParam(bool value);
  RubyQueryParam(const char* text);
  RubyQueryParam(const std::string& bytes);
  explicit RubyQueryParam(double value);
  RubyQueryParam(const RubyQueryParam& other);
  RubyQueryParam(RubyQueryParam&& other) noexcept;
  RubyQueryParam& operator=(const RubyQueryParam& other);
  RubyQueryParam& operator=(RubyQueryParam&& other) noexcept;
  ~RubyQueryParam() = default;

  int32_t tag() const { return m_tag; }
  // Frees the payload: tag 0.
  void clear();
  // An empty array, emptying an array in place.
  void set_empty_vector();
  // An empty hash, emptying a hash in place.
  void set_empty_hash();

  // The string, or the shared empty string when not a string.
  const std::string& getstr() const;
  // The array; throws RubyException "getvec: type not DT_VECTOR" when not one.
  Vector& getvec();
  // The array, or the shared empty array.
  const Vector& getvec() const;
  // The hash; null when not one.
  Hash* gethash();
  const Hash* gethash() const;
  bool has_key(const std::string& name) const;
  // The hash's value for the name, or the shared nil.
  const RubyQueryParam& fetch(const std::string& name) const;

  int32_t to_int() const;
  int32_t to_long() const { return to_int(); }
  int64_t to_int64() const;
  bool to_bool() const;
  double to_double() const;

  // The raw payload of the scalar kinds.
  int64_t int_value() const { return m_tag == DT_INT64 ? m_int : 0; }
  double double_value() const { return m_tag == DT_DOUBLE ? m_double : 0.0; }
  bool bool_value() const { return m_tag == DT_BOOL && m_int != 0; }

  static const RubyQueryParam& Nil();

 private:
  int32_t m_tag = DT_NIL;
  int64_t m_int = 0;  // integer and bool
  double m_double = 0.0;
  std::unique_ptr<std::string> m_string;
  std::unique_ptr<Hash> m_hash;
  std::unique_ptr<Vector> m_vector;
};
