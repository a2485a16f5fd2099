#include "KIV/Formats/KIVSaveAsSource.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Records/KIVImageInfo.h"
#include "KIV/KIVInternal.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Foundation/VTFileIO.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMMerge.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/ImageResources.h"
#include "Foundation/SKLog.h"
#include "KIV/Formats/KIVJPEG.h"
#include "KIV/Formats/KIVJPEGCopy.h"
#include "KIV/Formats/KIVJPEGWrite.h"
#include "KIV/Formats/KIVPNG.h"
#include "KIV/Formats/KIVPSD.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/KIVMetadataLoad.h"
#include "Metadata/XMPExtension.h"
#include "Metadata/XMPPacketText.h"
#include "Metadata/XMPWrite.h"

std::string KIVNewFileXMPPacket(KIVPrefs* prefs, KIVImageInfoRec* source, const IPTCRec* iptc, bool withExtension) {
  if (!source || !iptc) return std::string();
  KIVPrefs defaults;
  KIVPrefs& P = prefs ? *prefs : defaults;
  uint8_t* packet = nullptr;
  uint32_t length = 0;
  const KIVPluginInfo* info = nullptr;
  const KIVPluginProcs* procs = nullptr;
  std::string own;
  if (kiv_internal::FindModule(source->typeCode, nullptr, &info, &procs) && procs->LoadXMPPacket &&
      procs->LoadXMPPacket(&P, source, &packet, &length, nullptr) == kKIVOK && packet && length)
    IPTC_XMP_Utils::XMPPacketToUTF8(reinterpret_cast<const char*>(packet), length, own);
  std::free(packet);
  packet = nullptr;
  length = 0;
  // NUL is no character of XML: a damaged packet's NULs are dropped, as its readers
  // read past them, and the rest is the packet.
  own.erase(std::remove(own.begin(), own.end(), '\0'), own.end());
  // A file type without extended XMP holds the whole of it in its one packet.
  if (withExtension) {
    std::string extension, merged;
    if (const std::string guid = XMPExtensionGUID(own);
        !guid.empty() && KIVJPEGExtendedXMP(source, guid, nullptr, &extension) &&
        XMPMergeExtension(own, extension, merged))
      own.swap(merged);
  }
  // A packet the toolkit cannot read cannot take the record: it is carried as it is
  // rather than lost (the record's IIM goes beside it).
  if (!own.empty() && !IPTC_XMP_Utils::XMPPacketParses(reinterpret_cast<const uint8_t*>(own.data()),
                                                       uint32_t(own.size()))) {
    SKLog("KIVNewFileXMPPacket(): the packet of '%s' does not parse; it is carried unchanged",
          source->GetFullPath().c_str());
    return XMPWithPacketWrapper(own);
  }
  if (!own.empty()) {
    packet = static_cast<uint8_t*>(std::malloc(own.size()));
    if (packet) {
      std::memcpy(packet, own.data(), own.size());
      length = uint32_t(own.size());
    }
  }
  std::string text;
  bool ok = XMPUpdateIPTC(&P, &packet, &length, source, iptc, true, 0, true, true);
  if (!ok && packet) {
    std::free(packet);
    packet = nullptr;
    length = 0;
    ok = XMPUpdateIPTC(&P, &packet, &length, source, iptc, true, 0, true, true);
  }
  if (ok && packet && length) {
    const void* zero = std::memchr(packet, 0, length);
    text.assign(reinterpret_cast<char*>(packet), zero ? size_t(static_cast<const uint8_t*>(zero) - packet) : length);
  }
  std::free(packet);
  return text.empty() ? text : XMPWithPacketWrapper(text);
}

