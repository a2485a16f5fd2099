/*
 * Implements a variant value and its compact binary form. The type field says which payload field
 * is live; strings, hashes and arrays are owned through pointers, so copies are deep and moves
 * hand the pointer over. Writing walks the value depth first and puts a tag byte before each item.
 * Reading goes over the same bytes twice, first to count array elements and then to build the
 * value. Both start at the buffer's cursor, so a caller that has just written must rewind before
 * reading.
 */
#include "Settings/nuro_rpc_proto.h"

#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

namespace NURO {

namespace PROTO {

PacketBuf::PacketBuf() { m_bytes.reserve(65536); }

// Moves the cursor and nothing else: the bytes stay, so they can be read back or overwritten.
PacketBuf& PacketBuf::rewind() {
  m_cursor = 0;
  return *this;
}

void PacketBuf::write(const void* bytes, size_t count) {
  if (count == 0) return;
  // Summed in 64 bits, so that running past the 32-bit cursor is noticed instead of wrapping
  // round.
  const uint64_t stop = static_cast<uint64_t>(m_cursor) + count;
  if (stop > std::numeric_limits<uint32_t>::max())
    throw NuroRuntimeError("PacketBuf::write: buffer too large");
  // The buffer grows and does not shrink. With 10 bytes held and the cursor at 4, writing 3 bytes
  // replaces 4 to 6 and the size stays 10.
  if (stop > m_bytes.size()) m_bytes.resize(stop);
  std::memcpy(m_bytes.data() + m_cursor, bytes, count);
  m_cursor = static_cast<uint32_t>(stop);
}

void PacketBuf::write_byte(uint8_t byte) { write(&byte, 1); }

}  // namespace PROTO

// ---- value ----

VObject::VObject(int64_t value) : m_type(DT_INT) { m_data.i = value; }
VObject::VObject(double value) : m_type(DT_DOUBLE) { m_data.d = value; }
VObject::VObject(bool value) : m_type(DT_BOOL) { m_data.i = value ? 1 : 0; }
// Null becomes the empty string, because building a std::string from a null pointer is undefined.
VObject::VObject(const char* text) : m_type(DT_STR) { m_data.s = new std::string(text ? text : ""); }
VObject::VObject(const std::string& bytes) : m_type(DT_STR) { m_data.s = new std::string(bytes); }

VObject::VObject(const VObject& other) { assign(other); }

VObject::VObject(VObject&& other) noexcept : m_type(other.m_type), m_data(other.m_data) {
  // The source becomes nil so that its destructor does not free the payload that has just changed
  // hands.
  other.m_type = DT_NIL;
  other.m_data.i = 0;
}

VObject& VObject::operator=(const VObject& other) {
  if (this != &other) {
    // `other` may live inside our own payload, so copy before clearing.
    VObject copy(other);
    *this = std::move(copy);
  }
  return *this;
}

VObject& VObject::operator=(VObject&& other) noexcept {
  if (this != &other) {
    // Keeps the old payload alive to the end of the block, because `other` may be a member or
    // element inside it.
    VObject old(std::move(*this));
    m_type = other.m_type;
    m_data = other.m_data;
    other.m_type = DT_NIL;
    other.m_data.i = 0;
  }
  return *this;
}

VObject::~VObject() { clear(); }

// Each case copies the source before clearing. If an allocation throws, the old value is intact,
// and a source that lives inside this value's own payload is read before it is freed.
void VObject::assign(const VObject& other) {
  if (this == &other) return;
  switch (other.m_type) {
    case DT_STR: {
      auto* s = new std::string(*other.m_data.s);
      clear();
      m_type = DT_STR;
      m_data.s = s;
      break;
    }
    case DT_HASH: {
      auto* h = new hash_type(*other.m_data.h);
      clear();
      m_type = DT_HASH;
      m_data.h = h;
      break;
    }
    case DT_VECTOR: {
      auto* v = new vector_type(*other.m_data.v);
      clear();
      m_type = DT_VECTOR;
      m_data.v = v;
      break;
    }
    default: {
      // Taken into locals first, since clear() may destroy `other`.
      const Payload p = other.m_data;
      const int32_t t = other.m_type;
      clear();
      m_type = t;
      m_data = p;
      break;
    }
  }
}

// Deleting a container destroys its members, so this frees the whole tree below. Ending as nil
// makes a second call harmless.
void VObject::clear() {
  switch (m_type) {
    case DT_STR: delete m_data.s; break;
    case DT_HASH: delete m_data.h; break;
    case DT_VECTOR: delete m_data.v; break;
    default: break;
  }
  m_type = DT_NIL;
  m_data.i = 0;
}

namespace {

// The leading decimal integer of a text, saturated at the 64-bit limits (atoi would be
// undefined past 32 bits).
int64_t LeadingInteger(const std::string& text) {
  errno = 0;
  // Leading blanks are skipped and reading stops at the first character that does not fit: " 42px"
  // gives 42, "3.9" gives 3 and "abc" gives 0.
  return std::strtoll(text.c_str(), nullptr, 10);
}

// Casting a double outside the 64-bit range is undefined, so those cases are settled first. 2^63
// is one too large, hence >=, while -2^63 still fits, hence <. Otherwise the fraction is dropped:
// -2.7 gives -2.
int64_t TruncateDouble(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (d < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(d);
}

}  // namespace

int64_t VObject::as_int() const {
  switch (m_type) {
    case DT_INT:
    case DT_BOOL: return m_data.i;
    case DT_DOUBLE: return TruncateDouble(m_data.d);
    case DT_STR: return LeadingInteger(*m_data.s);
    default: return 0;
  }
}

double VObject::as_double() const {
  switch (m_type) {
    case DT_INT:
    case DT_BOOL: return static_cast<double>(m_data.i);
    case DT_DOUBLE: return m_data.d;
    // Text goes through the integer reader here as well, so "2.5" gives 2.0.
    case DT_STR: return static_cast<double>(LeadingInteger(*m_data.s));
    default: return 0.0;
  }
}

bool VObject::as_bool() const {
  switch (m_type) {
    case DT_INT:
    case DT_BOOL: return m_data.i != 0;
    case DT_DOUBLE: return m_data.d != 0.0;
    // Text is true when its leading integer is not zero: "1" is true, "0" and "yes" are false.
    // Containers are true even when empty.
    case DT_STR: return LeadingInteger(*m_data.s) != 0;
    case DT_HASH:
    case DT_VECTOR: return true;
    default: return false;
  }
}

// Other types give a shared empty string here, whereas getstr() throws for them. The reference
// holds until this value is changed or destroyed.
const std::string& VObject::str() const { return m_type == DT_STR ? *m_data.s : empty_string(); }

const std::string& VObject::getstr() const {
  if (m_type != DT_STR) throw NuroRuntimeError("VObject::getstr: data type not DT_STR");
  return *m_data.s;
}

const VObject::vector_type& VObject::array() const {
  return m_type == DT_VECTOR ? *m_data.v : empty_vector();
}

bool VObject::has_key(const std::string& key) const {
  return m_type == DT_HASH && m_data.h->count(key) != 0;
}

// Looks without adding: a missing key or a value that is not a hash gives the shared nil, so
// lookups can be chained through absent levels.
const VObject& VObject::fetch(const std::string& key) const {
  if (m_type != DT_HASH) return nil();
  auto it = m_data.h->find(key);
  return it == m_data.h->end() ? nil() : it->second;
}

// Unlike the const form, this inserts a nil member when the key is missing and returns it to be
// filled.
VObject& VObject::fetch(const std::string& key) {
  if (m_type != DT_HASH) throw NuroRuntimeError("non-const VObject::fetch called on non-hash object");
  return (*m_data.h)[key];
}

void VObject::store(const std::string& key, const VObject& value) {
  if (m_type != DT_HASH) throw NuroRuntimeError("VObject::store called on non-hash object");
  VObject copy(value);  // `value` may be a member of this very hash
  (*m_data.h)[key] = std::move(copy);
}

void VObject::reset_hash() {
  if (m_type == DT_HASH) {
    m_data.h->clear();
    return;
  }
  clear();
  // Allocated before the type is set, so a failed allocation leaves a nil value and not a hash
  // without a map.
  m_data.h = new hash_type;
  m_type = DT_HASH;
}

void VObject::reset_array(size_t reserve) {
  if (m_type == DT_VECTOR) {
    m_data.v->clear();
  } else {
    clear();
    m_data.v = new vector_type;
    m_type = DT_VECTOR;
  }
  if (reserve > 0) m_data.v->reserve(reserve);
}

void VObject::append(const VObject& value) {
  if (m_type != DT_VECTOR) throw NuroRuntimeError("VObject::append called on non-vector object");
  // The copy is complete before the vector changes, so an array can take one of its own elements,
  // or even itself.
  VObject copy(value);
  m_data.v->push_back(std::move(copy));
}

const std::string& VObject::empty_string() {
  static const std::string s;
  return s;
}

const VObject::vector_type& VObject::empty_vector() {
  static const vector_type v;
  return v;
}

const VObject& VObject::nil() {
  static const VObject n;
  return n;
}

// ---- binary form: writing ----

namespace {

// A byte with the top bit set is an integer that carries its first bits in the tag itself; the
// others are whole-byte tags. The reader accepts kTagFloat and kTagString6, though the writer
// below does not produce them.
enum : uint8_t {
  kTagNil = 0x00,
  kTagFalse = 0x01,
  kTagTrue = 0x02,
  kTagFloat = 0x03,
  kTagDouble = 0x04,
  kTagKey = 0x05,
  kTagString6 = 0x06,
  kTagString = 0x07,
  kTagHash = 0x08,
  kTagHashEnd = 0x09,
  kTagArray = 0x0A,
  kTagArrayEnd = 0x0B,
  kTagInteger = 0x80,
};

// Seven bits per byte, lowest first, with the top bit set while more follow. 300 becomes AC 02: 44
// with the top bit set, then 2. Zero still takes one byte, and 64 bits fit into ten.
void WriteLength(PROTO::PacketBuf& buf, uint64_t n) {
  uint8_t bytes[10];
  size_t count = 0;
  do {
    uint8_t b = n & 0x7F;
    n >>= 7;
    if (n) b |= 0x80;
    bytes[count++] = b;
  } while (n);
  buf.write(bytes, count);
}

// The first byte holds the tag bit, the sign (0x40), a "more follows" bit (0x20) and the five
// lowest bits; the rest follows in groups of seven. 5 becomes 85. For -300 the low bits are 12 and
// 9 remains, giving EC 09.
void WriteInteger(PROTO::PacketBuf& buf, int64_t value) {
  const bool negative = value < 0;
  // Negated as unsigned, because the most negative 64-bit value has no positive signed
  // counterpart; its magnitude comes out as 2^63.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  uint8_t bytes[10];
  size_t count = 0;
  uint8_t first = kTagInteger | (negative ? 0x40 : 0) | (magnitude & 0x1F);
  magnitude >>= 5;
  if (magnitude) first |= 0x20;
  bytes[count++] = first;
  while (magnitude) {
    uint8_t b = magnitude & 0x7F;
    magnitude >>= 7;
    if (magnitude) b |= 0x80;
    bytes[count++] = b;
  }
  buf.write(bytes, count);
}

void WriteString(PROTO::PacketBuf& buf, uint8_t tag, const std::string& s) {
  buf.write_byte(tag);
  WriteLength(buf, s.size());
  buf.write(s.data(), s.size());
}

void WriteDouble(PROTO::PacketBuf& buf, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  uint8_t bytes[9];
  bytes[0] = kTagDouble;
  // Highest byte first whatever the machine's byte order: 1.0 is stored as 04 3F F0 and six zero
  // bytes.
  for (int i = 0; i < 8; ++i) bytes[1 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  buf.write(bytes, sizeof bytes);
}

}  // namespace

class VObjectWriter {
 public:
  VObjectWriter(PROTO::PacketBuf& buf, int maxdepth) : m_buf(buf), m_maxdepth(maxdepth) {}

