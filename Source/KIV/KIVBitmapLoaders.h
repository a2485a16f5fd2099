// Loading image files into new bitmaps for the rest of the program: full, scaled,
// thumbnail and high-quality thumbnail loads through the library, a bare JPEG file,
// a movie frame from the frame-renderer child process, and the error tiles that
// stand in for a failed load. Every load holds the image load gate shared. Any
// thread; each call has its own bitmap (and, for frames, its own child and pipe).
#pragma once

#include <cstdint>
#include <string>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
class KIVMacBitmap;

// A black tile of width clamp(size, 128, 512) and two thirds of that high, flagged
// as an error tile, with the status's message in red; null when it cannot be made.
KIVMacBitmap* KIVMacCreateErrorBitmap(int status, int32_t size);
// Draws that tile now unless it is drawn already, so that KIVMacCreateErrorBitmap of
// the status and size only copies it: a worker that finds a file failing prepares the
// tile the main thread will draw.
void KIVMacPrepareErrorBitmap(int status, int32_t size);

// Each returns a new bitmap (the caller owns it) and the load's status in *status;
// a failed load gives an error tile (KIVMacLoadThumbnail: null).
KIVMacBitmap* KIVMacLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, bool loadFlag, uint32_t profileID, int* status);
KIVMacBitmap* KIVMacLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, int32_t size, bool loadFlag,
                                    uint32_t profileID, int* status);
KIVMacBitmap* KIVMacLoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, int32_t size, uint32_t profileID,
                                  int* status);
KIVMacBitmap* KIVMacLoadHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, int32_t size, uint32_t profileID,
                                             int* status);
KIVMacBitmap* KIVMacLoadJPEGFile(const char* path, int32_t size, uint32_t profileID, int* status);
// A frame of the record's movie at its frame time, from the renderer child; the
// 256 error tile with status 5 on any failure of the child or its output.
KIVMacBitmap* KIVMacRenderVideoFrame(KIVPrefs* prefs, KIVImageInfoRec* rec, uint32_t profileID, int* status);
// A frame time that the renders of the movie at `path` take instead of the record's
// poster time, for one Save As job (scale 0 forgets it).
void KIVSetVideoFrameChoice(const std::string& path, int64_t value, int32_t scale);

// The whole chain for a bare path (type, description, info, full load); null with
// the first failed step's status, the error tile when only the load failed.
KIVMacBitmap* KIVMacLoadImageFromPath(const char* path, uint32_t profileID, int* status);
// A new 32-bit bitmap of the size, resampled from the source; throws KIVException.
KIVMacBitmap* KIVMacNewScaledBitmap(KIVBitmapBase* source, int32_t width, int32_t height, int32_t depth,
                                    bool highQuality);

// The renderer's output on `fd`: marker, three native int32 (unused, width, height),
// then width x height X,R,G,B pixels. 0 with the bitmap made at profile ID 0; 5 for a
// short or wrong output, a side of 32 or less, a size past the bitmap caps or no
// memory.
int KIVReadVideoFrame(int fd, KIVMacBitmap* bitmap);
// The renderer executable: "skarda-stillcaster" beside the program unless set here
// (tests; an empty text restores the default).
void KIVSetVideoFrameRenderer(const std::string& executable);
std::string KIVGetVideoFrameRenderer();
