// The tagged value and its stored binary form: exact bytes, the reader's errors, the
// depth limit and truncated input.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Settings/nuro_rpc_proto.h"

using NURO::VObject;
using NURO::PROTO::PacketBuf;

namespace {

// Drops the spaces, then reads two digits per byte: "07 C8 01" gives 7, 200 and 1. A lone last
// digit is ignored.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  std::string digits;
  for (char c : hex)
    if (c != ' ') digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

std::string ToHex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

// A new buffer starts at 0, so after writing the cursor is the encoded length.
std::string Encode(const VObject& v, int maxdepth = 64) {
  PacketBuf buf;
  VObject::to_binary(v, buf, maxdepth);
  return ToHex(buf.data(), buf.cursor());
}

// Decodes from a buffer holding exactly these bytes.
VObject Decode(const std::vector<uint8_t>& bytes, int maxdepth = 64) {
  PacketBuf buf;
  buf.write(bytes.data(), bytes.size());
  // Writing leaves the cursor behind the last byte, and from_binary reads from the cursor on.
  buf.rewind();
  VObject v;
  VObject::from_binary(buf, static_cast<uint32_t>(bytes.size()), v, maxdepth);
  return v;
}

// The end is separate from the bytes, so a test can claim fewer bytes than the buffer holds. Only
// NuroRuntimeError is turned into text.
std::string DecodeError(const std::vector<uint8_t>& bytes, uint32_t end, int maxdepth = 64) {
  PacketBuf buf;
  buf.write(bytes.data(), bytes.size());
  buf.rewind();
  VObject v;
  try {
    VObject::from_binary(buf, end, v, maxdepth);
  } catch (const NURO::NuroRuntimeError& e) {
    return e.what();
  }
  return "(no error)";
}

std::string DecodeError(const std::string& hex) {
  auto bytes = FromHex(hex);
  return DecodeError(bytes, static_cast<uint32_t>(bytes.size()));
}

// reset_hash comes first because store throws on an object that is not a hash. The order of the
// members does not matter to the stored bytes, which are sorted by key.
VObject Hash(std::initializer_list<std::pair<const char*, VObject>> members) {
  VObject h;
  h.reset_hash();
  for (const auto& [k, v] : members) h.store(k, v);
  return h;
}

// The size passed to reset_array is no element count: the array starts empty and append fills it.
VObject Array(std::initializer_list<VObject> elements) {
  VObject a;
  a.reset_array(elements.size());
  for (const auto& e : elements) a.append(e);
  return a;
}

struct Example {
  const char* name;
  VObject value;
  std::string hex;
};

std::vector<Example> Examples() {
  std::string s200(200, 'z');
  // Lengths are stored seven bits at a time, lowest first, with the high bit set while more
  // follow: 200 is 1 * 128 + 72, so 72 + 0x80 gives C8, then 01.
  std::string hex200 = "07 C8 01";
  for (int i = 0; i < 200; ++i) hex200 += " 7A";
  VObject nested;  // 63 arrays around the integer 1
  nested = VObject(int64_t{1});
  std::string nestedHex = "81";
  // Each round wraps the value and its text alike. With the integer inside, 63 arrays make 64
  // levels, just what the default maxdepth of 64 allows.
  for (int i = 0; i < 63; ++i) {
    nested = Array({nested});
    nestedHex = "0A " + nestedHex + " 0B";
  }
  // An integer's first byte holds 0x80, 0x40 for a minus, 0x20 if more bytes follow, and the low
  // five bits of the magnitude; later bytes add seven bits each, lowest first. 1000 is 31 * 32 +
  // 8, so 0x80 + 0x20 + 8 gives A8, then 1F; -1000 gives E8 1F. The magnitude of int64min, 2^63,
  // does not fit int64_t. Doubles follow tag 04, high byte first. Keys carry tag 05, string values
  // 07; 08 and 09 enclose a hash, 0A and 0B an array.
  return {
      {"nil", VObject(), "00"},
      {"false", VObject(false), "01"},
      {"true", VObject(true), "02"},
      {"0", VObject(0), "80"},
      {"1", VObject(1), "81"},
      {"-1", VObject(-1), "C1"},
      {"31", VObject(31), "9F"},
      {"32", VObject(32), "A0 01"},
      {"-32", VObject(-32), "E0 01"},
      {"100", VObject(100), "A4 03"},
      {"1000", VObject(1000), "A8 1F"},
      {"-1000", VObject(-1000), "E8 1F"},
      {"int32max", VObject(int64_t{2147483647}), "BF FF FF FF 1F"},
      {"int32min", VObject(int64_t{-2147483648LL}), "E0 80 80 80 20"},
      {"int64max", VObject(std::numeric_limits<int64_t>::max()), "BF FF FF FF FF FF FF FF FF 03"},
      {"int64min", VObject(std::numeric_limits<int64_t>::min()), "E0 80 80 80 80 80 80 80 80 04"},
      {"1.0", VObject(1.0), "04 3F F0 00 00 00 00 00 00"},
      {"0.5", VObject(0.5), "04 3F E0 00 00 00 00 00 00"},
      {"abc", VObject("abc"), "07 03 61 62 63"},
      {"empty string", VObject(""), "07 00"},
      {"200 bytes", VObject(s200), hex200},
      {"empty hash", Hash({}), "08 09"},
      {"empty array", Array({}), "0A 0B"},
      {"array 1 x", Array({VObject(1), VObject("x")}), "0A 81 07 01 78 0B"},
      {"hash count name", Hash({{"count", VObject(5)}, {"name", VObject("Ann")}}),
       "08 05 05 63 6F 75 6E 74 85 05 04 6E 61 6D 65 07 03 41 6E 6E 09"},
      {"hash b then a", Hash({{"b", VObject(1)}, {"a", VObject("x")}}), "08 05 01 61 07 01 78 05 01 62 81 09"},
      {"63 nested arrays", nested, nestedHex},
  };
}

}  // namespace

