#include "KIV/Formats/KIVPSDWrite.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVFileCopy.h"
#include "KIV/Formats/KIVPSD.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "KIV/KIVLoadGate.h"
#include "KIV/KIVMetadataLoad.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"
#include "KIV/Formats/EXIFUpdate.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMMerge.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/ImageResources.h"
#include "Metadata/XMPWrite.h"

namespace {

constexpr uint32_t kCopyBlock = 4194304;
// DeleteMetadata reads the whole section at once; beyond this it refuses.
constexpr uint32_t kSectionLimit = 4194304;

using MallocPtr = std::unique_ptr<uint8_t, decltype(&std::free)>;

struct GateHold {
  ImageLoadGate::ExclusiveHolder holder;
  GateHold() { ImageLoadGate::LockExclusive(holder, GetImageLoadGate()); }
};

// The new blocks of one write.
struct Blocks {
  bool writeIPTC = false, writeXMP = false;
  std::vector<uint8_t> iim, packet;
  // The copyright flag follows the notice only when the edit changed the notice:
  // a file's own flag may disagree with its notice, and nobody asked to mend that.
  bool copyrighted = false;
  std::string noticeNow;
  bool noticeKnown = false;  // the notice as read is `noticeWas`
  std::string noticeWas;
  // The record as last read, packed as `iim` is: only the datasets that differ
  // between the two replace the file's own.
  bool haveWas = false;
  std::string wasIIM;
  IPTCCodingPrefs coding;
};

bool IIMHoldsFields(const std::string& iim) {
  std::vector<IIMDataSetBytes> sets;
  IIMSplitDataSets(iim, sets);
  for (const IIMDataSetBytes& d : sets)
    if (!(d.record == 1 && (d.number == 0 || d.number == 90)) && !(d.record == 2 && d.number == 0)) return true;
  return false;
}

// The record the edit is measured against: the cached one, else the file read
// again (its date is the file's own, or none).
bool RecordAsRead(KIVPrefs* prefs, KIVImageInfoRec* rec, const IPTCRec* iptc, IPTCRec& asRead) {
  if (rec->iptc && rec->iptc != iptc) {
    asRead.copy(*rec->iptc);
  } else if (!rec->iptc) {
    const int read = KIVLoadIPTC(prefs, rec, &asRead, false, nullptr);
    if (read != kKIVOK) return false;
  } else {
    return false;
  }
  // The image number comes from the camera's files, never from an edit.
  if (iptc->imageNumber == rec->imageNumber) asRead.imageNumber = iptc->imageNumber;
  return true;
}

bool PackRecord(const IPTCCodingPrefs& coding, IPTCRec& r, std::string& out) {
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  if (IPTCPackRecToBinary(&coding, &r, &bytes, &length, false) != 0) return false;
  MallocPtr hold(bytes, std::free);
  out.assign(reinterpret_cast<const char*>(bytes), bytes ? length : 0);
  return true;
}

// Packs the IPTC record and merges it into the file's packet. 0, the packing code,
// or 7 (an empty IIM block when `emptyIsError`, else IPTC is then not written).
int PrepareBlocks(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, bool emptyIsError, Blocks& b) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  b.noticeNow = iptc->copyrightNotice;
  b.copyrighted = !b.noticeNow.empty();
  const IPTCCodingPrefs coding = b.coding = KIVIIMCodingForImage(prefs, rec, nullptr, true);
  IPTCRec asRead;
  const bool haveAsRead = RecordAsRead(prefs, rec, iptc, asRead);
  if (haveAsRead) {
    b.noticeKnown = true;
    b.noticeWas = asRead.copyrightNotice;
  }
  if (b.writeIPTC) {
    uint8_t* iim = nullptr;
    uint32_t length = 0;
    if (int status = IPTCPackRecToBinary(&coding, iptc, &iim, &length, false)) return status;
    MallocPtr hold(iim, std::free);
    if (!iim || !length) {
      if (emptyIsError) return kKIVOutOfMemory;
      b.writeIPTC = false;
    } else {
      b.iim.assign(iim, iim + length);
      b.haveWas = haveAsRead && PackRecord(coding, asRead, b.wasIIM);
    }
  }
  if (b.writeXMP) {
    uint8_t* packet = nullptr;
    uint32_t length = 0;
    const uint32_t oldLength = L->xmpOffset ? L->xmpLength : 0;
    if (oldLength && KIVPSDLoadXMPPacket(prefs, rec, &packet, &length, nullptr) != kKIVOK) {
      // An unreadable packet is replaced by a new one made from the record.
      packet = nullptr;
      length = 0;
      L->xmpOffset = L->xmpLength = 0;
    }
    // Padded to the old size, so an unchanged layout can be rewritten in place.
    const bool merged = XMPUpdateIPTC(prefs, &packet, &length, rec, iptc, true, oldLength, false, false);
    MallocPtr hold(packet, std::free);
    if (merged && packet && length)
      b.packet.assign(packet, packet + length);
    else
      b.writeXMP = false;
  }
  return kKIVOK;
}