  void serialize(const VObject& v) {
    // Bounds the recursion, and with it the stack. The depth is not restored after a throw, so a
    // writer that has thrown must be dropped.
    if (++m_depth > m_maxdepth) throw NuroRuntimeError("VObject::serialize: maxdepth exceeded");
    switch (v.type()) {
      case DT_NIL: m_buf.write_byte(kTagNil); break;
      case DT_BOOL: m_buf.write_byte(v.as_int() != 0 ? kTagTrue : kTagFalse); break;
      case DT_INT: WriteInteger(m_buf, v.as_int()); break;
      case DT_DOUBLE: WriteDouble(m_buf, v.as_double()); break;
      case DT_STR: WriteString(m_buf, kTagString, v.str()); break;
      case DT_VECTOR:
        // An array has an end mark and no count, which is why the reader has to count the elements
        // itself.
        m_buf.write_byte(kTagArray);
        for (const VObject& e : v.array()) serialize(e);
        m_buf.write_byte(kTagArrayEnd);
        break;
      case DT_HASH: serializeHash(v); break;
      default: throw NuroRuntimeError("VObject::to_binary: unrecognized data type");
    }
    --m_depth;
  }

 private:
  void serializeHash(const VObject& v);

  PROTO::PacketBuf& m_buf;
  int m_maxdepth;
  int m_depth = 0;
};

// ---- binary form: reading ----

// Reads values from [data + pos, data + end). The counting pass walks the bytes once
// to learn each array's length, so the building pass reserves every array once.
class VObjectReader {
 public:
  VObjectReader(const uint8_t* data, uint64_t begin, uint64_t end, int maxdepth)
      : m_data(data), m_pos(begin), m_end(end), m_maxdepth(maxdepth) {}

