// What an item answers about its file before a caller acts (capabilities, sounds,
// sizes, preview extraction), and its thumbnail and preview requests to the cache.
#include <algorithm>

#include "Cache/CCachedImage.h"
#include "Cache/CCachedImageServices.h"
#include "Foundation/AppTimerWork.h"
#include "Foundation/PathUtils.h"
#include "Foundation/StringUtils.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVCrops.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVThumbnails.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesPreview.h"

namespace {

// Answered in place of the library's flags when a record is untyped and the library has no type
// flags for it.
constexpr uint32_t kUntypedCapabilities = 32;
// Previews ask for error tiles at this fixed size, whatever size the preview has; thumbnails pass
// their own size instead.
constexpr int32_t kPreviewErrorTileSize = 128;

// Asking must not bring a cache into being, so the result can be null and each caller has to
// handle that.
SKCache* ExistingCache() { return SKCache::CacheExists() ? SKCache::GetCache() : nullptr; }

}  // namespace

// The own record deep-read without refresh; a record the library cannot read deeply
// is still answered from its shallow part.
static bool DeepWithoutRefresh(CCachedImage& item, KIVPrefs* prefs, SKImageInfoPtr& rec) {
  if (!item.GetShallowImageInfoPtr(rec, true, false)) return false;
  if (rec->infoRead) return true;
  // A separate pointer, so that a failed deep read leaves the shallow record in rec as it was.
  SKImageInfoPtr deep;
  if (item.GetImageInfoPtr(prefs, deep, false)) rec = deep;
  return true;
}

// Tries the cheap answer first: an untyped image the library has no flags for is settled from the
// shallow record, with no deep read. Other records are read deeply if they are not yet, this time
// with refresh, and a failed read gives 0.
uint32_t CCachedImage::GetCapabilities() {
  SKImageInfoPtr rec;
  if (!GetShallowImageInfoPtr(rec, true, false)) return 0;
  uint32_t flags = 0;
  if (KIVIsUntypedImage(rec.get()) && KIVGetTypeFlags(rec.get(), &flags) != 0) return kUntypedCapabilities;
  if (!rec->infoRead && !GetImageInfoPtr(&KIVPrefs::GetGlobalKIVPrefs(), rec, true)) return 0;
  // The deep read may have put another record in rec, so the type is asked again and the fallback
  // follows the record as it now stands: 32 when untyped, 0 when typed.
  if (KIVGetTypeFlags(rec.get(), &flags) != 0) return KIVIsUntypedImage(rec.get()) ? kUntypedCapabilities : 0;
  return flags;
}

bool CCachedImage::IsRawFile() {
  SKImageInfoPtr rec;
  bool raw = false;
  // The library's status 0 means success, so the flag counts only together with it; no record or a
  // failed call both read as "not raw".
  return GetShallowImageInfoPtr(rec, true, false) && KIVIsRawType(rec->typeCode, &raw) == 0 && raw;
}

bool CCachedImage::CanRender(KIVPrefs* prefs) {
  SKImageInfoPtr rec;
  bool can = false;
  return GetShallowImageInfoPtr(rec, true, false) && KIVCanRender(prefs, rec.get(), &can) == 0 && can;
}

bool CCachedImage::CanRenderRaw(KIVPrefs* prefs) { return IsRawFile() && CanRender(prefs); }

// Only a raw file that cannot be rendered loses the item's wish for high quality. Other files keep
// it without being asked whether they can be rendered.
bool CCachedImage::RenderRequestsHighQuality(KIVPrefs* prefs) {
  if (!m_renderHighQuality) return false;
  return !(IsRawFile() && !CanRender(prefs));
}

bool CCachedImage::IsMovie() {
  SKImageInfoPtr rec;
  bool movie = false;
  return GetShallowImageInfoPtr(rec, true, false) && KIVIsMovieType(rec->typeCode, &movie) == 0 && movie;
}

bool CCachedImage::IsProxy(KIVPrefs* prefs) {
  SKImageInfoPtr rec;
  return DeepWithoutRefresh(*this, prefs, rec) && rec->typeCode == kKIVProxyType;
}

