/*
 * Copies or moves the photos of one document on a worker thread and reports to the progress
 * window. RunCopyPhotosJob makes a job from the stored choices; Start gives a copy of that job to
 * the thread, whose Run works out each photo's folder and hands the photo to the item's copy with
 * companion. In a copy job the files are settled on disk in batches and the next descriptions are
 * read ahead by helpers, while a move job uses neither. A failure or an abort ends the loop, but
 * earlier photos keep their copies.
 */
#include "Output/CopyPhotosThread.h"

#include "Output/CopyFile.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "Cache/CCachedImage.h"
#include "Cache/SKCache.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/DurableBatch.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ReadAhead.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "Foundation/VTExceptionHandler.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Output/CopyFile.h"
#include "Output/CopyOptionsSettings.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Variables/ExpandVariables.h"

namespace {

OpenCopyDestinationsFn gOpenDestinations = nullptr;

bool Logging() { return SKLogIsActiveFor(SKDebug::COPY_MOVE_LOGGING); }

// How many photos ahead of the copy their descriptions are read, on how many helpers.
constexpr size_t kReadAheadPhotos = 6;
// Run also makes this many copies of the prefs, one for each helper, so that no two helpers share
// a KIVPrefs.
constexpr size_t kReadAheadThreads = 3;

// Disposes of the record on every way out of a function, early returns included; a null record is
// left alone.
struct RecordHolder {
  IPTCRec* rec = nullptr;
  ~RecordHolder() {
    if (rec) IPTCDisposeRecord(&rec);
  }
};

// Text of nothing but blanks gives "", so a template of spaces counts as not set in
// CanCopyWithLastSettings.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

const char kEmptyPadMessage[] =
    "The IPTC Stationery Pad has no fields set to apply.\n"
    "Please set some \"apply\" checkboxes in the IPTC\n"
    "Stationery Pad dialog and try again.";

// Tests in order that a record could be made, that the pad loaded into it and that a field is
// flagged. A pad that fails to load therefore gives the same answer as one without flags.
bool StationeryPadUsable(KIVPrefs* prefs) {
  RecordHolder pad;
  pad.rec = IPTCNewRecord();
  return pad.rec && IPTC_XMP_Utils::LoadStationeryPad(prefs, pad.rec) && IPTCHasFlaggedFields(pad.rec);
}

// Paths are compared as text, so "/a" and "/a/" would be two entries; CopyFile adds the trailing
// slash before it calls this. The linear search keeps the order of first use.
void CopyDestinations::Add(const std::string& path) {
  if (std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end()) m_paths.push_back(path);
}

std::string MakeSafeRelativeFolder(const std::string& expanded) {
  std::string text = expanded;
  PathUtils::MakeLegalPosixPath(text, '-');
  for (char& c : text)
    if (c == '\r' || c == '\n' || c == '\t') c = '-';
  std::string out;
  size_t start = 0;
  // Rebuilds the path part by part and drops empty parts, which removes leading, doubled and
  // trailing slashes: "/2024//../Trip" becomes "2024/-/Trip". The test is <= so that empty text
  // and a trailing slash end in one last empty part, which is dropped as well.
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    if (part == "." || part == "..") part = "-";
    if (!part.empty()) out += (out.empty() ? "" : "/") + part;
    start = end + 1;
  }
  return out;
}

// RunCopyPhotosJob sets this when a job ends with code 0 and leaves it as it is after a failure,
// so one good job is enough for the shortcut.
bool& CopyJobSucceeded() {
  static bool succeeded = false;
  return succeeded;
}

void SetOpenCopyDestinations(OpenCopyDestinationsFn fn) { gOpenDestinations = fn; }

CopyPhotosThread::CopyPhotosThread(const CopySettings& settings, const KIVPrefs& prefs, CSKDoc* document,
                                   int rawPlusJpegOption, bool applyIPTC, bool rename,
                                   const std::string& renameTemplate, bool move, bool overwrite, long singleItem,
                                   const std::vector<uint32_t>& items, const std::string& predefinedDestination,
                                   CopyDestinations* destinations)
    : CProgressInfo(0),
      m_settings(settings),
      m_document(document),
      m_singleItem(singleItem),
      m_items(items),
      m_renameTemplate(renameTemplate),
      m_rawPlusJpegOption(rawPlusJpegOption),
      m_predefinedDestination(predefinedDestination),
      m_applyIPTC(applyIPTC),
      m_rename(rename),
      m_move(move),
      m_overwrite(overwrite),
      m_prefs(prefs),
      m_destinations(destinations) {
  // With a predefined destination the stored folder choices are not read: GetDestPathForCell
  // answers before it looks at them.
  if (m_predefinedDestination.empty()) {
    const CopyOptionsSettings stored = LoadCopyOptionsSettings(CPreferences::GetPreferences());
    m_destinationType = stored.destinationType;
    m_lastDestination = stored.lastDestination;
    m_subfolderTemplate = stored.subfolderTemplate;
    m_parentFolder = stored.parentFolder;
    m_folderTemplate = stored.folderTemplate;
  }
  if (SKLogIsActiveFor(SKDebug::RENAME_STRING_LOGGING))
    SKLog("CopyPhotosThread::CopyPhotosThread() using rename string as: %s", m_renameTemplate.c_str());
}

