/*
 * Turns the header and section lengths of a Photoshop document into offsets and lengths in the
 * record's local part, and later answers requests for single blocks from those places.
 * KIVPSDGetImageInfo therefore comes first: with the offsets still zero, the IPTC and XMP loaders
 * report success without data and the ICC loader refuses. A failed load is remembered in the
 * record, as an unreadable flag or as a cleared profile, so the next call does not try the file
 * again. Masking takes a longer path: it walks the resource section in the file, classes each kind
 * of block, and only then patches ids.
 */
#include "KIV/Formats/KIVPSD.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVPSDComposite.h"
#include "KIV/Formats/KIVPSDWrite.h"
#include "KIV/Formats/KIVPSDWriter.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "KIV/Formats/KIVInPlaceEdits.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/ImageResources.h"

namespace {

// The row KIVPSDPluginInit asks KIVFillPluginInfoRow for, so it has to stay in step with that
// table.
constexpr int kPSDModuleIndex = 2;

// Reads bytes 0 to 23 of h, so the caller must have filled these; numbers are big-endian.
// Requiring version 1 shuts out the large-document format, which is version 2. The colour mode at
// byte 24 is not judged here: a file with an unlisted mode is still described, and only
// KIVPSDIsDecodable turns it down.
bool HeaderAcceptable(const uint8_t* h) {
  if (std::memcmp(h, "8BPS", 4) != 0 || EXIFGetUShort(h + 4, true) != 1) return false;
  const uint16_t channels = EXIFGetUShort(h + 12, true);
  const uint32_t height = EXIFGetULong(h + 14, true), width = EXIFGetULong(h + 18, true);
  const uint16_t bits = EXIFGetUShort(h + 22, true);
  return channels >= 1 && channels <= 64 && height >= 1 && height <= 65535 && width >= 1 && width <= 65535 &&
         (bits == 1 || bits == 8 || bits == 16);
}

// Reads `length` bytes at `offset` into a new malloc'd buffer. 0, 7 or a read code.
int ReadBlock(VTFILE* file, uint64_t offset, uint32_t length, uint8_t** out) {
  // A zero length still asks for one byte, because malloc(0) may return null and would then look
  // like lack of memory.
  auto* buffer = static_cast<uint8_t*>(std::malloc(length ? length : 1));
  if (!buffer) return kKIVOutOfMemory;
  // On failure the output pointer is not touched, so a caller that set it to null beforehand can
  // free it whatever the outcome.
  if (int err = EXIFReadAt(file, offset, buffer, length)) {
    std::free(buffer);
    return err;
  }
  *out = buffer;
  return kKIVOK;
}

// With offset and length at zero, a later KIVPSDLoadICCProfile answers kKIVBadArgument without
// opening the file. The place of the resource itself, iccResourceOffset, is kept, so masking still
// finds the profile.
void ForgetProfile(KIVLocalImageInfoRec* L) {
  L->profileKind = 0;
  L->profileDescription = InternedString();
  L->profileDigest[0] = 0;
  L->iccOffset = L->iccLength = 0;
  L->hasICCEntry = 0;
}

}  // namespace

bool KIVPSDIsDecodable(KIVImageInfoRec* rec) {
  const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  // Compression 0 is raw data and 1 is PackBits; 2 and 3, the ZIP forms, are refused. One-bit
  // files, which HeaderAcceptable lets through, stop here too.
  if (!L || L->compression >= 2 || (L->bitsPerSample != 8 && L->bitsPerSample != 16)) return false;
  const uint16_t channels = L->samplesPerPixel;
  // The colour modes set only a lower bound, since channels beyond the colour ones are extras such
  // as alpha: CMYK with 5 channels passes, with 3 it does not. Indexed is exact, one 8-bit channel
  // of palette indexes. Bitmap mode falls to the default.
  switch (L->photometric) {
    case kPSDModeGrayscale:
    case kPSDModeMultichannel:
    case kPSDModeDuotone:
      return true;
    case kPSDModeIndexed:
      return L->bitsPerSample == 8 && channels == 1;
    case kPSDModeRGB:
    case kPSDModeLab:
      return channels > 2;
    case kPSDModeCMYK:
      return channels > 3;
    default:
      return false;
  }
}

int KIVPSDGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* given) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  KIVModuleFileUse use(given, rec);
  VTFILE* file = use.get();
  if (!file) return kKIVFileError;

  uint8_t head[kPSDHeaderSize];
  if (int err = EXIFReadAt(file, 0, head, kPSDHeaderSize)) return err;
  // Checked before the reset below, so a file that is not an acceptable Photoshop document leaves
  // the record's earlier data as it was.
  if (!HeaderAcceptable(head)) return kKIVBadFormat;

  // A read again starts from clean block data; the dirty flag and the reserved
  // trailer size are the record's own.
  const bool prefsDirty = L->prefsDirty;
  const uint32_t eofReserved = L->eofReservedSize;
  L->ResetModuleWorkData();
  L->prefsDirty = prefsDirty;
  L->eofReservedSize = eofReserved;

  // The file stores height (byte 14) before width (byte 18). HeaderAcceptable has limited both to
  // 65535, so the signed casts cannot turn negative.
  rec->imageWidth = rec->previewWidth = int32_t(EXIFGetULong(head + 18, true));
  rec->imageHeight = rec->previewHeight = int32_t(EXIFGetULong(head + 14, true));
  rec->photometric = EXIFGetUShort(head + 24, true);
  L->samplesPerPixel = EXIFGetUShort(head + 12, true);
  L->bitsPerSample = EXIFGetUShort(head + 22, true);

  // The section lengths are 32-bit claims; their sums are kept in 64 bits and every
  // position is read through EXIFReadAt, which refuses what the file does not hold.
  uint32_t colorLength = 0, resourceLength = 0, layerLength = 0;
  // Each section starts with its own 4-byte length, so each position depends on the one before.
  // With a colour length of 768, the resource length stands at 30 + 768 = 798 and the resources
  // start at 802; 1000 bytes of them put the layer length at 1802. An empty layer section then
  // gives the compression word at 1806 and the pixels at 1808.
  if (int err = EXIFReadULongAt(file, 26, true, &colorLength)) return err;
  const uint64_t resourceLengthPos = 30 + uint64_t(colorLength);
  if (int err = EXIFReadULongAt(file, resourceLengthPos, true, &resourceLength)) return err;
  L->psdResourceLengthPos = static_cast<uint32_t>(resourceLengthPos);
  // Counts the length word as well, so an empty section has size 4 and readers subtract 4 to get
  // the resource bytes.
  L->psdResourceSectionSize = static_cast<uint32_t>(uint64_t(resourceLength) + 4);
  const uint64_t resourceStart = resourceLengthPos + 4;
  const uint64_t layerPos = resourceStart + resourceLength;
  if (resourceLength) EXIFParsePhotoshopResources(prefs, file, resourceStart, layerPos, rec);

  if (int err = EXIFReadULongAt(file, layerPos, true, &layerLength)) return err;
  const uint64_t compressionPos = layerPos + 4 + layerLength;
  uint8_t compression[2];
  if (int err = EXIFReadAt(file, compressionPos, compression, 2)) return err;
  L->compression = EXIFGetUShort(compression, true);
  L->psdCompositeOffset = static_cast<uint32_t>(compressionPos + 2);

  // Lab pixels are converted to Adobe RGB whatever profile the file carries.
  if (rec->photometric == kPSDModeLab) rec->profileKind = 3;
  KIVGetColorSpaceInfo(prefs, rec, file);
  KIVInitNormalizedCrops(prefs, rec);
  // A damaged prefs block leaves the record as the header gave it.
  KIVLoadEOFPrefs(rec, file, false);
  // Has to follow the reading of the compression word, which the answer depends on. The call still
  // succeeds, so the metadata of such a file stays usable; KIVPSDLoadThumbnail goes by the flag.
  if (!KIVPSDIsDecodable(rec)) L->psdCannotDecode = true;
  return kKIVOK;
}