bool CCachedImage::HasSound(KIVPrefs* prefs) {
  SKImageInfoPtr rec;
  if (!DeepWithoutRefresh(*this, prefs, rec)) return false;
  if (rec->typeCode == kKIVProxyType) {
    // A proxy is judged by its extension alone, upper-cased first so that "a.wav" and "a.Wav" both
    // count as sound.
    std::string extension = PathUtils::GetExtension(m_fileName);
    ToUpperCase(extension);
    return extension == "WAV";
  }
  // A deep record already holds the count. The library is asked only when the deep read failed and
  // rec is still the shallow record.
  if (rec->infoRead) return rec->soundCount != 0;
  int16_t count = 0;
  return KIVCountSounds(prefs, rec.get(), &count) == 0 && count != 0;
}

// Writes width and height only on success; on false the caller's values are untouched.
bool CCachedImage::GetMaxRenderImageSize(KIVPrefs* prefs, bool draft, int32_t* width, int32_t* height) {
  SKImageInfoPtr rec;
  if (!width || !height || !DeepWithoutRefresh(*this, prefs, rec)) return false;
  int32_t w = 0, h = 0;
  if (KIVGetRenderedSize(prefs, rec.get(), false, false, draft, &w, &h) != 0) return false;
  // One zero side discards both, so the pair never mixes two sources: a rendered size of 0 x 3000
  // becomes the record's own width and height.
  if (w == 0 || h == 0) {
    w = rec->imageWidth;
    h = rec->imageHeight;
  }
  *width = w;
  *height = h;
  return true;
}

// Asks the item's own file first and its companion only when that says no or fails. ExtractPreview
// picks its source in the same order, so the two must be changed together.
bool CCachedImage::CanExtractPreview(KIVPrefs* prefs) {
  SKImageInfoPtr rec;
  if (!DeepWithoutRefresh(*this, prefs, rec)) return false;
  bool can = false;
  if (CCachedImageGetServices().CanExtractPreview(prefs, rec.get(), &can) == 0 && can) return true;
  SKImageInfoPtr companion;
  if (!m_companion || !DeepWithoutRefresh(*m_companion, prefs, companion)) return false;
  // The first call may have left true here along with a failure status.
  can = false;
  return CCachedImageGetServices().CanExtractPreview(prefs, companion.get(), &can) == 0 && can;
}

// The new file is named after this item even when the preview comes out of the companion:
// "IMG_1.CR2" gives "IMG_1.jpg", or a numbered or lettered form of it when that name is taken.
bool CCachedImage::ExtractPreview(KIVPrefs* prefs, const std::string& destinationFolder, bool copyIPTCAndXMP,
                                  bool embedICC, bool preserveImagePrefs, bool preserveEXIF) {
  SKImageInfoPtr rec;
  if (!DeepWithoutRefresh(*this, prefs, rec)) return false;
  // The text "SRC" stands for the folder the item's file is in.
  const std::string folder = destinationFolder == "SRC" ? rec->GetFolderPath() : destinationFolder;
  if (!CanExtractPreview(prefs)) return false;
  std::string name = PathUtils::RemoveExtension(rec->GetFileName()) +
                     (GetFileHandlingSettings().useUppercaseExtensions ? ".JPG" : ".jpg");
  CCachedImageServices& services = CCachedImageGetServices();
  // The call may change name in place, so the target path has to be put together after it.
  if (!services.GetUniqueName(folder, name)) return false;
  const std::string target = PathUtils::AppendPathComponent(folder, name);
  bool can = false;
  KIVImageInfoRec* source = nullptr;
  SKImageInfoPtr companion;
  // The companion's answer is not asked for again: CanExtractPreview was true above, so when the
  // own file says no here, it was the companion that said yes.
  if (services.CanExtractPreview(prefs, rec.get(), &can) == 0 && can)
    source = rec.get();
  else if (m_companion && DeepWithoutRefresh(*m_companion, prefs, companion))
    source = companion.get();
  if (!source) return false;
  return services.ExtractPreview(prefs, source, target, copyIPTCAndXMP, embedICC, preserveImagePrefs,
                                 preserveEXIF) == 0;
}

// ---- Bitmaps ----

