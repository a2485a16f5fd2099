// Canon maker notes: the old, 1D, new and PowerShot tables and the lens table.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "Foundation/StringUtils.h"
#include "Records/KIVImageInfo.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFMakerNotes.h"
#include "Metadata/EXIFMakerNotesInternal.h"

namespace {

// Turns the entries of a Canon maker note into fields of the image record, with a sorted table
// that gives lens numbers their names. CanonEntry takes one entry at a time, picks a handler by
// tag, and the handler reads single elements or bytes through the NoteReader. Which elements
// count, and what their values mean, depends on the table kind the reader already holds. Handlers
// also pass state to later ones through the reader and the record, so the ISO, white balance and
// lens results rely on entries arriving in ascending tag order.
struct LensRow {
  uint16_t type;
  const char* name;
};

// The cameras' own lens-type numbering; several numbers share a name.
constexpr LensRow kCanonLenses[] = {
    {1, "Canon EF 50mm f/1.8"},
    {2, "Canon EF 28mm f/2.8"},
    {3, "Canon EF 135mm f/2.8 Soft"},
    {4, "Canon EF 35-105mm f/3.5-4.5"},
    {5, "Canon EF 35-70mm f/3.5-4.5"},
    {6, "Canon EF 28-70mm f/3.5-4.5"},
    {7, "Canon EF 100-300mm f/5.6L"},
    {8, "Canon EF 100-300mm f/5.6"},
    {9, "Canon EF 70-210mm f/4"},
    {10, "Canon EF 50mm f/2.5 Macro"},
    {11, "Canon EF 35mm f/2"},
    {13, "Canon EF 15mm f/2.8 Fisheye"},
    {14, "Canon EF 50-200mm f/3.5-4.5L"},
    {15, "Canon EF 50-200mm f/3.5-4.5"},
    {16, "Canon EF 35-135mm f/3.5-4.5"},
    {17, "Canon EF 35-70mm f/3.5-4.5A"},
    {18, "Canon EF 28-70mm f/3.5-4.5"},
    {20, "Canon EF 100-200mm f/4.5A"},
    {21, "Canon EF 80-200mm f/2.8L"},
    {22, "Canon EF 20-35mm f/2.8L"},
    {23, "Canon EF 35-105mm f/3.5-4.5"},
    {24, "Canon EF 35-80mm f/4-5.6 Power Zoom"},
    {25, "Canon EF 35-80mm f/4-5.6 Power Zoom"},
    {26, "Canon EF 100mm f/2.8 Macro"},
    {27, "Canon EF 35-80mm f/4-5.6"},
    {28, "Canon EF 80-200mm f/4.5-5.6"},
    {29, "Canon EF 50mm f/1.8 II"},
    {30, "Canon EF 35-105mm f/4.5-5.6"},
    {31, "Canon EF 75-300mm f/4-5.6"},
    {32, "Canon EF 24mm f/2.8"},
    {33, "Voigtlander or Carl Zeiss Lens"},
    {35, "Canon EF 35-80mm f/4-5.6"},
    {36, "Canon EF 38-76mm f/4.5-5.6"},
    {37, "Canon EF 35-80mm f/4-5.6"},
    {38, "Canon EF 80-200mm f/4.5-5.6 II"},
    {39, "Canon EF 75-300mm f/4-5.6"},
    {40, "Canon EF 28-80mm f/3.5-5.6"},
    {41, "Canon EF 28-90mm f/4-5.6"},
    {42, "Canon EF 28-200mm f/3.5-5.6"},
    {43, "Canon EF 28-105mm f/4-5.6"},
    {44, "Canon EF 90-300mm f/4.5-5.6"},
    {45, "Canon EF-S 18-55mm f/3.5-5.6 [II]"},
    {46, "Canon EF 28-90mm f/4-5.6"},
    {48, "Canon EF-S 18-55mm f/3.5-5.6 IS"},
    {49, "Canon EF-S 55-250mm f/4-5.6 IS"},
    {50, "Canon EF-S 18-200mm f/3.5-5.6 IS"},
    {51, "Canon EF-S 18-135mm f/3.5-5.6 IS"},
    {52, "Canon EF-S 18-55mm f/3.5-5.6 IS II"},
    {53, "Canon EF-S 18-55mm f/3.5-5.6 III"},
    {54, "Canon EF-S 55-250mm f/4-5.6 IS II"},
    {94, "Canon TS-E 17mm f/4L"},
    {95, "Canon TS-E 24mm f/3.5L II"},
    {124, "Canon MP-E 65mm f/2.8 1-5x Macro Photo"},
    {125, "Canon TS-E 24mm f/3.5L"},
    {126, "Canon TS-E 45mm f/2.8"},
    {127, "Canon TS-E 90mm f/2.8"},
    {129, "Canon EF 300mm f/2.8L USM"},
    {130, "Canon EF 50mm f/1.0L USM"},
    {131, "Canon EF 28-80mm f/2.8-4L USM"},
    {132, "Canon EF 1200mm f/5.6L USM"},
    {134, "Canon EF 600mm f/4L IS USM"},
    {135, "Canon EF 200mm f/1.8L USM"},
    {136, "Canon EF 300mm f/2.8L USM"},
    {137, "Canon EF 85mm f/1.2L USM"},
    {138, "Canon EF 28-80mm f/2.8-4L"},
    {139, "Canon EF 400mm f/2.8L USM"},
    {140, "Canon EF 500mm f/4.5L USM"},
    {141, "Canon EF 500mm f/4.5L USM"},
    {142, "Canon EF 300mm f/2.8L IS USM"},
    {143, "Canon EF 500mm f/4L IS USM"},
    {144, "Canon EF 35-135mm f/4-5.6 USM"},
    {145, "Canon EF 100-300mm f/4.5-5.6 USM"},
    {146, "Canon EF 70-210mm f/3.5-4.5 USM"},
    {147, "Canon EF 35-135mm f/4-5.6 USM"},
    {148, "Canon EF 28-80mm f/3.5-5.6 USM"},
    {149, "Canon EF 100mm f/2 USM"},
    {150, "Canon EF 14mm f/2.8L USM"},
    {151, "Canon EF 200mm f/2.8L USM"},
    {152, "Canon EF 300mm f/4L IS USM"},
    {153, "Canon EF 35-350mm f/3.5-5.6L USM"},
    {154, "Canon EF 20mm f/2.8 USM"},
    {155, "Canon EF 85mm f/1.8 USM"},
    {156, "Canon EF 28-105mm f/3.5-4.5 USM"},
    {160, "Canon EF 20-35mm f/3.5-4.5 USM"},
    {161, "Canon EF 28-70mm f/2.8L USM"},
    {162, "Canon EF 200mm f/2.8L USM"},
    {163, "Canon EF 300mm f/4L"},
    {164, "Canon EF 400mm f/5.6L"},
    {165, "Canon EF 70-200mm f/2.8L USM"},
    {166, "Canon EF 70-200mm f/2.8L USM + 1.4x"},
    {167, "Canon EF 70-200mm f/2.8L USM + 2x"},
    {168, "Canon EF 28mm f/1.8 USM"},
    {169, "Canon EF 17-35mm f/2.8L USM"},
    {170, "Canon EF 200mm f/2.8L II USM"},
    {171, "Canon EF 300mm f/4L USM"},
    {172, "Canon EF 400mm f/5.6L USM"},
    {173, "Canon EF 180mm Macro f/3.5L USM"},
    {174, "Canon EF 135mm f/2L USM"},
    {175, "Canon EF 400mm f/2.8L USM"},
    {176, "Canon EF 24-85mm f/3.5-4.5 USM"},
    {177, "Canon EF 300mm f/4L IS USM"},
    {178, "Canon EF 28-135mm f/3.5-5.6 IS"},
    {179, "Canon EF 24mm f/1.4L USM"},
    {180, "Canon EF 35mm f/1.4L USM"},
    {181, "Canon EF 100-400mm f/4.5-5.6L IS USM + 1.4x"},
    {182, "Canon EF 100-400mm f/4.5-5.6L IS USM + 2x"},
    {183, "Canon EF 100-400mm f/4.5-5.6L IS USM"},
    {184, "Canon EF 400mm f/2.8L USM + 2x"},
    {185, "Canon EF 600mm f/4L IS USM"},
    {186, "Canon EF 70-200mm f/4L USM"},
    {187, "Canon EF 70-200mm f/4L USM + 1.4x"},
    {188, "Canon EF 70-200mm f/4L USM + 2x"},
    {189, "Canon EF 70-200mm f/4L USM + 2.8x"},
    {190, "Canon EF 100mm f/2.8 Macro USM"},
    {191, "Canon EF 400mm f/4 DO IS"},
    {193, "Canon EF 35-80mm f/4-5.6 USM"},
    {194, "Canon EF 80-200mm f/4.5-5.6 USM"},
    {195, "Canon EF 35-105mm f/4.5-5.6 USM"},
    {196, "Canon EF 75-300mm f/4-5.6 USM"},
    {197, "Canon EF 75-300mm f/4-5.6 IS USM"},
    {198, "Canon EF 50mm f/1.4 USM"},
    {199, "Canon EF 28-80mm f/3.5-5.6 USM"},
    {200, "Canon EF 75-300mm f/4-5.6 USM"},
    {201, "Canon EF 28-80mm f/3.5-5.6 USM"},
    {202, "Canon EF 28-80mm f/3.5-5.6 USM IV"},
    {208, "Canon EF 22-55mm f/4-5.6 USM"},
    {209, "Canon EF 55-200mm f/4.5-5.6"},
    {210, "Canon EF 28-90mm f/4-5.6 USM"},
    {211, "Canon EF 28-200mm f/3.5-5.6 USM"},
    {212, "Canon EF 28-105mm f/4-5.6 USM"},
    {213, "Canon EF 90-300mm f/4.5-5.6 USM"},
    {214, "Canon EF-S 18-55mm f/3.5-5.6 USM"},
    {215, "Canon EF 55-200mm f/4.5-5.6 II USM"},
    {224, "Canon EF 70-200mm f/2.8L IS USM"},
    {225, "Canon EF 70-200mm f/2.8L IS USM + 1.4x"},
    {226, "Canon EF 70-200mm f/2.8L IS USM + 2x"},
    {227, "Canon EF 70-200mm f/2.8L IS USM + 2.8x"},
    {228, "Canon EF 28-105mm f/3.5-4.5 USM"},
    {229, "Canon EF 16-35mm f/2.8L USM"},
    {230, "Canon EF 24-70mm f/2.8L USM"},
    {231, "Canon EF 17-40mm f/4L USM"},
    {232, "Canon EF 70-300mm f/4.5-5.6 DO IS USM"},
    {233, "Canon EF 28-300mm f/3.5-5.6L IS USM"},
    {234, "Canon EF-S 17-85mm f/4-5.6 IS USM"},
    {235, "Canon EF-S 10-22mm f/3.5-4.5 USM"},
    {236, "Canon EF-S 60mm f/2.8 Macro USM"},
    {237, "Canon EF 24-105mm f/4L IS USM"},
    {238, "Canon EF 70-300mm f/4-5.6 IS USM"},
    {239, "Canon EF 85mm f/1.2L II USM"},
    {240, "Canon EF-S 17-55mm f/2.8 IS USM"},
    {241, "Canon EF 50mm f/1.2L USM"},
    {242, "Canon EF 70-200mm f/4L IS USM"},
    {243, "Canon EF 70-200mm f/4L IS USM + 1.4x"},
    {244, "Canon EF 70-200mm f/4L IS USM + 2x"},
    {245, "Canon EF 70-200mm f/4L IS USM + 2.8x"},
    {246, "Canon EF 16-35mm f/2.8L II USM"},
    {247, "Canon EF 14mm f/2.8L II USM"},
    {248, "Canon EF 200mm f/2L IS USM"},
    {249, "Canon EF 800mm f/5.6L IS USM"},
    {250, "Canon EF 24mm f/1.4L II USM"},
    {251, "Canon EF 70-200mm f/2.8L IS II USM"},
    {252, "Canon EF 70-200mm f/2.8L IS II USM + 1.4x"},
    {253, "Canon EF 70-200mm f/2.8L IS II USM + 2x"},
    {254, "Canon EF 100mm f/2.8L Macro IS USM"},
    {488, "Canon EF-S 15-85mm f/3.5-5.6 IS USM"},
    {489, "Canon EF 70-300mm f/4-5.6L IS USM"},
    {490, "Canon EF 8-15mm f/4L Fisheye USM"},
    {491, "Canon EF 300mm f/2.8L IS II USM"},
    {492, "Canon EF 400mm f/2.8L IS II USM"},
    {493, "Canon EF 500mm f/4L IS II USM"},
    {494, "Canon EF 600mm f/4L IS II USM"},
    {495, "Canon EF 24-70mm f/2.8L II USM"},
    {496, "Canon EF 200-400mm f/4L IS USM"},
    {502, "Canon EF 28mm f/2.8 IS USM"},
    {503, "Canon EF 24mm f/2.8 IS USM"},
    {504, "Canon EF 24-70mm f/4L IS USM"},
    {505, "Canon EF 35mm f/2 IS USM"},
    {4142, "Canon EF-S 18-135mm f/3.5-5.6 IS STM"},
    {4143, "Canon EF-M 18-55mm f/3.5-5.6 IS STM"},
    {4144, "Canon EF 40mm f/2.8 STM"},
    {4145, "Canon EF-M 22mm f/2 STM"},
    {4146, "Canon EF-S 18-55mm f/3.5-5.6 IS STM"},
    {4147, "Canon EF-M 11-22mm f/4-5.6 IS STM"},
};
// Catches a row lost or added by accident, so the number changes together with the table. It does
// not check the order: a new row has to go in by ascending type, or the search in CanonLensName
// can miss it and its neighbours.
static_assert(sizeof(kCanonLenses) / sizeof(kCanonLenses[0]) == 183);

}  // namespace

