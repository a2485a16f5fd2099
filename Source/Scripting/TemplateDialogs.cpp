/*
 * Answers the questions that the Ruby upload dialog, account editor and web-gallery templates ask
 * of the program. Each HandleRubyQuery takes the query's name from the first parameter, appends
 * its answers to results and returns true, or returns false for a name it does not know; true with
 * no results reaches the script as nil. The dialogs share a base that maps the script's image
 * numbers to document cells and keeps the sequence values for variable expansion: set_vars fills
 * them, expand_vars uses them. The remaining functions do the heavier work behind single queries,
 * such as queueing an upload or writing a scaled JPEG.
 */
#include "Scripting/TemplateDialogs.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "Cache/CCachedImage.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppFolders.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/CColorManagement.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVCrops.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Kernels/KIVSharpen.h"
#include "Metadata/IPTCRec.h"
#include "Output/JPEGSizingThread.h"
#include "Output/Watermarker.h"
#include "Scripting/DynDialogQueries.h"
#include "Scripting/RubyException.h"
#include "Scripting/TemplateUploadSpec.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/SettingsStore.h"
#include "Upload/FTPAsDialog.h"
#include "Upload/FTPImageProcessing.h"
#include "Upload/FTPStructs.h"
#include "Variables/ExpandVariables.h"

