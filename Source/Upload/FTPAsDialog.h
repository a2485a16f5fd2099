// The upload preparation: the photos of one upload are copied into a private
// session folder of the disk cache (renamed and given the stationery pad as asked)
// on a worker thread behind the progress window, then each prepared file is handed
// to its destination's upload queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/AppHandles.h"
#include "Foundation/CProgressInfo.h"
#include "Records/KIVPrefs.h"
#include "Variables/CSequence.h"

class CSKDoc;
class FTPAsInfo;
class SettingsStore;
class IPTCRec;
class KIVImageInfoRec;

// One prepared file.
struct FTPAsFileEntry {
  uint32_t m_item_id = 0;  // 0xFFFFFFFF for an attachment
  int32_t m_sequence_number = 0;
  std::string m_original_folder;
  std::string m_session_path;
  std::string m_name;
  std::string m_destination_folder;
  std::string m_metadata_text;
  bool m_send_as_is = false;
  // Not empty: the session file could not be identified; it is queued as failed.
  std::string m_error_text;
};

// The settings of one kickoff.
struct FTPAsOptions {
  std::vector<FTPAsFileEntry> m_files;
  // The photo whose preparation stopped the run, for the message naming it.
  std::string m_failed_photo;
  int m_processing_type = 0;
  bool m_incompatible_as_tiff = false;
  bool m_do_rename = false;
  bool m_apply_stationery_pad = false;
  bool m_uppercase_extensions = false;
  bool m_send_wav_files = false;
  bool m_save_transmitted = false;
  bool m_pixels_per_inch = true;
  int m_save_folder_kind = 0;  // 0 sub-folder of the photo's folder, 1 one folder
  int m_raw_jpeg_setting = 1;  // 0 both of a RAW+JPEG pair, 1 the photo, 2 the companion
  bool m_jpeg_is_render_source = false;
  int m_if_exists_style = 0;
  int m_resolution = 200;
  std::string m_rename_text;
  std::string m_save_subfolder;
  std::string m_specific_folder;
  IPTCRec* m_stationery_record = nullptr;
};

class FTPAsThread : public CProgressInfo {
 public:
  FTPAsThread(CSKDoc* document, const std::vector<uint32_t>& cells, FTPAsOptions* options,
              std::shared_ptr<FTPAsInfo> info, const KIVPrefs& prefs);
  FTPAsThread(const FTPAsThread& other);
  FTPAsThread& operator=(const FTPAsThread&) = delete;
  ~FTPAsThread() override;

  void StartWork() override;
  void operator()();

  bool CopyOriginalFile(uint32_t cell, const std::string& sessionFolder);
  bool CopyFileForProcessing(uint32_t cell, bool useCompanion, const std::string& sessionFolder);
  bool AddPreparedFile(const std::string& originalFolder, const std::string& sessionPath, uint32_t itemID,
                       int32_t sequenceNumber, IPTCRec* record, uint32_t attachmentFilter, bool sendAsIs);

 private:
  CSKDoc* m_document;
  std::vector<uint32_t> m_cells;
  size_t m_done = 0;
  FTPAsOptions* m_options;
  CSequence m_sequence;
  KIVPrefs m_prefs;
  std::shared_ptr<FTPAsInfo> m_info;
  std::unique_ptr<std::thread> m_thread;
  std::shared_ptr<FTPAsThread> m_runner;  // the copy the thread works on
};

namespace CFTPAsDialog {

// Copies the cells' photos into a new session folder behind the progress window
// and queues them, with the store's image-library snapshot as the options adjust
// it; the progress window's error code (2: no stationery pad).
int PrepareAndQueueFiles(SettingsStore& store, WindowHandle* parent, CSKDoc* document,
                         const std::vector<uint32_t>& cells, FTPAsOptions& options, std::shared_ptr<FTPAsInfo> info);
// Deletes every session folder (start-up and quit).
void CleanupLeftoverFiles();
// "<cache>/cache/ftp/FTPSession_<ms>_<n>/".
std::string MakeSessionFolderPath();
// The folder that holds the session folders.
std::string UploadWorkFolder();
// The message for a preparation error code.
std::string ErrorMessage(int code);
// Whether a photo of that type is copied for conversion under the processing type.
bool NeedsConversion(int processingType, uint32_t typeCode, const KIVImageInfoRec* description);
// Replaces every ".." component of an expanded remote folder by "-".
std::string SanitizeRemoteFolder(const std::string& folder);

}  // namespace CFTPAsDialog
