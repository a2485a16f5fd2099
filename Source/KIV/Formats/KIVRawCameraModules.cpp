// The TIFF-structured raw modules of Pentax (PEF), Sony (ARW), Canon (CR2), Adobe
// (DNG), Epson (ERF), Nikon (NRW) and Samsung (SRW): their GetImageInfo procedures,
// the DNG load procedures and the registrations.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/SKLog.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/Formats/KIVRawModules.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/Formats/KIVTIFFRewrite.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPlugin.h"
#include "KIV/KIVScaling.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFParser.h"

int KIVDNGLoadHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);
int KIVDNGLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                          bool preferPreview);
int KIVDNGLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool preferPreview);

namespace {

constexpr uint16_t kTIFFMagic = 0x2A;
// The TIFF photometric value for colour filter array data. NRWBody refuses a file whose
// photometric ends up as anything else.
constexpr uint16_t kCFA = 32803;
// A value of profileKind. DNG and NRW set it before asking for the colour space, while SRW tests
// for it afterwards.
constexpr int16_t kBuiltInSRGB = 2;

// One flag per module, written by Register when the module is set up and handed to
// KIVRawCheckDecoder for each file. A flag is false until its module has been registered.
bool gPEFListed = false, gARWListed = false, gCR2Listed = false, gDNGListed = false, gERFListed = false,
     gNRWListed = false, gSRWListed = false;

// Offset and length must both be nonzero. Offset 0 is the file header, so it can stand for "none".
bool HasJPEGThumb(const KIVLocalImageInfoRec* L) { return L->thumbJPEGOffset && L->thumbJPEGLength; }
bool HasPreviewPlace(const KIVLocalImageInfoRec* L) { return L->previewOffset && L->previewLength; }
// Asks the shared check, and counts an error from it as no preview. HasPreviewPlace looks at the
// two fields only.
bool HasPreview(KIVLocalImageInfoRec* L) {
  bool has = false;
  return KIVPluginHasPreview(nullptr, L, &has) == kKIVOK && has;
}
void ThumbSize(KIVLocalImageInfoRec* L) {
  L->previewWidth = L->thumbWidth;
  L->previewHeight = L->thumbHeight;
}
// Reports the embedded JPEG's own size as the preview size. The bodies call ThumbSize first and
// this second, so the preview wins when there is one.
void PreviewSize(KIVLocalImageInfoRec* L) {
  L->previewWidth = L->previewJPEGWidth;
  L->previewHeight = L->previewJPEGHeight;
}
// Place, measured size and both flags go together, so no later step meets the size of a preview
// that is gone.
void Forget(KIVLocalImageInfoRec* L) {
  L->previewOffset = L->previewLength = 0;
  L->previewJPEGWidth = L->previewJPEGHeight = 0;
  L->previewFound = L->previewLengthExact = false;
}

// Header of `length` bytes (at least 8), the JPEG hand-off unless `noJPEG`, byte
// order and the IFD0 offset.
int ReadHeader(KIVLocalImageInfoRec* L, VTFILE* file, uint32_t length, uint16_t magic, bool noJPEG,
               bool cameraFile, uint32_t* ifd0) {
  uint8_t h[64] = {};
  // The byte order test needs four bytes, hence the minimum. The buffer limits `length` to 64.
  if (int err = EXIFReadAt(file, 0, h, std::max<uint32_t>(length, 4))) return err;
  // A JPEG behind a raw file name leaves here with the hand-off's status, and the calling body
  // returns it without parsing anything.
  if (!noJPEG && KIVRawIsJPEGStart(h)) return KIVRawHandToJPEG(L);
  bool be = false;
  if (!KIVRawByteOrder(h, magic, &be)) return kKIVBadFormat;
  // Kept in the record because Parse takes the byte order from there, so this must precede the
  // first Parse.
  L->bigEndian = be;
  if (cameraFile) L->isUntouchedCameraFile = true;
  // PEF and ARW read 64 bytes and CR2 reads 16, so the offset at byte 4 is already in the buffer.
  // DNG, ERF, NRW and SRW read 4 and fetch it separately below.
  if (length >= 8) {
    *ifd0 = EXIFGetULong(h + 4, be);
    return kKIVOK;
  }
  return EXIFReadULongAt(file, 4, be, ifd0);
}

// `main` and `thumb` give the directory its role, and both false is how the bodies read an Exif
// directory. `exif` and `next` receive the offsets of linked directories, and are null where the
// caller does not follow them.
int Parse(KIVPrefs* p, VTFILE* f, KIVLocalImageInfoRec* L, uint32_t off, uint32_t* exif, uint32_t* next, bool main,
          bool thumb) {
  return KIVRawParseIFD(p, f, off, L->bigEndian, L, exif, next, main, thumb);
}

void Colour(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  L->isColor = true;
  KIVGetColorSpaceInfo(prefs, L, file);
}

// DNG and ERF: the thumbnail's size, or the preview JPEG's own when it has one.
void StripOrPreviewSize(KIVLocalImageInfoRec* L, VTFILE* file) {
  ThumbSize(L);
  int32_t w = 0, h = 0;
  // The size is replaced only when the JPEG header can be read. Otherwise the thumbnail's size
  // from the line above stands.
  if (HasPreviewPlace(L) && KIVRawJPEGSize(file, L->previewOffset, &w, &h)) {
    L->previewJPEGWidth = w;
    L->previewJPEGHeight = h;
    PreviewSize(L);
  }
}

// With no embedded preview the preview would be reported at thumbnail size, although the decoder
// can deliver the whole photo. A 4288 x 2848 image with a 160 x 120 thumbnail then reports a 4288
// x 2848 preview. The decoder check stands first in the condition so that it runs for every file,
// with or without a preview.
void DecoderKeepsPreviewSize(KIVLocalImageInfoRec* L, const char* uti, bool listed) {
  if (KIVRawCheckDecoder(L, uti, listed) && !HasPreviewPlace(L)) {
    L->previewWidth = L->imageWidth;
    L->previewHeight = L->imageHeight;
  }
}

// Follows the chain IFD0, Exif, second directory, third directory, and takes the photo's size from
// the full-size JPEG if the file really holds it, else from IFD0.
int PEFBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint32_t ifd0 = 0;
  if (int s = ReadHeader(L, file, 64, kTIFFMagic, false, false, &ifd0)) return s;
  // Starting values, set ahead of the parses so that they cannot overwrite what a directory
  // states.
  L->photometric = 2;
  L->bitsPerSample = 8;
  L->compression = 1;
  L->samplesPerPixel = 3;
  L->planarConfiguration = 1;
  uint32_t exif = 0, next = 0;
  if (Parse(prefs, file, L, ifd0, &exif, &next, true, false)) return kKIVBadFormat;
  // Copied now because the third directory is also parsed in the main role and may replace these
  // fields.
  const int32_t rawWidth = L->mainWidth, rawHeight = L->mainHeight;  // IFD0's
  if (exif) Parse(prefs, file, L, exif, nullptr, nullptr, false, false);
  uint32_t next2 = 0;
  // The maker note's smaller preview, if any, before the full-size JPEG's IFD.
  KIVRawPreviewNote notePreview;
  notePreview.Take(L);
  // The second directory is read as thumbnail and the third as main image. A missing link or a
  // failed parse just ends the chain; the file is not refused for it.
  if (next && Parse(prefs, file, L, next, nullptr, &next2, false, true) == 0 && next2)
    Parse(prefs, file, L, next2, nullptr, nullptr, true, false);
  // The full-size JPEG a thin copy names but no longer holds leaves the note's.
  int32_t jw = 0, jh = 0;
  const int64_t fileSize = EXIFGetFileSize(file, L);
  // The tests run from cheap to costly, and the JPEG header is read only once the range is known
  // to fit. The sum is made in 64 bits so it cannot wrap. With a file of 3,000,000 bytes, an
  // offset of 2,900,000 and a length of 4,000,000, the end at 6,900,000 lies outside, so the maker
  // note's preview is put back.
  const bool fullSizeJPEG = L->previewOffset && L->previewOffset != notePreview.offset && fileSize > 0 &&
                            uint64_t(L->previewOffset) + L->previewLength <= uint64_t(fileSize) &&
                            KIVRawJPEGSize(file, L->previewOffset, &jw, &jh) && jw > 0;
  if (!fullSizeJPEG && notePreview.offset) notePreview.PutBack(L);
  KIVGetColorSpaceInfo(prefs, L, file);
  // A first answer, right when the JPEG is full size. The image size, but not the preview size, is
  // replaced below when only the smaller preview is left and IFD0 states a size.
  L->imageWidth = L->previewWidth = L->previewJPEGWidth;
  L->imageHeight = L->previewHeight = L->previewJPEGHeight;
  KIVRawCheckDecoder(L, "com.pentax.raw-image", gPEFListed);
  // A file without the full-size JPEG's IFD (a thin copy) states its size in IFD0;
  // the maker note's smaller preview is then no measure of the photo.
  if (!fullSizeJPEG && rawWidth > 0 && rawHeight > 0) {
    L->imageWidth = rawWidth;
    L->imageHeight = rawHeight;
  }
  KIVRawFinish(prefs, L, file, false);
  return kKIVOK;
}

