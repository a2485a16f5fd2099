/*
 * Builds, copies, moves and converts the tagged value. The tag decides which member counts: the
 * integer field for integers and bools, the double, or one owned string, hash or array. Copy
 * assignment makes a complete deep copy first and then hands it to move assignment, so both end in
 * the same code. Readers meet a wrong kind with a neutral answer, such as 0, nil, null or a shared
 * empty object; the exception is the mutable getvec, which throws.
 */
#include "Scripting/RubyQueryParam.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "Scripting/RubyException.h"

namespace {
// Returned by reference from getstr and the const getvec on a wrong kind, so these objects must
// outlive the calls.
const std::string kEmptyString;
const RubyQueryParam::Vector kEmptyVector;

// atoi's reading of a number at the front ("12ab" is 12), over the full 64 bits.
int64_t ParseInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// Truncation toward zero that stays defined for NaN and values past the type.
template <typename T>
T Truncate(double value) {
  // NaN is the one value that differs from itself; it becomes 0.
  if (!(value == value)) return 0;
  // The largest int64 rounds up to 2^63 as a double, a value the cast could not hold, hence >= and
  // not >. As int32, 3e9 gives 2147483647 and -2.7 gives -2.
  if (value >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  if (value <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  return static_cast<T>(value);
}
}  // namespace

const RubyQueryParam& RubyQueryParam::Nil() {
  static const RubyQueryParam nil;
  return nil;
}

RubyQueryParam::RubyQueryParam(int32_t value) : m_tag(DT_INT64), m_int(value) {}
RubyQueryParam::RubyQueryParam(int64_t value) : m_tag(DT_INT64), m_int(value) {}
RubyQueryParam::RubyQueryParam(bool value) : m_tag(DT_BOOL), m_int(value ? 1 : 0) {}
// A null pointer makes an empty string, not nil, so the tag is DT_STRING either way.
RubyQueryParam::RubyQueryParam(const char* text)
    : m_tag(DT_STRING), m_string(std::make_unique<std::string>(text ? text : "")) {}
RubyQueryParam::RubyQueryParam(const std::string& bytes)
    : m_tag(DT_STRING), m_string(std::make_unique<std::string>(bytes)) {}
RubyQueryParam::RubyQueryParam(double value) : m_tag(DT_DOUBLE), m_double(value) {}

// The member initialisers have already made this a nil value, so assignment finds no old payload
// to free.
RubyQueryParam::RubyQueryParam(const RubyQueryParam& other) { *this = other; }

RubyQueryParam::RubyQueryParam(RubyQueryParam&& other) noexcept { *this = std::move(other); }

// All allocation happens in the local copy; if it throws, this value is still unchanged. Copying
// the hash or array comes back here for each element, which makes the copy deep.
RubyQueryParam& RubyQueryParam::operator=(const RubyQueryParam& other) {
  if (this == &other) return *this;
  // A copy of a value inside this one must be taken before this one is cleared.
  RubyQueryParam copy;
  copy.m_tag = other.m_tag;
  copy.m_int = other.m_int;
  copy.m_double = other.m_double;
  if (other.m_string) copy.m_string = std::make_unique<std::string>(*other.m_string);
  if (other.m_hash) copy.m_hash = std::make_unique<Hash>(*other.m_hash);
  if (other.m_vector) copy.m_vector = std::make_unique<Vector>(*other.m_vector);
  return *this = std::move(copy);
}

// Allows a child to be moved into its own parent, as in v = std::move(v.getvec()[0]): the old
// array that holds the child goes to keep and is freed after the child's fields are taken. The
// source ends as nil.
RubyQueryParam& RubyQueryParam::operator=(RubyQueryParam&& other) noexcept {
  if (this == &other) return *this;
  RubyQueryParam keep;  // holds the old payload until the move is done
  keep.m_string = std::move(m_string);
  keep.m_hash = std::move(m_hash);
  keep.m_vector = std::move(m_vector);
  m_tag = other.m_tag;
  m_int = other.m_int;
  m_double = other.m_double;
  m_string = std::move(other.m_string);
  m_hash = std::move(other.m_hash);
  m_vector = std::move(other.m_vector);
  other.m_tag = DT_NIL;
  other.m_int = 0;
  other.m_double = 0.0;
  return *this;
}

void RubyQueryParam::clear() { *this = RubyQueryParam(); }

// An existing array is emptied without being replaced, so a reference from getvec still names this
// value's array; references to its elements do not survive.
void RubyQueryParam::set_empty_vector() {
  if (m_tag == DT_VECTOR) {
    m_vector->clear();
    return;
  }
  clear();
  m_tag = DT_VECTOR;
  m_vector = std::make_unique<Vector>();
}

// As with the array, a pointer from gethash stays good when the value was already a hash.
void RubyQueryParam::set_empty_hash() {
  if (m_tag == DT_HASH) {
    m_hash->clear();
    return;
  }
  clear();
  m_tag = DT_HASH;
  m_hash = std::make_unique<Hash>();
}

const std::string& RubyQueryParam::getstr() const { return m_tag == DT_STRING ? *m_string : kEmptyString; }

// Dereferencing relies on the rule that DT_VECTOR goes with a non-null m_vector; set_empty_vector
// and both assignments keep the two together.
RubyQueryParam::Vector& RubyQueryParam::getvec() {
  if (m_tag != DT_VECTOR) throw RubyException("getvec: type not DT_VECTOR");
  return *m_vector;
}

const RubyQueryParam::Vector& RubyQueryParam::getvec() const {
  return m_tag == DT_VECTOR ? *m_vector : kEmptyVector;
}

RubyQueryParam::Hash* RubyQueryParam::gethash() { return m_tag == DT_HASH ? m_hash.get() : nullptr; }
const RubyQueryParam::Hash* RubyQueryParam::gethash() const { return m_tag == DT_HASH ? m_hash.get() : nullptr; }

// Tells a stored nil from a missing name, which fetch answers alike.
bool RubyQueryParam::has_key(const std::string& name) const {
  return m_tag == DT_HASH && m_hash->count(name) != 0;
}

const RubyQueryParam& RubyQueryParam::fetch(const std::string& name) const {
  if (m_tag != DT_HASH) return Nil();
  auto it = m_hash->find(name);
  return it == m_hash->end() ? Nil() : it->second;
}

int32_t RubyQueryParam::to_int() const {
  switch (m_tag) {
    case DT_INT64:
      // An integer keeps its low 32 bits, whereas a double is clamped: 4294967297 gives 1, but
      // 4294967297.0 gives 2147483647.
      return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(m_int)));
    case DT_DOUBLE:
      return Truncate<int32_t>(m_double);
    case DT_BOOL:
      return m_int != 0 ? 1 : 0;
    case DT_STRING:
      return std::atoi(m_string->c_str());
    default:
      return 0;
  }
}

