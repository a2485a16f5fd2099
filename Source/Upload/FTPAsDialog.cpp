/*
 * Copies the selected photos into a fresh session folder on a worker thread, records each copy as
 * an entry in the options' m_files, and then hands the entries to the upload queue.
 * PrepareAndQueueFiles runs the sequence: stationery pad first, then an FTPAsThread behind the
 * progress window, then the queueing. For each cell the thread chooses between a plain copy of the
 * original and a copy meant for processing, and both ways end in AddPreparedFile. The options are
 * shared by pointer between caller and worker, so they must outlive the thread. An error on one
 * photo stops the run, and then nothing is queued.
 */
#include "Upload/FTPAsDialog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "Cache/CCachedImage.h"
#include "Cache/CCachedImageServices.h"
#include "Cache/SKCache.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppFolders.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/XMPWrite.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/SettingsStore.h"
#include "Upload/FTPImageProcessing.h"
#include "Upload/FTPQueue.h"
#include "Upload/FTPStructs.h"
#include "Variables/ExpandVariables.h"

namespace {

// Keeps two session folders apart when they are made in the same millisecond. It is atomic, so
// callers on different threads still draw different numbers.
std::atomic<unsigned> gSessionCounter{0};

// Owns one IPTC record for the length of a scope. rec can be null when no record could be made, so
// users test it before loading into it. Copying is ruled out because two holders would dispose of
// the same record.
struct RecordHolder {
  IPTCRec* rec = nullptr;
  RecordHolder() : rec(IPTCNewRecord()) {}
  ~RecordHolder() {
    if (rec) IPTCDisposeRecord(&rec);
  }
  RecordHolder(const RecordHolder&) = delete;
  RecordHolder& operator=(const RecordHolder&) = delete;
};

// Closes the image description on every way out of AddPreparedFile, the early return included. rec
// starts as null and is filled through its address.
struct ImageCloser {
  KIVImageInfoRec* rec = nullptr;
  ~ImageCloser() {
    if (rec) KIVCloseImage(&rec);
  }
};

// The photo's own file, or its companion's: the document answers folder and name apart.
std::string ItemFilePath(CSKDoc* doc, uint32_t cell, bool companion) {
  if (companion)
    return PathUtils::AppendPathComponent(SKDoc_ItemCompanionPathname(doc, cell), SKDoc_GetCompanionPath(doc, cell));
  return PathUtils::AppendPathComponent(SKDoc_ItemPathname(doc, cell), SKDoc_ItemName(doc, cell));
}

}  // namespace

// ---- FTPAsThread ----

FTPAsThread::FTPAsThread(CSKDoc* document, const std::vector<uint32_t>& cells, FTPAsOptions* options,
                         std::shared_ptr<FTPAsInfo> info, const KIVPrefs& prefs)
    : m_document(document), m_cells(cells), m_options(options), m_prefs(prefs), m_info(std::move(info)) {
  // The same options may be used for a second kickoff; entries left from the first would otherwise
  // be queued again.
  if (m_options) m_options->m_files.clear();
}

// Makes the copy that works on the thread. m_thread and m_runner stay empty in it, since a thread
// cannot be copied and the copy starts none of its own. m_options and m_info are shared, which is
// how the prepared entries reach the caller. The base is built from the show delay alone, so
// m_dialog has to be carried over by hand.
FTPAsThread::FTPAsThread(const FTPAsThread& other)
    : CProgressInfo(other.m_showDelay),
      m_document(other.m_document),
      m_cells(other.m_cells),
      m_done(other.m_done),
      m_options(other.m_options),
      m_sequence(other.m_sequence),
      m_prefs(other.m_prefs),
      m_info(other.m_info) {
  m_dialog = other.m_dialog;
}

// Waits for the running copy to finish. The copy itself has no m_thread, so its own destruction
// joins nothing.
FTPAsThread::~FTPAsThread() {
  if (m_thread && m_thread->joinable()) m_thread->join();
}

// A second call does nothing. The lambda holds its own shared pointer, so the copy lives until the
// thread function has returned. Progress counters and the sequence advance in that copy, not in
// this object.
void FTPAsThread::StartWork() {
  if (m_thread) return;
  m_runner = std::make_shared<FTPAsThread>(*this);
  std::shared_ptr<FTPAsThread> runner = m_runner;
  m_thread = std::make_unique<std::thread>([runner] { (*runner)(); });
}

