/*
 * Turns queued image files into the form their destination asks for, before they are uploaded. A
 * worker loop claims a waiting item under the shared transfer mutex, works on a copy of its file
 * record without the lock, then stores the copy back with the new state and wakes the other
 * waiters. ProcessImage does the image work in one of three ways: it leaves the file alone, edits
 * a JPEG's metadata in place, or loads, alters and saves a new file that replaces the old one.
 * Small helpers decide which formats may pass unchanged, what type is written and how large the
 * result is.
 */
#include "Upload/FTPImageProcessing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

#include "Foundation/AppUtils.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/MD5.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "KIV/CColorManagement.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVFileOps.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/Formats/KIVMetadataSave.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "KIV/KIVThumbnails.h"
#include "Kernels/KIVSharpen.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Output/Watermarker.h"
#include "Settings/PreferencesFileHandling.h"
#include "Upload/FTPStructs.h"
#include "Upload/FTPTransferInterfaces.h"
#include "Variables/CSequence.h"

namespace {

constexpr uint32_t kGIFType = KIVFourCC("GIFf");
constexpr uint32_t kPNGType = KIVFourCC("PNGf");

bool Logging() { return SKLogIsActiveFor(SKDebug::FTPIMAGEPROCESSING_LOGGING); }

// The arguments are evaluated only while logging is on, so they must have no side effects. The
// do/while wrapper makes a call act as one statement, also after an if without braces.
#define FTPLOG(...)              \
  do {                           \
    if (Logging()) SKLog(__VA_ARGS__); \
  } while (0)

// Closes the image on every way out of ProcessImage, including exceptions; a null rec means
// nothing was opened.
struct ImageCloser {
  KIVImageInfoRec* rec = nullptr;
  ~ImageCloser() {
    if (rec) KIVCloseImage(&rec);
  }
};

struct RecordDisposer {
  IPTCRec* rec = nullptr;
  ~RecordDisposer() {
    if (rec) IPTCDisposeRecord(&rec);
  }
};

}  // namespace

namespace FTPImageProcessing {

bool IsProcessingType(int processingType) { return processingType >= 1 && processingType <= 7; }

// The proxy type passes for any processing type, even without a description. For the rest the
// description must merely exist, as its contents are not read. Types 1 and 3 reach the default, so
// no other format passes unchanged for them.
bool IsAcceptableOriginal(int processingType, uint32_t typeCode, const KIVImageInfoRec* description) {
  if (typeCode == kKIVProxyType) return true;
  if (!description) return false;
  switch (processingType) {
    case 2:
      return typeCode == kKIVJPEGType || typeCode == kKIVTIFFType;
    case 4:
      return typeCode == kGIFType || typeCode == kKIVJPEGType;
    case 5:
      return typeCode == kGIFType || typeCode == kKIVJPEGType || typeCode == kPNGType;
    case 6:
      return typeCode == kKIVJPEGType;
    case 7:
      return typeCode == kGIFType || typeCode == kKIVJPEGType || typeCode == kPNGType || typeCode == kKIVTIFFType;
    default:
      return false;
  }
}

// Type 3 gives TIFF whatever the flag says, type 2 only with the flag set. The rest give JPEG, so
// a TIFF that type 5 does not accept is written as JPEG.
uint32_t OutputType(int processingType, bool incompatibleAsTIFF) {
  if (processingType == 3 || (processingType == 2 && incompatibleAsTIFF)) return kKIVTIFFType;
  return kKIVJPEGType;
}

// Largest size of the image's proportions inside the box; smaller images are enlarged to it. Any
// side that is zero or negative yields 0 x 0, which the caller takes as "do not scale".
void FitRect(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight, int32_t& outWidth, int32_t& outHeight) {
  outWidth = outHeight = 0;
  if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0) return;
  // The box turns with the image, so one setting serves both orientations. With a 1200 x 600 box,
  // a 3000 x 2000 image first gets 1200 x 800, is too high and ends as 900 x 600; a 2000 x 3000
  // image uses 600 x 1200 and ends as 600 x 900.
  if (width < height) std::swap(maxWidth, maxHeight);
  outWidth = maxWidth;
  outHeight = static_cast<int32_t>(std::lround(static_cast<double>(maxWidth) * height / width));
  if (maxHeight < outHeight) {
    outHeight = maxHeight;
    outWidth = static_cast<int32_t>(std::lround(static_cast<double>(maxHeight) * width / height));
  }
}

