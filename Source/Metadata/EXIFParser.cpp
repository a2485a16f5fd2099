/*
 * Walks a TIFF directory and sorts its entries into two places: the image record, which holds what
 * the photo states, and the local record, which holds file positions and facts that later calls
 * build on. EXIFParseExifIFD makes an IFDWalk for its call; Run reads the entry table and Handle
 * sends entries by tag to the handlers, which follow offsets back into the file. GPS and
 * interoperability directories are read inside the walk, while Exif, next and sub-IFD offsets are
 * handed out for further calls. Many cases lean on entries already seen, so the order of tags and
 * of calls matters.
 */
#include "Metadata/EXIFParser.h"
#include "Metadata/JPEGFrameSize.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Records/KIVRegistry.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Metadata/EXIFMakerNotes.h"
#include "Metadata/ImageResources.h"

namespace {

constexpr uint32_t kTypeJPEG = KIVFourCC("JPEG");
constexpr uint32_t kTypeTIFF = KIVFourCC("TIFF");
constexpr uint32_t kTypePSD = KIVFourCC("APSD");
constexpr uint32_t kTypeDNG = KIVFourCC("ADNG");
constexpr uint32_t kTypeCR2 = KIVFourCC("CCR2");
constexpr uint32_t kTypeCRW = KIVFourCC("CCRW");
constexpr uint32_t kTypeKDCS = KIVFourCC("KDCS");
constexpr uint32_t kTypeSARW = KIVFourCC("SARW");

// A GPS directory that claims more entries than this is refused before ParseGPS resets the stored
// positions.
constexpr uint16_t kMaxGPSEntries = 100;
// The four version characters read as one big-endian number, so versions compare in order: "0220"
// is 0x30323230 and falls below this, "0230" lies above it. HandleColorSpace uses it as its lower
// limit.
constexpr uint32_t kExifVersion0221 = 0x30323231;  // "0221"

// Models whose uncalibrated colour space in raw files means Adobe RGB.
constexpr const char* kAdobeRGBRawModels[] = {
    "Canon EOS 80D", "Canon EOS-1D X Mark II", "Canon PowerShot G5 X", "Canon PowerShot G3 X",
    "Canon EOS 760D", "Canon EOS REBEL T6s", "Canon EOS 750D", "Canon EOS REBEL T6i",
    "Canon EOS 5DS", "Canon EOS 5DS R", "Canon EOS 7D Mark II", "Canon EOS M3",
    "Canon EOS 1200D", "Canon EOS REBEL T5", "Canon EOS 70D", "Canon EOS 100D",
    "Canon EOS REBEL SL1", "Canon EOS 700D", "Canon EOS REBEL T5i", "Canon EOS M",
    "Canon EOS 6D", "Canon EOS-1D X", "Canon EOS 5D Mark III", "Canon EOS 550D",
    "Canon EOS REBEL T2i", "Canon EOS 650D", "Canon EOS REBEL T4i", "Canon EOS 600D",
    "Canon EOS REBEL T3i", "Canon EOS 1100D", "Canon EOS REBEL T3", "Canon EOS 60D",
    "Canon EOS-1D Mark IV", "Canon EOS 7D", "Canon EOS 500D", "Canon EOS REBEL T1i",
    "Canon EOS 5D Mark II", "Canon EOS 1000D", "Canon EOS REBEL XS", "Canon EOS 450D",
    "Canon EOS REBEL XSi", "Canon EOS 50D", "Canon EOS-1Ds Mark III", "Canon EOS 40D",
    "Canon EOS-1D Mark III", "Canon EOS-1D Mark II N", "Canon EOS-1Ds Mark II",
    "Canon EOS-1D Mark II", "Canon EOS 400D DIGITAL", "Canon EOS DIGITAL REBEL XTi",
    "Canon EOS Kiss Digital X", "Canon EOS 30D", "Canon EOS 20D", "Canon EOS 20Da",
    "Canon EOS DIGITAL REBEL XT", "Canon EOS 350D DIGITAL", "Canon EOS 350D",
    "Canon EOS Kiss Digital N", "Canon EOS 5D", "E-1", "E-3", "E-5", "E-300", "E-330",
    "E-400", "E-410", "E-500", "E-510"};

// Indexed by the entry's value less one: 1 gives "Manual" and 9 gives "Bulb". HandleExposure
// checks the range 1 to 9 before it indexes.
constexpr const char* kExposurePrograms[] = {"Manual", "Normal", "Aperture Priority",
                                             "Shutter Priority", "Creative", "Action",
                                             "Portrait", "Landscape", "Bulb"};

// Lengths must match first, so "Canon EOS M" does not pass for "Canon EOS M3". The casts to
// uint8_t keep bytes above 127 from reaching tolower as negative numbers, which is undefined.
bool EqualsNoCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

// Dropping the old text first lets its release run outside the assignment, which
// takes the intern table's lock itself.
void SetShared(InternedString& field, const std::string& text) {
  field.clear();
  field = text;
}

// strchr also finds the terminator of its string, so zero bytes at the end of the text are dropped
// along with the white space.
void TrimTrailing(std::string& s) {
  while (!s.empty() && std::strchr(kWhiteSpace, s.back())) s.pop_back();
}

// One decoded entry with its raw bytes.
struct Entry {
  uint16_t tag = 0, type = 0;
  uint32_t count = 0, value = 0;
  int32_t svalue = 0;
  // The entry as it stands in the file, in the file's byte order; the value field starts at raw +
  // 8. Handlers go back to it where the unpacked value would hide the layout, as with two SHORTs,
  // inline text or the version characters.
  uint8_t raw[12] = {};
  // Less 8 this is the start of the entry itself, which is what the local record's EntryPos fields
  // hold.
  uint64_t valuePos = 0;   // absolute position of the value field
  // Worked out for every entry, but it points at data only where the value is too big for the
  // four-byte field or is itself an offset.
  uint64_t offset = 0;     // base + value
  // The first 16-bit element as it stands in the value field.
  uint16_t FirstShort(bool be) const { return EXIFGetUShort(raw + 8, be); }
  bool IsShortOrLong() const { return type == kEXIFTypeShort || type == kEXIFTypeLong; }
  // Some writers type IFD pointers as SLONG or IFD (13) in place of LONG.
  bool IsPointer() const {
    return type == kEXIFTypeLong || type == kEXIFTypeSLong || type == 13;
  }
};

// State for a walk over one IFD. The role flags, the reduced-image fields and the resolution
// fields change as entries come up and Run does not reset them, so a second IFD needs a new
// object. The file and both records are borrowed and must outlive the walk.
class IFDWalk {
 public:
  // The record is read at once for its type code, so it must not be null. A type lookup that fails
  // counts as "not raw" and "not a movie".
  IFDWalk(KIVPrefs* prefs, VTFILE* file, uint64_t base, bool be, KIVImageInfoRec* rec,
          KIVLocalImageInfoRec* local, bool mainImage, bool reducedImage)
      : mPrefs(prefs), mFile(file), mBase(base), mBE(be), mRec(rec), mLocal(local),
        mMain(mainImage), mReduced(reducedImage) {
    mType = rec->typeCode;
    bool raw = false;
    mIsRaw = KIVIsRawType(mType, &raw) == 0 && raw;
    bool movie = false;
    mIsMovie = KIVIsMovieType(mType, &movie) == 0 && movie;
    // Strips and the XMP, IPTC and ICC blocks are measured against this size; when it is zero or
    // less, none of their offsets is accepted.
    mFileSize = EXIFGetFileSize(file, rec);
  }

  // 0 after the walk (also after an early stop), else a read error or 8195.
  int Run(uint32_t ifdOffset, uint32_t* exifIFDOut, uint32_t* nextIFDOut);
  void ParseGPSAt(uint32_t gpsOffset) { ParseGPS(gpsOffset); }

 private:
  // false: stop the walk (result 0).
  bool Handle(const Entry& e);
  bool HandleImageStructure(const Entry& e);
  void HandleText(const Entry& e);
  void HandleExposure(const Entry& e);
  void HandleDate(const Entry& e);
  void HandleSubSeconds(const Entry& e);
  void HandleOffsetTime(const Entry& e);
  void ApplyDateParts(bool zoneOnly);
  void HandleBlocks(const Entry& e);
  void HandleColorSpace(const Entry& e);
  void ParseGPS(uint32_t gpsOffset);
  void ParseInterop(uint32_t interopOffset);

  bool IsJPEG() const { return mType == kTypeJPEG; }
  bool IsPSDorJPEG() const { return mType == kTypeJPEG || mType == kTypePSD; }
  bool IsDNG() const { return mType == kTypeDNG; }
  // The first file offset behind the EXIF segment. The sum is made in 64 bits so that offset plus
  // size cannot wrap.
  uint64_t SegmentEnd() const {
    return uint64_t(mLocal->exifSegmentOffset) + mLocal->exifSegmentSize;
  }
  // Whether `n` bytes at file offset `at` lie inside the block the IFD belongs to (a
  // JPEG's EXIF segment, else the file): a value a damaged offset puts elsewhere is
  // no place for an edit to write.
  bool InsideBlock(uint64_t at, uint64_t n) const {
    const uint64_t end = IsJPEG() && mLocal->exifSegmentSize ? SegmentEnd() : uint64_t(std::max<int64_t>(mFileSize, 0));
    // The test at <= end must come before end - at, or the unsigned subtraction would wrap. With a
    // block ending at 1000 and n = 8, offset 992 passes and 993 does not.
    return at >= mBase && at <= end && n <= end - at;
  }

