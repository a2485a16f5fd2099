// A small builder of TIFF structures for the EXIF tests: IFDs with entries whose
// values are placed inline or in a data area after the IFDs, in either byte order,
// plus helpers that open the bytes as a VTFILE and wrap them in a JPEG.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/VTFileIO.h"
#include "Metadata/EXIFByteOrder.h"
#include "TestSupport.h"

namespace tifftest {

class TIFFBuilder {
 public:
  explicit TIFFBuilder(bool bigEndian) : mBE(bigEndian) { AddIFD(); }

  bool bigEndian() const { return mBE; }

  // A new IFD; answers its index (IFD 0 exists from the start).
  int AddIFD() {
    mIFDs.emplace_back();
    return static_cast<int>(mIFDs.size()) - 1;
  }

  void Short(int ifd, uint16_t tag, const std::vector<uint16_t>& values,
             uint16_t type = kEXIFTypeShort) {
    std::string b;
    for (uint16_t v : values) b += Pack16(v);
    Add(ifd, tag, type, static_cast<uint32_t>(values.size()), b);
  }
  void Long(int ifd, uint16_t tag, const std::vector<uint32_t>& values,
            uint16_t type = kEXIFTypeLong) {
    std::string b;
    for (uint32_t v : values) b += Pack32(v);
    Add(ifd, tag, type, static_cast<uint32_t>(values.size()), b);
  }
  void Rational(int ifd, uint16_t tag, const std::vector<std::pair<int64_t, int64_t>>& values,
                uint16_t type = kEXIFTypeRational) {
    std::string b;
    for (auto [n, d] : values) b += Pack32(uint32_t(n)) + Pack32(uint32_t(d));
    Add(ifd, tag, type, static_cast<uint32_t>(values.size()), b);
  }
  // ASCII with its terminating zero counted.
  void Ascii(int ifd, uint16_t tag, const std::string& text) {
    Add(ifd, tag, kEXIFTypeASCII, static_cast<uint32_t>(text.size() + 1), text + '\0');
  }
  // Bytes as they stand (count = size).
  void Bytes(int ifd, uint16_t tag, uint16_t type, const std::string& bytes) {
    Add(ifd, tag, type, static_cast<uint32_t>(bytes.size()), bytes);
  }
  // A LONG entry whose value is the offset of another IFD.
  void Pointer(int ifd, uint16_t tag, int target) {
    Entry e{tag, kEXIFTypeLong, 1, {}, target, -1, false, 0};
    mIFDs[ifd].entries.push_back(e);
  }
  // An entry whose value field is given as a number (count and value as they are).
  void Raw(int ifd, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    Entry e{tag, type, count, {}, -1, -1, true, value};
    mIFDs[ifd].entries.push_back(e);
  }
  // A LONG entry whose value is the offset of an appended blob.
  void BlobOffset(int ifd, uint16_t tag, int blob, uint16_t type = kEXIFTypeLong,
                  uint32_t count = 1) {
    Entry e{tag, type, count, {}, -1, blob, false, 0};
    mIFDs[ifd].entries.push_back(e);
  }
  // Bytes placed after everything else; answers the blob index.
  int AddBlob(const std::string& bytes) {
    mBlobs.push_back(bytes);
    return static_cast<int>(mBlobs.size()) - 1;
  }
  void Chain(int from, int to) { mIFDs[from].next = to; }

  // Offsets are known after Build.
  uint32_t IFDOffset(int ifd) const { return mIFDs[ifd].offset; }
  uint32_t BlobPosition(int blob) const { return mBlobOffsets[blob]; }

