#include "KIV/Formats/KIVInPlaceEdits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTDateTime.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "KIV/Formats/EXIFUpdate.h"
#include "KIV/Formats/KIVExifEdits.h"
#include "KIV/Formats/KIVJPEGWrite.h"
#include "KIV/Formats/KIVPNGWrite.h"
#include "KIV/Formats/KIVTIFFRewrite.h"
#include "KIV/Formats/KIVImagePrefsSave.h"
#include "KIV/KIVNoImageData.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVInternal.h"
#include "KIV/KIVLoadGate.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/Formats/KIVMetadataSave.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/DateShift.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMMerge.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/ImageResources.h"
#include "Metadata/XMPWrite.h"
#include "Settings/PreferencesSeams.h"

namespace {


std::string U16(uint16_t v, bool bigEndian) {
  char b[2];
  EXIFPutUShort(b, v, bigEndian);
  return std::string(b, 2);
}

std::string U32(uint32_t v, bool bigEndian) {
  char b[4];
  EXIFPutULong(b, v, bigEndian);
  return std::string(b, 4);
}

// The IFD entry whose value field is at `valuePos`, when it has that tag and type.
// Positions come from an earlier read; a file changed since then must not be written
// at places that no longer hold the entry.
bool EntryAt(VTFILE* f, uint64_t valuePos, bool bigEndian, uint16_t tag, uint16_t type, uint32_t* value) {
  if (valuePos < 8) return false;
  uint8_t e[12];
  if (EXIFReadAt(f, valuePos - 8, e, 12) != 0) return false;
  uint16_t t = 0, ty = 0;
  uint32_t count = 0, v = 0;
  EXIFUnpackIFDEntry(e, &t, &ty, &count, &v, nullptr, bigEndian);
  if (t != tag || ty != type || count != 1) return false;
  if (value) *value = v;
  return true;
}

// The XMP dates of the file (its own packet and its sidecar) that the shift moves.
int XMPDatesToShift(KIVPrefs* prefs, KIVImageInfoRec* rec, const IPTC_XMP_Utils::XMPDateShift& shift) {
  int count = 0;
  const KIVPluginInfo* info = nullptr;
  const KIVPluginProcs* procs = nullptr;
  // A movie's own packet is only the start of its sidecar: its dates are not moved.
  if (kiv_internal::FindModule(rec->typeCode, nullptr, &info, &procs) && procs->LoadXMPPacket &&
      info->metadataMode != kKIVMetadataSidecarOnly) {
    uint8_t* data = nullptr;
    uint32_t length = 0;
    KIVPrefs& P = prefs ? *prefs : KIVPrefs::GetGlobalKIVPrefs();
    if (procs->LoadXMPPacket(&P, rec, &data, &length, nullptr) == kKIVOK)
      count += IPTC_XMP_Utils::CountXMPDatesToShift(data, length, shift);
    std::free(data);
  }
  if (rec->hasXMPSidecar) {
    uint8_t* data = nullptr;
    uint32_t length = 0;
    if (LoadXMPFile(KIVGetXMPSidecarPath(rec, nullptr).c_str(), &data, &length) == kKIVOK)
      count += IPTC_XMP_Utils::CountXMPDatesToShift(data, length, shift);
    std::free(data);
  }
  return count;
}

// Whether the module's metadata save keeps the file's IIM block as it is when the
// record's IIM fields do not change. The PNG and Photoshop saves write the block
// anew from the record: there only a move that was to change the IPTC date may
// save the record.
bool SaveKeepsUnchangedIIM(uint32_t type) {
  return type != KIVFourCC("PNGf") && type != KIVFourCC("APSD") && type != KIVFourCC("APSB");
}

// Formats whose EXIF the library does not read (a PNG keeps it in an eXIf chunk or a
// compressed text chunk): their capture dates cannot all be moved.
bool HidesEXIFDates(uint32_t type) { return type == KIVFourCC("PNGf"); }

// The dates of the file's own IIM block that the shift moves (none where it has no
// block): the record's date may come from XMP, the block's own is what moves.
int IIMDatesToShift(KIVPrefs* prefs, KIVImageInfoRec* rec, int64_t shift, int* status) {
  IPTCRec block;
  bool present = false;
  *status = KIVLoadFileIIM(prefs, rec, &block, &present);
  if (*status || !present) return 0;
  const IPTCCodingPrefs coding = IPTCCodingFromKIVPrefs(prefs ? *prefs : KIVPrefs::GetGlobalKIVPrefs());
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  int count = 0;
  if (IPTCPackRecToBinary(&coding, &block, &bytes, &length, false) == 0 && bytes) {
    std::string moved;
    count = IIMShiftDates(std::string(reinterpret_cast<const char*>(bytes), length), shift, moved);
  }
  std::free(bytes);
  return count;
}


}  // namespace