namespace {

// Owns an IPTC record for one scope, so that early returns and exceptions also dispose of it. A
// null record is allowed.
struct RecordHolder {
  IPTCRec* rec = nullptr;
  ~RecordHolder() {
    if (rec) IPTCDisposeRecord(&rec);
  }
};

// The format must hold one %s and then one %d, in that order. Text past 511 bytes is cut.
std::string Format(const char* format, const std::string& query, int64_t index) {
  char text[512];
  std::snprintf(text, sizeof text, format, query.c_str(), static_cast<int>(index));
  return text;
}

// Reads the first parameter unchecked, so callers test for an empty list beforehand.
const std::string& Name(const std::vector<RubyQueryParam>& params) { return params[0].getstr(); }
const RubyQueryParam& Arg(const std::vector<RubyQueryParam>& params, size_t i) {
  return i < params.size() ? params[i] : RubyQueryParam::Nil();
}

// Halves go away from zero: 2.5 gives 3, where a plain cast would give 2.
int Round(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

// ---- the photo queries ----

TemplatePhotoQueries::TemplatePhotoQueries(SettingsStore& store, CSKDoc* document, std::vector<uint32_t> cells)
    : m_store(store), m_document(document), m_cells(std::move(cells)) {
  // This object works on its own sequence, so set_vars does not change the global one.
  CSequence::CopyGlobalSequence(&m_sequence, 0);
}

// Scripts count images from 1. With three cells, 1 to 3 are accepted, while 0, 4 and negative
// numbers throw. The size is made signed for the comparison, because a negative index turned
// unsigned would look huge. The query's name serves the message alone.
uint32_t TemplatePhotoQueries::GetDocumentCell(int64_t index, const std::string& query) const {
  if (index < 1 || index > static_cast<int64_t>(m_cells.size()))
    throw DynQueryException(Format("%s: Can't get document cell for image index %d - out of range.", query, index));
  return m_cells[static_cast<size_t>(index - 1)];
}

// Expands the variables in text for one photo, using its image info, its IPTC record and the
// sequence values from SetVars. A bad index throws, but a photo without image info is logged and
// gives an empty text.
std::string TemplatePhotoQueries::ExpandVars(const std::string& query, const std::string& text, int64_t index,
                                             bool refreshSequence) {
  const uint32_t cell = GetDocumentCell(index, query);
  KIVPrefs& prefs = KIVPrefs::Of(m_store);
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(&prefs, m_document, cell, info);
  if (!info) {
    SKLog("%s: NULL KIVImageInfoPtr for image index %d, document cell %ld, named \"%s\".", query.c_str(),
          static_cast<int>(index), static_cast<long>(cell), SKDoc_ItemName(m_document, cell).c_str());
    return std::string();
  }
  // The upload dialog asks for this refresh, the gallery export does not. If set_vars stored index
  // 3 of 10, these two survive the refresh along with the page and folder.
  if (refreshSequence) {
    // The number comes from the global sequence; what set_vars stored stays.
    CSequence fresh = m_sequence;
    CSequence::CopyGlobalSequence(&fresh, 0);
    fresh.page = m_sequence.page;
    fresh.index = m_sequence.index;
    fresh.total = m_sequence.total;
    fresh.folderPath = m_sequence.folderPath;
    m_sequence = fresh;
  }
  RecordHolder record;
  record.rec = IPTCNewRecord();
  if (record.rec) SKDoc_LoadMainItemIntoIPTCRec(&prefs, m_document, cell, record.rec);
  // The expansion rewrites its last argument, so it gets a copy and the caller's text stays as it
  // was.
  std::string expanded = text;
  ExpandVariablesForImage(&prefs, &m_sequence, info.get(), record.rec, false, false, false, false, nullptr, false,
                          expanded);
  return expanded;
}

// Stores what later ExpandVars calls need. The cell is looked up first, so a bad index throws
// before the sequence changes. A missing page_num reads as 0, and a photo without image info
// leaves the folder path as it was.
void TemplatePhotoQueries::SetVars(int64_t index, const RubyQueryParam& values) {
  const uint32_t cell = GetDocumentCell(index, "set_vars");
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(&KIVPrefs::Of(m_store), m_document, cell, info);
  if (info) CSequence::SetFolderPath(&m_sequence, info->GetFolderPath());
  CSequence::SetPage(&m_sequence, static_cast<uint16_t>(values.fetch("page_num").to_int()));
  // Takes the script's position, counted from 1, and not the document cell, so that it fits the
  // total set next: image 2 of 5 even when the cell is 40.
  CSequence::SetIndex(&m_sequence, static_cast<uint32_t>(index));
  CSequence::SetTotal(&m_sequence, static_cast<uint32_t>(m_cells.size()));
}

// ---- the upload dialog ----

namespace {

// The queries both the upload dialog and the account editor answer alike.
bool TemplateCommonQuery(const std::string& name, const std::string& templateName,
                         std::vector<RubyQueryParam>& results) {
  // Without a preselected template the query still counts as answered, and the script reads nil.
  if (name == "initial_selected_template_name") {
    if (!templateName.empty()) results.emplace_back(templateName);
    return true;
  }
  return AnswerUploadTemplateFolderQuery(name, results);
}
}  // namespace

// Returns false with results untouched when the name is not one of its own, so that a caller can
// go on to its own queries.
bool AnswerUploadTemplateFolderQuery(const std::string& name, std::vector<RubyQueryParam>& results) {
  if (name == "get_template_search_paths") {
    AppendTwoStringResults(TemplateFileUploadDialog::UserTemplateFolder(),
                           TemplateFileUploadDialog::BuiltinTemplateFolder(), results);
  } else if (name == "read_legacy_ftp_conn_settings") {
    results.emplace_back(ReadLegacyConnectionSettings("FTPConnSettingsDat"));
  } else if (name == "read_legacy_pshelter_conn_settings") {
    results.emplace_back(ReadLegacyConnectionSettings("PShelterConnSettingsDat"));
  } else {
    return false;
  }
  return true;
}


// Asks for the length first, with a null buffer, and then for the bytes. The second call may
// change the length, hence the resize. Missing preferences, a missing key and empty data all give
// an empty string.
std::string ReadLegacyConnectionSettings(const std::string& key) {
  CPreferences* p = CPreferences::GetPreferences();
  if (!p) return std::string();
  size_t length = 0;
  if (!p->GetBinaryData(key, nullptr, length) || length == 0) return std::string();
  std::string bytes(length, '\0');
  if (!p->GetBinaryData(key, bytes.data(), length)) return std::string();
  bytes.resize(length);
  return RevealLegacyConnectionSetting(bytes);
}

// The editor knows just the shared queries. Its m_templateName is the name the script gave to
// run_connection_settings_dialog.
bool TemplateConnectionSettingsDialog::HandleRubyQuery(const std::vector<RubyQueryParam>& params,
                                                       std::vector<RubyQueryParam>& results) {
  if (params.empty()) return false;
  return TemplateCommonQuery(Name(params), m_templateName, results);
}

TemplateFileUploadDialog::TemplateFileUploadDialog(SettingsStore& store, CSKDoc* document, std::vector<uint32_t> cells,
                                                   std::string templateName, bool configureOnly, WindowHandle* parent,
                                                   ConnectionSettingsRunner connectionSettings)
    : TemplatePhotoQueries(store, document, std::move(cells)),
      m_templateName(std::move(templateName)),
      m_configureOnly(configureOnly),
      m_parent(parent),
      m_connectionSettings(connectionSettings) {}

// m_sizing exists only after a size estimate got as far as being requested, hence the test. The
// thread is stopped while the dialog's members still exist.
TemplateFileUploadDialog::~TemplateFileUploadDialog() {
  if (m_sizing) m_sizing->StopThread();
}

// Reduces the four scale types to a kind from 0 to 3 and one box length in pixels. "none" and
// "rect" start from the full size, "percent" from the cropped one. An unknown type throws and
// leaves both outputs as they were.
void UploadEstimateBox(const RubyQueryParam& settings, int32_t width, int32_t height, int32_t cropWidth,
                       int32_t cropHeight, int32_t& kind, int32_t& box) {
  const std::string scale = UploadSettingText(settings, "scale_type");
  const int64_t resolution = settings.fetch("imgproc_resolution").to_int64();
  if (scale == "none") {
    kind = 0;
    box = std::max(width, height);
  } else if (scale == "box") {
    kind = 1;
    const double size = settings.fetch("scale_box_size").to_double();
    // A size in pixels is used as it is. Other units are multiplied by the resolution and rounded:
    // 2.51 at 300 gives 753.
    box = settings.fetch("scale_units_are_pixels").to_bool() ? static_cast<int32_t>(size)
                                                          : static_cast<int32_t>(resolution * size + 0.5);
  } else if (scale == "percent") {
    kind = 2;
    const double p = settings.fetch("scale_percent").to_double() / 100.0;
    // The longer cropped side counts, with a floor of 32: 25 percent of 4000 x 3000 gives 1000,
    // while 1 percent of 2000 x 1000 would be 20 and becomes 32.
    box = std::max(32, static_cast<int32_t>(std::max(cropWidth * p, cropHeight * p)));
  } else if (scale == "rect") {
    kind = 3;
    int32_t w = 0, h = 0;
    FTPImageProcessing::FitRect(width, height, settings.fetch("scale_width").to_int(), settings.fetch("scale_height").to_int(),
                                w, h);
    box = std::max(32, std::max(w, h));
  } else {
    throw DynQueryException("background_compute_jpeg_size: Unknown scale_type " + scale + ".");
  }
}

// Starts an estimate and returns without its result; the script collects that later through
// fetch_computed_jpeg_size. A bad index, a cell without a cached image and an unknown scale type
// throw.
void TemplateFileUploadDialog::BackgroundComputeJPEGSize(int64_t index, const RubyQueryParam& settings) {
  uint32_t cell = GetDocumentCell(index, "background_compute_jpeg_size");
  KIVPrefs& prefs = KIVPrefs::Of(m_store);
  const bool rawSource = UploadSettingText(settings, "raw_jpeg_render_source") == "RAW";
  bool usePreviews = settings.fetch("use_raw_previews").to_bool();
  const bool applyCrop = settings.fetch("apply_crop").to_bool();
  CCachedImage* image = SKDoc_CachedImageAt(m_document, cell);
  if (!image) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: Failed to obtain CachedImage for document cell %lu.",
                  "background_compute_jpeg_size", static_cast<unsigned long>(cell));
    throw DynQueryException(text);
  }
  SKDocImageInfoPtr info;
  bool usedCompanion = false, cannotRender = usePreviews;
  // cannotRender goes in holding the script's preview choice and may come back changed. If it
  // comes back true, the next line turns previews on even when the script did not ask for them.
  SKDoc_GetRenderImageInfo(&prefs, m_document, cell, info, rawSource, &usedCompanion, &cannotRender);
  usePreviews = usePreviews || cannotRender;
  int32_t width = 0, height = 0;
  // With no usable size there is nothing to estimate, so no request is made and the script sees no
  // error.
  if (!image->GetMaxRenderImageSize(&prefs, usePreviews, &width, &height) || width <= 0 || height <= 0) return;
  int32_t cropWidth = width, cropHeight = height;
  KIVNormalizedCrop crop;
  if (applyCrop && SKDoc_ItemNormalizedCrop(&prefs, m_document, cell, &crop, false)) {
    // The crop's edges are fractions of the picture: a width of 6000 with left 0.25 and right 0.75
    // leaves 3000.
    cropWidth = static_cast<int32_t>(width * (crop.right - crop.left));
    cropHeight = static_cast<int32_t>(height * (crop.bottom - crop.top));
  }
  int32_t kind = 0, box = 0;
  UploadEstimateBox(settings, width, height, cropWidth, cropHeight, kind, box);
  // Made at the first request that gets this far, then reused for the dialog's lifetime.
  if (!m_sizing) m_sizing = std::make_unique<JPEGSizingThread>(m_document, KIVPrefs::Of(m_store));
  // Clamped while still 64 bits wide, so that a huge number cannot wrap into the range: 150
  // becomes 100. A missing value reads as 0.
  const int quality = static_cast<int>(std::clamp<int64_t>(settings.fetch("jpeg_quality").to_int64(), 0, 100));
  m_sizing->RequestSize(cell, applyCrop, kind, box, box, quality, settings.fetch("subsample_chroma").to_bool(),
                        rawSource ? -1 : 0, usePreviews ? 1 : 0);
}

