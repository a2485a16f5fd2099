// MD5 (RFC 1321) and lower-case hex digests. Any thread; a context is not shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct MD5Context {
  uint32_t state[4];
  uint64_t count;  // bytes added so far
  uint8_t buffer[64];
};

void MD5Init(MD5Context* ctx);
void MD5Update(MD5Context* ctx, const void* bytes, size_t length);
void MD5Final(uint8_t digest[16], MD5Context* ctx);

// Writes 32 hex digits and a terminating zero into `out` (at least 33 bytes) and
// answers it; null input or output or a length of 0 answers null and writes nothing.
char* MD5HexDigest(const void* bytes, size_t length, char* out);
// The same as a string ("" for empty input).
std::string MD5Hex(const std::string& bytes);

void BytesToHex(const void* bytes, size_t count, std::string& out);