  // ASCII text of the entry (inline for count <= 4); false when unreadable.
  bool ReadText(const Entry& e, std::string& out);
  // An `at` of zero means the entry's own offset; loops over arrays pass the place of element i,
  // eight bytes apart.
  bool ReadFloat(const Entry& e, float* out, uint64_t at = 0);
  // The first element of a SHORT or LONG array: inline for short arrays, else at offset.
  bool FirstElement(const Entry& e, uint32_t* out);
  void Convert(std::string& text) const;
  void SetPreviewStripSize();

  KIVPrefs* mPrefs;
  VTFILE* mFile;
  uint64_t mBase;
  bool mBE;
  KIVImageInfoRec* mRec;
  KIVLocalImageInfoRec* mLocal;
  // The role of the IFD: the photo, a reduced image, or neither when both are false. In a DNG the
  // subfile type entry can change the role in the middle of the walk.
  bool mMain, mReduced;
  uint32_t mType = 0;
  bool mIsRaw = false, mIsMovie = false;
  int64_t mFileSize = 0;
  // Set by the compression entry (259) and read by the strip entries (273, 279). That works
  // because TIFF keeps a directory's tags in ascending order.
  bool mReducedJPEG = false;
  uint16_t mReducedPlanar = 1;
  // Whole pixels per unit; zero stands for missing or unusable, and Run reports a resolution only
  // when both are nonzero.
  uint32_t mXRes = 0, mYRes = 0;
  uint16_t mResUnit = 0;
  bool mSawX = false, mSawY = false, mSawUnit = false;
  // The structure's IFD0 (the one its header names): the only IFD whose resolution
  // entries are recorded as places to write a new resolution.
  bool mIFD0 = false;
  bool mStopped = false;
};

// The entry types TIFF defines, BYTE (1) to IFD (13).
static bool KnownEntryType(const uint8_t* entry, bool bigEndian) {
  const uint16_t type = EXIFGetUShort(entry + 2, bigEndian);
  return type >= kEXIFTypeByte && type <= 13;
}

// Reads the count, then the table, then the next-IFD offset, and settles the resolution last,
// since its entries can only be judged together. A handler that stops the walk, or a table cut
// short, returns before those last steps; what earlier entries stored stays in the records.
int IFDWalk::Run(uint32_t ifdOffset, uint32_t* exifIFDOut, uint32_t* nextIFDOut) {
  const uint64_t ifdPos = mBase + ifdOffset;
  uint16_t count = 0;
  if (int err = EXIFReadUShortAt(mFile, ifdPos, mBE, &count)) return err;
  if (count > kEXIFMaxIFDEntries) return kEXIFErrBadEntryCount;
  uint32_t firstIFD = 0;
  // Bytes 4 to 7 of the TIFF header hold the offset of the first IFD, so mBase must be the
  // position of that header. If they can't be read the walk goes on, but the IFD does not count as
  // IFD0 and its orientation, artist and description are not taken.
  mIFD0 = EXIFReadULongAt(mFile, mBase + 4, mBE, &firstIFD) == 0 && firstIFD == ifdOffset;
  // Colour is assumed until the photometric entry (262) says otherwise, so a file without that
  // entry still counts as colour.
  if (mMain && mType != kTypeDNG) mRec->isColor = true;

  // The entry table is read a block at a time, not an entry at a time; a file that
  // ends inside it keeps the entries before the cut and answers as a short read.
  constexpr uint32_t kBlockEntries = 340;  // one small file buffer
  // 340 entries of 12 bytes make 4080 bytes. A table of 400 entries would be read as 340 and then
  // 60.
  uint8_t table[kBlockEntries * 12];
  for (uint32_t first = 0; first < count; first += kBlockEntries) {
    const uint32_t wanted = std::min<uint32_t>(kBlockEntries, count - first);
    const uint64_t at = ifdPos + 2 + 12ull * first;
    // The seek is repeated for each block because the handlers read values elsewhere in the file
    // and leave the file position there.
    if (at > uint64_t(INT64_MAX) || !vtfseek(mFile, static_cast<int64_t>(at), SEEK_SET)) return kEXIFErrSeek;
    uint32_t got = 0;
    vtfread(mFile, table, wanted * 12, &got);
    // A part of an entry at the end is dropped: 100 bytes give 8 whole entries and 4 bytes left
    // over. What counts is `got`, which starts at zero, and not the result of the read.
    const uint32_t whole = std::min(got / 12, wanted);
    // A table whose first entry has a type no TIFF names is no IFD but bytes that an
    // offset happens to point at (a damaged file): nothing of it is shown, nor the IFD
    // it would chain to.
    if (first == 0 && whole > 0 && !KnownEntryType(table, mBE)) return 0;
    for (uint32_t k = 0; k < whole; ++k) {
      Entry e;
      e.valuePos = at + 12ull * k + 8;
      std::memcpy(e.raw, table + 12 * k, 12);
      EXIFUnpackIFDEntry(e.raw, &e.tag, &e.type, &e.count, &e.value, &e.svalue, mBE);
      e.offset = mBase + e.value;
      // The Exif IFD is not entered here. Its offset goes to the caller, and it takes another call
      // of EXIFParseExifIFD to read it; a caller that passes no out also leaves the local record's
      // Exif fields as they were.
      if (e.tag == 34665) {
        // The Exif IFD pointer is the one entry that answers an out.
        if (e.IsPointer() && exifIFDOut) {
          *exifIFDOut = e.value;
          mLocal->exifIFDEntryPos = static_cast<uint32_t>(e.valuePos - 8);
          if (mLocal->exifSegmentSize == 0) mLocal->exifSegmentSize = e.count;
          mLocal->hasExifIFD = true;
        }
        continue;
      }
      if (!Handle(e)) return 0;
    }
    if (whole < wanted) return kEXIFErrShortRead;
  }

  if (nextIFDOut) {
    uint32_t next = 0;
    // The next offset follows the last entry: with 10 entries it stands 2 + 120 bytes into the
    // IFD. If it can't be read that is no error, and the out keeps the zero it came with, which
    // means no further IFD.
    if (EXIFReadULongAt(mFile, ifdPos + 2 + 12ull * count, mBE, &next) == 0) *nextIFDOut = next;
  }
  if (!mReduced && mXRes && mYRes) {
    // (Without a unit the directory's resolution is per inch, TIFF's default; unit 1 gives none.)
    mRec->resolutionUnit = static_cast<int16_t>(int(mResUnit ? mResUnit : 2) - 1);
    // The larger of the two is kept, capped to fit 16 bits. The unit above is TIFF's number less
    // one, so 2 (inch) is stored as 1, 3 (centimetre) as 2 and 1 (no unit) as 0.
    mRec->resolution = static_cast<int16_t>(std::min<uint32_t>(std::max(mXRes, mYRes), 32767));
    mRec->resolutionStated = mResUnit != 1;
  }
  // (A set without its unit entry is per inch, and is written so.) Places of an
  // incomplete set are no set's.
  if (mSawX && mSawY && mLocal->resolutionSlotCount < 4)
    ++mLocal->resolutionSlotCount;
  else if ((mSawX || mSawY || mSawUnit) && mLocal->resolutionSlotCount < 4)
    for (uint32_t& place : mLocal->resolutionValuePositions[mLocal->resolutionSlotCount]) place = 0;
  return 0;
}

// Four bytes or fewer sit in the entry itself; the fifth byte of the buffer ends a text of four
// characters that has no terminator. A count of zero gives an empty text and true. The entry's
// type is not looked at, so a caller that insists on ASCII must test it first.
bool IFDWalk::ReadText(const Entry& e, std::string& out) {
  if (e.count <= 4) {
    char buf[5] = {};
    std::memcpy(buf, e.raw + 8, 4);
    buf[std::min<uint32_t>(e.count, 4)] = 0;
    out = buf;
    return true;
  }
  return EXIFReadTextAt(mFile, e.offset, e.count, out) == 0;
}

// Unsigned rationals are divided here: 1/200 gives 0.005, and a zero denominator gives 0 with a
// true result, so callers for whom 0 is meaningless must test for it. For types other than the two
// rational ones it returns false and leaves the out alone.
bool IFDWalk::ReadFloat(const Entry& e, float* out, uint64_t at) {
  if (e.type == kEXIFTypeRational) {
    // Unsigned: a numerator or denominator past 2^31 is no negative value.
    uint32_t num = 0, den = 0;
    if (EXIFReadRationalAt(mFile, at ? at : e.offset, mBE, &num, &den)) return false;
    *out = den == 0 ? 0.0f : static_cast<float>(double(num) / double(den));
    return true;
  }
  if (e.type != kEXIFTypeSRational) return false;
  return EXIFReadRationalAsFloatAt(mFile, at ? at : e.offset, mBE, out) == 0;
}

// Where the first element lies depends on the size of the array: two SHORTs fill the value field,
// three (6 bytes) are at the offset, and so are two LONGs (8 bytes). Three samples of 8 bits are
// therefore read from the offset and answer 8.
bool IFDWalk::FirstElement(const Entry& e, uint32_t* out) {
  if (e.count == 1) {
    *out = e.value;
    return true;
  }
  if (e.type == kEXIFTypeShort) {
    if (e.count == 2) {
      *out = e.FirstShort(mBE);
      return true;
    }
    uint16_t v = 0;
    if (EXIFReadUShortAt(mFile, e.offset, mBE, &v)) return false;
    *out = v;
    return true;
  }
  if (e.type == kEXIFTypeLong) return EXIFReadULongAt(mFile, e.offset, mBE, out) == 0;
  return false;
}

// Text that is already valid UTF-8 is kept whatever the preference says; other bytes are converted
// from the preferred encoding, or from MACROMAN when there are no preferences or none is set
// there.
void IFDWalk::Convert(std::string& text) const {
  TrimTrailing(text);
  if (!IsValidUTF8(text))
    ConvertToUTF8(text, mPrefs && !mPrefs->iptcReadEncoding.empty() ? mPrefs->iptcReadEncoding
                                                                   : std::string("MACROMAN"));
}

// The loader allocates what the strip's size says: a strip that does not lie inside
// the file is no thumbnail.
void IFDWalk::SetPreviewStripSize() {
  // The size comes from the thumbnail's dimensions and not from the strip's byte count, so width,
  // height and photometric kind must be known before the strip offset is handled. An offset of
  // zero means no strip.
  if (mLocal->thumbStripOffset == 0) return;
  // One byte per sample: 160 by 120 is 19200 bytes, and 57600 for RGB (photometric 2).
  uint64_t size = uint64_t(uint16_t(mLocal->thumbWidth)) * uint16_t(mLocal->thumbHeight);
  if (mLocal->thumbPhotometric == 2) size *= 3;
  const uint64_t offset = mLocal->thumbStripOffset;
  // An offset below 8 would lie in the TIFF header. The min keeps the subtraction from wrapping
  // for an offset past the end, where zero bytes are left. In a file of 100000 bytes a strip of
  // 57600 at offset 50000 is refused.
  if (offset < 8 || mFileSize <= 0 || size > uint64_t(mFileSize) - std::min(offset, uint64_t(mFileSize))) {
    mLocal->thumbStripOffset = 0;
    mLocal->thumbStripLength = 0;
    return;
  }
  mLocal->thumbStripLength = static_cast<uint32_t>(size);
}

// The tag alone picks the handler, and tags not named here go to HandleExposure, which ignores
// those it does not know. Only HandleImageStructure can stop the walk.
bool IFDWalk::Handle(const Entry& e) {
  switch (e.tag) {
    case 254: case 256: case 257: case 258: case 259: case 262: case 273: case 274:
    case 277: case 278: case 338: case 279: case 282: case 283: case 284: case 296: case 318:
    case 319: case 330: case 513: case 514: case 529: case 530: case 531: case 40962:
    case 40963: case 50720: case 50721:
      return HandleImageStructure(e);
    case 270: case 271: case 272: case 305: case 315: case 33432: case 33405: case 42033:
    case 50735: case 37510: case 42016: case 42036: case 36864:
      HandleText(e);
      return true;
    case 306: case 36867: case 36868:
      HandleDate(e);
      return true;
    case 37520: case 37521:
      HandleSubSeconds(e);
      return true;
    case 36880: case 36881:
      HandleOffsetTime(e);
      return true;
    case 700: case 701: case 33723: case 33725: case 34310: case 34377: case 34666:
    case 34675: case 34676: case 37500:
      HandleBlocks(e);
      return true;
    case 34853:
      if (e.IsPointer() && e.count == 1) ParseGPS(e.value);
      return true;
    case 40961:
      HandleColorSpace(e);
      return true;
    case 40965:
      // In a raw file a profile kind that is already settled, for example by the colour space
      // entry (40961), is not replaced by the interoperability index.
      if (!(mIsRaw && mRec->profileKind != 0)) ParseInterop(e.value);
      return true;
    default:
      HandleExposure(e);
      return true;
  }
}

// The cases build on each other in ascending tag order: role (254), size (256, 257), depth (258),
// compression (259), photometric kind (262), then the strip (273). The false returns all concern a
// reduced image of a depth, compression or photometric kind that is not taken, and end the walk
// before its strip is recorded.
bool IFDWalk::HandleImageStructure(const Entry& e) {
  KIVLocalImageInfoRec& L = *mLocal;
  switch (e.tag) {
    case 254:
      if (IsDNG() && (mMain || mReduced)) {
        // Bit 0 marks a preview; only 0 is the photo itself. Masks, depth maps and
        // other planes (bit 2 and up) are neither.
        mReduced = (e.value & 1) != 0;
        mMain = e.value == 0;
      }
      break;
    case 256: case 40962:
    case 257: case 40963: {
      if (!e.IsShortOrLong() || e.count != 1) break;
      const bool width = e.tag == 256 || e.tag == 40962;
      const bool pixelDim = e.tag == 40962 || e.tag == 40963;
      const int32_t v = static_cast<int32_t>(std::min<uint32_t>(e.value, INT32_MAX));
      // The thumbnail's fields have 16 bits: a width of 40000 is stored as 32767 and does not turn
      // negative.
      const int16_t v16 = static_cast<int16_t>(std::min<uint32_t>(e.value, 32767));
      if (mMain && !IsJPEG() && pixelDim && L.mainSizeFromImageWidth) {
        // (A TIFF's ImageWidth is its frame; an ExifImageWidth beside it, even in
        // IFD0, names the camera's frame before the file was made.)
      } else if (mMain) {
        // The flag is kept in the local record and so lasts beyond this IFD. In a JPEG it is set
        // but not heeded, so there a pixel dimension read later replaces ImageWidth or
        // ImageLength.
        if (!pixelDim) L.mainSizeFromImageWidth = true;
        if (width) {
          L.mainWidth = v;
          if (IsJPEG()) {
            // Place, byte order and type together describe how the value is stored, so it can be
            // overwritten where it stands.
            L.mainWidthPos = static_cast<uint32_t>(e.valuePos);
            L.mainSizeBigEndian = mBE;
            L.mainSizeIsShort = e.type == kEXIFTypeShort;
          }
        } else {
          L.mainHeight = v;
          if (IsJPEG()) L.mainHeightPos = static_cast<uint32_t>(e.valuePos);
        }
      } else if (mReduced) {
        // The sub-IFD entry (330) sorts after the size entries. While IFD0 gives its own size the
        // count is still zero, and the size goes to the thumbnail; a reduced image met once the
        // sub-IFDs are known is the larger preview.
        if (IsDNG() && L.subIFDCount > 0) {
          if (width) {
            L.previewJPEGWidth = v;
            L.previewFound = true;
          } else {
            L.previewJPEGHeight = v;
          }
        } else {
          (width ? L.thumbWidth : L.thumbHeight) = v16;
        }
        mMain = false;
      } else if (pixelDim) {
        // This IFD is neither the photo nor a reduced image. For these types its pixel dimensions
        // go straight into the image record, for one more into the local main size, and for others
        // they are ignored.
        if (mType == KIVFourCC("C1DT") || mType == kTypeCR2 || mType == KIVFourCC("P1IQ") ||
            mType == KIVFourCC("P1RT"))
          (width ? mRec->imageWidth : mRec->imageHeight) = v;
        else if (mType == kTypeSARW)
          (width ? L.mainWidth : L.mainHeight) = v;
      }
      break;
    }
    case 258: {
      if (e.type != kEXIFTypeShort) break;
      uint32_t bits = 0;
      if (!FirstElement(e, &bits)) break;
      if (mMain) {
        L.bitsPerSample = static_cast<uint16_t>(bits);
      } else if (mReduced && L.thumbWidth && L.thumbHeight && bits != 8) {
        // SetPreviewStripSize counts one byte per sample, so a reduced image of another depth
        // would get a wrong strip length.
        return false;
      }
      break;
    }
    case 259:
      if (e.type != kEXIFTypeShort) break;
      if (mMain) {
        L.compression = static_cast<uint16_t>(e.value);
      } else if (mReduced) {
        // 6 and 7 are TIFF's two JPEG compressions and 1 is none; a reduced image packed in
        // another way is given up.
        if (e.value == 6 || e.value == 7) mReducedJPEG = true;
        else if (e.value != 1) return false;
      }
      break;
    case 262:
      if (e.type != kEXIFTypeShort) break;
      if (mMain) {
        mRec->photometric = static_cast<uint16_t>(e.value);
        // Photometric kinds 0 and 1 are the two grey scales; RGB (2), palette (3), YCbCr (6) and
        // the rest count as colour.
        mRec->isColor = e.value > 1;
      } else if (mReduced) {
        if (IsDNG() && e.value != 1 && e.value != 2 && e.value != 6) {
          // The size was stored before the photometric kind was known. It is taken back here so
          // that no dimensions remain from an image that is not used.
          L.previewJPEGWidth = L.previewJPEGHeight = 0;
          return false;
        }
        L.thumbPhotometric = static_cast<int16_t>(e.value);
      }
      break;
    case 273: {
      if (!e.IsShortOrLong()) break;
      if (IsDNG() && mReduced) {
        if (mReducedJPEG) {
          L.previewOffset = e.value;
        } else {
          uint32_t first = 0;
          if (!FirstElement(e, &first)) {
            L.thumbStripOffset = 0;
            mReducedJPEG = false;
          } else {
            L.thumbStripOffset = first;
            // For an image in several strips the first offset is joined with the length of the
            // whole image, which fits when the strips lie one after another.
            SetPreviewStripSize();
          }
        }
      } else if (mType == kTypeCR2) {
        // Here 273 gives only the offset; the matching length comes with 279. The photo's IFD
        // names the preview and a reduced IFD the thumbnail JPEG.
        if (mMain) L.previewOffset = e.value;
        else if (mReduced) L.thumbJPEGOffset = e.value;
      } else if (mType == kTypeKDCS) {
        if (mReduced && e.count == 1) {
          L.thumbStripOffset = e.value;
          SetPreviewStripSize();
        }
      } else if (mReduced && L.thumbWidth && L.thumbHeight && !mReducedJPEG &&
                 (L.thumbPhotometric == 1 || (L.thumbPhotometric == 2 && mReducedPlanar == 1))) {
        uint64_t offset = 0;
        if (e.count == 1) {
          offset = e.offset;
        } else {
          uint32_t first = 0;
          if (FirstElement(e, &first)) offset = first;
        }
        // A place beyond 32 bits becomes zero, which SetPreviewStripSize takes as no strip.
        L.thumbStripOffset = offset <= UINT32_MAX ? static_cast<uint32_t>(offset) : 0;
        SetPreviewStripSize();
      }
      break;
    }
    case 274:
      if (e.type != kEXIFTypeShort) break;
      if (L.orientationEntryCount < 4) {
        // Places are kept from whichever IFD holds the entry, up to four over the whole file,
        // although the value is applied only when it comes from IFD0.
        L.orientationValuePositions[L.orientationEntryCount] = static_cast<uint32_t>(e.valuePos);
        L.orientationBigEndian[L.orientationEntryCount] = mBE;
        ++L.orientationEntryCount;
      }
      // The photo's orientation is IFD0's: IFD1 and the others describe their own
      // images (a thumbnail's 1 must not undo the photo's 6).
      if (mIFD0 && KIVSetFromOrientation(*mRec, int(e.value))) mRec->orientationFromEXIF = true;
      break;
    case 277:
      if (mMain) L.samplesPerPixel = static_cast<uint16_t>(e.value);
      break;
    case 338:
      // (Two values or fewer stand in the entry itself.)
      if (mMain && e.type == kEXIFTypeShort && e.count >= 1 && e.count <= 2) L.extraSampleKind = e.FirstShort(mBE);
      break;
    case 278:
      if (mMain && e.IsShortOrLong()) L.rowsPerStrip = e.value;
      break;
    case 279:
      if (!e.IsShortOrLong()) break;
      if (IsDNG() && mReduced && mReducedJPEG) {
        L.previewLength = e.value;
      } else if (mType == kTypeCR2) {
        if (mMain) L.previewLength = e.value;
        else if (mReduced) L.thumbJPEGLength = e.value;
      }
      break;
    case 282: case 283: {
      if (e.type != kEXIFTypeRational) break;
      // The slot is provisional. Run counts it once both X and Y were seen, and otherwise clears
      // its places, so the next set can use the same slot.
      const int slot = std::min<int>(L.resolutionSlotCount, 3);
      // The entry's value is an offset to 8 bytes. When they lie outside the block the place is
      // not kept for writing, though the number is still read below.
      if (mIFD0 && !InsideBlock(e.offset, 8)) L.resolutionOutsideBlock = true;
      if (mIFD0 && InsideBlock(e.offset, 8)) {
        if (e.tag == 282) {
          mSawX = true;
          L.resolutionValuePositions[slot][0] = static_cast<uint32_t>(e.valuePos);
        } else {
          mSawY = true;
          L.resolutionValuePositions[slot][1] = static_cast<uint32_t>(e.valuePos);
        }
        L.resolutionBigEndian[slot] = mBE;
        // The places above are those of value fields holding offsets, so finding the rational
        // itself also takes the base they count from.
        L.resolutionValueBase[slot] = static_cast<uint32_t>(mBase);
      }
      if (mReduced) break;
      float res = 0;
      if (!ReadFloat(e, &res)) break;
      // The range is tested before the cast because converting a float that does not fit uint32_t
      // is undefined; a NaN fails the test as well. 300.5 becomes 300, and zero marks a value Run
      // will not use.
      const uint32_t r = res > 0 && res < 4.0e9f ? static_cast<uint32_t>(res) : 0;
      (e.tag == 282 ? mXRes : mYRes) = r;
      break;
    }
    case 284:
      if (mMain) L.planarConfiguration = static_cast<uint16_t>(e.value);
      else if (mReduced) mReducedPlanar = static_cast<uint16_t>(e.value);
      break;
    case 296:
      if (e.type != kEXIFTypeShort) break;
      if (mIFD0) {
        mSawUnit = true;
        L.resolutionValuePositions[std::min<int>(L.resolutionSlotCount, 3)][2] =
            static_cast<uint32_t>(e.valuePos);
      }
      if (!mReduced) mResUnit = static_cast<uint16_t>(e.value);
      break;
    case 318: case 319: {
      const uint32_t n = e.tag == 318 ? 2 : 6;
      if (e.type != kEXIFTypeRational || e.count != n) break;
      // The values go to the EXIF colorants and also to the record's colour space, unless kind 1
      // says an embedded profile describes that already.
      for (KIVColorSpaceInfo* c : {&mRec->exifColorants, mRec->profileKind == 1 ? nullptr : &mRec->colorSpaceInfo}) {
        if (!c) continue;
        float* dest[6] = {&c->whiteX, &c->whiteY, nullptr, nullptr, nullptr, nullptr};
        if (e.tag == 319) {
          float* p[6] = {&c->redX, &c->redY, &c->greenX, &c->greenY, &c->blueX, &c->blueY};
          std::copy(p, p + 6, dest);
        }
        for (uint32_t i = 0; i < n; ++i) {
          float v = 0;
          // A negative field means "not set yet", so the first value found stays and later IFDs
          // fill only gaps. The rationals are 8 bytes apart: element 3 is read at offset + 24.
          if (*dest[i] < 0 && ReadFloat(e, &v, e.offset + 8ull * i)) *dest[i] = v;
        }
      }
      break;
    }
    case 330: {
      if (!e.IsPointer()) break;
      // At most ten offsets are kept. One offset stands in the entry itself, while two or more
      // form an array at e.offset. An element that can't be read becomes zero, so the others keep
      // their index.
      const uint32_t n = std::min<uint32_t>(e.count, 10);
      L.subIFDCount = static_cast<uint16_t>(n);
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t v = e.value;
        if (e.count > 1 && EXIFReadULongAt(mFile, e.offset + 4ull * i, mBE, &v)) v = 0;
        L.subIFDOffsets[i] = v;
      }
      break;
    }
    case 513: {
      if (e.type != kEXIFTypeLong) break;
      const uint64_t pos = e.offset;
      // In a JPEG the offset must not lie behind the EXIF segment.
      if (IsJPEG() && pos > SegmentEnd()) break;
      const uint32_t pos32 = static_cast<uint32_t>(std::min<uint64_t>(pos, UINT32_MAX));
      if (mReduced) {
        L.thumbJPEGOffset = pos32;
      } else {
        // Provisional until the length entry (514), next in tag order, has measured the JPEG at
        // this place; it withdraws the flags when it finds none.
        L.previewOffset = pos32;
        L.previewFound = true;
        L.previewLengthExact = true;
      }
      break;
    }
    case 514: {
      if (e.type != kEXIFTypeLong) break;
      const uint32_t len = e.value;
      uint16_t w = 0, h = 0;
      if (mReduced) {
        if (len == 0) {
          L.thumbJPEGOffset = 0;
          break;
        }
        // The thumbnail must end inside the EXIF segment, or its offset is dropped. The sum is
        // made in 64 bits so that a huge length cannot wrap to a small one.
        if (IsJPEG() && uint64_t(L.thumbJPEGOffset) + len > SegmentEnd()) {
          L.thumbJPEGOffset = 0;
          break;
        }
        // The offset from 513 must be known by now. The size is read from the JPEG itself and
        // replaces what 256 and 257 gave; data that does not parse as a JPEG is no thumbnail, and
        // offset and length are cleared together.
        if (L.thumbJPEGOffset &&
            KIVBasicJPEGGetSize(mFile, L.thumbJPEGOffset, &w, &h) == 0) {
          L.thumbJPEGLength = len;
          L.thumbJPEGLengthPos = static_cast<uint32_t>(e.valuePos);
          L.thumbWidth = static_cast<int16_t>(std::min<uint16_t>(w, 32767));
          L.thumbHeight = static_cast<int16_t>(std::min<uint16_t>(h, 32767));
        } else {
          L.thumbJPEGOffset = 0;
          L.thumbJPEGLength = 0;
        }
      } else {
        L.previewLength = len;
        if (len == 0) {
          L.previewOffset = 0;
          L.previewFound = L.previewLengthExact = false;
        } else if (L.previewOffset &&
                   KIVBasicJPEGGetSize(mFile, L.previewOffset, &w, &h) == 0) {
          L.previewJPEGWidth = w;
          L.previewJPEGHeight = h;
          L.previewFound = true;
          L.previewLengthExact = true;
        } else {
          L.previewJPEGWidth = L.previewJPEGHeight = 0;
          L.previewFound = L.previewLengthExact = false;
        }
      }
      break;
    }
    case 529: {
      if (e.type != kEXIFTypeRational || e.count != 3) break;
      float k[3];
      for (int i = 0; i < 3; ++i)
        if (!ReadFloat(e, &k[i], e.offset + 8ull * i)) return true;
      const double kr = k[0], kg = k[1], kb = k[2];
      // kg is divided by below, so it must be above zero. The condition is written as a negation
      // so that NaN fails it too.
      if (!(kg > 0 && kg < 1 && kr < 1 && kb < 1)) break;
      auto fixed = [](double v) -> uint16_t {
        const double r = v + 0.5;
        // The factors must fit 16 bits. With kb = 0 the first would be 65536, which is held at
        // 65535; a negative result ends there as well.
        return (r < 0 || r > 65535) ? 65535 : static_cast<uint16_t>(r);
      };
      // Fixed-point factors for turning YCbCr into RGB: the first two are scaled by 32768, the two
      // for green by 16384. The usual 0.299, 0.587 and 0.114 give 58065 (1.772), 45941 (1.402),
      // 5638 (0.344) and 11700 (0.714).
      L.ycbcrFactors[0] = fixed(2 * (1 - kb) * 32768);
      L.ycbcrFactors[1] = fixed(2 * (1 - kr) * 32768);
      L.ycbcrFactors[2] = fixed(2 * (1 - kb) * kb / kg * 16384);
      L.ycbcrFactors[3] = fixed(2 * (1 - kr) * kr / kg * 16384);
      break;
    }
    case 530:
      if (mMain && e.type == kEXIFTypeShort && e.count == 2) {
        L.ycbcrSubsampling[0] = EXIFGetUShort(e.raw + 8, mBE);
        L.ycbcrSubsampling[1] = EXIFGetUShort(e.raw + 10, mBE);
      }
      break;
    case 531:
      if (mMain && e.type == kEXIFTypeShort && e.count == 1)
        L.ycbcrPositioning = static_cast<uint16_t>(e.value);
      break;
    // The crop size may be stored in three ways: two SHORTs inside the entry, two LONGs at the
    // offset, or two rationals there. The rationals are divided as whole numbers, so 8000/2 gives
    // 4000, and a zero denominator gives 0.
    case 50720: {
      if (e.count != 2) break;
      uint32_t v[2] = {0, 0};
      if (e.type == kEXIFTypeShort) {
        v[0] = EXIFGetUShort(e.raw + 8, mBE);
        v[1] = EXIFGetUShort(e.raw + 10, mBE);
      } else if (e.type == kEXIFTypeLong) {
        if (EXIFReadULongAt(mFile, e.offset, mBE, &v[0]) || EXIFReadULongAt(mFile, e.offset + 4, mBE, &v[1]))
          return true;
      } else if (e.type == kEXIFTypeRational) {
        uint32_t r[4];
        for (int i = 0; i < 4; ++i)
          if (EXIFReadULongAt(mFile, e.offset + 4ull * i, mBE, &r[i])) return true;
        v[0] = r[1] ? r[0] / r[1] : 0;
        v[1] = r[3] ? r[2] / r[3] : 0;
      } else {
        break;
      }
      L.dngDefaultCropWidth = static_cast<int32_t>(std::min<uint32_t>(v[0], INT32_MAX));
      L.dngDefaultCropHeight = static_cast<int32_t>(std::min<uint32_t>(v[1], INT32_MAX));
      break;
    }
    case 50721:
      // ColorMatrix1 has no place in the record yet.
      break;
    default:
      break;
  }
  return true;
}