// Reports its result through the progress dialog as a code: 4 no image information, 6 original not
// copied, 7 copy for processing failed, 8 exception, 10 session folder not created. Both catch
// blocks are needed because an exception that leaves a thread function ends the program. They also
// let the last lines, which resume the cache workers and mark the dialog finished, run after a
// failure.
void FTPAsThread::operator()() {
  AppUtils::LowerThreadPriority();
  const bool cache = SKCache::CacheExists();
  // Has to be paired with ResumeWorkers at the end; the flag taken once at the start makes sure
  // that both calls happen or neither does.
  if (cache) SKCache::GetCache()->SuspendWorkers();
  try {
    ProgressDialogSetFinished(m_dialog, false);
    ProgressDialogSetTitle(m_dialog, "Copying selected Photos...");
    if (m_document && m_options) {
      const std::string session = CFTPAsDialog::MakeSessionFolderPath();
      if (!DiskUtils::CreateDirectoryPath(session)) {
        ProgressDialogSetErrorCode(m_dialog, 10);
      } else if (!m_cells.empty()) {
        // Numbers are reserved only when the rename text or the stationery pad uses a sequence
        // variable. With 12 cells the global sequence is then asked for 12 and saved at once,
        // before the first copy; otherwise 0 is passed and nothing is saved.
        const bool reserve = (m_options->m_do_rename && HasSequenceVariable(m_options->m_rename_text)) ||
                             (m_options->m_apply_stationery_pad && CSequence::StationeryHasSequenceVariable());
        CSequence::CopyGlobalSequence(&m_sequence, reserve ? static_cast<uint32_t>(m_cells.size()) : 0);
        if (reserve) CSequence::SaveGlobalSequence();
        CSequence::SetTotal(&m_sequence, static_cast<uint32_t>(m_cells.size()));
        const int type = m_options->m_processing_type;
        int error = 0;
        for (size_t i = 0; i < m_cells.size() && error == 0; ++i) {
          const uint32_t cell = m_cells[i];
          // The index counts from 1, so the first photo is 1 of the total set above.
          CSequence::SetIndex(&m_sequence, static_cast<uint32_t>(i + 1));
          // Types 1 and 3 convert every photo, so no image information is fetched for the
          // decision. Types 2 and 4 to 7 depend on the photo's own type, and with any other value,
          // such as 0, the original is copied.
          bool convert = type == 1 || type == 3;
          if (type == 2 || (type >= 4 && type <= 7)) {
            CCachedImage* item = SKDoc_CachedImageAt(m_document, cell);
            SKDocImageInfoPtr rec;
            SKDoc_ItemImageInfoPtr(&m_prefs, m_document, cell, rec);
            // The type code comes from the image information, else from the cached item, else it
            // is 0. NeedsConversion may therefore get a null description.
            const uint32_t code = rec ? rec->typeCode : (item ? item->m_fileType : 0);
            convert = CFTPAsDialog::NeedsConversion(type, code, rec.get());
          }
          if (!convert) {
            ProgressDialogSetMessage(m_dialog, "Copying " + SKDoc_ItemName(m_document, cell));
            CSequence::SetFolderPath(&m_sequence, PathUtils::GetParentPath(SKDoc_ItemPathname(m_document, cell)));
            if (!CopyOriginalFile(cell, session)) error = 6;
          } else {
            // The companion stands in for the photo only when the JPEG is not the render source,
            // the document combines pairs and this cell has a companion. If one of these fails,
            // the photo itself is used.
            const bool useCompanion = !m_options->m_jpeg_is_render_source && SKDoc_CombinesRawPlusJPEG(m_document) &&
                                      SKDoc_ItemHasCompanion(m_document, cell);
            SKDocImageInfoPtr rec;
            if (useCompanion)
              SKDoc_GetCompanionImageInfo(&m_prefs, m_document, cell, rec);
            else
              SKDoc_ItemImageInfoPtr(&m_prefs, m_document, cell, rec);
            if (!rec) {
              error = 4;
            } else {
              const std::string path = ItemFilePath(m_document, cell, useCompanion);
              ProgressDialogSetMessage(m_dialog, "Copying " + PathUtils::GetLastPathComponent(path));
              CSequence::SetFolderPath(&m_sequence, PathUtils::GetParentPath(path));
              // A proxy takes the plain copy even when conversion was chosen, in line with
              // AddPreparedFile, which marks it to be sent as it is.
              if (rec->typeCode == kKIVProxyType) {
                if (!CopyOriginalFile(cell, session)) error = 6;
              } else if (!CopyFileForProcessing(cell, useCompanion, session)) {
                error = 7;
              }
            }
          }
          if (error != 0) {
            // Stored before the loop ends so that PrepareAndQueueFiles can name the photo in its
            // message.
            m_options->m_failed_photo = SKDoc_ItemName(m_document, cell);
            ProgressDialogSetErrorCode(m_dialog, error);
            break;
          }
          // Counts finished photos only. Multiplying before dividing keeps the whole-number
          // percentage useful: 3 of 8 gives 300 / 8 = 37, while 3 / 8 would give 0.
          ++m_done;
          ProgressDialogSetPercent(m_dialog, static_cast<int32_t>(m_done * 100 / m_cells.size()));
          // Looked at after a photo is complete, so an abort does not cut a photo off halfway.
          // Entries made up to then stay in m_files.
          if (ProgressDialogDidUserAbort(m_dialog)) break;
        }
        ProgressDialogSetPercent(m_dialog, 100);
      }
    }
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in FTPAsThread::operator()");
    SKLog("Exception description: %s", e.what());
    ProgressDialogSetErrorCode(m_dialog, 8);
  } catch (...) {
    SKLog("Unexpected exception in FTPAsThread::operator()");
    ProgressDialogSetErrorCode(m_dialog, 8);
  }
  if (cache) SKCache::GetCache()->ResumeWorkers();
  ProgressDialogSetFinished(m_dialog, true);
}