// Makes the body that runs on the thread. m_thread is left empty, since the original owns and
// joins it, and m_cleanedFolders starts empty too. The settings, document and destinations are
// shared with the original, which is how the caller gets to see the folders used. A new member has
// to be added here by hand or the body runs with its default.
CopyPhotosThread::CopyPhotosThread(const CopyPhotosThread& other)
    : CProgressInfo(other.m_showDelay),
      m_settings(other.m_settings),
      m_document(other.m_document),
      m_singleItem(other.m_singleItem),
      m_items(other.m_items),
      m_renameTemplate(other.m_renameTemplate),
      m_sequence(other.m_sequence),
      m_rawPlusJpegOption(other.m_rawPlusJpegOption),
      m_destinationType(other.m_destinationType),
      m_lastDestination(other.m_lastDestination),
      m_subfolderTemplate(other.m_subfolderTemplate),
      m_parentFolder(other.m_parentFolder),
      m_folderTemplate(other.m_folderTemplate),
      m_predefinedDestination(other.m_predefinedDestination),
      m_applyIPTC(other.m_applyIPTC),
      m_rename(other.m_rename),
      m_move(other.m_move),
      m_overwrite(other.m_overwrite),
      m_prefs(other.m_prefs),
      m_destinations(other.m_destinations) {
  // The base is rebuilt from its delay alone, so the window the body reports to is handed over
  // separately.
  m_dialog = other.m_dialog;
}

CopyPhotosThread::~CopyPhotosThread() {
  // The body still uses the caller's settings, document and destinations, so the job may not go
  // away before the thread has ended.
  if (m_thread && m_thread->joinable()) m_thread->join();
}

void CopyPhotosThread::Start() {
  // A second call does nothing; a job runs once.
  if (m_thread) return;
  m_thread = std::make_unique<std::thread>([body = CopyPhotosThread(*this)]() mutable { body(); });
}

void CopyPhotosThread::operator()() {
  // Remembered, so that the workers are resumed below exactly when they were suspended here, even
  // if the cache comes or goes during the job.
  const bool paused = SKCache::CacheExists();
  if (paused) SKCache::GetCache()->SuspendWorkers();
  AppUtils::LowerThreadPriority();
  ProgressDialogSetFinished(m_dialog, false);
  ProgressDialogSetTitle(m_dialog, m_move ? "Moving selected Photos..." : "Copying selected Photos...");
  try {
    if (m_document) Run();
  } catch (...) {
    // Nothing may leave a thread's body, or the program would be terminated. The exception ends
    // here as error code 8, and the lines below still wake the cache workers and tell the window
    // that the job is over.
    SKLog("Unexpected exception in CopyPhotosThread::operator()");
    VTExceptionHandler::HandleCurrentException();
    ProgressDialogSetErrorCode(m_dialog, 8);
  }
  if (paused) SKCache::GetCache()->ResumeWorkers();
  ProgressDialogSetFinished(m_dialog, true);
}

