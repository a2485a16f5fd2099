// RFC 1321.
#include "Foundation/MD5.h"

#include <cstring>

namespace {

// Computes MD5 digests and turns them into lower-case hex. A context goes through MD5Init, then
// MD5Update as often as needed, then MD5Final. MD5Update hands whole 64-byte blocks to Transform
// and keeps the remainder in the context's buffer; MD5Final pads through MD5Update, so the last
// block takes the same path. MD5HexDigest and MD5Hex run that sequence for input held in one
// piece.
constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kS[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

inline uint32_t Rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

// Mixes one block into state in place. Words are assembled from bytes, lowest first, so neither
// the host's byte order nor the block's alignment matters.
void Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i)
    m[i] = static_cast<uint32_t>(block[i * 4]) | (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
           (static_cast<uint32_t>(block[i * 4 + 2]) << 16) | (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // Each round reads all 16 words once, in its own order: here steps 16, 17 and 18 take words
      // 1, 6 and 11.
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    uint32_t tmp = d;
    d = c;
    c = b;
    // Needs the old a and b, so a is replaced only afterwards, from the d saved in tmp.
    b = b + Rotl(a + f + kT[i] + m[g], kS[i]);
    a = tmp;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void MD5Init(MD5Context* ctx) {
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
  ctx->count = 0;
}

void MD5Update(MD5Context* ctx, const void* bytes, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  // Bytes already waiting in buffer; must be worked out before count grows.
  size_t have = static_cast<size_t>(ctx->count % 64);
  ctx->count += length;
  if (have) {
    size_t take = 64 - have < length ? 64 - have : length;
    std::memcpy(ctx->buffer + have, p, take);
    p += take;
    length -= take;
    // Still no full block: the bytes stay buffered for the next call.
    if (have + take < 64) return;
    Transform(ctx->state, ctx->buffer);
  }
  for (; length >= 64; p += 64, length -= 64) Transform(ctx->state, p);
  if (length) std::memcpy(ctx->buffer, p, length);
}

void MD5Final(uint8_t digest[16], MD5Context* ctx) {
  // Taken before padding, because the MD5Update calls below also add to count.
  uint64_t bits = ctx->count * 8;
  static const uint8_t kPad[64] = {0x80};
  size_t have = static_cast<size_t>(ctx->count % 64);
  // Pads to 56 modulo 64, leaving room for the 8 length bytes: with 3 bytes waiting it adds 53,
  // with 60 it adds 60 and spills into another block.
  MD5Update(ctx, kPad, have < 56 ? 56 - have : 120 - have);
  uint8_t len[8];
  for (int i = 0; i < 8; ++i) len[i] = static_cast<uint8_t>(bits >> (8 * i));
  MD5Update(ctx, len, 8);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) digest[i * 4 + k] = static_cast<uint8_t>(ctx->state[i] >> (8 * k));
  // The context is all zero now and needs MD5Init before another digest.
  std::memset(ctx, 0, sizeof *ctx);
}

void BytesToHex(const void* bytes, size_t count, std::string& out) {
  static const char kHex[] = "0123456789abcdef";
  out.clear();
  out.reserve(count * 2);
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < count; ++i) {
    // High half first: 0xaf becomes "af".
    out.push_back(kHex[p[i] >> 4]);
    out.push_back(kHex[p[i] & 15]);
  }
}

char* MD5HexDigest(const void* bytes, size_t length, char* out) {
  if (!bytes || !out || length == 0) return nullptr;
  MD5Context ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, bytes, length);
  uint8_t digest[16];
  MD5Final(digest, &ctx);
  std::string hex;
  BytesToHex(digest, sizeof digest, hex);
  std::memcpy(out, hex.c_str(), hex.size() + 1);
  return out;
}

std::string MD5Hex(const std::string& bytes) {
  char out[33];
  // For empty input out is never written, so it is read only after a non-null answer.
  return MD5HexDigest(bytes.data(), bytes.size(), out) ? std::string(out) : std::string();
}
