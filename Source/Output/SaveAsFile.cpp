/*
 * Turns one photo of the job into a new JPEG, TIFF or PSD file and works out its size and name.
 * SaveFile is the path through it: it finds the source and a free name, loads the pixels, then
 * crops, rotates, scales, sharpens and watermarks them before writing. The size helpers are shared
 * by the early choice of a reduced JPEG decode and by the scaling afterwards, so both aim at the
 * same box. The job carries the settings, the sequence and the progress count from photo to photo,
 * and gets the reason for each refusal.
 */
#include "Output/SaveAsFile.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>

#include "Document/SKDocAccess.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "KIV/CColorManagement.h"
#include "KIV/Formats/KIVProxy.h"
#include "KIV/KIV.h"
#include "KIV/KIVNoImageData.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVBitmapSeams.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatusText.h"
#include "KIV/KIVThumbnails.h"
#include "Kernels/KIVSharpen.h"
#include "Metadata/EXIFCarry.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Output/CopyFile.h"
#include "Output/CopyPhotosThread.h"
#include "Output/SaveAsThread.h"
#include "Output/Watermarker.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/SettingsStore.h"
#include "Variables/ExpandVariables.h"

namespace {

// Limits of the longer side in pixels. SaveAsScaledSize forces a box into them, and
// SaveAsCustomFit refuses a given side below the lower one.
constexpr int32_t kMinBox = 32;
constexpr int32_t kMaxBox = 8000;
constexpr uint32_t kPSDType = KIVFourCC("APSD");
constexpr uint32_t kUnknownCreator = KIVFourCC("????");

// Disposes of the record on every way out of SaveFile, exceptions included. It must not be copied,
// as both copies would dispose of the same record.
struct RecordHolder {
  IPTCRec* rec = nullptr;
  ~RecordHolder() {
    if (rec) IPTCDisposeRecord(&rec);
  }
};

// Rounds to the nearest whole number for sizes of 0 or more: 853.33 gives 853 and 682.67 gives
// 683. Negative values would not round this way.
int32_t Round(double value) { return static_cast<int32_t>(value + 0.5); }

// In UTF-8 the bytes after the first one of a character have the form 10xxxxxx.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The extension `name` already ends in when it is one of the output type's.
std::string ExistingExtension(const std::string& name, uint32_t type) {
  // Starts as false and is read only after a good status, so a failed query counts as no
  // extension.
  bool has = false;
  if (KIVHasExtension(name.c_str(), nullptr, type, &has) != kKIVOK || !has) return std::string();
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The box a JPEG photo's scale-on-decode load is given, or 0 when it is decoded whole:
// it must be scaled down, with no crop (whose size the decode would have to know)
// and a size the settings can give before the decode. The decoder keeps at least
// that size; the job's own scaling and sharpening do the rest.
int32_t DCTScaleBox(const SaveAsSettings& s, KIVPrefs* prefs, KIVImageInfoRec* info, bool fromPreview,
                    bool quarterTurn) {
  if (info->typeCode != kKIVJPEGType || s.scaleType < 1 || s.scaleType > 3) return 0;
  // The settings describe the picture as it will be seen, so a quarter turn swaps the recorded
  // sides before the box is computed.
  const int32_t width = quarterTurn ? info->imageHeight : info->imageWidth;
  const int32_t height = quarterTurn ? info->imageWidth : info->imageHeight;
  if (width <= 0 || height <= 0) return 0;
  if (s.applyCrop) {
    // Starts as true, and a failed query counts as a crop too: in doubt the photo is decoded
    // whole, which is slower but gives the right size.
    bool hasCrop = true;
    if (KIVHasNormalizedCrop(prefs, info, fromPreview, &hasCrop) != kKIVOK || hasCrop) return 0;
  }
  int32_t box = 0;
  if (!SaveAsBoxSizeFor(s, width, height, &box)) return 0;
  // A box outside the range is left to the full decode, after which SaveAsScaledSize clamps it.
  if (box < kMinBox || box > kMaxBox) return 0;
  // Half the photo's longer side or more: no DCT scale would fit, the full decode does.
  if (int64_t(box) * 2 > std::max(width, height)) return 0;
  // For a photo of 6000x4000, a box of 1024 gets here, as 2048 is below 6000; a box of 4000 does
  // not, as 8000 is above it.
  return box;
}

}  // namespace

// Any value other than 1 or 2 means JPEG, here and in SaveAsMacFileType, so the two have to be
// kept in step.
uint32_t SaveAsOutputType(int32_t imageType) {
  return imageType == 1 ? kKIVTIFFType : imageType == 2 ? kPSDType : kKIVJPEGType;
}

// The type code set on the finished file, which is not the type the save calls take: a PSD is
// saved as APSD but marked 8BPS.
uint32_t SaveAsMacFileType(int32_t imageType) {
  return imageType == 1 ? KIVFourCC("TIFF") : imageType == 2 ? KIVFourCC("8BPS") : KIVFourCC("JPEG");
}

// Without a usable crop ratio the picture keeps its shape. With one, the longer side becomes the
// box and the other comes from the ratio rather than from the cropped pixels, whose rounding could
// be slightly off: 3:2 in a box of 1200 gives 1200x800. Neither side falls below 1.
void SaveAsScaledSize(int32_t width, int32_t height, int32_t boxSize, bool useCropRatio, double ratioWidth,
                      double ratioHeight, bool quarterTurn, int32_t* outWidth, int32_t* outHeight) {
  const int32_t box = std::clamp(boxSize, kMinBox, kMaxBox);
  int32_t w = width, h = height;
  if (!useCropRatio || ratioWidth <= 0 || ratioHeight <= 0) {
    KIVFitSize(w, h, box);
  } else {
    // The ratio belongs to the photo before its rotation. After a quarter turn 3:2 describes an
    // upright picture, so a box of 1200 gives 800x1200.
    const double a = quarterTurn ? ratioWidth : ratioHeight;
    const double b = quarterTurn ? ratioHeight : ratioWidth;
    if (width > height) {
      w = box;
      h = Round(a / b * box);
    } else {
      h = box;
      w = Round(b / a * box);
    }
  }
  *outWidth = std::max(w, 1);
  *outHeight = std::max(h, 1);
}

// Does nothing for a null or empty bitmap and skips the resampling when the size is already right,
// which would only cost time and sharpness.
void ScaleBitmapToBox(KIVBitmapBase* bitmap, int32_t boxSize, bool useCropRatio, double ratioWidth,
                      double ratioHeight, bool quarterTurn) {
  if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) return;
  int32_t w = 0, h = 0;
  SaveAsScaledSize(bitmap->width, bitmap->height, boxSize, useCropRatio, ratioWidth, ratioHeight, quarterTurn, &w,
                   &h);
  if (w != bitmap->width || h != bitmap->height) bitmap->Scale(w, h, true);
}