int KIVWritePatchesInPlace(const std::string& path, const std::vector<KIVFilePatch>& patches) {
  if (patches.empty()) return kKIVOK;
  ImageLoadGate::ExclusiveHolder gate;
  ImageLoadGate::LockExclusive(gate, GetImageLoadGate());
  std::vector<FILEPatch> spans;
  spans.reserve(patches.size());
  for (const KIVFilePatch& p : patches) {
    if (p.offset > uint64_t(INT64_MAX)) return kKIVFileError;
    spans.push_back({int64_t(p.offset), p.bytes});
  }
  // One span in one write (or through a work file): never some places old, some new.
  const int err = FILEWritePatches(path.c_str(), spans);
  if (err == kFILESyncErr) SKLog("KIVWritePatchesInPlace(): '%s' is written but not synced to disk", path.c_str());
  return err ? kKIVFileError : kKIVOK;
}

int KIVSetDateTime(KIVPrefs* prefs, KIVImageInfoRec* rec, const VTDateTime& when, bool setCreationDate,
                   bool setModificationDate, bool updateIPTC, int* moved, std::string* why) {
  if (moved) *moved = 0;
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (!L) return kKIVBadArgument;
    // Refused before the record changes: it is to show what the file holds.
    if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVFolderNotModifiable;
    if (KIVHasNoImageData(rec)) return kKIVNoImageData;
    // Every date moves by what the capture date moves, each from its own value, so
    // that the dates keep their differences to one another.
    const int64_t shift = WallClockSecondsBetween(rec->captureDate, when);
    // Refused before any write: some of its dates would move and others not.
    if (shift) {
      std::string reason;
      if (HidesEXIFDates(rec->typeCode)) {
        reason = "the program cannot move the EXIF dates this kind of file keeps";
      } else if (!updateIPTC && !SaveKeepsUnchangedIIM(rec->typeCode) &&
                 XMPDatesToShift(prefs, rec, IPTC_XMP_Utils::XMPDateShift{shift, false, false}) > 0) {
        // Its packet is saved only with its IIM, which was not to change.
        reason = "the dates in its XMP move only together with its IPTC date and time";
      } else {
        std::string what;
        const int status = KIVCheckXMPBeforeSave(prefs, rec, &what);
        if (status == kKIVBadJPEGData) reason = what + " does not parse, so the dates in it cannot be moved";
        else if (status) return status;
      }
      if (!reason.empty()) {
        if (why) *why = reason + "; nothing was written";
        return kKIVOK;
      }
    }
    const std::string path = rec->GetFullPath();
    DiskUtils::WritableFile writable(path);
    if (!writable.ok()) return kKIVCannotMakeWritable;
    int count = 0;

    // IIM and XMP first: their save reads the record again, so the EXIF places below
    // are those of the file as it then is. Each moves from its own value, only where
    // the file holds it: no date is made up, no block or sidecar started.
    int iimDates = 0;
    if (updateIPTC && shift) {
      int status = kKIVOK;
      iimDates = IIMDatesToShift(prefs, rec, shift, &status);
      if (status) return status;
    }
    const IPTC_XMP_Utils::XMPDateShift xmpShift{shift, updateIPTC, iimDates > 0};
    const int xmpDates =
        shift && (updateIPTC || SaveKeepsUnchangedIIM(rec->typeCode)) ? XMPDatesToShift(prefs, rec, xmpShift) : 0;
    if (iimDates > 0 || xmpDates > 0) {
      KIVPrefs P = prefs ? *prefs : KIVPrefs::GetGlobalKIVPrefs();
      P.standardAddIPTC = P.standardAddEmbeddedXMP = false;
      P.rawAddIPTC = P.rawAddXMP = P.rawAddXMPSidecar = false;
      IPTCRec iptc;
      if (int status = KIVLoadIPTC(&P, rec, &iptc, true, nullptr)) return status;
      IPTC_XMP_Utils::ScopedXMPDateShift scope(xmpShift);
      if (int status = DoSaveIPTC(rec, &P, nullptr, &iptc, true, true)) return status;
      count += xmpDates + iimDates;
      L = KIVGetLocalImageInfo(rec);
      if (!L) return kKIVBadArgument;
    }

    // EXIF dates in place; a text that is no date (blank, zeros) stays as it is.
    if (shift && L->dateTimeValueCount) {
      std::vector<KIVFilePatch> patches;
      VTFILE* f = vtfopen(path.c_str(), "rb", true);
      if (!f) return kKIVFileError;
      for (int i = 0; i < L->dateTimeValueCount && i < 8; ++i) {
        const uint64_t pos = L->dateTimeValuePositions[i];
        char text[20] = {}, out[20] = {};
        if (!pos || EXIFReadAt(f, pos, text, 19) != 0 || !ShiftExifDateText(text, shift, out)) continue;
        patches.push_back({pos, std::string(out, 19)});
      }
      vtfclose(f);
      if (int status = KIVWritePatchesInPlace(path, patches)) return status;
      count += int(patches.size());
    }

    {
      VTDateTime& d = rec->captureDate;
      d.year = when.year, d.month = when.month, d.day = when.day;
      d.hour = when.hour, d.minute = when.minute, d.second = when.second;
      d.hasFraction = when.hasFraction, d.fraction = when.fraction;
      d.hasZone = when.hasZone, d.zoneHours = when.zoneHours, d.zoneMinutes = when.zoneMinutes;
      d.time = when.time, d.hasTime = when.hasTime;
    }
    if (when.year > 1970) {
      VTDateTime copy = when;
      int64_t t = 0;
      if (copy.ToTime(t)) {
        if (setCreationDate) DiskUtils::SetCreationDate(path, t);
        if (setModificationDate && DiskUtils::SetModificationDate(path, t)) ++count;
      }
    }
    if (moved) *moved = count;
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVSetDateTime()");
    return kKIVException;
  }
}