void CopyPhotosThread::Run() {
  // A negative m_singleItem means the list of items; otherwise exactly one photo is handled.
  const uint32_t count = m_singleItem < 0 ? static_cast<uint32_t>(m_items.size()) : 1;
  // Numbers are asked for only when the file names or the stationery use them. In other jobs the
  // count passed is 0 and the global sequence is not saved.
  const bool usesSequence = (m_rename && HasSequenceVariable(m_renameTemplate)) ||
                            (m_applyIPTC && CSequence::StationeryHasSequenceVariable());
  CSequence::CopyGlobalSequence(&m_sequence, usesSequence ? count : 0);
  if (usesSequence) CSequence::SaveGlobalSequence();

  std::unique_ptr<DurableBatch> batch;
  // A null batch marks a move job from here on: no deferred writes, no reading ahead and no
  // purging of descriptions.
  if (!m_move) batch = std::make_unique<DurableBatch>();
  auto copyOne = [&](uint32_t cell, bool withMessage) {
    const std::string folder = PathUtils::GetParentPath(SKDoc_ItemPathname(m_document, cell));
    // A photo in a folder that cannot be written is copied even in a move job, because its source
    // could not be removed. The progress text follows this choice for each photo.
    const bool move = m_move && DiskUtils::IsWritable(folder);
    // Set before the destination is worked out, because a folder template is expanded with this
    // same sequence.
    CSequence::SetFolderPath(&m_sequence, folder);
    std::string destination;
    if (!GetDestPathForCell(cell, m_applyIPTC, destination)) return false;
    if (withMessage) {
      // Options 0 and 2 are passed on as they are; any other value becomes 1.
      const int which = m_rawPlusJpegOption == 0 ? 0 : (m_rawPlusJpegOption == 2 ? 2 : 1);
      ProgressDialogSetMessage(m_dialog, std::string(move ? "Moving " : "Copying ") +
                                             SKDoc_ItemNameWithCompanion(m_document, cell, which) + " to " +
                                             destination);
    }
    // A copy (never a move) is flushed and named with the others of its batch.
    DurableBatch::Deferring deferring(move ? nullptr : batch.get());
    return CopyFile(cell, destination, m_rename, m_applyIPTC, move, m_overwrite, m_rawPlusJpegOption);
  };

  if (m_singleItem >= 0) {
    CSequence::SetTotal(&m_sequence, 1);
    CSequence::SetIndex(&m_sequence, 1);
    // The copy counts only once the batch has been committed, so both steps must succeed. A
    // failure here sets the error code without a message box.
    if (!copyOne(static_cast<uint32_t>(m_singleItem), false) || (batch && !batch->Commit()))
      ProgressDialogSetErrorCode(m_dialog, 6);
    return;
  }
  if (m_items.empty()) return;
  CSequence::SetTotal(&m_sequence, count);
  // "done" drives the percentage as soon as a photo has been handled. "kept" is the number told to
  // the user: in a copy job it grows only when a photo's group has landed, in a move job at once.
  uint32_t done = 0, kept = 0;
  size_t lost = m_items.size();  // the first photo whose copy the disk did not take
  auto report = [&](size_t i, const std::string& why) {
    ProgressDialogSetErrorCode(m_dialog, 6);
    // The photo and why, in words; the photos before it keep their copies.
    AppUtils::MessageBoxFromAnyThread(
        "\"" + SKDoc_ItemName(m_document, m_items[i]) + "\" could not be " + (m_move ? "moved" : "copied") + ": " +
            (why.empty() ? std::string("its copy could not be written in the destination folder") : why) + ". " +
            std::to_string(kept) + " of " + std::to_string(count) + " photos were " + (m_move ? "moved" : "copied") +
            "; the others were left as they are.",
        MB_ICONSTOP, 0);
  };
  // The copies of a batch count once they are on the disk under their names.
  auto commit = [&] {
    // Without a batch there is nothing to wait for. When the commit fails but no group was marked
    // as lost, the message names the first photo.
    if (!batch || batch->Commit()) return true;
    report(lost < m_items.size() ? lost : 0, batch->LastFailure());
    return false;
  };
  // A full batch lands in the background while the next photos are copied; when
  // the one before failed, the copies queued since are named and counted first.
  auto send = [&] {
    if (batch->Send()) return true;
    // Read before Commit deals with the copies still queued, so that the message gives the reason
    // of the failure that stopped the job. The result of Commit is not needed, since the job ends
    // either way.
    const std::string why = batch->LastFailure();
    batch->Commit();
    report(lost < m_items.size() ? lost : 0, why);
    return false;
  };
  // The descriptions a copy reads itself leave the image cache once the photo is
  // copied, so memory does not grow with the number of photos; one the cache held
  // before (a photo the sheet has shown) stays. Per photo 0 (not read ahead), 1 (read
  // here) or 2 (held before), written by its helper, read after its claim.
  auto cachedBefore = [](CCachedImage* item) {
    SKImageInfoPtr held;
    return item && item->GetShallowImageInfoPtr(held, false, false);
  };
  // A vector of char, not of bool: the helpers write neighbouring elements at the same time, and
  // packed bits would share a byte.
  std::vector<char> ownRead(m_items.size(), 0);
  // The next photos' descriptions are read on helper threads while this one
  // copies (a move only renames: it has nothing to overlap).
  std::vector<KIVPrefs> aheadPrefs(kReadAheadThreads, m_prefs);
  // A count of 0 in a move job leaves nothing to read ahead.
  ReadAhead ahead(
      batch ? m_items.size() : 0, kReadAheadPhotos,
      [&](size_t i) {
        // Looked up before the read below, after which the photo would count as held in either
        // case.
        ownRead[i] = cachedBefore(SKDoc_CachedImageAt(m_document, m_items[i])) ? 2 : 1;
        SKDocImageInfoPtr info;
        SKDoc_ItemImageInfoPtr(&aheadPrefs[ReadAhead::Worker()], m_document, m_items[i], info);
      },
      kReadAheadThreads);
  for (size_t i = 0; i < m_items.size(); ++i) {
    ahead.Claim(i);
    CSequence::SetIndex(&m_sequence, static_cast<uint32_t>(i + 1));
    CCachedImage* item = batch ? SKDoc_CachedImageAt(m_document, m_items[i]) : nullptr;
    CCachedImage* twin = item && item->HasCompanion() ? item->GetCompanion() : nullptr;
    // A mark of 1 means the description is purged after the copy, 2 means it stays. With 0 the
    // cache is asked now, before the copy reads the description itself.
    const bool ownInfo = item && (ownRead[i] == 1 || (ownRead[i] == 0 && !cachedBefore(item)));
    const bool ownTwin = twin && !cachedBefore(twin);
    // After the copy, whatever its outcome.
    struct Drop {
      CCachedImage *item, *twin;
      ~Drop() {
        if (item) item->PurgeFromCache();
        if (twin) twin->PurgeFromCache();
      }
    } drop{ownInfo ? item : nullptr, ownTwin ? twin : nullptr};
    if (!copyOne(m_items[i], true)) {
      // Earlier copies are settled first, so that the count in the message is right. If that
      // fails, the commit has already told the user and this photo gets no second message.
      if (!commit()) return;
      report(i, SKDoc_ItemWhyUnreadable(m_document, m_items[i]));
      return;
    }
    if (batch) {
      // The index is captured by value because the callback may run when the loop has long moved
      // on. Only the first failed group sets "lost", which the messages then name.
      batch->EndGroup([&, i](bool ok) {
        if (ok)
          ++kept;
        else if (lost == m_items.size())
          lost = i;
      });
    } else {
      ++kept;
    }
    ++done;
    // The fraction is cut off, not rounded: 3 of 8 photos show as 37.
    ProgressDialogSetPercent(m_dialog, static_cast<int32_t>(static_cast<double>(done) / count * 100.0));
    if (batch && batch->Full() && !send()) return;
    // Asked between photos only, so an abort never cuts one short; what was copied so far is still
    // committed.
    if (ProgressDialogDidUserAbort(m_dialog)) {
      commit();
      return;
    }
  }
  commit();
}

