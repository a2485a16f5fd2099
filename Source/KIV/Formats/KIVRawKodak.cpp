// The Kodak DCS module: ".tif" files of Kodak's DCS cameras (and the Canon models
// Kodak built) whose IFD0 is a small thumbnail, whose raw image sits in a SubIFD and
// whose ImageDescription holds the capture settings as lines of text. The module
// claims a file only when its probe recognises it; the system raw decoder is never
// asked.
#include <strings.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/StringUtils.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/Formats/KIVRawMakerModules.h"
#include "KIV/Formats/KIVRawModules.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/Formats/KIVTIFFRewrite.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPlugin.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFParser.h"

namespace {

constexpr int kKodakIndex = 34;
constexpr uint16_t kTIFFMagic = 0x2A;

// Matched as prefixes. The probe accepts models from both lists, but only a name in this one lets
// KodakBody read the description as capture settings.
constexpr const char* kListedModels[] = {"NC2000", "EOSDCS1", "EOSDCS3", "EOSDCS5", "DCS410", "DCS420", "DCS425",
                                         "DCS435", "DCS460", "DCS465", "DCS315", "DCS330", "DCS354"};
constexpr const char* kFurtherModels[] = {"DCS520", "DCS560", "DCS620", "DCS660", "EOS D2000", "EOS D6000"};

bool BeginsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The text of an ASCII entry: inline for counts up to 4, else at its offset.
int EntryText(VTFILE* file, const uint8_t raw[12], uint32_t count, uint32_t value, std::string& out) {
  // A TIFF entry keeps a value of up to four bytes in its own last four bytes, so there is no
  // offset to follow. strnlen stops at the terminator, which the count includes, and never runs
  // past the count when the terminator is absent.
  if (count <= 4) {
    out.assign(reinterpret_cast<const char*>(raw + 8), strnlen(reinterpret_cast<const char*>(raw + 8), count));
    return 0;
  }
  return EXIFReadTextAt(file, value, count, out);
}

void TrimBlanks(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

// Locale-free number reads of the capture text: the whole number at the start of
// the text (rest ignored); false when none is there.
bool ReadFloat(const std::string& text, float* out) {
  // from_chars takes no leading plus sign, so "+0.5" must lose it first. Empty text fails, and a
  // failed read leaves the output as it was.
  const char* begin = text.data();
  if (!text.empty() && *begin == '+') ++begin;
  return std::from_chars(begin, text.data() + text.size(), *out).ec == std::errc();
}
// A minus sign or a number beyond 32 bits also gives false.
bool ReadUnsigned(const std::string& text, uint32_t* out) {
  const char* begin = text.data();
  if (!text.empty() && *begin == '+') ++begin;
  return std::from_chars(begin, text.data() + text.size(), *out).ec == std::errc();
}

// One "key: value" line of the capture text.
void ApplyCaptureLine(KIVLocalImageInfoRec* L, const std::string& line) {
  // Only the first colon splits the line, so the value may hold more of them. The value is trimmed
  // because from_chars does not skip leading blanks: "ISO: 200" would otherwise fail on " 200".
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return;
  const std::string key = line.substr(0, colon);
  std::string value = line.substr(colon + 1);
  TrimString(value);
  KIVCameraSettings& c = L->camera;
  auto is = [&](const char* k) { return strcasecmp(key.c_str(), k) == 0; };
  float f = 0;
  uint32_t u = 0;
  if (is("ISO")) {
    if (ReadUnsigned(value, &u)) c.isoSpeed = u;
  } else if (is("Aperture")) {
    // The capital F is required: "F5.6" gives 5.6, while a bare "5.6" leaves the field alone.
    if (!value.empty() && value[0] == 'F' && ReadFloat(value.substr(1), &f) && f > 0) c.fNumber = f;
  } else if (is("Shutter")) {
    // The text holds the denominator, so "250" becomes 0.004 s. The test for zero guards the
    // division.
    if (ReadUnsigned(value, &u) && u > 0) c.exposureTime = 1.0f / float(u);
  } else if (is("Lens (mm)")) {
    if (ReadFloat(value, &f) && f > 0) c.focalLength = f;
  } else if (is("Exposure")) {
    // The first letter alone decides, and the results are EXIF ExposureProgram values: manual,
    // normal program, aperture priority, shutter priority. An empty value or another letter keeps
    // what the record had.
    switch (value.empty() ? 0 : value[0]) {
      case 'M': c.exposureProgram = 1; break;
      case 'P': c.exposureProgram = 2; break;
      case 'A': c.exposureProgram = 3; break;
      case 'S': case 'T': c.exposureProgram = 4; break;
      default: break;
    }
  } else if (is("Program")) {
    c.exposureProgramName = value;
  } else if (is("Exp Comp") || is("Flash comp")) {
    // Zero and negative values are valid here, unlike for the aperture or the focal length.
    if (ReadFloat(value, &f)) c.exposureBias = f;
  } else if (is("Focus mode")) {
    c.focusMode = value;
  } else if (is("Distance")) {
    if (ReadFloat(value, &f) && f > 0) c.subjectDistance = f;
  }
}

// "[NN]" opens the capture text; NN is the camera's image number, and the file name
// may hold its hundreds digit.
void ReadCaptureText(KIVLocalImageInfoRec* L) {
  std::string text = L->imageDescription.str();
  std::vector<std::string> lines;
  SplitLines(text, lines);
  if (lines.empty()) return;
  const std::string& first = lines[0];
  // The size test must come first, since the closing bracket is looked up at index 3. Without this
  // opening line none of the later lines is applied.
  if (first.size() < 4 || first[0] != '[' || first[3] != ']') return;
  int number = 0;
  const std::string digits = first.substr(1, 2);
  const char* d = digits.data();
  // A one-digit number may be padded, as in "[ 7]", and from_chars would stop at the blank.
  if (*d == ' ') ++d;
  if (std::from_chars(d, digits.data() + digits.size(), number).ec != std::errc()) return;
  // -1 stands for no number yet; a number already in the record wins, but the settings below are
  // still applied.
  if (L->imageNumber == -1) {
    L->imageNumber = number;
    const std::string name = L->GetFileName();
    // The four characters before the last four of the name are tried as hundreds digit, the two
    // bracketed digits and a 0. With "[23]" and a name ending in "1230.TIF", four is "1230", its
    // middle "23" matches, and its first three digits give 123 instead of 23.
    if (name.size() >= 8) {
      const std::string four = name.substr(name.size() - 8, 4);
      if (four[0] >= '1' && four[0] <= '9' && four[3] == '0' && four.compare(1, 2, first, 1, 2) == 0) {
        int n = 0;
        if (std::from_chars(four.data(), four.data() + 3, n).ec == std::errc()) L->imageNumber = n;
      }
    }
  }
  for (size_t i = 1; i < lines.size(); ++i) ApplyCaptureLine(L, lines[i]);
}

// IFD0 is parsed before the raw IFD because it supplies the sub-IFD offsets. The capture text
// comes after both, as it depends on the model and description in the record.
int KodakBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint8_t h[16];
  if (int err = EXIFReadAt(file, 0, h, sizeof h)) return err;
  bool be = false;
  if (!KIVRawByteOrder(h, kTIFFMagic, &be)) return kKIVBadFormat;
  L->bigEndian = be;
  L->isUntouchedCameraFile = true;
  const uint32_t ifd0 = EXIFGetULong(h + 4, be);
  if (int err = KIVRawParseIFD(prefs, file, ifd0, be, L, nullptr, nullptr, false, true)) return err;
  // This also keeps the index below in range, since a count of 0 would wrap it.
  if (L->subIFDCount != 1 && L->subIFDCount != 2) return kKIVBadFormat;
  L->isColor = L->subIFDCount == 2;
  // The raw image is the last sub-IFD: index 0 of one, index 1 of two.
  const uint32_t raw = L->subIFDOffsets[L->subIFDCount - 1];
  if (int err = KIVRawParseIFD(prefs, file, raw, be, L, nullptr, nullptr, true, false)) return err;
  L->camera.cameraQuality = "RAW";
  const size_t described = L->imageDescription.str().size();
  if (KIVKodakDCSIsListedModel(L->cameraModel.str()) && described >= 1 && described <= 256) ReadCaptureText(L);
  // Both the raw image and the thumbnail need a full size; one zero fails the file.
  if (!L->mainWidth || !L->mainHeight || !L->thumbWidth || !L->thumbHeight) return kKIVBadFormat;
  L->imageWidth = L->mainWidth;
  L->imageHeight = L->mainHeight;
  L->previewWidth = L->thumbWidth;
  L->previewHeight = L->thumbHeight;
  KIVGetColorSpaceInfo(prefs, L, file);
  KIVRawFinish(prefs, L, file, true);
  return kKIVOK;
}

}  // namespace

