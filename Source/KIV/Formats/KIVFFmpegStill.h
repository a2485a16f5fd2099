// Still images and movie sizes through the FFmpeg libraries, in the place the
// system's movie toolkit has elsewhere: the picture size of a still file, its first
// frame decoded straight into a bitmap (fitted by the decoder's scaler or by the
// library's two-pass scaler), and a movie's frame size. Files are opened only as
// "file:" plus their absolute path with the file protocol alone allowed, and always
// with the one demuxer the calling module names, so no file can make the libraries
// reach anything else. Any thread; each call keeps its FFmpeg objects to itself.
#pragma once

#include <cstdint>
#include <string>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
struct KIVPluginInfo;

// Demuxer names the modules pass.
inline constexpr const char* kKIVFFmpegBMP = "bmp_pipe";
inline constexpr const char* kKIVFFmpegGIF = "gif";
inline constexpr const char* kKIVFFmpegAVI = "avi";

// True when the linked FFmpeg has the BMP and GIF decoders and the BMP, GIF and AVI
// demuxers; decided once.
bool QTIsAvailable();
// InitPlugin of the modules that read through FFmpeg: `enabled` becomes
// QTIsAvailable(). 1 without a descriptor.
int KIVQuickTimeModuleInit(KIVPrefs* prefs, KIVPluginInfo* info);

// Picture size of the first frame of a still file. 0; 5 when the file cannot be
// opened or holds no readable picture; 9 for a size beyond any bitmap.
int KIVFFmpegStillGetSize(const std::string& path, const char* demuxer, int32_t* width, int32_t* height);
// Decodes the first frame into the bitmap (re)created at width x height, or at the
// natural size when either is 0; the decoder's own scaler resamples. 0; 1 for null
// arguments; 5 when nothing decodes; 7 out of memory; 9 a size beyond any bitmap.
int KIVFFmpegStillDecode(const std::string& path, const char* demuxer, int32_t width, int32_t height,
                         KIVBitmapBase* bitmap);
// Displayed frame size of the movie's main video stream (non-square pixels widened
// as players show them). 0; 5 when it cannot be read or has no video; 9 a size beyond
// any bitmap.
int KIVFFmpegMovieGetSize(const std::string& path, const char* demuxer, int32_t* width, int32_t* height);

// The record's image size (and colour flag) from its still file. 0, 1 without a
// record, or a status of KIVFFmpegStillGetSize.
int QTGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* demuxer);
// The record's image size from its movie. 0, 1 without a record, or a status of
// KIVFFmpegMovieGetSize.
int QTGetMovieImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* demuxer);
// The image's colour profile: the decoders hand none over, so 0 with no data. 1 for
// null arguments.
int QTLoadICCProfile(KIVImageInfoRec* rec, uint8_t** data, uint32_t* length);
// The record's picture into the bitmap: natural size without a target size; with one,
// fitted either by the decoder (`importerScaling`) or decoded at the natural size and
// fitted by KIVScaleBitmap. 0, 1, 5, 7 or 9.
int QTLoadImageScaled(KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool importerScaling,
                      const char* demuxer);