int KIVPSDLoadICCProfile(KIVPrefs*, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* given) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !L->iccOffset || !L->iccLength || !data || !length) return kKIVBadArgument;
  int status = kKIVOK;
  uint8_t* buffer = static_cast<uint8_t*>(std::calloc(L->iccLength, 1));
  if (!buffer) {
    status = kKIVOutOfMemory;
  } else {
    KIVModuleFileUse use(given, rec);
    status = use.get() ? EXIFReadAt(use.get(), L->iccOffset, buffer, L->iccLength) : kKIVFileError;
  }
  // Lack of memory and a failed read both end here, and both make the record forget the profile.
  // The caller gets a null pointer, but its length variable keeps the old value. On success the
  // caller owns the buffer and releases it with free.
  if (status != kKIVOK) {
    std::free(buffer);
    *data = nullptr;
    ForgetProfile(L);
    return status;
  }
  *data = buffer;
  *length = L->iccLength;
  return kKIVOK;
}

int KIVPSDLoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !bitmap) return kKIVBadArgument;
  // Refuses even when the file carries a JPEG thumbnail: a ZIP-compressed composite, for example,
  // gives no thumbnail.
  if (L->psdCannotDecode) return kKIVUnsupportedVariant;
  return KIVPluginGenericLoadJpegThumbnail(prefs, rec, bitmap, targetSize);
}

int KIVPSDReadIIMBytes(KIVImageInfoRec* rec, std::string& out, VTFILE* given) {
  out.clear();
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  // An empty result with kKIVOK can mean either that there is no block or that an earlier load
  // marked it unreadable.
  if (L->iptcUnreadable || !L->iptcDataOffset || !L->iptcDataLength) return kKIVOK;
  KIVModuleFileUse use(given, rec);
  uint8_t* data = nullptr;
  const int status = use.get() ? ReadBlock(use.get(), L->iptcDataOffset, L->iptcDataLength, &data) : kKIVFileError;
  if (status == kKIVOK) out.assign(reinterpret_cast<const char*>(data), L->iptcDataLength);
  std::free(data);
  return status;
}

int KIVPSDIIMBlocks(KIVImageInfoRec* rec, std::vector<std::string>& blocks, int* record, VTFILE* given) {
  blocks.clear();
  *record = -1;
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  // Also keeps the subtraction of 4 below from wrapping round when the section is empty or was
  // never read.
  if (!L->psdResourceLengthPos || L->psdResourceSectionSize <= 4) return kKIVOK;
  KIVModuleFileUse use(given, rec);
  if (!use.get()) return kKIVFileError;
  const uint64_t start = uint64_t(L->psdResourceLengthPos) + 4;
  std::string section(L->psdResourceSectionSize - 4, '\0');
  if (int err = EXIFReadAt(use.get(), start, reinterpret_cast<uint8_t*>(section.data()), uint32_t(section.size())))
    return err;
  for (auto& [data, block] : PSDIIMResources(section)) {
    // The offsets from PSDIIMResources count from the start of the section, while the record holds
    // file positions. With the section at 802, a block at 40 matches a recorded offset of 842. The
    // size before the push is the index of this block. A record without IPTC holds 0, which no sum
    // can equal, so the index stays -1.
    if (start + data == L->iptcDataOffset) *record = int(blocks.size());
    blocks.push_back(std::move(block));
  }
  return kKIVOK;
}