TEST(VObjectBinary, ExamplesEncodeAndDecodeBothWays) {
  for (const Example& ex : Examples()) {
    SCOPED_TRACE(ex.name);
    EXPECT_EQ(Encode(ex.value), ex.hex);
    VObject back = Decode(FromHex(ex.hex));
    EXPECT_EQ(back.type(), ex.value.type());
    EXPECT_EQ(Encode(back), ex.hex);
  }
}

TEST(VObjectBinary, DecodedScalarsAndContainersHoldTheirValues) {
  EXPECT_EQ(Decode(FromHex("E0 80 80 80 80 80 80 80 80 04")).as_int(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(Decode(FromHex("E8 1F")).as_int(), -1000);
  EXPECT_EQ(Decode(FromHex("04 3F E0 00 00 00 00 00 00")).as_double(), 0.5);
  // Tag 03 holds a four-byte float, here 1.5, and is read into a double. Tags 05 and 06 are also
  // read as strings, though a string value is written with 07.
  EXPECT_EQ(Decode(FromHex("03 3F C0 00 00")).type(), NURO::DT_DOUBLE);
  EXPECT_EQ(Decode(FromHex("03 3F C0 00 00")).as_double(), 1.5);
  EXPECT_EQ(Decode(FromHex("06 01 61")).getstr(), "a");
  EXPECT_EQ(Decode(FromHex("05 01 61")).getstr(), "a");
  EXPECT_EQ(Decode(FromHex("81 FF")).as_int(), 1);
  EXPECT_EQ(Decode(FromHex("C0")).as_int(), 0);  // negative zero

  VObject h = Decode(FromHex("08 05 05 63 6F 75 6E 74 85 05 04 6E 61 6D 65 07 03 41 6E 6E 09"));
  ASSERT_EQ(h.type(), NURO::DT_HASH);
  EXPECT_EQ(h.fetch("count").as_int(), 5);
  EXPECT_EQ(h.fetch("name").str(), "Ann");

  VObject a = Decode(FromHex("0A 81 07 01 78 0B"));
  ASSERT_EQ(a.array().size(), 2u);
  EXPECT_EQ(a.array()[0].as_int(), 1);
  EXPECT_EQ(a.array()[1].str(), "x");

  // A repeated key keeps its last value.
  VObject r = Decode(FromHex("08 05 01 6B 81 05 01 6B 82 09"));
  EXPECT_EQ(r.fetch("k").as_int(), 2);

  // Zero bytes inside strings survive.
  VObject z(std::string("a\0b", 3));
  EXPECT_EQ(Encode(z), "07 03 61 00 62");
  EXPECT_EQ(Decode(FromHex("07 03 61 00 62")).str(), std::string("a\0b", 3));
}

TEST(VObjectBinary, ReaderAdvancesTheCursorAndStopsAtEnd) {
  PacketBuf buf;
  VObject::to_binary(VObject(32), buf, 64);
  VObject::to_binary(VObject("abc"), buf, 64);
  // 32 takes two bytes (A0 01) and abc five (07 03 and the text). The first read must leave the
  // cursor at 2, where the second value starts.
  EXPECT_EQ(buf.cursor(), 7u);
  buf.rewind();
  VObject v;
  VObject::from_binary(buf, buf.end(), v, 64);
  EXPECT_EQ(v.as_int(), 32);
  EXPECT_EQ(buf.cursor(), 2u);
  VObject::from_binary(buf, buf.end(), v, 64);
  EXPECT_EQ(v.str(), "abc");
  EXPECT_EQ(buf.cursor(), 7u);

  // Rewriting a shorter value keeps the held bytes; only the end passed counts.
  buf.rewind();
  VObject::to_binary(VObject(1), buf, 64);
  // The end stays at 7 while the cursor is at 1, so the length of what was just written is the
  // cursor, which Encode uses.
  EXPECT_EQ(buf.end(), 7u);
  EXPECT_EQ(buf.cursor(), 1u);
}

TEST(VObjectBinary, ErrorTexts) {
  // Closing tags outside their container count as unknown types. A string too long for its data
  // has its own message at the top level, but inside an array the array's message is given. Nine
  // FF and 01 make a length of 2^64 - 1, which would wrap if added to a position and must still be
  // refused.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "VObject::deserialize: buffer underrun"},
      {"09", "VObject::deserialize: unrecognized protocol transport type"},
      {"0B", "VObject::deserialize: unrecognized protocol transport type"},
      {"0C", "VObject::deserialize: unrecognized protocol transport type"},
      {"7F", "VObject::deserialize: unrecognized protocol transport type"},
      {"08 05 01 61", "VObject::deserialize: buffer underrun"},
      {"08 81 81 09", "VObject::deserialize_hash: only hash keys of type string are supported"},
      {"A0", "VObject::deserialize: buffer underrun decoding integer"},
      {"BF FF FF", "VObject::deserialize: buffer underrun decoding integer"},
      {"03 3F C0 00", "VObject::deserialize_float: buffer underrun"},
      {"04 3F F0 00 00 00 00 00", "VObject::deserialize_double: buffer underrun"},
      {"07", "VObject::deserialize_str: buffer underrun decoding data length"},
      {"07 C8", "VObject::deserialize_str: buffer underrun decoding data length"},
      {"07 03 61 62", "VObject::deserialize_str: buffer underrun extracting data bytes"},
      {"07 FF FF FF FF FF FF FF FF FF 01 61", "VObject::deserialize_str: buffer underrun extracting data bytes"},
      {"08", "VObject::deserialize_hash: buffer underrun"},
      {"08 05 01 61 81", "VObject::deserialize_hash: buffer underrun"},
      {"0A", "VObject::deserialize_array: buffer underrun"},
      {"0A 81", "VObject::deserialize_array: buffer underrun"},
      // A string inside a container that runs past the end.
      {"0A 07 05 61 0B", "VObject::deserialize_array: buffer underrun"},
      {"08 05 09 61 81 09", "VObject::deserialize: buffer underrun"},
      {"0A 07 FF FF FF FF FF FF FF FF FF 01 0B", "VObject::deserialize_array: buffer underrun"},
  };
  for (const auto& [hex, message] : cases) EXPECT_EQ(DecodeError(hex), message) << hex;

  // Stays nil for the rest of this test, so each call below meets the wrong kind. getstr throws
  // where str would answer with an empty string.
  VObject n;
  try {
    n.getstr();
    FAIL();
  } catch (const NURO::NuroRuntimeError& e) {
    EXPECT_STREQ(e.what(), "VObject::getstr: data type not DT_STR");
    EXPECT_EQ(e.message(), "VObject::getstr: data type not DT_STR");
  }
  // The inner catch checks the text and throws again, since EXPECT_THROW has to see the exception
  // to check its type.
  EXPECT_THROW(
      try { n.store("k", VObject(1)); } catch (const NURO::NuroRuntimeError& e) {
        EXPECT_STREQ(e.what(), "VObject::store called on non-hash object");
        throw;
      },
      NURO::NuroRuntimeError);
  EXPECT_THROW(
      try { n.fetch("k"); } catch (const NURO::NuroRuntimeError& e) {
        EXPECT_STREQ(e.what(), "non-const VObject::fetch called on non-hash object");
        throw;
      },
      NURO::NuroRuntimeError);
  EXPECT_THROW(
      try { n.append(VObject(1)); } catch (const NURO::NuroRuntimeError& e) {
        EXPECT_STREQ(e.what(), "VObject::append called on non-vector object");
        throw;
      },
      NURO::NuroRuntimeError);
}

TEST(VObjectBinary, DepthLimit63WorksAnd64Fails) {
  VObject v(int64_t{7});
  std::string hex = "87";
  for (int i = 0; i < 63; ++i) {
    v = Array({v});
    hex = "0A " + hex + " 0B";
  }
  EXPECT_EQ(Encode(v), hex);
  EXPECT_EQ(Encode(Decode(FromHex(hex))), hex);

  // 64 arrays and the integer make 65 levels, one over the limit. The writer throws, and below the
  // reader refuses the same nesting given as bytes.
  VObject deeper = Array({v});
  try {
    Encode(deeper);
    FAIL() << "64 nested arrays were written";
  } catch (const NURO::NuroRuntimeError& e) {
    EXPECT_STREQ(e.what(), "VObject::serialize: maxdepth exceeded");
  }
  EXPECT_EQ(DecodeError("0A " + hex + " 0B"), "VObject::deserialize: maxdepth exceeded");

  // Hash nesting counts the same way; keys do not add a level of their own.
  VObject h(int64_t{7});
  for (int i = 0; i < 63; ++i) h = Hash({{"k", h}});
  std::string hashHex = Encode(h);
  EXPECT_EQ(Encode(Decode(FromHex(hashHex))), hashHex);
  EXPECT_EQ(DecodeError("08 05 01 6B " + hashHex + " 09"), "VObject::deserialize: maxdepth exceeded");

  // A deep run of openers is refused, not followed down the stack.
  std::vector<uint8_t> openers(100000, 0x0A);
  // None of the openers is closed, so the input also ends too early; the depth error has to come
  // before that is noticed.
  EXPECT_EQ(DecodeError(openers, static_cast<uint32_t>(openers.size())), "VObject::deserialize: maxdepth exceeded");
}

TEST(VObjectBinary, EveryTruncationOfEveryExampleIsRefused) {
  for (const Example& ex : Examples()) {
    const std::vector<uint8_t> full = FromHex(ex.hex);
    // Runs from empty input to one byte short of the whole. A shortened encoding must never pass
    // as a complete value: A0 01 cut to A0 still announces a further byte.
    for (size_t n = 0; n < full.size(); ++n) {
      SCOPED_TRACE(std::string(ex.name) + " cut at " + std::to_string(n));
      // Buffer holding only the prefix.
      std::vector<uint8_t> prefix(full.begin(), full.begin() + n);
      EXPECT_NE(DecodeError(prefix, static_cast<uint32_t>(n)), "(no error)");
      // Whole bytes present, but the end says otherwise.
      EXPECT_NE(DecodeError(full, static_cast<uint32_t>(n)), "(no error)");
    }
  }
}

TEST(VObjectValue, ReadingAsOtherKinds) {
  // The text is read as a whole number up to the first character that does not fit, so .5 is lost;
  // likewise 12x counts as 12 and abc as 0.
  EXPECT_EQ(VObject("2.5").as_double(), 2.0);
  EXPECT_FALSE(VObject("0").as_bool());
  EXPECT_FALSE(VObject("abc").as_bool());
  EXPECT_TRUE(VObject("12x").as_bool());
  EXPECT_EQ(VObject(-2.7).as_int(), -2);
  EXPECT_EQ(VObject(2.7).as_int(), 2);
  EXPECT_EQ(VObject(" -12abc").as_int(), -12);
  // Saturates instead of wrapping.
  EXPECT_EQ(VObject("99999999999999999999").as_int(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(VObject("-99999999999999999999").as_int(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(VObject("4294967296").as_int(), 4294967296LL);
  // A plain cast of 1e300 to int64_t is undefined in C++, so the conversion has to limit the value
  // first.
  EXPECT_EQ(VObject(1e300).as_int(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(VObject(-1e300).as_int(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(VObject(true).as_int(), 1);
  EXPECT_EQ(VObject(int64_t{3}).as_double(), 3.0);
  // as_int would drop the fraction and give 0, so as_bool has to test the double itself.
  EXPECT_TRUE(VObject(0.1).as_bool());
  EXPECT_FALSE(VObject(0.0).as_bool());
  EXPECT_TRUE(Hash({}).as_bool());
  EXPECT_TRUE(Array({}).as_bool());
  EXPECT_FALSE(VObject().as_bool());
  EXPECT_EQ(Hash({}).as_int(), 0);
  EXPECT_EQ(VObject(static_cast<const char*>(nullptr)).str(), "");
  EXPECT_EQ(VObject(5).str(), "");
  // Compares addresses, not text: str hands out a reference to one shared empty string when the
  // object holds no string.
  EXPECT_EQ(&VObject(5).str(), &VObject::empty_string());
  EXPECT_EQ(&Hash({{"a", VObject(1)}}).array(), &VObject::empty_vector());
  // The const selects the reading form of fetch, which answers nil for a non-hash; the modifying
  // form throws, as ErrorTexts checks.
  const VObject five(5);
  EXPECT_EQ(&five.fetch("a"), &VObject::nil());
}

TEST(VObjectValue, HashesArraysAndCopies) {
  VObject h;
  h.reset_hash();
  h.store("b", VObject(2));
  h.store("a", VObject(1));
  h.store("ab", VObject(3));
  h.store("\xC3\xA9", VObject(4));  // bytes above 0x7F sort after ASCII
  h.store("z", VObject(5));
  // Stored as b, a, ab, C3 A9, z and written as a, ab, b, z, C3 A9. Keys compare as unsigned
  // bytes; signed ones would put C3 first.
  EXPECT_EQ(Encode(h),
            "08 05 01 61 81 05 02 61 62 83 05 01 62 82 05 01 7A 85 05 02 C3 A9 84 09");
  EXPECT_TRUE(h.has_key("ab"));
  EXPECT_FALSE(h.has_key("c"));
  EXPECT_FALSE(VObject("ab").has_key("ab"));
  const VObject& ch = h;
  EXPECT_EQ(ch.fetch("c").type(), NURO::DT_NIL);
  EXPECT_FALSE(h.has_key("c"));
  h.fetch("c");  // the modifying form inserts nil
  EXPECT_TRUE(h.has_key("c"));

  VObject copy(h);
  copy.store("a", VObject("changed"));
  EXPECT_EQ(h.fetch("a").as_int(), 1);
  h.store("self", h);  // storing a hash into itself copies it first
  EXPECT_EQ(h.fetch("self").fetch("b").as_int(), 2);

  h.reset_hash();
  EXPECT_EQ(Encode(h), "08 09");
  h.reset_array(4);
  h.append(VObject(1));
  // The array is copied as it stands, holding 1, before the append, so the result is [1, [1]] and
  // no cycle arises.
  h.append(h);
  EXPECT_EQ(Encode(h), "0A 81 0A 81 0B 0B");
  h.reset_array(0);
  EXPECT_EQ(Encode(h), "0A 0B");
  h.clear();
  EXPECT_EQ(h.type(), NURO::DT_NIL);
  EXPECT_EQ(Encode(h), "00");

  VObject a;
  a.assign(VObject("x"));
  // Assigning an object to itself must not clear the value before it is read.
  a.assign(a);
  EXPECT_EQ(a.str(), "x");
}