// The longer side after scaling, cut to a whole number and never below 32: 3000 x 2000 at 50
// percent gives 1500, and 100 x 80 at 10 percent gives 32 instead of 10.
int32_t PercentBoxSize(int32_t width, int32_t height, int32_t percent) {
  const double w = static_cast<double>(width) * percent / 100.0;
  const double h = static_cast<double>(height) * percent / 100.0;
  const int32_t size = static_cast<int32_t>(w > h ? w : h);
  return size < 32 ? 32 : size;
}

// Returns 32 lowercase hex digits, or an empty string when the file cannot be opened or read to
// its end.
std::string FileMD5Hex(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return std::string();
  MD5Context context;
  MD5Init(&context);
  std::unique_ptr<char[]> block(new char[1 << 20]);
  size_t got = 0;
  while ((got = std::fread(block.get(), 1, 1 << 20, in)) > 0) MD5Update(&context, block.get(), got);
  // fread returns 0 both at the end of the file and on an error; without this check a partly read
  // file would get a digest that looks valid.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) return std::string();
  uint8_t digest[16];
  MD5Final(digest, &context);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t byte : digest) {
    // High half first: the byte 0xAF becomes "af".
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 15]);
  }
  return out;
}

// Returns true when the file is ready to send, changed or not. The file at m_local_path may be
// rewritten or deleted on the way, so it must be one the queue can afford to lose. On success
// after a re-save, m_local_path and m_remote_name name the new file.
bool ProcessImage(const KIVPrefs& globalPrefs, FTPFile& file) {
  if (file.m_send_as_is) return true;
  if (!file.m_destination) return false;
  const FTPAsInfo& info = *file.m_destination;
  FTPLOG("FTPImageProcessing: processing '%s'", file.m_local_path.c_str());
  const int type = info.m_processing_type;
  if (!IsProcessingType(type)) return true;

  // The destination's settings go into a local copy, so they do not leak into the preferences used
  // for the next file.
  KIVPrefs prefs(globalPrefs);
  prefs.preserveExif = info.m_preserve_exif;
  prefs.jpegResolution = static_cast<int16_t>(info.m_resolution);
  prefs.resolutionUnit = info.m_pixels_per_inch ? 1 : 2;

  uint32_t fileType = 0;
  ImageCloser image;
  if (KIVGetType(&prefs, file.m_local_path.c_str(), &fileType, true, false) != kKIVOK) return false;
  if (KIVGetDescription(&prefs, file.m_local_path.c_str(), fileType, &image.rec) != kKIVOK || !image.rec) return false;
  if (KIVGetImageInfo(&prefs, image.rec, 1) != kKIVOK) return false;

  // With EXIF to be removed, even an acceptable format has to go on, since the file must change.
  if (IsAcceptableOriginal(type, fileType, image.rec) && info.m_preserve_exif) {
    FTPLOG("FTPImageProcessing: using original file.");
    return true;
  }

  // Only types 1 and 3 honour the scaling, crop, sRGB, sharpening and watermark settings; for the
  // others these are ignored even when set.
  const bool originalsOnly = type == 2 || type >= 4;
  const int scaleType = originalsOnly ? 0 : info.m_scale_type;
  const bool wantCrop = !originalsOnly && info.m_apply_crop;
  const bool toSRGB = !originalsOnly && info.m_convert_to_srgb;
  const bool sharpen = !originalsOnly && info.m_sharpen;
  const bool watermark = !originalsOnly && info.m_do_watermark;

  RecordDisposer iptc;
  iptc.rec = IPTCNewRecord();
  if (!iptc.rec) return false;
  // Metadata text carried by the queue item takes the place of the file's own IPTC. The resulting
  // record feeds the stationery pad, the watermark and the saved file.
  if (!file.m_metadata_text.empty()) {
    FTPLOG("FTPImageProcessing: using pre-applied packed IPTC record.");
    IPTCLoadXMPIntoRecord(file.m_metadata_text.data(), file.m_metadata_text.size(), nullptr, false, iptc.rec);
  } else {
    FTPLOG("FTPImageProcessing: using IPTC from original file.");
    KIVLoadIPTC(&prefs, image.rec, iptc.rec, false, nullptr);
  }

  bool raw = false;
  KIVIsRawType(fileType, &raw);
  bool canRender = true;
  if (raw) KIVCanRender(&prefs, image.rec, &canRender);
  // Also selects the preview when the raw file cannot be rendered, whatever the setting says. The
  // same flag goes to the crop calls, so that the crop belongs to the picture that is loaded.
  const bool fromPreview = raw && (info.m_use_raw_previews || !canRender);

  bool crop = false;
  if (wantCrop) KIVHasNormalizedCrop(&prefs, image.rec, fromPreview, &crop);
  const int rotation = image.rec->rotation & 3;

  // A JPEG that needs only metadata changes is edited in place.
  if (fileType == kKIVJPEGType && type != 3 && !toSRGB && !watermark && !crop && scaleType == 0 && rotation == 0 &&
      !sharpen && info.m_jpeg_quality >= 100 && info.m_jpeg_max_file_size == 0) {
    // Path and remote name stay as they are here. A quality of 90, or any size limit, would have
    // needed a new encoding and so skips this branch.
    int status = kKIVOK;
    if (info.m_apply_stationery_pad) {
      FTPLOG("FTPImageProcessing: using original file but applying IPTC Stationery Pad.");
      status = KIVSaveIPTCForImage(&prefs, image.rec, iptc.rec, true, true);
    }
    // EXIF only: the other metadata holds the stationery just written.
    if (!info.m_preserve_exif) status = KIVDeleteMetadata(&prefs, image.rec, true, false, false, false, false, false, false);
    return status == kKIVOK;
  }

  FTPLOG("FTPImageProcessing: loading full resolution image.");
  int status = kKIVOK;
  std::unique_ptr<KIVMacBitmap> bitmap;
  if (fromPreview) {
    // The preview at its own size: the sensor's would blow it up.
    int32_t w = 0, h = 0;
    KIVGetRenderedSize(&prefs, image.rec, false, false, true, &w, &h);
    const int32_t side = std::max(w, h);
    bitmap.reset(KIVMacLoadHighQualityThumbnail(&prefs, image.rec, side > 0 ? side : 4096, 0, &status));
  } else {
    bitmap.reset(KIVMacLoadImage(&prefs, image.rec, true, 0, &status));
  }
  if (status != kKIVOK || !bitmap || bitmap->width <= 0 || bitmap->height <= 0) return false;

  if (crop) {
    FTPLOG("FTPImageProcessing: cropping.");
    KIVNormalizedCrop box;
    KIVGetNormalizedCrop(&prefs, image.rec, &box, fromPreview);
    bitmap->Crop(box, 0);
  }
  // Rotation comes before scaling because the scaling below reads the bitmap's width and height;
  // FitRect must see the final orientation to turn its box correctly.
  if (rotation != 0) {
    FTPLOG("FTPImageProcessing: rotating.");
    bitmap->Rotate(rotation);
  }
  switch (scaleType) {
    case 1: {
      // A box of 6 inches at a resolution of 300 gives 1800 pixels. A size of zero or less leaves
      // the bitmap unscaled.
      const int32_t size = info.m_units_are_inches ? static_cast<int32_t>(std::lround(info.m_resolution * info.m_box_inches))
                                                   : info.m_box_pixels;
      FTPLOG("FTPImageProcessing: scaling to box size: %ld.", static_cast<long>(size));
      if (size > 0) bitmap->ScaleToFit(size, true);
      break;
    }
    case 2: {
      const int32_t size = PercentBoxSize(bitmap->width, bitmap->height, info.m_scale_percent);
      FTPLOG("FTPImageProcessing: scaling to percentage as box size: %ld.", static_cast<long>(size));
      bitmap->ScaleToFit(size, true);
      break;
    }
    case 3: {
      int32_t w = 0, h = 0;
      FitRect(bitmap->width, bitmap->height, info.m_scale_width, info.m_scale_height, w, h);
      FTPLOG("FTPImageProcessing: scaling to width: %ld and height: %ld.", static_cast<long>(w), static_cast<long>(h));
      if (w > 0 && h > 0) bitmap->Scale(w, h, true);
      break;
    }
    default:
      break;
  }
  const bool keepGeometry = scaleType == 0 && !wantCrop;

  if (toSRGB) {
    FTPLOG("FTPImageProcessing: converting to sRGB color space.");
    KIVConvertBitmapToSRGB(&prefs, bitmap, image.rec);
  }
  // Sharpening follows scaling, so it acts on the pixels that are saved; bitmaps of 3 pixels or
  // less on a side are left out.
  if (sharpen) {
    FTPLOG("FTPImageProcessing: sharpening.");
    if (bitmap->width > 3 && bitmap->height > 3) {
      NORMUserParams params;
      params.SetSharpenParams(1, 200, 2);
      bitmap->Sharpen(params);
    }
  }
  // Drawn last, so the mark is neither resized nor sharpened.
  if (watermark) {
    FTPLOG("FTPImageProcessing: watermarking.");
    // The file's own place in the sequence shows in "{seqn}".
    CSequence sequence;
    CSequence::SetSequence(&sequence, info.m_sequence_prefix, static_cast<uint32_t>(file.m_sequence_number),
                           static_cast<uint16_t>(info.m_sequence_width));
    RenderWatermarkXML(info.m_watermark_settings, bitmap.get(), image.rec, iptc.rec, &sequence);
  }

  const uint32_t outputType = OutputType(type, info.m_incompatible_as_tiff);
  std::string name = PathUtils::GetLastPathComponent(file.m_local_path);
  KIVRemoveExtensionVTString(name, nullptr, file.m_local_path.c_str(), fileType);
  KIVAddExtensionVTString(name, nullptr, outputType, GetFileHandlingSettings().useUppercaseExtensions);
  // The underscore keeps the new file from overwriting the original when the extension does not
  // change. If the name becomes photo.jpg, the local file is _photo.jpg while the remote name
  // stays photo.jpg.
  const std::string newPath = PathUtils::AppendPathComponent(PathUtils::GetParentPath(file.m_local_path), "_" + name);

  FTPLOG("FTPImageProcessing: saving as type %s.", outputType == kKIVTIFFType ? "TIFF" : "JPEG");
  KIVSaveBitmapArgs args;
  args.quality = info.m_jpeg_quality;
  args.sizeLimit = info.m_jpeg_max_file_size;
  args.optionA = info.m_subsample_chroma;
  args.iptc = iptc.rec;
  args.optionB = keepGeometry;
  args.profileKind = toSRGB ? 2 : -1;
  const bool saved = bitmap->SaveAsFile(&prefs, image.rec, newPath.c_str(), outputType, args);
  // Until the save has succeeded the original is kept and the file record is unchanged.
  if (!saved) return false;
  const std::string original = file.m_local_path;
  // The save above still reads the image record, so it can be closed only now, ahead of deleting
  // its file.
  KIVCloseImage(&image.rec);
  FILEDeleteFile(original.c_str());
  FTPLOG("FTPImageProcessing: original file was '%s'.", original.c_str());
  file.m_local_path = newPath;
  file.m_remote_name = name;
  FTPLOG("FTPImageProcessing: became '%s'", newPath.c_str());
  return true;
}

}  // namespace FTPImageProcessing