SKCache::RenderSpec CCachedImage::MakeRenderSpec(KIVPrefs* prefs, int32_t size, KIVImageInfoRec* rec,
                                                 bool colorManage, bool sharpen, uint32_t displayProfileID,
                                                 uint8_t hints) {
  return MakeRenderSpecFor(GetPathKey(), prefs, size, rec, colorManage, sharpen, displayProfileID, hints);
}

// Gathers what tells one rendering of a photo from another. Because the path key is passed in, a
// spec can be made without an item at hand.
SKCache::RenderSpec CCachedImage::MakeRenderSpecFor(const string_key& pathKey, KIVPrefs* prefs, int32_t size,
                                                    KIVImageInfoRec* rec, bool colorManage, bool sharpen,
                                                    uint32_t displayProfileID, uint8_t hints) {
  SKCache::RenderSpec renderSpec;
  // With colour management off the library is not asked at all. When it is asked and fails, the
  // spec is still made, with its profile id left as constructed.
  if (colorManage && rec) {
    std::string id;
    if (CCachedImageGetServices().GetSourceProfileID(prefs, rec, id, rec->infoRead) == 0) renderSpec.sourceProfileID = id;
  }
  renderSpec.pathKey = pathKey;
  renderSpec.size = size;
  // Rotation is taken only from a deep-read record. Until then it is 0, so the spec of a rotated
  // photo changes once its record has been read.
  renderSpec.rotation = (rec && rec->infoRead) ? static_cast<int8_t>(rec->rotation) : 0;
  renderSpec.sharpen = sharpen;
  renderSpec.displayProfileID = displayProfileID;
  renderSpec.hints = hints;
  return renderSpec;
}

// True means the records are deep and the caller may ask the cache for the bitmap. False means it
// returns what is in bitmap: an error tile, or nothing while the records are still to be read. The
// caller's hints are changed in place.
bool CCachedImage::PrepareBitmapRequest(const SKCache::ItemRef& item, int32_t errorTileSize, uint8_t& hints,
                                        SKImageInfoPtr& rec, KIVBitmapBasePtr& bitmap,
                                        const SKCache::ThumbnailAsk& afterInfo) {
  if (PathUtils::IsMacAliasURL(m_folderPath.str())) hints |= SKCacheHints::kRemote;
  // The results are not tested here; a record that stays null is treated below as not known yet.
  GetShallowImageInfoPtr(rec, false, false);
  SKImageInfoPtr companion;
  if (m_companion) m_companion->GetShallowImageInfoPtr(companion, false, false);

  SKCache* cache = ExistingCache();
  // Only a record without its deep part is looked up; 0 means no failure is known.
  int failed = cache && rec && !rec->infoRead ? cache->FailedImageInfoStatus(GetPathKey(), rec.get()) : 0;
  if (cache && !(hints & SKCacheHints::kCacheOnly)) {
    const uint8_t infoHints = hints | SKCacheHints::kImageInfo;
    // The thumbnail may follow straight on the record read only for a local item without a
    // companion. With a companion, both records must be deep first.
    const bool single = !m_companion && !(hints & SKCacheHints::kRemote);
    // A typed record whose read is known to have failed is not requested again, or each repaint
    // would queue the same failing read.
    if (!rec || KIVIsUntypedImage(rec.get()) || (!rec->infoRead && failed == 0)) {
      cache->RequestImageInfo(GetPathKey(), item, infoHints, false, single ? afterInfo : SKCache::ThumbnailAsk());
      // A kept error tile is answered by the request itself.
      if (rec && !rec->infoRead) failed = cache->FailedImageInfoStatus(GetPathKey(), rec.get());
    }
    if (m_companion && (!companion || KIVIsUntypedImage(companion.get()) || !companion->infoRead))
      cache->RequestImageInfo(m_companion->GetPathKey(), item, infoHints, false);
  }

  bool ready = false;
  if (failed != 0) {
    // The file could not be read (a refused or stopped raw decode, a cut file): the
    // failed read leaves the record untyped, but its own status says more.
    bitmap = KIVBitmapBasePtr(KIVMacCreateErrorBitmap(failed, errorTileSize));
  } else if (rec && KIVIsUntypedImage(rec.get())) {
    bitmap = KIVBitmapBasePtr(KIVMacCreateErrorBitmap(kKIVUnsupportedVariant, errorTileSize));
  } else if (rec) {
    // With a companion both records must be deep; one of the two is not enough.
    ready = rec->infoRead && !(m_companion && (!companion || !companion->infoRead));
  }
  if (!ready && (hints & SKCacheHints::kCacheOnly)) AppUtils::RequestCacheHousekeeping();
  return ready;
}