std::string TemplateFileUploadDialog::UserTemplateFolder() {
  return StoredApplicationSetting(CPreferences::GetPreferences(), &ApplicationSettings::userUploadTemplatesPath);
}
std::string TemplateFileUploadDialog::BuiltinTemplateFolder() {
  return GetResourcesFolder() + "builtin_templates/upload";
}

// Reads the script's settings into an info and an options object and queues the given cells with
// them. It is handed all it needs, so it can run without an open dialog.
void TemplateFileUploadDialog::kickoff_upload(SettingsStore& store, const RubyQueryParam& settings, bool isFTP,
                                              WindowHandle* parent, CSKDoc* document,
                                              const std::vector<uint32_t>& cells) {
  auto info = std::make_shared<FTPAsInfo>();
  FTPAsOptions options;
  ReadUploadSettings(settings, isFTP, UploadSettingsPrefs::Current(), *info, options);
  // Turns false in one case: a stationery pad was asked for and could not be loaded. The files are
  // queued all the same, and the flag travels with them.
  info->m_stationery_loaded = true;
  if (info->m_apply_stationery_pad && !info->LoadStationeryPad(&KIVPrefs::Of(store))) info->m_stationery_loaded = false;
  CFTPAsDialog::PrepareAndQueueFiles(store, parent, document, cells, options, info);
}

