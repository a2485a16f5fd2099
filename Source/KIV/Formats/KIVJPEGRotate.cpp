#include "KIV/Formats/KIVJPEGRotate.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/Formats/KIVImagePrefsSave.h"
#include "KIV/Formats/KIVInPlaceEdits.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFByteOrder.h"

namespace {

uint16_t BE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

struct Segment {
  size_t at = 0, size = 0;  // from its 0xFF to its end
  uint8_t marker = 0;
};

// The marker structure of a JPEG: the metadata segments before the first scan, and
// where the image ends.
struct Layout {
  std::vector<Segment> meta;  // APPn and COM, in file order
  size_t end = 0;             // just past the end-of-image marker
  bool progressive = false;
};

bool IsMeta(uint8_t m) { return (m >= 0xE0 && m <= 0xEF) || m == 0xFE; }

bool ReadLayout(const std::vector<uint8_t>& b, size_t soi, Layout& out, std::string& why) {
  const size_t n = b.size();
  if (soi + 4 > n || b[soi] != 0xFF || b[soi + 1] != 0xD8) {
    why = "it does not start as a JPEG image";
    return false;
  }
  size_t p = soi + 2;
  bool inScan = false, sawFrame = false, sawScan = false;
  while (p < n) {
    if (inScan) {
      // Entropy-coded data: stuffed zeros and restart markers belong to it.
      if (b[p] != 0xFF) {
        ++p;
        continue;
      }
      if (p + 1 >= n) break;
      const uint8_t m = b[p + 1];
      if (m == 0x00 || (m >= 0xD0 && m <= 0xD7)) {
        p += 2;
        continue;
      }
      if (m == 0xFF) {
        ++p;
        continue;
      }
      inScan = false;
    }
    if (b[p] != 0xFF) {
      why = "its marker structure is damaged";
      return false;
    }
    while (p + 1 < n && b[p + 1] == 0xFF) ++p;  // fill bytes
    if (p + 1 >= n) break;
    const uint8_t m = b[p + 1];
    if (m == 0xD9) {
      out.end = p + 2;
      if (!sawScan) {
        // Metadata and no picture: nothing to turn.
        why = "the file has no image data, only metadata";
        return false;
      }
      return true;
    }
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      p += 2;
      continue;
    }
    if (p + 4 > n) break;
    const size_t len = BE16(&b[p + 2]);
    if (len < 2 || p + 2 + len > n) break;
    if (IsMeta(m)) {
      out.meta.push_back({p, len + 2, m});
    } else if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      if (m == 0xC3 || m == 0xC7 || m == 0xCB || m == 0xCF) {
        why = "it is a lossless-coded JPEG, which cannot be turned";
        return false;
      }
      out.progressive = m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE;
      sawFrame = true;
    } else if (m == 0xDA) {
      if (!sawFrame) break;
      inScan = sawScan = true;
    }
    p += 2 + len;
  }
  why = "the file ends inside its image data";
  return false;
}

// A view of one TIFF structure (the EXIF block) inside the new file's bytes.
class Tiff {
 public:
  Tiff(std::vector<uint8_t>& b, size_t start, size_t size) : b_(b), start_(start), size_(size) {
    ok_ = size >= 8 && (std::memcmp(&b[start], "II*\0", 4) == 0 || std::memcmp(&b[start], "MM\0*", 4) == 0);
    be_ = ok_ && b[start] == 'M';
  }
  bool ok() const { return ok_; }
  bool be() const { return be_; }
  uint32_t First() const { return EXIFGetULong(&b_[start_ + 4], be_); }
  // The entries of the directory at `ifd` (TIFF offset); empty when out of bounds.
  std::vector<size_t> Entries(uint32_t ifd) const {
    std::vector<size_t> out;
    if (ifd < 8 || uint64_t(ifd) + 2 > size_) return out;
    const uint16_t count = EXIFGetUShort(&b_[start_ + ifd], be_);
    if (uint64_t(ifd) + 2 + 12ull * count + 4 > size_) return out;
    for (uint16_t i = 0; i < count; ++i) out.push_back(start_ + ifd + 2 + 12u * i);
    return out;
  }
  uint32_t Next(uint32_t ifd) const {
    if (ifd < 8 || uint64_t(ifd) + 2 > size_) return 0;
    const uint16_t count = EXIFGetUShort(&b_[start_ + ifd], be_);
    const uint64_t at = uint64_t(ifd) + 2 + 12ull * count;
    return at + 4 <= size_ ? EXIFGetULong(&b_[start_ + at], be_) : 0;
  }
  uint16_t Tag(size_t e) const { return EXIFGetUShort(&b_[e], be_); }
  uint16_t Type(size_t e) const { return EXIFGetUShort(&b_[e + 2], be_); }
  uint32_t Count(size_t e) const { return EXIFGetULong(&b_[e + 4], be_); }
  uint32_t Number(size_t e) const {
    return Type(e) == kEXIFTypeShort ? EXIFGetUShort(&b_[e + 8], be_) : EXIFGetULong(&b_[e + 8], be_);
  }
  // Sets a one-number SHORT or LONG entry; others are left.
  void SetNumber(size_t e, uint32_t v) {
    if (Count(e) != 1) return;
    if (Type(e) == kEXIFTypeShort) EXIFPutUShort(&b_[e + 8], uint16_t(std::min<uint32_t>(v, 65535)), be_);
    if (Type(e) == kEXIFTypeLong) EXIFPutULong(&b_[e + 8], v, be_);
  }
  size_t start() const { return start_; }
  size_t size() const { return size_; }