// Whether IFD0 names sub-IFDs (the sensor data's) and every one lies past the end.
bool SensorDirectoriesPastTheEnd(KIVLocalImageInfoRec* L, VTFILE* file) {
  const int64_t size = EXIFGetFileSize(file, L);
  // Reads of the offset array stop at ten entries, whatever count the record holds.
  const uint16_t count = std::min<uint16_t>(L->subIFDCount, 10);
  // An unknown file size or a file without sub-IFDs proves nothing, so the answer is false and the
  // caller keeps the stated size.
  if (size <= 0 || count == 0) return false;
  // The 2 bytes are the entry count that opens a directory. In a file of 1000 bytes an offset of
  // 998 is still inside, while 999 is outside. One directory inside is enough to answer false.
  for (uint16_t i = 0; i < count; ++i)
    if (uint64_t(L->subIFDOffsets[i]) + 2 <= uint64_t(size)) return false;
  return true;
}

int ARWBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint32_t ifd0 = 0;
  if (int s = ReadHeader(L, file, 64, 0, false, true, &ifd0)) return s;
  uint32_t exif = 0, next = 0;
  // Only a failure in IFD0 refuses the file. The results of the Exif and thumbnail parses are not
  // looked at, so damage there costs just what those directories hold.
  if (Parse(prefs, file, L, ifd0, &exif, &next, true, false)) return kKIVBadFormat;
  if (exif) Parse(prefs, file, L, exif, nullptr, nullptr, false, false);
  if (next) Parse(prefs, file, L, next, nullptr, nullptr, false, true);
  Colour(prefs, L, file);
  if (!L->mainWidth || !L->mainHeight) return kKIVBadFormat;
  L->imageWidth = L->mainWidth;
  L->imageHeight = L->mainHeight;
  // The EXIF states the camera's frame; a file cut before the directory of its
  // sensor data holds no photo of that size, and none is claimed.
  if (SensorDirectoriesPastTheEnd(L, file)) L->imageWidth = L->imageHeight = 0;
  // The order matters: the thumbnail's size goes in first and an embedded preview then overrides
  // it.
  if (HasJPEGThumb(L)) ThumbSize(L);
  if (HasPreviewPlace(L)) PreviewSize(L);
  KIVRawNoteSensorData(L, file);
  KIVRawCheckDecoder(L, "com.sony.arw-raw-image", gARWListed);
  KIVRawFinish(prefs, L, file, false);
  return kKIVOK;
}