// Tries the shared queries first, then the upload dialog's own. Arguments start at index 1, and a
// missing one reads as nil.
bool TemplateFileUploadDialog::HandleRubyQuery(const std::vector<RubyQueryParam>& params,
                                               std::vector<RubyQueryParam>& results) {
  if (params.empty()) return false;
  const std::string& name = Name(params);
  if (TemplateCommonQuery(name, m_templateName, results)) return true;
  if (name == "expand_vars") {
    results.emplace_back(ExpandVars(name, Arg(params, 1).getstr(), Arg(params, 2).to_int64(), true));
  } else if (name == "run_connection_settings_dialog") {
    // The owner lives for this one call, so the runner must be done with it when it returns.
    // Without a runner the query is answered with nil.
    TemplateConnectionSettingsDialog owner(Arg(params, 1).getstr());
    if (m_connectionSettings) m_connectionSettings(owner);
  } else if (name == "get_item_unique_id") {
    const uint32_t cell = GetDocumentCell(Arg(params, 1).to_int64(), name);
    results.emplace_back(static_cast<int64_t>(SKDoc_GetItemUniqueID(m_document, cell)));
  } else if (name == "num_upload_files") {
    results.emplace_back(static_cast<int64_t>(m_cells.size()));
  } else if (name == "set_vars") {
    SetVars(Arg(params, 1).to_int64(), Arg(params, 2));
  } else if (name == "kickoff_ftp_upload" || name == "kickoff_template_upload") {
    const bool isFTP = name == "kickoff_ftp_upload";
    // Replaced before the conversion: settings that fail fail the shortcut the same way.
    LastUploadSettings::Set(Arg(params, 1), isFTP);
    // Counted before the conversion, so a kickoff whose settings throw is counted too.
    ++m_kickoffs;
    kickoff_upload(m_store, Arg(params, 1), isFTP, m_parent, m_document, m_cells);
  } else if (name == "document_combines_raw_plus_jpeg?") {
    results.emplace_back(SKDoc_CombinesRawPlusJPEG(m_document));
  } else if (name == "is_configure_only?") {
    results.emplace_back(m_configureOnly);
  } else if (name == "get_upload_timeout_enabled") {
    // Read from the stored preferences at each query, so a value set through the matching set
    // query shows at once.
    results.emplace_back(
        StoredApplicationSetting(CPreferences::GetPreferences(), &ApplicationSettings::uploadStallWarningEnabled));
  } else if (name == "get_upload_timeout") {
    results.emplace_back(static_cast<int64_t>(
        StoredApplicationSetting(CPreferences::GetPreferences(), &ApplicationSettings::uploadStallWarningTimeout)));
  } else if (name == "get_allow_concurrent_uploads") {
    results.emplace_back(
        StoredApplicationSetting(CPreferences::GetPreferences(), &ApplicationSettings::uploadAllowConcurrentUploads));
  } else if (name == "set_upload_timeout_enabled" || name == "set_allow_concurrent_uploads") {
    // One branch serves two switches by choosing the member to store. Ruby's true and nonzero
    // numbers turn the switch on, nil and 0 turn it off.
    StoreApplicationSetting(CPreferences::GetPreferences(),
                            name == "set_upload_timeout_enabled" ? &ApplicationSettings::uploadStallWarningEnabled
                                                                 : &ApplicationSettings::uploadAllowConcurrentUploads,
                            Arg(params, 1).to_int() != 0);
  } else if (name == "set_upload_timeout") {
    StoreApplicationSetting(CPreferences::GetPreferences(), &ApplicationSettings::uploadStallWarningTimeout,
                            static_cast<int32_t>(Arg(params, 1).to_int()));
  } else if (name == "get_account_password") {
    std::string secret;
    // A failed lookup adds no result, so the script gets nil, which it can tell from a stored
    // empty password.
    if (DynDialogSecretLookup(Arg(params, 1).getstr(), Arg(params, 2).getstr(), secret)) results.emplace_back(secret);
  } else if (name == "set_account_password") {
    results.emplace_back(DynDialogSecretStore(Arg(params, 1).getstr(), Arg(params, 2).getstr(), Arg(params, 3).getstr()));
  } else if (name == "background_compute_jpeg_size") {
    BackgroundComputeJPEGSize(Arg(params, 1).to_int64(), Arg(params, 2));
  } else if (name == "fetch_computed_jpeg_size") {
    // The script sees three outcomes: a positive number is the size, 0 becomes false, and a
    // negative value gives nil. The start value of -1 makes nil the answer when no estimate has
    // been requested yet.
    int32_t size = -1;
    if (m_sizing) m_sizing->GetComputedSize(size);
    if (size > 0)
      results.emplace_back(static_cast<int64_t>(size));
    else if (size == 0)
      results.emplace_back(false);
  } else {
    return false;
  }
  return true;
}

