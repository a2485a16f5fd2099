/*
 * Checks MD5 digests and string_key hashes against fixed values, so a change to either algorithm
 * shows at once. The MD5 cases run through both the one-call hex form and the piecewise context.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <unordered_map>

#include "Foundation/MD5.h"
#include "Foundation/StringKey.h"

namespace {

TEST(MD5, RFC1321Vectors) {
  struct Case {
    const char* in;
    const char* hex;
  } cases[] = {
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    char out[33];
    // Compares pointers, not text: on success the call returns the buffer it was given, which
    // holds 32 digits and the terminator.
    ASSERT_EQ(MD5HexDigest(c.in, std::strlen(c.in), out), out);
    EXPECT_STREQ(out, c.hex);
    // The same digest when the bytes arrive in pieces of every size.
    for (size_t step = 1; step < 70; step += 13) {
      MD5Context ctx;
      MD5Init(&ctx);
      // Steps run 1, 14, 27, 40, 53, 66; at 66 the 80-byte input arrives as 66 and 14 bytes, so a
      // piece crosses MD5's 64-byte block.
      for (size_t i = 0; i < std::strlen(c.in); i += step)
        MD5Update(&ctx, c.in + i, std::min(step, std::strlen(c.in) - i));
      uint8_t digest[16];
      MD5Final(digest, &ctx);
      std::string hex;
      BytesToHex(digest, 16, hex);
      EXPECT_EQ(hex, c.hex);
    }
  }
  // With no update at all, the context yields the empty message's digest, which MD5HexDigest
  // refuses to give.
  MD5Context ctx;
  MD5Init(&ctx);
  uint8_t digest[16];
  MD5Final(digest, &ctx);
  std::string hex;
  BytesToHex(digest, 16, hex);
  EXPECT_EQ(hex, "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5, EmptyOrNullInputWritesNothing) {
  char out[33] = "untouched";
  EXPECT_EQ(MD5HexDigest("x", 0, out), nullptr);
  EXPECT_EQ(MD5HexDigest(nullptr, 3, out), nullptr);
  EXPECT_EQ(MD5HexDigest("x", 1, nullptr), nullptr);
  EXPECT_STREQ(out, "untouched");
}

TEST(StringKey, Hashes) {
  EXPECT_EQ(string_key("abc").hash, 833038373u);
  EXPECT_EQ(string_key("").hash, 0u);
  EXPECT_EQ(string_key("a").hash, 100u);
  // The value fits a signed byte: 0xFFFFFFE9 plus itself shifted right by 5 wraps to 134217704.
  EXPECT_EQ(string_key("\xE9").hash, 134217704u);
  EXPECT_EQ(string_key(std::string("abc")), string_key("abc"));
  EXPECT_NE(string_key("abc"), string_key("abd"));

  std::unordered_map<string_key, int, string_key_hash> map;
  map["STARTUP_LOGGING"] = 1;
  map[string_key("other")] = 2;
  EXPECT_EQ(map.at(string_key("STARTUP_LOGGING")), 1);
  EXPECT_EQ(map.count(string_key("startup_logging")), 0u);
}

}  // namespace
