#include "KIV/Formats/KIVPSDWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVCaptureDates.h"
#include "KIV/KIVGPS.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "KIV/Formats/KIVSaveAsSource.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFCarry.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/ImageResources.h"

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

void Put16(std::string& s, uint32_t v) {
  s += char(v >> 8);
  s += char(v);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v >> 16);
  Put16(s, v & 0xFFFF);
}
std::string Rational(uint32_t num, uint32_t den) {
  std::string s;
  Put32(s, num);
  Put32(s, den);
  return s;
}
uint32_t RoundedTenths(double v) { return v <= 0 ? 0 : uint32_t(10 * v + 0.5); }


// The Exif pixel dimensions the photo states become the new image's (in the entry's
// own type where the size fits it).
void NewPixelDimensions(EXIFCarriedTree& tree, int32_t width, int32_t height) {
  for (EXIFCarriedEntry& e : tree.exif) {
    if (e.tag != 0xa002 && e.tag != 0xa003) continue;
    const uint32_t v = uint32_t(e.tag == 0xa002 ? width : height);
    char b[4];
    if (e.type == kEXIFTypeShort && v <= 0xFFFF) {
      EXIFPutUShort(b, uint16_t(v), tree.bigEndian);
      e = {e.tag, kEXIFTypeShort, 1, std::string(b, 2)};
    } else {
      EXIFPutULong(b, v, tree.bigEndian);
      e = {e.tag, kEXIFTypeLong, 1, std::string(b, 4)};
    }
  }
}

int WriteFile(const char* work, const std::string& head, KIVBitmapBase* bitmap, bool wideSource, uint32_t bits) {
  const int32_t width = bitmap->width, height = bitmap->height;
  const size_t bytesPerSample = bits / 8;
  std::unique_ptr<uint8_t, FreeDeleter> row(static_cast<uint8_t*>(std::malloc(size_t(width) * bytesPerSample)));
  if (!row) return kKIVOutOfMemory;
  VTFILE* f = vtfopen(work, "wb", false, false);
  if (!f) return kKIVFileError;
  bool ok = vtfwrite(f, head.data(), uint32_t(head.size()));
  // A one-channel bitmap gives its grey value to all three planes.
  const bool grey = bitmap->depth == 8 || bitmap->depth == 16;
  for (int c = 0; ok && c < 3; ++c) {
    const uint8_t* plane = bitmap->firstChannel + (grey ? 0 : ptrdiff_t(c) * bitmap->channelStep);
    for (int32_t y = 0; ok && y < height; ++y) {
      const uint8_t* src = plane + ptrdiff_t(y) * bitmap->rowBytes;
      uint8_t* out = row.get();
      for (int32_t x = 0; x < width; ++x, src += bitmap->pixelStride) {
        if (!wideSource) {
          *out++ = *src;
          continue;
        }
        uint16_t v;
        std::memcpy(&v, src, 2);
        *out++ = uint8_t(v >> 8);
        if (bits == 16) *out++ = uint8_t(v);
      }
      ok = vtfwrite(f, row.get(), uint32_t(size_t(width) * bytesPerSample));
    }
  }
  // The file must be on the disk before it takes the destination's name.
  if (ok) ok = vtfflush(f);
  vtfclose(f);
  return ok ? kKIVOK : kKIVFileError;
}


// The file header, the empty colour-mode data and the resource section's length come
// before the first resource.
constexpr uint64_t kPSDResourcesStart = 26 + 4 + 4;