int CR2Body(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  const std::string path = L->GetFullPath();
  uint32_t ifd0 = 0;
  // Unlike the other bodies, this one switches the JPEG hand-off off, so a JPEG under this name
  // fails the byte order test and comes back as a bad format.
  const int header = ReadHeader(L, file, 16, kTIFFMagic, true, true, &ifd0);
  if (header == kKIVBadFormat) {
    SKLog("CR2 header for file \"%s\" does not match expected data", path.c_str());
    return header;
  }
  if (header) {
    SKLog("Failed reading CR2 header for file \"%s\"", path.c_str());
    return header;
  }
  uint32_t exif = 0, next = 0;
  if (int err = Parse(prefs, file, L, ifd0, &exif, &next, true, false)) {
    SKLog("Failed to parse EXIF IFD0 for file \"%s\"", path.c_str());
    return err;
  }
  const std::string model = L->cameraModel.str();
  // Both names are compared whole, so "Canon EOS-1D Mark III" does not match and stays here. A
  // match changes the type code and leaves at once with kKIVTypeChanged, before any preview or
  // size is settled.
  if (model == "Canon EOS-1D" || model == "Canon EOS-1DS") {
    L->typeCode = KIVFourCC("C1DT");
    return kKIVTypeChanged;
  }
  // The place found in IFD0 is checked before the other directories are parsed. If no JPEG size
  // can be read there, the preview is dropped altogether and the thumbnail serves instead.
  if (HasPreviewPlace(L)) {
    int32_t w = 0, h = 0;
    if (KIVRawJPEGSize(file, L->previewOffset, &w, &h)) {
      L->previewJPEGWidth = w;
      L->previewJPEGHeight = h;
      L->previewFound = L->previewLengthExact = true;
    } else {
      Forget(L);
    }
  }
  if (exif) Parse(prefs, file, L, exif, nullptr, nullptr, false, false);
  if (next) Parse(prefs, file, L, next, nullptr, nullptr, false, true);
  Colour(prefs, L, file);
  // The size is not copied from mainWidth and mainHeight as in the other TIFF bodies. It has to
  // have been set by the calls above, or the file is refused.
  if (!L->imageWidth || !L->imageHeight) {
    SKLog("CR2 width(%lu) or height(%lu) for file \"%s\" are bogus", (unsigned long)L->imageWidth,
          (unsigned long)L->imageHeight, path.c_str());
    return kKIVBadFormat;
  }
  // For a frame taller than wide, such as 3456 x 5184, rotation and every embedded image are
  // cleared, so no thumbnail or preview is offered from the file. A square frame takes the other
  // branch.
  if (L->imageWidth < L->imageHeight) {
    L->rotation = 0;
    L->thumbJPEGOffset = L->thumbJPEGLength = 0;
    L->thumbStripOffset = L->thumbStripLength = 0;
    L->thumbWidth = L->thumbHeight = 0;
    Forget(L);
    L->previewWidth = L->previewHeight = 0;
  } else {
    ThumbSize(L);
    if (HasPreviewPlace(L)) PreviewSize(L);
  }
  // These two models' small raw sizes are refused by the decoder.
  const bool smallRaw = (model == "Canon EOS-1D Mark III" || model == "Canon EOS 40D") && L->imageWidth < 2000 &&
                        L->imageHeight < 2000;
  // Both sides must be under 2000 to skip the check: for these models 1936 x 1288 skips it and
  // 3888 x 2592 does not.
  if (!smallRaw) KIVRawCheckDecoder(L, "com.canon.cr2-raw-image", gCR2Listed);
  // A failure here refuses the whole file, even though its directories were parsed.
  if (KIVRawCanonOptionalData(L, file) != kKIVOK) {
    SKLog("Failed to read 64 bytes at end of file \"%s\"", path.c_str());
    return kKIVFileError;
  }
  KIVRawFinish(prefs, L, file, false);
  return kKIVOK;
}