// ---- the web-gallery export ----

TemplateHTMLExportDialog::TemplateHTMLExportDialog(SettingsStore& store, CSKDoc* document, std::vector<uint32_t> cells)
    : TemplatePhotoQueries(store, document, std::move(cells)) {}

// An empty exporter setting falls back to the path kept under the older setting.
std::string TemplateHTMLExportDialog::UserTemplateFolder() {
  CPreferences* p = CPreferences::GetPreferences();
  std::string folder = StoredApplicationSetting(p, &ApplicationSettings::exporterTemplatesPath);
  return folder.empty() ? StoredOldExporterTemplatesPath(p) : folder;
}
std::string TemplateHTMLExportDialog::BuiltinTemplateFolder() {
  return GetResourcesFolder() + "builtin_templates/export";
}

// A key missing from the hash reads as nil, so its switch is off; a missing jpeg_quality becomes
// 0, the low end of the clamp.
GalleryJPEGOptions GalleryJPEGOptions::FromHash(const RubyQueryParam& hash) {
  GalleryJPEGOptions o;
  o.watermarkSettings = UploadSettingText(hash, "watermark_settings");
  o.doWatermark = hash.fetch("do_watermark").to_bool();
  o.isThumbnail = hash.fetch("is_thumbnail").to_bool();
  o.preserveExif = hash.fetch("preserve_exif").to_bool();
  o.preserveIptc = hash.fetch("preserve_iptc").to_bool();
  o.applyCrop = hash.fetch("apply_crop").to_bool();
  o.sharpen = hash.fetch("sharpen_images").to_bool();
  o.convertToSRGB = hash.fetch("convert_to_srgb").to_bool();
  o.subsampleChroma = hash.fetch("subsample_chroma").to_bool();
  o.quality = static_cast<int>(std::clamp<int64_t>(hash.fetch("jpeg_quality").to_int64(), 0, 100));
  return o;
}

