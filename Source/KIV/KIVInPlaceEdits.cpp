/*
 * Changes a photo's capture date, resolution, rotation, GPS position and metadata masking, in the
 * record and in its file. The date, resolution and rotation setters overwrite values at byte
 * positions kept in the record's local part: they check the folder, make the file writable, gather
 * patches and hand them together to KIVWritePatchesInPlace. GPS data goes to the EXIF, or else to
 * XMP, and masking is left to the format's plugin. The setters log exceptions and turn them into a
 * status, apart from the GPS one, which returns nothing.
 */
#include "KIV/KIVInPlaceEdits.h"

#include <algorithm>

#include <cstring>

#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTDateTime.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "KIV/KIVImageInfo.h"
#include "KIV/KIVInternal.h"
#include "KIV/KIVLoadGate.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/KIVMetadataSave.h"
#include "KIV/KIVPrefs.h"
#include "KIV/KIVStatus.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFUpdate.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/ImageResources.h"
#include "Settings/PreferencesSeams.h"

namespace {

// The file made writable for the life of the object, its mode put back after.
class WritableFile {
 public:
  // The object must stay in scope until the write has finished, because its destructor puts the
  // old mode back. In a return statement that calls the writer, the call runs first and the
  // destructor after it. A failed change to writable leaves nothing to restore.
  explicit WritableFile(const std::string& path) : mPath(path) { mOK = DiskUtils::MakeWritable(path, &mMode); }
  ~WritableFile() {
    if (mOK) DiskUtils::RestoreFileMode(mPath, mMode);
  }
  // Two copies would both restore the mode, the first perhaps while the other still needs the file
  // writable.
  WritableFile(const WritableFile&) = delete;
  WritableFile& operator=(const WritableFile&) = delete;
  bool ok() const { return mOK; }

 private:
  std::string mPath;
  uint32_t mMode = 0;
  bool mOK = false;
};

// The bytes of a value in the file's own order: 6 gives 00 06 big-endian and 06 00 little-endian.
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
  // An IFD entry is tag (2 bytes), type (2), count (4) and value (4), so it starts 8 bytes before
  // its value field. For a value field at 26, bytes 18 to 29 are read. A position below 8 would
  // wrap round in the unsigned subtraction.
  if (valuePos < 8) return false;
  uint8_t e[12];
  if (EXIFReadAt(f, valuePos - 8, e, 12) != 0) return false;
  uint16_t t = 0, ty = 0;
  uint32_t count = 0, v = 0;
  EXIFUnpackIFDEntry(e, &t, &ty, &count, &v, nullptr, bigEndian);
  // The count must be 1, as the callers replace a single value. For a rational, the value handed
  // back is the offset of its eight bytes, not the number itself.
  if (t != tag || ty != type || count != 1) return false;
  if (value) *value = v;
  return true;
}

// Clockwise quarter turns as EXIF orientation: none is 1, one is 6, two are 3 and three are 8. The
// mask keeps the index inside the table.
uint16_t OrientationFor(unsigned rotation) {
  static const uint16_t kOrientation[4] = {1, 6, 3, 8};
  return kOrientation[rotation & 3];
}

}  // namespace

int KIVWritePatchesInPlace(const std::string& path, const std::vector<KIVFilePatch>& patches) {
  // Nothing to write is a success, and the load gate is not taken for it.
  if (patches.empty()) return kKIVOK;
  ImageLoadGate::ExclusiveHolder gate;
  ImageLoadGate::LockExclusive(gate, GetImageLoadGate());
  std::vector<FILEPatch> spans;
  spans.reserve(patches.size());
  for (const KIVFilePatch& p : patches) {
    // The spans use signed offsets. One offset beyond that range refuses the whole set before a
    // byte is written.
    if (p.offset > uint64_t(INT64_MAX)) return kKIVFileError;
    spans.push_back({int64_t(p.offset), p.bytes});
  }
  // One span in one write (or through a work file): never some places old, some new.
  const int err = FILEWritePatches(path.c_str(), spans);
  // The new bytes are in the file, yet the caller still gets kKIVFileError. An error from here
  // therefore does not prove that the file is unchanged.
  if (err == kFILESyncErr) SKLog("KIVWritePatchesInPlace(): '%s' is written but not synced to disk", path.c_str());
  return err ? kKIVFileError : kKIVOK;
}