namespace {

// The recorded ResolutionInfo block, checked: still "8BIM", id 1005, at least 16
// bytes of data where the record says. False when the file changed since the read.
bool ResolutionBlockAt(VTFILE* f, uint64_t blockPos, uint64_t dataPos) {
  uint8_t head[8];
  if (!blockPos || EXIFReadAt(f, blockPos, head, 8) != 0) return false;
  if (std::memcmp(head, "8BIM", 4) != 0 || EXIFGetUShort(head + 4, true) != kPSResResolutionInfo) return false;
  const uint64_t sizePos = blockPos + 6 + ((uint64_t(head[6]) + 2) & ~uint64_t(1));
  uint32_t size = 0;
  return EXIFReadULongAt(f, sizePos, true, &size) == 0 && sizePos + 4 == dataPos && size >= 16;
}

// A Photoshop document without a ResolutionInfo resource gets one at the end of its
// resource section; the in-place patches go into the same rewrite. The section is
// checked against the record first. 0 or 5 (or the rewrite's code).
int InsertResolutionBlock(const std::string& path, KIVLocalImageInfoRec* L, const std::vector<KIVFilePatch>& patches,
                          unsigned short unit, unsigned short resolution) {
  const uint64_t lengthPos = L->psdResourceLengthPos, sectionEnd = lengthPos + L->psdResourceSectionSize;
  uint64_t from = lengthPos, to = sectionEnd;
  for (const KIVFilePatch& p : patches) {
    from = std::min(from, p.offset);
    to = std::max<uint64_t>(to, p.offset + p.bytes.size());
  }
  if (to - from > UINT32_MAX - 64) return kKIVFileError;
  int64_t fileSize = 0;
  if (!VTFileGetSize(path.c_str(), &fileSize) || uint64_t(fileSize) < to) return kKIVFileError;
  std::string span(size_t(to - from), '\0');
  {
    VTFILE* f = vtfopen(path.c_str(), "rb", true);
    if (!f) return kKIVFileError;
    uint32_t stored = 0;
    const bool ok = EXIFReadAt(f, from, span.data(), uint32_t(span.size())) == 0 &&
                    EXIFReadULongAt(f, lengthPos, true, &stored) == 0 && uint64_t(stored) + 4 == L->psdResourceSectionSize;
    vtfclose(f);
    if (!ok) return kKIVFileError;
  }
  for (const KIVFilePatch& p : patches) span.replace(size_t(p.offset - from), p.bytes.size(), p.bytes);
  char block[28];
  PSDWriteResourceHeader(kPSResResolutionInfo, 16, block);
  PSDSetResolutionInfo(block + 12, unit == 2 ? 2 : 1, resolution);
  span.insert(size_t(sectionEnd - from), block, sizeof block);
  char length[4];
  EXIFPutULong(length, uint32_t(L->psdResourceSectionSize - 4 + sizeof block), true);
  span.replace(size_t(lengthPos - from), 4, length, 4);
  ImageLoadGate::ExclusiveHolder gate;
  ImageLoadGate::LockExclusive(gate, GetImageLoadGate());
  const int err = FILEReplaceDataInFile(path.c_str(), int64_t(from), uint32_t(to - from), uint32_t(span.size()),
                                        span.data());
  return err ? kKIVFileError : kKIVOK;
}

// True when every patch's bytes are already in the file.
bool AlreadyInFile(const std::string& path, const std::vector<KIVFilePatch>& patches) {
  VTFILE* f = vtfopen(path.c_str(), "rb", true);
  if (!f) return false;
  bool same = true;
  for (const KIVFilePatch& p : patches) {
    std::string now(p.bytes.size(), '\0');
    if (EXIFReadAt(f, p.offset, now.data(), uint32_t(now.size())) != 0 || now != p.bytes) {
      same = false;
      break;
    }
  }
  vtfclose(f);
  return same;
}

}  // namespace