int64_t RubyQueryParam::to_int64() const {
  switch (m_tag) {
    case DT_INT64:
      return m_int;
    case DT_DOUBLE:
      return Truncate<int64_t>(m_double);
    case DT_BOOL:
      return m_int != 0 ? 1 : 0;
    case DT_STRING:
      return ParseInteger(*m_string);
    default:
      return 0;
  }
}

// A string is true when the integer at its front is not 0: "2x" is true, while "true", "0.5" and
// "" are false. A hash or array is true even when empty.
bool RubyQueryParam::to_bool() const {
  switch (m_tag) {
    case DT_INT64:
    case DT_BOOL:
      return m_int != 0;
    case DT_DOUBLE:
      return m_double != 0.0;
    case DT_STRING:
      return ParseInteger(*m_string) != 0;
    case DT_HASH:
    case DT_VECTOR:
      return true;
    default:
      return false;
  }
}

double RubyQueryParam::to_double() const {
  switch (m_tag) {
    case DT_INT64:
      return static_cast<double>(m_int);
    case DT_DOUBLE:
      return m_double;
    case DT_BOOL:
      return m_int != 0 ? 1.0 : 0.0;
    case DT_STRING:
      return std::strtod(m_string->c_str(), nullptr);
    default:
      return 0.0;
  }
}
