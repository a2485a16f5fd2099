#include "KIV/Formats/KIVTIFFWrite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Foundation/FILEUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVCaptureDates.h"
#include "KIV/KIVGPS.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/Formats/KIVSaveAsSource.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFCarry.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/ImageResources.h"
#include "Metadata/XMPWrite.h"

namespace {

// Fixed places of the header block.
enum : uint32_t {
  kIFD0 = 8,
  kBitsPerSample = 784,
  kDescription = 792, kDescriptionSize = 4096,
  kMake = 4888, kModel = 4952, kShortTextSize = 64,
  kXResolution = 5016, kYResolution = 5024,
  kSoftware = 5032, kSoftwareSize = 32,
  kDateTime = 5064,
  kArtist = 5084,
  kCopyright = 5148, kCopyrightSize = 128,
  kXMP = 5276, kXMPArea = 8190, kXMPEntryCount = 8188,
  kIPTC = 13468, kIPTCArea = 4096,
  kPhotoshop = 17564, kPhotoshopArea = 8192,
  kExifIFD = 25756,
  kExposureTime = 26340, kFNumber = 26348, kDateTimeOriginal = 26356, kDateTimeDigitized = 26376,
  kExposureBias = 26396, kSubjectDistance = 26404, kFocalLength = 26412, kUserComment = 26420,
  kGPSIFD = 26500,
  kGPSLatitude = 26796, kGPSLongitude = 26820, kGPSAltitude = 26844, kGPSTimeStamp = 26852,
  kGPSDateStamp = 26876, kGPSSpeed = 26888,
  kIFD1 = 26896,
  kIFD1BitsPerSample = 27144, kIFD1XResolution = 27152, kIFD1YResolution = 27160,
  kIFD1Pixels = 27168,
  kThumbnailSide = 160,
};

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// The header block with its IFDs filled one entry at a time.
class Header {
 public:
  explicit Header(bool bigEndian = true) : mBytes(kKIVTIFFWriteHeaderSize, 0), mBE(bigEndian) {}
  bool bigEndian() const { return mBE; }
  uint8_t* at(uint32_t offset) { return mBytes.data() + offset; }
  const std::vector<uint8_t>& bytes() const { return mBytes; }
  void Put16(uint32_t offset, uint32_t v) { EXIFPutUShort(at(offset), uint16_t(v), mBE); }
  void Put32(uint32_t offset, uint32_t v) { EXIFPutULong(at(offset), v, mBE); }
  void PutRational(uint32_t offset, uint32_t num, uint32_t den) {
    Put32(offset, num);
    Put32(offset + 4, den);
  }
  void PutText(uint32_t offset, const std::string& s) { std::memcpy(at(offset), s.data(), s.size()); }

  // Starts an IFD whose count stands at `offset`.
  void Begin(uint32_t offset) {
    mIFD = offset;
    mCount = 0;
  }
  // Entries of the photo's own to merge into the directory in tag order, their value
  // fields as they stand; one the writer states itself replaces the photo's.
  void Carry(std::vector<std::pair<uint16_t, std::string>> entries) {
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    mCarried = std::move(entries);
  }
  void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    FlushCarried(tag);
    EXIFPackIFDEntry(at(mIFD + 2 + 12 * mCount), tag, type, count, value, mBE);
    ++mCount;
  }
  // An entry whose value bytes stand in the value field.
  void InlineEntry(uint16_t tag, uint16_t type, uint32_t count, const std::string& bytes) {
    Entry(tag, type, count, 0);
    std::memcpy(at(mIFD + 2 + 12 * (mCount - 1) + 8), bytes.data(), std::min<size_t>(bytes.size(), 4));
  }
  // ASCII: three characters or fewer inside the entry, else at its area, cut to it.
  void Text(uint16_t tag, const std::string& text, uint32_t area, uint32_t areaSize) {
    if (text.size() <= 3) {
      InlineEntry(tag, kEXIFTypeASCII, uint32_t(text.size() + 1), text);
      return;
    }
    const uint32_t count = uint32_t(std::min<size_t>(text.size() + 1, areaSize));
    PutText(area, text.substr(0, count - 1));
    Entry(tag, kEXIFTypeASCII, count, area);
  }
  // Writes the count and the next-IFD link.
  void End(uint32_t next) {
    FlushCarried(0xFFFF);
    Put16(mIFD, mCount);
    Put32(mIFD + 2 + 12 * mCount, next);
  }
  uint32_t NextLinkOffset() const { return mIFD + 2 + 12 * mCount; }