bool CopyPhotosThread::GetDestPathForCell(uint32_t cell, bool applyIPTC, std::string& destination) {
  if (!m_predefinedDestination.empty()) {
    destination = m_predefinedDestination;
    if (Logging())
      SKLog("CopyPhotosThread::GetDestPathForCell() returning predefined destPath: %s", destination.c_str());
    return true;
  }
  // Types 0 and 3 name a folder directly. Types 1 and 2 expand a template for each photo, so one
  // job can fill many folders.
  if (m_destinationType < 0 || m_destinationType > 3) return false;
  if (m_destinationType == 3 || m_destinationType == 0) {
    destination = m_destinationType == 3 ? m_lastDestination : PathUtils::GetParentPath(SKDoc_ItemPathname(m_document, cell));
    if (Logging())
      SKLog(m_destinationType == 3 ? "CopyPhotosThread::GetDestPathForCell() returning picked destPath: %s"
                                   : "CopyPhotosThread::GetDestPathForCell() returning original file's destPath: %s",
            destination.c_str());
    return !destination.empty();
  }
  std::string text = m_destinationType == 1 ? m_subfolderTemplate : m_folderTemplate;
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(&m_prefs, m_document, cell, info);
  // The variables take their values from the photo's description and its IPTC record; without
  // either there is no destination and the photo fails.
  if (!info) return false;
  RecordHolder record;
  record.rec = IPTCNewRecord();
  if (!record.rec) return false;
  SKDoc_LoadItemIntoIPTCRec(&m_prefs, m_document, cell, record.rec);
  ::ExpandVariablesForImage(&m_prefs, &m_sequence, info.get(), record.rec, false, false, false, applyIPTC, nullptr,
                            true, text);
  const std::string relative = MakeSafeRelativeFolder(text);
  // An empty result would send the photo into the base folder itself, so it is refused. With type
  // 2, the parent "/Photos" and the text "2024/05" give "/Photos/2024/05".
  if (relative.empty()) return false;
  const std::string base =
      m_destinationType == 1 ? PathUtils::GetParentPath(SKDoc_ItemPathname(m_document, cell)) : m_parentFolder;
  if (base.empty()) return false;
  destination = PathUtils::AppendPathComponent(base, relative);
  if (Logging()) SKLog("CopyPhotosThread::GetDestPathForCell() returning custom destPath: %s", destination.c_str());
  return true;
}

