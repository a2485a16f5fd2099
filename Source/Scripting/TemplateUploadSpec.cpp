/*
 * Turns the settings hash a template's dialog returned into the two upload records, and keeps one
 * such hash for a later repeat. ReadUploadSettings reads the choice texts into locals, maps them
 * to small numbers, fills info and then fills options from the same locals, so the two records
 * agree. Some unknown choices throw through Unknown, while others fall back to a default number.
 * gLast is the only changing state kept between calls: Set replaces it whole, and ForTemplate
 * hands out shared ownership of it.
 */
#include "Scripting/TemplateUploadSpec.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Scripting/RubyException.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"
#include "Upload/FTPAsDialog.h"
#include "Upload/FTPStructs.h"

namespace {

// The unsigned char parameter keeps bytes above 127 from reaching toupper as negative numbers,
// which is undefined.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

bool Bool(const RubyQueryParam& settings, const char* key) { return settings.fetch(key).to_bool(); }
int64_t Int(const RubyQueryParam& settings, const char* key) { return settings.fetch(key).to_int64(); }

// Never returns, which lets ProcessingType end on a call to it without a return value.
[[noreturn]] void Unknown(const std::string& templateName, const char* key, const std::string& value) {
  throw DynQueryException("kickoff_upload(" + templateName + "): Unknown " + key + " " + value + ".");
}

// One-byte settings are clamped first: a narrowed 300 would become 44.
uint8_t ClampedByte(int64_t value, int64_t high) { return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, high)); }

// The position in the table is the number stored in both records, so the order must stay:
// "save_as_tiff" gives 3. The match is exact, including case.
int ProcessingType(const std::string& name, const std::string& text) {
  static const char* const kNames[] = {"originals",
                                       "save_as_jpeg",
                                       "originals_jpeg_tiff_only",
                                       "save_as_tiff",
                                       "originals_gif_jpeg_only",
                                       "originals_gif_jpeg_png_only",
                                       "originals_jpeg_only",
                                       "originals_gif_jpeg_png_tiff_only"};
  // The bound repeats the table's length; a ninth name would be refused until it is raised too.
  for (int i = 0; i < 8; ++i)
    if (text == kNames[i]) return i;
  Unknown(name, "upload_processing_type", text);
}

// Null until the first Set and again after Clear. The spec is const and gets replaced, not edited,
// so a caller still holding an older one is unaffected.
std::shared_ptr<const TemplateUploadSpec> gLast;

}  // namespace

UploadSettingsPrefs UploadSettingsPrefs::Current() {
  UploadSettingsPrefs prefs;
  // Without a preferences object the struct's own defaults, both true, stand.
  if (CPreferences* p = CPreferences::GetPreferences()) {
    prefs.uppercaseExtensions = StoredFileHandlingSetting(p, &FileHandlingSettings::useUppercaseExtensions);
    prefs.pixelsPerInch = StoredFileHandlingSetting(p, &FileHandlingSettings::pixelsPerInch);
  }
  return prefs;
}

std::string UploadSettingText(const RubyQueryParam& settings, const std::string& key) {
  const RubyQueryParam& value = settings.fetch(key);
  switch (value.tag()) {
    case RubyQueryParam::DT_STRING:
      return value.getstr();
    case RubyQueryParam::DT_INT64:
      return std::to_string(value.int_value());
    case RubyQueryParam::DT_DOUBLE: {
      char text[40];
      // Six significant digits without trailing zeros: 2.50 becomes "2.5", and 1234567.0 becomes
      // "1.23457e+06".
      std::snprintf(text, sizeof text, "%g", value.double_value());
      return text;
    }
    case RubyQueryParam::DT_BOOL:
      return value.bool_value() ? "true" : "false";
    default:
      return std::string();
  }
}

