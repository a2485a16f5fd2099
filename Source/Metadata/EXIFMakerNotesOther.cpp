// Maker notes of Panasonic, Fujifilm, Sigma, Samsung NX, Leica M, Pentax and Phase One.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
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

struct CodeText {
  uint32_t code;
  const char* text;
};

// A code missing from the table leaves the field as it was, so an unknown value does not erase a
// text set earlier. The table's length is deduced from the array, so rows can be added without
// touching the callers.
template <size_t N>
void SetCoded(std::string& field, uint32_t v, const CodeText (&table)[N]) {
  for (const auto& row : table)
    if (row.code == v) {
      field = row.text;
      return;
    }
}

}  // namespace

// Quality, white balance and focus come straight from the entry's value through the tables; 5 and
// 11 both read "Manual". The lens name is the one text entry and must be ASCII.
void PanasonicEntry(NoteReader& r, const NoteEntry& e) {
  static constexpr CodeText kQuality[] = {
      {2, "High"}, {3, "Normal"}, {6, "Very High"}, {7, "RAW"}, {9, "Motion Picture"}};
  static constexpr CodeText kWhiteBalance[] = {{1, "Auto"},    {2, "Daylight"}, {3, "Cloudy"},
                                               {4, "Halogen"}, {5, "Manual"},   {11, "Manual"},
                                               {8, "Flash"},   {10, "B&W"}};
  static constexpr CodeText kFocus[] = {
      {1, "Auto"}, {2, "Manual"}, {4, "Auto, Focus button"}, {5, "Auto, Continuous"}};
  KIVCameraSettings& c = r.rec->camera;
  std::string text;
  switch (e.tag) {
    case 1: SetCoded(c.cameraQuality, e.value, kQuality); break;
    case 3: SetCoded(c.whiteBalance, e.value, kWhiteBalance); break;
    case 7: SetCoded(c.focusMode, e.value, kFocus); break;
    case 81:
      if (e.type == kEXIFTypeASCII && r.Trimmed(e, text)) c.lensModel = text;
      break;
    default:
      break;
  }
}

namespace {

// Pentax lens types, the series and the number in it, each checked against
// exiftool's reading of a file carrying it. A number Pentax shares with other
// makers' lenses has no name here.
struct PentaxLens {
  uint8_t series, number;
  const char* name;
};
constexpr PentaxLens kPentaxLenses[] = {
    {3, 17, "smc PENTAX-FA SOFT 85mm F2.8"},
    {3, 19, "smc PENTAX-F 24-50mm F4"},
    {3, 20, "smc PENTAX-F 35-80mm F4-5.6"},
    {3, 21, "smc PENTAX-F 80-200mm F4.7-5.6"},
    {3, 22, "smc PENTAX-F FISH-EYE 17-28mm F3.5-4.5"},
    {4, 1, "smc PENTAX-FA SOFT 28mm F2.8"},
    {4, 2, "smc PENTAX-FA 80-320mm F4.5-5.6"},
    {4, 3, "smc PENTAX-FA 43mm F1.9 Limited"},
    {4, 6, "smc PENTAX-FA 35-80mm F4-5.6"},
    {4, 12, "smc PENTAX-FA 50mm F1.4"},
    {4, 15, "smc PENTAX-FA 28-105mm F4-5.6 [IF]"},
    {4, 20, "smc PENTAX-FA 28-80mm F3.5-5.6"},
    {4, 23, "smc PENTAX-FA 20-35mm F4 AL"},
    {4, 24, "smc PENTAX-FA 77mm F1.8 Limited"},
    {8, 242, "smc PENTAX-DA* 16-50mm F2.8 ED AL [IF] SDM"},
};

}  // namespace

// Series and number must both match, because numbers repeat across series: 20 is one lens in
// series 3 and another in series 4. Null means the lens has no name here.
const char* PentaxLensName(uint8_t series, uint8_t number) {
  for (const PentaxLens& l : kPentaxLenses)
    if (l.series == series && l.number == number) return l.name;
  return nullptr;
}