  // Damage met while counting throws before `target` is touched. A hash key that is not a string
  // shows up in the second pass only, when `target` may be partly filled.
  void run(VObject& target) {
    const uint64_t start = m_pos;
    {
      VObject scratch;
      m_counting = true;
      m_depth = 0;
      deserialize(scratch);
    }
    m_pos = start;
    m_counting = false;
    m_depth = 0;
    deserialize(target);
  }

  uint64_t pos() const { return m_pos; }

  // Sign and magnitude stay apart so that 2^63 fits. Running out of bytes is reported here, and
  // each caller throws its own message.
  struct BerInt {
    uint64_t magnitude = 0;
    bool negative = false;
    bool underrun = false;
  };

  // Reads both number forms; the first argument says how many low bits of the first byte belong to
  // the number. With 7 and a sign, EC 09 gives negative, 12 and "more", then 9 << 5 = 288, so
  // -300. With 8 and no sign, seven value bits sit below the continuation bit, as WriteLength
  // writes them.
  BerInt do_decode_berint(int first_byte_bit_limit, bool signed_type) {
    assert(first_byte_bit_limit >= (signed_type ? 3 : 2) && first_byte_bit_limit <= 8);
    BerInt r;
    if (m_pos >= m_end) {
      r.underrun = true;
      return r;
    }
    const uint8_t first = m_data[m_pos++];
    const int valueBits = first_byte_bit_limit - (signed_type ? 2 : 1);
    const uint8_t contBit = static_cast<uint8_t>(1u << valueBits);
    if (signed_type) r.negative = (first >> (first_byte_bit_limit - 1)) & 1;
    r.magnitude = first & (contBit - 1);
    bool more = (first & contBit) != 0;
    int shift = valueBits;
    while (more) {
      if (m_pos >= m_end) {
        r.underrun = true;
        return r;
      }
      const uint8_t b = m_data[m_pos++];
      // Groups past 64 bits are never written; their bits are dropped.
      if (shift < 64) r.magnitude |= static_cast<uint64_t>(b & 0x7F) << shift;
      shift += 7;
      more = (b & 0x80) != 0;
    }
    return r;
  }

