// The records that carry an upload from the upload dialog to the queues: one
// destination (FTPAsInfo with its FTPConnectionInfo), shared read-only by every file
// of the upload once it is handed on, and one file to send (FTPFile). Also RC4, with
// which the legacy stored connection settings were obscured.
//
// Passwords live in memory only: nothing here writes one to a setting or a log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class IPTCRec;
class KIVPrefs;

struct FTPConnectionInfo {
  // The one anonymous password: an e-mail-form text that names no real host.
  static constexpr char kAnonymousPassword[] = "anonymous@example.invalid";

  FTPConnectionInfo() = default;
  // The anonymous password when logging in anonymously, else m_password.
  std::string GetPassword() const;

  int32_t m_kind = -1;  // 0 FTP, 1 scripted template upload
  std::string m_name;
  std::string m_host;
  std::string m_port = "21";
  std::string m_user;
  std::string m_password;
  bool m_anonymous = false;
  bool m_passive = true;
  std::string m_upload_path;
  int32_t m_destination_style = 0;  // 0 path, 1 dated folder, 2 folder name, 3 both
  bool m_option_flag = false;
  std::string m_destination_folder_name;
  std::string m_extra = "000";
};

class FTPAsInfo {
 public:
  FTPAsInfo();
  virtual ~FTPAsInfo();
  FTPAsInfo(const FTPAsInfo&) = delete;
  FTPAsInfo& operator=(const FTPAsInfo&) = delete;

  // Reads the IPTC stationery pad with `prefs` into m_stationery_record (allocated
  // once, kept on failure); true at once when it is already there.
  bool LoadStationeryPad(KIVPrefs* prefs);

  IPTCRec* m_stationery_record = nullptr;
  uint8_t m_max_concurrent_uploads = 0;
  // 0 originals, 1 JPEG, 2 originals JPEG+TIFF, 3 TIFF, 4 originals GIF+JPEG,
  // 5 originals GIF+JPEG+PNG, 6 originals JPEG, 7 originals GIF+JPEG+PNG+TIFF.
  uint8_t m_processing_type = 0;
  bool m_incompatible_as_tiff = false;
  uint8_t m_jpeg_quality = 100;
  int32_t m_jpeg_max_file_size = 0;  // bytes; 0 no limit
  bool m_subsample_chroma = false;
  bool m_convert_to_srgb = false;
  bool m_sharpen = false;
  bool m_use_raw_previews = true;
  bool m_apply_crop = true;
  bool m_do_watermark = false;
  std::string m_watermark_settings;  // the watermark settings as XML text
  uint8_t m_scale_type = 0;          // 0 none, 1 box, 2 percent, 3 width and height
  int32_t m_box_pixels = 1024;
  double m_box_inches = 5.0;
  int32_t m_units_are_inches = 0;
  int32_t m_scale_percent = 100;
  int32_t m_scale_width = 0;
  int32_t m_scale_height = 0;
  int32_t m_resolution = 200;
  bool m_apply_stationery_pad = false;
  bool m_preserve_exif = true;
  bool m_save_transmitted = false;
  bool m_pixels_per_inch = true;
  std::string m_rename_text;
  FTPConnectionInfo m_connection;
  std::string m_upload_path;
  bool m_stationery_loaded = false;
  std::string m_display_name;
  std::string m_log_path;
  std::string m_log_type;
  std::string m_log_account;
  std::string m_spec_marshal;
  std::string m_sequence_prefix;
  int16_t m_sequence_width = 1;
};

class FTPFile {
 public:
  FTPFile(uint32_t itemID, int32_t sequenceNumber, std::string originalPath, std::string localPath,
          std::string saveFolder, std::string remoteName, std::string remoteFolder, std::string metadataText,
          std::shared_ptr<FTPAsInfo> destination, uint32_t ifExistsStyle, bool sendAsIs);
  FTPFile(const FTPFile&) = default;
  FTPFile& operator=(const FTPFile&) = default;
  virtual ~FTPFile() = default;

  // When the destination keeps transmitted files: copies the prepared file into the
  // expanded save folder under a unique form of the remote name. Reports nothing.
  void SaveBackup();

  uint32_t m_item_id;  // all bits set for attached files that are no photos
  int32_t m_sequence_number;
  std::string m_original_path;
  std::string m_local_path;
  std::string m_remote_name;
  std::string m_remote_folder;
  std::string m_metadata_text;
  std::string m_save_folder;
  std::string m_md5_digest;
  std::shared_ptr<FTPAsInfo> m_destination;
  uint32_t m_if_exists_style;  // 0 replace, 1 rename new, 2 rename remote, 3 skip
  bool m_send_as_is;
};

// RC4: the 256-byte permutation and the two indices.
struct RC4State {
  uint8_t s[256];
  uint8_t i = 0;
  uint8_t j = 0;
};
void RC4SetKey(const uint8_t* key, size_t length, RC4State& state);
// XORs every byte (NULs included) with the next keystream byte; a second call
// continues the keystream.
void RC4Crypt(std::string& text, RC4State& state);

// The clear text of a legacy stored connection setting (FTPConnSettingsDat,
// PShelterConnSettingsDat), obscured with the shipped key. New settings are never
// written this way: passwords belong in the desktop's secret store.
std::string RevealLegacyConnectionSetting(const std::string& obscured);