int KIVSetDateTime(KIVPrefs* prefs, KIVImageInfoRec* rec, const VTDateTime& when, bool setCreationDate,
                   bool setModificationDate, bool updateIPTC) {
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (!L) return kKIVBadArgument;
    // Refused before the record changes: it is to show what the file holds.
    if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVFolderNotModifiable;
    {
      VTDateTime& d = rec->captureDate;
      d.year = when.year, d.month = when.month, d.day = when.day;
      d.hour = when.hour, d.minute = when.minute, d.second = when.second;
      d.hasFraction = when.hasFraction, d.fraction = when.fraction;
      d.hasZone = when.hasZone, d.zoneHours = when.zoneHours, d.zoneMinutes = when.zoneMinutes;
      d.time = when.time, d.hasTime = when.hasTime;
    }
    const std::string path = rec->GetFullPath();
    WritableFile writable(path);
    if (!writable.ok()) return kKIVCannotMakeWritable;

    if (L->dateTimeValueCount) {
      char text[24] = {};
      EXIFFormatDateTime(when, text);
      std::vector<KIVFilePatch> patches;
      // A position of 0 is skipped. The 20 bytes are the 19 characters of YYYY:MM:DD HH:MM:SS and
      // a closing NUL, the fixed length of an EXIF date, so nothing behind it has to move.
      for (int i = 0; i < L->dateTimeValueCount && i < 8; ++i)
        if (L->dateTimeValuePositions[i]) patches.push_back({L->dateTimeValuePositions[i], std::string(text, 20)});
      if (VTFILE* probe = vtfopen(path.c_str(), "rb", true)) {
        vtfclose(probe);
        if (int status = KIVWritePatchesInPlace(path, patches)) return status;
      }
    }

    if (updateIPTC) {
      IPTCRec iptc;
      // The IPTC record is loaded, given the new date and saved back, so its other fields travel
      // along as they were read.
      if (int status = KIVLoadIPTC(prefs, rec, &iptc, true, nullptr)) return status;
      VTDateTime created;
      IPTCGetDateCreated(&iptc, created);
      VTDateTime fresh = when;
      // A zone already stored in the IPTC date is kept unless the capture zone came from the
      // camera. hasTime is cleared with it, so that the `time` carried over from `when` is not
      // marked as valid beside a different zone.
      if (created.hasZone && !rec->captureZoneFromCamera) {
        fresh.hasZone = true;
        fresh.zoneHours = created.zoneHours;
        fresh.zoneMinutes = created.zoneMinutes;
        fresh.hasTime = false;
      }
      IPTCSetDateCreated(&iptc, fresh);
      if (int status = DoSaveIPTC(rec, prefs, nullptr, &iptc, true, true)) return status;
    }

    // File dates are set last, as the writes above would themselves move the modification date.
    // Years up to 1970 and dates that ToTime cannot convert are passed over without an error.
    if (when.year > 1970) {
      VTDateTime copy = when;
      int64_t t = 0;
      if (copy.ToTime(t)) {
        if (setCreationDate) DiskUtils::SetCreationDate(path, t);
        if (setModificationDate) DiskUtils::SetModificationDate(path, t);
      }
    }
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVSetDateTime()");
    return kKIVException;
  }
}