int KIVSetResolution(KIVImageInfoRec* rec, unsigned short unit, unsigned short resolution,
                     KIVResolutionOutcome* outcome) {
  KIVResolutionOutcome ignored;
  KIVResolutionOutcome& result = outcome ? *outcome : ignored;
  result = KIVResolutionOutcome::kWritten;
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (!L) return kKIVBadArgument;
    // Refused before the record changes: it is to show what the file holds.
    if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) {
      result = KIVResolutionOutcome::kFolderNotModifiable;
      return kKIVFolderNotModifiable;
    }
    if (KIVHasNoImageData(rec)) return kKIVNoImageData;
    // The other places alone would disagree with what the EXIF entries still claim.
    if (L->resolutionOutsideBlock) {
      result = KIVResolutionOutcome::kDamagedFields;
      return kKIVOK;
    }
    rec->resolutionUnit = int16_t(unit);
    rec->resolution = int16_t(resolution);
    // A Photoshop document always has a resolution: one without the resource gets it.
    const bool insertBlock = rec->typeCode == KIVFourCC("APSD") && !L->photoshopResolutionDataPos &&
                             L->psdResourceLengthPos && L->psdResourceSectionSize >= 4;
    // A JPEG's Photoshop segments are searched at the write: the scan records one
    // ResolutionInfo, and a file may keep one in each of several segments.
    const bool jpegResources = rec->typeCode == kKIVJPEGType && L->photoshopSegmentCount;
    if (!L->resolutionSlotCount && !L->photoshopResolutionDataPos && !insertBlock && !jpegResources) {
      result = KIVResolutionOutcome::kNoFields;
      return kKIVOK;
    }
    const std::string path = rec->GetFullPath();
    int64_t fileSize = 0;
    if (!VTFileGetSize(path.c_str(), &fileSize)) return kKIVFileError;
    VTFILE* f = vtfopen(path.c_str(), "rb", true);
    if (!f) return kKIVFileError;

    std::vector<KIVFilePatch> patches;
    int status = kKIVOK;
    if (rec->typeCode == kKIVJPEGType && L->jfifDataOffset) {
      std::string jfif(1, char(unit & 0xFF));
      jfif += U16(resolution, true) + U16(resolution, true);
      patches.push_back({uint64_t(L->jfifDataOffset) + 7, jfif});
    }
    // The rational values live where the entries point, counted from the TIFF header
    // the set was read under.
    for (int s = 0; s < L->resolutionSlotCount && s < 4 && status == kKIVOK; ++s) {
      const bool be = L->resolutionBigEndian[s];
      const uint64_t xPos = L->resolutionValuePositions[s][0], yPos = L->resolutionValuePositions[s][1];
      const uint64_t unitPos = L->resolutionValuePositions[s][2];
      const uint64_t base = L->resolutionValueBase[s];
      uint32_t xOff = 0, yOff = 0;
      if (!EntryAt(f, xPos, be, 282, kEXIFTypeRational, &xOff) || !EntryAt(f, yPos, be, 283, kEXIFTypeRational, &yOff) ||
          (unitPos && !EntryAt(f, unitPos, be, 296, kEXIFTypeShort, nullptr))) {
        status = kKIVFileError;
        break;
      }
      // A value the file does not hold (the record is older than the file) is no place to write.
      if (base + xOff + 8 > uint64_t(fileSize) || base + yOff + 8 > uint64_t(fileSize)) {
        status = kKIVBadFormat;
        break;
      }
      // A set without its unit entry is per inch: a resolution per centimetre goes in
      // as the same resolution per inch (2.54 times it, exactly).
      const bool asGiven = unitPos || unit != 2;
      const std::string value = asGiven ? U32(resolution, be) + U32(1, be)
                                        : U32(uint32_t(resolution) * 254, be) + U32(100, be);
      patches.push_back({base + xOff, value});
      patches.push_back({base + yOff, value});
      if (unitPos) patches.push_back({unitPos, U16(uint16_t(unit + 1), be)});
    }
    if (status == kKIVOK && jpegResources) {
      char info[16] = {};
      PSDSetResolutionInfo(info, unit == 2 ? 2 : 1, resolution);
      std::vector<std::pair<uint64_t, std::string>> writes;
      status = KIVJPEGPhotoshopResolutionWrites(L, path, std::string(info, 16), writes);
      for (auto& [at, bytes] : writes) patches.push_back({at, std::move(bytes)});
    } else if (status == kKIVOK && L->photoshopResolutionDataPos) {
      if (!ResolutionBlockAt(f, L->photoshopResolutionBlockPos, L->photoshopResolutionDataPos)) {
        status = kKIVFileError;
      } else {
        char info[16] = {};
        PSDSetResolutionInfo(info, unit == 2 ? 2 : 1, resolution);
        patches.push_back({L->photoshopResolutionDataPos, std::string(info, 16)});
      }
    }
    vtfclose(f);
    if (status != kKIVOK) return status;
    if (patches.empty() && !insertBlock) {
      result = KIVResolutionOutcome::kNoFields;
      return kKIVOK;
    }
    if (!insertBlock && AlreadyInFile(path, patches)) {
      result = KIVResolutionOutcome::kAlreadySet;
      return kKIVOK;
    }
    DiskUtils::WritableFile writable(path);
    if (!writable.ok()) return kKIVCannotMakeWritable;
    if (insertBlock) return InsertResolutionBlock(path, L, patches, unit, resolution);
    return KIVWritePatchesInPlace(path, patches);
  } catch (...) {
    SKLog("Unexpected exception in KIVSetResolution()");
    return kKIVException;
  }
}