 private:
  std::vector<uint8_t>& b_;
  size_t start_, size_;
  bool ok_ = false, be_ = false;
};

tjhandle Handle(bool transform) { return transform ? tjInitTransform() : tjInitDecompress(); }

// The one lossless transform that shows the picture upright: a mirror left to right,
// then the quarter turns clockwise.
int Operation(int quarterTurns, bool mirrored) {
  static const int kPlain[4] = {TJXOP_NONE, TJXOP_ROT90, TJXOP_ROT180, TJXOP_ROT270};
  static const int kMirrored[4] = {TJXOP_HFLIP, TJXOP_TRANSVERSE, TJXOP_VFLIP, TJXOP_TRANSPOSE};
  return (mirrored ? kMirrored : kPlain)[quarterTurns & 3];
}

// The JPEG `jpeg` transformed losslessly, partial edge blocks that would move to the
// top or left trimmed, as a new JPEG.
bool Transform(const uint8_t* jpeg, size_t size, int quarterTurns, bool mirrored, bool progressive,
               std::vector<uint8_t>& out) {
  tjhandle handle = Handle(true);
  if (!handle) return false;
  tjtransform t{};
  t.op = Operation(quarterTurns, mirrored);
  t.options = TJXOPT_TRIM | TJXOPT_COPYNONE | (progressive ? TJXOPT_PROGRESSIVE : 0);
  unsigned char* result = nullptr;
  unsigned long resultSize = 0;
  // A warning means the decoder guessed at damaged data: never turn a guess.
  const int rc = tjTransform(handle, jpeg, size, 1, &result, &resultSize, &t, TJFLAG_STOPONWARNING);
  const bool ok = rc == 0 && result && resultSize > 0;
  if (ok)
    out.assign(result, result + resultSize);
  else
    SKLog("KIVRotateJPEGBytes: transform failed: %s", tjGetErrorStr2(handle));
  tjFree(result);
  tjDestroy(handle);
  return ok;
}

// Pixels mirrored left to right when `mirrored`, then turned clockwise by quarter
// turns; w and h become the new size.
std::vector<uint8_t> TurnPixels(const std::vector<uint8_t>& px, int& w, int& h, int quarterTurns, bool mirrored) {
  std::vector<uint8_t> out(px.size());
  const int W = w, H = h;
  const bool swap = quarterTurns % 2 != 0;
  const int nw = swap ? H : W;
  for (int y = 0; y < H; ++y)
    for (int sx = 0; sx < W; ++sx) {
      const int x = mirrored ? W - 1 - sx : sx;
      int nx, ny;
      if (quarterTurns == 0) nx = x, ny = y;
      else if (quarterTurns == 1) nx = H - 1 - y, ny = x;
      else if (quarterTurns == 2) nx = W - 1 - x, ny = H - 1 - y;
      else nx = y, ny = W - 1 - x;
      std::memcpy(&out[(size_t(ny) * nw + nx) * 3], &px[(size_t(y) * W + sx) * 3], 3);
    }
  if (swap) std::swap(w, h);
  return out;
}

enum class Thumb { kTurned, kNotAPicture, kNoRoom };

