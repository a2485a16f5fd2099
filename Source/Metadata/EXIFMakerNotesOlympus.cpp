// Olympus maker notes: camera settings, equipment and the embedded previews.
#include <algorithm>
#include <cmath>
#include <string>

#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Records/KIVImageInfo.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFMakerNotes.h"
#include "Metadata/EXIFMakerNotesInternal.h"

namespace makernotes {

namespace {

// Null for an unlisted code lets the caller keep the focus mode it already has.
const char* FocusText(uint32_t v) {
  switch (v) {
    case 0: return "Single AF";
    case 1: return "Sequential shooting AF";
    case 2: return "Continuous AF";
    case 3: return "Multi AF";
    case 5: return "Face detect";
    case 10: return "MF";
    default: return nullptr;
  }
}

const char* WhiteBalanceText(uint32_t v) {
  switch (v) {
    case 0: return "Auto";
    case 16: return "7500K (Fine weather with shade)";
    case 17: return "6000K (Cloudy)";
    case 18: return "5300K (Fine weather)";
    case 20: return "3000K (Tungsten)";
    case 21: case 48: return "3600K (Tungsten-like)";
    case 33: return "6600K (Daylight fluorescent)";
    case 34: return "4500K (Neutral white fluorescent)";
    case 35: return "4000K (Cool white fluorescent)";
    case 256: case 257: case 258: case 259: case 512: case 513: case 514: return "Custom WB";
    default: return nullptr;
  }
}

// Names the set bits from lowest to highest: 5 (bits 0 and 2) gives "On, Red-eye". Bits above the
// sixth add nothing, so 64 alone yields an empty text, not "Off".
std::string FlashText(uint32_t bits) {
  if (bits == 0) return "Off";
  static const char* const kNames[] = {"On", "Fill-in", "Red-eye", "Slow-sync", "Forced On",
                                       "2nd Curtain"};
  std::string out;
  for (int i = 0; i < 6; ++i) {
    if (!(bits & (1u << i))) continue;
    if (!out.empty()) out += ", ";
    out += kNames[i];
  }
  return out;
}

void CameraSettings(NoteReader& r, const NoteEntry& e) {
  try {
    KIVCameraSettings& c = r.rec->camera;
    KIVLocalImageInfoRec& L = *r.local;
    const uint64_t ref = r.reference;
    bool previewValid = false;
    // The thumbnail takes three entries in ascending order: 256 says whether it is valid, 257
    // gives its start, 258 its length. A 257 met before a non-zero 256 is passed over.
    r.Walk(ref + e.value, kEXIFMaxIFDEntriesForMakers, ref, [&](const NoteEntry& s) {
      int16_t v = 0;
      switch (s.tag) {
        case 256: previewValid = s.raw[8] != 0; break;
        case 257:
          if (previewValid && s.value) {
            L.thumbJPEGOffset = static_cast<uint32_t>(std::min<uint64_t>(ref + s.value, UINT32_MAX));
          }
          break;
        case 258: {
          int32_t w = 0, h = 0;
          if (!L.thumbJPEGOffset) break;
          // The start is trusted only once a frame header is found behind it; otherwise it is
          // withdrawn, so that no reader follows it to other data.
          if (r.JPEGSize(L.thumbJPEGOffset, &w, &h)) {
            L.thumbWidth = static_cast<int16_t>(std::min(w, 32767));
            L.thumbHeight = static_cast<int16_t>(std::min(h, 32767));
            L.thumbJPEGLength = s.value;
          } else {
            L.thumbJPEGOffset = 0;
          }
          break;
        }
        case 769:
          if (s.count == 1 || s.count == 2) {
            // With two elements only the low byte is the mode: 0x0102 is taken as 2, "Continuous
            // AF".
            const uint32_t mode = s.count == 1 ? s.value : (s.value & 0xFF);
            if (const char* t = FocusText(mode)) c.focusMode = t;
          }
          break;
        case 1024: c.flashSetting = FlashText(s.value); break;
        case 1025: {
          uint32_t n = 0, d = 0;
          // Both halves are fetched unsigned and then cast, which restores the sign: 0xFFFFFFFD
          // over 10 is -0.3. A zero denominator leaves the compensation unchanged.
          if (r.U32At(s.at, &n) && r.U32At(s.at + 4, &d) && d != 0)
            c.flashCompensation = float(int32_t(n)) / float(int32_t(d));
          break;
        }
        case 1280:
          if (const char* t = WhiteBalanceText(s.value)) c.whiteBalance = t;
          break;
        case 1286:
          if (r.Short(s, 0, &v) && v >= 0) c.sharpness = StringPrintf("%d", int(v));
          break;
        case 1287:
          // A profileKind of 1 is left standing; otherwise 1 maps to 3 and 0 to 2, and other
          // values change nothing.
          if (r.rec->profileKind != 1) {
            if (s.value == 1) r.rec->profileKind = 3;
            else if (s.value == 0) r.rec->profileKind = 2;
          }
          break;
        case 1539: {
          static const char* const kQuality[] = {"SQ", "HQ", "SHQ", "RAW"};
          // The stored quality counts from 1, so 1 is "SQ" and 4 is "RAW"; the range test keeps
          // the index inside the array.
          if (r.Short(s, 0, &v) && v >= 1 && v <= 4) c.cameraQuality = kQuality[v - 1];
          break;
        }
        default:
          break;
      }
    });
  } catch (...) {
    SKLog("Unexpected exception in GetOlympusCameraSettings()");
  }
}

void Equipment(NoteReader& r, const NoteEntry& e) {
  try {
    // The lens text needs four values from four entries, so they are collected here and joined
    // after the walk. Zero means not seen.
    float aperture[2] = {0, 0}, focal[2] = {0, 0};
    const uint64_t ref = r.reference;
    r.Walk(ref + e.value, kEXIFMaxIFDEntriesForMakers, ref, [&](const NoteEntry& s) {
      std::string text;
      const bool short1 = s.type == kEXIFTypeShort && s.count == 1;
      switch (s.tag) {
        case 257:
          if (s.type == kEXIFTypeASCII && r.Trimmed(s, text)) r.SetSerial(text);
          break;
        case 517: case 518:
          // The value is in 1/256 steps of a power of the square root of 2: 512 gives f/2, 1024
          // gives f/4.
          if (short1) aperture[s.tag - 517] = float(std::pow(std::sqrt(2.0), s.value / 256.0));
          break;
        case 519: case 520:
          if (short1) focal[s.tag - 519] = float(s.value);
          break;
        default:
          break;
      }
    });
    KIVCameraSettings& c = r.rec->camera;
    // Keeps a lens name found earlier and builds none from incomplete data. The serial number set
    // during the walk is unaffected.
    if (!c.lensModel.empty() || !focal[0] || !focal[1] || !aperture[0] || !aperture[1]) return;
    std::string f1, f2, a1, a2;
    EXIFFormatNumber(f1, focal[0]);
    EXIFFormatNumber(f2, focal[1]);
    EXIFFormatNumber(a1, aperture[0]);
    EXIFFormatNumber(a2, aperture[1]);
    if (focal[0] == focal[1]) c.lensModel = f1 + "mm f/" + a1;
    else if (aperture[0] != aperture[1]) c.lensModel = "Zoom " + f1 + "-" + f2 + "mm f/" + a1 + "-" + a2;
    else c.lensModel = "Zoom " + f1 + "-" + f2 + "mm f/" + a1;
  } catch (...) {
    SKLog("Unexpected exception in GetOlympusEquipment()");
  }
}

void LargePreview(NoteReader& r, const NoteEntry& e) {
  // More than 640 bytes also means that the data cannot sit inline in the entry, so e.at is the
  // real position of the image.
  if (e.type != kEXIFTypeUndefined || e.count < 641) return;
  int32_t w = 0, h = 0;
  // The limit on the position makes the 32-bit casts below lossless.
  if (e.at >= UINT32_MAX || !r.JPEGSize(e.at, &w, &h)) return;
  KIVLocalImageInfoRec& L = *r.local;
  // Outside a JPEG (a camera's TIFF) the note's small image is the file's only
  // thumbnail: it is offered as one, as it is named.
  if (!r.IsJPEGFile() && !L.thumbJPEGOffset && !L.thumbStripLength && std::max(w, h) <= 160) {
    L.thumbJPEGOffset = static_cast<uint32_t>(e.at);
    L.thumbJPEGLength = e.count;
    // No clamp is needed, as neither side exceeds 160 here.
    L.thumbWidth = static_cast<int16_t>(w);
    L.thumbHeight = static_cast<int16_t>(h);
    return;
  }
  // Reached for a JPEG file, for an image larger than 160 pixels, or when a thumbnail is already
  // known. It replaces whatever preview the record held.
  L.previewOffset = static_cast<uint32_t>(e.at);
  L.previewLength = e.count;
  L.previewJPEGWidth = w;
  L.previewJPEGHeight = h;
  L.previewFound = true;
}

}  // namespace

void OlympusEntry(NoteReader& r, const NoteEntry& e) {
  switch (e.tag) {
    case 8224: CameraSettings(r, e); break;
    case 8208: Equipment(r, e); break;
    case 256: LargePreview(r, e); break;
    case 4122: {
      // The old layout keeps the body's serial in the note itself.
      std::string text;
      // Fills in only when no serial number is known. The equipment directory's tag 257 has no
      // such test, so its number is set even after this one.
      if (e.type == kEXIFTypeASCII && r.rec->serialNumber.str().empty() && r.Trimmed(e, text)) r.SetSerial(text);
      break;
    }
    default: break;
  }
}

void OlympusCompactEntry(NoteReader& r, const NoteEntry& e) {
  if (e.tag == 256) LargePreview(r, e);
}

// Meant for after the walk, since it overrides a pendingKind set earlier. Models match by their
// beginning, so "E-20N" counts as "E-20".
void OlympusFinish(NoteReader& r) {
  if (!r.Has(kOldOlympus | kOlympusCompact)) return;
  for (const char* p : {"E-10", "E-20", "SP310", "SP320", "SP350", "SP500UZ"}) {
    if (StartsWith(r.model, p)) {
      r.pendingKind = 2;
      return;
    }
  }
}

}  // namespace makernotes