// Parses each SubIFD, keeping the larger of two previews; `mainLast` makes the last
// one the main image, else NewSubfileType decides (metadata role for the others).
int WalkSubIFDs(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file, bool dng, bool nrw) {
  const uint16_t count = std::min<uint16_t>(L->subIFDCount, 10);
  // Copied because Parse writes into the same record. A sub-IFD that names directories of its own
  // then cannot change the list being walked.
  const std::vector<uint32_t> offsets(L->subIFDOffsets, L->subIFDOffsets + count);
  for (size_t i = 0; i < offsets.size(); ++i) {
    // An empty slot is passed over but still counts as a position when the last one is looked for.
    if (!offsets[i]) continue;
    KIVRawPreviewNote noted;
    // Taken anew on each pass, so the note holds the best preview so far and not just the one from
    // IFD0.
    noted.Take(L);
    // For DNG the last sub-IFD is the main image, whatever its subfile type.
    bool main = i + 1 == offsets.size();
    if (nrw) {
      bool isSubfile = false;
      // Starts at 1, so an NRW directory is the main image only when it carries the tag with value
      // 0. A failed read ends the walk and, through the caller, refuses the file.
      uint32_t type = 1;
      if (int err = EXIFGetSubfileTypeForIFD(file, 0, offsets[i], L->bigEndian, &isSubfile, &type)) return err;
      main = isSubfile && type == 0;
    }
    Parse(prefs, file, L, offsets[i], nullptr, nullptr, main, dng && !main);
    // Both sides must be smaller for the old preview to return. After a noted 1024 x 768, a new
    // 640 x 480 is undone, but a new 1024 x 600 stays because its width is not smaller.
    const bool smaller = L->previewJPEGWidth < noted.width && L->previewJPEGHeight < noted.height;
    // The NRW main directory is judged by its photometric value instead of by size: the noted
    // preview comes back only when that value is 0.
    if (nrw && main) {
      if (L->photometric == 0) noted.PutBack(L);
    } else if (smaller) {
      noted.PutBack(L);
    }
  }
  return kKIVOK;
}

int DNGBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint32_t ifd0 = 0;
  if (int s = ReadHeader(L, file, 4, kTIFFMagic, false, true, &ifd0)) return s;
  L->isColor = false;
  uint32_t exif = 0;
  // IFD0 is read in the thumbnail role, so the main image's size is expected from a sub-IFD. The
  // same holds for ERF, NRW and SRW.
  if (int err = Parse(prefs, file, L, ifd0, &exif, nullptr, false, true)) return err;
  if (exif) Parse(prefs, file, L, exif, nullptr, nullptr, false, false);
  if (int err = WalkSubIFDs(prefs, L, file, true, false)) return err;
  // Set after the parses and right before the colour call, so it replaces any kind they left in
  // the record.
  L->profileKind = kBuiltInSRGB;
  KIVGetColorSpaceInfo(prefs, L, file);
  // With no sub-IFD read as main image there is normally no size, and the file is refused here.
  if (!L->mainWidth || !L->mainHeight) return kKIVBadFormat;
  L->imageWidth = L->mainWidth;
  L->imageHeight = L->mainHeight;
  StripOrPreviewSize(L, file);
  KIVRawCheckDecoder(L, "com.adobe.raw-image", gDNGListed);
  KIVRawFinish(prefs, L, file, false);
  return kKIVOK;
}

int ERFBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint32_t ifd0 = 0;
  if (int s = ReadHeader(L, file, 4, kTIFFMagic, false, true, &ifd0)) return s;
  uint32_t exif = 0;
  if (int err = Parse(prefs, file, L, ifd0, &exif, nullptr, false, true)) return err;
  if (exif) Parse(prefs, file, L, exif, nullptr, nullptr, false, false);
  // Only the first sub-IFD is read, always in the main role, and its result is not looked at. A
  // failure shows up as a missing size two steps below.
  if (L->subIFDCount && L->subIFDOffsets[0]) Parse(prefs, file, L, L->subIFDOffsets[0], nullptr, nullptr, true, false);
  Colour(prefs, L, file);
  if (!L->mainWidth || !L->mainHeight) return kKIVBadFormat;
  L->imageWidth = L->mainWidth;
  L->imageHeight = L->mainHeight;
  StripOrPreviewSize(L, file);
  DecoderKeepsPreviewSize(L, "com.epson.raw-image", gERFListed);
  KIVRawFinish(prefs, L, file, false);
  return kKIVOK;
}

int NRWBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint32_t ifd0 = 0;
  if (int s = ReadHeader(L, file, 4, kTIFFMagic, false, true, &ifd0)) return s;
  uint32_t exif = 0;
  if (int err = Parse(prefs, file, L, ifd0, &exif, nullptr, false, true)) return err;
  if (exif) Parse(prefs, file, L, exif, nullptr, nullptr, false, false);
  // A single sub-IFD is the main image without a look at its subfile type. With several,
  // WalkSubIFDs decides; with none, the walk does nothing and succeeds, which leaves the size test
  // to refuse the file.
  if (L->subIFDCount == 1) {
    if (L->subIFDOffsets[0]) Parse(prefs, file, L, L->subIFDOffsets[0], nullptr, nullptr, true, false);
  } else if (int err = WalkSubIFDs(prefs, L, file, false, true)) {
    return err;
  }
  Colour(prefs, L, file);
  if (!L->mainWidth || !L->mainHeight) return kKIVBadFormat;
  L->imageWidth = L->mainWidth;
  L->imageHeight = L->mainHeight;
  // Stays false when the photometric test refuses the file, and is true for every file that goes
  // on.
  L->applyEditRotation = false;
  if (L->photometric != kCFA) return kKIVBadFormat;
  L->applyEditRotation = true;
  KIVBasicTIFFClampIPTCLength(L);
  L->profileKind = kBuiltInSRGB;
  // Asked a second time because profileKind has just been changed since the call in Colour.
  KIVGetColorSpaceInfo(prefs, L, file);
  // Comes before the size and rotation steps here, where the other bodies call it last. Moving it
  // down would let it act on the values set below.
  KIVRawFinish(prefs, L, file, false);
  ThumbSize(L);
  const int16_t angle = L->captureRotation;
  // Only quarter turns are kept; an angle such as 45 becomes 0 and leaves rotation and sizes
  // alone.
  L->editRotationAngle = angle == 90 || angle == 180 || angle == 270 ? angle : 0;
  if (L->editRotationAngle) {
    L->rotation = L->editRotationAngle / 90;
    // A quarter turn swaps the sides. With a 160 x 120 thumbnail, 90 gives rotation 1 and a 120 x
    // 160 preview size, while 180 gives rotation 2 and keeps 160 x 120.
    if (L->editRotationAngle != 180) {
      std::swap(L->previewJPEGWidth, L->previewJPEGHeight);
      L->previewWidth = L->thumbHeight;
      L->previewHeight = L->thumbWidth;
    }
  }
  DecoderKeepsPreviewSize(L, "com.nikon.nrw-raw-image", gNRWListed);
  // Uses the JPEG size already swapped above, so this has to follow the rotation. Without an
  // embedded preview, the thumbnail's or the decoder's size stands.
  if (HasPreviewPlace(L)) PreviewSize(L);
  return kKIVOK;
}

int SRWBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  uint32_t ifd0 = 0;
  if (int s = ReadHeader(L, file, 4, kTIFFMagic, false, true, &ifd0)) return s;
  uint32_t exif = 0;
  if (int err = Parse(prefs, file, L, ifd0, &exif, nullptr, false, true)) return err;
  if (exif) Parse(prefs, file, L, exif, nullptr, nullptr, false, false);
  const uint16_t count = std::min<uint16_t>(L->subIFDCount, 10);
  // The last slot takes the main role and empty slots are skipped. Unlike WalkSubIFDs, no preview
  // is noted or put back between the directories.
  for (uint16_t i = 0; i < count; ++i)
    if (L->subIFDOffsets[i]) Parse(prefs, file, L, L->subIFDOffsets[i], nullptr, nullptr, i + 1 == count, false);
  Colour(prefs, L, file);
  if (!L->mainWidth || !L->mainHeight) return kKIVBadFormat;
  L->imageWidth = L->mainWidth;
  L->imageHeight = L->mainHeight;
  ThumbSize(L);
  if (HasPreviewPlace(L)) PreviewSize(L);
  // Fills in the Exif colour space only when none was read: 1 means sRGB and 65535 uncalibrated.
  // It needs the profileKind that Colour has settled.
  if (L->camera.exifColorSpace == 0) L->camera.exifColorSpace = L->profileKind == kBuiltInSRGB ? 1 : 65535;
  DecoderKeepsPreviewSize(L, "com.samsung.raw-image", gSRWListed);
  KIVRawFinish(prefs, L, file, false);
  return kKIVOK;
}

}  // namespace

