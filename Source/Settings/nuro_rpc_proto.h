// The tagged value (NURO::VObject) and its binary form, the stored format of every
// value in the preferences database. A value or a buffer is used by one thread at a
// time; the shared empty values returned by the accessors are read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <vector>

namespace NURO {

// Base of the errors of this module; carries one message.
class NuroException : public std::exception {
 public:
  explicit NuroException(std::string message) : m_message(std::move(message)) {}
  ~NuroException() override = default;
  const char* what() const noexcept override { return m_message.c_str(); }
  virtual const std::string& message() const { return m_message; }

 private:
  std::string m_message;
};

// Every failure of the value code throws this.
class NuroRuntimeError : public NuroException {
 public:
  using NuroException::NuroException;
};

namespace PROTO {

// Growable byte buffer with a cursor that values are written into and read from.
class PacketBuf {
 public:
  PacketBuf();  // reserves 64 KiB at once
  virtual ~PacketBuf() = default;

  virtual PacketBuf& rewind();  // cursor to 0
  virtual uint32_t begin() const { return 0; }
  virtual uint32_t end() const { return static_cast<uint32_t>(m_bytes.size()); }
  virtual uint32_t size() const { return end() - begin(); }

  // Copies `count` bytes to the cursor, growing (never shrinking) the held bytes, and
  // advances the cursor. Throws NuroRuntimeError when the buffer would pass 4 GiB.
  void write(const void* bytes, size_t count);
  void write_byte(uint8_t byte);

  uint32_t cursor() const { return m_cursor; }
  void set_cursor(uint32_t cursor) { m_cursor = cursor; }
  const uint8_t* data() const { return m_bytes.data(); }

 private:
  std::vector<uint8_t> m_bytes;
  uint32_t m_cursor = 0;
};

}  // namespace PROTO

enum VObjectType : int32_t {
  DT_NIL = 0,
  DT_INT = 1,
  DT_DOUBLE = 2,
  DT_BOOL = 3,
  DT_STR = 4,
  DT_HASH = 5,
  DT_VECTOR = 6,
};

// One of nil, 64-bit integer, double, boolean, byte string, hash (ordered by plain byte
// comparison of the keys) or array. Owns its payload; copies are deep.
class VObject {
 public:
  using string_type = std::string;
  using hash_type = std::map<std::string, VObject>;
  using vector_type = std::vector<VObject>;

  VObject() = default;
  VObject(int64_t value);
  VObject(int value) : VObject(static_cast<int64_t>(value)) {}
  VObject(long long value) : VObject(static_cast<int64_t>(value)) {}
  VObject(double value);
  VObject(bool value);
  VObject(const char* text);  // null gives the empty string
  VObject(const std::string& bytes);
  VObject(const VObject& other);
  VObject(VObject&& other) noexcept;
  VObject& operator=(const VObject& other);
  VObject& operator=(VObject&& other) noexcept;
  virtual ~VObject();

  void assign(const VObject& other);  // deep copy, target cleared first
  void clear();                       // frees the payload; the value becomes nil

  int32_t type() const { return m_type; }

  int64_t as_int() const;
  double as_double() const;
  bool as_bool() const;
  // The string, or the shared empty string for any other kind.
  const std::string& str() const;
  // The string; throws "VObject::getstr: data type not DT_STR" for other kinds.
  const std::string& getstr() const;
  // The vector of a DT_VECTOR, else the shared empty vector.
  const vector_type& array() const;

  bool has_key(const std::string& key) const;
  // The member, or the shared nil value when not a hash or the key is absent.
  const VObject& fetch(const std::string& key) const;
  // The member, inserting nil when absent; throws on a non-hash.
  VObject& fetch(const std::string& key);
  // Sets the member to a copy of `value`; throws on a non-hash.
  void store(const std::string& key, const VObject& value);
  void reset_hash();
  void reset_array(size_t reserve);
  // Adds a copy at the end; throws on a non-array.
  void append(const VObject& value);

  // Writes the value at the buffer's cursor. Throws NuroRuntimeError when nested deeper
  // than `maxdepth` or of an unknown kind.
  static void to_binary(const VObject& value, PROTO::PacketBuf& buf, int maxdepth);
  // Reads one value at the buffer's cursor into `target`, reading no byte at or beyond
  // `end`; trailing bytes are ignored. Throws NuroRuntimeError on malformed or
  // truncated bytes (`target` may then hold a partial value).
  static void from_binary(PROTO::PacketBuf& buf, uint32_t end, VObject& target, int maxdepth);

  static const std::string& empty_string();
  static const vector_type& empty_vector();
  static const VObject& nil();

 private:
  friend class VObjectReader;
  friend class VObjectWriter;

  int32_t m_type = DT_NIL;
  union Payload {
    int64_t i;
    double d;
    std::string* s;
    hash_type* h;
    vector_type* v;
  } m_data{0};
};

}  // namespace NURO