int KIVNewFileCopyrightFlag(KIVImageInfoRec* source, const IPTCRec* iptc) {
  if (!source) return kPSDFlagNone;
  if (const KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(source); local && local->copyrightFlagOffset)
    if (VTFILE* f = vtfopen(source->GetFullPath().c_str(), "rb", false, true)) {
      uint8_t flag = 0;
      uint32_t got = 0;
      const bool read = vtfseek(f, local->copyrightFlagOffset, SEEK_SET) && vtfread(f, &flag, 1, &got) && got == 1;
      vtfclose(f);
      if (read) return flag ? 1 : 0;
    }
  const bool notice = iptc && !iptc->copyrightNotice.empty();
  const bool own = source->iptc && source->iptc->copyrightNotice == (iptc ? iptc->copyrightNotice : std::string());
  return notice && !own ? 1 : kPSDFlagNone;
}

namespace {

using BlockLoader = int (*)(KIVPrefs*, KIVImageInfoRec*, IPTCRec**, VTFILE*);
using BytesReader = int (*)(KIVImageInfoRec*, std::string&, VTFILE*);

// Beside each module's reader of the IIM block into a record, the reader of the
// same block's bytes.
struct IIMReaders {
  BlockLoader load;
  BytesReader bytes;
};
const IIMReaders kIIMReaders[] = {
    {KIVJPEGLoadIPTCBlock, KIVJPEGReadIIMBytes},
    {KIVPluginTIFFLoadIPTCBlock, KIVBasicTIFFReadIIMBytes},
    {KIVPSDLoadIPTCBlock, KIVPSDReadIIMBytes},
    {KIVPNGLoadIPTCBlock, KIVPNGReadIIMBytes},
};

bool PackIIM(const IPTCCodingPrefs& coding, IPTCRec* rec, std::string& out) {
  uint8_t* iim = nullptr;
  uint32_t n = 0;
  out.clear();
  if (IPTCPackRecToBinary(&coding, rec, &iim, &n, false) != 0) return false;
  if (iim) out.assign(reinterpret_cast<const char*>(iim), n);
  std::free(iim);
  return true;
}

}  // namespace

int KIVSourceIIMBlock(KIVImageInfoRec* source, std::string& out) {
  out.clear();
  const KIVPluginInfo* info = nullptr;
  const KIVPluginProcs* procs = nullptr;
  if (!source || !kiv_internal::FindModule(source->typeCode, nullptr, &info, &procs)) return kKIVBadArgument;
  if (!(info->capabilities & kKIVIPTCInFile) || !procs->LoadIPTCBlock) return kKIVOK;
  for (const IIMReaders& r : kIIMReaders)
    if (procs->LoadIPTCBlock == r.load) return r.bytes(source, out, nullptr);
  return kKIVOK;
}

int KIVSourceIIMBlocks(KIVPrefs* prefs, KIVImageInfoRec* source, std::vector<std::string>& blocks, size_t* record) {
  blocks.clear();
  *record = 0;
  const KIVPluginInfo* info = nullptr;
  const KIVPluginProcs* procs = nullptr;
  if (!source || !kiv_internal::FindModule(source->typeCode, nullptr, &info, &procs)) return kKIVBadArgument;
  std::string own;
  if (int status = KIVSourceIIMBlock(source, own)) return status;
  if (own.empty()) return kKIVOK;
  if (procs->LoadIPTCBlock == KIVJPEGLoadIPTCBlock) {
    int at = -1;
    if (KIVJPEGIIMBlocks(source, prefs && prefs->readFirstIPTCRecordIfMultiple, blocks, &at) == kKIVOK && at >= 0 &&
        blocks[size_t(at)] == own) {
      *record = size_t(at);
      return kKIVOK;
    }
  } else if (procs->LoadIPTCBlock == KIVPSDLoadIPTCBlock) {
    int at = -1;
    if (KIVPSDIIMBlocks(source, blocks, &at, nullptr) == kKIVOK && at >= 0 && blocks[size_t(at)] == own) {
      *record = size_t(at);
      return kKIVOK;
    }
  } else if (procs->LoadIPTCBlock == KIVPluginTIFFLoadIPTCBlock) {
    // The record's entry first, then the Photoshop entry's blocks; where the file has
    // no IPTC entry the record is the first of those, not taken twice.
    std::vector<std::string> others;
    KIVBasicTIFFPhotoshopIIMBlocks(source, others, nullptr);
    const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(source);
    blocks.assign(1, own);
    bool skipped = !L || L->hasIPTCEntry;
    for (std::string& b : others) {
      if (!skipped && b == own) {
        skipped = true;
        continue;
      }
      blocks.push_back(std::move(b));
    }
    return kKIVOK;
  }
  blocks.assign(1, own);
  return kKIVOK;
}