void PentaxEntry(NoteReader& r, const NoteEntry& e) {
  // The body's serial number, as text.
  if (e.tag == 0x0229) {
    std::string text;
    // Keeps a serial number found earlier and ignores a blank one.
    if (e.type == kEXIFTypeASCII && r.rec->serialNumber.str().empty() && r.Trimmed(e, text) && !text.empty())
      r.SetSerial(text);
    return;
  }
  // LensType: the series and the number, bytes (later bodies add more after them).
  if (e.tag != 0x003F || e.count < 2 || (e.type != kEXIFTypeByte && e.type != kEXIFTypeUndefined)) return;
  uint8_t id[2] = {};
  // Up to four bytes sit in the entry itself, at raw[8]; longer arrays lie at e.at. The count was
  // checked to be at least 2, so both bytes belong to the value.
  if (e.count <= 4) std::memcpy(id, e.raw + 8, 2);
  else if (!r.BytesAt(e.at, id, 2)) return;
  KIVCameraSettings& c = r.rec->camera;
  // Series in the high byte, number in the low: 8 and 242 give 8 * 256 + 242 = 2290. It is stored
  // even when the table has no name, and a lens name already present is kept.
  c.lensTypeNumber = uint16_t(id[0] << 8 | id[1]);
  if (const char* name = PentaxLensName(id[0], id[1]); name && c.lensModel.empty()) c.lensModel = name;
}

void FujifilmEntry(NoteReader& r, const NoteEntry& e) {
  static constexpr CodeText kSharpness[] = {{1, "Soft"},          {2, "Soft2"},
                                            {3, "Normal"},        {4, "Hard"},
                                            {5, "Hard2"},         {130, "Medium Soft"},
                                            {132, "Medium Hard"}, {32768, "Film Simulation"}};
  static constexpr CodeText kWhiteBalance[] = {{0, "Auto"},
                                               {256, "Daylight"},
                                               {512, "Cloudy"},
                                               {768, "Daylight Fluorescent"},
                                               {769, "Day White Fluorescent"},
                                               {770, "White Fluorescent"},
                                               {771, "Warm White Fluorescent"},
                                               {772, "Living Room Warm White Fluorescent"},
                                               {1024, "Incandescent"},
                                               {1280, "Flash"},
                                               {1536, "Underwater"},
                                               {3840, "Custom"},
                                               {3841, "Custom"},
                                               {3842, "Custom"},
                                               {3843, "Custom"},
                                               {3844, "Custom"},
                                               {4080, "Kelvin"}};
  static constexpr CodeText kContrast[] = {{0, "Normal"},     {128, "Medium High"},
                                           {256, "High"},     {384, "Medium Low"},
                                           {512, "Low"},      {32768, "Film Simulation"}};
  static constexpr CodeText kFocus[] = {{0, "Auto"}, {1, "Manual"}};
  KIVCameraSettings& c = r.rec->camera;
  std::string text;
  float f = 0;
  switch (e.tag) {
    case 16:
      if (e.type == kEXIFTypeASCII && r.Trimmed(e, text)) r.SetSerial(text);
      break;
    case 4097: SetCoded(c.sharpness, e.value, kSharpness); break;
    case 4098: SetCoded(c.whiteBalance, e.value, kWhiteBalance); break;
    case 4100: SetCoded(c.toneCompensation, e.value, kContrast); break;
    case 4113:
      // Values beyond three stops either way are taken as invalid and leave the compensation
      // unchanged.
      if (e.type == kEXIFTypeSRational && r.Rational(e, 0, &f) && f >= -3 && f <= 3)
        c.flashCompensation = f;
      break;
    case 4130: SetCoded(c.focusMode, e.value, kFocus); break;
    case 5176:
      // -1 marks an image number not set yet, so one from another source wins. The clamp keeps
      // large unsigned values from turning negative.
      if (r.rec->imageNumber == -1)
        r.rec->imageNumber = static_cast<int32_t>(std::min<uint32_t>(e.value, INT32_MAX));
      break;
    default:
      break;
  }
}