// The copyright byte goes into an existing 1034 resource only, and only when the
// edit changed the notice; IPTC goes to the front when absent and XMP right behind it.
void ApplyBlocks(PSDResourceList& list, int iptcIndex, int xmpIndex, const Blocks& b) {
  std::string old;
  if (iptcIndex != -1) {
    const std::vector<uint8_t>& data = list.entries[size_t(iptcIndex)].data;
    old.assign(data.begin(), data.end());
  }
  // Without the record as read, the file's block read again stands for it (a file
  // without one has no notice there).
  IPTCRec unpacked;
  const bool unpackedOld =
      !old.empty() && IPTCUnpackPhotoRecFromBinary(&b.coding, reinterpret_cast<const uint8_t*>(old.data()),
                                                   uint32_t(old.size()), &unpacked) == 0;
  const std::string noticeWas = b.noticeKnown ? b.noticeWas : unpackedOld ? unpacked.copyrightNotice : std::string();
  if (noticeWas != b.noticeNow)
    for (PSDResource& r : list.entries)
      if (r.id == kPSResCopyrightFlag && !r.data.empty()) r.data[0] = b.copyrighted ? 1 : 0;
  if (b.writeIPTC) {
    const std::string now(b.iim.begin(), b.iim.end());
    std::string iim = now;
    std::string was = b.wasIIM;
    bool haveWas = b.haveWas;
    if (!haveWas && unpackedOld) haveWas = PackRecord(b.coding, unpacked, was);
    if (haveWas && !IIMMergeChanges(old, was, now, iim, b.coding)) iim = now;
    // Nothing changed keeps the file's block; a file without one gets one only for fields.
    const bool write = iptcIndex != -1 ? iim != old : IIMHoldsFields(iim);
    if (write) {
      if (iptcIndex == -1 && xmpIndex != -1) ++xmpIndex;
      PSDSetResource(&iptcIndex, &list, -1, kPSResIPTC, reinterpret_cast<const uint8_t*>(iim.data()),
                     uint32_t(iim.size()));
    }
  }
  if (b.writeXMP) PSDSetResource(&xmpIndex, &list, iptcIndex, kPSResXMP, b.packet.data(), uint32_t(b.packet.size()));
}

// The section bytes behind the length word at `pos`, checked against the record's
// size. 0, 5 (read failure or the file changed), 7.
int ReadSection(VTFILE* file, uint32_t pos, uint32_t sectionSize, std::vector<uint8_t>& out) {
  uint32_t stored = 0;
  if (EXIFReadULongAt(file, pos, true, &stored) || uint64_t(stored) + 4 != sectionSize) return kKIVFileError;
  out.resize(stored);
  if (stored && EXIFReadAt(file, uint64_t(pos) + 4, out.data(), stored)) return kKIVFileError;
  return kKIVOK;
}