// The thumbnail JPEG turned and re-encoded: within `room` bytes when it can be, else
// (`grow`) at a good quality whatever its size. kNotAPicture when it does not decode
// (a placeholder: there is nothing to turn).
Thumb TurnThumbnail(const uint8_t* jpeg, size_t size, int quarterTurns, bool mirrored, size_t room, bool grow,
                    std::vector<uint8_t>& out) {
  tjhandle d = Handle(false);
  if (!d) return Thumb::kNoRoom;
  int w = 0, h = 0, sub = 0, cs = 0;
  std::vector<uint8_t> px;
  bool ok = size > 2 && jpeg[0] == 0xFF && jpeg[1] == 0xD8 &&
            tjDecompressHeader3(d, jpeg, size, &w, &h, &sub, &cs) == 0 && w > 0 && h > 0 && w <= 4096 && h <= 4096;
  if (ok) {
    px.resize(size_t(w) * h * 3);
    ok = tjDecompress2(d, jpeg, size, px.data(), w, 0, h, TJPF_RGB, TJFLAG_STOPONWARNING) == 0;
  }
  tjDestroy(d);
  if (!ok) return Thumb::kNotAPicture;
  px = TurnPixels(px, w, h, quarterTurns, mirrored);
  tjhandle c = tjInitCompress();
  if (!c) return Thumb::kNoRoom;
  bool fitted = false;
  // In its room at the best quality that fits; only failing that, larger.
  for (int pass = 0; pass < (grow ? 2 : 1) && !fitted; ++pass)
    for (int quality = 90; quality >= 20 && !fitted; quality -= pass ? 100 : 10) {
      unsigned char* result = nullptr;
      unsigned long resultSize = 0;
      if (tjCompress2(c, px.data(), w, 0, h, TJPF_RGB, &result, &resultSize, TJSAMP_420, quality, 0) == 0 &&
          (resultSize <= room || pass == 1)) {
        out.assign(result, result + resultSize);
        fitted = true;
      }
      tjFree(result);
    }
  tjDestroy(c);
  return fitted ? Thumb::kTurned : Thumb::kNoRoom;
}

bool StartsWith(const std::vector<uint8_t>& b, const Segment& s, const char* sig, size_t len) {
  return s.size >= 4 + len && std::memcmp(&b[s.at + 4], sig, len) == 0;
}

// The EXIF block brought in line: orientation normal, pixel sizes the new ones, the
// thumbnail turned in its place.
// The new value of a width and height pair: the new frame size where they gave the
// old one, else (a size the file's editor left behind) the same pair turned.
void SetSizePair(Tiff& t, size_t we, size_t he, const int was[2], const int now[2], int quarterTurns) {
  if (!we || !he) return;
  const uint32_t w = t.Number(we), h = t.Number(he);
  if (w == uint32_t(was[0]) && h == uint32_t(was[1])) {
    t.SetNumber(we, uint32_t(now[0]));
    t.SetNumber(he, uint32_t(now[1]));
  } else if (quarterTurns % 2 != 0) {
    t.SetNumber(we, h);
    t.SetNumber(he, w);
  }
}