void IFDWalk::HandleText(const Entry& e) {
  KIVLocalImageInfoRec& L = *mLocal;
  std::string text;
  switch (e.tag) {
    case 270:
    case 315: {
      // Another IFD's text (the thumbnail's) is not the photo's, and its place is no
      // place to write or clear the photo's.
      if (!mIFD0) break;
      const bool description = e.tag == 270;
      (description ? L.hasDescriptionEntry : L.hasArtistEntry) = true;
      if (mMain) (description ? L.descriptionEntryPos : L.artistEntryPos) =
          static_cast<uint32_t>(e.valuePos - 8);
      // The entry's presence and place were noted above, before this test, so they are known even
      // if the text has another type or can't be read.
      if (e.type != kEXIFTypeASCII || !ReadText(e, text)) break;
      Convert(text);
      SetShared(description ? mRec->imageDescription : mRec->artist, text);
      // Where the characters themselves stand: in the value field for four bytes or fewer, else at
      // the offset. The count kept with it is the room the text has there.
      const uint32_t pos = static_cast<uint32_t>(e.count <= 4 ? e.valuePos : e.offset);
      (description ? L.descriptionPos : L.artistPos) = pos;
      (description ? L.descriptionCount : L.artistCount) = e.count;
      break;
    }
    case 271:
    case 272: {
      // IFD0 is the camera's place: a make or model another IFD repeats (an Exif IFD)
      // fills only what IFD0 left out, and never over IFD0's own empty text.
      bool& fromIFD0 = e.tag == 271 ? L.makeFromIFD0 : L.modelFromIFD0;
      if (!mIFD0 && fromIFD0) break;
      if (!ReadText(e, text)) break;
      // Set only after a successful read, and also when the text is empty, which is what keeps
      // another IFD from filling it.
      if (mIFD0) fromIFD0 = true;
      TrimTrailing(text);
      if (e.tag == 271) {
        SetShared(mRec->cameraMake, text);
      } else {
        // A prefix test: whatever follows these four characters is cut off, so "E-20N" becomes
        // "E-20".
        if (StartsWith(text, "E-20")) text = "E-20";
        SetShared(mRec->cameraModel, text);
      }
      break;
    }
    case 305:
      // A zero value field means either an inline text that is empty or no offset, so software
      // text found earlier is not wiped by it.
      if (e.type == kEXIFTypeASCII && e.value != 0 && ReadText(e, text)) {
        TrimTrailing(text);
        SetShared(mRec->software, text);
      }
      break;
    case 33432:
      if (mMain) L.copyrightEntryPos = static_cast<uint32_t>(e.valuePos - 8);
      if (ReadText(e, text)) {
        Convert(text);
        SetShared(mRec->copyright, text);
      }
      break;
    case 33405: case 42033: case 50735:
      // Three tags share one field, and the one read last is what remains.
      if (e.type != kEXIFTypeASCII || (e.tag == 33405 && e.value == 0)) break;
      if (ReadText(e, text)) {
        TrimString(text);
        SetShared(mRec->serialNumber, text);
      }
      break;
    case 37510: {
      // The first 8 bytes name the character code, so fewer than 9 leave no text. A count of 20
      // holds 12 characters. Comments under a code other than ASCII are left out.
      if (e.count < 9) break;
      uint8_t code[8];
      if (EXIFReadAt(mFile, e.offset, code, 8)) break;
      if (std::memcmp(code, "ASCII\0\0\0", 8) != 0) break;
      if (EXIFReadTextAt(mFile, e.offset + 8, e.count - 8, text)) break;
      TrimTrailing(text);
      SetShared(mRec->userComment, text);
      break;
    }
    case 42016:
      if (ReadText(e, text)) {
        TrimTrailing(text);
        mRec->imageUniqueID = text;
      }
      break;
    case 42036:
      if (ReadText(e, text)) {
        TrimTrailing(text);
        mRec->camera.lensModel = text;
      }
      break;
    case 36864:
      if (e.type == kEXIFTypeUndefined && e.count == 4)
        mRec->exifVersion = EXIFGetULong(e.raw + 8, true);
      break;
    default:
      break;
  }
}