 private:
  void deserialize(VObject& target) {
    target.clear();
    if (++m_depth > m_maxdepth) throw NuroRuntimeError("VObject::deserialize: maxdepth exceeded");
    if (m_pos >= m_end) throw NuroRuntimeError("VObject::deserialize: buffer underrun");
    // Peeked at, not consumed, because an integer's first byte is also part of its value.
    const uint8_t tag = m_data[m_pos];
    if (tag >= kTagInteger) {
      BerInt n = do_decode_berint(7, true);
      if (n.underrun) throw NuroRuntimeError("VObject::deserialize: buffer underrun decoding integer");
      // Negated as unsigned for the same reason as in WriteInteger; 2^63 turns back into the most
      // negative value.
      const uint64_t bits = n.negative ? 0 - n.magnitude : n.magnitude;
      target = VObject(static_cast<int64_t>(bits));
    } else {
      ++m_pos;
      switch (tag) {
        case kTagNil: break;
        case kTagFalse: target = VObject(false); break;
        case kTagTrue: target = VObject(true); break;
        case kTagFloat: target = VObject(readFloat()); break;
        case kTagDouble: target = VObject(readDouble()); break;
        case kTagKey:
        case kTagString6:
        case kTagString: readString(target); break;
        case kTagHash: readHash(target); break;
        case kTagArray: readArray(target); break;
        // An end mark that turns up where a value should start lands here too.
        default: throw NuroRuntimeError("VObject::deserialize: unrecognized protocol transport type");
      }
    }
    --m_depth;
  }

  // The counting pass can leave the cursor past the end, where a plain subtraction would wrap to a
  // huge number.
  uint64_t left() const { return m_pos < m_end ? m_end - m_pos : 0; }

  double readFloat() {
    if (left() < 4) throw NuroRuntimeError("VObject::deserialize_float: buffer underrun");
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 8) | m_data[m_pos++];
    float f;
    std::memcpy(&f, &bits, sizeof f);
    // Widened to double on return, so a stored float becomes DT_DOUBLE in memory.
    return f;
  }

  double readDouble() {
    if (left() < 8) throw NuroRuntimeError("VObject::deserialize_double: buffer underrun");
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | m_data[m_pos++];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }

  void readString(VObject& target) {
    BerInt len = do_decode_berint(8, false);
    if (len.underrun) throw NuroRuntimeError("VObject::deserialize_str: buffer underrun decoding data length");
    // Counting needs no text, so nothing is copied and `target` stays nil. The sum below stops at
    // the maximum, so a huge length cannot wrap the cursor back to earlier bytes.
    if (m_counting) {
      // Only skipped here: the next bounds check of the walk sees a cursor past the end.
      m_pos = len.magnitude > std::numeric_limits<uint64_t>::max() - m_pos ? std::numeric_limits<uint64_t>::max()
                                                                            : m_pos + len.magnitude;
      return;
    }
    if (len.magnitude == 0) {
      target = VObject("");
      return;
    }
    // Compared with what is left and not added to the cursor, which could overflow. It also
    // catches an overlong string at the very end of the input, which the counting pass skips
    // without a check.
    if (len.magnitude > left())
      throw NuroRuntimeError("VObject::deserialize_str: buffer underrun extracting data bytes");
    target = VObject(std::string(reinterpret_cast<const char*>(m_data + m_pos), len.magnitude));
    m_pos += len.magnitude;
  }

  void readHash(VObject& target) {
    if (!m_counting) target.reset_hash();
    for (;;) {
      if (m_pos >= m_end) throw NuroRuntimeError("VObject::deserialize_hash: buffer underrun");
      if (m_data[m_pos] == kTagHashEnd) {
        ++m_pos;
        return;
      }
      VObject key;
      deserialize(key);
      if (m_counting) {
        VObject member;
        deserialize(member);
        continue;
      }
      // Checked in the building pass alone, because strings stay nil while counting.
      if (key.type() != DT_STR)
        throw NuroRuntimeError("VObject::deserialize_hash: only hash keys of type string are supported");
      // Builds the member in place inside the hash. If a key occurs twice the later value wins,
      // since deserialize() clears its target first.
      deserialize(target.fetch(key.str()));
    }
  }

  void readArray(VObject& target) {
    // Both passes reach this array at the same position, so it serves as the key into m_counts.
    const uint64_t elementsAt = m_pos;
    if (m_counting) {
      uint64_t count = 0;
      for (;;) {
        if (m_pos >= m_end) throw NuroRuntimeError("VObject::deserialize_array: buffer underrun");
        if (m_data[m_pos] == kTagArrayEnd) {
          ++m_pos;
          m_counts[elementsAt] = count;
          return;
        }
        VObject element;
        deserialize(element);
        ++count;
      }
    }
    auto it = m_counts.find(elementsAt);
    // The count comes from elements really walked, not from a number in the input, so the
    // reservation is limited by the input's size.
    target.reset_array(it == m_counts.end() ? 0 : it->second);
    for (;;) {
      if (m_pos >= m_end) throw NuroRuntimeError("VObject::deserialize_array: buffer underrun");
      if (m_data[m_pos] == kTagArrayEnd) {
        ++m_pos;
        return;
      }
      // Added as nil and then filled where it stands, which spares moving a finished element.
      target.m_data.v->emplace_back();
      deserialize(target.m_data.v->back());
    }
  }

  const uint8_t* m_data;
  uint64_t m_pos;
  uint64_t m_end;
  int m_maxdepth;
  int m_depth = 0;
  bool m_counting = false;
  std::unordered_map<uint64_t, uint64_t> m_counts;
};

void VObjectWriter::serializeHash(const VObject& v) {
  m_buf.write_byte(kTagHash);
  // Members go out in the map's own iteration order. A key is written directly, so it takes no
  // level of depth.
  for (const auto& [key, member] : *v.m_data.h) {
    WriteString(m_buf, kTagKey, key);
    serialize(member);
  }
  m_buf.write_byte(kTagHashEnd);
}

// Writes at the cursor, so callers rewind first to start afresh. After a throw the bytes written
// so far remain in the buffer.
void VObject::to_binary(const VObject& value, PROTO::PacketBuf& buf, int maxdepth) {
  VObjectWriter(buf, maxdepth).serialize(value);
}

void VObject::from_binary(PROTO::PacketBuf& buf, uint32_t end, VObject& target, int maxdepth) {
  // A limit beyond the buffer's content is cut back to it.
  const uint64_t stop = end < buf.end() ? end : buf.end();
  VObjectReader reader(buf.data(), buf.cursor(), stop, maxdepth);
  try {
    reader.run(target);
  } catch (...) {
    // Leaves the cursor where reading stopped, limited to `stop` because a skipped string may have
    // carried the position past it.
    buf.set_cursor(static_cast<uint32_t>(reader.pos() < stop ? reader.pos() : stop));
    throw;
  }
  buf.set_cursor(static_cast<uint32_t>(reader.pos()));
}

}  // namespace NURO