int KIVPSDLoadIPTCBlock(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec** iptc, VTFILE* given) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !iptc) return kKIVBadArgument;
  if (L->iptcUnreadable || !L->iptcDataOffset || !L->iptcDataLength) return kKIVOK;
  std::string data;
  int status = KIVPSDReadIIMBytes(rec, data, given);
  if (status == kKIVOK) {
    const IPTCCodingPrefs coding = KIVIIMCodingForImage(prefs, rec, given);
    std::unique_ptr<IPTCRec> made;
    // A new record is handed over only after it unpacks, so on failure a null *iptc stays null and
    // nothing leaks. After success the caller owns it.
    if (!*iptc) made = std::make_unique<IPTCRec>();
    status = IPTCUnpackPhotoRecFromBinary(&coding, reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()),
                                          *iptc ? *iptc : made.get());
    if (status == kKIVOK && made) *iptc = made.release();
  }
  // Set for a failed read and for bytes that do not unpack alike. Later calls then return kKIVOK
  // without a record, so a caller has to test *iptc and not the code alone.
  if (status != kKIVOK) L->iptcUnreadable = true;
  return status;
}

int KIVPSDLoadXMPPacket(KIVPrefs*, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* given) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !data || !length) return kKIVBadArgument;
  // Returns success with both outputs untouched, so the caller must set its pointer to null before
  // the call to tell this from a loaded packet.
  if (L->xmpUnreadable || !L->xmpOffset || !L->xmpLength) return kKIVOK;
  KIVModuleFileUse use(given, rec);
  uint8_t* buffer = nullptr;
  // The buffer is exactly as long as the packet and has no terminating zero; it must be used with
  // its length.
  const int status = use.get() ? ReadBlock(use.get(), L->xmpOffset, L->xmpLength, &buffer) : kKIVFileError;
  if (status != kKIVOK) {
    L->xmpUnreadable = true;
    return status;
  }
  *data = buffer;
  *length = L->xmpLength;
  return kKIVOK;
}

int KIVPSDCanMaskUnmask(KIVPrefs*, KIVImageInfoRec* rec, bool iptc, bool xmp, bool icc, bool* can) {
  const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !can) return kKIVBadArgument;
  // Looks only at the single place per form that the record holds, without opening the file.
  // Changing an id while the other form exists would leave two resources with the same id, and the
  // two could not be told apart afterwards.
  const bool iptcBoth = iptc && L->iptcResourceOffset && L->maskedIPTCResourceOffset;
  const bool xmpBoth = xmp && L->xmpResourceOffset && L->maskedXMPResourceOffset;
  const bool iccBoth = icc && L->iccResourceOffset && L->maskedICCResourceOffset;
  *can = !(iptcBoth || xmpBoth || iccBoth);
  return kKIVOK;
}