  std::string Build() {
    uint32_t pos = 8;
    for (auto& d : mIFDs) {
      d.offset = pos;
      pos += 2 + 12 * uint32_t(d.entries.size()) + 4;
    }
    // Out-of-line values, each at an even offset.
    std::string data;
    std::vector<std::vector<uint32_t>> valueOffsets(mIFDs.size());
    for (size_t i = 0; i < mIFDs.size(); ++i) {
      for (auto& e : mIFDs[i].entries) {
        uint32_t off = 0;
        if (!e.raw && e.target < 0 && e.blob < 0 && e.bytes.size() > 4) {
          off = pos + uint32_t(data.size());
          data += e.bytes;
          if (data.size() & 1) data += '\0';
        }
        valueOffsets[i].push_back(off);
      }
    }
    mBlobOffsets.clear();
    for (auto& b : mBlobs) {
      mBlobOffsets.push_back(pos + uint32_t(data.size()));
      data += b;
      if (data.size() & 1) data += '\0';
    }
    std::string out = mBE ? std::string("MM\0*", 4) : std::string("II*\0", 4);
    out += Pack32(mIFDs[0].offset);
    for (size_t i = 0; i < mIFDs.size(); ++i) {
      const auto& d = mIFDs[i];
      out += Pack16(uint16_t(d.entries.size()));
      for (size_t k = 0; k < d.entries.size(); ++k) {
        const Entry& e = d.entries[k];
        out += Pack16(e.tag) + Pack16(e.type) + Pack32(e.count);
        if (e.raw) {
          uint8_t v[4];
          EXIFPutULong(v, e.value, mBE);
          out.append(reinterpret_cast<char*>(v), 4);
        } else if (e.target >= 0) {
          out += Pack32(mIFDs[e.target].offset);
        } else if (e.blob >= 0) {
          out += Pack32(mBlobOffsets[e.blob]);
        } else if (e.bytes.size() > 4) {
          out += Pack32(valueOffsets[i][k]);
        } else {
          std::string v = e.bytes;
          v.resize(4, '\0');
          out += v;
        }
      }
      out += Pack32(d.next >= 0 ? mIFDs[d.next].offset : 0);
    }
    return out + data;
  }

  std::string Pack16(uint16_t v) const {
    uint8_t b[2];
    EXIFPutUShort(b, v, mBE);
    return std::string(reinterpret_cast<char*>(b), 2);
  }
  std::string Pack32(uint32_t v) const {
    uint8_t b[4];
    EXIFPutULong(b, v, mBE);
    return std::string(reinterpret_cast<char*>(b), 4);
  }

 private:
  struct Entry {
    uint16_t tag, type;
    uint32_t count;
    std::string bytes;
    int target;
    int blob;
    bool raw;
    uint32_t value;
  };
  void Add(int ifd, uint16_t tag, uint16_t type, uint32_t count, const std::string& bytes) {
    Entry e{tag, type, count, bytes, -1, -1, false, 0};
    mIFDs[ifd].entries.push_back(e);
  }
  struct IFD {
    std::vector<Entry> entries;
    int next = -1;
    uint32_t offset = 0;
  };
  bool mBE;
  std::vector<IFD> mIFDs;
  std::vector<std::string> mBlobs;
  std::vector<uint32_t> mBlobOffsets;
};

// The smallest JPEG that has a frame header of the given size, and a scan (one byte of
// data): a photo, not a file that holds metadata and no picture, which no writer changes.
inline std::string TinyJPEG(uint16_t width, uint16_t height) {
  std::string j("\xFF\xD8\xFF\xC0\x00\x0B\x08", 7);
  j += char(height >> 8), j += char(height & 0xFF), j += char(width >> 8),
      j += char(width & 0xFF);
  j += std::string("\x01\x01\x11\x00", 4);
  j += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x00\xFF\xD9", 13);
  return j;
}

// SOI, an APP1 "Exif" segment holding the TIFF bytes, `after` (more segments), EOI.
inline std::string WrapInJPEG(const std::string& tiff, const std::string& after = "") {
  std::string seg = std::string("Exif\0\0", 6) + tiff;
  const size_t len = seg.size() + 2;
  std::string j("\xFF\xD8\xFF\xE1", 4);
  j += char(len >> 8), j += char(len & 0xFF);
  return j + seg + after + std::string("\xFF\xD9", 2);
}

struct FileCloser {
  void operator()(VTFILE* f) const { vtfclose(f); }
};
using FilePtr = std::unique_ptr<VTFILE, FileCloser>;

// Writes the bytes to a temporary file and opens it for reading.
inline FilePtr OpenBytes(const std::string& bytes, const std::string& name = "data.bin") {
  const std::string path = sktest::MakeTempDir("tiff") + "/" + name;
  sktest::WriteFile(path, bytes);
  return FilePtr(vtfopen(path.c_str(), "rb", false, false));
}

}  // namespace tifftest