KIVNewFileIIMBlocks KIVNewFileIIMAll(KIVPrefs* prefs, KIVImageInfoRec* source, IPTCRec* iptc, bool withXMP) {
  KIVNewFileIIMBlocks out;
  if (!source || !iptc) return out;
  try {
    KIVPrefs defaults;
    KIVPrefs& P = prefs ? *prefs : defaults;
    IPTCCodingPrefs coding = KIVIIMCodingForImage(&P, source, nullptr);
    coding.boundToIIMLengths = withXMP;
    std::vector<std::string> blocks;
    size_t record = 0;
    if (KIVSourceIIMBlocks(&P, source, blocks, &record) != kKIVOK) {
      SKLog("KIVNewFileIIM(): the IIM block of '%s' could not be read; the record is written instead",
            source->GetFullPath().c_str());
      blocks.clear();
      record = 0;
    }
    std::string now;
    if (!PackIIM(coding, iptc, now)) return out;
    out.photosOwn = !blocks.empty();
    if (blocks.empty()) {
      if (!now.empty()) out.blocks.push_back(now);
      return out;
    }
    const std::string& old = blocks[record];
    // The record as read from the photo: what Save As was asked to change is
    // measured against it.
    // (A packet that does not parse leaves the values that stand in for it; with no
    // record at all, the block's own.)
    IPTCRec asRead;
    const IPTCRec* before = source->iptc && source->iptc != iptc ? source->iptc : nullptr;
    if (!before) {
      const int read = KIVLoadIPTC(&P, source, &asRead, false, nullptr);
      if (read != kKIVOK && read != kKIVBadJPEGData) {
        IPTCClearRecord(&asRead);
        IPTCClearDateCreated(&asRead);
        IPTCUnpackPhotoRecFromBinary(&coding, reinterpret_cast<const uint8_t*>(old.data()), uint32_t(old.size()),
                                     &asRead);
      }
      before = &asRead;
    }
    IPTCRec copy(*before);
    // The image number the loader puts in from the image record is no edit.
    if (iptc->imageNumber == source->imageNumber) copy.imageNumber = iptc->imageNumber;
    std::string was;
    if (!PackIIM(coding, &copy, was)) {
      out.blocks.assign(1, now);
      return out;
    }
    // A field the photo's IIM does not hold at all but its record does (read from its
    // XMP) goes into the block too, as into a block packed from the record: the block
    // is measured without it (the photo's other blocks take only the changes). Every
    // dataset a block holds keeps its bytes.
    std::string measured = was;
    {
      std::vector<IIMDataSetBytes> own, read;
      if (IIMSplitDataSets(old, own) && IIMSplitDataSets(was, read)) {
        auto held = [&](const IIMDataSetBytes& d) {
          // (The version and the program's own settings are no field of the photo's.)
          return d.record != 2 || d.number == 0 || d.number == 221 ||
                 std::any_of(own.begin(), own.end(),
                             [&](const IIMDataSetBytes& o) { return o.record == d.record && o.number == d.number; });
        };
        measured.clear();
        for (const IIMDataSetBytes& d : read)
          if (held(d)) measured += d.bytes;
      }
    }
    // Each block takes the changes; nothing to change keeps every byte, its encoding too.
    for (size_t i = 0; i < blocks.size(); ++i) {
      std::string merged;
      const std::string& before = i == record ? measured : was;
      if (before == now)
        merged = blocks[i];
      else if (!IIMMergeChanges(blocks[i], before, now, merged, coding))
        merged = i == record ? now : blocks[i];
      out.blocks.push_back(std::move(merged));
    }
    out.record = record;
    return out;
  } catch (const std::bad_alloc&) {
    return KIVNewFileIIMBlocks();
  }
}