KIVBitmapBasePtr CCachedImage::GetThumbnailBitmap(KIVPrefs* prefs, int32_t size, const SKCache::ItemRef& item,
                                                  uint8_t hints, uint32_t displayProfileID) {
  SKImageInfoPtr rec;
  KIVBitmapBasePtr bitmap;
  // Both settings are read once, so the request that follows the record read and the spec made
  // below agree.
  const bool colorManage = GetColorManagementSettings().colorManageThumbsForDisplay;
  const bool sharpen = GetContactSheetSettings().sharpenThumbsForDisplay;
  // Settings a viewer owns may be gone by the time a worker reads the record.
  SKCache::ThumbnailAsk afterInfo;
  SKCache* existing = ExistingCache();
  // Compared by address: only the global settings or the cache's own qualify. For others afterInfo
  // stays empty and no thumbnail is tied to the record read.
  if (prefs == &KIVPrefs::GetGlobalKIVPrefs() || (existing && prefs == &existing->GetKIVPrefs()))
    afterInfo = {size, colorManage, sharpen, displayProfileID, hints};
  if (!PrepareBitmapRequest(item, size, hints, rec, bitmap, afterInfo)) return bitmap;
  // Ready records do not imply a cache, since the preparation also works without one.
  SKCache* cache = ExistingCache();
  if (!cache) return {};
  const SKCache::RenderSpec renderSpec =
      MakeRenderSpec(prefs, size, rec.get(), colorManage, sharpen, displayProfileID, hints);
  return cache->GetBitmap(renderSpec, 0, MakeFInfo(rec.get()), item);
}

KIVBitmapBasePtr CCachedImage::GetPreviewBitmap(KIVPrefs* prefs, int32_t size, const SKCache::ItemRef& item,
                                                uint8_t hints, uint32_t displayProfileID, bool highQuality) {
  SKImageInfoPtr rec;
  KIVBitmapBasePtr bitmap;
  if (!PrepareBitmapRequest(item, kPreviewErrorTileSize, hints, rec, bitmap)) return bitmap;
  SKCache* cache = ExistingCache();
  if (!cache) return {};
  bool canPreview = false;
  if (KIVCanPreview(prefs, rec.get(), &canPreview) != 0) canPreview = false;
  // Must come before the spec is made, because the spec carries the hints.
  if (highQuality && CanRenderRaw(prefs)) hints |= SKCacheHints::kHighQuality;
  const SKCache::RenderSpec renderSpec =
      MakeRenderSpec(prefs, size, rec.get(), GetColorManagementSettings().colorManagePreviewsForDisplay,
                     GetPreviewSettings().sharpenPreviewsForDisplay, displayProfileID, hints);
  // An image the library cannot preview, or fails to answer for, is asked for as kind 0, the kind
  // GetThumbnailBitmap uses.
  return cache->GetBitmap(renderSpec, canPreview ? 1 : 0, MakeFInfo(rec.get()), item);
}

// Asks about the disk only and queues no record read. Without a cache or a record the answer is
// false.
bool CCachedImage::HasDiskCachedThumbnail(KIVPrefs* prefs, int32_t size) {
  SKImageInfoPtr rec;
  SKCache* cache = ExistingCache();
  if (!cache || !GetShallowImageInfoPtr(rec, false, false)) return false;
  // Colour management, sharpening and hints are all off here, so the answer does not depend on
  // those settings.
  const SKCache::RenderSpec renderSpec = MakeRenderSpec(prefs, size, rec.get(), false, false, 0, 0);
  return cache->IsInDiskCache(renderSpec, 0, MakeFInfo(rec.get()));
}
