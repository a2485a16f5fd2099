// What values cost on the heap, as the C library's allocator hands out blocks: an
// estimate for budgets that must count what they hold, not a measurement.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The block malloc gives for `bytes`: a word of header, 16-byte steps, 32 at least.
constexpr size_t HeapBlockBytes(size_t bytes) {
  const size_t block = (bytes + sizeof(size_t) + 15) & ~size_t(15);
  return block < 32 ? 32 : block;
}

// A text's own buffer; short texts live inside the string object.
inline size_t HeapBytesOf(const std::string& text) {
  return text.capacity() > std::string().capacity() ? HeapBlockBytes(text.capacity() + 1) : 0;
}

// A list of texts: its array and each text's buffer.
inline size_t HeapBytesOf(const std::vector<std::string>& texts) {
  size_t bytes = texts.capacity() ? HeapBlockBytes(texts.capacity() * sizeof(std::string)) : 0;
  for (const std::string& text : texts) bytes += HeapBytesOf(text);
  return bytes;
}