// The new section built from the old bytes and the blocks. 0, 7 or 9.
int BuildSection(const std::vector<uint8_t>& old, const Blocks& b, std::string& out) {
  PSDResourceList list;
  int iptcIndex = -1, xmpIndex = -1;
  if (!old.empty())
    if (int status = PSDParseResourceList(uint32_t(old.size()), old.data(), &list, &iptcIndex, &xmpIndex))
      return status;
  ApplyBlocks(list, iptcIndex, xmpIndex, b);
  out = PSDWriteResourceList(list);
  return kKIVOK;
}

struct FileState {
  int64_t creation = 0;
  uint32_t mode = 0;
};

// Streams `length` bytes at `offset` of one file to the other. False on failure.
bool CopyBytes(VTFILE* from, uint64_t offset, uint64_t length, VTFILE* to) {
  std::vector<uint8_t> block(size_t(std::min<uint64_t>(length, kCopyBlock)));
  while (length) {
    const uint32_t n = uint32_t(std::min<uint64_t>(length, kCopyBlock));
    if (EXIFReadAt(from, offset, block.data(), n) || !vtfwrite(to, block.data(), n)) return false;
    offset += n;
    length -= n;
  }
  return true;
}


// Writes the source with the new section to `work`. 0 or 5.
int WriteCopy(const std::string& source, uint32_t pos, uint32_t oldSize, const std::string& section,
              const std::string& work) {
  int64_t size = 0;
  if (!VTFileGetSize(source.c_str(), &size) || uint64_t(size) < uint64_t(pos) + oldSize) return kKIVFileError;
  VTFILE* from = vtfopen(source.c_str(), "rb", false, true);
  if (!from) return kKIVFileError;
  VTFILE* to = vtfopen(work.c_str(), "wb", false, false);
  if (!to) {
    vtfclose(from);
    return kKIVFileError;
  }
  const uint64_t tail = uint64_t(pos) + oldSize;
  bool ok = CopyBytes(from, 0, pos, to) && vtfwrite(to, section.data(), uint32_t(section.size())) &&
            CopyBytes(from, tail, uint64_t(size) - tail, to);
  vtfclose(from);
  // The copy must be on the disk before it takes the destination's name.
  if (ok) ok = vtfflush(to);
  vtfclose(to);
  return ok ? kKIVOK : kKIVFileError;
}

}  // namespace

std::vector<std::pair<size_t, std::string>> PSDIIMResources(const std::string& section) {
  std::vector<std::pair<size_t, std::string>> out;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(section.data());
  for (size_t pos = 0; pos + 12 <= section.size() && section.compare(pos, 4, "8BIM") == 0;) {
    const uint16_t id = EXIFGetUShort(b + pos + 4, true);
    const size_t name = (size_t(b[pos + 6]) + 2) & ~size_t(1);
    if (pos + 10 + name > section.size()) break;
    const uint32_t length = EXIFGetULong(b + pos + 6 + name, true);
    const size_t data = pos + 10 + name;
    if (data + length > section.size()) break;
    if (id == kPSResIPTC && length) out.emplace_back(data, section.substr(data, length));
    pos = data + length + (length & 1);
  }
  return out;
}