// Values go to the camera settings, and where a case assigns twice also to exifExposure, so the
// two stay in step. A value that can't be read leaves what an earlier IFD stored.
void IFDWalk::HandleExposure(const Entry& e) {
  KIVCameraSettings& c = mRec->camera;
  KIVExifExposure& x = mRec->exifExposure;
  float f = 0;
  switch (e.tag) {
    case 33434: if (ReadFloat(e, &f)) c.exposureTime = x.exposureTime = f; break;
    case 33437: if (ReadFloat(e, &f)) c.fNumber = x.fNumber = f; break;
    case 34850:
      if (e.type != kEXIFTypeShort) break;
      c.exposureProgram = x.exposureProgram = static_cast<int16_t>(e.value);
      if (e.value >= 1 && e.value <= 9) c.exposureProgramName = kExposurePrograms[e.value - 1];
      break;
    case 34855:
    case 34867: {
      if (e.type != (e.tag == 34855 ? kEXIFTypeShort : kEXIFTypeLong)) break;
      uint32_t iso = 0;
      // A speed below 8, zero included, is taken as not stated and does not replace one already
      // found.
      if (FirstElement(e, &iso) && iso >= 8) c.isoSpeed = x.isoSpeed = iso;
      break;
    }
    case 37377: if (ReadFloat(e, &f) && f > -99 && f < 99) c.shutterSpeedValue = f; break;
    // Zero is refused here, and zero is also what ReadFloat gives for a zero denominator. The
    // limits in these cases reject NaN as well, since it fails both comparisons.
    case 37378: if (ReadFloat(e, &f) && f > 0 && f < 99) c.apertureValue = f; break;
    case 37379: if (ReadFloat(e, &f) && f > -99 && f < 99) c.brightnessValue = f; break;
    case 37380: if (ReadFloat(e, &f)) c.exposureBias = x.exposureBias = f; break;
    case 37382: if (ReadFloat(e, &f)) c.subjectDistance = x.subjectDistance = f; break;
    case 37383:
      if (e.type == kEXIFTypeShort && e.count == 1) c.meteringMode = x.meteringMode = static_cast<int16_t>(e.value);
      break;
    case 37384:
      if (e.type == kEXIFTypeShort) c.lightSource = x.lightSource = static_cast<int16_t>(e.value);
      break;
    case 37385:
      if (e.type == kEXIFTypeShort) c.flash = x.flash = static_cast<uint16_t>(e.value);
      break;
    case 37386:
      // The 35 mm length starts as the real focal length; the entry that states it (41989) sorts
      // later and then replaces it.
      if (ReadFloat(e, &f)) c.focalLength = c.focalLength35mm = x.focalLength = f;
      break;
    case 37393:
      if (e.IsShortOrLong()) mRec->imageNumber = static_cast<int32_t>(std::min<uint32_t>(e.value, INT32_MAX));
      break;
    case 37397: {
      uint32_t num = 0, den = 0;
      if (e.type == kEXIFTypeRational &&
          EXIFReadRationalAt(mFile, e.offset, mBE, &num, &den) == 0)
        c.isoSpeed = num;
      break;
    }
    case 41987:
      if (e.type == kEXIFTypeShort) {
        if (e.value == 0) c.whiteBalanceMode = "Auto";
        else if (e.value == 1) c.whiteBalanceMode = "Manual";
      }
      break;
    case 41989:
      if (e.type == kEXIFTypeShort) c.focalLength35mm = static_cast<float>(e.value);
      break;
    case 42240:
      // A negative gamma means not set, so a value found earlier stays, separately for the two
      // targets.
      if (mRec->exifColorants.gamma < 0 && ReadFloat(e, &f)) mRec->exifColorants.gamma = f;
      if (mRec->colorSpaceInfo.gamma < 0 && ReadFloat(e, &f)) mRec->colorSpaceInfo.gamma = f;
      break;
    default:
      break;
  }
}