// Shrinks a size to fit the limits in the same proportions and does not enlarge. 6000 x 4000
// within 1024 x 768 would be 683 high at full width, which fits, so the result is 1024 x 683.
// Within 1024 x 600 that height is too much, so the height limit rules and gives 900 x 600. An
// empty size comes back unchanged.
void FitInside(int width, int height, int maxWidth, int maxHeight, int& outWidth, int& outHeight) {
  outWidth = width;
  outHeight = height;
  if (width <= 0 || height <= 0) return;
  if (maxWidth < width || maxHeight < height) {
    const int byWidth = Round(static_cast<double>(maxWidth) * height / width);
    if (maxHeight < byWidth) {
      outWidth = Round(static_cast<double>(maxHeight) * width / height);
      outHeight = maxHeight;
    } else {
      outWidth = maxWidth;
      outHeight = byWidth;
    }
  }
}

// Loads one photo, crops, turns and scales it, converts its colours, sharpens and watermarks it,
// and writes a JPEG to path. On failure it returns false and puts words for the user in reason.
// width and height are set once the scaling is done, so they count only when the result is true.
bool GenerateScaledJPEG(const KIVPrefs& base, CSKDoc* document, uint32_t cell, const std::string& path, int maxWidth,
                        int maxHeight, const GalleryJPEGOptions& options, int& width, int& height,
                        std::string* reason) {
  // Returns false, so a failing step can store its reason and leave in one statement. Callers may
  // pass a null reason.
  auto refuse = [reason](std::string why) {
    if (reason) *reason = std::move(why);
    return false;
  };
  // A copy takes the EXIF choice, so the caller's prefs keep their own.
  KIVPrefs prefs = base;
  prefs.preserveExif = options.preserveExif;
  SKDocImageInfoPtr info;
  bool usedCompanion = false, useRawPreview = true;
  SKDoc_GetRenderImageInfo(&prefs, document, cell, info, true, &usedCompanion, &useRawPreview);
  if (!info) {
    SKLog("GenerateScaledJPEG: no image information for document cell %lu", static_cast<unsigned long>(cell));
    return refuse("the program cannot read this file");
  }
  // Both own their objects and stand outside the try block, so they are freed on each way out of
  // the function.
  std::unique_ptr<KIVMacBitmap> bitmap;
  RecordHolder record;
  try {
    int status = kKIVOK;
    bitmap.reset(KIVMacLoadImage(&prefs, info.get(), useRawPreview, 0, &status));
    if (status != kKIVOK || !bitmap || bitmap->width <= 0 || bitmap->height <= 0) {
      SKLog("GenerateScaledJPEG: could not load '%s', error %d", info->GetFullPath().c_str(), status);
      // The status text is added only for a real error code; a bitmap that is missing or empty
      // despite a good status gets the plain sentence.
      return refuse(status != kKIVOK ? "the program cannot draw this photo: " + KIVStatusText(status)
                                     : std::string("the program cannot draw this photo"));
    }
    if (options.applyCrop) {
      bool hasCrop = false;
      KIVNormalizedCrop crop;
      // All three conditions must hold; otherwise the photo is exported whole, without an error.
      if (KIVHasNormalizedCrop(&prefs, info.get(), useRawPreview, &hasCrop) == kKIVOK && hasCrop &&
          KIVGetNormalizedCrop(&prefs, info.get(), &crop, useRawPreview) == kKIVOK)
        bitmap->Crop(crop, 0);
    }
    // The turn comes before the fitting, so that the limits apply to the picture as it will be
    // seen: 6000 x 4000 with one quarter turn is fitted as 4000 x 6000.
    if (info->rotation != 0) bitmap->Rotate(info->rotation);
    int w = 0, h = 0;
    FitInside(bitmap->width, bitmap->height, maxWidth, maxHeight, w, h);
    // Extreme shapes can round to nothing: 5000 x 2 within 100 x 100 gives a height of 0.04, so 0.
    // Limits of 0 end here too.
    if (w <= 0 || h <= 0) return refuse("the photo has no size to scale");
    if (w != bitmap->width || h != bitmap->height) bitmap->Scale(w, h, true);
    // Read back from the bitmap, so the script is told the size really written, whether or not
    // scaling was needed.
    width = bitmap->width;
    height = bitmap->height;

    // Changes only when the conversion was asked for and succeeded. A failed conversion does not
    // stop the export; the file is then saved with the start value.
    int16_t profile = -1;
    if (options.convertToSRGB && KIVConvertBitmapToSRGB(&prefs, bitmap, info.get())) profile = 2;
    // The record has two uses, the metadata in the file and the variables of the watermark. A
    // thumbnail without IPTC needs neither, so loading is skipped.
    if (options.preserveIptc || (options.doWatermark && !options.isThumbnail)) {
      record.rec = IPTCNewRecord();
      if (record.rec) SKDoc_LoadItemIntoIPTCRec(&prefs, document, cell, record.rec);
    }
    // Follows the scaling, which would soften the effect, and precedes the watermark, which is
    // therefore not sharpened.
    if (options.sharpen) {
      NORMUserParams params;
      params.SetSharpenParams(1, 200, 2);
      bitmap->Sharpen(params);
    }
    // Thumbnails never carry the watermark.
    if (options.doWatermark && !options.isThumbnail) {
      Watermarker watermark;
      watermark.LoadFromXMLString(options.watermarkSettings);
      CSequence sequence;
      // The watermark gets a sequence copied from the global one, not the values that set_vars
      // stored for the dialog.
      CSequence::CopyGlobalSequence(&sequence, 0);
      watermark.Render(bitmap.get(), info.get(), record.rec, &sequence);
    }
    ::unlink(path.c_str());
    KIVSaveBitmapArgs args;
    args.quality = options.quality;
    args.optionA = options.subsampleChroma;
    // A record loaded just for the watermark must not end up in the file, hence the second look at
    // the option.
    args.iptc = options.preserveIptc ? record.rec : nullptr;
    args.profileKind = profile;
    if (!bitmap->SaveAsFile(&prefs, info.get(), path.c_str(), kKIVJPEGType, args)) {
      SKLog("GenerateScaledJPEG: could not write '%s'", path.c_str());
      ::unlink(path.c_str());
      return refuse("its scaled copy could not be written to " + path);
    }
  } catch (const std::exception& e) {
    // Turns a C++ exception from the drawing steps into an ordinary refusal, so the caller has one
    // way of failing to handle.
    SKLog("GenerateScaledJPEG: %s", e.what());
    ::unlink(path.c_str());
    return refuse(std::string("the program cannot draw this photo: ") + e.what());
  }
  return true;
}