namespace {

// The resource ids of each kind, visible and masked; Exif info is not masked in
// Photoshop files.
constexpr uint16_t kVisibleID[kMaskKindCount] = {0, kPSResIPTC, kPSResXMP, kPSResICCProfile};
// Both tables, the recorded places and the asked flags share one order: Exif, IPTC, XMP, ICC.
// Index 0 is a filler, and the loops start at 1. A table is needed because the ids have no common
// distance: XMP and ICC move by 4096, but IPTC goes from 1028 to 1261.
constexpr uint16_t kMaskedID[kMaskKindCount] = {0, kPSResMaskedIPTC, kPSResMaskedXMP, kPSResMaskedICC};

// The "8BIM" of every resource of each kind in the image resource section, and the
// places the record holds: a kind is masked only when all of it is.
struct PSDMaskResources {
  // File positions of the signature, each listed once and none of them 0, since AddOnce drops both
  // repeats and zeros.
  std::vector<uint32_t> real[kMaskKindCount], masked[kMaskKindCount];
  bool exif = false;  // an Exif resource, which stays as it is
};

// The walk and the record usually name the same resource; without the search it would be patched
// twice. Position 0 stands for "none" in the record.
void AddOnce(std::vector<uint32_t>& list, uint32_t pos) {
  if (pos && std::find(list.begin(), list.end(), pos) == list.end()) list.push_back(pos);
}

// The caller must have checked that the record has a local part. Damage in the section ends the
// walk without an error, and what was found up to there counts.
int FindMaskResources(KIVImageInfoRec* rec, PSDMaskResources& out) {
  const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  VTFILE* file = vtfopen(rec->GetFullPath().c_str(), "rb", false, true);
  if (!file) return kKIVFileError;
  const uint64_t start = uint64_t(L->psdResourceLengthPos) + 4;
  const uint64_t end = uint64_t(L->psdResourceLengthPos) + L->psdResourceSectionSize;
  // The smallest resource takes 12 bytes: signature 4, id 2, empty name 2, length 4. Each turn
  // moves on by at least that much, so the loop ends. A zero length position means the section was
  // never read, and the walk is skipped.
  for (uint64_t pos = start; L->psdResourceLengthPos && pos + 12 <= end;) {
    uint8_t head[8];
    if (EXIFReadAt(file, pos, head, 8) || std::memcmp(head, "8BIM", 4) != 0) break;
    const uint16_t id = EXIFGetUShort(head + 4, true);
    // The name is a length byte and its characters, padded to an even size: 0 characters take 2
    // bytes, 3 take 4, and 4 take 6.
    const uint64_t name = (uint64_t(head[6]) + 2) & ~uint64_t(1);
    uint32_t length = 0;
    if (EXIFReadULongAt(file, pos + 6 + name, true, &length)) break;
    for (int k = 1; k < kMaskKindCount; ++k) {
      if (id == kVisibleID[k]) AddOnce(out.real[k], uint32_t(pos));
      if (id == kMaskedID[k]) AddOnce(out.masked[k], uint32_t(pos));
    }
    if (id == kPSResEXIF1 || id == kPSResEXIF3) out.exif = true;
    // The 10 covers signature, id and length word; odd data has one pad byte that the length does
    // not count. An unnamed resource with 7 data bytes thus spans 10 + 2 + 7 + 1 = 20.
    pos += 10 + name + length + (length & 1);
  }
  vtfclose(file);
  // Adds places the walk did not reach, for instance because it stopped at damage. They must point
  // at the signature as well, since the id is patched 4 bytes further on.
  const uint32_t recorded[2][kMaskKindCount] = {
      {0, L->iptcResourceOffset, L->xmpResourceOffset, L->iccResourceOffset},
      {0, L->maskedIPTCResourceOffset, L->maskedXMPResourceOffset, L->maskedICCResourceOffset}};
  for (int k = 1; k < kMaskKindCount; ++k) {
    AddOnce(out.real[k], recorded[0][k]);
    AddOnce(out.masked[k], recorded[1][k]);
  }
  return kKIVOK;
}

int PSDStates(KIVImageInfoRec* rec, bool mask, PSDMaskResources& found, KIVMaskState states[kMaskKindCount]) {
  if (!KIVGetLocalImageInfo(rec) || !states) return kKIVBadArgument;
  if (int status = FindMaskResources(rec, found)) return status;
  states[kMaskExif] = found.exif ? kMaskNotInFormat : kMaskAbsent;
  for (int k = 1; k < kMaskKindCount; ++k) {
    // Both forms together block either direction. Otherwise the answer depends on the direction: a
    // file with only masked XMP is ready for unmasking but absent for masking.
    if (!found.real[k].empty() && !found.masked[k].empty())
      states[k] = kMaskBothForms;
    else
      states[k] = (mask ? found.real[k] : found.masked[k]).empty() ? kMaskAbsent : kMaskReady;
  }
  return kKIVOK;
}

}  // namespace

int KIVPSDMaskStates(KIVPrefs*, KIVImageInfoRec* rec, bool mask, KIVMaskState states[kMaskKindCount]) {
  PSDMaskResources found;
  return PSDStates(rec, mask, found, states);
}

