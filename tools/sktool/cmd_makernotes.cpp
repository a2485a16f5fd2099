// sktool makernotes / set-gps / exif-set-text: what the maker note adds to a file's
// record, and the in-place EXIF edits of GPS and the IFD0 texts.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "KIV/KIV.h"
#include "KIV/KIVNoImageData.h"
#include "KIV/KIVStatusText.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFFileReader.h"
#include "KIV/Formats/EXIFUpdate.h"
#include "Metadata/IPTCRec.h"
#include "Sktool.h"

namespace {

// Prints what a file's maker note yields and edits GPS or IFD0 texts in its EXIF. Each command
// first fills a local record through Load; the two editing commands then change values and hand
// that record to the EXIF writer, which needs the positions the read found. The GPS command also
// demands a full library read before it writes. This helper leaves out empty values, so the
// listing shows just what was found.
void Line(const char* name, const std::string& value) {
  if (!value.empty()) std::printf("%s: %s\n", name, value.c_str());
}

std::string Number(double v) {
  char buf[32];
  // to_chars writes the shortest digits that read back as the same double, so -0.5 prints as
  // "-0.5", and 32 characters are enough for that. It adds no terminator, which is why the string
  // is built from the two pointers.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool ParseNumber(const std::string& text, double* out) {
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, *out);
  // The number has to reach the end of the text: "12.5m" stops at the m and is refused. from_chars
  // also takes no leading space or plus sign, so "+5" fails.
  return r.ec == std::errc() && r.ptr == end;
}

// The record of the file as the EXIF reader fills it; false with a message printed.
bool Load(const std::string& path, KIVLocalImageInfoRec& rec, int* exitCode) {
  KIVInit();  // the type queries need the module registry
  std::error_code ec;
  const std::string full = std::filesystem::absolute(path, ec).string();
  // If no absolute path can be made, the path is used as it was typed.
  rec.SetPath(ec ? path : full);
  const int err = EXIFReadFileMetadata(&KIVPrefs::GetGlobalKIVPrefs(), rec.GetFullPath(), &rec);
  if (err) {
    *exitCode = sktool::Fail(path + ": cannot read its EXIF: " + KIVStatusText(err, KIVStatusFrom::kEXIFFileReader));
    return false;
  }
  return true;
}

// The image library's full read of the file, as a contact sheet does it: 0 or its code.
int LibraryReads(const std::string& path) {
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = kKIVUnknownType;
  KIVImageInfoRec* rec = nullptr;
  // Each step runs if the one before it succeeded, and the first failing code is what the caller
  // gets. The record is closed whenever one was created, including when the last read fails.
  int status = KIVGetType(&prefs, path.c_str(), &type, true, true);
  if (status == kKIVOK) status = KIVGetDescription(&prefs, path.c_str(), type, &rec);
  if (status == kKIVOK) status = KIVGetImageInfo(&prefs, rec, 1);
  if (rec) KIVCloseImage(&rec);
  return status;
}

}  // namespace