 private:
  // The carried entries before `tag`; one of `tag` itself gives way to the writer's.
  void FlushCarried(uint16_t tag) {
    size_t i = 0;
    for (; i < mCarried.size() && mCarried[i].first <= tag; ++i) {
      if (mCarried[i].first == tag && tag != 0xFFFF) continue;
      std::memcpy(at(mIFD + 2 + 12 * mCount), mCarried[i].second.data(), 12);
      ++mCount;
    }
    mCarried.erase(mCarried.begin(), mCarried.begin() + ptrdiff_t(i));
  }

  std::vector<uint8_t> mBytes;
  bool mBE = true;
  uint32_t mIFD = 0;
  uint32_t mCount = 0;
  std::vector<std::pair<uint16_t, std::string>> mCarried;
};

uint32_t Tenths(double v) { return uint32_t(std::fabs(v) * 10 + 0.5); }

// A TIFF's Exif directory states its Exif and FlashPix versions and a colour space
// (the format asks for all three); where the photo's gave none, the lowest version
// that fits its tags, 1.0, and "uncalibrated" (the profile the file embeds tells).
void CompleteExifDirectory(std::vector<EXIFCarriedEntry>& exif) {
  if (exif.empty()) return;
  auto has = [&](uint16_t tag) {
    return std::any_of(exif.begin(), exif.end(), [&](const EXIFCarriedEntry& e) { return e.tag == tag; });
  };
  if (!has(0x9000)) exif.push_back({0x9000, kEXIFTypeUndefined, 4, EXIFLowestVersionFor(exif)});
  if (!has(0xa000)) exif.push_back({0xa000, kEXIFTypeUndefined, 4, "0100"});
  if (!has(0xa001)) exif.push_back({0xa001, kEXIFTypeShort, 1, std::string("\xFF\xFF", 2)});
}

