// Module procedures that several format modules share: the generic open, close and
// terminate, the embedded-JPEG thumbnail and preview loaders and the questions the
// image-info record answers by itself. No state; any thread, as long as the record
// is the caller's alone.
#pragma once

#include <cstdint>
#include <string>

class VTFILE;

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
struct KIVPluginInfo;

class IPTCRec;

// The preview-is-JPEG flag of the shared procedures is the local part's
// `previewMayServeAsThumbnail`: a module sets it when its preview fields describe a
// JPEG stream that may stand in for the thumbnail. "Forgetting" an embedded image
// sets its offset and length to 0 so later calls skip it.

// Lifecycle. 0 for a non-null record, else 1.
int KIVPluginGenericOpenImage(KIVPrefs* prefs, KIVImageInfoRec* rec);
// 0 for a non-null record, else 1; nothing else.
int KIVPluginGenericCloseImage(KIVImageInfoRec* rec);
int KIVPluginGenericTerminate(KIVPrefs* prefs, KIVPluginInfo* info);
// Accepts every file; 1 when the file, path or flag is null.
int KIVPluginGenericProbe(KIVPrefs* prefs, VTFILE* file, const char* path, bool* accepts);

// Fixed answers; 1 for null arguments.
int KIVPluginAnswerTrue(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* answer);
int KIVPluginAnswerFalse(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* answer);
// Neither IPTC nor XMP.
int KIVPluginNoIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* iptcPresent, bool* xmpPresent);
int KIVPluginCannotMaskUnmask(KIVPrefs* prefs, KIVImageInfoRec* rec, bool iptc, bool xmp, bool icc, bool* can);
// Always 1, one form per slot it fills.
int KIVPluginUnsupported(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath, bool flag);
int KIVPluginUnsupported(KIVPrefs* prefs, KIVImageInfoRec* rec, bool a, bool b, bool c, bool d, bool e);
int KIVPluginUnsupported(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec** iptc, VTFILE* file);
int KIVPluginUnsupported(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file);
// 13 for a non-null record and bitmap, else 1.
int KIVPluginNoThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);

// Presence tests; 1 for a null record or flag, else 0.
// IPTC when the TIFF IPTC block place is set, XMP when the packet place is.
int KIVPluginHaveIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* iptcPresent, bool* xmpPresent);
// IPTC present when the IIM data place is set, XMP when the packet place is (JPEG).
int KIVPluginHaveIPTCFromRecord(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* iptcPresent, bool* xmpPresent);
int KIVPluginHasJPEGThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* have);
// Strip thumbnail offset, length, width and height all set.
int KIVPluginHasTIFFThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* have);
// A JPEG preview with offset and length, or the strip thumbnail.
int KIVPluginHasPreviewOrTIFFThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* have);
// A JPEG preview with offset and length, or the thumbnail JPEG.
int KIVPluginHasPreviewOrJPEGThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* have);
// Preview offset, length, width and height all set.
int KIVPluginHasPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* has);

// Names the JPEG module registers; the same procedures.
inline int KIVPluginAlwaysYes(KIVPrefs* p, KIVImageInfoRec* r, bool* a) { return KIVPluginAnswerTrue(p, r, a); }
inline int KIVPluginHaveJPEGThumbnail(KIVPrefs* p, KIVImageInfoRec* r, bool* h) {
  return KIVPluginHasJPEGThumbnail(p, r, h);
}
inline int KIVPluginHavePreviewOrJPEGThumbnail(KIVPrefs* p, KIVImageInfoRec* r, bool* h) {
  return KIVPluginHasPreviewOrJPEGThumbnail(p, r, h);
}

// Prefs and copies. The record's end-of-file prefs block rewritten in place; 1
// without a local part, else KIVSaveEOFPrefs's status.
int KIVPluginGenericSaveImagePrefs(KIVPrefs* prefs, KIVImageInfoRec* rec);
// Copies (or moves) the file, then rewrites the copy's prefs block when the record's
// prefs are unsaved or it has a block. 1 without local part or destination; the copy's
// or the prefs writer's status.
int KIVPluginCopyFileWithPrefs(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath, bool ignored,
                               IPTCRec* iptc, bool move);
// The same, but the prefs block only while raw files may be modified.
int KIVPluginCopyFileWithPrefsIfEnabled(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath,
                                        bool ignored, IPTCRec* iptc, bool move);

// Embedded images. Turns the bitmap back by the record's edit angle when its
// edit-rotation flag is set (raw files a converter turned).
void KIVPluginRotateByOrientation(KIVBitmapBase* bitmap, KIVImageInfoRec* rec);
// The JPEG preview, else the thumbnail JPEG, decoded at the target size and turned.
// 0; 7 when memory ran out on the preview (kept); 13 when neither served; 1 for
// null arguments. Logs nothing.
int KIVPluginLoadEmbeddedJPEG(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);
// The thumbnail JPEG alone, decoded and turned; 13 when there is none or it fails
// (logged, forgotten unless 7).
int KIVPluginGenericLoadJpegThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap,
                                      int32_t targetSize);
// The preview; without one the system raw decoder when it takes the file, else 1
// (the library then makes a scaled load). A failed preview decode is logged,
// forgotten unless 7, and returned.
int KIVPluginFuzzyLoadHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap,
                                           int32_t targetSize);
// Without a preview or without preferPreview, the system raw decoder first; then the
// preview; 14 without one. A failed preview decode is logged, forgotten unless 7 and
// returned. 1 for null arguments.
int KIVPluginRawLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                                bool preferPreview);
// The same at full size.
int KIVPluginRawLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool preferPreview);
// Yes when the system raw decoder takes the file, else whether a preview exists.
int KIVPluginCanPreviewRaw(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can);
// Yes only when the system raw decoder takes the file.
int KIVPluginCanRenderRaw(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can);
// Writes the preview's bytes to a new file; 1 without a preview.
int KIVPluginExtractPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath, bool flag);

// A hidden work file's path beside `destination` ("._" and a GUID): copies and new
// files are written there and renamed in only when complete.
std::string KIVHiddenWorkPathBeside(const std::string& destination);

// The file a module procedure works on: the caller's open file (its position put
// back afterwards) or the record's own file, opened in `mode` and closed at the end.
// get() is null when the record's file could not be opened.
class KIVModuleFileUse {
 public:
  KIVModuleFileUse(VTFILE* given, KIVImageInfoRec* rec, const char* mode = "rb", bool retry = false);
  ~KIVModuleFileUse();
  KIVModuleFileUse(const KIVModuleFileUse&) = delete;
  KIVModuleFileUse& operator=(const KIVModuleFileUse&) = delete;
  VTFILE* get() const { return mFile; }

 private:
  VTFILE* mFile = nullptr;
  VTFILE* mOwned = nullptr;
  int64_t mSaved = 0;
  bool mRestore = false;
};