SKTOOL_COMMAND(cmd_makernotes, "makernotes",
               "makernotes FILE  -- lens, serial, owner, ISO, picture settings, time zone and "
               "preview places the file's maker note gives") {
  const sktool::Args files = sktool::Positional(args);
  if (files.size() != 1) return sktool::Fail("usage: makernotes FILE");
  KIVLocalImageInfoRec rec;
  int code = 0;
  // Load has already printed the reason, so its exit code is passed on as it is.
  if (!Load(files[0], rec, &code)) return code;
  const KIVCameraSettings& c = rec.camera;
  Line("LensModel", c.lensModel);
  // For most numbers here 0 means that the file gave no value, so the test keeps a meaningless
  // zero out of the listing.
  if (c.lensTypeNumber) Line("LensType", std::to_string(c.lensTypeNumber));
  Line("SerialNumber", rec.serialNumber.str());
  Line("OwnerName", rec.ownerName.str());
  Line("Software", rec.software.str());
  if (c.isoSpeed) Line("ISO", std::to_string(c.isoSpeed));
  if (c.makerISOFlag) Line("ISOAuto", "1");
  Line("ISOExpansion", c.isoExpansion);
  // Some printed labels differ from the field names: shutterCount appears as FileNumber,
  // toneCompensation as Contrast and colorMode as ColorMatrix.
  if (rec.shutterCount) Line("FileNumber", std::to_string(rec.shutterCount));
  // The mark for no value is -1 here, so an image number of 0 is printed.
  if (rec.imageNumber != -1) Line("ImageNumber", std::to_string(rec.imageNumber));
  Line("ExposureProgram", c.exposureProgramName);
  Line("Quality", c.cameraQuality);
  Line("WhiteBalance", c.whiteBalance);
  Line("FocusMode", c.focusMode);
  Line("FlashMode", c.flashSetting);
  Line("Sharpness", c.sharpness);
  Line("Contrast", c.toneCompensation);
  Line("ColorMatrix", c.colorMode);
  // Zero is a real compensation, so 9999 marks a missing one and 0 still gets its line.
  if (c.flashCompensation != 9999) Line("FlashExposureComp", Number(c.flashCompensation));
  if (rec.profileKind) Line("ProfileKind", std::to_string(rec.profileKind));
  if (rec.captureDate.hasZone)
    Line("TimeZone", std::to_string(rec.captureDate.zoneHours) + ":" +
                         std::to_string(rec.captureDate.zoneMinutes));
  // Both the flag and a nonzero offset are needed, since the two lines are of use just as a place
  // in the file.
  if (rec.previewFound && rec.previewOffset) {
    Line("PreviewImageStart", std::to_string(rec.previewOffset));
    Line("PreviewImageLength", std::to_string(rec.previewLength));
  }
  if (rec.thumbJPEGOffset) {
    Line("ThumbnailOffset", std::to_string(rec.thumbJPEGOffset));
    Line("ThumbnailLength", std::to_string(rec.thumbJPEGLength));
  }
  if (rec.captureRotation) Line("CaptureRotation", std::to_string(rec.captureRotation));
  return 0;
}

SKTOOL_COMMAND(cmd_set_gps, "set-gps",
               "set-gps FILE LAT LON [--alt METRES]  -- writes GPS coordinates into the file's "
               "EXIF (in place, or by rewriting a JPEG's EXIF segment)") {
  // Naming --alt here keeps its value out of the positional arguments, so the count of three
  // covers the file, latitude and longitude.
  const sktool::Args pos = sktool::Positional(args, {"--alt"});
  if (pos.size() != 3) return sktool::Fail("usage: set-gps FILE LAT LON [--alt METRES]");
  double lat = 0, lon = 0, alt = 0;
  if (!ParseNumber(pos[1], &lat) || lat < -90 || lat > 90)
    return sktool::Fail("bad latitude: " + pos[1]);
  if (!ParseNumber(pos[2], &lon) || lon < -180 || lon > 180)
    return sktool::Fail("bad longitude: " + pos[2]);
  std::string altText;
  const bool hasAlt = sktool::Option(args, "--alt", altText);
  if (hasAlt && !ParseNumber(altText, &alt)) return sktool::Fail("bad altitude: " + altText);
  KIVLocalImageInfoRec rec;
  int code = 0;
  if (!Load(pos[0], rec, &code)) return code;
  // A file the image library cannot read whole (its EXIF cut short) is not written:
  // the places its broken EXIF gives need not be where readers look.
  if (const int status = LibraryReads(pos[0]))
    return sktool::Fail(pos[0] + ": " + KIVStatusText(status) + "; nothing was written");
  // The coordinates are set inside rec through this pointer, and the writer below is given rec
  // alone. Without --alt the altitude is a plain 0, so hasAltitude is what tells sea level from no
  // altitude.
  KIVGPSInfo* gps = rec.GetGPSInfo();
  gps->latitude = lat;
  gps->longitude = lon;
  gps->valid = true;
  gps->hasAltitude = hasAlt;
  gps->altitude = static_cast<float>(alt);
  int status = 0;
  const bool written = UpdateGPSInExif(&KIVPrefs::GetGlobalKIVPrefs(), &rec, &status);
  // Statuses with their own message are tested before the general result, which would otherwise
  // report the file as unchanged. That matters most here: after a failed sync the data is already
  // in the file, yet the command fails because it may not have reached the disk.
  if (status == kEXIFUpdateSyncFailed)
    return sktool::Fail(pos[0] + ": the GPS data was written but could not be synced to disk");
  if (status == kEXIFUpdateNotWritable)
    return sktool::Fail(pos[0] + ": the file could not be made writable; it is unchanged");
  if (status == kKIVNoImageData) return sktool::Fail(pos[0] + ": " + KIVStatusWords(kKIVNoImageData));
  if (status == kEXIFUpdateXMPUnparsable)
    return sktool::Fail(pos[0] + ": its XMP does not parse, so its EXIF and XMP positions cannot both be updated; "
                        "nothing was written");
  if (!written) return sktool::Fail(pos[0] + ": the GPS data could not be written; the file is unchanged");
  // A skipped XMP is a note and not a failure: the EXIF position was written, so the command still
  // returns 0. The status tested earlier for unparsable XMP is different, as there the whole write
  // was refused.
  if (status == kEXIFUpdateXMPLeft)
    std::printf("note: %s: the XMP does not parse or has no room; its GPS was left as it was\n", pos[0].c_str());
  std::printf("updated: %s\n", pos[0].c_str());
  return 0;
}