// Most settings are stored as text and copied without trimming. Lens and preview data are only
// gathered in the reader, because each is spread over several entries; SigmaFinish combines them.
void SigmaEntry(NoteReader& r, const NoteEntry& e) {
  KIVCameraSettings& c = r.rec->camera;
  std::string text;
  switch (e.tag) {
    case 2: if (r.Text(e, text)) r.SetSerial(text); break;
    case 5: if (r.Text(e, text)) c.focusMode = text; break;
    case 7: case 88: if (r.Text(e, text)) c.whiteBalance = text; break;
    case 13: if (r.Text(e, text)) c.toneCompensation = text; break;
    case 17: if (r.Text(e, text)) c.sharpness = text; break;
    case 22: if (r.Text(e, text)) c.cameraQuality = text; break;
    case 26: if (e.type == kEXIFTypeLong && e.count == 1) r.sigmaPreviewStart = e.value; break;
    case 27: if (e.type == kEXIFTypeLong && e.count == 1) r.sigmaPreviewLength = e.value; break;
    case 39: {
      uint32_t id = 0;
      // Accepts a decimal number with or without a leading "A", so "145" and "A145" both give 145.
      // The second pattern is tried only when the first finds no number.
      if (r.Text(e, text) && (std::sscanf(text.c_str(), "%" SCNu32, &id) == 1 ||
                              std::sscanf(text.c_str(), "A%" SCNu32, &id) == 1)) {
        r.sigmaLensID = id;
        // The record's field has 16 bits, so a larger number is held at 65535; sigmaLensID keeps
        // the full value for the lookup.
        c.lensTypeNumber = static_cast<uint16_t>(std::min<uint32_t>(id, UINT16_MAX));
      }
      break;
    }
    case 42:
    case 43: {
      float* dest = e.tag == 42 ? r.sigmaFocal : r.sigmaAperture;
      if (e.type != kEXIFTypeRational || e.count < 2) break;
      float a = 0, b = 0;
      // Both halves must be readable before either is stored, so the pair cannot mix old and new
      // values.
      if (r.Rational(e, 0, &a) && r.Rational(e, 1, &b)) dest[0] = a, dest[1] = b;
      break;
    }
    case 58:
    case 86: {
      float f = 0;
      // The compensation is text here, such as "-0.7"; a text that does not start with a number
      // changes nothing.
      if (r.Text(e, text) && std::sscanf(text.c_str(), "%f", &f) == 1) c.flashCompensation = f;
      break;
    }
    default:
      break;
  }
}

// Must run after the walk, when the gathered values are complete. The preview comes first because
// a note without a lens number returns early below.
void SigmaFinish(NoteReader& r) {
  if (r.sigmaPreviewStart && r.sigmaPreviewLength)
    OfferJPEGPreview(r, r.reference + r.sigmaPreviewStart, r.sigmaPreviewLength);
  static constexpr CodeText kLenses[] = {{16, "Sigma 18-50mm f/3.5-5.6 DC"},
                                         {100, "Sigma 24-70mm f/2.8 DG Macro"},
                                         {129, "Sigma 14mm f/2.8 EX Aspherical"},
                                         {131, "Sigma 17-70mm f/2.8-4.5 DC Macro"},
                                         {165, "Sigma 70-200mm f/2.8 EX"},
                                         {169, "Sigma 18-50mm f/2.8 EX DC"},
                                         {581, "Sigma 18-50mm f/2.8 EX DC Macro"},
                                         {583, "Sigma 17-50mm f/2.8 EX DC OS"},
                                         {1003, "Sigma 19mm f/2.8"},
                                         {1004, "Sigma 30mm f/2.8"},
                                         {1005, "Sigma 50mm f/2.8"},
                                         {8900, "Sigma 70-300mm f/4-5.6 DG OS"}};
  const uint32_t id = r.sigmaLensID;
  if (!id) return;
  std::string& lens = r.rec->camera.lensModel;
  // Several lenses share number 145, so the shortest focal length tells them apart: 18 selects the
  // 18-50mm and 24 falls through to the generic name.
  if (id == 145) {
    const float shortest = r.sigmaFocal[0];
    lens = shortest <= 15   ? "Sigma 15-30mm f/3.5-4.5 EX DG Aspherical"
           : shortest <= 18 ? "Sigma 18-50mm f/2.8 EX DG"
           : shortest <= 20 ? "Sigma 20-40mm f/2.8 EX DG"
                            : "Sigma Lens (145)";
    return;
  }
  // A name from this table replaces a lens name already in the record; the text composed further
  // down only fills an empty one.
  for (const auto& row : kLenses)
    if (row.code == id) {
      lens = row.text;
      return;
    }
  const float* f = r.sigmaFocal;
  const float* a = r.sigmaAperture;
  if (!lens.empty() || !f[0] || !f[1] || !a[0] || !a[1]) return;
  // Focal lengths are rounded to whole millimetres before they are compared, so 49.8 and 50.2 both
  // become 50 and print as one.
  const int f1 = int(std::lround(f[0])), f2 = int(std::lround(f[1]));
  std::string a1, a2;
  EXIFFormatNumber(a1, a[0]);
  EXIFFormatNumber(a2, a[1]);
  // 10, 20, 4 and 5.6 give "Sigma 10-20mm f/4-5.6"; 50, 50, 1.4 and 1.4 give "Sigma 50mm f/1.4".
  lens = "Sigma " + (f1 == f2 ? StringPrintf("%dmm ", f1) : StringPrintf("%d-%dmm ", f1, f2)) +
         "f/" + a1 + (a1 != a2 ? "-" + a2 : std::string());
}