bool UpdateExif(std::vector<uint8_t>& b, int quarterTurns, bool mirrored, const int was[2], const int now[2],
                std::string& why) {
  if (b.size() < 18) return true;
  Tiff t(b, 10, b.size() - 10);
  if (!t.ok()) return true;  // not a TIFF structure we can read: nothing of ours in it
  const uint32_t ifd0 = t.First();
  uint32_t exifIFD = 0, thumbAt = 0, thumbLen = 0;
  size_t thumbLenEntry = 0, w0 = 0, h0 = 0, wx = 0, hx = 0;
  for (size_t e : t.Entries(ifd0)) {
    const uint16_t tag = t.Tag(e);
    if (tag == 274) {
      // The transform follows the caller's mirror: one the tag does not share would
      // write a picture the photo never showed.
      const uint32_t o = t.Number(e);
      const bool tagMirrored = o == 2 || o == 4 || o == 5 || o == 7;
      if (o > 8 || tagMirrored != mirrored) {
        why = "its EXIF orientation does not match the way it is shown";
        return false;
      }
      t.SetNumber(e, 1);
    } else if (tag == 256) {
      w0 = e;
    } else if (tag == 257) {
      h0 = e;
    } else if (tag == 34665) {
      exifIFD = t.Number(e);
    }
  }
  SetSizePair(t, w0, h0, was, now, quarterTurns);
  for (size_t e : t.Entries(exifIFD)) {
    if (t.Tag(e) == 40962) wx = e;
    if (t.Tag(e) == 40963) hx = e;
  }
  SetSizePair(t, wx, hx, was, now, quarterTurns);
  const uint32_t ifd1 = t.Next(ifd0);
  std::vector<size_t> thumbDims;
  for (size_t e : t.Entries(ifd1)) {
    const uint16_t tag = t.Tag(e);
    if (tag == 513) thumbAt = t.Number(e);
    if (tag == 514) thumbLen = t.Number(e), thumbLenEntry = e;
    if (tag == 274) t.SetNumber(e, 1);
    if (tag == 256 || tag == 257) thumbDims.push_back(e);
  }
  if (thumbAt && thumbLen && uint64_t(thumbAt) + thumbLen <= t.size()) {
    // A thumbnail with nothing but padding after it may grow with its segment.
    const size_t after = t.start() + thumbAt + thumbLen;
    const bool last = std::all_of(b.begin() + long(after), b.end(), [](uint8_t v) { return v == 0; });
    std::vector<uint8_t> turned;
    const Thumb result =
        TurnThumbnail(&b[t.start() + thumbAt], thumbLen, quarterTurns, mirrored, thumbLen, last, turned);
    if (result == Thumb::kNoRoom) {
      why = "its EXIF thumbnail could not be turned within the room it has";
      return false;
    }
    if (result == Thumb::kTurned) {
      const size_t at = t.start() + thumbAt;
      if (turned.size() > thumbLen) {
        if (after - thumbLen + turned.size() > 65535 + 2) {
          why = "its EXIF block has no room for the turned thumbnail";
          return false;
        }
        b.resize(after);
        b.resize(at + turned.size());
        const size_t len = b.size() - 2;
        b[2] = uint8_t(len >> 8), b[3] = uint8_t(len & 0xFF);
      }
      std::memcpy(&b[at], turned.data(), turned.size());
      if (turned.size() < thumbLen) std::memset(&b[at + turned.size()], 0, thumbLen - turned.size());
      Tiff grown(b, 10, b.size() - 10);
      EXIFPutULong(&b[thumbLenEntry + 8], uint32_t(turned.size()), grown.be());
      if (quarterTurns % 2 != 0 && thumbDims.size() == 2) {
        const uint32_t x = grown.Number(thumbDims[0]), y = grown.Number(thumbDims[1]);
        grown.SetNumber(thumbDims[0], y);
        grown.SetNumber(thumbDims[1], x);
      }
    }
  }
  return true;
}

// XMP's orientation, when it is one digit, set to normal in place.
void UpdateXmp(std::vector<uint8_t>& b) {
  const std::string key = "tiff:Orientation";
  auto begin = b.begin(), end = b.end();
  for (auto it = std::search(begin, end, key.begin(), key.end()); it != end;
       it = std::search(it + 1, end, key.begin(), key.end())) {
    auto v = it + long(key.size());
    // attribute form tiff:Orientation="6", element form <tiff:Orientation>6<
    if (v + 4 <= end && (v[0] == '=' && (v[1] == '"' || v[1] == '\'')) && v[2] >= '1' && v[2] <= '8' &&
        v[3] == v[1])
      v[2] = '1';
    else if (v + 3 <= end && v[0] == '>' && v[1] >= '1' && v[1] <= '8' && v[2] == '<')
      v[1] = '1';
  }
}

// True when a multi-picture index names images beyond the main one: those lie after
// the image and would stay unturned.
bool HasMoreMultiPictureImages(const std::vector<uint8_t>& b, const Segment& s) {
  std::vector<uint8_t>& mb = const_cast<std::vector<uint8_t>&>(b);
  Tiff t(mb, s.at + 8, s.size - 8);
  if (!t.ok()) return false;
  for (size_t e : t.Entries(t.First()))
    if (t.Tag(e) == 0xB001 && t.Number(e) > 1) return true;
  return false;
}

}  // namespace

