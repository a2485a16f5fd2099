/*
 * Finds embedded JPEGs that are split over segments or written as base64, and turns their stored
 * form back into plain bytes. The two finders describe a JPEG by offset, decoded length, run list
 * and frame size; KIVJoinEmbeddedImage later takes the same offset, length and runs to rebuild it.
 * Input goes through a KIVEmbeddedRead callback, so the walks do not depend on how the file is
 * opened. The finders use the joining and decoding code themselves, and report a JPEG only once
 * its frame has been measured. No state is kept between calls.
 */
#include "KIV/Formats/KIVEmbeddedImage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "Records/KIVStatus.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/JPEGFrameSize.h"

namespace {

int Base64Value(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The length of a skippable line-end reference at text[i], or 0.
size_t LineEndReference(const uint8_t* text, size_t n, size_t i) {
  // Matched by exact spelling. Another spelling of the same character, such as &#x0A;, gives 0 and
  // makes the decoder reject the text.
  static const char* const kForms[] = {"&#xA;", "&#xa;", "&#10;", "&#xD;", "&#xd;", "&#13;"};
  for (const char* f : kForms) {
    const size_t len = std::strlen(f);
    if (i + len <= n && std::memcmp(text + i, f, len) == 0) return len;
  }
  return 0;
}

// The frame of the JPEG in `bytes` (a prefix of it, or the whole).
bool Frame(const std::vector<uint8_t>& bytes, uint16_t* w, uint16_t* h) {
  *w = *h = 0;
  // The frame reader is called only when the bytes begin with FF D8 FF, and a width or height of 0
  // counts as no frame.
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF &&
         KIVBasicJPEGGetSizeFromMemory(bytes.data(), bytes.size(), w, h) == 0 && *w && *h;
}

// Measures the JPEG of `found` from the first bytes, then the whole where its
// markers run longer.
bool MeasureFound(const KIVEmbeddedRead& read, uint64_t fileSize, KIVFoundEmbeddedJPEG* found) {
  std::vector<uint8_t> head;
  constexpr uint32_t kProbe = 64 * 1024;
  // A JPEG of 200000 bytes is tried with 65536 bytes and then whole. At 64 KiB or less both
  // prefixes are equal, and the break below stops after one try.
  for (uint32_t prefix : {std::min(kProbe, found->length), found->length}) {
    if (!KIVJoinEmbeddedImage(read, fileSize, found->offset, found->length, found->runs, &head, prefix)) return false;
    if (Frame(head, &found->width, &found->height)) return true;
    if (prefix == found->length) break;
  }
  return false;
}

}  // namespace

// Collects 6 bits per character and writes three bytes for each full quad: "TWFu" gives the values
// 19, 22, 5, 46 and so the bytes of "Man". On false, `out` may still hold what was decoded before
// the bad spot, so callers must go by the result.
bool KIVDecodeBase64Text(const uint8_t* text, size_t n, std::vector<uint8_t>* out, size_t cap) {
  if (!out) return false;
  out->clear();
  if (!text) return n == 0;
  uint32_t bits = 0;
  int count = 0;  // characters of the current quad
  int padding = 0;
  for (size_t i = 0; i < n;) {
    const uint8_t c = text[i];
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    if (c == '&') {
      const size_t skip = LineEndReference(text, n, i);
      if (!skip) return false;
      i += skip;
      continue;
    }
    if (c == '=') {
      // Padding ends a quad of two or three characters; nothing but more padding
      // and line ends follows.
      if (count < 2 || count + padding >= 4) return false;
      ++padding;
      ++i;
      continue;
    }
    const int v = Base64Value(c);
    if (v < 0 || padding) return false;
    bits = (bits << 6) | uint32_t(v);
    if (++count == 4) {
      // Checked before the bytes are added, so the output never grows past `cap`.
      if (out->size() + 3 > cap) return false;
      out->push_back(uint8_t(bits >> 16));
      out->push_back(uint8_t(bits >> 8));
      out->push_back(uint8_t(bits));
      bits = 0;
      count = 0;
    }
    ++i;
  }
  // Padding may be left out, but if there is any it must complete the quad: "TQ" and "TQ==" both
  // decode to one byte, "TQ=" is refused. A single leftover character carries just 6 bits, too few
  // for a byte, and is refused below.
  if (padding && count + padding != 4) return false;
  if (count == 1) return false;
  if (count >= 2) {
    if (out->size() + size_t(count - 1) > cap) return false;
    // Moves a short quad up to where a full one would stand, so the same shifts pick out its
    // bytes. "TWE=" has count 3, is shifted by 6 and gives the two bytes of "Ma".
    bits <<= 6 * (4 - count);
    out->push_back(uint8_t(bits >> 16));
    if (count == 3) out->push_back(uint8_t(bits >> 8));
  }
  return true;
}

bool KIVJoinEmbeddedImage(const KIVEmbeddedRead& read, uint64_t fileSize, uint32_t offset, uint32_t length,
                          const KIVEmbeddedRuns& form, std::vector<uint8_t>* out, uint32_t prefix) {
  if (!out) return false;
  out->clear();
  if (!read || !length) return false;
  // A prefix of 0, or one not shorter than the image, means the whole image.
  const uint32_t want = prefix && prefix < length ? prefix : length;
  // One run is bounded by the file; joined or decoded bytes by the cap.
  if (!form.AppliesTo(offset)) {
    if (uint64_t(offset) + length > fileSize) return false;
    out->resize(want);
    return read(offset, out->data(), want);
  }
  if (length > kKIVMaxEmbeddedImageBytes) return false;
  if (form.runs.size() > kKIVMaxEmbeddedImageRuns) return false;
  // Base64 text takes 4 bytes for 3, plus the breaks between its lines.
  const uint64_t cap = form.base64 ? uint64_t(kKIVMaxEmbeddedImageBytes) * 2 : length;
  uint64_t total = 0;
  for (const KIVEmbeddedRuns::Run& r : form.runs) {
    // The sum is made in 64 bits, so an offset near the 32-bit limit cannot wrap round and pass as
    // inside the file.
    if (!r.length || uint64_t(r.offset) + r.length > fileSize) return false;
    total += r.length;
    if (total > cap) return false;
  }
  // Plain runs must add up to exactly `length`. For base64 the total counts text characters, so
  // that comparison has to wait until the text is decoded.
  if (!form.base64 && total != length) return false;
  std::vector<uint8_t> joined;
  joined.reserve(form.base64 ? size_t(total) : want);
  for (const KIVEmbeddedRuns::Run& r : form.runs) {
    // Plain runs are read just as far as the prefix needs: runs of 300 and 500 bytes with a prefix
    // of 400 read 300 and then 100. Base64 text is read in full, because its decoded length is
    // checked against `length` before the result is cut to the prefix.
    const uint32_t take = form.base64 ? r.length : std::min<uint32_t>(r.length, want - uint32_t(joined.size()));
    if (!take) break;
    const size_t at = joined.size();
    joined.resize(at + take);
    if (!read(r.offset, joined.data() + at, take)) return false;
  }
  if (!form.base64) {
    *out = std::move(joined);
    return true;
  }
  if (!KIVDecodeBase64Text(joined.data(), joined.size(), out) || out->size() != length) {
    out->clear();
    return false;
  }
  out->resize(want);
  return true;
}

int KIVReadEmbeddedImage(const std::string& path, uint32_t offset, uint32_t length, const KIVEmbeddedRuns& form,
                         std::vector<uint8_t>* out) {
  if (!out || !length) return kKIVBadArgument;
  out->clear();
  int64_t size = 0;
  if (!VTFileGetSize(path.c_str(), &size) || size <= 0) return kKIVFileError;
  VTFILE* file = vtfopen(path.c_str(), "rb", false, false);
  if (!file) return kKIVFileError;
  auto read = [file](uint64_t pos, uint8_t* bytes, uint32_t n) {
    uint32_t got = 0;
    // A short read counts as a failure, so the joiner never works on bytes that were not filled.
    // The lambda keeps the bare file pointer and must not be used after vtfclose below.
    return vtfseek(file, int64_t(pos), SEEK_SET) && vtfread(file, bytes, n, &got) && got == n;
  };
  const bool ok = KIVJoinEmbeddedImage(read, uint64_t(size), offset, length, form, out);
  vtfclose(file);
  // Whatever stopped the joiner, be it a run past the end, a failed read or text that does not
  // decode, comes out as the one code kKIVFileError.
  return ok ? kKIVOK : kKIVFileError;
}

int KIVLoadEmbeddedJPEG(const std::string& path, uint32_t offset, uint32_t length, const KIVEmbeddedRuns& form,
                        KIVBitmapBase* bitmap, int32_t targetSize) {
  if (!form.AppliesTo(offset)) return KIVBasicJPEGLoadImage(path.c_str(), offset, length, bitmap, targetSize);
  if (!bitmap) return kKIVBadArgument;
  std::vector<uint8_t> bytes;
  {
    // The decode lock covers the reading alone; the inner block releases it before DecompressJPEG
    // is called.
    std::lock_guard<boost::recursive_mutex> hold(KIVDecodeLock());
    if (int status = KIVReadEmbeddedImage(path, offset, length, form, &bytes)) return status;
  }
  return DecompressJPEG(bytes.data(), bytes.size(), bitmap, targetSize);
}

bool KIVFindFlashPixScreenNail(const KIVEmbeddedRead& read, uint64_t fileSize, uint64_t listPos,
                               const std::vector<uint8_t>& list, KIVFoundEmbeddedJPEG* out) {
  // Marker and length, "FPXR\0", version and type, entry count.
  constexpr size_t kListHeader = 4 + 5 + 2 + 2;
  if (!out || !read || list.size() < kListHeader) return false;
  *out = KIVFoundEmbeddedJPEG();
  // The count sits at byte 11, after marker (2), length (2), the five-byte "FPXR\0", version (1)
  // and type (1). The entries follow at byte 13.
  const uint16_t count = EXIFGetUShort(&list[11], true);
  size_t pos = kListHeader;
  int screenNail = -1;
  uint32_t streamSize = 0;
  for (uint16_t i = 0; i < count && pos + 5 <= list.size(); ++i) {
    const uint32_t size = EXIFGetULong(&list[pos], true);
    // Steps over the four size bytes and one more byte to the name, which is 16-bit little-endian
    // text ended by a zero pair. Names are lower-cased for the search, and a character with a
    // non-zero high byte becomes '?'.
    pos += 5;
    std::string name;
    while (pos + 2 <= list.size() && (list[pos] || list[pos + 1])) {
      name += list[pos + 1] ? '?' : char(std::tolower(list[pos]));
      pos += 2;
    }
    pos += 2;
    if (size == 0xFFFFFFFF) pos += 16;  // a storage's class ID
    // The first matching entry wins. Its position in the list is the index that the data segments
    // carry, so entries must be counted even when their names do not matter.
    if (screenNail < 0 && name.find("screen nail") != std::string::npos) {
      screenNail = i;
      streamSize = size;
    }
  }
  if (screenNail < 0 || streamSize < 4 || streamSize > kKIVMaxEmbeddedImageBytes) return false;

  // The stream's runs, in stream order. Marker, length, "FPXR\0", version, type,
  // index, offset in the stream.
  constexpr uint32_t kDataHeader = 4 + 5 + 2 + 2 + 4;
  std::vector<KIVEmbeddedRuns::Run> runs;
  uint64_t got = 0;
  // The walk starts right behind the list segment, which is why `list` has to be that segment
  // whole, from its marker on.
  uint64_t at = listPos + list.size();
  for (int n = 0; n < 1024 && got < streamSize; ++n) {
    uint8_t h[kDataHeader];
    // Only APP0 to APP15 (E0 to EF) may come before the stream is complete; any other marker ends
    // the search with false.
    if (at + 4 > fileSize || !read(at, h, 4) || h[0] != 0xFF || h[1] < 0xE0 || h[1] > 0xEF) return false;
    const uint32_t length = EXIFGetUShort(h + 2, true);
    if (length < 2) return false;
    // A JPEG segment length counts its own two bytes but not the two of the marker, hence the 2
    // added here and in the header comparison below.
    const uint64_t end = at + 2 + length;
    if (end > fileSize) return false;
    // Takes segments of type 2 whose index is the screen nail's. Other APPn segments, and data of
    // other streams, are stepped over.
    if (h[1] == 0xE2 && length + 2 >= kDataHeader && read(at + 4, h + 4, kDataHeader - 4) &&
        std::memcmp(h + 4, "FPXR\0", 5) == 0 && h[10] == 2 && EXIFGetUShort(h + 11, true) == screenNail) {
      const uint32_t data = length + 2 - kDataHeader;
      const uint32_t streamOffset = EXIFGetULong(h + 13, true);
      // The first segment's offset is not always 0; later ones may repeat bytes
      // the stream has, which are skipped. A gap leaves the stream unreadable.
      uint64_t skip = 0;
      if (!runs.empty()) {
        if (streamOffset > got) return false;
        // With 1000 bytes gathered, a segment of 300 bytes at stream offset 900 repeats 100, so
        // its last 200 are taken. A segment that brings nothing new adds no run.
        skip = got - streamOffset;
      }
      if (skip < data) {
        const uint64_t start = at + kDataHeader + skip;
        const uint32_t take = uint32_t(std::min<uint64_t>(data - skip, streamSize - got));
        // Runs store 32-bit file offsets, so data ending beyond that range cannot be recorded.
        if (start + take > UINT32_MAX || runs.size() >= kKIVMaxEmbeddedImageRuns) return false;
        if (!runs.empty() && uint64_t(runs.back().offset) + runs.back().length == start)
          runs.back().length += take;
        else
          runs.push_back({uint32_t(start), take});
        got += take;
      }
    }
    at = end;
  }
  if (got < streamSize) return false;

  // The JPEG starts within the stream's header.
  KIVFoundEmbeddedJPEG whole;
  // The list is joined under its first run's offset, the value AppliesTo is asked about. Trimming
  // the front therefore has to update out->offset as well.
  whole.offset = runs.front().offset;
  whole.length = streamSize;
  whole.runs.runs = runs;
  std::vector<uint8_t> head;
  const uint32_t probe = std::min<uint32_t>(512, streamSize);
  if (!KIVJoinEmbeddedImage(read, fileSize, whole.offset, whole.length, whole.runs, &head, probe)) return false;
  uint32_t k = 0;
  while (k + 3 <= head.size() && !(head[k] == 0xFF && head[k + 1] == 0xD8 && head[k + 2] == 0xFF)) ++k;
  if (k + 3 > head.size()) return false;
  // Drop the k bytes before it from the front of the runs.
  for (uint32_t drop = k; drop;) {
    // For runs of 10 and 1000 bytes and k of 28, the first run is erased and the second loses its
    // first 18 bytes. The list cannot run empty, since at least the three marker bytes found lie
    // behind the dropped ones.
    KIVEmbeddedRuns::Run& r = runs.front();
    const uint32_t d = std::min(drop, r.length);
    r.offset += d;
    r.length -= d;
    drop -= d;
    if (!r.length) runs.erase(runs.begin());
  }
  out->offset = runs.front().offset;
  out->length = streamSize - k;
  // If trimming leaves one run, offset and length describe it fully and the list stays empty.
  if (runs.size() > 1) out->runs.runs = std::move(runs);
  return MeasureFound(read, fileSize, out);
}

bool KIVFindXMPThumbnail(const uint8_t* packet, size_t n, uint64_t packetPos, KIVFoundEmbeddedJPEG* out) {
  if (!packet || !out || !n) return false;
  *out = KIVFoundEmbeddedJPEG();
  const std::string_view text(reinterpret_cast<const char*>(packet), n);
  // The prefix the packet binds to the image namespace; "xmpGImg" by convention.
  std::string prefix = "xmpGImg";
  const size_t uri = text.find("\"http://ns.adobe.com/xap/1.0/g/img/\"");
  const size_t uri2 = uri == std::string_view::npos ? text.find("'http://ns.adobe.com/xap/1.0/g/img/'") : uri;
  if (uri2 != std::string_view::npos) {
    // Walks back from the opening quote over the equals sign to the name before it. For
    // xmlns:g="..." the prefix becomes "g" and the search below looks for "g:image"; if no such
    // declaration is found, the conventional prefix stays.
    size_t eq = uri2;
    while (eq > 0 && std::isspace(uint8_t(text[eq - 1]))) --eq;
    if (eq > 0 && text[eq - 1] == '=') {
      size_t e = eq - 1;
      while (e > 0 && std::isspace(uint8_t(text[e - 1]))) --e;
      size_t b = e;
      while (b > 0 && (std::isalnum(uint8_t(text[b - 1])) || text[b - 1] == '_' || text[b - 1] == '-' ||
                       text[b - 1] == '.'))
        --b;
      if (b >= 6 && text.substr(b - 6, 6) == "xmlns:" && e > b) prefix = std::string(text.substr(b, e - b));
    }
  }
  const size_t thumbnails = text.find(":Thumbnails");
  if (thumbnails == std::string_view::npos) return false;
  const std::string name = prefix + ":image";
  // A packet holds a few thumbnails; a packet of many names is not searched through.
  int candidates = 0;
  for (size_t at = text.find(name, thumbnails); at != std::string_view::npos && candidates < 16;
       at = text.find(name, at + 1)) {
    // Accepts the name just after '<' or white space, as an element or an attribute. The closing
    // tag has '/' before the name and is passed over, as is a longer name that merely ends in this
    // one.
    if (at == 0 || !(text[at - 1] == '<' || std::isspace(uint8_t(text[at - 1])))) continue;
    size_t p = at + name.size();
    size_t begin = 0, end = 0;
    if (text[at - 1] == '<') {
      // The element: its text up to the next tag.
      while (p < n && std::isspace(uint8_t(text[p]))) ++p;
      if (p >= n || text[p] != '>') continue;
      begin = p + 1;
      end = text.find('<', begin);
    } else {
      // The attribute: its quoted value.
      while (p < n && std::isspace(uint8_t(text[p]))) ++p;
      if (p >= n || text[p] != '=') continue;
      ++p;
      while (p < n && std::isspace(uint8_t(text[p]))) ++p;
      if (p >= n || (text[p] != '"' && text[p] != '\'')) continue;
      begin = p + 1;
      // An attribute value ends at the same kind of quote that opened it, so the other kind may
      // occur inside.
      end = text.find(text[p], begin);
    }
    ++candidates;
    if (end == std::string_view::npos || end <= begin) continue;
    // The text without the white space around it: the run starts at its first character.
    while (begin < end && std::isspace(uint8_t(text[begin]))) ++begin;
    while (end > begin && std::isspace(uint8_t(text[end - 1]))) --end;
    if (end == begin || packetPos + end > UINT32_MAX) continue;
    std::vector<uint8_t> bytes;
    // Text that does not decode, or decodes to something without a JPEG frame, does not end the
    // search: the next candidate is tried.
    if (!KIVDecodeBase64Text(packet + begin, end - begin, &bytes) || bytes.empty()) continue;
    uint16_t w = 0, h = 0;
    if (!Frame(bytes, &w, &h)) continue;
    out->offset = uint32_t(packetPos + begin);
    // `length` is the decoded size while the run holds the size of the text in the file.
    // KIVJoinEmbeddedImage decodes the run again and refuses it unless the two agree.
    out->length = uint32_t(bytes.size());
    out->runs.runs = {{out->offset, uint32_t(end - begin)}};
    out->runs.base64 = true;
    out->width = w;
    out->height = h;
    return true;
  }
  return false;
}

bool KIVReadXMPThumbnail(const KIVEmbeddedRead& read, uint64_t fileSize, uint64_t pos, uint32_t length,
                         KIVFoundEmbeddedJPEG* out) {
  constexpr uint32_t kMaxPacket = 16u << 20;
  // Once pos is known to be within the file, fileSize - pos cannot go below zero, and comparing
  // against it avoids a sum that might overflow. The limits are checked before the packet buffer
  // is allocated.
  if (!read || !out || !length || length > kMaxPacket || pos > fileSize || length > fileSize - pos) return false;
  std::vector<uint8_t> packet(length);
  return read(pos, packet.data(), length) && KIVFindXMPThumbnail(packet.data(), packet.size(), pos, out);
}
