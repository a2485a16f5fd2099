// Still images and movie sizes through the FFmpeg libraries, in the place the
// system's movie toolkit has elsewhere: the picture size of a still file, its first
// frame decoded straight into a bitmap (fitted by the decoder's scaler or by the
// library's two-pass scaler), and a movie's frame size. Files are opened only as
// "file:" plus their absolute path with the file protocol alone allowed, and always
// with the one demuxer the calling module names, so no file can make the libraries
// reach anything else. Any thread; each call keeps its FFmpeg objects to itself, and
// the QT* entry points run under QTLock (a decode takes KIVDecodeLock after it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/thread/recursive_mutex.hpp>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
struct KIVPluginInfo;

// Demuxer names the modules pass.
inline constexpr const char* kKIVFFmpegBMP = "bmp_pipe";
inline constexpr const char* kKIVFFmpegGIF = "gif";
inline constexpr const char* kKIVFFmpegAVI = "avi";
inline constexpr const char* kKIVFFmpegPICT = "qdraw_pipe";
// The image-sequence demuxer held to one file and to the Targa decoder.
inline constexpr const char* kKIVFFmpegTGA = "targa";
inline constexpr const char* kKIVFFmpegMOV = "mov";
inline constexpr const char* kKIVFFmpegMP4 = "mp4";
inline constexpr const char* kKIVFFmpegMPEG = "mpeg";

// The demuxer of a module's type code ('WBMP', 'GIFf', 'WAVI', 'PICT', 'TPIC',
// 'MooV', 'MPG4', 'MPEG'); null for any other type.
const char* KIVFFmpegDemuxerFor(uint32_t typeCode);

// The process-wide lock every QT* call holds.
boost::recursive_mutex& QTLock();
// Checks that the linked libraries are of the version built against (or newer)
// and hold every demuxer and still decoder the modules name. 0 when accepted, else
// 4; a too-old library is reported once per run in a message box.
int QTStartup();
// Marks the libraries unavailable until the next QTStartup. 0.
int QTShutdown();
// Lets the next QTIsAvailable run QTStartup again, unless the last one refused.
void QTDeferStartup();
// Whether QTStartup accepted the libraries; runs QTStartup once when nobody has yet.
bool QTIsAvailable();
// Tests: the libavformat version QTStartup sees (0: the linked library's own).
void QTSetLibraryVersionForTests(unsigned version);
// InitPlugin of the modules that read through FFmpeg: enabled unless QTStartup
// refused the libraries (it runs at their first file otherwise). 1 without a
// descriptor.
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
// and the sides swapped for a quarter turn of the track, as players show them). 0; 5 when it cannot be read or has no video; 9 a size beyond
// any bitmap.
int KIVFFmpegMovieGetSize(const std::string& path, const char* demuxer, int32_t* width, int32_t* height);

// The record's still image: both size pairs, the colour flag (cleared for grey
// pictures), profile kind 1 when the file carries a profile, the colour-space
// values, both crops to the whole image and the .XIP sidecar prefs. 0, 1 without a
// record, or a status of KIVFFmpegStillGetSize.
int QTGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* demuxer);
// The same for a movie (its frame size as KIVFFmpegMovieGetSize gives it). 0, 1
// without a record or local part, or a status of KIVFFmpegMovieGetSize.
int QTGetMovieImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* demuxer);
// The profile the container hands over for the record's file (demuxer from its type
// code), copied into malloc'd memory the caller frees. 0 (null data when there is
// none or no output was asked for), 1 without a record or with an unknown type, 5
// when the file does not open, 7, or 10 for a profile shorter than its own size field.
int QTLoadICCProfile(KIVImageInfoRec* rec, uint8_t** data, uint32_t* length);
// A profile's bytes checked against the size its header announces and copied into
// malloc'd memory (the announced size). 0, 1 for null outputs, 7, or 10 when fewer
// bytes are there than announced.
int KIVFFmpegCopyICCProfile(const uint8_t* bytes, size_t size, uint8_t** data, uint32_t* length);
// The still file into the bitmap under QTLock and KIVDecodeLock: natural size without
// a target size; with one, fitted either by the decoder (`importerScaling`) or
// decoded at the natural size and fitted by KIVScaleBitmap. 0, 1, 5, 7 or 9.
int QTLoadFileScaled(const std::string& path, KIVBitmapBase* bitmap, int32_t targetSize, bool importerScaling,
                     const char* demuxer);
// The still file's first frame at its natural size as straight (not premultiplied)
// RGBA rows, its transparency kept, under QTLock and KIVDecodeLock. 0, 1, 5, 7 or 9.
int QTLoadFileRGBA(const std::string& path, const char* demuxer, int32_t& width, int32_t& height,
                   std::vector<uint8_t>& rgba);
// QTLoadFileScaled on the record's file; 1 without record or bitmap.
int QTLoadImageScaled(KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool importerScaling,
                      const char* demuxer);
