// What the image library calls of the format modules. The modules sit above the
// library (they use its scaling, colour and preference code), so the library reaches
// them only through this table: the registration functions of the module table and
// the few readers and writers of one format it needs. KIVRegisterFormatModules
// (KIV/Formats/KIVFormatModules.h) fills it once at a program's start, before KIVInit;
// read by any thread afterwards. Until then every entry answers as an unsupported
// file would, and KIVInit refuses to start.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "KIV/Records/KIVPlugin.h"

class KIVImageInfoRec;
class KIVLocalImageInfoRec;
class KIVPrefs;
class VTFILE;
struct EXIFSegmentEdits;

struct KIVFormatCalls {
  // The modules' registration functions, in registration order.
  const KIVPluginRegisterFn* registration = nullptr;
  int registrationCount = 0;
  // The movie library's deferred start and its shutdown.
  void (*deferMovieStartup)() = nullptr;
  int (*shutdownMovies)() = nullptr;
  // Lends the metadata library's EXIF reader the raw modules' readers.
  void (*installRawMetadataReaders)() = nullptr;
  // The JPEG writer's new Photoshop resolution bytes and where they go.
  int (*jpegPhotoshopResolutionWrites)(const KIVLocalImageInfoRec* local, const std::string& path,
                                       const std::string& info,
                                       std::vector<std::pair<uint64_t, std::string>>& writes) = nullptr;
  // The EXIF edits in place.
  bool (*updateGPSInExif)(KIVPrefs* prefs, KIVImageInfoRec* rec, bool withTime, bool withSpeed,
                          int* status) = nullptr;
  int (*updateGPSInXMP)(KIVPrefs* prefs, KIVImageInfoRec* rec) = nullptr;
  int (*pngWriteEXIF)(KIVImageInfoRec* rec, const EXIFSegmentEdits& edits, bool* wrote) = nullptr;
  // A PNG's XMP chunk with the GPS the record's sub-record holds, nothing else changed.
  int (*pngWriteGPSXMP)(KIVPrefs* prefs, KIVImageInfoRec* rec) = nullptr;
  // The TIFF layer: the XMP of a TIFF-structured file, the GPS directory of IFD0, and
  // the XMP writer of the TIFF module (which tells a TIFF-structured module apart).
  int (*tiffHasXMP)(KIVImageInfoRec* rec, bool* has) = nullptr;
  int (*tiffLoadXMP)(KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file) = nullptr;
  int (*tiffUpdateGPS)(KIVPrefs* prefs, KIVImageInfoRec* rec) = nullptr;
  int (*tiffUpdateXMP)(KIVPrefs* prefs, KIVImageInfoRec* rec, const uint8_t* xmp, uint32_t length) = nullptr;
};

// Sets the table; entries left null answer as before registration.
void KIVSetFormatCalls(const KIVFormatCalls& calls);
// The table: never a null entry but `registration`.
const KIVFormatCalls& KIVFormats();