std::string KIVNewFileIIM(KIVPrefs* prefs, KIVImageInfoRec* source, IPTCRec* iptc, bool withXMP, bool* photosOwn) {
  const KIVNewFileIIMBlocks all = KIVNewFileIIMAll(prefs, source, iptc, withXMP);
  if (photosOwn) *photosOwn = all.photosOwn;
  return all.blocks.empty() ? std::string() : all.blocks[all.record];
}

std::string KIVNewFileIIMResource(const std::string& iim) {
  std::string r("8BIM\x04\x04\0\0", 8);
  const uint32_t n = uint32_t(iim.size());
  for (int shift = 24; shift >= 0; shift -= 8) r += char((n >> shift) & 0xFF);
  r += iim;
  if (n & 1) r += '\0';
  return r;
}

std::string KIVNewFileIIMSegment(const std::string& iim) {
  const std::string resource = KIVNewFileIIMResource(iim);
  const size_t length = 2 + 14 + resource.size();
  if (length > 0xFFFF) return std::string();
  std::string s("\xFF\xED", 2);
  s += char(length >> 8);
  s += char(length & 0xFF);
  s.append("Photoshop 3.0\0", 14);
  return s + resource;
}

namespace {

// The datasets of such a block that describe the pixels' geometry: raw crop,
// aspect ratio, rotation, pixel crop and draft crop.
bool DescribesGeometry(uint8_t number) {
  return (number >= 209 && number <= 214) || (number >= 216 && number <= 220) || (number >= 236 && number <= 239);
}

}  // namespace

std::string KIVNewFileTrailer(KIVImageInfoRec* source, bool samePixels) {
  if (!source) return std::string();
  const std::string path = source->GetFullPath();
  int64_t size = 0;
  if (!VTFileGetSize(path.c_str(), &size) || size < 12) return std::string();
  VTFILE* f = vtfopen(path.c_str(), "rb", false, true);
  if (!f) return std::string();
  std::string block;
  uint8_t link[12];
  if (size >= 12 && EXIFReadAt(f, uint64_t(size - 12), link, 12) == 0 && std::memcmp(link + 4, "cbipcbbl", 8) == 0) {
    const uint32_t n = EXIFGetULong(link, true);
    if (n > 0 && n <= 65536 && int64_t(n) + 12 <= size) {
      block.assign(n, '\0');
      if (EXIFReadAt(f, uint64_t(size - 12 - n), reinterpret_cast<uint8_t*>(block.data()), n)) block.clear();
    }
  }
  vtfclose(f);
  std::vector<IIMDataSetBytes> sets;
  if (block.empty() || !IIMSplitDataSets(block, sets)) return std::string();
  std::string kept;
  for (const IIMDataSetBytes& d : sets)
    if (samePixels || !DescribesGeometry(d.number)) kept += d.bytes;
  if (kept.empty()) return std::string();
  const uint32_t n = uint32_t(kept.size());
  for (int shift = 24; shift >= 0; shift -= 8) kept += char((n >> shift) & 0xFF);
  return kept + "cbipcbbl";
}

bool KIVNewFileHasSamePixels(KIVImageInfoRec* source, int32_t width, int32_t height) {
  return source && source->rotation == 0 && !source->mirrored && source->imageWidth == width &&
         source->imageHeight == height;
}

bool KIVAppendNewFileTrailer(const std::string& path, const std::string& trailer) {
  if (trailer.empty()) return true;
  VTFILE* f = vtfopen(path.c_str(), "ab", false, false);
  if (!f) return false;
  const bool ok = vtfwrite(f, trailer.data(), uint32_t(trailer.size())) && vtfflush(f);
  vtfclose(f);
  return ok;
}