// Runs until the queue is terminating. Item states used here: 0 waiting, 1 claimed, 2 processed, 4
// failed. Changing 0 to 1 under the mutex keeps two workers from taking the same item.
void QueueImageProcessWorker(FileTransferQueueAccessor* queue, FileTransferQueueLogger* logger) {
  AppUtils::LowerThreadPriority();
  const KIVPrefs prefs(KIVPrefs::GetGlobalKIVPrefs());
  for (;;) {
    try {
      std::shared_ptr<FTPFileState> item;
      {
        std::unique_lock<std::recursive_mutex> lock(FileTransferMutex());
        if (queue->IsTerminating()) break;
        for (auto it = queue->ItemsBegin(); it != queue->ItemsEnd(); ++it) {
          if ((*it)->m_state != 0) continue;
          item = *it;
          item->m_state = 1;
          queue->SetChanged(true);
          break;
        }
        if (!item) {
          // Waiting releases one level of the recursive mutex, so the thread must not already hold
          // it when it gets here. After any wake-up the loop checks for termination and scans the
          // queue again, which makes a spurious wake-up harmless.
          FileTransferCondition().wait(lock);
          continue;
        }
      }
      // The item's file is this thread's alone while it is preprocessing.
      FTPFile file = item->m_file;
      bool ok = false;
      try {
        ok = FTPImageProcessing::ProcessImage(prefs, file);
        // Has to follow ProcessImage, which may have changed the file or pointed m_local_path at a
        // new one.
        file.m_md5_digest = FTPImageProcessing::FileMD5Hex(file.m_local_path);
        // An exception from here also marks the item as failed.
        if (ok) file.SaveBackup();
      } catch (...) {
        ok = false;
      }
      const char* error = "Image Preprocessing (save as JPEG) failed.";
      {
        std::lock_guard<std::recursive_mutex> lock(FileTransferMutex());
        item->m_file = file;
        if (ok) {
          // Taken after processing, so it holds the name with its new extension.
          item->m_saved_remote_name = item->m_file.m_remote_name;
          item->m_state = 2;
        } else {
          item->m_state = 4;
          item->m_result = 1;
          item->m_error_text = error;
          FileTransferQueue::SetItemTransferStatus(item->m_file.m_item_id, 4, 100.0);
        }
        queue->SetChanged(true);
        FileTransferCondition().notify_all();
      }
      // Logged from the local copy, after the mutex is released.
      if (!ok) logger->LogError(file, error);
    } catch (...) {
      // One failed pass never ends the thread.
    }
  }
}