// Digits of "YYYY:MM:DD HH:MM:SS" with the first-digit limits of each field.
bool ParseExifDate(const char* s, int* out) {
  // The pattern gives the highest digit allowed at its position, and separators must match
  // exactly. "2024:13:01" passes it, as 1 and 3 are within 1 and 9, and is refused by the range
  // test on the month below. The caller's buffer must hold 19 characters; a shorter text in a
  // zero-filled one fails at its first zero byte.
  static const char kPattern[] = "2999:19:39 29:59:59";
  for (int i = 0; i < 19; ++i) {
    const char p = kPattern[i];
    if (p == ':' || p == ' ') {
      if (s[i] != p) return false;
    } else if (s[i] < '0' || s[i] > (p == '9' ? '9' : p)) {
      return false;
    }
  }
  auto num = [&](int at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (s[at + i] - '0');
    return v;
  };
  out[0] = num(0, 4), out[1] = num(5, 2), out[2] = num(8, 2);
  out[3] = num(11, 2), out[4] = num(14, 2), out[5] = num(17, 2);
  return out[0] <= 2099 && out[1] >= 1 && out[1] <= 12 && out[2] >= 1 && out[2] <= 31 &&
         out[3] <= 23 && out[4] <= 59 && out[5] <= 59;
}

// Up to 8 decimal digits of a second as ten-thousandths, rounded.
static uint16_t FractionOfDigits(const std::string& text) {
  // The text must be digits only and at most 8 of them: more would index past kDivisor. "5" gives
  // 5 x 1000 = 5000, "978" gives 9780, and "123456" gives (123456 + 50) / 100 = 1235. Eight nines
  // still fit 32 bits.
  uint32_t v = 0;
  for (char ch : text) v = v * 10 + uint32_t(ch - '0');
  static const uint32_t kScale[] = {0, 1000, 100, 10, 1};
  static const uint32_t kDivisor[] = {10, 100, 1000, 10000};
  const size_t n = text.size();
  const uint32_t frac = n <= 4 ? v * kScale[n] : (v + kDivisor[n - 5] / 2) / kDivisor[n - 5];
  // Rounding 9999.5 up would leave the four digits.
  return static_cast<uint16_t>(std::min<uint32_t>(frac, 9999));
}