bool KIVKodakDCSIsListedModel(const std::string& model) {
  // Case-sensitive prefix match, so "DCS420C" counts as "DCS420".
  for (const char* name : kListedModels)
    if (BeginsWith(model, name)) return true;
  return false;
}

int KIVKodakDCSProbe(KIVPrefs*, VTFILE* file, const char* path, bool* accepts) {
  if (!file || !path || !accepts) return kKIVBadArgument;
  *accepts = false;
  uint8_t h[16];
  if (int err = EXIFReadAt(file, 0, h, sizeof h)) return err;
  bool be = false;
  // From here on, kKIVOK with accepts still false means the file belongs to another module; error
  // codes are kept for bad arguments and failed reads.
  if (!KIVRawByteOrder(h, kTIFFMagic, &be)) return kKIVOK;
  const uint32_t ifd0 = EXIFGetULong(h + 4, be);
  if (ifd0 < 768) return kKIVOK;
  uint16_t entries = 0;
  if (int err = EXIFReadUShortAt(file, ifd0, be, &entries)) return err;
  if (entries < 18 || entries > 50) return kKIVOK;
  bool make = false, model = false, tag33405 = false;
  uint32_t subIFDs = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    uint8_t raw[12];
    // Entries are 12 bytes each after the two-byte count, so entry 3 of an IFD at 1000 starts at
    // 1038. The 64-bit sum cannot wrap for an offset near 4 GiB.
    if (int err = EXIFReadAt(file, uint64_t(ifd0) + 2 + 12ull * i, raw, sizeof raw)) return err;
    uint16_t tag = 0, type = 0;
    uint32_t count = 0, value = 0;
    EXIFUnpackIFDEntry(raw, &tag, &type, &count, &value, nullptr, be);
    switch (tag) {
      // In NewSubfileType, 1 marks a reduced-resolution image, so an IFD0 holding a full image is
      // turned down. A missing tag is not.
      case 254:
        if (value != 1) return kKIVOK;
        break;
      // An Exif IFD pointer in IFD0 rules the file out.
      case 34665:
        return kKIVOK;
      case 256: case 257:
        if (value > 192) return kKIVOK;
        break;
      case 271: case 272: {
        if (type != kEXIFTypeASCII || count < 5 || count > 255) return kKIVOK;
        std::string text;
        if (int err = EntryText(file, raw, count, value, text)) return err;
        if (tag == 271) {
          // The make is compared whole, so padding would break the match; the model is compared by
          // prefix and needs no trimming.
          TrimBlanks(text);
          if (strcasecmp(text.c_str(), "Kodak") != 0 && strcasecmp(text.c_str(), "Canon") != 0) return kKIVOK;
          make = true;
        } else {
          bool known = KIVKodakDCSIsListedModel(text);
          for (const char* name : kFurtherModels) known = known || BeginsWith(text, name);
          if (!known) return kKIVOK;
          model = true;
        }
        break;
      }
      case 330:
        // The entry's count is the number of sub-IFDs; their offsets are not followed here.
        subIFDs = count;
        break;
      case 33405:
        // Presence is enough, the value is not looked at.
        tag33405 = true;
        break;
      default:
        break;
    }
  }
  *accepts = (subIFDs == 1 || subIFDs == 2) && make && model && tag33405;
  return kKIVOK;
}

int KIVKodakDCSGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVKodakDCSGetImageInfo", rec, file, KodakBody, prefs);
}

int KIVKodakDCSPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  // Registration comes first and its failure ends the setup, so the assignments below have the
  // last word on these procs.
  if (int s = KIVRawRegister(kKodakIndex, info, procs)) return s;
  procs->ProbeFile = KIVKodakDCSProbe;
  procs->GetImageInfo = KIVKodakDCSGetImageInfo;
  // Can be a fixed answer because KodakBody fails a file without thumbnail dimensions.
  procs->HaveThumbnail = KIVPluginAnswerTrue;
  procs->LoadThumbnail = KIVPluginTIFFLoadThumbnail;
  procs->CanExtractPreview = KIVPluginAnswerFalse;
  procs->ExtractPreview = nullptr;
  procs->CanSaveXMP = KIVPluginAnswerFalse;
  procs->DeleteMetadata = KIVPluginTIFFDeleteMetadata;
  return kKIVOK;
}