SKTOOL_COMMAND(cmd_exif_set_text, "exif-set-text",
               "exif-set-text FILE Copyright|Artist|ImageDescription TEXT  -- sets an IFD0 text of "
               "a JPEG as an IPTC save does (an empty TEXT removes the entry)") {
  const sktool::Args pos = sktool::Positional(args);
  if (pos.size() != 3) return sktool::Fail("usage: exif-set-text FILE TAG TEXT");
  const std::string& tag = pos[1];
  if (tag != "Copyright" && tag != "Artist" && tag != "ImageDescription")
    return sktool::Fail("unknown tag: " + tag + " (Copyright, Artist or ImageDescription)");
  KIVLocalImageInfoRec rec;
  int code = 0;
  if (!Load(pos[0], rec, &code)) return code;
  // Offset 0 means that no EXIF segment was found; the entry positions below use 0 in the same way
  // for a missing text.
  if (rec.typeCode != kKIVJPEGType || !rec.exifSegmentOffset)
    return sktool::Fail(pos[0] + ": not a JPEG with an EXIF segment");
  const uint32_t entry = tag == "Copyright" ? rec.copyrightEntryPos
                         : tag == "Artist"    ? rec.artistEntryPos
                                              : rec.descriptionEntryPos;
  if (!entry) {
    // Only texts the file already has are kept in line, as an IPTC save does.
    std::printf("unchanged: %s has no %s entry in IFD0\n", pos[0].c_str(), tag.c_str());
    // A missing entry counts as success, so a script sees the same exit status as after an update
    // and has to read the output to tell them apart.
    return 0;
  }
  // The other two texts stay as the file has them.
  IPTCRec* iptc = IPTCNewRecord();
  iptc->copyrightNotice = tag == "Copyright" ? pos[2] : rec.copyright.str();
  iptc->byline = tag == "Artist" ? pos[2] : rec.artist.str();
  iptc->caption = tag == "ImageDescription" ? pos[2] : rec.imageDescription.str();
  const int err = EXIFSyncIFD0TextsWithIPTC(&KIVPrefs::GetGlobalKIVPrefs(), &rec, iptc);
  // Disposed before the error is tested, so both returns below leave no record behind.
  IPTCDisposeRecord(&iptc);
  if (err) return sktool::Fail(pos[0] + ": the text could not be written: " + KIVStatusText(err));
  std::printf("updated: %s\n", pos[0].c_str());
  return 0;
}