// Where the data of the EXIF resource (1058) begins among `length` bytes of
// resources; 0 when there is none.
uint64_t ExifResourceData(const char* resources, uint64_t length) {
  auto u = [&](uint64_t at) { return uint8_t(resources[at]); };
  uint64_t p = 0;
  while (p + 12 <= length && std::memcmp(resources + p, "8BIM", 4) == 0) {
    const uint32_t id = uint32_t(u(p + 4)) << 8 | u(p + 5);
    const uint64_t name = (1 + uint64_t(u(p + 6)) + 1) / 2 * 2;
    const uint64_t sizeAt = p + 6 + name;
    if (sizeAt + 4 > length) return 0;
    const uint64_t size = uint64_t(u(sizeAt)) << 24 | uint64_t(u(sizeAt + 1)) << 16 | uint64_t(u(sizeAt + 2)) << 8 |
                          u(sizeAt + 3);
    if (id == 1058) return sizeAt + 4 + size <= length ? sizeAt + 4 : 0;
    p = sizeAt + 4 + (size + 1) / 2 * 2;
  }
  return 0;
}

}  // namespace

std::string KIVPSDBuildExifBlock(KIVImageInfoRec* rec, const KIVPrefs* prefs, int32_t width, int32_t height) {
  if (!rec) return {};
  EXIFCarriedTree tree;  // big-endian
  auto text = [](std::vector<EXIFCarriedEntry>& to, uint16_t tag, const std::string& t) {
    if (!t.empty()) to.push_back({tag, kEXIFTypeASCII, uint32_t(t.size() + 1), t + '\0'});
  };
  auto shortValue = [](std::vector<EXIFCarriedEntry>& to, uint16_t tag, uint32_t v) {
    std::string b;
    Put16(b, v);
    to.push_back({tag, kEXIFTypeShort, 1, b});
  };
  auto longValue = [](std::vector<EXIFCarriedEntry>& to, uint16_t tag, uint32_t v) {
    std::string b;
    Put32(b, v);
    to.push_back({tag, kEXIFTypeLong, 1, b});
  };
  auto rational = [](std::vector<EXIFCarriedEntry>& to, uint16_t tag, uint16_t type, uint32_t num, uint32_t den) {
    to.push_back({tag, type, 1, Rational(num, den)});
  };

  // IFD0: what the record read of the photo's IFD0, as a TIFF made of it states it.
  char date[24] = {};
  EXIFFormatDateTime(rec->captureDate, date);
  const std::string dateText(date, 19);
  // Without a date and time the photo states, none is written: the record's would be the file's, or 00:00:00.
  const bool dated = KIVCaptureTimeIsStated(rec);
  text(tree.ifd0, 271, rec->cameraMake.str());
  text(tree.ifd0, 272, rec->cameraModel.str());
  // An orientation the photo's EXIF states stays stated: upright, as the pixels are now.
  if (rec->orientationFromEXIF) shortValue(tree.ifd0, 274, 1);
  text(tree.ifd0, 305, rec->software.str());
  if (dated) text(tree.ifd0, 306, dateText);
  const bool knowsPhoto = !tree.ifd0.empty();

  // The values the photo's EXIF states, not a maker note's or a raw container's.
  const KIVExifExposure& c = rec->exifExposure;
  std::vector<EXIFCarriedEntry>& e = tree.exif;
  if (c.exposureTime != 0) {
    const double t = c.exposureTime;
    if (t < 1)
      rational(e, 33434, kEXIFTypeRational, 10, uint32_t(10 / t + 0.5));
    else
      rational(e, 33434, kEXIFTypeRational, uint32_t(10 * t + 0.5), 10);
  }
  if (c.fNumber != 0) rational(e, 33437, kEXIFTypeRational, RoundedTenths(c.fNumber), 10);
  if (c.exposureProgram) shortValue(e, 34850, uint16_t(c.exposureProgram));
  // ISOSpeed only where the speed does not fit ISO's SHORT: the photo stated one value.
  const bool highISO = c.isoSpeed > 65535;
  if (c.isoSpeed) shortValue(e, 34855, std::min<uint32_t>(c.isoSpeed, 65535));
  if (highISO) longValue(e, 34867, c.isoSpeed);
  if (dated) {
    text(e, 36867, dateText);
    text(e, 36868, dateText);
  }
  if (c.exposureBias != 9999)
    rational(e, 37380, kEXIFTypeSRational, uint32_t(int32_t(std::lround(6.0 * c.exposureBias))), 6);
  if (c.subjectDistance != 0) rational(e, 37382, kEXIFTypeRational, RoundedTenths(c.subjectDistance), 10);
  if (c.meteringMode) shortValue(e, 37383, uint16_t(c.meteringMode));
  if (c.lightSource) shortValue(e, 37384, uint16_t(c.lightSource));
  if (c.flash != 0x7FFF) shortValue(e, 37385, uint16_t(c.flash));
  if (c.focalLength != 0) rational(e, 37386, kEXIFTypeRational, RoundedTenths(c.focalLength), 10);
  const std::string comment = rec->userComment.str();
  if (!comment.empty())
    e.push_back({37510, kEXIFTypeUndefined, uint32_t(8 + comment.size()), std::string("ASCII\0\0\0", 8) + comment});
  if (rec->captureDate.hasFraction) {
    std::string fraction;
    rec->captureDate.GetFractionString(fraction);
    if (!fraction.empty() && fraction.size() <= 3) text(e, 37520, fraction);
  }
  // The position the record holds, as the JPEG and TIFF made of the record state it.
  if (const KIVGPSInfo* g = KIVHasGPSInfo(rec) ? rec->gps : nullptr) {
    std::vector<EXIFCarriedEntry>& p = tree.gps;
    p.push_back({0, kEXIFTypeByte, 4, std::string("\x02\x02\x00\x00", 4)});
    auto coordinate = [&](uint16_t refTag, const char* ref, double degrees) {
      text(p, refTag, ref);
      std::string b(24, '\0');
      EXIFWriteGPSCoordinate(b.data(), std::fabs(degrees), true);
      p.push_back({uint16_t(refTag + 1), kEXIFTypeRational, 3, b});
    };
    coordinate(1, g->latitude >= 0 ? "N" : "S", g->latitude);
    coordinate(3, g->longitude >= 0 ? "E" : "W", g->longitude);
    if (g->hasAltitude) {
      p.push_back({5, kEXIFTypeByte, 1, std::string(1, char(g->altitude < 0 ? 1 : 0))});
      // (In millimetres: a movie states its altitude to the centimetre or finer.)
      rational(p, 6, kEXIFTypeRational, uint32_t(std::min(std::fabs(g->altitude) * 1000 + 0.5, 4.0e9)), 1000);
    }
    if (g->hasTime) {
      std::string b;
      for (int i = 0; i < 3; ++i) b += Rational(uint32_t(std::max<int>(0, g->gpsTime[3 + i])), 1);
      p.push_back({7, kEXIFTypeRational, 3, b});
    }
    text(p, 8, g->satellites);
    if (g->speedUnit) {
      text(p, 12, std::string(1, g->speedUnit));
      rational(p, 13, kEXIFTypeRational, RoundedTenths(g->speed), 10);
    }
    text(p, 18, g->mapDatum);
    if (g->gpsTime[0] && g->gpsTime[1] && g->gpsTime[2]) {
      char day[16] = {};
      std::snprintf(day, sizeof day, "%04d:%02d:%02d", g->gpsTime[0] % 10000, std::clamp<int>(g->gpsTime[1], 0, 99),
                    std::clamp<int>(g->gpsTime[2], 0, 99));
      text(p, 29, std::string(day, 10));
    }
  }
  // A record that knows nothing of the photo gets no block: a version, a resolution
  // or a size alone would be EXIF the photo never had.
  if (!knowsPhoto && e.empty() && tree.gps.empty()) return {};
  if (rec->camera.exifColorSpace) shortValue(e, 40961, rec->camera.exifColorSpace);
  if (!e.empty()) e.push_back({36864, kEXIFTypeUndefined, 4, EXIFVersionText(rec->exifVersion, highISO)});
  // The new image's size, as the Exif directory states it.
  if (width > 0 && height > 0 && !e.empty()) {
    longValue(e, 40962, uint32_t(width));
    longValue(e, 40963, uint32_t(height));
  }
  // The resolution the file states in its own header too.
  if (prefs && prefs->saveAsResolution > 0) {
    rational(tree.ifd0, 282, kEXIFTypeRational, uint32_t(prefs->saveAsResolution), 1);
    rational(tree.ifd0, 283, kEXIFTypeRational, uint32_t(prefs->saveAsResolution), 1);
    shortValue(tree.ifd0, 296, prefs->saveAsResolutionUnit == 2 ? 3 : 2);
  }
  return EXIFBuildCarriedBlock(tree);
}

