/*
 * Provides the procedure tables through which the program reads BMP, GIF and AVI files. Each init
 * function first calls Register, which clears the table and fills in the shared answers, and then
 * puts its format's own procedures over them. Decoding goes to the FFmpeg and movie helpers, while
 * a GIF's blocks are also walked here to find its XMP packet and ICC profile. The two are handled
 * differently: reading the image info stores the packet's offset and length in the local record
 * for GIFLoadXMPPacket to use later, whereas the profile is searched for again whenever it is
 * loaded.
 */
#include "KIV/Formats/KIVBMPGIFAVI.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Foundation/FILEUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVFFmpegStill.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefsXML.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPlugin.h"
#include "KIV/KIVScaling.h"

namespace {

// Row numbers handed to KIVFillPluginInfoRow; they have to stay in step with the rows it knows.
constexpr int kBMPIndex = 3;
constexpr int kGIFIndex = 5;
constexpr int kAVIIndex = 10;

int ICCProfile(KIVPrefs*, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE*) {
  return QTLoadICCProfile(rec, data, length);
}

// The whole GIF's bytes (its metadata may follow any frame); empty when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  VTFILE* f = vtfopen(path.c_str(), "rb", false, true);
  if (!f) return bytes;
  int64_t size = 0;
  // Files of 1 GiB or more are not read, which also keeps the size within the 32-bit count that
  // vtfread takes.
  constexpr int64_t kLimit = int64_t(1) << 30;
  if (vtfseek(f, 0, SEEK_END) && vtftell(f, &size) && vtfseek(f, 0, SEEK_SET) && size > 0 && size < kLimit) {
    bytes.resize(size_t(size));
    uint32_t got = 0;
    // A short read gives no bytes at all, so callers never search half a file.
    if (!vtfread(f, bytes.data(), uint32_t(size), &got) || got != uint32_t(size)) bytes.clear();
  }
  vtfclose(f);
  return bytes;
}

// An unreadable file arrives as zero bytes, which KIVGIFFindMetadata refuses, and `found` then
// keeps its empty defaults.
bool FindGIFMetadata(KIVImageInfoRec* rec, KIVGIFMetadata* found) {
  const std::vector<uint8_t> bytes = ReadWholeFile(rec->GetFullPath());
  return KIVGIFFindMetadata(bytes.data(), bytes.size(), found);
}

int GIFICCProfile(KIVPrefs*, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE*) {
  if (!rec || !data || !length) return kKIVBadArgument;
  *data = nullptr;
  *length = 0;
  KIVGIFMetadata found;
  // Without a usable profile in the GIF's own blocks the question goes on to the FFmpeg helper.
  if (!FindGIFMetadata(rec, &found) || found.icc.size() < 4) return QTLoadICCProfile(rec, data, length);
  // The vector and `found` end with this call, so the caller gets a malloc copy, which nothing
  // here frees.
  auto* copy = static_cast<uint8_t*>(std::malloc(found.icc.size()));
  if (!copy) return kKIVOutOfMemory;
  std::memcpy(copy, found.icc.data(), found.icc.size());
  *data = copy;
  *length = uint32_t(found.icc.size());
  return kKIVOK;
}

int GIFLoadXMPPacket(KIVPrefs*, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE*) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !data || !length) return kKIVBadArgument;
  *data = nullptr;
  *length = 0;
  // Zero stands for no packet; a real one cannot start at 0, because the GIF header comes first.
  if (!L->xmpPacketOffset || !L->xmpPacketLength) return kKIVFileError;
  const std::vector<uint8_t> bytes = ReadWholeFile(rec->GetFullPath());
  // The offset was stored when the info was read and the file may have shrunk since. The sum is
  // made in 64 bits so that it cannot wrap.
  if (uint64_t(L->xmpPacketOffset) + L->xmpPacketLength > bytes.size()) return kKIVFileError;
  auto* copy = static_cast<uint8_t*>(std::malloc(L->xmpPacketLength));
  if (!copy) return kKIVOutOfMemory;
  std::memcpy(copy, bytes.data() + L->xmpPacketOffset, L->xmpPacketLength);
  *data = copy;
  *length = L->xmpPacketLength;
  return kKIVOK;
}

int SaveSidecarPrefs(KIVPrefs*, KIVImageInfoRec* rec) { return KIVSaveXMLPrefs(rec, nullptr); }

// Fills AVI's SaveImagePrefs slot, where BMP and GIF have SaveSidecarPrefs.
int WhackSidecarPrefs(KIVPrefs*, KIVImageInfoRec* rec) { return KIVWhackXMLPrefs(rec); }

int CopyFile(KIVPrefs*, KIVImageInfoRec* rec, const char* destination, bool, IPTCRec*, bool move) {
  return KIVCopyOrMoveFile(rec, destination, move);
}

int BMPLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool flag) {
  return KIVBMPLoadImageScaled(prefs, rec, bitmap, 0, flag);
}

int GIFLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool flag) {
  return KIVGIFLoadImageScaled(prefs, rec, bitmap, 0, flag);
}