int KIVSetRotation(KIVPrefs* prefs, KIVImageInfoRec* rec, unsigned short rotation) {
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (!L || rotation > 3) return kKIVBadArgument;
    if (int status = KIVGetImageInfo(prefs, rec, 1)) return status;
    // The record keeps the turn either way: the sheet shows it for the session.
    rec->rotation = int16_t(rotation);
    if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVFolderNotModifiable;
    if (KIVHasNoImageData(rec)) return kKIVNoImageData;
    // A PNG's EXIF orientation is read before its settings chunk: the turn goes there.
    if (rec->typeCode == KIVFourCC("PNGf") && rec->orientationFromEXIF) {
      DiskUtils::WritableFile writable(rec->GetFullPath());
      if (!writable.ok()) return kKIVCannotMakeWritable;
      EXIFSegmentEdits edits;
      edits.orientation = KIVOrientationFor(rotation, rec->mirrored);
      bool wrote = false;
      if (int status = KIVPNGWriteEXIF(rec, edits, &wrote)) return status;
      if (!wrote) return kKIVOK;
      // (A raw profile's chunk may have changed its size: the places are read again.)
      const KIVImagePrefsStash stash(rec);
      int status = KIVReloadImageInfo(prefs, rec, rec->typeCode);
      if (status == kKIVOK) status = KIVGetImageInfo(prefs, rec, 1);
      stash.Restore(rec);
      return status;
    }
    if (L->orientationEntryCount <= 0) return kKIVOK;
    const std::string path = rec->GetFullPath();
    DiskUtils::WritableFile writable(path);
    if (!writable.ok()) return kKIVCannotMakeWritable;
    VTFILE* f = vtfopen(path.c_str(), "rb", true);
    if (!f) return kKIVFileError;
    std::vector<KIVFilePatch> patches;
    for (int i = 0; i < L->orientationEntryCount && i < 4; ++i) {
      const uint64_t pos = L->orientationValuePositions[i];
      const bool be = L->orientationBigEndian[i];
      if (pos && EntryAt(f, pos, be, 274, kEXIFTypeShort, nullptr))
        patches.push_back({pos, U16(KIVOrientationFor(rotation, rec->mirrored), be)});
    }
    vtfclose(f);
    return KIVWritePatchesInPlace(path, patches);
  } catch (...) {
    SKLog("Unexpected exception in KIVSetRotation()");
    return kKIVException;
  }
}