// The table hands out a KIVImageInfoRec while the bodies work on its local part. The shared frame
// stands between the two and receives the body as a function, as do the six procedures below.
int KIVPEFGetImageInfo(KIVPrefs* p, KIVImageInfoRec* r, VTFILE* f) {
  return KIVRawGetImageInfoFrame("KIVPEFGetImageInfo", r, f, PEFBody, p);
}
int KIVARWGetImageInfo(KIVPrefs* p, KIVImageInfoRec* r, VTFILE* f) {
  return KIVRawGetImageInfoFrame("KIVARWGetImageInfo", r, f, ARWBody, p);
}
int KIVCR2GetImageInfo(KIVPrefs* p, KIVImageInfoRec* r, VTFILE* f) {
  return KIVRawGetImageInfoFrame("KIVCR2GetImageInfo", r, f, CR2Body, p);
}
int KIVDNGGetImageInfo(KIVPrefs* p, KIVImageInfoRec* r, VTFILE* f) {
  return KIVRawGetImageInfoFrame("KIVDNGGetImageInfo", r, f, DNGBody, p);
}
int KIVERFGetImageInfo(KIVPrefs* p, KIVImageInfoRec* r, VTFILE* f) {
  return KIVRawGetImageInfoFrame("KIVERFGetImageInfo", r, f, ERFBody, p);
}
int KIVNRWGetImageInfo(KIVPrefs* p, KIVImageInfoRec* r, VTFILE* f) {
  return KIVRawGetImageInfoFrame("KIVNRWGetImageInfo", r, f, NRWBody, p);
}
int KIVSRWGetImageInfo(KIVPrefs* p, KIVImageInfoRec* r, VTFILE* f) {
  return KIVRawGetImageInfoFrame("KIVSRWGetImageInfo", r, f, SRWBody, p);
}

int KIVDNGLoadHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  if (HasPreview(L)) {
    const std::string path = rec->GetFullPath();
    const int status = KIVBasicJPEGLoadImage(path.c_str(), L->previewOffset, L->previewLength, bitmap, targetSize);
    if (status == kKIVOK) return kKIVOK;
    // Running out of memory says nothing about the data, so the preview keeps its place for a
    // later try. Any other failure forgets it and reports the thumbnail's size, and this call goes
    // on with the thumbnail.
    if (status == kKIVOutOfMemory) return status;
    L->previewOffset = L->previewLength = 0;
    ThumbSize(L);
  }
  // Copies, because KIVFitSize changes its arguments and the record must keep the true thumbnail
  // size.
  int32_t w = L->thumbWidth, h = L->thumbHeight;
  if (targetSize > 0) KIVFitSize(w, h, targetSize);
  // Holds the thumbnail as loaded, in the caller's profile, until it is scaled into the target
  // bitmap.
  KIVMacBitmap scratch(bitmap->profileID);
  int status = KIVPluginLoadPreviewOrTIFFThumbnail(prefs, rec, &scratch, targetSize);
  // The target is made only once the thumbnail has loaded. The lower limit of 1 keeps a side of 0
  // from asking for an empty bitmap.
  if (status == kKIVOK) status = bitmap->CreateNoThrow(std::max(w, 1), std::max(h, 1), 24, bitmap->profileID);
  if (status == kKIVOK) {
    status = KIVScaleBitmap(&scratch, bitmap);
    // A half-filled bitmap is not left with the caller.
    if (status != kKIVOK) bitmap->Dispose();
  }
  return status;
}

int KIVDNGLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                          bool preferPreview) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  // The system decoder is tried when there is no preview or the caller does not want it, and only
  // for a file marked as decodable. A decode that fails is not an error: the embedded images below
  // are tried next.
  if ((!HasPreview(L) || !preferPreview) && L->systemDecodable && KIVMacRawCanDecode() &&
      KIVMacRawLoadImage(rec, bitmap, targetSize))
    return kKIVOK;
  return KIVDNGLoadHighQualityThumbnail(prefs, rec, bitmap, targetSize);
}

int KIVDNGLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool preferPreview) {
  return KIVDNGLoadImageScaled(prefs, rec, bitmap, 0, preferPreview);
}

