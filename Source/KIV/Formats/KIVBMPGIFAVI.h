// The Windows bitmap ('WBMP'), GIF ('GIFf') and AVI movie ('WAVI') modules: thin
// modules that hand every real operation to the FFmpeg layer (KIVFFmpegStill.h) or,
// for movie frames, to the frame-renderer child. None has an embedded thumbnail; the
// library scales the picture instead. A GIF's XMP packet and colour profile (its
// application extensions) are read by the module itself. Any thread, one record per
// caller at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
class VTFILE;
struct KIVPluginInfo;
struct KIVPluginProcs;

int KIVBMPPluginInit(KIVPrefs* prefs, KIVPluginInfo* info, KIVPluginProcs* procs);
int KIVGIFPluginInit(KIVPrefs* prefs, KIVPluginInfo* info, KIVPluginProcs* procs);
int KIVAVIPluginInit(KIVPrefs* prefs, KIVPluginInfo* info, KIVPluginProcs* procs);

// What a GIF's application extensions hold: the place of its XMP packet ("XMP
// DataXMP": the packet's bytes as they stand, up to the trailer that lets a decoder
// step over them) and its ICC profile ("ICCRGBG1012": the profile in sub-blocks).
// The first of each; false when the bytes are no GIF's. A walk that ends early
// (damaged or cut) keeps what it found before.
struct KIVGIFMetadata {
  uint64_t xmpOffset = 0, xmpLength = 0;
  std::string icc;
};
bool KIVGIFFindMetadata(const uint8_t* data, size_t size, KIVGIFMetadata* found);

int KIVBMPGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
int KIVGIFGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
int KIVAVIGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);

// BMP is fitted by the decoder's scaler, GIF decoded at its natural size and fitted
// by the library's scaler; target size 0 is the natural size. 0, 1, 5, 7 or 9.
int KIVBMPLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                          bool flag);
int KIVGIFLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                          bool flag);
// The movie frame at the record's frame time. 0, 1, 5 or 7.
int KIVAVILoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                          bool flag);

// A frame from the renderer child (KIVMacRenderVideoFrame), fitted to the target
// size when it is not 0, into the bitmap at 24 bits with the bitmap's profile ID.
// The frame's status; 7 when scaling throws; 1 for null arguments.
int KIVLoadMovieFrame(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);
// Moves or copies the record's file to the destination, nothing else. 1 without
// record, path or local part; else the file operation's code.
int KIVCopyOrMoveFile(KIVImageInfoRec* rec, const char* destinationPath, bool move);