// Copies the cell's original and, depending on the RAW+JPEG setting, its companion. The two names
// come back separately and an empty one gets no entry. Both entries share the photo's folder,
// sequence number and metadata, but each has its own unique ID. The filter 0 lets all attachments
// through.
bool FTPAsThread::CopyOriginalFile(uint32_t cell, const std::string& sessionFolder) {
  RecordHolder record;
  if (m_options->m_apply_stationery_pad && SKLogIsActiveFor(SKDebug::FTPIMAGEPROCESSING_LOGGING))
    SKLog("FTPAsThread::CopyOriginalFile: applying IPTC Stationery Pad while copying for upload.");
  std::string name, companionName;
  if (!SKDoc_ItemCopyWithCompanion(&m_prefs, m_document, cell, sessionFolder, &m_sequence, m_options->m_do_rename,
                                   m_options->m_rename_text, m_options->m_apply_stationery_pad,
                                   m_options->m_stationery_record, m_options->m_raw_jpeg_setting,
                                   m_options->m_send_wav_files, false, false, name, companionName))
    return false;
  // Without a record the copy still goes ahead; AddPreparedFile then leaves the metadata text
  // empty.
  if (record.rec) SKDoc_LoadMainItemIntoIPTCRec(&m_prefs, m_document, cell, record.rec);
  const std::string folder = PathUtils::GetParentPath(SKDoc_ItemPathname(m_document, cell));
  const int32_t number = static_cast<int32_t>(CSequence::GetNumber(&m_sequence));
  if (!name.empty())
    AddPreparedFile(folder, PathUtils::AppendPathComponent(sessionFolder, name), SKDoc_GetItemUniqueID(m_document, cell),
                    number, record.rec, 0, false);
  if (!companionName.empty())
    AddPreparedFile(folder, PathUtils::AppendPathComponent(sessionFolder, companionName),
                    SKDoc_GetCompanionUniqueID(m_document, cell), number, record.rec, 0, false);
  return true;
}