void SamsungEntry(NoteReader& r, const NoteEntry& e) {
  if (e.tag != 53 || e.type != kEXIFTypeLong || e.count != 1) return;
  try {
    KIVLocalImageInfoRec& L = *r.local;
    const uint64_t ref = r.reference;
    // Expects a small directory of at most 10 entries; a larger count reads nothing. Tag 513 has
    // to come before 514, which needs the start it stores.
    r.Walk(ref + e.value, 10, ref, [&](const NoteEntry& s) {
      if (s.tag == 513) {
        L.previewOffset = static_cast<uint32_t>(std::min<uint64_t>(ref + s.value, UINT32_MAX));
        L.previewFound = true;
      } else if (s.tag == 514 && L.previewOffset) {
        int32_t w = 0, h = 0;
        if (r.JPEGSize(L.previewOffset, &w, &h)) {
          L.previewJPEGWidth = w;
          L.previewJPEGHeight = h;
          L.previewLength = s.value;
        } else {
          // The preview was announced at 513 before its data was looked at; without a JPEG frame
          // header both marks are taken back.
          L.previewOffset = 0;
          L.previewFound = false;
        }
      }
    });
  } catch (...) {
    SKLog("Unexpected exception in GetSamsungLargeThumbnail()");
  }
}

void LeicaEntry(NoteReader& r, const NoteEntry& e) {
  std::string text;
  if (e.tag == 768 && e.type == kEXIFTypeUndefined) {
    // Counts from the TIFF header, not from r.reference as the other makers' previews here do.
    const uint64_t pos = r.base + e.value;
    int32_t w = 0, h = 0;
    if (pos >= UINT32_MAX || !r.JPEGSize(pos, &w, &h)) return;
    KIVLocalImageInfoRec& L = *r.local;
    L.thumbJPEGOffset = static_cast<uint32_t>(pos);
    // The entry is an array of bytes holding the JPEG itself, so its count is the length.
    L.thumbJPEGLength = e.count;
    L.thumbWidth = static_cast<int16_t>(std::min(w, 32767));
    L.thumbHeight = static_cast<int16_t>(std::min(h, 32767));
  } else if (e.tag == 771 && e.type == kEXIFTypeASCII && r.Trimmed(e, text)) {
    r.rec->camera.lensModel = text;
  }
}

// The directory's offset stands at byte 8 and counts from the block, as do the text offsets in its
// entries. With the block at 1000 and an offset of 500, the count is at 1500, the first 16-byte
// entry at 1508 and the second at 1524.
void ParsePhaseOne(NoteReader& r, uint64_t block) {
  uint8_t magic[8];
  if (!r.BytesAt(block, magic, 8) || std::memcmp(magic, "IIIICwaR", 8) != 0) return;
  uint32_t d = 0, count = 0;
  if (!r.U32At(block + 8, &d) || d < 8 || int64_t(d) > r.fileSize) return;
  // The bounds on the count limit the loop; a number outside 2 to 100 is taken as no directory.
  if (!r.U32At(block + d, &count) || count < 2 || count > 100) return;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t f[4];
    const uint64_t at = block + d + 8 + 16ull * i;
    // The four words are tag, type, length and value. A failed read ends the parse, but what
    // earlier entries supplied stays in the record.
    for (int k = 0; k < 4; ++k)
      if (!r.U32At(at + 4ull * k, &f[k])) return;
    if (f[0] == 275 && f[1] == 4) {
      // The fourth word is the number itself here, while for tag 258 it is the offset of the text.
      r.rec->imageNumber = static_cast<int32_t>(std::min<uint32_t>(f[3], INT32_MAX));
    } else if (f[0] == 258 && f[1] == 1 && f[2] > 0 && f[2] <= 256) {
      std::string text(f[2], '\0');
      // An unreadable text costs only this entry; the loop goes on with the next.
      if (!r.BytesAt(block + f[3], text.data(), f[2])) continue;
      // Cuts at the first zero and tolerates a text that fills its whole length without one. This
      // precedes the trimming, so blanks before the zero are at the end and can be removed.
      text.resize(strnlen(text.c_str(), text.size()));
      TrimString(text);
      r.SetSerial(text);
    }
  }
}

}  // namespace makernotes