int KIVPSDSaveBitmapAsFile(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, KIVBitmapBase*,
                           const char* path, int, int32_t, bool, IPTCRec* iptc, bool sixteenBits, bool,
                           int16_t profileKind) {
  if (!rec || !bitmap || !path || !*path || !bitmap->firstChannel || bitmap->width <= 0 || bitmap->height <= 0)
    return kKIVBadArgument;
  try {
    KIVPrefs defaults;
    KIVPrefs& P = prefs ? *prefs : defaults;
    const bool wideSource = bitmap->depth == 48 || bitmap->depth == 16;
    const uint32_t bits = sixteenBits && bitmap->depth == 48 ? 16 : 8;

    // The photo's own EXIF where it has one the reader knows; else the record's values.
    std::string exif;
    EXIFCarriedTree tree;
    bool carried = false;
    if (P.preserveExif) {
      if (EXIFReadSourceTree(rec, tree) && !tree.Empty()) {
        carried = true;
        EXIFCarriedUpright(tree);
        NewPixelDimensions(tree, bitmap->width, bitmap->height);
        // One the Save As settings chose replaces the photo's.
        if (P.saveAsResolutionReplacesPhotos && P.saveAsResolution > 0) {
          std::string rational(8, '\0'), unit(2, '\0');
          EXIFPutULong(rational.data(), uint32_t(P.saveAsResolution), tree.bigEndian);
          EXIFPutULong(rational.data() + 4, 1, tree.bigEndian);
          EXIFPutUShort(unit.data(), P.saveAsResolutionUnit == 2 ? 3 : 2, tree.bigEndian);
          EXIFCarriedSet(tree.ifd0, 282, kEXIFTypeRational, 1, rational);
          EXIFCarriedSet(tree.ifd0, 283, kEXIFTypeRational, 1, rational);
          EXIFCarriedSet(tree.ifd0, 296, kEXIFTypeShort, 1, unit);
        }
        exif = EXIFBuildCarriedBlock(tree);
      } else {
        exif = KIVPSDBuildExifBlock(rec, &P, bitmap->width, bitmap->height);
      }
    }

    const uint8_t* profile = nullptr;
    uint32_t profileLength = 0;
    std::unique_ptr<uint8_t, FreeDeleter> ownedProfile;
    if (profileKind >= 2 && profileKind <= 5) {
      KIVGetBuiltInProfile(profileKind, &profile, &profileLength);
    } else {
      uint8_t* data = nullptr;
      bool owned = false;
      if (KIVLoadICCProfile(prefs, rec, &data, &profileLength, &owned, true) == 0 && data) {
        if (owned) ownedProfile.reset(data);
        if (KIVProfileDescribesRGB(data, profileLength)) profile = data;
      }
    }
    if (!profile) profileLength = 0;

    void* resources = nullptr;
    uint32_t resourcesLength = 0;
    // The photo's own IIM blocks with the record's changes in them, in the photo's order.
    const KIVNewFileIIMBlocks blocks = KIVNewFileIIMAll(&P, rec, iptc, true);
    const std::string iim = blocks.blocks.empty() ? std::string() : blocks.blocks[blocks.record];
    std::string before, after;
    for (size_t i = 0; i < blocks.blocks.size(); ++i)
      if (i != blocks.record) (i < blocks.record ? before : after) += KIVNewFileIIMResource(blocks.blocks[i]);
    // (Without a record there is no IIM to add, but the resolution, profile and EXIF still go.)
    auto create = [&] {
      std::free(resources);
      resources = nullptr;
      resourcesLength = 0;
      const int created = PSDCreateResourcesWithFlag(
          iim.empty() ? nullptr : iim.data(), uint32_t(iim.size()),
          iptc ? KIVNewFileCopyrightFlag(rec, iptc) : kPSDFlagNone, P.resolutionUnit, P.saveAsResolution, profile,
          profileLength, exif.empty() ? nullptr : exif.data(), uint32_t(exif.size()), kPSDCreateWithICCAndEXIF,
          &resources, &resourcesLength);
      if (created != 0 || !resources) {
        std::free(resources);
        resources = nullptr;
        resourcesLength = 0;
      }
    };
    create();
    // A maker note's place counted from the file's start (Canon's original decision
    // data) needs where the EXIF block lands in this file: laid out again with it
    // (the block's size does not change, so neither does its place).
    if (carried && tree.makerNotePlaceTag && resources) {
      const uint64_t at = ExifResourceData(static_cast<const char*>(resources), resourcesLength);
      if (at) {
        tree.layoutFileBase = kPSDResourcesStart + before.size() + at;
        exif = EXIFBuildCarriedBlock(tree);
        create();
      }
    }
    std::unique_ptr<void, FreeDeleter> ownedResources(resources);
    ownedProfile.reset();
    // The photo's XMP with the record in it, as resource 1060.
    std::string xmpResource;
    if (const std::string xmp = iptc ? KIVNewFileXMPPacket(&P, rec, iptc) : std::string(); !xmp.empty()) {
      xmpResource.assign("8BIM", 4);
      Put16(xmpResource, 1060);
      Put16(xmpResource, 0);  // an empty name, padded
      Put32(xmpResource, uint32_t(xmp.size()));
      xmpResource += xmp;
      if (xmp.size() & 1) xmpResource += '\0';
    }

    std::string head("8BPS", 4);
    Put16(head, 1);
    head.append(6, '\0');
    Put16(head, 3);
    Put32(head, uint32_t(bitmap->height));
    Put32(head, uint32_t(bitmap->width));
    Put16(head, bits);
    Put16(head, 3);
    Put32(head, 0);  // colour-mode data
    if (!resourcesLength) {
      before.clear();
      after.clear();
    }
    Put32(head, uint32_t(before.size()) + resourcesLength + uint32_t(after.size()) + uint32_t(xmpResource.size()));
    head += before;
    if (resourcesLength) head.append(static_cast<const char*>(resources), resourcesLength);
    head += after;
    head += xmpResource;
    Put32(head, 8);  // layer and mask section: no layers, no global mask
    Put32(head, 0);
    Put32(head, 0);
    Put16(head, 0);  // raw composite

    const std::string work = KIVHiddenWorkPathBeside(path);
    int status = WriteFile(work.c_str(), head, bitmap, wideSource, bits);
    // Another program's block at the photo's end goes at the new file's end.
    const bool samePixels = KIVNewFileHasSamePixels(rec, bitmap->width, bitmap->height);
    if (status == kKIVOK && !KIVAppendNewFileTrailer(work, KIVNewFileTrailer(rec, samePixels))) status = kKIVFileError;
    if (status == kKIVOK && !DiskUtils::Rename(work, path)) status = kKIVFileError;
    if (status != kKIVOK) DiskUtils::DeleteFile(work);
    return status;
  } catch (const std::bad_alloc&) {
    return kKIVOutOfMemory;
  } catch (...) {
    SKLog("Unexpected exception in KIVPSDSaveBitmapAsFile()");
    return kKIVFileError;
  }
}