// Copies one file, the photo or its companion, under the name it is to have; the conversion itself
// does not happen here. Image information, metadata, path and ID must all come from the same half
// of the pair, which is why each branch sets all four.
bool FTPAsThread::CopyFileForProcessing(uint32_t cell, bool useCompanion, const std::string& sessionFolder) {
  RecordHolder record;
  SKDocImageInfoPtr rec;
  std::string path;
  uint32_t id = 0;
  if (useCompanion) {
    SKDoc_GetCompanionImageInfo(&m_prefs, m_document, cell, rec);
    if (record.rec) SKDoc_LoadCompanionItemIntoIPTCRec(&m_prefs, m_document, cell, record.rec);
    path = ItemFilePath(m_document, cell, true);
    id = SKDoc_GetCompanionUniqueID(m_document, cell);
  } else {
    SKDoc_ItemImageInfoPtr(&m_prefs, m_document, cell, rec);
    if (record.rec) SKDoc_LoadMainItemIntoIPTCRec(&m_prefs, m_document, cell, record.rec);
    path = ItemFilePath(m_document, cell, false);
    id = SKDoc_GetItemUniqueID(m_document, cell);
  }
  // The information is fetched anew here, so it is tested again: the extension and the copy
  // request both need it.
  if (!rec) return false;
  const int32_t number = static_cast<int32_t>(CSequence::GetNumber(&m_sequence));
  std::string name;
  if (m_options->m_do_rename) {
    name = m_options->m_rename_text;
    ExpandVariablesForImage(&m_prefs, &m_sequence, rec.get(), record.rec, false, false, false,
                            m_options->m_apply_stationery_pad, m_options->m_stationery_record, true, name);
    // Cut before the extension is added, so a text that expands to 1100 bytes keeps 1023 of them
    // and still gets its full extension.
    if (name.size() > 1023) name.resize(1023);
    KIVAddExtensionVTString(name, path.c_str(), rec->typeCode, m_options->m_uppercase_extensions);
  } else {
    name = PathUtils::GetLastPathComponent(path);
    // When renaming, the expansion call is given the stationery pad. Without a rename there is no
    // such call, so the pad is applied to the record directly.
    if (m_options->m_apply_stationery_pad && m_options->m_stationery_record && record.rec)
      ApplyIPTCStationeryPad(&m_prefs, m_options->m_stationery_record, record.rec, rec.get(), &m_sequence, 2, 1, 1);
  }
  // A name made from metadata may hold a path: only its last component names the copy.
  name = PathUtils::GetLastPathComponent(name);
  // "Rome/img.jpg" has become "img.jpg" by now. What is refused here are names that stand for a
  // folder or for nothing, such as the ".." left from "a/..".
  if (name.empty() || name == "." || name == "..") return false;
  // Photos from different folders can share a name, while all copies of a run go into one session
  // folder.
  if (!CCachedImageGetServices().GetUniqueName(sessionFolder, name)) return false;
  CCachedImageCopyRequest request;
  request.sourcePath = path;
  request.destinationFolder = sessionFolder;
  request.sourceRecord = rec.get();
  request.sequence = &m_sequence;
  request.option1 = m_options->m_send_wav_files;
  // The entry below is built from newName as it stands after the copy, not from the name asked
  // for.
  std::string newName = name;
  if (!CCachedImageGetServices().FileCopyEx(&m_prefs, request, newName)) return false;
  AddPreparedFile(PathUtils::GetParentPath(path), PathUtils::AppendPathComponent(sessionFolder, newName), id, number,
                  record.rec, kKIVJPEGType, false);
  return true;
}

