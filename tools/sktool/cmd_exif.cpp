// sktool exif: the main EXIF values of a file, named and formatted as exiftool -n -s
// shows them, one "Name: value" line each; values the file lacks are left out.
#include <charconv>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>

#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVMovieMetadata.h"
#include "KIV/KIV.h"
#include "KIV/Formats/KIVPNG.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFFileReader.h"
#include "Sktool.h"

namespace {

// The shortest text that reads back as the same float: the record keeps floats,
// so more digits would only show the rounding.
std::string FloatText(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A position as the record holds it, to a ten-millionth of a second of arc.
std::string PositionText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.12g", v);
  return buf;
}

// True when the Exif IFD at `ifd` holds the tag: the record keeps one capture date
// for DateTimeOriginal and DateTime, and only the first is named DateTimeOriginal.
bool IFDHasTag(VTFILE* file, uint64_t ifd, bool be, uint16_t wanted) {
  uint16_t count = 0;
  if (!file || !ifd || EXIFReadUShortAt(file, ifd, be, &count) || count > 1000) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t tag = 0;
    if (EXIFReadUShortAt(file, ifd + 2 + 12ull * i, be, &tag)) return false;
    if (tag == wanted) return true;
  }
  return false;
}

// PNG files hold EXIF in chunks only their module reads.
bool IsPNG(const std::string& path) {
  std::unique_ptr<VTFILE, void (*)(VTFILE*)> file(vtfopen(path.c_str(), "rb", false, false), vtfclose);
  uint8_t head[8] = {};
  return file && EXIFReadAt(file.get(), 0, head, 8) == 0 && std::memcmp(head, kKIVPNGSignature, 8) == 0;
}

void Line(const char* name, const std::string& value) {
  std::printf("%s: %s\n", name, value.c_str());
}

// The camera of the record the contact sheet reads (the EXIF's, else the XMP's).
void RecordCamera(const std::string& path, std::string* make, std::string* model) {
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = kKIVUnknownType;
  KIVImageInfoRec* full = nullptr;
  if (KIVGetType(&prefs, path.c_str(), &type, true, true) == kKIVOK &&
      KIVGetDescription(&prefs, path.c_str(), type, &full) == kKIVOK && KIVGetImageInfo(&prefs, full, 1) == kKIVOK) {
    *make = full->cameraMake.str();
    *model = full->cameraModel.str();
  }
  if (full) KIVCloseImage(&full);
}

}  // namespace

SKTOOL_COMMAND(cmd_exif, "exif",
               "exif FILE  -- Make, Model, DateTimeOriginal, Orientation, FNumber, ExposureTime, "
               "ISO, FocalLength, GPSLatitude, GPSLongitude of a JPEG, TIFF or raw file (Make and Model, "
               "where the EXIF names no camera, as the contact sheet reads them from the XMP)") {
  const sktool::Args files = sktool::Positional(args);
  if (files.size() != 1) return sktool::Fail("usage: exif FILE");
  const std::string& path = files[0];
  KIVInit();  // the type queries need the module registry
  KIVLocalImageInfoRec rec;
  uint64_t exifIFD = 0;
  const bool png = IsPNG(path);
  if (png) rec.SetPath(path);
  const int err = png ? KIVPNGGetImageInfo(&KIVPrefs::GetGlobalKIVPrefs(), &rec, nullptr)
                      : EXIFReadFileMetadata(&KIVPrefs::GetGlobalKIVPrefs(), path, &rec, &exifIFD);
  uint32_t type = kKIVUnknownType;
  bool movie = false;
  if (err && !png && KIVGetType(&KIVPrefs::GetGlobalKIVPrefs(), path.c_str(), &type, true, true) == kKIVOK &&
      KIVIsMovieType(type, &movie) == kKIVOK && movie) {
    // A movie states its camera and place in its own boxes, as the contact sheet reads them.
    KIVMovieFacts facts;
    if (int status = KIVMovieLoadFacts(path, &facts))
      return sktool::Fail(path + ": cannot read it: " + KIVStatusText(status));
    if (!facts.make.empty()) Line("Make", facts.make);
    if (!facts.model.empty()) Line("Model", facts.model);
    if (facts.hasPosition) {
      Line("GPSLatitude", PositionText(facts.latitude));
      Line("GPSLongitude", PositionText(facts.longitude));
    }
    return 0;
  }
  if (err)
    return sktool::Fail(path + ": cannot read its EXIF: " +
                        (png ? KIVStatusText(err) : KIVStatusText(err, KIVStatusFrom::kEXIFFileReader)));

  std::string make = rec.cameraMake.str(), model = rec.cameraModel.str();
  if (make.empty() && model.empty()) RecordCamera(path, &make, &model);
  if (!make.empty()) Line("Make", make);
  if (!model.empty()) Line("Model", model);
  std::unique_ptr<VTFILE, void (*)(VTFILE*)> file(vtfopen(path.c_str(), "rb", false, false),
                                                  vtfclose);
  // Only the shot's own date, not IFD0 DateTime standing in for an unreadable one.
  // (A PNG's block may be a decoded profile, which has no places in the file.)
  if (rec.captureDateFromExif && !rec.captureDateIsEditDate &&
      (png || IFDHasTag(file.get(), exifIFD, rec.bigEndian, 36867))) {
    char date[20];
    EXIFFormatDateTime(rec.captureDate, date);
    Line("DateTimeOriginal", date);
  }
  if (png && rec.orientationFromEXIF) Line("Orientation", std::to_string(KIVOrientationFor(rec.rotation, rec.mirrored)));
  if (rec.orientationEntryCount > 0) {
    // The record keeps quarter turns; the tag's own value is read back from its place.
    uint16_t orientation = 0;
    if (file && EXIFReadUShortAt(file.get(), rec.orientationValuePositions[0],
                                 rec.orientationBigEndian[0], &orientation) == 0)
      Line("Orientation", std::to_string(orientation));
  }
  const KIVCameraSettings& c = rec.camera;
  if (c.fNumber > 0) Line("FNumber", FloatText(c.fNumber));
  if (c.exposureTime > 0) Line("ExposureTime", FloatText(c.exposureTime));
  if (c.isoSpeed > 0) Line("ISO", std::to_string(c.isoSpeed));
  if (c.focalLength > 0) Line("FocalLength", FloatText(c.focalLength));
  if (rec.gps && rec.gps->valid) {
    Line("GPSLatitude", PositionText(rec.gps->latitude));
    Line("GPSLongitude", PositionText(rec.gps->longitude));
  }
  return 0;
}