// Fits the picture inside the custom sides and keeps its shape. With 1280x1024, a 6000x4000 photo
// gives 1280x853. A 4000x6000 photo would be 1920 high, so the height decides and it becomes
// 683x1024. With one side at 0 the other alone decides. Other combinations, such as both at 0 or a
// side of 20, give false and leave the outputs unset.
bool SaveAsCustomFit(int32_t cw, int32_t ch, int32_t width, int32_t height, int32_t* outWidth, int32_t* outHeight) {
  if (width <= 0 || height <= 0) return false;
  int32_t W = 0, H = 0;
  if (cw >= kMinBox && ch >= kMinBox) {
    W = cw;
    H = Round(static_cast<double>(cw) * height / width);
    if (H > ch) {
      H = ch;
      W = Round(static_cast<double>(ch) * width / height);
    }
  } else if (cw == 0 && ch >= kMinBox) {
    H = ch;
    W = Round(static_cast<double>(width) * ch / height);
  } else if (ch == 0 && cw >= kMinBox) {
    W = cw;
    H = Round(static_cast<double>(height) * cw / width);
  } else {
    return false;
  }
  *outWidth = W;
  *outHeight = H;
  return true;
}

// Reduces each scale type to one number, the longer side: 10 units at 200 give 2000, and 50
// percent of 6000x4000 gives 3000. Other scale types answer true with 0, so a caller must check
// the type before scaling, as a box of 0 would be raised to 32.
bool SaveAsBoxSizeFor(const SaveAsSettings& s, int32_t width, int32_t height, int32_t* boxSize) {
  *boxSize = 0;
  switch (s.scaleType) {
    case 1:
      *boxSize = s.boxUnits == 0 ? s.boxSize : Round(s.resolution * s.boxSizeInUnits);
      return true;
    case 2: {
      const double f = s.percentage / 100.0;
      *boxSize = Round(std::max(width * f, height * f));
      return true;
    }
    case 3: {
      int32_t W = 0, H = 0;
      if (!SaveAsCustomFit(s.customWidth, s.customHeight, width, height, &W, &H)) {
        SKLog("SaveFile(): Invalid scale dimensions: (%ld, %ld)", static_cast<long>(s.customWidth),
              static_cast<long>(s.customHeight));
        return false;
      }
      *boxSize = std::max(W, H);
      return true;
    }
    default:
      return true;
  }
}

