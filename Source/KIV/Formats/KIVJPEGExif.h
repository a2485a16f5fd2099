// The EXIF side of JPEG files the library writes itself: a fixed-layout APP1 "Exif"
// segment built from a source image's record, the update that brings a just-written
// file's orientation, crop, prefs, pixel size, thumbnail and resolution in line, and
// the GPS replacement inside an existing EXIF segment. Any thread; one record and
// file per caller at a time.
#pragma once

#include <cstddef>
#include <cstdint>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
class VTFILE;

// Size of the segment KIVBasicJPEGBuildExif builds.
inline constexpr size_t kKIVBuiltExifSize = 1212;

// A whole APP1 segment (marker included) of kKIVBuiltExifSize bytes, malloc'ed into
// *block (the caller frees it): IFD0, EXIF and GPS directories from the record, in
// the record's maker-note byte order. 0; 1 no local part or a null output; 7 no memory.
int KIVBasicJPEGBuildExif(KIVPrefs* prefs, KIVImageInfoRec* source, uint8_t** block, size_t* length);

// Brings the JPEG just written at `path` in line with `source`: orientation normal,
// crop copied (copyCrop) or reset, prefs saved (alsoIPTC: into the metadata too),
// EXIF pixel size set to the real size, EXIF thumbnail replaced from `thumbnail`
// when the file has one, resolution set to the save-as resolution. The status of
// describing and reading the written file; later write failures are not reported.
int KIVBasicJPEGUpdateWrittenFile(KIVPrefs* prefs, const char* path, KIVImageInfoRec* source,
                                  KIVBitmapBase* thumbnail, bool copyCrop, bool alsoIPTC);

// Writes the record's GPS sub-record into the JPEG's existing EXIF segment. The
// segment is rebuilt by the EXIF update layer, which never deletes entries or
// shrinks the thumbnail to make room and replaces the file in one step; `file` is
// only checked to be given (the caller reopens the path afterwards). 0; 1 no local
// part, no file, no EXIF segment or no GPS data; 5 the rewrite failed (file untouched).
int KIVBasicJPEGReplaceExif(KIVImageInfoRec* rec, VTFILE* file);