void KIVFillGPSRecord(KIVGPSInfo* gps, double latitude, double longitude, bool hasAltitude, float altitude,
                      bool hasSpeed, float speedKnots, bool hasTime, const VTDateTime& time) {
  if (!gps) return;
  gps->latitude = latitude;
  gps->longitude = longitude;
  if (hasAltitude) {
    gps->altitude = altitude;
    gps->hasAltitude = true;
  }
  if (hasSpeed) {
    switch (GetDistanceUnits()) {
      case 1:
        gps->speedUnit = 'M';
        gps->speed = speedKnots * 1.1507795f;
        break;
      case 2:
        gps->speedUnit = 'K';
        gps->speed = speedKnots * 1.852f;
        break;
      case 3:
        gps->speedUnit = 'N';
        gps->speed = speedKnots;
        break;
      default:
        gps->speed = speedKnots;
        break;
    }
  }
  if (hasTime) {
    gps->hasTime = true;
    gps->gpsTime[0] = time.year;
    gps->gpsTime[1] = int16_t(time.month);
    gps->gpsTime[2] = int16_t(time.day);
    gps->gpsTime[3] = int16_t(time.hour);
    gps->gpsTime[4] = int16_t(time.minute);
    gps->gpsTime[5] = int16_t(time.second);
  }
  gps->valid = true;
}

int KIVSetGPSInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, double latitude, double longitude, bool hasAltitude,
                  float altitude, bool hasSpeed, float speedKnots, bool hasTime, const VTDateTime& time) {
  try {
    if (!KIVGetLocalImageInfo(rec)) return kKIVBadArgument;
    if (!DiskUtils::IsWritable(rec->GetFolderPath()) || !DiskUtils::CanModifyPath(rec->GetFolderPath()))
      return kKIVFolderNotModifiable;
    if (KIVHasNoImageData(rec)) return kKIVNoImageData;
    // A packet that does not parse would keep its old position beside the new one.
    if (KIVCheckXMPBeforeSave(prefs, rec, nullptr) == kKIVBadJPEGData) return kKIVBadJPEGData;
    // The sub-record holds what is asked and nothing else of the file's GPS: the
    // writers set what it holds and leave the rest as the file has it.
    auto fill = [&](KIVGPSInfo* gps) {
      *gps = KIVGPSInfo();
      KIVFillGPSRecord(gps, latitude, longitude, hasAltitude, altitude, hasSpeed, speedKnots, hasTime, time);
    };
    KIVGPSInfo* gps = rec->GetGPSInfo();
    if (!gps) return kKIVOutOfMemory;
    fill(gps);
    int exifStatus = 0;
    if (UpdateGPSInExif(prefs, rec, hasTime, hasSpeed, &exifStatus))
      return exifStatus == kEXIFUpdateSyncFailed ? kKIVFileError : kKIVOK;
    if (exifStatus == kEXIFUpdateNotWritable) return kKIVCannotMakeWritable;
    if (exifStatus == kEXIFUpdateXMPUnparsable) return kKIVBadJPEGData;
    const KIVPluginInfo* info = nullptr;
    const KIVPluginProcs* procs = nullptr;
    if (!kiv_internal::FindModule(rec->typeCode, nullptr, &info, &procs)) return kKIVUnsupportedFile;
    // The EXIF could not take it (or the re-read replaced the sub-record).
    auto refill = [&] {
      KIVGPSInfo* again = rec->GetGPSInfo();
      if (again) fill(again);
      return again != nullptr;
    };
    KIVPrefs& P = prefs ? *prefs : KIVPrefs::GetGlobalKIVPrefs();
    const int16_t mode = info->metadataMode;
    bool rawMayChange = false;
    if (mode == kKIVMetadataRawWithSidecar && !P.rawDontUpdateEmbedded && procs->CanSaveXMP &&
        (info->capabilities & kKIVXMPInFile))
      procs->CanSaveXMP(&P, rec, &rawMayChange);
    // A file of the TIFF structure gets IFD0's GPS directory, and nothing else of its
    // metadata changes (an XMP save would rewrite its IIM and settings too).
    if (procs->UpdateXMP == KIVPluginTIFFUpdateXMP && (mode == kKIVMetadataInFile || rawMayChange)) {
      if (!refill()) return kKIVOutOfMemory;
      int status = KIVBasicTIFFUpdateGPS(&P, rec);
      if (status != kKIVOK) return status;
      status = KIVReloadImageInfo(&P, rec, rec->typeCode);
      if (status == kKIVOK) status = KIVGetImageInfo(&P, rec, 1);
      if (status == kKIVOK && refill()) UpdateGPSInXMP(&P, rec);
      return status;
    }
    // Raw files keep what the program writes in their sidecar.
    if (mode == kKIVMetadataRawWithSidecar ||
        (mode == kKIVMetadataSidecarOnly && (info->capabilities & kKIVCameraRaw))) {
      if (!refill()) return kKIVOutOfMemory;
      return KIVSaveXMP(&P, rec);
    }
    // A PNG keeps its position in its XMP packet, where the readers of PNGs look for it,
    // and in the EXIF of an eXIf chunk or of a raw profile of EXIF, which they read
    // before the XMP: first there, so that a chunk that takes no rewrite leaves the
    // file as it was.
    if (rec->typeCode == KIVFourCC("PNGf") && mode == kKIVMetadataInFile && procs->UpdateXMP &&
        (info->capabilities & kKIVXMPInFile)) {
      if (!refill()) return kKIVOutOfMemory;
      EXIFSegmentEdits edits;
      edits.setGPS = true;
      edits.latitude = latitude;
      edits.longitude = longitude;
      edits.hasAltitude = hasAltitude;
      edits.altitude = altitude;
      const KIVGPSInfo* filled = rec->GetGPSInfo();
      edits.hasTime = hasTime;
      for (int i = 0; i < 6; ++i) edits.time[i] = filled->gpsTime[i];
      edits.hasSpeed = hasSpeed;
      edits.speedUnit = filled->speedUnit ? filled->speedUnit : 'N';  // without a unit setting it is knots
      edits.speed = filled->speed;
      bool wrote = false;
      if (int status = KIVPNGWriteEXIF(rec, edits, &wrote)) return status;
      if (wrote) {
        // The chunks after it moved: the XMP is found again.
        int status = KIVReloadImageInfo(&P, rec, rec->typeCode);
        if (status == kKIVOK) status = KIVGetImageInfo(&P, rec, 1);
        if (status != kKIVOK) return status;
        if (!refill()) return kKIVOutOfMemory;
      }
      // The XMP chunk alone: the IIM and the rest stay as the file has them.
      return rec->gps ? KIVPNGWriteGPSXMP(&P, rec, *rec->gps) : int(kKIVBadArgument);
    }
    // JPEGs whose EXIF has no room and formats without EXIF GPS: nothing is written,
    // rather than a position only some readers see.
    return kKIVUnsupportedVariant;
  } catch (...) {
    SKLog("Unexpected exception in KIVSetGPSInfo()");
    return kKIVException;
  }
}