// The processing type and folder kind are checked before info is touched, but scale_type only
// midway, so a throw there leaves info partly filled. options is written last, after these checks
// have passed.
void ReadUploadSettings(const RubyQueryParam& settings, bool isFTP, const UploadSettingsPrefs& prefs, FTPAsInfo& info,
                    FTPAsOptions& options) {
  auto text = [&settings](const char* key) { return UploadSettingText(settings, key); };
  const std::string name = text("__template_name__");

  FTPConnectionInfo connection;
  connection.m_name.clear();
  connection.m_extra.clear();
  if (isFTP) {
    connection.m_kind = 0;
    connection.m_host = text("ftp_server");
    connection.m_port = text("ftp_port");
    connection.m_user = text("ftp_username");
    connection.m_password = text("ftp_password");
    connection.m_anonymous = Bool(settings, "ftp_anonymous");
    connection.m_passive = Bool(settings, "ftp_passive");
    connection.m_upload_path = text("ftp_upload_path");
    const std::string style = text("ftp_copy_options");
    // An unrecognised style is no error here; it counts as 0.
    connection.m_destination_style = style == "dest_with_dated_folder"            ? 1
                                     : style == "dest_with_name"                  ? 2
                                     : style == "dest_with_dated_folder_and_name" ? 3
                                                                                  : 0;
    connection.m_destination_folder_name = text("ftp_dest_folder_name");
  } else {
    connection.m_kind = 1;
    // Outside FTP the host field carries the upload queue key, and the user and password keep what
    // the record was constructed with.
    connection.m_host = text("upload_queue_key");
    connection.m_port = "0";
    connection.m_anonymous = false;
    connection.m_passive = false;
    connection.m_upload_path = text("upload_path");
  }

  const int processing = ProcessingType(name, text("upload_processing_type"));
  const bool asTiff = Upper(text("send_incompatible_originals_as")) == "TIFF";
  const bool doRename = Bool(settings, "do_rename");
  const bool stationery = Bool(settings, "apply_stationery_pad");
  const bool sendWav = Bool(settings, "send_wav_files");
  const bool saveTransmitted = Bool(settings, "save_transmitted_photos");

  // Read for every upload, whether or not transmitted photos are kept.
  const std::string folderKind = text("save_photos_subdir_type");
  // An unknown kind throws even when saveTransmitted is false.
  int saveKind = 0;
  if (folderKind == "subdir")
    saveKind = 0;
  else if (folderKind == "specific")
    saveKind = 1;
  else
    Unknown(name, "save_photos_subdir_type", folderKind);

  const std::string rawJpeg = Upper(text("combined_raw_jpeg_upload_setting"));
  // Any text but these two, an empty one included, gives 1.
  const int rawJpegSetting = rawJpeg == "RAW+JPEG" ? 0 : rawJpeg == "RAW" ? 2 : 1;
  const bool jpegIsSource = Upper(text("raw_jpeg_render_source")) != "RAW";
  const int resolution = static_cast<int>(Int(settings, "imgproc_resolution"));

  int ifExists = 0;
  if (isFTP) {
    const std::string style = text("ftp_file_exists_replace_style");
    // An unrecognised text gives 1 for FTP; other uploads keep the 0 set above.
    ifExists = style == "replace_remote" ? 0 : style == "rename_remote" ? 2 : style == "skip_if_remote" ? 3 : 1;
  }
  const std::string renameText = text("rename_string");

  // Limited to 0 through 2, so 5 becomes 2 and -1 becomes 0.
  info.m_max_concurrent_uploads = ClampedByte(Int(settings, "max_concurrent_uploads"), 2);
  // For FTP the field keeps whatever info already held.
  if (!isFTP) info.m_spec_marshal = text("__settings_marshal__");
  info.m_display_name = text("upload_display_name");
  info.m_log_path = text("__upload_log_path__");
  info.m_log_type = text("log_upload_type");
  info.m_log_account = text("log_upload_acct");
  info.m_processing_type = static_cast<uint8_t>(processing);
  info.m_incompatible_as_tiff = asTiff;
  info.m_jpeg_quality = ClampedByte(Int(settings, "jpeg_quality"), 100);
  info.m_jpeg_max_file_size = static_cast<int32_t>(Int(settings, "jpeg_max_file_size"));
  info.m_subsample_chroma = Bool(settings, "subsample_chroma");
  info.m_apply_crop = Bool(settings, "apply_crop");
  info.m_do_watermark = Bool(settings, "do_watermark");
  info.m_watermark_settings = text("watermark_settings");
  info.m_convert_to_srgb = Bool(settings, "convert_to_sRGB");
  info.m_sharpen = Bool(settings, "sharpen");
  info.m_use_raw_previews = Bool(settings, "use_raw_previews");
  info.m_resolution = resolution;
  // The script's flag says pixels and the record's says inches, hence the inversion. The box
  // branch below reads the result, so this must be set first.
  info.m_units_are_inches = Bool(settings, "scale_units_are_pixels") ? 0 : 1;

  const std::string scale = text("scale_type");
  if (scale == "none") {
    info.m_scale_type = 0;
  } else if (scale == "box") {
    info.m_scale_type = 1;
    const double box = settings.fetch("scale_box_size").to_double();
    if (info.m_units_are_inches) {
      info.m_box_inches = box;
      // At a resolution of 300, a box of 2.5 inches gives 750 pixels; a fraction of a pixel is
      // dropped.
      info.m_box_pixels = static_cast<int32_t>(resolution * box);
    } else {
      info.m_box_pixels = static_cast<int32_t>(box);
      info.m_box_inches = resolution != 0 ? static_cast<double>(info.m_box_pixels / resolution) : 0.0;
    }
  } else if (scale == "percent") {
    info.m_scale_type = 2;
    info.m_scale_percent = static_cast<int32_t>(Int(settings, "scale_percent"));
  } else if (scale == "rect") {
    info.m_scale_type = 3;
    info.m_scale_width = static_cast<int32_t>(Int(settings, "scale_width"));
    info.m_scale_height = static_cast<int32_t>(Int(settings, "scale_height"));
  } else {
    Unknown(name, "scale_type", scale);
  }

  info.m_apply_stationery_pad = stationery;
  info.m_preserve_exif = Bool(settings, "preserve_exif");
  info.m_save_transmitted = saveTransmitted;
  info.m_pixels_per_inch = prefs.pixelsPerInch;
  info.m_rename_text = renameText;
  info.m_connection = connection;
  info.m_upload_path = connection.m_upload_path;

  options.m_processing_type = processing;
  options.m_incompatible_as_tiff = asTiff;
  options.m_do_rename = doRename;
  options.m_apply_stationery_pad = stationery;
  options.m_uppercase_extensions = prefs.uppercaseExtensions;
  options.m_send_wav_files = sendWav;
  options.m_save_transmitted = saveTransmitted;
  options.m_pixels_per_inch = prefs.pixelsPerInch;
  options.m_save_folder_kind = saveKind;
  options.m_save_subfolder = text("save_photos_subdir");
  options.m_specific_folder = text("save_photos_specific_dir");
  options.m_raw_jpeg_setting = rawJpegSetting;
  options.m_jpeg_is_render_source = jpegIsSource;
  options.m_if_exists_style = ifExists;
  options.m_resolution = resolution;
  options.m_rename_text = renameText;
  // The settings name no files, so the list and the record pointer are reset in case options was
  // used before.
  options.m_files.clear();
  options.m_stationery_record = nullptr;
}

namespace LastUploadSettings {

// Copies the settings into a new object before replacing the old one, so an exception during the
// copy leaves the earlier upload remembered.
void Set(const RubyQueryParam& settings, bool isFTP) {
  auto last = std::make_shared<TemplateUploadSpec>();
  last->settings = settings;
  last->isFTP = isFTP;
  gLast = std::move(last);
}

void Clear() { gLast.reset(); }

std::shared_ptr<const TemplateUploadSpec> ForTemplate(const std::string& templateName) {
  if (!gLast) return nullptr;
  // An empty name matches whichever template was last; otherwise the names must be equal,
  // including case. The returned pointer keeps the spec alive through a later Set or Clear.
  if (templateName.empty() || UploadSettingText(gLast->settings, "__template_name__") == templateName) return gLast;
  return nullptr;
}

}  // namespace LastUploadSettings