// Shortens the base and keeps the extension whole. With a limit of 255 and ".jpg", 251 bytes of
// the base remain.
std::string SaveAsFitName(const std::string& base, const std::string& extension, size_t limit) {
  if (base.size() + extension.size() <= limit) return base + extension;
  // If the cut falls inside a character, keep moves back to its first byte, so the whole character
  // goes: with a two-byte one at 250 and 251, 250 bytes stay. When the base is cut, keep is below
  // its size, so the index is valid.
  size_t keep = limit > extension.size() ? limit - extension.size() : 0;
  while (keep > 0 && IsContinuationByte(base[keep])) --keep;
  return base.substr(0, keep) + extension;
}

// SaveFile calls this five times for a photo that reaches its end and fewer times for a refused
// one. A total of 0 leaves the bar alone and avoids the division.
void SaveAsThread::Step() {
  ++m_stepsDone;
  if (m_stepsTotal > 0)
    ProgressDialogSetPercent(m_dialog,
                             static_cast<int32_t>(static_cast<double>(m_stepsDone) / m_stepsTotal * 100.0));
}

// Each false answer comes after a Refuse that gives the job a reason to show. True means that the
// file was written and that its sound, if one was wanted and found, was copied too.
bool SaveFile(SaveAsThread& job, uint32_t cell, const std::string& destinationFolder,
              const std::string& renameTemplate) {
  const SaveAsSettings& s = job.m_settings.saveAs;
  KIVPrefs* prefs = job.m_prefs;
  CSKDoc* doc = job.m_document;

  const std::string folder = PathUtils::AddTrailingSlash(destinationFolder);
  if (!DiskUtils::CreateDirectoryPath(folder)) {
    job.Refuse("the folder " + folder + " could not be made");
    return false;
  }
  if (job.m_destinations) job.m_destinations->Add(folder);

  const uint32_t type = SaveAsOutputType(s.imageType);
  const bool jpeg = type == kKIVJPEGType;
  // Under a size limit the quality handed to the writer is the stored minimum, not the normal one.
  const int quality = s.limitJPEG ? s.jpegMinQuality : s.jpegQuality100;
  const bool upper = job.m_settings.fileHandling.useUppercaseExtensions;

  SKDocImageInfoPtr info;
  bool usedCompanion = false;
  // Goes in as the setting and may come back changed, so the code below uses this variable for the
  // load and the crop.
  bool useRawPreview = s.allowRAWPreviewsAsSource;
  SKDoc_GetRenderImageInfo(prefs, doc, cell, info, s.rawPlusJpegSource != 0, &usedCompanion, &useRawPreview);
  if (!info) {
    job.Refuse("the photo could not be read");
    return false;
  }
  // A file no module reads shows as a card: there is no image to save.
  if (info->typeCode == kKIVProxyType) {
    const std::string unlisted = KIVProxyUnlistedTypeName(info->GetFullPath());
    job.Refuse(unlisted.empty() ? "the program cannot read an image in this file"
                                : unlisted + " files are not supported");
    return false;
  }
  // Rotation counts quarter turns, so 1 and 3 swap width and height while 0 and 2 keep them.
  const bool quarterTurn = info->rotation != 0 && info->rotation != 2;
  const std::string fullPath = info->GetFullPath();

  // When the companion was used as the source, the new name and the message follow the companion,
  // not the listed item.
  const std::string sourceName = usedCompanion ? SKDoc_GetCompanionPath(doc, cell) : SKDoc_ItemName(doc, cell);
  ProgressDialogSetMessage(job.m_dialog, "Saving " + sourceName);

  RecordHolder record;
  record.rec = IPTCNewRecord();
  if (!record.rec) {
    SKLog("SaveFile(): Extremely low on memory, couldn't allocate IPTC Record");
    job.Refuse("there is not enough memory");
    return false;
  }
  SKDoc_LoadItemIntoIPTCRec(prefs, doc, cell, record.rec);

  // The name for a save without renaming: the source's own, with its extension exchanged for that
  // of the output type. The rename below replaces it completely.
  std::string name = sourceName;
  KIVRemoveExtensionVTString(name, nullptr, fullPath.c_str(), info->typeCode);
  KIVAddExtensionVTString(name, nullptr, type, upper);

  job.Step();
  // Cleared for each photo before anything can use the sequence. The name, the stationery pad and
  // the watermark all take this sequence, and the single advance further down moves it once for
  // all of them.
  CSequence::ClearUsed(&job.m_sequence);

  if (s.rename) {
    std::string expanded = renameTemplate;
    // Leaves the used flag set: the number advances once the item is done.
    ::ExpandVariablesForImage(prefs, &job.m_sequence, info.get(), record.rec, true, false, false,
                              s.applyStationeryPad, nullptr, true, expanded);
    if (expanded.empty()) {
      SKLog("SaveFile(): Expanded rename name is empty.");
      job.Refuse("the rename template gives it an empty name");
      return false;
    }
    // Done after the expansion, as the inserted values can bring in characters that a file name
    // may not have.
    PathUtils::MakeLegalHFSFileName(expanded, '-');
    // The name must fit the file system's limit with its extension, cut between characters.
    std::string extension = ExistingExtension(expanded, type);
    std::string base = expanded.substr(0, expanded.size() - extension.size());
    // A template that already ends in a fitting extension keeps it as typed; only a name without
    // one gets the standard extension, so none is doubled.
    if (extension.empty()) KIVGetExtension(nullptr, type, extension, upper);
    name = SaveAsFitName(base, extension, CopyFile::MaxNameBytes(folder));
  }

  // Comes after the shortening, because the search has to test the name that will really be used,
  // and before the destination is built from it.
  if (!CopyFile::GetUniqueName(folder, name)) {
    SKLog("SaveFile(): could not get a unique filename for '%s' (too many naming collisions).  Choose a more unique "
          "name or add a {sequence}.",
          fullPath.c_str());
    job.Refuse("no free name was found for it in " + folder + " (add a {sequence} to the name)");
    return false;
  }
  const std::string destination = PathUtils::AppendPathComponent(folder, name);

  // With renaming on, the pad setting was already passed to the expansion above, so the pad is not
  // applied a second time. If the pad cannot be loaded, the photo is saved without it.
  if (s.applyStationeryPad && !s.rename) {
    RecordHolder pad;
    pad.rec = IPTCNewRecord();
    if (pad.rec && IPTC_XMP_Utils::LoadStationeryPad(prefs, pad.rec))
      ApplyIPTCStationeryPad(prefs, pad.rec, record.rec, info.get(), &job.m_sequence, 0, 1, 1);
  }

  std::unique_ptr<KIVMacBitmap> bitmap;
  bool result = false;
  // Everything from the load to the sound copy runs inside this block, so an exception there
  // refuses this one photo and does not leave SaveFile.
  try {
    int status = kKIVOK;
    bool raw = false;
    int32_t dctBox = 0;  // the box a scale-on-decode load was given, or 0 for a full decode
    // Which crop applies: the one set on the preview or on the full image.
    bool fromPreview = useRawPreview;
    const bool movie = SKDoc_ItemIsAMovie(doc, prefs, cell);
    // A new file has no transparency: what is transparent becomes white, whatever the photo's type.
    prefs->flattenOntoWhite = true;
    if (!movie) KIVIsRawType(info->typeCode, &raw);
    if (!movie && KIVHasNoImageData(info.get())) {
      job.Refuse("it has no image data, only metadata; nothing was saved");
      return false;
    }
    if (movie) {
      bitmap.reset(KIVMacRenderVideoFrame(prefs, info.get(), 0, &status));
    } else {
      // The best image the file has: a raw file's full decode where the program can
      // make it, its largest embedded preview only where it cannot.
      // (For other modules the flag asks for eight bits a channel.)
      if (raw) fromPreview = false;
      // Answers above 0 only for a JPEG, so a raw file takes the full load below.
      dctBox = DCTScaleBox(s, prefs, info.get(), fromPreview, quarterTurn);
      if (dctBox > 0) bitmap.reset(KIVMacLoadImageScaled(prefs, info.get(), -dctBox, useRawPreview, 0, &status));
      else bitmap.reset(KIVMacLoadImage(prefs, info.get(), raw ? false : useRawPreview, 0, &status));
      // A placeholder can come with a good status, so the flag is checked as well; otherwise a raw
      // file would not fall back to its preview.
      const bool noImage = status != kKIVOK || !bitmap || (bitmap->flags & kKIVBitmapIsPlaceholder);
      if (raw && noImage && !s.allowRAWPreviewsAsSource) {
        job.Refuse("the program cannot decode its full image, and the Save As settings do not allow a raw file's "
                   "embedded preview as the source");
        return false;
      }
      if (raw && noImage) {
        int previewStatus = kKIVOK;
        // Loaded into a pointer of its own, so that a failed preview leaves the status of the full
        // decode to be reported. On success fromPreview changes too, because the crop has to be
        // the one set on the image that was really loaded.
        std::unique_ptr<KIVMacBitmap> preview(KIVMacLoadImage(prefs, info.get(), true, 0, &previewStatus));
        if (previewStatus == kKIVOK) {
          bitmap = std::move(preview);
          status = previewStatus;
          fromPreview = true;
        }
      }
    }
    if (status != kKIVOK) {
      SKLog("SaveFile(): could not load image data for '%s', error was %ld", fullPath.c_str(),
            static_cast<long>(status));
      job.Refuse("its image could not be read (" + KIVStatusText(status) + ")");
      bitmap.reset();
    }
    if (bitmap && (bitmap->flags & (kKIVBitmapIsPlaceholder | kKIVBitmapIsErrorTile))) {
      job.Refuse(raw ? "the program cannot decode its raw image and the file holds no embedded preview it can read"
                     : "the program cannot read an image in this file");
      bitmap.reset();
    }
    if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) {
      SKLog("SaveFile(): could not load image data, bitmap NULL for '%s'", fullPath.c_str());
      job.Refuse("its image could not be read");
      return false;
    }
    // Saved from a smaller image than the photo's own: the user is told which.
    if (raw && info->imageWidth > 0 && info->imageHeight > 0 &&
        std::max(bitmap->width, bitmap->height) < std::max(info->imageWidth, info->imageHeight))
      job.Note("saved from its embedded preview of " + std::to_string(bitmap->width) + "x" +
               std::to_string(bitmap->height) + " pixels; its full image of " + std::to_string(info->imageWidth) +
               "x" + std::to_string(info->imageHeight) + " could not be decoded");
    job.Step();

    bool cropped = false, ratio = false;
    double ratioWidth = 1.0, ratioHeight = 1.0;
    // The crop is applied before the rotation, as its ratio refers to the unturned photo; that is
    // why quarterTurn is passed on to the scaling. If the crop cannot be read, the whole picture
    // is saved.
    if (s.applyCrop) {
      bool hasCrop = false;
      if (KIVHasNormalizedCrop(prefs, info.get(), fromPreview, &hasCrop) != kKIVOK) hasCrop = false;
      KIVNormalizedCrop crop;
      if (hasCrop && KIVGetNormalizedCrop(prefs, info.get(), &crop, fromPreview) == kKIVOK) {
        ratio = crop.hasRatio;
        ratioWidth = crop.ratioWidth;
        ratioHeight = crop.ratioHeight;
        cropped = true;
        bitmap->Crop(crop, 0);
      }
    }
    if (info->rotation != 0) bitmap->Rotate(info->rotation);
    job.Step();

    int32_t box = 0;
    if (dctBox > 0) {
      // Decoded at a DCT scale: the size is the one the full image would have been given.
      int32_t w = 0, h = 0;
      SaveAsScaledSize(quarterTurn ? info->imageHeight : info->imageWidth,
                       quarterTurn ? info->imageWidth : info->imageHeight, dctBox, false, 1.0, 1.0, quarterTurn, &w,
                       &h);
      // A record whose size is not its frame's keeps the decoded picture's shape.
      const bool covers = bitmap->width >= w && bitmap->height >= h &&
                          std::abs(int64_t(bitmap->width) * h - int64_t(bitmap->height) * w) * 50 <=
                              int64_t(bitmap->width) * h;
      // The decode counts as covering when it is at least the target size and its shape differs by
      // at most 2 percent. For a target of 1024x683, a decode of 1500x1000 differs by 500 in
      // 1024500 and is scaled to exactly that size. A decode of 1500x1500 fails and is fitted by
      // its own shape, which avoids stretching it.
      if (!covers) ScaleBitmapToBox(bitmap.get(), dctBox, false, 1.0, 1.0, quarterTurn);
      else if (w != bitmap->width || h != bitmap->height) bitmap->Scale(w, h, true);
    } else {
      // Measured on the cropped and rotated bitmap, so a percentage refers to what is left after
      // the crop.
      if (!SaveAsBoxSizeFor(s, bitmap->width, bitmap->height, &box)) {
        job.Refuse("the custom size of the Save As settings is not a valid width and height");
        return false;
      }
      // Keeps an unscaled save away from ScaleBitmapToBox, which would shrink the picture to 32
      // pixels for a box of 0.
      if (s.scaleType >= 1 && s.scaleType <= 3)
        ScaleBitmapToBox(bitmap.get(), box, cropped && ratio, ratioWidth, ratioHeight, quarterTurn);
    }

    int16_t profile = -1;
    bool converted = false;
    if (s.convertSRGB && KIVConvertBitmapToSRGB(prefs, bitmap, info.get(), &converted)) {
      profile = 2;
      if (!converted) SKLog("SaveFile():Unable to convert bitmap to SRGB, continuing with unconverted bitmap.");
    }
    // Sharpening follows the scaling, so it works on the final pixels, and comes before the
    // watermark, which is therefore not sharpened.
    if (s.sharpenPixels) {
      NORMUserParams params;
      params.SetSharpenParams(1, 200, 2);
      bitmap->Sharpen(params);
    }
    if (job.m_watermark) RenderWatermarkXML(*job.m_watermark, bitmap.get(), info.get(), record.rec, &job.m_sequence);
    // Must follow the watermark, the last user of the number. A photo refused before this point
    // leaves the number to the next one; a failed write after it does not.
    CSequence::AdvanceIfUsed(&job.m_sequence, true);
    job.Step();

    // The new file states the resolution the Save As settings ask for, in the unit
    // the preferences choose, over whatever the photo stated.
    const int16_t unit = static_cast<int16_t>(job.m_settings.fileHandling.pixelsPerInch ? 1 : 2);
    // Clamped before the cast, as a larger value would not fit into 16 bits.
    const int16_t resolution = static_cast<int16_t>(std::clamp<int32_t>(s.resolution, 1, 32767));
    prefs->resolutionUnit = prefs->saveAsResolutionUnit = unit;
    prefs->jpegResolution = prefs->saveAsResolution = resolution;
    prefs->saveAsResolutionReplacesPhotos = true;

    // Stays 0 unless the limit is on and the output is a JPEG. A limit of 2.0 gives 2097152 bytes.
    int64_t maxBytes = 0;
    if (s.limitJPEG && jpeg)
      maxBytes = static_cast<int64_t>(s.limitJPEGSize * 1024.0 * 1024.0);
    KIVSaveBitmapArgs args;
    args.quality = jpeg ? quality : 100;
    args.sizeLimit = static_cast<int32_t>(std::clamp<int64_t>(maxBytes, 0, std::numeric_limits<int32_t>::max()));
    args.optionA = jpeg && s.subsampleChroma;
    args.iptc = record.rec;
    args.profileKind = profile;
    // A TIFF gets no thumbnail directory: readers then see the one image it holds.
    const bool written =
        type == kKIVTIFFType
            ? KIVSaveBitmapAsFile(prefs, info.get(), bitmap.get(), nullptr, destination.c_str(), type, args) == kKIVOK
            : bitmap->SaveAsFile(prefs, info.get(), destination.c_str(), type, args);
    if (!written) {
      SKLog("SaveFile(): error saving file '%s'", destination.c_str());
      job.Refuse("the new file " + destination + " could not be written");
      // The name was free before the write: whatever is there now is the failed write's.
      ::unlink(destination.c_str());
      return false;
    }
    // Set as soon as the image is written. The answer of the type and creator call is not looked
    // at, so it has no effect on the result.
    result = true;
    DiskUtils::SetFileTypeAndCreator(destination, SaveAsMacFileType(s.imageType), kUnknownCreator);

    // Only the first sound of the photo is copied, and it takes the new file's name so that the
    // two still belong together. If the copy fails, the new image stays but the photo is reported.
    if (s.copyWavFiles) {
      int16_t count = 0;
      std::string sound;
      if (KIVCountSounds(prefs, info.get(), &count) == kKIVOK && count >= 1 &&
          KIVGetNthSoundFileName(info.get(), 1, sound) == kKIVOK) {
        std::string wavName = PathUtils::RemoveExtension(name) + (upper ? ".WAV" : ".wav");
        const int error = FILECopyFile(sound.c_str(), PathUtils::AppendPathComponent(folder, wavName).c_str());
        if (error != 0) {
          SKLog("SaveFile(): failed to copy WAV file to destination, error was %ld", static_cast<long>(error));
          job.Refuse("its sound file could not be copied beside the new file");
          result = false;
        }
      }
    }
  } catch (const std::exception& e) {
    // The answer is false even when the image had already been written before the exception; the
    // bitmap and the record are released by their holders.
    SKLog("SaveFile(): an exception occurred: %s, while processing '%s'", e.what(), fullPath.c_str());
    job.Refuse(std::string("its conversion failed (") + e.what() + ")");
    return false;
  } catch (...) {
    SKLog("SaveFile(): an unkown exception occurred while processing '%s'", fullPath.c_str());
    job.Refuse("its conversion failed");
    return false;
  }
  job.Step();
  return result;
}