int PSDParseResourceList(uint32_t length, const uint8_t* bytes, PSDResourceList* list, int* iptcIndex,
                         int* xmpIndex) {
  if (!list) return kKIVBadArgument;
  list->entries.clear();
  if (!bytes) return kKIVOK;
  if (!length || !iptcIndex || !xmpIndex) return kKIVBadArgument;
  *iptcIndex = *xmpIndex = -1;
  try {
    // A block is at least 12 bytes (signature, id, empty name, length); every field
    // is checked against the end before it is read.
    uint64_t at = 0;
    while (at + 12 <= length && std::memcmp(bytes + at, "8BIM", 4) == 0) {
      const uint16_t id = EXIFGetUShort(bytes + at + 4, true);
      const uint64_t nameField = (uint64_t(bytes[at + 6]) + 2) & ~uint64_t(1);
      const uint64_t lengthAt = at + 6 + nameField;
      if (lengthAt + 4 > length) break;
      const uint32_t dataLength = EXIFGetULong(bytes + lengthAt, true);
      const uint64_t dataAt = lengthAt + 4;
      if (dataAt + dataLength > length) break;
      PSDResource r;
      r.id = id;
      r.data.assign(bytes + dataAt, bytes + dataAt + dataLength);
      if (id == kPSResIPTC) *iptcIndex = int(list->entries.size());
      if (id == kPSResXMP) *xmpIndex = int(list->entries.size());
      list->entries.push_back(std::move(r));
      at = dataAt + dataLength + (dataLength & 1);
    }
  } catch (const std::bad_alloc&) {
    PSDFreeResourceList(list);
    return kKIVOutOfMemory;
  }
  return kKIVOK;
}

void PSDSetResource(int* index, PSDResourceList* list, int insertAfter, uint16_t id, const uint8_t* data,
                    uint32_t length) {
  if (!index || !list) return;
  if (*index < 0 || size_t(*index) >= list->entries.size()) {
    const size_t at = std::min(size_t(std::max(insertAfter + 1, 0)), list->entries.size());
    PSDResource r;
    r.id = id;
    list->entries.insert(list->entries.begin() + ptrdiff_t(at), std::move(r));
    *index = int(at);
  }
  PSDResource& r = list->entries[size_t(*index)];
  r.data.clear();
  if (data && length) r.data.assign(data, data + length);
}

std::string PSDWriteResourceList(const PSDResourceList& list) {
  uint64_t total = 0;
  for (const PSDResource& r : list.entries) total += 12 + r.data.size() + (r.data.size() & 1);
  std::string out(size_t(total + 4), '\0');
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  EXIFPutULong(p, uint32_t(total), true);
  p += 4;
  for (const PSDResource& r : list.entries) {
    PSDWriteResourceHeader(r.id, uint32_t(r.data.size()), p);
    p += 12;
    if (!r.data.empty()) std::memcpy(p, r.data.data(), r.data.size());
    p += r.data.size() + (r.data.size() & 1);
  }
  return out;
}

void PSDFreeResourceList(PSDResourceList* list) {
  if (list) std::vector<PSDResource>().swap(list->entries);
}

int KIVPSDUpdateIPTC(KIVPrefs* prefsIn, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t*, uint32_t) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !iptc) return kKIVBadArgument;
  try {
    KIVPrefs defaults;
    KIVPrefs* prefs = prefsIn ? prefsIn : &defaults;
    const std::string path = rec->GetFullPath();
    Blocks b;
    b.writeIPTC = prefs->standardAddIPTC || (L->iptcDataOffset && L->iptcDataLength);
    b.writeXMP = !prefs->saveIIMOnly && (prefs->standardAddEmbeddedXMP || (L->xmpOffset && L->xmpLength));
    if (int status = PrepareBlocks(prefs, rec, iptc, true, b)) return status;
    if (!DiskUtils::CanModifyPath(path)) return kKIVOK;
    if (!L->psdResourceLengthPos || L->psdResourceSectionSize < 4) return kKIVFileError;

    GateHold gate;
    FileState state;
    DiskUtils::GetFileSizesAndDates(path, &state.creation, nullptr, nullptr, nullptr);
    if (!DiskUtils::MakeWritable(path, &state.mode)) return kKIVCannotMakeWritable;
    const uint32_t pos = L->psdResourceLengthPos, oldSize = L->psdResourceSectionSize;
    int status = kKIVOK;
    std::string section;
    VTFILE* file = vtfopen(path.c_str(), "r+b", false, true);
    if (!file) {
      status = kKIVFileError;
    } else {
      std::vector<uint8_t> old;
      status = ReadSection(file, pos, oldSize, old);
      if (status == kKIVOK) status = BuildSection(old, b, section);
      if (status != kKIVOK) {
        rec->dataForkSize = 0;
      } else if (section.size() == oldSize) {
        // One write of the whole section over itself.
        const bool ok = vtfseek(file, pos, SEEK_SET) && vtfwrite(file, section.data(), uint32_t(section.size())) &&
                        vtfflush(file);
        status = ok ? kKIVOK : kKIVFileError;
      }
      vtfclose(file);
    }
    if (status == kKIVOK && section.size() != oldSize) {
      if (section.size() > UINT32_MAX)
        status = kKIVFileError;
      else
        status = FILEReplaceDataInFile(path.c_str(), pos, oldSize, uint32_t(section.size()), section.data());
    }
    if (status == kKIVOK) {
      int64_t size = 0;
      if (VTFileGetSize(path.c_str(), &size)) rec->dataForkSize = uint64_t(size);
    }
    DiskUtils::SetCreationDate(path, state.creation);
    DiskUtils::RestoreFileMode(path, state.mode);
    return status;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  } catch (...) {
    SKLog("Unexpected exception in KIVPSDUpdateIPTC()");
    return kKIVFileError;
  }
}