// Tries the quick way first, reading the size from the JPEG data, and falls back to the general
// image reader for other formats or a JPEG that gives no size. width and height are written only
// on success.
bool ReadImageFileDimensions(KIVPrefs* prefs, const std::string& path, int& width, int& height) {
  if (VTFILE* file = vtfopen(path.c_str(), "rb")) {
    uint16_t w = 0, h = 0;
    const int status = KIVBasicJPEGGetSize(file, 0, &w, &h);
    vtfclose(file);
    if (status == kKIVOK && w > 0 && h > 0) {
      width = w;
      height = h;
      return true;
    }
  }
  uint32_t type = kKIVUnknownType;
  KIVImageInfoRec* rec = nullptr;
  bool found = false;
  // The chain stops at the first failure, so later calls do not see an unknown type or a null
  // description.
  if (KIVGetType(prefs, path.c_str(), &type, false, true) == kKIVOK &&
      KIVGetDescription(prefs, path.c_str(), type, &rec) == kKIVOK && rec && KIVGetImageInfo(prefs, rec, 1) == kKIVOK &&
      rec->imageWidth > 0 && rec->imageHeight > 0) {
    width = rec->imageWidth;
    height = rec->imageHeight;
    found = true;
  }
  // Stands outside the condition because the description may have been opened before a later step
  // failed.
  if (rec) KIVCloseImage(&rec);
  return found;
}

// The table links a query's name to a file dialog: its type list as label and pattern pairs, its
// title and its key. HandleRubyQuery walks it, so another chooser needs just a new row.
const std::vector<GalleryFileChooser>& GalleryFileChoosers() {
  static const std::vector<GalleryFileChooser> choosers = {
      {"choose_image_file", "JPEG images (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF images (*.gif)|*.gif||", "Choose Image File",
       "{D456E129-518D-4EA3-B8B2-69DBE553D70F}"},
      {"choose_mp3_file", "MP3 audio (*.mp3)|*.mp3||", "Choose MP3 Audio File", "{CFC351FD-9E10-47BA-9391-08E1B34A315A}"},
      {"choose_swf_file", "SWF files (*.swf)|*.swf||", "Choose SWF File", "{BFAD13F7-4891-4630-8BDF-8376989CDF9A}"},
      {"choose_exe_file", "EXE files (*.exe)|*.exe||", "Choose an application", "{6B6AE00E-2B96-400B-8C9C-CF475F7200A3}"},
  };
  return choosers;
}

