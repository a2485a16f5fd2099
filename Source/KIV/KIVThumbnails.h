// The library's thumbnail, preview and decoding questions: each checks the record and
// its type, reads the image info as deep as the question needs, consults the type's
// capability bits and hands the call to the format module. Also the proxy and sound
// questions of a record. Every entry point catches all exceptions (8). Any thread,
// one record per caller at a time.
#pragma once

#include <cstdint>
#include <string>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;

int KIVHaveThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* have);
int KIVLoadFileThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);
// The module's high-quality loader; where it answers 1 or has none, its scaled load.
int KIVLoadFileHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);
// Whether the embedded JPEG thumbnail of a read record is at least `size` on its
// longer side and of the preview's shape, so that it can stand for the preview at
// that size (a camera's 570-px thumbnail for a 256-px cell instead of a 24-MP preview).
bool KIVThumbnailCoversSize(KIVImageInfoRec* rec, int32_t size);
// Whether the record's module makes its thumbnail and its high-quality thumbnail
// by one procedure (a CRW's one JPEG): a thumbnail first would be the same work twice.
bool KIVThumbnailIsHighQualityThumbnail(KIVImageInfoRec* rec);
int KIVCanPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can);
int KIVCanRender(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can);
int KIVLoadFileAsBitmap(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool eightBit);
int KIVLoadFileScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                      bool eightBit);
// Whether the record is of any type but the placeholder's.
int KIVIsNotProxy(KIVImageInfoRec* rec, bool* notProxy);
// The record's number of attached WAV files; 1 for a type that has none.
int KIVCountSounds(KIVPrefs* prefs, KIVImageInfoRec* rec, int16_t* count);
// The path of the n-th (from 1) attached WAV file; 1 when there is none.
int KIVGetNthSoundFileName(KIVImageInfoRec* rec, int16_t n, std::string& out);