// Gathers patches for the JFIF header, the TIFF or EXIF entries and the Photoshop resolution data,
// then writes them in one call so that they agree. `unit` follows the JFIF numbering: 1 is per
// inch, 2 is per centimetre.
int KIVSetResolution(KIVImageInfoRec* rec, unsigned short unit, unsigned short resolution) {
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (!L) return kKIVBadArgument;
    // Refused before the record changes: it is to show what the file holds.
    if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVFolderNotModifiable;
    rec->resolutionUnit = int16_t(unit);
    rec->resolution = int16_t(resolution);
    if (!L->resolutionSlotCount && !L->photoshopResolutionDataPos) return kKIVOK;
    const std::string path = rec->GetFullPath();
    WritableFile writable(path);
    if (!writable.ok()) return kKIVCannotMakeWritable;
    VTFILE* f = vtfopen(path.c_str(), "rb", true);
    if (!f) return kKIVFileError;

    std::vector<KIVFilePatch> patches;
    int status = kKIVOK;
    if (rec->typeCode == kKIVJPEGType && L->jfifDataOffset) {
      // Five bytes that follow the JFIF identifier (5 bytes) and version (2), hence the 7: the
      // unit, then horizontal and vertical density, big-endian as JPEG demands. Unit 1 at 300
      // gives 01 01 2C 01 2C.
      std::string jfif(1, char(unit & 0xFF));
      jfif += U16(resolution, true) + U16(resolution, true);
      patches.push_back({uint64_t(L->jfifDataOffset) + 7, jfif});
    }
    // The rational values live where the entries point; in a JPEG from the TIFF
    // header inside the Exif segment, elsewhere from the start of the file.
    const uint64_t exifStart = L->exifSegmentOffset, exifEnd = exifStart + L->exifSegmentSize;
    for (int s = 0; s < L->resolutionSlotCount && s < 4 && status == kKIVOK; ++s) {
      const bool be = L->resolutionBigEndian[s];
      const uint64_t xPos = L->resolutionValuePositions[s][0], yPos = L->resolutionValuePositions[s][1];
      const uint64_t unitPos = L->resolutionValuePositions[s][2];
      const bool inExif = rec->typeCode == kKIVJPEGType && exifStart && xPos > exifStart && xPos < exifEnd;
      // Ten bytes lead from the segment's marker to the TIFF header: marker 2, length 2, and Exif
      // with two NULs 6. With the segment at 2 and a stored offset of 200, the rational lies at
      // 212. The entry positions themselves already count from the start of the file.
      const uint64_t base = inExif ? exifStart + 10 : 0;
      uint32_t xOff = 0, yOff = 0;
      // Tags 282, 283 and 296 are the TIFF horizontal resolution, vertical resolution and unit.
      // One entry that does not match ends the call with no patch written, including those
      // gathered so far, so the places are not left disagreeing.
      if (!EntryAt(f, xPos, be, 282, kEXIFTypeRational, &xOff) || !EntryAt(f, yPos, be, 283, kEXIFTypeRational, &yOff) ||
          !EntryAt(f, unitPos, be, 296, kEXIFTypeShort, nullptr)) {
        status = kKIVFileError;
        break;
      }
      // A rational is a numerator and then a denominator: 300 is stored as 300/1 in eight bytes.
      const std::string value = U32(resolution, be) + U32(1, be);
      patches.push_back({base + xOff, value});
      patches.push_back({base + yOff, value});
      // EXIF numbers its units one higher than JFIF: 2 is the inch, 3 the centimetre. A short
      // fills the first two bytes of the value field in either byte order, so it is written at the
      // field's own position.
      patches.push_back({unitPos, U16(uint16_t(unit + 1), be)});
    }
    // Closed on both outcomes, and before the patches go out, so this handle is not open during
    // the write.
    vtfclose(f);
    if (status != kKIVOK) return status;
    if (L->photoshopResolutionDataPos) {
      char info[16] = {};
      // Photoshop's numbering matches JFIF here, 1 per inch and 2 per centimetre; a unit other
      // than 2 is stored as per inch.
      PSDSetResolutionInfo(info, unit == 2 ? 2 : 1, resolution);
      patches.push_back({L->photoshopResolutionDataPos, std::string(info, 16)});
    }
    return KIVWritePatchesInPlace(path, patches);
  } catch (...) {
    SKLog("Unexpected exception in KIVSetResolution()");
    return kKIVException;
  }
}

// `rotation` is the final number of quarter turns, 0 to 3, not a step added to the present one.
int KIVSetRotation(KIVPrefs* prefs, KIVImageInfoRec* rec, unsigned short rotation) {
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (!L || rotation > 3) return kKIVBadArgument;
    // Comes before the record is changed: the orientation positions used below belong to what was
    // loaded from the file.
    if (int status = KIVGetImageInfo(prefs, rec, 1)) return status;
    // The record keeps the turn either way: the sheet shows it for the session.
    rec->rotation = int16_t(rotation);
    if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVFolderNotModifiable;
    // With no orientation entry to patch, the turn is kept in the record alone and the call
    // succeeds.
    if (L->orientationEntryCount <= 0) return kKIVOK;
    const std::string path = rec->GetFullPath();
    WritableFile writable(path);
    if (!writable.ok()) return kKIVCannotMakeWritable;
    VTFILE* f = vtfopen(path.c_str(), "rb", true);
    if (!f) return kKIVFileError;
    std::vector<KIVFilePatch> patches;
    for (int i = 0; i < L->orientationEntryCount && i < 4; ++i) {
      const uint64_t pos = L->orientationValuePositions[i];
      const bool be = L->orientationBigEndian[i];
      // 274 is the TIFF orientation tag. An entry that no longer matches is skipped, where
      // KIVSetResolution would give up. If none is left, the empty patch list still yields kKIVOK.
      if (pos && EntryAt(f, pos, be, 274, kEXIFTypeShort, nullptr))
        patches.push_back({pos, U16(OrientationFor(rotation), be)});
    }
    vtfclose(f);
    return KIVWritePatchesInPlace(path, patches);
  } catch (...) {
    SKLog("Unexpected exception in KIVSetRotation()");
    return kKIVException;
  }
}