std::string KIVGPSRefusalText(const KIVImageInfoRec* rec, int status) {
  switch (status) {
    case kKIVFolderNotModifiable: return "its folder may not be changed";
    case kKIVCannotMakeWritable: return "the file could not be made writable";
    case kKIVBadJPEGData: {
      std::string what;
      if (rec && KIVCheckXMPBeforeSave(nullptr, const_cast<KIVImageInfoRec*>(rec), &what) != kKIVBadJPEGData)
        what.clear();
      return (what.empty() ? std::string("its XMP") : what) +
             " does not parse, so its EXIF and XMP positions cannot both be updated; nothing was written";
    }
    case kKIVUnsupportedVariant:
      if (rec && rec->typeCode == kKIVJPEGType) {
        const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(const_cast<KIVImageInfoRec*>(rec));
        if (L && !L->exifSegmentOffset) return "it has no EXIF data to hold GPS data";
        return "its EXIF data has no room for GPS data and cannot be rewritten";
      }
      return "the program does not write GPS data into this kind of file";
    default: return KIVStatusText(status);
  }
}

int KIVCanMaskUnmask(KIVPrefs* prefs, KIVImageInfoRec* rec, bool iptc, bool xmp, bool icc, bool* out) {
  try {
    const KIVPluginProcs* procs = nullptr;
    if (!rec || !out || !kiv_internal::FindModule(rec->typeCode, nullptr, nullptr, &procs)) return kKIVBadArgument;
    if (!procs->CanMaskUnmask || !procs->MaskUnmask) {
      *out = false;
      return kKIVOK;
    }
    return procs->CanMaskUnmask(prefs, rec, iptc, xmp, icc, out);
  } catch (...) {
    SKLog("Unexpected exception in KIVCanMaskUnmask()");
    return kKIVException;
  }
}

int KIVMaskUnmaskStates(KIVPrefs* prefs, KIVImageInfoRec* rec, bool doMask, KIVMaskState states[kMaskKindCount]) {
  try {
    const KIVPluginProcs* procs = nullptr;
    if (!rec || !states || !kiv_internal::FindModule(rec->typeCode, nullptr, nullptr, &procs)) return kKIVBadArgument;
    if (!procs->MaskUnmask || !procs->MaskStates) {
      std::fill(states, states + kMaskKindCount, kMaskNotInFormat);
      return kKIVOK;
    }
    return procs->MaskStates(prefs, rec, doMask, states);
  } catch (...) {
    SKLog("Unexpected exception in KIVMaskUnmaskStates()");
    return kKIVException;
  }
}

int KIVMaskUnmask(KIVPrefs* prefs, KIVImageInfoRec* rec, bool doMask, bool exif, bool iptc, bool xmp, bool icc) {
  try {
    if (!KIVGetLocalImageInfo(rec)) return kKIVBadArgument;
    if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVFolderNotModifiable;
    if (KIVHasNoImageData(rec)) return kKIVNoImageData;
    const KIVPluginProcs* procs = nullptr;
    if (!kiv_internal::FindModule(rec->typeCode, nullptr, nullptr, &procs)) return kKIVBadArgument;
    if (!procs->MaskUnmask) return kKIVOK;
    const std::string path = rec->GetFullPath();
    DiskUtils::WritableFile writable(path);
    if (!writable.ok()) return kKIVCannotMakeWritable;
    const int status = procs->MaskUnmask(prefs, rec, doMask, exif, iptc, xmp, icc);
    int read = KIVReloadImageInfo(prefs, rec, rec->typeCode);
    if (read == kKIVOK) read = KIVGetImageInfo(prefs, rec, 1);
    return status != kKIVOK ? status : read;
  } catch (...) {
    SKLog("Unexpected exception in KIVMaskUnmask()");
    return kKIVException;
  }
}
