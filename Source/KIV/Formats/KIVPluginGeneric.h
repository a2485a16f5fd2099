// Module procedures that several format modules share: the generic open, close and
// terminate, the embedded-JPEG thumbnail and preview loaders and the questions the
// image-info record answers by itself. No state; any thread, as long as the record
// is the caller's alone.
#pragma once

#include <cstdint>

class VTFILE;

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
struct KIVPluginInfo;

// 0 for a non-null record, else 1.
int KIVPluginGenericOpenImage(KIVPrefs* prefs, KIVImageInfoRec* rec);
// 0 for a non-null record, else 1; nothing else.
int KIVPluginGenericCloseImage(KIVImageInfoRec* rec);
int KIVPluginGenericTerminate(KIVPrefs* prefs, KIVPluginInfo* info);
// Answers true; 1 for null arguments.
int KIVPluginAlwaysYes(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* answer);
// True when the preview may serve as thumbnail and has offset and length, or the
// thumbnail JPEG has both. 1 for null arguments.
int KIVPluginHavePreviewOrJPEGThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* have);
// True when the record holds a thumbnail JPEG offset and length.
int KIVPluginHaveJPEGThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* have);
// True when preview offset, length, width and height are all set.
int KIVPluginHasPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* has);
// IPTC present when the IIM data place is set, XMP when the packet place is.
int KIVPluginHaveIPTCFromRecord(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* iptcPresent, bool* xmpPresent);
// Turns the bitmap back by the record's edit angle when its edit-rotation flag is set.
void KIVPluginRotateByOrientation(KIVBitmapBase* bitmap, KIVImageInfoRec* rec);
// Decodes the preview that may serve as thumbnail, else the thumbnail JPEG, at the
// target size and turns it. A failed decode forgets that place. 0; 7 when memory ran
// out; 13 when neither served; 1 for null arguments.
int KIVPluginLoadEmbeddedJPEG(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);
// The thumbnail JPEG alone, decoded and turned; 13 when there is none or it fails.
int KIVPluginGenericLoadJpegThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap,
                                      int32_t targetSize);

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