bool KIVRotateJPEGBytes(const std::vector<uint8_t>& in, size_t soi, int quarterTurns, std::vector<uint8_t>& out,
                        std::string& why, bool mirrored) {
  if (quarterTurns < (mirrored ? 0 : 1) || quarterTurns > 3) {
    why = "the turn is not a quarter, half or three-quarter turn";
    return false;
  }
  Layout layout;
  if (!ReadLayout(in, soi, layout, why)) return false;
  for (const Segment& s : layout.meta)
    if (s.marker == 0xE2 && StartsWith(in, s, "MPF\0", 4) && HasMoreMultiPictureImages(in, s)) {
      why = "it holds further pictures (a multi-picture index) that would not be turned with it";
      return false;
    }
  std::vector<uint8_t> turned;
  if (!Transform(&in[soi], layout.end - soi, quarterTurns, mirrored, layout.progressive, turned)) {
    why = "its image data is damaged";
    return false;
  }
  // The transform's own frame: everything after its SOI and its own APPn segments.
  size_t frame = 2;
  while (frame + 4 <= turned.size() && turned[frame] == 0xFF && IsMeta(turned[frame + 1]))
    frame += 2 + BE16(&turned[frame + 2]);
  int was[2] = {0, 0}, now[2] = {0, 0};
  {
    tjhandle d = Handle(false);
    int sub = 0, cs = 0;
    const bool ok = d && tjDecompressHeader3(d, turned.data(), turned.size(), &now[0], &now[1], &sub, &cs) == 0 &&
                    tjDecompressHeader3(d, &in[soi], layout.end - soi, &was[0], &was[1], &sub, &cs) == 0;
    if (d) tjDestroy(d);
    if (!ok || frame >= turned.size()) {
      why = "its image data is damaged";
      return false;
    }
  }
  out.clear();
  out.reserve(in.size() + turned.size());
  out.insert(out.end(), in.begin(), in.begin() + long(soi) + 2);
  for (const Segment& s : layout.meta) {
    std::vector<uint8_t> seg(in.begin() + long(s.at), in.begin() + long(s.at + s.size));
    const Segment here{0, s.size, s.marker};
    if (s.marker == 0xE1 && StartsWith(seg, here, "Exif\0\0", 6)) {
      if (!UpdateExif(seg, quarterTurns, mirrored, was, now, why)) return false;
    } else if (s.marker == 0xE1 && StartsWith(seg, here, "http://ns.adobe.com/xap/1.0/", 28)) {
      UpdateXmp(seg);
    }
    out.insert(out.end(), seg.begin(), seg.end());
  }
  out.insert(out.end(), turned.begin() + long(frame), turned.end());
  if (layout.end < in.size()) {
    // Data after the image (a maker note's preview, another program's trailer) may be
    // found by its place in the file: it stays where it was, the gap filled with zeros.
    if (out.size() > layout.end) {
      why = "the turned image is longer than the old one and would move the data stored after it";
      return false;
    }
    out.resize(layout.end, 0);
  }
  out.insert(out.end(), in.begin() + long(layout.end), in.end());
  return true;
}

int KIVBasicJPEGLosslessRotate(KIVPrefs* prefs, KIVImageInfoRec* rec, std::string* why) {
  std::string reason;
  try {
    KIVPrefs prefsCopy = prefs ? *prefs : KIVPrefs::GetGlobalKIVPrefs();
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (!L || rec->rotation < 0 || rec->rotation > 3) return kKIVBadArgument;
    if (rec->rotation == 0 || !DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVOK;
    const std::string path = rec->GetFullPath();
    std::vector<uint8_t> source, rotated;
    {
      VTFILE* f = vtfopen(path.c_str(), "rb");
      int64_t size = 0;
      bool ok = f && vtfseek(f, 0, SEEK_END) && vtftell(f, &size) && size > 0 && uint64_t(size) < kKIVMaxFileSize &&
                vtfseek(f, 0, SEEK_SET);
      if (ok) {
        source.resize(size_t(size));
        ok = vtfread(f, source.data(), uint32_t(source.size()));
      }
      if (f) vtfclose(f);
      if (!ok) {
        if (why) *why = "it could not be read";
        return kKIVFileError;
      }
    }
    if (!KIVRotateJPEGBytes(source, size_t(L->soiOffset), rec->rotation, rotated, reason, rec->mirrored)) {
      if (why) *why = reason;
      return kKIVBadJPEGData;
    }
    uint32_t savedMode = 0;
    if (!DiskUtils::MakeWritable(path, &savedMode)) {
      if (why) *why = "it could not be made writable";
      return kKIVCannotMakeWritable;
    }
    const int written = FILEReplaceDataInFile(path.c_str(), 0, uint32_t(source.size()), uint32_t(rotated.size()),
                                              rotated.data());
    DiskUtils::RestoreFileMode(path, savedMode);
    if (written != 0) {
      if (why) *why = "the new version could not be written beside it (the photo is unchanged)";
      return kKIVFileError;
    }
    if (KIVReloadImageInfo(&prefsCopy, rec, rec->typeCode) == kKIVOK) KIVGetImageInfo(&prefsCopy, rec, 1);
    // A turn kept in our own prefs block (a file without an orientation tag) is
    // cleared there too.
    if (rec->rotation != 0) {
      KIVSetRotation(&prefsCopy, rec, 0);
      KIVSaveImagePrefs(&prefsCopy, rec, false);
    }
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVBasicJPEGLosslessRotate()");
    if (why) *why = "an unexpected error stopped it (the photo is unchanged)";
    return kKIVException;
  }
}