void WriteExifIFD(Header& h, KIVImageInfoRec* rec, const std::string& date) {
  // The values the photo's EXIF states, not a maker note's or a raw container's.
  const KIVExifExposure& c = rec->exifExposure;
  h.Begin(kExifIFD);
  if (c.exposureTime != 0) {
    const double t = c.exposureTime;
    if (t < 1)
      h.PutRational(kExposureTime, 10, uint32_t(10 / t + 0.5));
    else
      h.PutRational(kExposureTime, uint32_t(10 * t + 0.5), 10);
    h.Entry(33434, kEXIFTypeRational, 1, kExposureTime);
  }
  if (c.fNumber != 0) {
    h.PutRational(kFNumber, uint32_t(10.0 * c.fNumber + 0.5), 10);
    h.Entry(33437, kEXIFTypeRational, 1, kFNumber);
  }
  if (c.exposureProgram) h.Entry(34850, kEXIFTypeShort, 1, uint16_t(c.exposureProgram));
  // ISOSpeed only where the speed does not fit ISO's SHORT: the photo stated one value.
  const bool highISO = c.isoSpeed > 65535;
  if (c.isoSpeed) h.Entry(34855, kEXIFTypeShort, 1, std::min<uint32_t>(c.isoSpeed, 65535));
  if (highISO) h.Entry(34867, kEXIFTypeLong, 1, c.isoSpeed);
  h.InlineEntry(36864, kEXIFTypeUndefined, 4, EXIFVersionText(rec->exifVersion, highISO));
  if (!date.empty()) {
    h.PutText(kDateTimeOriginal, date);
    h.Entry(36867, kEXIFTypeASCII, 20, kDateTimeOriginal);
    h.PutText(kDateTimeDigitized, date);
    h.Entry(36868, kEXIFTypeASCII, 20, kDateTimeDigitized);
  }
  if (c.exposureBias != 9999) {
    const int32_t sixths = int32_t(std::lround(6.0 * c.exposureBias));
    h.Put32(kExposureBias, uint32_t(sixths));
    h.Put32(kExposureBias + 4, 6);
    h.Entry(37380, kEXIFTypeSRational, 1, kExposureBias);
  }
  if (c.subjectDistance != 0) {
    h.PutRational(kSubjectDistance, Tenths(c.subjectDistance), 10);
    h.Entry(37382, kEXIFTypeRational, 1, kSubjectDistance);
  }
  if (c.meteringMode) h.Entry(37383, kEXIFTypeShort, 1, uint16_t(c.meteringMode));
  if (c.lightSource) h.Entry(37384, kEXIFTypeShort, 1, uint16_t(c.lightSource));
  if (c.flash != 32767) h.Entry(37385, kEXIFTypeShort, 1, c.flash);
  if (c.focalLength != 0) {
    h.PutRational(kFocalLength, Tenths(c.focalLength), 10);
    h.Entry(37386, kEXIFTypeRational, 1, kFocalLength);
  }
  const std::string comment = rec->userComment.str().substr(0, 63);
  if (!comment.empty()) {
    h.PutText(kUserComment, std::string("ASCII\0\0\0", 8) + comment);
    h.Entry(37510, kEXIFTypeUndefined, uint32_t(8 + comment.size()), kUserComment);
  }
  if (rec->captureDate.hasFraction) {
    std::string fraction;
    rec->captureDate.GetFractionString(fraction);
    if (!fraction.empty() && fraction.size() <= 3)
      h.InlineEntry(37520, kEXIFTypeASCII, uint32_t(fraction.size() + 1), fraction);
  }
  h.InlineEntry(40960, kEXIFTypeUndefined, 4, "0100");
  const uint16_t space = rec->camera.exifColorSpace;
  h.Entry(40961, kEXIFTypeShort, 1, space ? space : 0xFFFF);
  h.End(0);
}

bool RecordHasExif(KIVImageInfoRec* rec, const std::string& date) {
  const KIVExifExposure& c = rec->exifExposure;
  return c.exposureTime != 0 || c.fNumber != 0 || c.exposureProgram || c.isoSpeed || !date.empty() ||
         c.exposureBias != 9999 || c.subjectDistance != 0 || c.meteringMode || c.lightSource || c.flash != 32767 ||
         c.focalLength != 0 || !rec->userComment.empty();
}

void WriteGPSIFD(Header& h, const KIVGPSInfo& g) {
  h.Begin(kGPSIFD);
  h.InlineEntry(0, kEXIFTypeByte, 4, std::string("\x02\x02\x00\x00", 4));
  h.InlineEntry(1, kEXIFTypeASCII, 2, g.latitude >= 0 ? "N" : "S");
  EXIFWriteGPSCoordinate(h.at(kGPSLatitude), std::fabs(g.latitude), h.bigEndian());
  h.Entry(2, kEXIFTypeRational, 3, kGPSLatitude);
  h.InlineEntry(3, kEXIFTypeASCII, 2, g.longitude >= 0 ? "E" : "W");
  EXIFWriteGPSCoordinate(h.at(kGPSLongitude), std::fabs(g.longitude), h.bigEndian());
  h.Entry(4, kEXIFTypeRational, 3, kGPSLongitude);
  if (g.hasAltitude) {
    h.InlineEntry(5, kEXIFTypeByte, 1, std::string(1, char(g.altitude < 0 ? 1 : 0)));
    // (In millimetres: a movie states its altitude to the centimetre or finer.)
    h.PutRational(kGPSAltitude, uint32_t(std::min(std::fabs(g.altitude) * 1000 + 0.5, 4.0e9)), 1000);
    h.Entry(6, kEXIFTypeRational, 1, kGPSAltitude);
  }
  if (g.hasTime) {
    for (int k = 0; k < 3; ++k) h.PutRational(kGPSTimeStamp + 8 * k, uint32_t(std::max<int16_t>(g.gpsTime[3 + k], 0)), 1);
    h.Entry(7, kEXIFTypeRational, 3, kGPSTimeStamp);
  }
  if (g.speedUnit) {
    h.InlineEntry(12, kEXIFTypeASCII, 2, std::string(1, g.speedUnit));
    h.PutRational(kGPSSpeed, Tenths(g.speed), 10);
    h.Entry(13, kEXIFTypeRational, 1, kGPSSpeed);
  }
  if (g.gpsTime[0] && g.gpsTime[1] && g.gpsTime[2]) {
    char d[40];
    std::snprintf(d, sizeof d, "%4d:%02d:%02d", g.gpsTime[0], g.gpsTime[1], g.gpsTime[2]);
    h.PutText(kGPSDateStamp, std::string(d, 10));
    h.Entry(29, kEXIFTypeASCII, 11, kGPSDateStamp);
  }
  h.End(0);
}