int KIVPSDMaskUnmask(KIVPrefs* prefs, KIVImageInfoRec* rec, bool mask, bool exif, bool iptc, bool xmp, bool icc) {
  if (!exif && !iptc && !xmp && !icc) return kKIVOK;
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  // Exif info stays as it is in a Photoshop file: asking for it changes nothing.
  if (exif) return kKIVBadArgument;
  bool can = false;
  // Settles from the record what it can before the file is opened; PSDStates then finds duplicates
  // that the record does not hold.
  if (KIVPSDCanMaskUnmask(prefs, rec, iptc, xmp, icc, &can) != kKIVOK || !can) return kKIVBadArgument;
  PSDMaskResources found;
  KIVMaskState states[kMaskKindCount];
  if (int status = PSDStates(rec, mask, found, states)) return status;
  const bool asked[kMaskKindCount] = {false, iptc, xmp, icc};
  // All asked kinds are checked before the first patch is made, so one conflict stops the whole
  // request. Both forms of a kind that was not asked for do no harm.
  for (int k = 1; k < kMaskKindCount; ++k)
    if (asked[k] && states[k] == kMaskBothForms) return kKIVBadArgument;
  std::vector<KIVFilePatch> patches;
  for (int k = 1; k < kMaskKindCount; ++k) {
    if (!asked[k]) continue;
    // The id directly follows the 4-byte signature. Masking IPTC at position 900 turns bytes 904
    // and 905 from 04 04 (1028) into 04 ED (1261). The size stays the same, so no length or offset
    // in the file changes.
    uint8_t b[2];
    EXIFPutUShort(b, mask ? kMaskedID[k] : kVisibleID[k], true);
    for (uint32_t pos : mask ? found.real[k] : found.masked[k])
      patches.push_back({uint64_t(pos) + 4, std::string(reinterpret_cast<const char*>(b), 2)});
  }
  // The record keeps the old places, so read the image info again before the opposite call.
  // Otherwise the remembered visible place and the masked id now in the file count as both forms,
  // and the request is refused.
  return KIVWritePatchesInPlace(rec->GetFullPath(), patches);
}

int KIVPSDUndoSaveIPTC(KIVPrefs*, KIVImageInfoRec*, bool) { return kKIVOK; }

int KIVPSDPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (!info || !procs) return kKIVBadArgument;
  // Comes before the procedure table is touched, so a failure leaves the caller's table as it was.
  // The table is then reset as a whole, so an entry not assigned below holds its default and
  // nothing left over.
  if (int status = KIVFillPluginInfoRow(kPSDModuleIndex, info)) return status;
  *procs = KIVPluginProcs{};
  procs->InitPlugin = KIVPluginGenericInit;
  procs->ProbeFile = KIVPluginGenericProbe;
  procs->OpenImage = KIVPluginGenericOpenImage;
  procs->GetImageInfo = KIVPSDGetImageInfo;
  procs->SaveImagePrefs = KIVPluginGenericSaveImagePrefs;
  procs->LoadICCProfile = KIVPSDLoadICCProfile;
  procs->HaveThumbnail = KIVPluginHasJPEGThumbnail;
  procs->LoadThumbnail = KIVPSDLoadThumbnail;
  procs->CanPreview = KIVPluginAnswerTrue;
  procs->LoadImage = KIVPSDLoadImage;
  procs->LoadImageScaled = KIVPSDLoadImageScaled;
  procs->HaveIPTC = KIVPluginHaveIPTC;
  procs->CanUpdateIPTC = KIVPluginAnswerTrue;
  procs->CanSaveXMP = KIVPluginAnswerTrue;
  procs->UpdateIPTC = KIVPSDUpdateIPTC;
  procs->DeleteMetadata = KIVPSDDeleteMetadata;
  procs->CopyFile = KIVPSDCopyFile;
  procs->SaveBitmapAsFile = KIVPSDSaveBitmapAsFile;
  procs->LoadIPTCBlock = KIVPSDLoadIPTCBlock;
  procs->LoadXMPPacket = KIVPSDLoadXMPPacket;
  procs->CanMaskUnmask = KIVPSDCanMaskUnmask;
  procs->MaskUnmask = KIVPSDMaskUnmask;
  procs->MaskStates = KIVPSDMaskStates;
  procs->UndoSaveIPTC = KIVPSDUndoSaveIPTC;
  procs->CloseImage = KIVPluginGenericCloseImage;
  procs->TerminatePlugin = KIVPluginGenericTerminate;
  return kKIVOK;
}