// Adds one entry for the session file and one for each attachment that passes the filter. The
// answer is true even for a file that cannot be identified: it is entered with an error text,
// which PrepareAndQueueFiles passes on with the failed file.
bool FTPAsThread::AddPreparedFile(const std::string& originalFolder, const std::string& sessionPath, uint32_t itemID,
                                  int32_t sequenceNumber, IPTCRec* record, uint32_t attachmentFilter, bool sendAsIs) {
  FTPAsFileEntry entry;
  entry.m_item_id = itemID;
  entry.m_sequence_number = sequenceNumber;
  entry.m_original_folder = originalFolder;
  entry.m_session_path = sessionPath;
  entry.m_name = PathUtils::GetLastPathComponent(sessionPath);
  entry.m_send_as_is = sendAsIs;
  // Starts as the unexpanded upload path; its variables are filled in further down, once the image
  // is open.
  entry.m_destination_folder = m_info ? m_info->m_upload_path : std::string();

  uint32_t type = 0;
  ImageCloser image;
  if (KIVGetType(&m_prefs, sessionPath.c_str(), &type, true, false) != kKIVOK ||
      KIVGetDescription(&m_prefs, sessionPath.c_str(), type, &image.rec) != kKIVOK || !image.rec ||
      KIVGetImageInfo(&m_prefs, image.rec, 1) != kKIVOK) {
    // Left out silently the file would never be sent while the queue reports success.
    entry.m_error_text = "The prepared file could not be identified.";
    entry.m_send_as_is = true;
    m_options->m_files.push_back(entry);
    return true;
  }
  if (record) IPTC_XMP_Utils::BuildIPTCRecordAsXMP(&m_prefs, nullptr, record, entry.m_metadata_text, false, false);
  if (type == kKIVProxyType) entry.m_send_as_is = true;
  // The image was opened from the session folder. Giving it the original folder before the
  // expansion lets variables that look at the path see the photo's folder instead.
  image.rec->SetPath(PathUtils::AppendPathComponent(originalFolder, entry.m_name));
  ExpandVariablesForImage(&m_prefs, &m_sequence, image.rec, record, false, false, false, false, nullptr, false,
                          entry.m_destination_folder);
  // Has to follow the expansion, because a metadata value can bring in a ".." that the upload path
  // itself did not hold.
  entry.m_destination_folder = CFTPAsDialog::SanitizeRemoteFolder(entry.m_destination_folder);
  m_options->m_files.push_back(entry);

  std::vector<std::string> allowed;
  if (attachmentFilter != 0) KIVGetAttachmentExtensionsForType(sessionPath.c_str(), attachmentFilter, allowed);
  // Attachments are numbered from 1, and the first failure or empty name ends the list.
  for (int n = 1;; ++n) {
    std::string attached;
    if (KIVGetNthAttachedFileName(image.rec, n, attached) != kKIVOK || attached.empty()) break;
    if (attachmentFilter != 0) {
      std::string lower = attached;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      bool keep = false;
      for (std::string extension : allowed) {
        if (extension.empty()) continue;
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Both sides are in lower case and only the ending counts: "photo.XMP" matches the
        // extension "xmp" by its last three characters.
        if (lower.size() >= extension.size() && lower.compare(lower.size() - extension.size(), extension.size(), extension) == 0)
          keep = true;
      }
      if (!keep) continue;
    }
    FTPAsFileEntry attachment;
    attachment.m_item_id = 0xFFFFFFFFu;
    attachment.m_sequence_number = sequenceNumber;
    attachment.m_original_folder = originalFolder;
    // Takes the folder already expanded for the main file, so the attachment is sent to the same
    // place.
    attachment.m_destination_folder = entry.m_destination_folder;
    attachment.m_session_path = PathUtils::AppendPathComponent(PathUtils::GetParentPath(sessionPath), attached);
    attachment.m_name = attached;
    attachment.m_send_as_is = true;
    m_options->m_files.push_back(attachment);
  }
  return true;
}

// ---- CFTPAsDialog ----

namespace CFTPAsDialog {

// The fallback folder is used only when the first path is empty. Session folders and the clean-up
// both start from this path, so they have to keep using the same function.
std::string UploadWorkFolder() {
  std::string base = SKLibUtils::GetDiskCachePath();
  if (base.empty()) base = GetDiskCacheFolder();
  return PathUtils::AppendPathComponent(PathUtils::AppendPathComponent(base, "cache"), "ftp");
}

// Builds the name only; the worker creates the folder. The clock value is cut to an unsigned
// number, so it can repeat, and the counter tells folders of one run of the program apart.
std::string MakeSessionFolderPath() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  const unsigned counter = ++gSessionCounter;
  char name[64];
  std::snprintf(name, sizeof name, "FTPSession_%u_%u/", static_cast<unsigned>(ms), counter);
  return PathUtils::AddTrailingSlash(UploadWorkFolder()) + name;
}

// Removes the whole work folder, so it must not run while queued files are still waiting to be
// read from their session folders.
void CleanupLeftoverFiles() {
  const std::string folder = UploadWorkFolder();
  if (DiskUtils::PathExists(folder)) DiskUtils::DeleteDirectory(folder);
}

// Code 8 gets the general message. Code 2 does not arrive from the missing-pad case, which shows
// its own message and returns early.
std::string ErrorMessage(int code) {
  switch (code) {
    case 4:
      return "There was an error while getting metadata for a file.";
    case 6:
    case 7:
      return "There was an error while saving to the upload cache.  Please check your available disk space.";
    case 10:
      return "There was an error while building the upload cache directory structure.  Please check your available "
             "disk space.";
    default:
      return "An unknown error has occurred.";
  }
}

// Types 1 and 3 answer true whatever the photo is; 0 and unknown types answer false. For the rest,
// a photo is left alone only if its type is an acceptable original.
bool NeedsConversion(int processingType, uint32_t typeCode, const KIVImageInfoRec* description) {
  if (processingType == 1 || processingType == 3) return true;
  if (processingType == 0 || !FTPImageProcessing::IsProcessingType(processingType)) return false;
  return !FTPImageProcessing::IsAcceptableOriginal(processingType, typeCode, description);
}