bool CopyPhotosThread::CopyFile(uint32_t cell, const std::string& destination, bool rename, bool applyIPTC, bool move,
                                bool overwrite, int rawPlusJpegOption) {
  if (Logging()) SKLog("CopyPhotosThread::CopyFile()");
  // One spelling for each folder, so that the list of destinations and the set of cleaned folders
  // recognise it again.
  const std::string folder = PathUtils::AddTrailingSlash(destination);
  if (!DiskUtils::CreateDirectoryPath(folder)) {
    SKLog("CopyPhotosThread::CopyFile(%s) directory creation failed", folder.c_str());
    return false;
  }
  // Noted before the copy is tried, so the folder of a failed photo is listed too.
  if (m_destinations) m_destinations->Add(folder);
  // What a killed copy into this folder left goes before this one writes there.
  if (m_cleanedFolders.insert(folder).second) ::CopyFile::RemoveLeftoverTemporaryFiles(folder);
  std::string newName, companionNewName;
  const bool result = SKDoc_ItemCopyWithCompanion(&m_prefs, m_document, cell, folder, &m_sequence, rename,
                                                  m_renameTemplate, applyIPTC, nullptr, rawPlusJpegOption,
                                                  m_settings.copyWaveFiles != 0, move, overwrite, newName,
                                                  companionNewName);
  if (Logging()) SKLog("CopyPhotosThread::CopyFile() result = %ld", static_cast<long>(result));
  return result;
}

int RunCopyPhotosJob(const CopySettings& settings, const KIVPrefs& prefs, WindowHandle* parent, CSKDoc* document,
                     int rawPlusJpegOption, long singleItem, const std::vector<uint32_t>& items, const std::string& predefinedDestination,
                     CopyDestinations* destinations) {
  const CopyOptionsSettings stored = LoadCopyOptionsSettings(CPreferences::GetPreferences());
  int code = 0;
  {
    // The inner block ends the job, and so joins its thread, before the documents are rescanned.
    CopyPhotosThread job(settings, prefs, document, rawPlusJpegOption, stored.applyIPTC, stored.rename,
                         GetRenameString(), stored.move, stored.overwrite, singleItem, items, predefinedDestination,
                         destinations);
    AppUtils::SetBusy(true);
    code = RunProgressDialog(&job, parent);
    AppUtils::SetBusy(false);
  }
  // Done after a failure as well, since the photos before it have already been copied or moved.
  AppUtils::RescanAllDocuments(false);
  AppUtils::RefreshFavorites();
  AppUtils::RefreshNavigator();
  if (code == 0) {
    CopyJobSucceeded() = true;
    if (destinations && stored.openDestination && gOpenDestinations &&
        !destinations->Paths().empty())
      gOpenDestinations(destinations->Paths());
  }
  return code;
}

bool CanCopyWithLastSettings(KIVPrefs* prefs) {
  if (!CopyJobSucceeded()) return false;
  const CopyOptionsSettings stored = LoadCopyOptionsSettings(CPreferences::GetPreferences());
  const int type = stored.destinationType;
  const std::string& last = stored.lastDestination;
  const std::string subfolder = Trimmed(stored.subfolderTemplate);
  const std::string parent = Trimmed(stored.parentFolder);
  // Type 0 needs no stored path. Type 1 needs a subfolder text that is not blank, while types 2
  // and 3 need a folder that still exists, which fails for example when its volume is gone.
  bool usable = true;
  if (type == 1) usable = !subfolder.empty();
  if (type == 2) usable = !parent.empty() && DiskUtils::IsDirectory(parent);
  if (type == 3) usable = !last.empty() && DiskUtils::IsDirectory(last);
  if (!usable) return false;
  // Checked last because it is the one refusal that shows a message; the others return silently.
  if (stored.applyIPTC && !StationeryPadUsable(prefs)) {
    AppUtils::MessageBox(kEmptyPadMessage, MB_OK, 0);
    return false;
  }
  return true;
}