// Names are string literals, so the returned pointer stays valid for the whole run and must not be
// freed.
const char* CanonLensName(uint16_t lensType) {
  // The rows are sorted; the table is small enough for a binary search by hand.
  size_t lo = 0, hi = sizeof(kCanonLenses) / sizeof(kCanonLenses[0]);
  // A matching row, if there is one, lies in [lo, hi). With 183 rows the first probe is row 91;
  // each pass drops at least the probed row, so the loop ends.
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (kCanonLenses[mid].type == lensType) return kCanonLenses[mid].name;
    // The probed row was just compared, so both branches leave it out: lo steps past it, and hi is
    // exclusive.
    if (kCanonLenses[mid].type < lensType) lo = mid + 1;
    else hi = mid;
  }
  // Numbers in the gaps of the table, such as 0, 12 or 255, end here.
  return nullptr;
}

// Callers may pass a number straight from the note, as a null record and an unlisted number both
// do nothing.
void CanonSetLensName(KIVImageInfoRec* record, uint16_t lensType) {
  if (!record) return;
  if (const char* name = CanonLensName(lensType)) record->camera.lensModel = name;
}

namespace makernotes {

namespace {

std::string Decimal(long v) { return StringPrintf("%ld", v); }

// Callers form the index as a base plus the camera's value, so the order of the shared text list
// is part of the decoding: moving a text there changes what is reported here. An index without a
// text keeps the field's earlier value.
void SetText(std::string& field, int index) {
  if (const char* t = MakerText(index)) field = t;
}

// Tag 1 is an array of 16-bit values addressed by index. Each setting is read on its own, and one
// that can't be read or is out of range leaves its field as it was.
void CameraSettings(NoteReader& r, const NoteEntry& e) {
  if (e.type != kEXIFTypeShort) return;
  KIVCameraSettings& c = r.rec->camera;
  const Table t = r.table;
  int16_t v = 0;
  // Element 20 decides; only when it is 0 does element 11 give the program. The two text ranges
  // adjoin: element 11 values 0 to 11 map to texts 9 to 20, element 20 values 1 to 7 to texts 21
  // to 27.
  if (r.Short(e, 20, &v)) {
    int16_t easy = 0;
    if (v == 0 && r.Short(e, 11, &easy) && easy >= 0 && easy <= 11)
      SetText(c.exposureProgramName, 9 + easy);
    else if (v >= 1 && v <= 7)
      SetText(c.exposureProgramName, 20 + v);
  }
  // The value is signed, so the test drops 0 as well as 0xFFFF, which reads as -1.
  if (t != Table::kPowerShot && r.Short(e, 22, &v) && v > 0) {
    // The new table sets just the name from this number, while the old and 1D tables keep the
    // number too.
    if (t != Table::kNewCanon) c.lensTypeNumber = static_cast<uint16_t>(v);
    CanonSetLensName(r.rec, static_cast<uint16_t>(v));
  }
  // Values 1 to 5 map to texts 28 to 32; the 1D table stops at 4.
  const int maxQuality = t == Table::kCanon1D ? 4 : 5;
  if (r.Short(e, 3, &v) && v >= 1 && v <= maxQuality) SetText(c.cameraQuality, 27 + v);
  if (r.Short(e, 7, &v)) {
    // Values 0 to 6 map to texts 33 to 39, for the 1D table only 0 to 3. The new table has two
    // further values outside that run, 16 and 256, handled by name below.
    const int maxFocus = t == Table::kCanon1D ? 3 : 6;
    if (v >= 0 && v <= maxFocus) SetText(c.focusMode, 33 + v);
    else if (t == Table::kNewCanon && v == 256) c.focusMode = "AF + MF";
    else if (t == Table::kNewCanon && v == 16) c.focusMode = "Pan";
  }
  // The elements below are not read for the 1D table; its sharpness comes from ProcessingInfo
  // instead.
  if (t == Table::kCanon1D) return;
  if (r.Short(e, 13, &v)) {
    // The old table has words for -1 to 1 (texts 40 to 42). Its -2 and 2 fall through to the
    // second branch and are stored as plain numbers, as for the other tables.
    if (t == Table::kOldCanon && v >= -1 && v <= 1) SetText(c.toneCompensation, 41 + v);
    else if (v >= -2 && v <= 2) c.toneCompensation = Decimal(v);
  }
  if (r.Short(e, 15, &v)) {
    if (t == Table::kNewCanon) {
      if (v >= -2 && v <= 2) c.sharpness = Decimal(v);
    } else if (v >= -1 && v <= 1) {
      // Here -2 and 2 are not accepted, unlike in the new table, and leave the sharpness
      // unchanged.
      SetText(c.sharpness, 41 + v);
    }
  }
  // The camera's ISO: a code of the setting, or the number itself under the 0x4000
  // flag; the EXIF's own ISO, read before the note, goes first.
  if (t != Table::kNewCanon && r.Short(e, 16, &v) && c.isoSpeed == 0) {
    static const uint32_t kISO[] = {50, 100, 200, 400, 800, 1600};
    const uint16_t code = uint16_t(v);
    // 0x7FFF also has the 0x4000 bit, so it must be ruled out first or it would read as ISO 16383.
    // For example 0x4190 gives 0x190 = 400, and code 18 gives kISO[2] = 200. Codes 14 and 15 carry
    // no number: isoSpeed stays 0, which lets ShotInfo work one out later.
    if (code != 0x7FFF && (code & 0x4000) && (code & 0x3FFF)) c.isoSpeed = code & 0x3FFF;
    else if (code >= 16 && code <= 21) c.isoSpeed = kISO[code - 16];
    else if (code == 14 || code == 15) c.makerISOFlag = true;
  }
}

// Tag 4, again an array of 16-bit values. It has to follow tag 1: the ISO computed here is a
// fallback, and if it came first its non-zero result would keep CameraSettings from storing the
// ISO of the settings.
void ShotInfo(NoteReader& r, const NoteEntry& e) {
  if (e.type != kEXIFTypeShort) return;
  KIVCameraSettings& c = r.rec->camera;
  const Table t = r.table;
  if (t == Table::kCanon1D && e.count < 27) return;
  int16_t v = 0;
  // Without a number from the settings (the camera chose it), the ISO is the base
  // ISO times the automatic factor, both stored as APEX-like steps of 1/32.
  int16_t autoSteps = 0, baseSteps = 0;
  // A base of 0 counts as no value, while 0 automatic steps is valid and means a factor of 1.
  if ((t == Table::kOldCanon || t == Table::kPowerShot) && c.isoSpeed == 0 && r.Short(e, 1, &autoSteps) &&
      r.Short(e, 2, &baseSteps) && baseSteps != 0) {
    // With base 160 and automatic 0 this is 2^5 * 100 / 32 = 100; automatic 32 is one full step
    // more and gives 200.
    const double iso = std::exp2(baseSteps / 32.0) * 100.0 / 32.0 * std::exp2(autoSteps / 32.0);
    // The range test comes before the rounding and the cast, since extreme 16-bit steps give
    // values far too large for the integer, even infinity.
    if (iso >= 1 && iso <= 409600) c.isoSpeed = static_cast<uint32_t>(std::lround(iso));
  }
  if (r.Short(e, 7, &v)) {
    if (t == Table::kOldCanon) {
      // The old table's values 0 to 6 use texts 43 to 49; the other tables have their own list, 0
      // to 12 at texts 56 to 68.
      if (v >= 0 && v <= 6) SetText(c.whiteBalance, 43 + v);
    } else if (v >= 0 && v <= 12) {
      SetText(c.whiteBalance, 56 + v);
      // Value 9 means that the white balance is a colour temperature, whose number sits in tag
      // 160. The flag tells ProcessingInfo to replace the text set here.
      r.canonColorTemperature = v == 9;
    }
  }
  // Compensation is in steps of 1/32, so 16 is 0.5 and -32 is -1.0. Outside the old table, element
  // 13 must be non-zero before element 15 is believed; otherwise the field stays unset by this
  // entry.
  int16_t guide = 0, comp = 0;
  if (t == Table::kOldCanon) {
    if (r.Short(e, 15, &comp)) c.flashCompensation = float(comp) / 32.0f;
  } else if (r.Short(e, 13, &guide) && guide != 0 && r.Short(e, 15, &comp)) {
    c.flashCompensation = float(comp) / 32.0f;
  }
}

// The same 32-bit number is printed differently for each table, so the text form depends on
// r.table being right.
void Serial(NoteReader& r, const NoteEntry& e) {
  if (e.type != kEXIFTypeLong || e.count != 1) return;
  const uint32_t v = e.value;
  if (r.table == Table::kOldCanon) {
    // The upper half is printed as four hex digits and the lower as five decimal ones, if no hex
    // digit of the lower half is above 9. So 0x12345678 gives "1234" and "22136", joined as
    // 123422136, while 0x1234000A is printed whole as 305397770.
    const uint32_t low = v & 0xFFFF;
    bool decimalDigits = true;
    for (int shift = 0; shift < 16; shift += 4)
      if (((low >> shift) & 0xF) > 9) decimalDigits = false;
    r.SetSerial(decimalDigits ? StringPrintf("%04" PRIx32 "%05" PRIu32, v >> 16, low)
                              : StringPrintf("%" PRIu32, v));
  } else if (r.table == Table::kPowerShot) {
    // This table's number is signed: 0xFFFFFFFF prints as -1 here and as 4294967295 in the branch
    // below.
    r.SetSerial(StringPrintf("%" PRId32, int32_t(v)));
  } else {
    r.SetSerial(StringPrintf("%" PRIu32, v));
  }
}

// Tag 13 is an untyped block whose layout depends on table and model, so fixed byte offsets are
// used only after the block's size has been checked.
void CameraInfo(NoteReader& r, const NoteEntry& e) {
  if (e.type != kEXIFTypeUndefined) return;
  uint8_t b = 0;
  if (r.table == Table::kCanon1D) {
    // The lens type is a single byte here, so only numbers 1 to 255 can be named this way; 0 means
    // none.
    if (e.count >= 256 && r.BytesAt(e.at + 13, &b, 1) && b != 0) CanonSetLensName(r.rec, b);
    return;
  }
  if (e.count < 1024 || (r.table != Table::kNewCanon && r.table != Table::kPowerShot)) return;
  if (r.table == Table::kNewCanon) {
    uint64_t at = 0;
    // Just these models have a known place for the counter, and it differs between them.
    if (r.model == "Canon EOS 40D") at = 307;
    else if (r.model == "Canon EOS-1D Mark III" || r.model == "Canon EOS-1Ds Mark III") at = 370;
    if (at) {
      uint32_t n = 0;
      // The stored number is one less than the reported count: 4999 becomes 5000. Leaving out
      // UINT32_MAX keeps the addition from wrapping to 0, and a count already in the record is
      // kept.
      if (r.U32At(e.at + at, &n) && n != 0 && n != UINT32_MAX && r.rec->shutterCount == 0)
        r.rec->shutterCount = n + 1;
      // These models leave here even without a usable counter, so byte 114 is not taken as their
      // sharpness.
      return;
    }
  }
  // For the remaining new and PowerShot models, a value of 0 to 5 replaces the sharpness that tag
  // 1 may have set.
  if (r.BytesAt(e.at + 114, &b, 1) && b <= 5) r.rec->camera.sharpness = Decimal(b);
}

// The match is exact, including case, so a body sold under several names needs each of them in the
// list.
bool ModelIn(const std::string& model, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (model == n) return true;
  return false;
}

// Tag 147 packs its counter into 32 bits that start two bytes into the data. The 1D table stores
// it plainly; in the new table the bit layout depends on the model. Zero counts as absent.
void FileInfo(NoteReader& r, const NoteEntry& e) {
  uint32_t f = 0;
  if (!r.U32At(e.at + 2, &f) || f == 0) return;
  if (r.table == Table::kCanon1D) {
    r.rec->shutterCount = f;
    return;
  }
  if (r.table != Table::kNewCanon) return;
  const std::string& m = r.model;
  uint32_t d = 0, n = 0;
  if (ModelIn(m, {"Canon EOS 20D", "Canon EOS 20Da", "Canon EOS DIGITAL REBEL XT",
                  "Canon EOS 350D DIGITAL", "Canon EOS Kiss Digital N"})) {
    // d is bits 6 to 15, and n joins the low six bits, as its high part, with bits 16 to 23. For f
    // = 0x00D21904, d = 0x1904 / 64 = 100 and n = 4 * 256 + 210 = 1234.
    d = (f & 65535) / 64;
    n = ((f & 63) << 8) | ((f >> 16) & 255);
  } else if (ModelIn(m, {"Canon EOS 30D", "Canon EOS DIGITAL REBEL XTi", "Canon EOS 400D DIGITAL",
                         "Canon EOS Kiss Digital X"})) {
    // Only the low bits of d are kept in the file, so the smallest multiple of 64 that brings it
    // to at least 100 is added back. For f = 0x0020944D, dp = 37, step = 126 is cut to 64 and d =
    // 101; a dp of 100 or more stays as it is.
    const uint32_t dp = (f >> 10) & 1023;
    const uint32_t step = (100 < dp ? dp + 63 : 163) - dp;
    d = dp + (step & ~63u);
    // The low ten bits of f are the upper part of n and bits 20 to 23 its last four: 0x0020944D
    // gives 77 * 16 + 2 = 1234.
    n = ((f << 4) & 16368) | ((f >> 20) & 15);
  } else {
    // Other models store the two 16-bit halves swapped: 0x30390000 becomes 0x3039 = 12345. The
    // three listed here get their count from CameraInfo, which must not be overwritten.
    if (!ModelIn(m, {"Canon EOS 40D", "Canon EOS-1D Mark III", "Canon EOS-1Ds Mark III"}))
      r.rec->shutterCount = (f << 16) | (f >> 16);
    return;
  }
  // d and n are joined in decimal, so d = 100 and n = 1234 give 1001234, with n alone as the image
  // number.
  r.rec->shutterCount = d * 10000 + n;
  r.rec->imageNumber = static_cast<int32_t>(n);
}

// Tag 160 needs ShotInfo to have run first, because the colour-temperature flag is set there.
void ProcessingInfo(NoteReader& r, const NoteEntry& e) {
  if (e.type != kEXIFTypeShort || e.count < 12) return;
  KIVCameraSettings& c = r.rec->camera;
  int16_t v = 0;
  // Replaces the general white balance text with the number itself, such as "5200K".
  if (r.canonColorTemperature && r.Short(e, 9, &v)) c.whiteBalance = StringPrintf("%ldK", long(v));
  if (r.Short(e, 10, &v)) {
    // A profile kind of 1 in the record takes precedence, so no other kind is proposed. The kind
    // is only left pending on the reader, while the colour mode text below is set in either case.
    if (r.rec->profileKind != 1) {
      if (v == 4) r.pendingKind = 3;
      else if (v >= 1 && v <= 5) r.pendingKind = 2;
    }
    if (v >= 1 && v <= 7) SetText(c.colorMode, 73 + v);
  }
  int16_t level = 0;
  // The 1D sharpness is a text from 69 to 73 followed directly by the level. The string is built
  // without SetText's null check, so those five texts have to exist.
  if (r.table == Table::kCanon1D && r.Short(e, 3, &v) && v >= 1 && v <= 5 &&
      r.Short(e, 2, &level))
    c.sharpness = std::string(MakerText(68 + v)) + StringPrintf("%ld", long(level));
}

}  // namespace

// Expects r.table, r.model and the record to be set up before the first entry. Type and count
// tests sit with each tag, since a tag number alone does not say how its data is laid out; unknown
// tags are ignored.
void CanonEntry(NoteReader& r, const NoteEntry& e) {
  const Table t = r.table;
  const bool newOr1D = t == Table::kNewCanon || t == Table::kCanon1D;
  std::string text;
  switch (e.tag) {
    case 1: CameraSettings(r, e); break;
    case 4: ShotInfo(r, e); break;
    case 7:
      if (t != Table::kOldCanon && e.type == kEXIFTypeASCII && r.Text(e, text)) {
        // The prefix is nine characters with its space. Trimming comes after the cut so that
        // padding behind the prefix goes too.
        if (StartsWith(text, "Firmware ")) text.erase(0, 9);
        TrimString(text);
        r.SetSoftware(text);
      }
      break;
    // The value is capped before it becomes signed, so 0xFFFFFFFF is stored as 2147483647 and not
    // as -1.
    case 8:
      if (t == Table::kOldCanon && e.type == kEXIFTypeLong)
        r.rec->imageNumber = static_cast<int32_t>(std::min<uint32_t>(e.value, INT32_MAX));
      break;
    case 9:
      if (e.type == kEXIFTypeASCII && r.Trimmed(e, text)) r.SetOwner(text);
      break;
    case 12: Serial(r, e); break;
    case 13: CameraInfo(r, e); break;
    case 53: {
      uint32_t minutes = 0;
      // The zone is the second 32-bit value of the entry, in minutes. The cast restores the sign:
      // 0xFFFFFED4 is -300, five hours behind.
      if (t == Table::kNewCanon && e.type == kEXIFTypeLong && r.U32At(e.at + 4, &minutes))
        r.SetTimeZone(int32_t(minutes), 0);
      break;
    }
    case 129:
      if (newOr1D && e.type == kEXIFTypeLong && e.count == 1 && e.value)
        r.local->rawDataOffset = e.value;
      break;
    case 130: {
      if (t != Table::kCanon1D || e.type != kEXIFTypeLong || e.count != 1 || !e.value ||
          r.IsJPEGFile())
        break;
      int32_t w = 0, h = 0;
      // The offset is checked against the file size first, which also keeps the length computed
      // below above zero. Nothing is stored unless a JPEG size can be read at that place.
      if (r.fileSize <= int64_t(e.value) || !r.JPEGSize(e.value, &w, &h)) break;
      KIVLocalImageInfoRec& L = *r.local;
      // The fields are 16 bits wide, so a larger side is capped: 40000 is stored as 32767.
      L.thumbWidth = static_cast<int16_t>(std::min(w, 32767));
      L.thumbHeight = static_cast<int16_t>(std::min(h, 32767));
      L.thumbJPEGOffset = e.value;
      // The note gives no length, so the preview is taken to run to the end of the file.
      L.thumbJPEGLength = static_cast<uint32_t>(r.fileSize - int64_t(e.value));
      break;
    }
    case 147:
      if (newOr1D) FileInfo(r, e);
      break;
    case 149:
      // The camera's own lens text replaces the table name from tag 1, which may be shared by
      // several lenses; an empty or unreadable one should not be expected to clear it.
      if (t == Table::kNewCanon && e.type == kEXIFTypeASCII && r.Trimmed(e, text))
        r.rec->camera.lensModel = text;
      break;
    case 160:
      if (newOr1D) ProcessingInfo(r, e);
      break;
    case 180:
      // Value 1 gives kind 2 with "sRGB", value 2 gives kind 3 with "AdobeRGB". Unlike in
      // ProcessingInfo, a profile kind of 1 also holds back the colour mode text.
      if ((t == Table::kOldCanon || t == Table::kNewCanon) && e.type == kEXIFTypeShort &&
          e.count == 1 && r.rec->profileKind != 1) {
        r.pendingKind = e.value == 2 ? 3 : 2;
        r.rec->camera.colorMode = e.value == 1 ? "sRGB" : "AdobeRGB";
      }
      break;
    default:
      break;
  }
}

}  // namespace makernotes