void IFDWalk::HandleDate(const Entry& e) {
  // 19 characters and the terminator, which some writers leave out.
  if (e.type != kEXIFTypeASCII || e.count < 19 || e.value == 0) return;
  KIVLocalImageInfoRec& L = *mLocal;
  // 36867 is the shot's date and 306 the last edit's. 36868 comes through here as well, but only
  // to have its place noted at the end.
  const bool shot = e.tag == 36867;
  // The shot's date is never replaced by the last edit's (IFD0 DateTime), which
  // stands in only while no shot's date was read.
  const bool take = shot ? (mIsRaw || !mReduced || !L.captureDateFromExif || L.captureDateIsEditDate)
                         : e.tag == 306 && (!L.captureDateFromExif ||
                                            (L.captureDateIsEditDate && (mIsRaw || !mReduced)));
  // In the usual order 306 in IFD0 fills the date first and is marked as an edit date; 36867 in
  // the Exif IFD then replaces it. A 306 met after that, say in the thumbnail's IFD, is refused.
  if (take) {
    // At most 32 bytes are read into 33 zeroed ones, so the text is terminated even when the
    // writer left the terminator out.
    char text[33] = {};
    int f[6];
    const uint32_t n = std::min<uint32_t>(e.count, 32);
    if (EXIFReadAt(mFile, e.offset, text, n) == 0 && ParseExifDate(text, f)) {
      VTDateTime& d = mRec->captureDate;
      d.year = static_cast<int16_t>(f[0]);
      d.month = static_cast<uint16_t>(f[1]);
      d.day = static_cast<uint16_t>(f[2]);
      d.hour = static_cast<uint16_t>(f[3]);
      d.minute = static_cast<uint16_t>(f[4]);
      d.second = static_cast<uint16_t>(f[5]);
      // Fraction, zone and stored time belong to the date being replaced and must not stay with
      // the new one. ApplyDateParts puts back those that EXIF gave for this date.
      d.hasFraction = false;
      d.fraction = 0;
      d.hasZone = false;
      d.zoneHours = d.zoneMinutes = 0;
      d.hasTime = false;
      d.time = 0;
      d.dateOnly = false;
      L.captureDateFromExif = true;
      L.captureDateIsEditDate = !shot;
      // Some cameras write the fraction into the date itself ("07:13:09.978").
      if (text[19] == '.' && text[20] >= '0' && text[20] <= '9') {
        std::string digits;
        // Stops after 8 digits, the most FractionOfDigits can take. "978" is stored as 9780
        // ten-thousandths, and fractionInDate makes HandleSubSeconds leave it alone.
        for (uint32_t i = 20; i < n && text[i] >= '0' && text[i] <= '9' && digits.size() < 8; ++i) digits += text[i];
        KIVModuleWorkData::ExifDateParts& p = L.exifDateParts[shot ? 1 : 0];
        p.fraction = FractionOfDigits(digits);
        p.hasFraction = p.fractionInDate = true;
      }
      if (SKLogIsActiveFor(SKDebug::ALWAYS_WRITE_TIME_ZONE)) {
        int16_t zh = 0, zm = 0;
        VTDateTime::CallAdjustHook(&zh, &zm);
        d.zoneHours = zh;
        d.zoneMinutes = zm;
        d.hasZone = true;
      }
      // A fraction or zone entry may have been read before its date and waits in exifDateParts.
      // Applying the parts here as well as in their own handlers makes the order of arrival
      // unimportant. It also follows the debug setting above, so a zone stated by EXIF wins.
      ApplyDateParts(false);
    }
  }
  // The place is kept even if the date was not taken or did not parse, up to eight of them. The
  // text has at least 19 bytes, so it stands at the offset and not in the entry.
  if (mType != kTypeCRW && !mIsMovie && L.dateTimeValueCount < 8)
    L.dateTimeValuePositions[L.dateTimeValueCount++] = static_cast<uint32_t>(e.offset);
}

// The parts of the date the capture date came from, where EXIF gave them; with
// `zoneOnly` only its zone (over a maker note's).
void IFDWalk::ApplyDateParts(bool zoneOnly) {
  const KIVLocalImageInfoRec& L = *mLocal;
  if (!L.captureDateFromExif) return;
  // Index 0 holds the parts of the edit date and 1 those of the shot's, so a zone or fraction is
  // not put on the wrong one.
  const KIVModuleWorkData::ExifDateParts& p = L.exifDateParts[L.captureDateIsEditDate ? 0 : 1];
  VTDateTime& d = mRec->captureDate;
  if (p.hasFraction && !zoneOnly) {
    d.hasFraction = true;
    d.fraction = p.fraction;
    // hasTime is cleared whenever a part changes, so that a time stored beside the date does not
    // stand for the old parts.
    d.hasTime = false;
  }
  if (p.hasZone) {
    d.hasZone = true;
    d.zoneHours = p.zoneHours;
    d.zoneMinutes = p.zoneMinutes;
    d.hasTime = false;
    d.time = 0;
  }
}

void IFDWalk::HandleSubSeconds(const Entry& e) {
  if (e.type != kEXIFTypeASCII) return;
  std::string text;
  if (!ReadText(e, text)) return;
  TrimString(text);
  // The limits here and the digit test below are what FractionOfDigits relies on.
  if (text.empty() || text.size() > 8) return;
  for (char ch : text)
    if (ch < '0' || ch > '9') return;
  KIVModuleWorkData::ExifDateParts& p = mLocal->exifDateParts[e.tag == 37521 ? 1 : 0];
  if (p.fractionInDate) return;
  p.fraction = FractionOfDigits(text);
  p.hasFraction = true;
  ApplyDateParts(false);
}

// "+HH:MM" or "-HH:MM"; the blank or unknown form ("   :  ") gives no zone.
void IFDWalk::HandleOffsetTime(const Entry& e) {
  if (e.type != kEXIFTypeASCII) return;
  std::string text;
  if (!ReadText(e, text)) return;
  TrimTrailing(text);
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return;
  for (int i : {1, 2, 4, 5})
    if (text[i] < '0' || text[i] > '9') return;
  const int hours = (text[1] - '0') * 10 + (text[2] - '0');
  const int minutes = (text[4] - '0') * 10 + (text[5] - '0');
  if (hours > 14 || minutes > 59) return;
  KIVModuleWorkData::ExifDateParts& p = mLocal->exifDateParts[e.tag == 36881 ? 1 : 0];
  p.hasZone = true;
  p.zoneHours = static_cast<int16_t>(text[0] == '-' ? -hours : hours);
  // A zero hour cannot carry a minus sign, so the minutes carry it then: "-00:30" gives 0 and -30,
  // while "-03:30" gives -3 and 30.
  p.zoneMinutes = static_cast<int16_t>(text[0] == '-' && hours == 0 ? -minutes : minutes);
  ApplyDateParts(true);
}