// Target size 0 skips the fitting in KIVLoadMovieFrame, so the frame keeps its own size.
int AVILoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool flag) {
  return KIVAVILoadImageScaled(prefs, rec, bitmap, 0, flag);
}

int Register(int index, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (!info || !procs) return kKIVBadArgument;
  // A nonzero status goes back before the table is touched. Once past this, every earlier entry is
  // cleared, so an init function must make its own assignments after Register.
  if (int status = KIVFillPluginInfoRow(index, info)) return status;
  *procs = KIVPluginProcs{};
  procs->InitPlugin = KIVQuickTimeModuleInit;
  procs->ProbeFile = KIVPluginGenericProbe;
  procs->OpenImage = KIVPluginGenericOpenImage;
  procs->LoadICCProfile = ICCProfile;
  procs->HaveThumbnail = KIVPluginAnswerFalse;
  procs->LoadThumbnail = KIVPluginNoThumbnail;
  procs->CanPreview = KIVPluginAlwaysYes;
  procs->HaveIPTC = KIVPluginNoIPTC;
  procs->CanUpdateIPTC = KIVPluginAnswerFalse;
  // Holds for GIF too: its packet can be loaded, but the module does not offer to save one.
  procs->CanSaveXMP = KIVPluginAnswerFalse;
  procs->CopyFile = CopyFile;
  procs->CloseImage = KIVPluginGenericCloseImage;
  procs->TerminatePlugin = KIVPluginGenericTerminate;
  return kKIVOK;
}

}  // namespace

int KIVBMPGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE*) {
  return QTGetImageInfo(prefs, rec, kKIVFFmpegBMP);
}

bool KIVGIFFindMetadata(const uint8_t* d, size_t size, KIVGIFMetadata* found) {
  // The 13 bytes are the signature and the screen descriptor, whose flags at d[10] are read below.
  // True means the walk was made, not that any metadata was found.
  if (!d || !found || size < 13 || std::memcmp(d, "GIF8", 4) != 0) return false;
  *found = KIVGIFMetadata{};
  // Steps over a run of sub-blocks from `at`; the end of the bytes when it is cut
  // (and then `into` is emptied: part of a block is none of it).
  auto skipBlocks = [&](size_t at, std::string* into) {
    // Each sub-block is a length byte and that many bytes, and a zero length ends the run: 03 a b
    // c 02 d e 00 goes from 0 to 4 to 7, and the result is 8, just past the zero.
    while (at < size && d[at] != 0) {
      const size_t n = d[at];
      if (at + 1 + n > size) break;
      if (into) into->append(reinterpret_cast<const char*>(d + at + 1), n);
      at += 1 + n;
    }
    if (at < size) return at + 1;
    if (into) into->clear();
    return size;
  };
  // The low three bits give the number of colours as 2^(n + 1), three bytes each: flags 0xF7 give
  // 3 << 8 = 768 bytes for 256 colours. Without the top bit there is no table.
  auto colourTable = [](uint8_t flags) { return (flags & 0x80) ? size_t(3) << ((flags & 7) + 1) : size_t(0); };
  size_t at = 13 + colourTable(d[10]);
  bool haveXMP = false, haveICC = false;
  while (at < size) {
    if (d[at] == 0x3B) break;  // the trailer
    if (d[at] == 0x2C) {       // an image: its descriptor, colour table, code size and data
      if (at + 10 > size) break;
      // The image descriptor takes 10 bytes with its introducer, its last byte holding the table
      // flags; the added 1 is the code size byte. Without a local table the data starts at at +
      // 11.
      at = skipBlocks(at + 10 + colourTable(d[at + 9]) + 1, nullptr);
      continue;
    }
    // Any other introducer ends the walk, and what was found up to there is kept.
    if (d[at] != 0x21 || at + 2 > size) break;
    const size_t body = at + 2;
    // An application extension: a length byte of 11, then the 11-byte identifier, so its data
    // starts 12 bytes into the body.
    if (d[at + 1] == 0xFF && body + 12 <= size && d[body] == 11) {
      const uint8_t* id = d + body + 1;
      const size_t data = body + 12;
      // The first packet that is not empty wins; later ones are passed over.
      if (!haveXMP && std::memcmp(id, "XMP DataXMP", 11) == 0) {
        // The packet is text: it ends where the trailer's first byte (1) stands.
        const void* end = std::memchr(d + data, 0x01, size - data);
        if (end) {
          // Only the place is kept, not the text. XMP lies in the file as plain bytes without
          // sub-block lengths, so offset and length describe it fully.
          found->xmpOffset = data;
          found->xmpLength = static_cast<const uint8_t*>(end) - (d + data);
          haveXMP = found->xmpLength > 0;
        }
      } else if (!haveICC && std::memcmp(id, "ICCRGBG1012", 11) == 0) {
        // A profile is cut into sub-blocks of up to 255 bytes, so it has to be joined here and has
        // no single offset to store.
        skipBlocks(data, &found->icc);
        // A profile states its own length first.
        const std::string& p = found->icc;
        // The length is big-endian: 00 00 0C 48 means 3144 bytes, and a profile joined to any
        // other size is dropped. haveICC then stays false, so a later block can still supply one.
        if (p.size() < 4 || ((size_t(uint8_t(p[0])) << 24) | (size_t(uint8_t(p[1])) << 16) |
                             (size_t(uint8_t(p[2])) << 8) | uint8_t(p[3])) != p.size())
          found->icc.clear();
        haveICC = !found->icc.empty();
      }
      // This also gets past an XMP packet: its text bytes are taken as lengths until a step lands
      // in the trailer, whose descending values lead to the closing zero.
      at = skipBlocks(data, nullptr);
      continue;
    }
    // Other extensions are plain sub-blocks from the body on: a graphic control block, 21 F9 04,
    // four bytes and 00, moves the walk by 8.
    at = skipBlocks(body, nullptr);
  }
  return true;
}

int KIVGIFGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE*) {
  if (int status = QTGetImageInfo(prefs, rec, kKIVFFmpegGIF)) return status;
  if (KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec)) {
    KIVGIFMetadata found;
    // The search comes first in the condition because the profile test below needs its result,
    // with or without a packet.
    if (FindGIFMetadata(rec, &found) && found.xmpLength && found.xmpOffset < UINT32_MAX &&
        found.xmpLength < UINT32_MAX) {
      L->xmpPacketOffset = uint32_t(found.xmpOffset);
      L->xmpPacketLength = uint32_t(found.xmpLength);
    }
    // The decoder does not report a GIF's own profile.
    if (found.icc.size() >= 4 && rec->profileKind != kKIVProfileEmbedded) {
      // Set before the call, which is handed this record to work out the colour space.
      rec->profileKind = kKIVProfileEmbedded;
      KIVGetColorSpaceInfo(prefs, rec, nullptr);
    }
  }
  return kKIVOK;
}

int KIVAVIGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE*) {
  return QTGetMovieImageInfo(prefs, rec, kKIVFFmpegAVI);
}

int KIVBMPLoadImageScaled(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool) {
  return QTLoadImageScaled(rec, bitmap, targetSize, true, kKIVFFmpegBMP);
}

int KIVGIFLoadImageScaled(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool) {
  return QTLoadImageScaled(rec, bitmap, targetSize, false, kKIVFFmpegGIF);
}

int KIVAVILoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool) {
  return KIVLoadMovieFrame(prefs, rec, bitmap, targetSize);
}

int KIVLoadMovieFrame(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  if (!rec || !bitmap) return kKIVBadArgument;
  int status = kKIVFileError;
  // The frame is asked for in the destination's profile. The pointer owns it, so the early returns
  // below free it too.
  std::unique_ptr<KIVMacBitmap> frame(KIVMacRenderVideoFrame(prefs, rec, bitmap->profileID, &status));
  if (status != kKIVOK) return status;
  if (!frame) return kKIVFileError;
  int32_t w = frame->width, h = frame->height;
  if (targetSize > 0) KIVFitSize(w, h, targetSize);
  try {
    // A side that came out as 0 after fitting a very narrow frame is raised to 1, so the bitmap is
    // never empty.
    bitmap->Create(w > 0 ? w : 1, h > 0 ? h : 1, 24, bitmap->profileID);
    frame->ScaleInto(bitmap, true);
  } catch (...) {
    // Whatever is thrown while creating or scaling is reported as lack of memory and does not
    // leave this function.
    return kKIVOutOfMemory;
  }
  return kKIVOK;
}

// Handles the image file alone; the result is that of the file helper.
int KIVCopyOrMoveFile(KIVImageInfoRec* rec, const char* destinationPath, bool move) {
  if (!rec || !destinationPath || !KIVGetLocalImageInfo(rec)) return kKIVBadArgument;
  const std::string source = rec->GetFullPath();
  return move ? FILEMoveFile(source.c_str(), destinationPath) : FILECopyFile(source.c_str(), destinationPath);
}

int KIVBMPPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int status = Register(kBMPIndex, info, procs)) return status;
  procs->GetImageInfo = KIVBMPGetImageInfo;
  procs->SaveImagePrefs = SaveSidecarPrefs;
  procs->LoadImage = BMPLoadImage;
  procs->LoadImageScaled = KIVBMPLoadImageScaled;
  return kKIVOK;
}

int KIVGIFPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int status = Register(kGIFIndex, info, procs)) return status;
  // These entries replace defaults that Register has just set, so they have to come after it.
  procs->GetImageInfo = KIVGIFGetImageInfo;
  procs->LoadICCProfile = GIFICCProfile;
  procs->HaveIPTC = KIVPluginHaveIPTCFromRecord;
  procs->LoadXMPPacket = GIFLoadXMPPacket;
  procs->SaveImagePrefs = SaveSidecarPrefs;
  procs->LoadImage = GIFLoadImage;
  procs->LoadImageScaled = KIVGIFLoadImageScaled;
  return kKIVOK;
}

int KIVAVIPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int status = Register(kAVIIndex, info, procs)) return status;
  procs->GetImageInfo = KIVAVIGetImageInfo;
  procs->SaveImagePrefs = WhackSidecarPrefs;
  procs->LoadImage = AVILoadImage;
  procs->LoadImageScaled = KIVAVILoadImageScaled;
  return kKIVOK;
}