std::string SanitizeRemoteFolder(const std::string& folder) {
  std::string out;
  size_t start = 0;
  // The test includes the end of the text, so the empty part after a trailing slash is visited
  // too. Slashes are kept as they were: "/a/../b/" becomes "/a/-/b/", while a component such as
  // "..." is not changed.
  while (start <= folder.size()) {
    size_t slash = folder.find('/', start);
    if (slash == std::string::npos) slash = folder.size();
    const std::string component = folder.substr(start, slash - start);
    out += component == ".." ? std::string("-") : component;
    if (slash < folder.size()) out += "/";
    start = slash + 1;
  }
  return out;
}

int PrepareAndQueueFiles(SettingsStore& store, WindowHandle* parent, CSKDoc* document,
                         const std::vector<uint32_t>& cells, FTPAsOptions& options, std::shared_ptr<FTPAsInfo> info) {
  // A copy of the store's preferences, so the resolution chosen for this upload does not change
  // the stored one.
  KIVPrefs prefs(KIVPrefs::Of(store));
  prefs.resolutionUnit = options.m_pixels_per_inch ? 1 : 2;
  prefs.jpegResolution = static_cast<int16_t>(options.m_resolution);
  options.m_stationery_record = IPTCNewRecord();
  // Declared before the worker and therefore destroyed after it, when the thread has been joined
  // and no longer uses the record.
  struct Disposer {
    IPTCRec*& rec;
    ~Disposer() {
      if (rec) IPTCDisposeRecord(&rec);
    }
  } disposer{options.m_stationery_record};
  if (options.m_apply_stationery_pad &&
      (!options.m_stationery_record || !IPTC_XMP_Utils::LoadStationeryPad(&prefs, options.m_stationery_record))) {
    AppUtils::MessageBoxFromAnyThread(
        "Error: Could not load IPTC Stationery Pad.\nUse the IPTC Stationery Pad button to create one.", MB_OK, 0);
    return 2;
  }
  int code = 0;
  AppUtils::SetBusy(true);
  try {
    FTPAsThread worker(document, cells, &options, info, prefs);
    code = RunProgressDialog(&worker, parent);
    if (code != 0 && code != 1) {
      std::string message = ErrorMessage(code);
      if (!options.m_failed_photo.empty())
        message += "\n\nNothing was sent: \"" + options.m_failed_photo + "\" could not be prepared for the upload.";
      AppUtils::MessageBoxFromAnyThread(message, MB_OK, 0);
    } else {
      // Code 1 is treated like 0 here, and the caller sees 0 for both.
      code = 0;
      for (const FTPAsFileEntry& entry : options.m_files) {
        std::string saveFolder;
        // Stays empty when sent files are not kept. Kind 1 uses one fixed folder; otherwise a
        // photo from "/p/Rome" with the sub-folder "sent" gets "/p/Rome/sent/".
        if (info && info->m_save_transmitted) {
          saveFolder = options.m_save_folder_kind == 1
                           ? options.m_specific_folder
                           : PathUtils::AppendPathComponent(entry.m_original_folder, options.m_save_subfolder);
          if (saveFolder.empty()) throw std::runtime_error("no folder to keep the transmitted files in");
          saveFolder = PathUtils::AddTrailingSlash(saveFolder);
        }
        FTPFile file(entry.m_item_id, entry.m_sequence_number,
                     PathUtils::AppendPathComponent(entry.m_original_folder,
                                                    PathUtils::GetLastPathComponent(entry.m_session_path)),
                     entry.m_session_path, saveFolder, entry.m_name, entry.m_destination_folder, entry.m_metadata_text,
                     info, static_cast<uint32_t>(options.m_if_exists_style), entry.m_send_as_is);
        if (entry.m_error_text.empty())
          FileTransferQueue::QueueFile(file);
        else
          FileTransferQueue::QueueFailedFile(file, entry.m_error_text);
      }
    }
  } catch (...) {
    AppUtils::MessageBoxFromAnyThread(
        "An unexpected exception has occurred while preparing files for upload.  Please check your Disk Cache and "
        "available disk space.",
        MB_OK, 0);
  }
  // Stands after the catch block so that the busy state ends after an exception as well.
  AppUtils::SetBusy(false);
  return code;
}

}  // namespace CFTPAsDialog