namespace {

// Registration shared by the seven: the row, the listed flag and the GetImageInfo.
int Register(int index, KIVPluginInfo* info, KIVPluginProcs* procs, bool* listed, const char* uti,
             int (*getInfo)(KIVPrefs*, KIVImageInfoRec*, VTFILE*)) {
  // Must come first, since the slots set below replace or add to what the shared registration puts
  // in the table. An init function may then override them again.
  if (int s = KIVRawRegister(index, info, procs)) return s;
  *listed = KIVMacRawIsUTISupported(uti);
  procs->GetImageInfo = getInfo;
  procs->CanUpdateIPTC = KIVPluginTIFFCanUpdateRaw;
  procs->CanSaveXMP = KIVPluginTIFFCanUpdateRaw;
  procs->UpdateIPTC = KIVPluginTIFFUpdateIPTC;
  procs->UndoSaveIPTC = KIVPluginTIFFUndoSaveIPTC;
  procs->UpdateXMP = KIVPluginTIFFUpdateXMP;
  procs->DeleteMetadata = KIVPluginTIFFDeleteMetadata;
  procs->HaveThumbnail = KIVPluginHasJPEGThumbnail;
  procs->LoadThumbnail = KIVPluginGenericLoadJpegThumbnail;
  procs->LoadHighQualityThumbnail = KIVPluginFuzzyLoadHighQualityThumbnail;
  return kKIVOK;
}

}  // namespace

// Rows of the module table: NRW 14, CR2 18, ERF 21, PEF 26, ARW 28, SRW 31, DNG 35.
int KIVPEFPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int s = Register(26, info, procs, &gPEFListed, "com.pentax.raw-image", KIVPEFGetImageInfo)) return s;
  // Takes back the procedure that Register has just set, so PEF has no high-quality thumbnail
  // slot. ERF does the same.
  procs->LoadHighQualityThumbnail = nullptr;
  return kKIVOK;
}

int KIVARWPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int s = Register(28, info, procs, &gARWListed, "com.sony.raw-image", KIVARWGetImageInfo)) return s;
  procs->HaveThumbnail = KIVPluginHasPreviewOrJPEGThumbnail;
  procs->CanRender = KIVPluginCanPreviewRaw;
  return kKIVOK;
}

int KIVCR2PluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  return Register(18, info, procs, &gCR2Listed, "com.canon.cr2-raw-image", KIVCR2GetImageInfo);
}

int KIVDNGPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int s = Register(35, info, procs, &gDNGListed, "com.adobe.raw-image", KIVDNGGetImageInfo)) return s;
  // IFD0 of a DNG is read as a strip thumbnail, so the JPEG thumbnail procedures from Register are
  // swapped for ones that accept a preview or a TIFF strip.
  procs->HaveThumbnail = KIVPluginHasPreviewOrTIFFThumbnail;
  procs->LoadThumbnail = KIVPluginLoadPreviewOrTIFFThumbnail;
  procs->LoadHighQualityThumbnail = KIVDNGLoadHighQualityThumbnail;
  procs->LoadImage = KIVDNGLoadImage;
  procs->LoadImageScaled = KIVDNGLoadImageScaled;
  // Replaces the shared copy slot; of the seven modules only DNG sets its own.
  procs->CopyFile = KIVPluginCopyFileWithPrefs;
  return kKIVOK;
}

int KIVERFPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int s = Register(21, info, procs, &gERFListed, "com.epson.raw-image", KIVERFGetImageInfo)) return s;
  procs->HaveThumbnail = KIVPluginHasPreviewOrTIFFThumbnail;
  procs->LoadThumbnail = KIVPluginLoadPreviewOrTIFFThumbnail;
  procs->LoadHighQualityThumbnail = nullptr;
  return kKIVOK;
}

int KIVNRWPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  return Register(14, info, procs, &gNRWListed, "com.nikon.nrw-raw-image", KIVNRWGetImageInfo);
}

int KIVSRWPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int s = Register(31, info, procs, &gSRWListed, "com.samsung.raw-image", KIVSRWGetImageInfo)) return s;
  // Offers the preview as well as the JPEG thumbnail, so the loader is changed together with the
  // test.
  procs->HaveThumbnail = KIVPluginHasPreviewOrJPEGThumbnail;
  procs->LoadThumbnail = KIVPluginLoadEmbeddedJPEG;
  return kKIVOK;
}
