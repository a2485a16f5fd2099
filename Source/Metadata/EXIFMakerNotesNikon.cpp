// Nikon maker notes (with or without their own TIFF header).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Records/KIVImageInfo.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFMakerNotes.h"
#include "Metadata/EXIFMakerNotesInternal.h"

namespace makernotes {

namespace {

// The preview IFD: a raw file's thumbnail; in a JPEG, whose IFD1 holds the
// thumbnail, the larger preview.
void Preview(NoteReader& r, const NoteEntry& e) {
  // The walk carries state from entry to entry: 259 decides whether the data is a JPEG, 513
  // supplies its start, and 514 checks the place and completes the record. This relies on the
  // ascending tag order TIFF prescribes; a 514 that comes before its 513 is ignored.
  try {
    if (!(e.type == kEXIFTypeLong || e.type == 13) || e.count != 1) return;
    bool jpeg = false;
    uint64_t offset = 0;
    KIVLocalImageInfoRec& L = *r.local;
    const uint64_t ref = r.reference;
    const bool asPreview = r.IsJPEGFile();
    r.Walk(ref + e.value, 100, ref, [&](const NoteEntry& s) {
      if (s.tag == 259) {
        jpeg = s.value == 6 || s.value == 7 || r.model == "NIKON D1X" || r.model == "NIKON D1H";
      } else if (s.tag == 513 && jpeg) {
        offset = ref + s.value;
        // Written before the place has been checked, so the 514 branch must confirm it or set it
        // back to 0. The sum is formed in 64 bits and clamped, and the clamped value fails the
        // test against UINT32_MAX there.
        if (!asPreview) L.thumbJPEGOffset = static_cast<uint32_t>(std::min<uint64_t>(offset, UINT32_MAX));
      } else if (s.tag == 514 && jpeg && offset) {
        int32_t w = 0, h = 0;
        const bool found = offset < UINT32_MAX && r.JPEGSize(offset, &w, &h);
        if (asPreview) {
          // Leaves only this entry's callback, not the walk; a preview already in the record stays
          // as it was.
          if (!found) return;
          L.previewOffset = static_cast<uint32_t>(offset);
          L.previewLength = s.value;
          L.previewJPEGWidth = w;
          L.previewJPEGHeight = h;
          L.previewFound = true;
        } else if (found) {
          L.thumbJPEGLength = s.value;
          L.thumbWidth = static_cast<int16_t>(std::min(w, 32767));
          L.thumbHeight = static_cast<int16_t>(std::min(h, 32767));
        } else {
          L.thumbJPEGOffset = 0;
          L.thumbJPEGLength = 0;
        }
      }
    });
  } catch (...) {
    SKLog("Unexpected exception in GetNikonFuzzyPreview()");
  }
}

void FileInfo(NoteReader& r, const NoteEntry& e) {
  try {
    uint16_t n = 0;
    if (r.U16At(e.at + 8, &n) && n <= 9999) r.rec->imageNumber = n;
  } catch (...) {
    SKLog("Unexpected exception in ParseNikonFileInfoData()");
  }
}

// The capture block is read low byte first whatever r.be says, so the reader's own U32At would not
// do here.
uint32_t LE32(const uint8_t* p) { return EXIFGetULong(p, false); }

// A 22-byte header holds the signature at 0 and a length at 18, and the records follow. Each
// record has its tag at 0, its size at 18 and its data at 22. The size counts its own four bytes,
// so a record of size 6 carries 2 data bytes and the next one starts 24 bytes on.
void CaptureData(NoteReader& r, const NoteEntry& e) {
  try {
    const uint32_t count = e.count;
    // The header needs 22 bytes. The upper limits come before the allocation, so a damaged count
    // cannot ask for a huge buffer; an unknown file size (0) leaves just the 16 MiB limit.
    if (count < 22 || count > 16u * 1024 * 1024 || (r.fileSize > 0 && count > r.fileSize)) return;
    // One read of the whole block, bounded by the file; the walk then stays in memory.
    std::string block(count, '\0');
    if (!r.BytesAt(e.at, block.data(), count)) return;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(block.data());
    if (LE32(b) != 0x7A86A940u) return;
    const uint64_t length = LE32(b + 18);
    // The length counts from byte 18, so a block of 100 bytes allows at most 82. Signed 64-bit
    // arithmetic keeps the difference from wrapping.
    if (int64_t(count) - int64_t(length) - 18 < 0) return;
    const uint64_t end = std::min<uint64_t>(18 + length, count);
    uint64_t pos = 22;
    while (pos < end && pos + 22 <= count) {
      const uint32_t tag = LE32(b + pos);
      const uint32_t size = LE32(b + pos + 18);
      // A size below 4 cannot even cover its own field, so the rest of the block is given up.
      if (size < 4) break;
      if (tag == 0x76A43207u && size == 6 && pos + 24 <= count)
        r.local->captureRotation = static_cast<int16_t>(EXIFGetUShort(b + pos + 22, false));
      if (tag == 0x9EF5F6E0u && pos + 18 + size <= count && e.at + pos + 22 <= UINT32_MAX) {
        // Stored as a position in the file, not in the block, and with the room for data without
        // the size field: size 104 leaves a capacity of 100.
        r.local->captureIIMOffset = uint32_t(e.at + pos + 22);
        r.local->captureIIMCapacity = size - 4;
      }
      pos += 18ull + size;
    }
  } catch (...) {
    SKLog("Unexpected exception in ParseNikonCaptureData()");
  }
}

void ISOInfo(NoteReader& r, const NoteEntry& e) {
  KIVCameraSettings& c = r.rec->camera;
  // Only fills in for a missing speed or for 65535, the ceiling of a SHORT; a usable speed from an
  // earlier entry wins.
  if (c.isoSpeed != 0 && c.isoSpeed != 65535) return;
  uint8_t b[12];
  if (!r.BytesAt(e.at, b, 12)) return;
  // Twelve steps make one stop and 60 stands for ISO 100, so 72 gives 200. The exact powers miss
  // some customary figures: 52 computes to 63 and is stored as 64.
  uint32_t iso = static_cast<uint32_t>(100.0 * std::pow(2.0, b[0] / 12.0 - 5.0) + 0.5);
  if (iso == 63) iso = 64;
  else if (iso == 79) iso = 80;
  else if (iso == 72408) iso = 72000;
  else if (iso == 81275) iso = 81200;
  c.isoSpeed = iso;
  // The two cases use adjoining stretches of the text table: 81 to 100 for the first, 101 to 104
  // for the second. Other byte pairs leave the field alone.
  if (b[4] == 1 && b[5] >= 1 && b[5] <= 20) c.isoExpansion = MakerText(80 + b[5]);
  else if (b[4] == 2 && b[5] >= 1 && b[5] <= 4) c.isoExpansion = MakerText(100 + b[5]);
}

// The four rationals are shortest and longest focal length, then the aperture at each. Flags 6
// with 18, 70, 3.5 and 4.5 build "AF Zoom 18-70mm f/3.5-4.5G".
void Lens(NoteReader& r, const NoteEntry& e) {
  if (e.type != kEXIFTypeRational || e.count != 4) return;
  float v[4];
  for (uint32_t i = 0; i < 4; ++i)
    if (!r.Rational(e, i, &v[i])) return;
  const int flags = r.nikonLensFlags;
  std::string prefix = (flags & 1) ? "" : "AF ";
  // Replaces the prefix chosen above, so flags 14 (8 + 4 + 2) give "VR " together with "G IF-ED".
  if (flags & 8) prefix = "VR ";
  const char* suffix = flags == 2 ? "D" : flags == 6 ? "G" : flags == 14 ? "G IF-ED" : "";
  std::string f1, f2, a1, a2;
  EXIFFormatNumber(f1, v[0]);
  EXIFFormatNumber(f2, v[1]);
  EXIFFormatNumber(a1, v[2]);
  EXIFFormatNumber(a2, v[3]);
  std::string text;
  // Compares the formatted texts, not the floats, so two values that print alike count as one.
  if (f1 == f2) text = prefix + f1 + "mm f/" + a1 + suffix;
  else if (a1 == a2) text = prefix + "Zoom " + f1 + "-" + f2 + "mm f/" + a1 + suffix;
  else text = prefix + "Zoom " + f1 + "-" + f2 + "mm f/" + a1 + "-" + a2 + suffix;
  r.rec->camera.lensModel = text;
}

// b0 * b1 / b2 of the four value bytes, all signed.
bool FlashSteps(const NoteEntry& e, float* out) {
  // The sign matters: 0xFE, 1, 6 is -2 * 1 / 6, about -0.33, where an unsigned first byte would
  // give over 42.
  const int8_t b0 = int8_t(e.raw[8]), b1 = int8_t(e.raw[9]), b2 = int8_t(e.raw[10]);
  if (b2 == 0) return false;
  *out = float(b0) * float(b1) / float(b2);
  return true;
}

}  // namespace

// Called once per entry in directory order. Entries influence later ones through the reader (lens
// flags, pendingKind) and through record fields that already hold a value.
void NikonEntry(NoteReader& r, const NoteEntry& e) {
  KIVCameraSettings& c = r.rec->camera;
  std::string text;
  switch (e.tag) {
    case 2:
      if (e.type == kEXIFTypeShort && e.count == 2 && c.isoSpeed == 0) {
        uint32_t iso = e.value & 0xFFFF;
        if (iso == 0 || iso == 1) iso = e.value >> 16;
        if (iso > 7) c.isoSpeed = iso;
      }
      break;
    case 4: if (r.Trimmed(e, text)) c.cameraQuality = text; break;
    case 5: if (r.Trimmed(e, text)) c.whiteBalance = text; break;
    case 6: if (r.Trimmed(e, text)) c.sharpness = text; break;
    case 7: if (r.Trimmed(e, text)) c.focusMode = text; break;
    case 9:
      if (!r.Trimmed(e, text)) break;
      if (text.empty()) text = "Not Attached";
      else if (text == "NEW_TTL") text = "D-TTL";
      else if (text == "AA") text = "Auto Aperture";
      c.flashSetting = text;
      break;
    case 12:
      if (e.type == kEXIFTypeRational && e.count == 4 && r.model != "NIKON D1") {
        float w[3];
        bool ok = true;
        // Gathers all three levels first, so a failed read leaves the stored ones untouched.
        for (uint32_t i = 0; i < 3 && ok; ++i) ok = r.Rational(e, i, &w[i]);
        if (ok) std::copy(w, w + 3, r.local->whiteBalanceLevels);
      }
      break;
    case 17: Preview(r, e); break;
    case 18:
    case 23: {
      float v = 0;
      if (e.type != kEXIFTypeUndefined || e.count != 4 || !FlashSteps(e, &v)) break;
      // 9999 marks a compensation not set yet. Tags 18 and 23 add up in either order: -0.5 and 1
      // end as 0.5.
      if (c.flashCompensation != 9999) c.flashCompensation += v;
      else c.flashCompensation = v;
      break;
    }
    case 29:
    case 160:
      if (r.Trimmed(e, text)) r.SetSerial(text);
      break;
    case 30:
      if (e.type == kEXIFTypeShort && e.count == 1) {
        if (e.value == 1) r.pendingKind = 2;
        else if (e.value == 2) r.pendingKind = 3;
      }
      break;
    case 35: {
      uint8_t data[58];
      if (r.BytesAt(e.at, data, 58)) std::memcpy(r.local->pictureControlData, data, 58);
      break;
    }
    case 36:
      if (e.type == kEXIFTypeUndefined && e.count == 4) {
        const int16_t minutes = EXIFGetShort(e.raw + 8, r.be);
        r.SetTimeZone(minutes, e.raw[10] ? 1 : 0);
      }
      break;
    case 37: ISOInfo(r, e); break;
    case 129: if (r.Trimmed(e, text)) c.toneCompensation = text; break;
    case 131:
      if (e.type == kEXIFTypeByte && e.count == 1) r.nikonLensFlags = e.raw[8];
      break;
    case 132: Lens(r, e); break;
    case 141:
      if (!r.Trimmed(e, text)) break;
      c.colorMode = text;
      // A kind set by tag 30 takes precedence over this text, and a profileKind of 1 rules the
      // guess out altogether.
      if (r.rec->profileKind != 1 && r.pendingKind == 0)
        r.pendingKind = CompareCaseInsensitive(text, "MODE2") == 0 ? 3 : 2;
      break;
    case 167:
      if (e.type == kEXIFTypeLong && e.count == 1) r.rec->shutterCount = e.value;
      break;
    case 184: FileInfo(r, e); break;
    case 3585: CaptureData(r, e); break;
    default:
      break;
  }
}

}  // namespace makernotes