int KIVPSDCopyFile(KIVPrefs* prefsIn, KIVImageInfoRec* rec, const char* destinationPath, bool writeIPTC,
                   IPTCRec* iptc, bool move) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L || !destinationPath || (writeIPTC && !iptc)) return kKIVBadArgument;
  try {
    KIVPrefs defaults;
    KIVPrefs* prefs = prefsIn ? prefsIn : &defaults;
    Blocks b;
    b.writeIPTC = writeIPTC && (prefs->standardAddIPTC || (L->iptcDataOffset && L->iptcDataLength));
    b.writeXMP = writeIPTC && (prefs->standardAddEmbeddedXMP || (L->xmpOffset && L->xmpLength));
    if (b.writeIPTC || b.writeXMP)
      if (int status = PrepareBlocks(prefs, rec, iptc, false, b)) return status;
    if (!b.writeIPTC && !b.writeXMP)
      return KIVPluginCopyFileWithPrefs(prefs, rec, destinationPath, false, iptc, move);

    const std::string source = rec->GetFullPath();
    const std::string destination = destinationPath;
    const uint32_t pos = L->psdResourceLengthPos, oldSize = L->psdResourceSectionSize;
    if (!pos || oldSize < 4) return kKIVFileError;
    struct stat sourceInfo {};
    if (::stat(source.c_str(), &sourceInfo) != 0) return kKIVFileError;

    GateHold gate;
    std::string section;
    int status = kKIVOK;
    {
      VTFILE* file = vtfopen(source.c_str(), "rb", false, true);
      if (!file) return kKIVFileError;
      std::vector<uint8_t> old;
      status = ReadSection(file, pos, oldSize, old);
      vtfclose(file);
      if (status == kKIVOK) status = BuildSection(old, b, section);
    }
    if (status == kKIVOK && section.size() > UINT32_MAX) status = kKIVFileError;
    const std::string work = KIVHiddenWorkPathBeside(destination);
    if (status == kKIVOK) status = WriteCopy(source, pos, oldSize, section, work);
    // The copy keeps the source's permissions and is always the owner's to change.
    if (status == kKIVOK && ::chmod(work.c_str(), (sourceInfo.st_mode & 07777) | S_IRUSR | S_IWUSR) != 0)
      status = kKIVFileError;
    if (status == kKIVOK && !DiskUtils::Rename(work, destination)) status = kKIVFileError;
    if (status != kKIVOK) {
      DiskUtils::DeleteFile(work);
      return status;
    }
    if (L->hasEOFPrefs || L->prefsDirty) {
      KIVNoteCopyRewritten();
      KIVSaveEOFPrefs(prefs, rec, destinationPath, L->eofReservedSize, iptc);
    }
    FILECopyResourceFork(source.c_str(), destinationPath);
    if (move) FILEDeleteFile(source.c_str());
    return kKIVOK;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  } catch (...) {
    SKLog("Unexpected exception in KIVPSDCopyFile()");
    return kKIVFileError;
  }
}