// Answers the gallery templates. Names that match no branch are looked up among the file choosers,
// and false comes back if they are not there either.
bool TemplateHTMLExportDialog::HandleRubyQuery(const std::vector<RubyQueryParam>& params,
                                               std::vector<RubyQueryParam>& results) {
  if (params.empty()) return false;
  const std::string& name = Name(params);
  if (name == "expand_vars") {
    // Passes false, so the sequence copied at construction serves the whole export, changed by
    // set_vars alone.
    results.emplace_back(ExpandVars(name, Arg(params, 1).getstr(), Arg(params, 2).to_int64(), false));
  } else if (name == "get_template_search_paths") {
    AppendTwoStringResults(UserTemplateFolder(), BuiltinTemplateFolder(), results);
  } else if (name == "calc_image_scaled_dimensions") {
    results.emplace_back(static_cast<int64_t>(Arg(params, 2).to_int64()));
    results.emplace_back(static_cast<int64_t>(Arg(params, 3).to_int64()));
  } else if (name == "num_export_images") {
    results.emplace_back(static_cast<int64_t>(m_cells.size()));
  } else if (name == "get_image_filename") {
    const int64_t index = Arg(params, 1).to_int64();
    const uint32_t cell = GetDocumentCell(index, name);
    SKDocImageInfoPtr info;
    SKDoc_ItemImageInfoPtr(&KIVPrefs::Of(m_store), m_document, cell, info);
    // Unlike expand_vars, which answers such a photo with empty text, this query throws.
    if (!info) {
      char text[256];
      std::snprintf(text, sizeof text, "%s: NULL KIVImageInfoPtr for image index %d, document cell %ld.", name.c_str(),
                    static_cast<int>(index), static_cast<long>(cell));
      throw DynQueryException(text);
    }
    results.emplace_back(info->GetFileName());
  } else if (name == "generate_scaled_jpeg") {
    const int64_t index = Arg(params, 1).to_int64();
    const uint32_t cell = GetDocumentCell(index, name);
    const std::string& path = Arg(params, 2).getstr();
    int width = 0, height = 0;
    // This first text is what the user reads for an empty path: the test below then stops before
    // GenerateScaledJPEG, which would otherwise supply its own reason.
    std::string reason = "no file to write the scaled copy to was given";
    if (path.empty() || !GenerateScaledJPEG(KIVPrefs::Of(m_store), m_document, cell, path, Arg(params, 3).to_int(),
                                            Arg(params, 4).to_int(), GalleryJPEGOptions::FromHash(Arg(params, 5)),
                                            width, height, &reason)) {
      // The words a user reads: the photo's name and why; the template decides whether to go on.
      std::string photo = m_document ? SKDoc_ItemName(m_document, cell) : std::string();
      // A photo without a name is called by its number in the export, such as "photo 3".
      if (photo.empty()) photo = "photo " + std::to_string(index);
      SKLog("%s: image index %d, document cell %ld, file %s: %s", name.c_str(), static_cast<int>(index),
            static_cast<long>(cell), path.c_str(), reason.c_str());
      throw DynQueryException(photo + ": " + reason);
    }
    results.emplace_back(static_cast<int64_t>(width));
    results.emplace_back(static_cast<int64_t>(height));
  } else if (name == "set_vars") {
    SetVars(Arg(params, 1).to_int64(), Arg(params, 2));
  } else if (name == "read_image_file_dimensions") {
    int width = 0, height = 0;
    // An unreadable file adds no results, so the script gets nil in place of a width and a height.
    if (ReadImageFileDimensions(&KIVPrefs::Of(m_store), Arg(params, 1).getstr(), width, height)) {
      results.emplace_back(static_cast<int64_t>(width));
      results.emplace_back(static_cast<int64_t>(height));
    }
  } else {
    for (const GalleryFileChooser& chooser : GalleryFileChoosers()) {
      if (name != chooser.query) continue;
      std::string chosen;
      // When no file is chosen, results stay empty and the query still returns true below: nil
      // means no choice, not an unknown query.
      if (DiskUtils::ChooseFile(Arg(params, 1).getstr(), chooser.typeList, chooser.title, chosen, chooser.key, false))
        results.emplace_back(chosen);
      return true;
    }
    return false;
  }
  return true;
}