// A part whose flag is false keeps what the record already held: a call without altitude does not
// clear an earlier one.
void KIVFillGPSRecord(KIVGPSInfo* gps, float latitude, float longitude, bool hasAltitude, float altitude,
                      bool hasSpeed, float speedKnots, bool hasTime, const VTDateTime& time) {
  if (!gps) return;
  gps->latitude = latitude;
  gps->longitude = longitude;
  if (hasAltitude) {
    gps->altitude = altitude;
    gps->hasAltitude = true;
  }
  if (hasSpeed) {
    // The speed arrives in knots and is stored in the chosen distance unit with its EXIF letter:
    // 10 knots become about 11.51 with M (miles per hour), 18.52 with K (kilometres per hour) or
    // 10 with N (knots).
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
  // The fields are copied as they come, with no conversion between zones; EXIF expects GPS time in
  // UTC, so the caller has to supply it that way.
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

// Fills the record's GPS data and tries to store it in the EXIF; if that succeeds, XMP is not
// written. A folder that is not writable or a record without GPS data ends the call quietly, and
// the caller gets no status.
void KIVSetGPSInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, float latitude, float longitude, bool hasAltitude,
                   float altitude, bool hasSpeed, float speedKnots, bool hasTime, const VTDateTime& time) {
  try {
    if (!KIVGetLocalImageInfo(rec) || !DiskUtils::IsWritable(rec->GetFolderPath())) return;
    KIVGPSInfo* gps = rec->GetGPSInfo();
    if (!gps) return;
    KIVFillGPSRecord(gps, latitude, longitude, hasAltitude, altitude, hasSpeed, speedKnots, hasTime, time);
    if (UpdateGPSInExif(prefs, rec, hasTime, hasSpeed)) return;
    // The EXIF could not take it (or the re-read replaced the sub-record): XMP.
    gps = rec->GetGPSInfo();
    if (!gps) return;
    KIVFillGPSRecord(gps, latitude, longitude, hasAltitude, altitude, hasSpeed, speedKnots, hasTime, time);
    KIVSaveXMP(prefs, rec);
  } catch (...) {
    SKLog("Unexpected exception in KIVSetGPSInfo()");
  }
}

int KIVCanMaskUnmask(KIVPrefs* prefs, KIVImageInfoRec* rec, bool iptc, bool xmp, bool icc, bool* out) {
  try {
    const KIVPluginProcs* procs = nullptr;
    if (!rec || !out || !kiv_internal::FindModule(rec->typeCode, nullptr, nullptr, &procs)) return kKIVBadArgument;
    // Both procedures are needed for a yes: a plugin that could answer the question but not do the
    // masking counts as unable. With kKIVBadArgument `out` is left untouched.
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
      // The caller's array must hold kMaskKindCount entries; C++ does not enforce the size given
      // in the parameter. A format without masking gets the same answer for each kind.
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
    const KIVPluginProcs* procs = nullptr;
    if (!kiv_internal::FindModule(rec->typeCode, nullptr, nullptr, &procs)) return kKIVBadArgument;
    // A format that cannot mask counts as done, and this is settled before the file's mode is
    // touched.
    if (!procs->MaskUnmask) return kKIVOK;
    const std::string path = rec->GetFullPath();
    WritableFile writable(path);
    if (!writable.ok()) return kKIVCannotMakeWritable;
    const int status = procs->MaskUnmask(prefs, rec, doMask, exif, iptc, xmp, icc);
    // The record is read again even after a failed MaskUnmask, since the file may have been
    // changed in part. The plugin's error takes precedence over one from this reading.
    int read = KIVReloadImageInfo(prefs, rec, rec->typeCode);
    if (read == kKIVOK) read = KIVGetImageInfo(prefs, rec, 1);
    return status != kKIVOK ? status : read;
  } catch (...) {
    SKLog("Unexpected exception in KIVMaskUnmask()");
    return kKIVException;
  }
}