// The channel value of a pixel at 8 or 16 bits; 16-bit bitmaps are read as host words.
inline uint32_t Channel(const KIVBitmapBase* b, const uint8_t* pixel, int c, bool wide) {
  const uint8_t* p = pixel + ptrdiff_t(c) * b->channelStep;
  if (!wide) return *p;
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// The thumbnail fitted into 160 pixels as packed RGB, with its size; false when the
// scaled copy cannot be made.
bool ThumbnailPixels(KIVBitmapBase* thumbnail, std::vector<uint8_t>& rgb, int32_t* w, int32_t* h) {
  *w = thumbnail->width;
  *h = thumbnail->height;
  if (*w <= 0 || *h <= 0) return false;
  KIVFitSize(*w, *h, kThumbnailSide);
  KIVMacBitmap scaled(thumbnail->profileID);
  if (scaled.CreateNoThrow(*w, *h, 24, thumbnail->profileID) || KIVScaleBitmap(thumbnail, &scaled)) return false;
  rgb.resize(size_t(*w) * *h * 3);
  uint8_t* out = rgb.data();
  for (int32_t y = 0; y < *h; ++y) {
    const uint8_t* row = scaled.firstChannel + ptrdiff_t(y) * scaled.rowBytes;
    for (int32_t x = 0; x < *w; ++x) {
      const uint8_t* p = row + ptrdiff_t(x) * scaled.pixelStride;
      for (int c = 0; c < 3; ++c) *out++ = p[c * scaled.channelStep];
    }
  }
  return true;
}

}  // namespace