namespace {

// Takes the image description and artist out of IFD0 of every EXIF resource (1058)
// of the section, in place: the resources keep their lengths. True when a byte changed.
bool RemoveExifResourceTexts(std::vector<uint8_t>& section, bool description, bool artist) {
  const std::vector<uint8_t> was = section;
  uint64_t at = 0;
  const uint64_t n = section.size();
  while (at + 12 <= n && std::memcmp(section.data() + at, "8BIM", 4) == 0) {
    const uint16_t id = uint16_t((section[at + 4] << 8) | section[at + 5]);
    uint64_t name = 1 + uint64_t(section[at + 6]);
    name += name & 1;
    if (at + 6 + name + 4 > n) break;
    const uint64_t length = EXIFGetULong(section.data() + at + 6 + name, true);
    const uint64_t data = at + 6 + name + 4;
    if (length > n - data) break;
    if (id == 1058) {
      // Some writers keep the JPEG segment's "Exif" mark in front of the TIFF block.
      const uint64_t skip = length >= 6 && std::memcmp(section.data() + data, "Exif\0\0", 6) == 0 ? 6 : 0;
      EXIFRemoveIFD0Texts(section.data() + data + skip, length - skip, description, artist);
    }
    at = data + length + (length & 1);
  }
  return section != was;
}

}  // namespace

int KIVPSDDeleteMetadata(KIVPrefs*, KIVImageInfoRec* rec, bool exif, bool iptc, bool xmp, bool description,
                         bool artist, bool icc, bool) {
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  if (!L) return kKIVBadArgument;
  const uint32_t pos = L->psdResourceLengthPos, oldSize = L->psdResourceSectionSize;
  // The image description and artist live in the EXIF resource's IFD0; with the EXIF
  // going too there is nothing left to take them from.
  if (exif) description = artist = false;
  if (oldSize <= 4 || (!exif && !iptc && !xmp && !icc && !description && !artist)) return kKIVOK;
  if (!pos || pos > kSectionLimit || oldSize > kSectionLimit) return kKIVBadFormat;
  try {
    const std::string path = rec->GetFullPath();
    GateHold gate;
    FileState state;
    if (!DiskUtils::GetFileSizesAndDates(path, &state.creation, nullptr, nullptr, nullptr)) return kFILESourceErr;
    if (!DiskUtils::MakeWritable(path, &state.mode)) return kKIVCannotMakeWritable;
    std::vector<uint8_t> section;
    int status = kKIVOK;
    VTFILE* file = vtfopen(path.c_str(), "rb", false, true);
    if (!file) {
      status = kFILESourceErr;
    } else {
      status = ReadSection(file, pos, oldSize, section) ? int(kFILEReadErr) : int(kKIVOK);
      vtfclose(file);
    }
    if (status == kKIVOK) {
      const bool texts = (description || artist) && RemoveExifResourceTexts(section, description, artist);
      const size_t kept = RemovePSResources(section.data(), section.size(), exif, iptc, xmp, icc);
      // Nothing removed: the file stays as it is.
      if (kept != section.size() || texts) {
        std::vector<uint8_t> out(kept + 4);
        EXIFPutULong(out.data(), uint32_t(kept), true);
        if (kept) std::memcpy(out.data() + 4, section.data(), kept);
        status = FILEReplaceDataInFile(path.c_str(), pos, oldSize, uint32_t(out.size()), out.data());
        if (status == kKIVOK) DiskUtils::SetCreationDate(path, state.creation);
      }
    }
    DiskUtils::RestoreFileMode(path, state.mode);
    return status;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  } catch (...) {
    SKLog("Unexpected exception in KIVPSDDeleteMetadata()");
    return kFILEExceptionErr;
  }
}