// For XMP, IPTC and ICC this notes where the entry and its data stand and does not read them; the
// Leaf catalog, the Photoshop resources and the maker note are parsed at once.
void IFDWalk::HandleBlocks(const Entry& e) {
  KIVLocalImageInfoRec& L = *mLocal;
  const uint32_t entryPos = static_cast<uint32_t>(e.valuePos - 8);
  switch (e.tag) {
    case 700:
      if (IsPSDorJPEG() || (mType == kTypeTIFF && mReduced)) break;
      // Set before the data is checked, so the entry is known to exist even if its offset or count
      // is refused.
      L.hasXMPEntry = true;
      L.xmpEntryPos = entryPos;
      if ((e.type == kEXIFTypeByte || e.type == kEXIFTypeUndefined) && e.value != 0 &&
          e.count > 4 && int64_t(e.offset) < mFileSize) {
        L.xmpOffset = static_cast<uint32_t>(e.offset);
        // A block that runs past the end of the file is shortened: offset 900 and count 500 in a
        // file of 1000 bytes leave 100.
        L.xmpLength = static_cast<uint32_t>(
            std::min<int64_t>(e.count, mFileSize - int64_t(e.offset)));
      }
      break;
    case 33723: {
      if (IsPSDorJPEG()) break;
      L.hasIPTCEntry = true;
      L.iptcEntryPos = entryPos;
      // Writers type the block BYTE, UNDEFINED or LONG; up to four bytes sit in the
      // entry itself and are no IIM data.
      const bool bytes = e.type == kEXIFTypeByte || e.type == kEXIFTypeUndefined;
      if ((!bytes && e.type != kEXIFTypeLong) || e.value == 0 || (bytes && e.count <= 4)) break;
      // The count is in elements, so 25 LONGs are 100 bytes.
      const int64_t length = int64_t(e.count) * (e.type == kEXIFTypeLong ? 4 : 1);
      if (int64_t(e.offset) >= mFileSize) break;
      L.iptcOffset = static_cast<uint32_t>(e.offset);
      L.iptcLength = static_cast<uint32_t>(std::min(length, mFileSize - int64_t(e.offset)));
      break;
    }
    case 34310:
      EXIFParseLeafCatalog(mFile, e.offset, e.count, mRec);
      break;
    case 34377:
      EXIFParsePhotoshopResources(mPrefs, mFile, e.offset, kPSResourcesNoEnd, mRec);
      break;
    case 34675:
      if (IsPSDorJPEG() || e.type != kEXIFTypeUndefined || e.count == 0) break;
      // A profile that does not lie wholly in the file is refused and not shortened as XMP and
      // IPTC are.
      if (int64_t(e.offset) + int64_t(e.count) > mFileSize) break;
      mRec->profileKind = 1;
      L.iccOffset = static_cast<uint32_t>(e.offset);
      L.iccLength = e.count;
      L.hasICCEntry = 1;
      L.iccEntryPos = entryPos;
      break;
    case 37500:
      L.makerNoteOffset = static_cast<uint32_t>(std::min<uint64_t>(e.offset, UINT32_MAX));
      L.makerNoteLength = e.count;
      EXIFMakerParser(mFile, mBase, e.value, mBE, mRec);
      ApplyDateParts(true);  // the zone EXIF states goes before the maker note's
      break;
    default:
      // 701, 33725, 34666 and 34676 have no place in the record yet.
      break;
  }
}

void IFDWalk::HandleColorSpace(const Entry& e) {
  if (e.type != kEXIFTypeShort || e.count != 1) return;
  mRec->camera.exifColorSpace = static_cast<uint16_t>(e.value);
  // Kind 1 is an embedded profile and outranks this entry. Kind 2 stands for sRGB (value 1, index
  // "R98") and 3 for Adobe RGB; zero means undecided.
  if (mRec->profileKind == 1 || mRec->exifVersion < kExifVersion0221) return;
  const std::string& model = mRec->cameraModel.str();
  if (e.value == 1) {
    // For these two models a colour mode that starts with "Color Matrix" leaves the kind as it
    // was. That needs cameraModel and colorMode to be filled before this entry comes up.
    const bool keep = mType == kTypeCR2 &&
                      (model == "Canon EOS-1D Mark II" || model == "Canon EOS-1Ds Mark II") &&
                      StartsWith(mRec->camera.colorMode, "Color Matrix");
    if (!keep) mRec->profileKind = 2;
  } else if (e.value == 65535 && mIsRaw) {
    for (const char* m : kAdobeRGBRawModels) {
      if (EqualsNoCase(model, m)) {
        mRec->profileKind = 3;
        break;
      }
    }
  }
}

// References and values are separate entries, so the loop only collects them, and the position and
// the sign of the altitude are worked out after it. Exceptions end here, so trouble in the GPS
// directory does not end the walk that led to it.
void IFDWalk::ParseGPS(uint32_t gpsOffset) {
  try {
    KIVGPSInfo* gps = mRec->GetGPSInfo();
    if (!gps) return;
    const uint64_t ifdPos = mBase + gpsOffset;
    uint16_t count = 0;
    if (EXIFReadUShortAt(mFile, ifdPos, mBE, &count) || count > kMaxGPSEntries) return;
    mLocal->gpsIFDOffset = static_cast<uint32_t>(ifdPos);
    mLocal->gpsPositionValid = false;
    // Cleared so that places from a GPS directory read earlier do not mix with those of this one.
    mLocal->gpsLatitudeRefPos = mLocal->gpsLatitudePos = 0;
    mLocal->gpsLongitudeRefPos = mLocal->gpsLongitudePos = 0;
    mLocal->gpsAltitudeRefPos = mLocal->gpsAltitudePos = 0;
    // A question mark means no reference was read, and EXIFConvertGPSCoordinate refuses it.
    char latRef = '?', lonRef = '?';
    uint8_t altRef = 0;
    uint32_t lat[3][2] = {}, lon[3][2] = {};
    bool haveLat = false, haveLon = false;

    // Some writers store the position as signed rationals; exiftool and exiv2 read
    // them, and so do we while no part is negative.
    auto readRationals = [&](const Entry& e, uint32_t (*r)[2], int n) {
      for (int i = 0; i < n; ++i) {
        if (EXIFReadRationalAt(mFile, e.offset + 8ull * i, mBE, &r[i][0], &r[i][1])) return false;
        if (e.type == kEXIFTypeSRational && ((r[i][0] | r[i][1]) & 0x80000000u)) return false;
      }
      return true;
    };
    auto coordinate = [](const Entry& e) {
      return (e.type == kEXIFTypeRational || e.type == kEXIFTypeSRational) && e.count == 3;
    };
    // A position some writers put as text ("52,00000,50,00000,34,01180"): its first
    // three numbers are the degrees, minutes and seconds, as exiftool reads it.
    auto readCoordinateText = [&](const Entry& e, uint32_t (*r)[2]) {
      std::string text;
      if (e.type != kEXIFTypeASCII || e.count < 6 || e.count > 64 || EXIFReadTextAt(mFile, e.offset, e.count, text))
        return false;
      int found = 0;
      for (size_t at = 0; at < text.size() && found < 3;) {
        if (!std::isdigit(static_cast<unsigned char>(text[at]))) {
          ++at;
          continue;
        }
        char* end = nullptr;
        const double v = std::strtod(text.c_str() + at, &end);
        // The limit keeps the product below at no more than 1e9, which fits 32 bits.
        if (!(v >= 0 && v < 1e6)) return false;
        // Kept as thousandths so that text takes the same path as real rationals: 50.25 becomes
        // 50250 over 1000.
        r[found][0] = static_cast<uint32_t>(std::llround(v * 1000));
        r[found][1] = 1000;
        ++found;
        at = size_t(end - text.c_str());
      }
      return found == 3;
    };
    // Inline texts count only when they end in their zero byte.
    auto readShortText = [&](const Entry& e, std::string& out) {
      if (e.count <= 4) {
        // Looks at the last counted byte, so the count must be at least 1; the caller asks for 2
        // or more.
        if (e.raw[8 + e.count - 1] != 0) return false;
        out.assign(reinterpret_cast<const char*>(e.raw + 8),
                   strnlen(reinterpret_cast<const char*>(e.raw + 8), 4));
        return true;
      }
      return EXIFReadTextAt(mFile, e.offset, e.count, out) == 0;
    };

    for (uint32_t i = 0; i < count; ++i) {
      Entry e;
      e.valuePos = ifdPos + 2 + 12ull * i + 8;
      if (EXIFReadAt(mFile, e.valuePos - 8, e.raw, 12)) {
        // The table is cut off. Without references the position is refused, while other fields
        // read so far stay.
        latRef = lonRef = '?';
        altRef = 0;
        break;
      }
      EXIFUnpackIFDEntry(e.raw, &e.tag, &e.type, &e.count, &e.value, &e.svalue, mBE);
      e.offset = mBase + e.value;
      // A reference is one letter and its terminator, and a count of 1 covers writers that leave
      // the terminator out.
      const bool ascii12 = e.type == kEXIFTypeASCII && e.count >= 1 && e.count <= 2;
      const bool rational1 = e.type == kEXIFTypeRational && e.count == 1;
      const bool byteLike = e.type == kEXIFTypeByte || e.type == kEXIFTypeUndefined;
      const char firstChar = static_cast<char>(e.raw[8]);
      const uint32_t valuePos = static_cast<uint32_t>(std::min<uint64_t>(e.valuePos, UINT32_MAX));
      const uint32_t offset32 = static_cast<uint32_t>(std::min<uint64_t>(e.offset, UINT32_MAX));
      float f = 0;
      // The places the in-place update writes to, kept only where the entry has room.
      switch (e.tag) {
        case 1: if (ascii12) mLocal->gpsLatitudeRefPos = valuePos; break;
        case 3: if (ascii12) mLocal->gpsLongitudeRefPos = valuePos; break;
        case 5: if (byteLike && e.count == 1) mLocal->gpsAltitudeRefPos = valuePos; break;
        // (A value a damaged offset puts outside the block is no place to write.)
        case 2:
          // 24 bytes are three rationals of 8. A position stored as signed rationals or as text is
          // still read further down, but its place is not kept for writing.
          if (e.type == kEXIFTypeRational && e.count == 3 && InsideBlock(e.offset, 24)) mLocal->gpsLatitudePos = offset32;
          break;
        case 4:
          if (e.type == kEXIFTypeRational && e.count == 3 && InsideBlock(e.offset, 24)) mLocal->gpsLongitudePos = offset32;
          break;
        case 6: if (rational1 && InsideBlock(e.offset, 8)) mLocal->gpsAltitudePos = offset32; break;
        default: break;
      }
      switch (e.tag) {
        case 0:
          if (byteLike && e.count == 4) std::memcpy(gps->version, e.raw + 8, 4);
          break;
        case 1: if (ascii12) latRef = firstChar; break;
        case 3: if (ascii12) lonRef = firstChar; break;
        case 2:
          haveLat = coordinate(e) ? readRationals(e, lat, 3) : readCoordinateText(e, lat);
          break;
        case 4:
          haveLon = coordinate(e) ? readRationals(e, lon, 3) : readCoordinateText(e, lon);
          break;
        case 5: if (byteLike && e.count == 1) altRef = e.raw[8]; break;
        case 6:
          if (rational1 && ReadFloat(e, &f)) {
            gps->altitude = f;
            gps->hasAltitude = true;
          }
          break;
        case 7: {
          uint32_t t[3][2];
          if (e.type != kEXIFTypeRational || e.count != 3 || !readRationals(e, t, 3)) break;
          if (!t[0][1] || !t[1][1] || !t[2][1]) break;
          const float h = float(t[0][0]) / float(t[0][1]), m = float(t[1][0]) / float(t[1][1]);
          const float s = float(t[2][0]) / float(t[2][1]);
          // The range is tested on the floats before they are cut to 16-bit whole numbers below.
          if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s >= 60) break;
          gps->hasTime = true;
          gps->gpsTime[3] = static_cast<int16_t>(h);
          gps->gpsTime[4] = static_cast<int16_t>(m);
          gps->gpsTime[5] = static_cast<int16_t>(s);
          // A denominator above 1 marks seconds with a fraction: 61/2 is 30.5, stored as 30
          // seconds and 500 milliseconds.
          gps->hasFraction = t[2][1] > 1;
          gps->milliseconds =
              gps->hasFraction ? static_cast<int16_t>((s - std::floor(s)) * 1000.0f) : 0;
          break;
        }
        case 8:
        case 18: {
          std::string text;
          if (e.type == kEXIFTypeASCII && e.count >= 2 && readShortText(e, text))
            (e.tag == 8 ? gps->satellites : gps->mapDatum) = text;
          break;
        }
        case 9: if (ascii12) gps->status = firstChar; break;
        case 10: if (ascii12) gps->measureMode = firstChar; break;
        case 12: if (ascii12) gps->speedUnit = firstChar; break;
        case 14: if (ascii12) gps->trackRef = firstChar; break;
        case 16: if (ascii12) gps->imageDirectionRef = firstChar; break;
        case 11: if (rational1 && ReadFloat(e, &f)) gps->dop = f; break;
        case 13: if (rational1 && ReadFloat(e, &f)) gps->speed = f; break;
        case 15: if (rational1 && ReadFloat(e, &f)) gps->track = f; break;
        case 17: if (rational1 && ReadFloat(e, &f)) gps->imageDirection = f; break;
        case 29: {
          char d[11] = {};
          if (e.type != kEXIFTypeASCII || e.count != 11 || EXIFReadAt(mFile, e.offset, d, 10))
            break;
          // The text is "YYYY:MM:DD", so the fields start at 0, 5 and 8 and atoi stops at the
          // colons. A date out of range leaves the first three elements of gpsTime unchanged; the
          // time entry fills the other three.
          const int y = std::atoi(d), mo = std::atoi(d + 5), dd = std::atoi(d + 8);
          if (y >= 1 && y <= 2999 && mo >= 1 && mo <= 12 && dd >= 1 && dd <= 31) {
            gps->gpsTime[0] = static_cast<int16_t>(y);
            gps->gpsTime[1] = static_cast<int16_t>(mo);
            gps->gpsTime[2] = static_cast<int16_t>(dd);
          }
          break;
        }
        case 30:
          if (e.type == kEXIFTypeShort && e.count == 1)
            gps->differential = static_cast<int16_t>(e.value);
          break;
        default:
          break;
      }
    }

    double la = 0, lo = 0;
    // A damaged file can hold any rationals; a position off the globe is no position.
    const bool valid = haveLat && haveLon && EXIFConvertGPSCoordinate(latRef, lat, &la) &&
                       EXIFConvertGPSCoordinate(lonRef, lon, &lo) && std::fabs(la) <= 90.0 &&
                       std::fabs(lo) <= 180.0;
    mLocal->gpsPositionValid = valid;
    if (valid) {
      gps->latitude = la;
      gps->longitude = lo;
      gps->valid = true;
    }
    // A reference other than 0 means below sea level. It is applied after the loop because the
    // reference may come before or after the altitude.
    if (gps->hasAltitude && altRef != 0) gps->altitude = -gps->altitude;
  } catch (...) {
    SKLog("Unexpected exception in ParseGPSInfo()");
  }
}