int KIVTIFFSaveBitmapAsFile(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, KIVBitmapBase* thumbnail,
                            const char* path, int, int32_t, bool, IPTCRec* iptc, bool sixteenBits, bool,
                            int16_t profileKind) {
  if (!rec || !bitmap || !path || !*path || !bitmap->firstChannel || bitmap->width <= 0 || bitmap->height <= 0)
    return kKIVBadArgument;
  KIVPrefs defaults;
  KIVPrefs& P = prefs ? *prefs : defaults;
  const bool wideSource = bitmap->depth == 48;
  const uint32_t bits = sixteenBits && wideSource ? 16 : 8;
  const uint64_t rowLength = uint64_t(bitmap->width) * 3 * (bits / 8);
  const uint64_t stripLength = rowLength * uint64_t(bitmap->height);
  if (stripLength > UINT32_MAX - 2 * uint64_t(kKIVTIFFWriteHeaderSize)) return kKIVFileError;

  // The photo's own EXIF where it has one the reader knows; else the record's values.
  EXIFCarriedTree tree;
  const bool carried = P.preserveExif && EXIFReadSourceTree(rec, tree) && !tree.Empty();
  // What describes a JPEG's compression is no TIFF's, nor are the Exif pixel
  // dimensions: a TIFF states its size in IFD0 alone.
  for (const uint16_t tag : {uint16_t(0x9101), uint16_t(0x9102), uint16_t(0xa002), uint16_t(0xa003)})
    EXIFCarriedRemove(tree.exif, tag);
  CompleteExifDirectory(tree.exif);
  // Its GPS directory states its version too: the lowest that has its tags.
  if (!tree.gps.empty() &&
      std::none_of(tree.gps.begin(), tree.gps.end(), [](const EXIFCarriedEntry& e) { return e.tag == 0; })) {
    uint8_t minor = 0;
    for (const EXIFCarriedEntry& e : tree.gps) minor = std::max<uint8_t>(minor, e.tag >= 0x1f ? 3 : e.tag >= 0x1b ? 2 : 0);
    tree.gps.push_back({0, kEXIFTypeByte, 4, std::string({char(2), char(minor), char(0), char(0)})});
  }
  // (The interoperability index names a JPEG rule set, which a TIFF may not state.)
  EXIFCarriedRemove(tree.interop, 0x0001);
  // libtiff refuses an entry of no value other than an empty text (in IFD0 it then
  // opens no image at all): such entries stay out of a TIFF.
  for (std::vector<EXIFCarriedEntry>* directory : {&tree.ifd0, &tree.exif, &tree.gps, &tree.interop})
    directory->erase(std::remove_if(directory->begin(), directory->end(),
                                    [](const EXIFCarriedEntry& e) { return e.count == 0 && e.type != kEXIFTypeASCII; }),
                     directory->end());
  Header h(carried ? tree.bigEndian : true);
  std::vector<uint8_t> iim, thumbRGB, jpeg;
  // The photo's further IIM blocks (a copy in its Photoshop entry, another segment's).
  std::string otherIIM;
  std::vector<uint8_t> row;
  try {
    // The photo's own IIM block with the record's changes in it; without a record or
    // when packing fails there is none.
    if (iptc) {
      const KIVNewFileIIMBlocks blocks = KIVNewFileIIMAll(&P, rec, iptc, true);
      for (size_t i = 0; i < blocks.blocks.size(); ++i)
        if (i == blocks.record)
          iim.assign(blocks.blocks[i].begin(), blocks.blocks[i].end());
        else
          otherIIM += KIVNewFileIIMResource(blocks.blocks[i]);
    }
    if (thumbnail) {
      uint8_t* block = nullptr;
      size_t size = 0;
      if (KIVBasicJPEGCompressToMemory(thumbnail, &block, &size, 90, false, false, false) == 0 && block)
        jpeg.assign(block, block + size);
      std::free(block);
      jpeg.resize((jpeg.size() + 3) / 4 * 4, 0);
    }
    row.resize(size_t(rowLength));
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  }
  const uint32_t S = kKIVTIFFWriteHeaderSize + uint32_t(jpeg.size());

  // The profile: a built-in one, or the source's own.
  const uint8_t* profile = nullptr;
  uint32_t profileLength = 0;
  std::unique_ptr<uint8_t, FreeDeleter> ownedProfile;
  if (profileKind >= 2 && profileKind <= 5) {
    KIVGetBuiltInProfile(profileKind, &profile, &profileLength);
  } else {
    uint8_t* data = nullptr;
    bool owned = false;
    if (KIVLoadICCProfile(prefs, rec, &data, &profileLength, &owned, true) == 0 && data) {
      if (owned) ownedProfile.reset(data);
      if (KIVProfileDescribesRGB(data, profileLength)) profile = data;
    }
  }
  if (!profile) profileLength = 0;

  // The carried directories follow the profile (word aligned): IFD0's carried values,
  // then the Exif and GPS directories.
  // (Each block starts on a word boundary, as readers expect of a TIFF's values.)
  const uint64_t profileAt = (uint64_t(S) + stripLength + 1) / 2 * 2;
  const uint64_t tailStart = (profileAt + profileLength + 1) / 2 * 2;
  std::string tail;
  uint32_t exifAt = 0, gpsAt = 0;
  if (tailStart > UINT32_MAX / 2) return kKIVFileError;
  // The photo's XMP with the record in it; behind the pixels when the header's area is too small.
  const std::string xmp = iptc ? KIVNewFileXMPPacket(&P, rec, iptc) : std::string();
  uint32_t xmpAt = 0;
  if (!xmp.empty() && xmp.size() <= kXMPEntryCount) {
    std::memcpy(h.at(kXMP), xmp.data(), xmp.size());
    xmpAt = kXMP;
  } else if (!xmp.empty()) {
    xmpAt = uint32_t(tailStart);
    tail = xmp;
  }
  if (carried) {
    const bool be = tree.bigEndian;
    std::vector<std::pair<uint16_t, std::string>> entries;
    for (const EXIFCarriedEntry& e : tree.ifd0) {
      std::string entry(12, '\0');
      EXIFPutUShort(entry.data(), e.tag, be);
      EXIFPutUShort(entry.data() + 2, e.type, be);
      EXIFPutULong(entry.data() + 4, e.count, be);
      if (e.tag == 274 && e.type == kEXIFTypeShort && e.count == 1) {
        EXIFPutUShort(entry.data() + 8, 1, be);  // the turn is in the pixels
      } else if (e.value.size() <= 4) {
        std::memcpy(entry.data() + 8, e.value.data(), e.value.size());
      } else {
        if (tail.size() & 1) tail += '\0';
        EXIFPutULong(entry.data() + 8, uint32_t(tailStart + tail.size()), be);
        tail += e.value;
      }
      entries.push_back({e.tag, entry});
    }
    if (tail.size() & 1) tail += '\0';
    tail += EXIFLayOutSubDirectories(tree, uint32_t(tailStart + tail.size()), &exifAt, &gpsAt);
    h.Carry(std::move(entries));
  }

  // A text longer than its area in the header stands whole behind the pixels.
  auto text = [&](uint16_t tag, const std::string& value, uint32_t area, uint32_t areaSize) {
    if (value.size() < areaSize || value.size() <= 3 || tailStart + tail.size() + value.size() + 2 > UINT32_MAX) {
      h.Text(tag, value, area, areaSize);
      return;
    }
    if (tail.size() & 1) tail += '\0';
    h.Entry(tag, kEXIFTypeASCII, uint32_t(value.size() + 1), uint32_t(tailStart + tail.size()));
    tail += value;
    tail += '\0';
  };

  // The header, IFD0 first.
  h.PutText(0, h.bigEndian() ? "MM" : "II");
  h.Put16(2, 42);
  h.Put32(4, kIFD0);
  h.Begin(kIFD0);
  h.Entry(254, kEXIFTypeLong, 1, 0);
  h.Entry(256, kEXIFTypeLong, 1, uint32_t(bitmap->width));
  h.Entry(257, kEXIFTypeLong, 1, uint32_t(bitmap->height));
  for (int i = 0; i < 3; ++i) h.Put16(kBitsPerSample + 2 * i, bits);
  h.Entry(258, kEXIFTypeShort, 3, kBitsPerSample);
  h.Entry(259, kEXIFTypeShort, 1, 1);
  h.Entry(262, kEXIFTypeShort, 1, 2);
  const std::string description = iptc && !iptc->caption.empty() ? iptc->caption : rec->imageDescription.str();
  // A text the photo's own EXIF states is left as the photo has it: the record's
  // (its IIM or XMP, which may say otherwise) stands only where the EXIF has none.
  auto stated = [&](uint16_t tag) {
    if (!carried) return false;
    for (const EXIFCarriedEntry& e : tree.ifd0)
      if (e.tag == tag && e.type == kEXIFTypeASCII && e.value.find_first_not_of(std::string(" \0", 2)) != std::string::npos)
        return true;
    return false;
  };
  if (!description.empty() && !stated(270)) text(270, description, kDescription, kDescriptionSize);
  if (!carried && !rec->cameraMake.empty()) text(271, rec->cameraMake.str(), kMake, kShortTextSize);
  if (!carried && !rec->cameraModel.empty()) text(272, rec->cameraModel.str(), kModel, kShortTextSize);
  h.Entry(273, kEXIFTypeLong, 1, S);
  // An orientation the photo's EXIF states stays stated: upright, as the pixels are now.
  if (!carried && rec->orientationFromEXIF) h.Entry(274, kEXIFTypeShort, 1, 1);
  h.Entry(277, kEXIFTypeShort, 1, 3);
  h.Entry(278, kEXIFTypeLong, 1, uint32_t(bitmap->height));
  h.Entry(279, kEXIFTypeLong, 1, uint32_t(stripLength));
  // The new file states the resolution the settings ask for, over the photo's own.
  const uint32_t resolution = uint32_t(std::max<int16_t>(P.saveAsResolution, 1));
  h.PutRational(kXResolution, resolution, 1);
  h.PutRational(kYResolution, resolution, 1);
  h.Entry(282, kEXIFTypeRational, 1, kXResolution);
  h.Entry(283, kEXIFTypeRational, 1, kYResolution);
  h.Entry(284, kEXIFTypeShort, 1, 1);
  h.Entry(296, kEXIFTypeShort, 1, P.saveAsResolutionUnit == 2 ? 3 : 2);
  // The photo's own software (carried, or as the record read it), never this program's name.
  if (!carried && !rec->software.empty()) text(305, rec->software.str(), kSoftware, kSoftwareSize);
  char date[24] = {};
  EXIFFormatDateTime(rec->captureDate, date);
  // Without a date and time the photo states, none is written: the record's would be the file's, or 00:00:00.
  const std::string dateText = KIVCaptureTimeIsStated(rec) ? std::string(date) : std::string();
  if (!carried && !dateText.empty()) {
    h.PutText(kDateTime, dateText);
    h.Entry(306, kEXIFTypeASCII, 20, kDateTime);
  }
  if (iptc && !iptc->byline.empty() && !stated(315)) text(315, iptc->byline, kArtist, kShortTextSize);
  if (xmpAt) h.Entry(700, kEXIFTypeByte, uint32_t(xmp.size()), xmpAt);
  if (iptc && !iptc->copyrightNotice.empty() && !stated(33432)) text(33432, iptc->copyrightNotice, kCopyright, kCopyrightSize);
  // A block the header's area cannot hold goes behind the pixels, padded to whole longs.
  auto place = [&](const std::string& bytes, uint32_t area, uint32_t areaSize) -> uint32_t {
    if (bytes.size() <= areaSize) {
      std::memcpy(h.at(area), bytes.data(), bytes.size());
      return area;
    }
    if (tail.size() & 1) tail += '\0';
    if (tailStart + tail.size() + bytes.size() + 4 > UINT32_MAX) return 0;
    const uint32_t at = uint32_t(tailStart + tail.size());
    tail += bytes;
    tail.append((4 - bytes.size() % 4) % 4, '\0');
    return at;
  };
  if (!iim.empty())
    if (const uint32_t at = place(std::string(iim.begin(), iim.end()), kIPTC, kIPTCArea))
      h.Entry(33723, kEXIFTypeLong, uint32_t((iim.size() + 3) / 4), at);
  // The record's IIM stands in its own entry; a Photoshop entry holds only the
  // further blocks the photo had.
  if (!otherIIM.empty())
    if (const uint32_t at = place(otherIIM, kPhotoshop, kPhotoshopArea))
      h.Entry(34377, kEXIFTypeByte, uint32_t(otherIIM.size()), at);
  // (Without a value of the record's there is no Exif directory: a version alone says nothing.)
  const bool recordExif = !carried && P.preserveExif && RecordHasExif(rec, dateText);
  if (carried) {
    if (exifAt) h.Entry(34665, kEXIFTypeLong, 1, exifAt);
  } else if (recordExif) {
    h.Entry(34665, kEXIFTypeLong, 1, kExifIFD);
  }
  if (profileLength) h.Entry(34675, kEXIFTypeUndefined, profileLength, uint32_t(profileAt));
  const KIVGPSInfo* gps = !carried && P.preserveExif && KIVHasGPSInfo(rec) ? rec->GetGPSInfo() : nullptr;
  if (gps) h.Entry(34853, kEXIFTypeLong, 1, kGPSIFD);
  if (gpsAt) h.Entry(34853, kEXIFTypeLong, 1, gpsAt);
  const uint32_t ifd0Link = h.NextLinkOffset();
  h.End(0);

  if (recordExif) WriteExifIFD(h, rec, dateText);
  if (P.preserveExif && !carried) {
    if (gps) WriteGPSIFD(h, *gps);
  }

  int32_t tw = 0, th = 0;
  if (thumbnail && ThumbnailPixels(thumbnail, thumbRGB, &tw, &th)) {
    std::memcpy(h.at(kIFD1Pixels), thumbRGB.data(), thumbRGB.size());
    for (int i = 0; i < 3; ++i) h.Put16(kIFD1BitsPerSample + 2 * i, 8);
    h.PutRational(kIFD1XResolution, 720000, 10000);
    h.PutRational(kIFD1YResolution, 720000, 10000);
    h.Begin(kIFD1);
    h.Entry(256, kEXIFTypeLong, 1, uint32_t(tw));
    h.Entry(257, kEXIFTypeLong, 1, uint32_t(th));
    h.Entry(258, kEXIFTypeShort, 3, kIFD1BitsPerSample);
    h.Entry(259, kEXIFTypeShort, 1, 1);
    h.Entry(262, kEXIFTypeShort, 1, 2);
    h.Entry(273, kEXIFTypeLong, 1, kIFD1Pixels);
    h.Entry(277, kEXIFTypeShort, 1, 3);
    h.Entry(278, kEXIFTypeLong, 1, uint32_t(th));
    h.Entry(279, kEXIFTypeLong, 1, uint32_t(thumbRGB.size()));
    h.Entry(282, kEXIFTypeRational, 1, kIFD1XResolution);
    h.Entry(283, kEXIFTypeRational, 1, kIFD1YResolution);
    h.Entry(284, kEXIFTypeShort, 1, 1);
    h.Entry(296, kEXIFTypeShort, 1, 2);
    h.End(0);
    h.Put32(ifd0Link, kIFD1);
  }

  VTFILE* f = vtfopen(path, "wb");
  if (!f) return kKIVFileError;
  int status = kKIVOK;
  if (!vtfwrite(f, h.bytes().data(), uint32_t(h.bytes().size()))) status = kKIVFileError;
  if (status == kKIVOK && !jpeg.empty() && !vtfwrite(f, jpeg.data(), uint32_t(jpeg.size()))) status = kKIVFileError;
  for (int32_t y = 0; status == kKIVOK && y < bitmap->height; ++y) {
    const uint8_t* src = bitmap->firstChannel + ptrdiff_t(y) * bitmap->rowBytes;
    uint8_t* out = row.data();
    for (int32_t x = 0; x < bitmap->width; ++x) {
      const uint8_t* p = src + ptrdiff_t(x) * bitmap->pixelStride;
      for (int c = 0; c < 3; ++c) {
        const uint32_t v = Channel(bitmap, p, c, wideSource);
        if (bits == 16) {
          EXIFPutUShort(out, uint16_t(v), h.bigEndian());
          out += 2;
        } else {
          *out++ = uint8_t(wideSource ? v >> 8 : v);
        }
      }
    }
    if (!vtfwrite(f, row.data(), uint32_t(row.size()))) status = kKIVFileError;
  }
  if (status == kKIVOK && profileLength) {
    const std::string pad(size_t(profileAt - (uint64_t(S) + stripLength)), '\0');
    if ((!pad.empty() && !vtfwrite(f, pad.data(), uint32_t(pad.size()))) || !vtfwrite(f, profile, profileLength))
      status = kKIVFileError;
  }
  if (status == kKIVOK && !tail.empty()) {
    const uint64_t written = profileLength ? profileAt + profileLength : uint64_t(S) + stripLength;
    const std::string pad(size_t(tailStart - written), '\0');
    if ((!pad.empty() && !vtfwrite(f, pad.data(), uint32_t(pad.size()))) ||
        !vtfwrite(f, tail.data(), uint32_t(tail.size())))
      status = kKIVFileError;
  }
  // Another program's block at the photo's end goes at the new file's end.
  if (status == kKIVOK) {
    const std::string trailer = KIVNewFileTrailer(rec, KIVNewFileHasSamePixels(rec, bitmap->width, bitmap->height));
    if (!trailer.empty() && !vtfwrite(f, trailer.data(), uint32_t(trailer.size()))) status = kKIVFileError;
  }
  if (status == kKIVOK && !vtfflush(f)) status = kKIVFileError;
  vtfclose(f);
  if (status != kKIVOK) FILEDeleteFile(path);
  return status;
}