// Looks for the index entry (tag 1), whose four bytes stand in the entry itself, and sets the same
// kinds as HandleColorSpace. Its pointer sorts after the colour space entry, so in files that are
// not raw the index can replace that answer.
void IFDWalk::ParseInterop(uint32_t interopOffset) {
  try {
    const uint64_t ifdPos = mBase + interopOffset;
    uint16_t count = 0;
    if (EXIFReadUShortAt(mFile, ifdPos, mBE, &count) || count < 1 || count > kEXIFMaxIFDEntries)
      return;
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t raw[12];
      if (EXIFReadAt(mFile, ifdPos + 2 + 12ull * i, raw, 12)) return;
      uint16_t tag = 0, type = 0;
      uint32_t n = 0;
      EXIFUnpackIFDEntry(raw, &tag, &type, &n, nullptr, nullptr, mBE);
      if (tag != 1 || type != kEXIFTypeASCII || n != 4) continue;
      if (std::memcmp(raw + 8, "R03", 4) == 0) mRec->profileKind = 3;
      else if (std::memcmp(raw + 8, "R98", 4) == 0) mRec->profileKind = 2;
    }
  } catch (...) {
    SKLog("Unexpected exception in ParseInteropIFD()");
  }
}

}  // namespace

// Degrees, minutes and seconds are added as fractions of a degree: 33/1, 51/1, 36/1 with 'S' gives
// 33 + 0.85 + 0.01, negated to -33.86. Other letters than S and W leave it positive. The out is
// untouched on failure, and the range of the result is left to the caller.
bool EXIFConvertGPSCoordinate(char reference, const uint32_t r[3][2], double* out) {
  if (!out || reference == '?' || !r[0][1] || !r[1][1] || !r[2][1]) return false;
  // Degrees keep their fraction: some writers put decimal degrees in the first value.
  double v = double(r[0][0]) / r[0][1] + double(r[1][0]) / r[1][1] / 60.0 +
             double(r[2][0]) / r[2][1] / 3600.0;
  if (reference == 'S' || reference == 'W' || reference == 's' || reference == 'w') v = -v;
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

// The record must already have its local info. A null exifIFDOut or nextIFDOut means that offset
// is not wanted. Exceptions become an error code and do not reach the caller.
int EXIFParseExifIFD(KIVPrefs* prefs, VTFILE* file, uint64_t base, uint32_t ifdOffset,
                     bool bigEndian, KIVImageInfoRec* record, uint32_t* exifIFDOut,
                     uint32_t* nextIFDOut, bool mainImage, bool reducedImage) {
  try {
    KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(record);
    if (!local) return kEXIFErrNoLocalInfo;
    if (exifIFDOut) *exifIFDOut = 0;
    if (nextIFDOut) *nextIFDOut = 0;
    IFDWalk walk(prefs, file, base, bigEndian, record, local, mainImage, reducedImage);
    // Run writes to locals, so after an error both outs are still zero, though entries read before
    // the error are already in the records.
    uint32_t exifIFD = 0, next = 0;
    const int err = walk.Run(ifdOffset, exifIFDOut ? &exifIFD : nullptr,
                             nextIFDOut ? &next : nullptr);
    if (err) return err;
    if (exifIFDOut) *exifIFDOut = exifIFD;
    if (nextIFDOut) *nextIFDOut = next;
    return 0;
  } catch (...) {
    SKLog("Unexpected exception in EXIFParseExifIFD()");
    return kEXIFErrException;
  }
}

// Reads a GPS directory without a walk over the IFD that points to it. There is no result to test:
// what can't be read leaves the record's position as it was.
void EXIFParseGPSIFD(KIVPrefs* prefs, VTFILE* file, uint64_t base, uint32_t gpsOffset,
                     bool bigEndian, KIVImageInfoRec* record) {
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(record);
  if (!local) return;
  IFDWalk walk(prefs, file, base, bigEndian, record, local, false, false);
  walk.ParseGPSAt(gpsOffset);
}

// Reads just the first entry, which is enough because tags ascend and 254 sorts before the others
// usually found in an IFD. If another tag stands there the result is still 0, with isSubfile false
// and subfileType untouched.
int EXIFGetSubfileTypeForIFD(VTFILE* file, uint64_t base, uint32_t ifdOffset, bool bigEndian,
                             bool* isSubfile, uint32_t* subfileType) {
  if (!isSubfile || !subfileType) return 1;
  try {
    *isSubfile = false;
    uint16_t count = 0;
    if (int err = EXIFReadUShortAt(file, base + ifdOffset, bigEndian, &count)) return err;
    if (count < 2 || count > kEXIFMaxIFDEntries) return kEXIFErrBadEntryCount;
    uint16_t tag = 0, type = 0;
    uint32_t n = 0, value = 0;
    if (int err = EXIFReadIFDEntryAt(file, base + ifdOffset + 2, &tag, &type, &n, &value,
                                     nullptr, bigEndian))
      return err;
    if (tag == 254 && n == 1) {
      *isSubfile = true;
      *subfileType = value;
    }
    return 0;
  } catch (...) {
    SKLog("Unexpected exception in EXIFGetSubfileTypeForIFD()");
    return kEXIFErrException;
  }
}
