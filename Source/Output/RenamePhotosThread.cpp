/*
 * Renames a set of photos from a template in two passes, first to temporary names and then to the
 * new ones, because a new name may still belong to another photo of the set. The work runs in its
 * own thread on a copy of the job. New names are computed and checked for duplicates before any
 * file is touched. Each record's state (0 old name, 1 temporary, 2 new) moves only after a rename
 * succeeded and tells the rollback what to undo. Photos with a leftWhy reason are skipped by both
 * passes.
 */
#include "Output/RenamePhotosThread.h"

#include <algorithm>
#include <unordered_map>

#include "Cache/SKCache.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "Foundation/VTExceptionHandler.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Output/CopyFile.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/SettingsStore.h"
#include "Variables/ExpandVariables.h"

namespace {

constexpr size_t kMaxExpandedBytes = 1023;
constexpr int kErrorStyle = MB_ICONSTOP;
constexpr int kWarningStyle = MB_ICONEXCLAMATION;

// Frees the record on every way out of BuildNewFileName, including an exception; a null record is
// left alone.
struct RecordHolder {
  IPTCRec* rec = nullptr;
  ~RecordHolder() {
    if (rec) IPTCDisposeRecord(&rec);
  }
};

// Needs a count above 0, which holds because the callers are loops over that many records. The
// result is truncated: index 3 of 8 with scale 50 is 18.75 and gives 18.
int Percent(size_t index, size_t count, int scale) {
  return static_cast<int>(static_cast<double>(index) * scale / static_cast<double>(count));
}

bool EqualIgnoringASCIICase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Why the image library gives no image information for the photo, in words.
std::string UnreadableReason(CSKDoc* document, uint32_t cell) {
  const std::string why = SKDoc_ItemWhyUnreadable(document, cell);
  return "The photo could not be read: " + (why.empty() ? std::string("its image information is missing") : why) + ".";
}

}  // namespace

// Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to the byte that
// starts one. The bytes 61 C3 A9 are "a" and an accented e; with limit 2 the byte at 2 is A9, the
// cut moves to 1 and "a" remains. Reading text[limit] stays inside the text because shorter texts
// are returned whole first.
std::string CutAtCharacterBoundary(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// An empty result means failure, with the reason in error. The extension is added after the length
// cut, so that cut cannot remove it, and after the test for an empty name, which an extension
// alone would pass. Making the name legal comes last and so covers the extension as well.
std::string BuildNewFileName(SettingsStore& store, CSKDoc* document, unsigned long cell, CSequence* sequence,
                             const std::string& renameTemplate, std::string& error) {
  KIVPrefs* prefs = &KIVPrefs::Of(store);
  const uint32_t item = static_cast<uint32_t>(cell);
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(prefs, document, item, info);
  if (!info) {
    error = UnreadableReason(document, item);
    return std::string();
  }
  RecordHolder record;
  record.rec = IPTCNewRecord();
  if (record.rec) SKDoc_LoadItemIntoIPTCRec(prefs, document, item, record.rec);
  std::string name = renameTemplate;
  ::ExpandVariablesForImage(prefs, sequence, info.get(), record.rec, true, true, false, false, nullptr, true, name);
  name = CutAtCharacterBoundary(name, kMaxExpandedBytes);
  if (name.empty()) {
    error = "The rename template gives this photo an empty name.";
    return std::string();
  }
  KIVAddExtensionVTString(name, info->GetFullPath().c_str(), info->typeCode, store.fileHandling.useUppercaseExtensions);
  PathUtils::MakeLegalHFSFileName(name, '-');
  return name;
}

bool RenamePhotosThread::RenameItem(uint32_t cell, const std::string& name, bool exactName) {
  KIVPrefs* prefs = &KIVPrefs::Of(m_store);
  return m_renameItem ? m_renameItem(prefs, m_document, cell, name, exactName)
                      : SKDoc_SetItemName(prefs, m_document, cell, name, exactName);
}

// Gives the item the new name, made unique in its folder (replaced in place).
bool RenamePhotosThread::RenameItemToNewName(unsigned long cell, std::string& newName) {
  CSKDoc* document = m_document;
  const uint32_t item = static_cast<uint32_t>(cell);
  // Compared with the name the item has now, not the one it had before the job. A photo whose new
  // name equals its old one therefore still gets renamed here, away from its temporary name.
  if (EqualIgnoringASCIICase(SKDoc_ItemName(document, item), newName))
    return true;
  std::vector<std::string> companions;
  if (SKDoc_ItemHasCompanion(document, item)) {
    // The companion's extension goes into the search too, because a name that is free for the
    // photo may be taken for the file beside it.
    const std::string extension = PathUtils::GetExtension(SKDoc_GetCompanionPath(document, item));
    if (!extension.empty()) companions.push_back(extension);
  }
  const std::string folder = PathUtils::GetParentPath(SKDoc_ItemPathname(document, item));
  if (!CopyFile::GetUniqueNameEx(folder, newName, companions, false)) return false;
  return RenameItem(item, newName);
}

RenamePhotosThread::RenamePhotosThread(SettingsStore& store, CSKDoc* document, const std::string& renameTemplate,
                                       const std::vector<unsigned long>& cells, RenameItemFn renameItem)
    : CProgressInfo(0),
      m_store(store),
      m_document(document),
      m_renameItem(renameItem),
      m_cells(cells),
      m_renameTemplate(renameTemplate) {}

// Copies what the job needs, including the progress window, but not m_thread: the copy has no
// thread of its own, so its destructor has nothing to join when it ends inside the worker.
RenamePhotosThread::RenamePhotosThread(const RenamePhotosThread& other)
    : CProgressInfo(other.m_showDelay),
      m_store(other.m_store),
      m_document(other.m_document),
      m_renameItem(other.m_renameItem),
      m_cells(other.m_cells),
      m_renameTemplate(other.m_renameTemplate),
      m_currentPhotoName(other.m_currentPhotoName),
      m_sequence(other.m_sequence) {
  m_dialog = other.m_dialog;
}

RenamePhotosThread::~RenamePhotosThread() {
  if (m_thread && m_thread->joinable()) m_thread->join();
}

// A second call does nothing. The copy is made on the calling thread, so m_dialog must be set
// before Start, and later changes to this object do not reach the worker.
void RenamePhotosThread::Start() {
  if (m_thread) return;
  m_thread = std::make_unique<std::thread>([body = RenamePhotosThread(*this)]() mutable { body(); });
}

void RenamePhotosThread::operator()() {
  const bool paused = SKCache::CacheExists();
  if (paused) SKCache::GetCache()->SuspendWorkers();
  std::vector<RenameRecord> records(m_cells.size());
  try {
    AppUtils::LowerThreadPriority();
    ProgressDialogSetFinished(m_dialog, false);
    ProgressDialogSetTitle(m_dialog, "Preparing to Rename...");
    if (!m_cells.empty()) {
      std::string error;
      auto fillSequence = [&](uint32_t reserve) {
        CSequence::CopyGlobalSequence(&m_sequence, reserve);
        CSequence::SetFolderPath(&m_sequence, PathUtils::GetParentPath(SKDoc_ItemPathname(
                                                  m_document, static_cast<uint32_t>(m_cells[0]))));
        CSequence::SetTotal(&m_sequence, static_cast<uint32_t>(m_cells.size()));
      };
      // Passes a reserve of 0 while names are only being tried, so a job that stops during
      // preparation asks for no sequence numbers.
      fillSequence(0);
      const bool computed = ComputeNewNames(records, error);
      const bool unique = computed && CheckDuplicateNames(records);
      const bool anyToRename =
          std::any_of(records.begin(), records.end(), [](const RenameRecord& r) { return r.leftWhy.empty(); });
      if (unique && !anyToRename) {
        ProgressDialogSetErrorCode(m_dialog, 5);
        ReportLeft(records);
      } else if (!unique) {
        if (!ProgressDialogDidUserAbort(m_dialog)) {
          ProgressDialogSetErrorCode(m_dialog, 5);
          std::string message;
          if (!computed) {
            message = "Unable to rename, because an error occurred while preparing to rename " +
                      (m_currentPhotoName.empty() ? std::string("photos.") : "photo \"" + m_currentPhotoName + "\".");
            if (!error.empty()) message += "\n\n" + error + "\n";
            message += "\nThe operation will be cancelled, with all photos retaining their original filenames.";
          } else {
            message = "Unable to rename, because many photos are being renamed to the exact same name, " +
                      m_currentPhotoName +
                      ".  Please try using a sequence, or choose different renaming variables so that unique names "
                      "can be generated for all photos when renaming.";
          }
          AppUtils::MessageBoxFromAnyThread(message, kErrorStyle, 0);
        }
      } else {
        ProgressDialogSetTitle(m_dialog, "Renaming selected Photos...");
        const bool usesSequence = HasSequenceVariable(m_renameTemplate);
        // The new names are already in the records; this second fill is for the reservation, one
        // number per photo when the template uses a sequence and otherwise none.
        fillSequence(usesSequence ? static_cast<uint32_t>(m_cells.size()) : 0);
        if (usesSequence) CSequence::SaveGlobalSequence();
        // The second pass must wait until the first is complete. When A.jpg and B.jpg swap names,
        // B.jpg is free for the first photo only once the second has its temporary name.
        const bool renamed = RenameToTemporaryNames(records) && RenameToNewNames(records);
        if (!renamed) {
          if (ProgressDialogDidUserAbort(m_dialog)) {
            AppUtils::MessageBoxFromAnyThread("Operation cancelled.  The original filenames will be restored.",
                                              kWarningStyle, 0);
          } else {
            ProgressDialogSetErrorCode(m_dialog, 5);
            AppUtils::MessageBoxFromAnyThread(
                "An error occurred while renaming " +
                    (m_currentPhotoName.empty() ? std::string("photos.") : "photo \"" + m_currentPhotoName + "\".") +
                    "\nThe operation will be cancelled, and the original filenames will be restored.",
                kErrorStyle, 0);
          }
          ProgressDialogSetTitle(m_dialog, "Restoring original filenames...");
          // The two passes undone in reverse: new names are given up before old names are taken
          // back, because one photo's new name can be another's old name.
          RestoreTemporaryNames(records);
          RestoreOldNames(records);
          ReportUnrestored(records);
        } else if (std::any_of(records.begin(), records.end(),
                               [](const RenameRecord& r) { return !r.leftWhy.empty(); })) {
          ProgressDialogSetErrorCode(m_dialog, 5);
          ReportLeft(records);
        }
      }
    }
  } catch (...) {
    SKLog("Unexpected exception in RenamePhotosThread::operator()");
    VTExceptionHandler::HandleCurrentException();
    ProgressDialogSetErrorCode(m_dialog, 8);
    // Whatever was renamed goes back, so no photo is left under a temporary name.
    try {
      RestoreTemporaryNames(records);
      RestoreOldNames(records);
      ReportUnrestored(records);
    } catch (...) {
      // An exception that leaves a thread's function ends the program, so this one stops here.
      SKLog("Unexpected exception in RenamePhotosThread::operator() while restoring the original filenames");
    }
  }
  if (paused) SKCache::GetCache()->ResumeWorkers();
  ProgressDialogSetFinished(m_dialog, true);
}

bool RenamePhotosThread::ComputeNewNames(std::vector<RenameRecord>& records, std::string&) {
  for (size_t i = 0; i < records.size(); ++i) {
    ProgressDialogSetPercent(m_dialog, Percent(i, records.size(), 100));
    if (ProgressDialogDidUserAbort(m_dialog)) return false;
    // Numbered from 1 by position, not by success: if the second of three photos fails, the others
    // get indexes 1 and 3.
    CSequence::SetIndex(&m_sequence, static_cast<uint32_t>(i + 1));
    m_currentPhotoName = SKDoc_ItemName(m_document, static_cast<uint32_t>(m_cells[i]));
    // A photo whose new name cannot be made keeps its old one and is named at the end;
    // the others are still renamed.
    std::string why;
    if (!PrepareItem(i, records[i], why)) {
      // Set here too, because PrepareItem can fail before it fills oldName, and ReportLeft prints
      // it.
      records[i].oldName = m_currentPhotoName;
      records[i].leftWhy = why.empty() ? std::string("Its new name could not be made.") : why;
    }
    m_currentPhotoName.clear();
  }
  return true;
}

bool RenamePhotosThread::PrepareItem(size_t index, RenameRecord& record, std::string& error) {
  const uint32_t cell = static_cast<uint32_t>(m_cells[index]);
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(&KIVPrefs::Of(m_store), m_document, cell, info);
  if (!info) {
    error = UnreadableReason(m_document, cell);
    return false;
  }
  record.oldName = SKDoc_ItemName(m_document, cell);
  char prefix[32];
  // The index keeps the temporary names of one job apart even when photos in separate folders
  // share a name: index 7 with a.jpg gives _###_TMP_00007_a.jpg. Five digits is only the minimum
  // width; 9 characters, up to 20 digits, an underscore and the terminator need 31 of the 32
  // bytes.
  std::snprintf(prefix, sizeof prefix, "_###_TMP_%05lu_", static_cast<unsigned long>(index));
  record.temporaryName = prefix + record.oldName;
  record.newName = BuildNewFileName(m_store, m_document, cell, &m_sequence, m_renameTemplate, error);
  return !record.newName.empty();
}

bool RenamePhotosThread::CheckDuplicateNames(const std::vector<RenameRecord>& records) {
  std::unordered_map<std::string, int> counts(100);
  for (const RenameRecord& record : records) {
    if (!record.leftWhy.empty()) continue;
    m_currentPhotoName = record.newName;
    // The count is tested before it goes up, so eight equal names pass and the ninth fails with 8
    // > 7. Those that pass are told apart later, when RenameItemToNewName asks for a unique name.
    // On failure m_currentPhotoName keeps the shared new name for the message.
    if (counts[record.newName]++ > 7) return false;
    m_currentPhotoName.clear();
  }
  return true;
}

bool RenamePhotosThread::RenameToTemporaryNames(std::vector<RenameRecord>& records) {
  for (size_t a = 0; a < records.size(); ++a) {
    RenameRecord& record = records[a];
    if (record.state != 0 || !record.leftWhy.empty()) continue;
    ProgressDialogSetPercent(m_dialog, Percent(a, records.size(), 50));
    if (ProgressDialogDidUserAbort(m_dialog)) return false;
    ProgressDialogSetMessage(m_dialog, "Preparing " + record.oldName + " for rename");
    m_currentPhotoName = record.oldName;
    // A failure leaves m_currentPhotoName set, so that the error message can name the photo, and
    // the state at 0, so that the rollback passes it by.
    if (!RenameItem(static_cast<uint32_t>(m_cells[a]), record.temporaryName)) return false;
    m_currentPhotoName.clear();
    record.state = 1;
  }
  return true;
}

bool RenamePhotosThread::RenameToNewNames(std::vector<RenameRecord>& records) {
  for (size_t j = 0; j < records.size(); ++j) {
    RenameRecord& record = records[j];
    if (record.state != 1) continue;
    ProgressDialogSetPercent(m_dialog, 50 + Percent(j, records.size(), 50));
    if (ProgressDialogDidUserAbort(m_dialog)) return false;
    m_currentPhotoName = record.oldName;
    if (!RenameItemToNewName(m_cells[j], record.newName)) return false;
    // Comes after the rename because newName may have been changed to a unique one by then.
    ProgressDialogSetMessage(m_dialog, "Renaming " + record.oldName + " to " + record.newName);
    m_currentPhotoName.clear();
    record.state = 2;
  }
  return true;
}

// Neither restoring pass looks at the user's cancel, so a rollback is not cut short by it. A photo
// that cannot be renamed keeps its state and does not stop the rest; at state 2 it is then skipped
// by RestoreOldNames and reported.
void RenamePhotosThread::RestoreTemporaryNames(std::vector<RenameRecord>& records) {
  for (size_t m = records.size(); m-- > 0;) {
    RenameRecord& record = records[m];
    if (record.state != 2) continue;
    ProgressDialogSetPercent(m_dialog, 50 + Percent(m, records.size(), 50));
    ProgressDialogSetMessage(m_dialog, "Restoring " + record.oldName);
    if (RenameItem(static_cast<uint32_t>(m_cells[m]), record.temporaryName)) record.state = 1;
  }
}

void RenamePhotosThread::RestoreOldNames(std::vector<RenameRecord>& records) {
  for (size_t m = records.size(); m-- > 0;) {
    RenameRecord& record = records[m];
    if (record.state != 1) continue;
    ProgressDialogSetPercent(m_dialog, Percent(m, records.size(), 50));
    ProgressDialogSetMessage(m_dialog, "Restoring " + record.oldName);
    // The only rename that passes true for exactName, since a variant of the old name would not
    // restore it.
    if (RenameItem(static_cast<uint32_t>(m_cells[m]), record.oldName, true)) record.state = 0;
  }
}

// A photo the document would not give back its old name is named, in the log and to the user.
void RenamePhotosThread::ReportUnrestored(const std::vector<RenameRecord>& records) {
  std::string names;
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i].state == 0) continue;
    // Read from the document, since the photo may be under its temporary or its new name.
    const std::string now = SKDoc_ItemName(m_document, static_cast<uint32_t>(m_cells[i]));
    SKLog("RenamePhotosThread: could not restore \"%s\" (now \"%s\")", records[i].oldName.c_str(), now.c_str());
    names += "\n\"" + records[i].oldName + "\" is now \"" + now + "\"";
  }
  if (!names.empty())
    AppUtils::MessageBoxFromAnyThread("These photos could not be given back their original filenames:" + names,
                                      kErrorStyle, 0);
}

// The photos left under their old names, each with why, in one message.
void RenamePhotosThread::ReportLeft(const std::vector<RenameRecord>& records) {
  std::string names;
  size_t left = 0;
  for (const RenameRecord& record : records) {
    if (record.leftWhy.empty()) continue;
    ++left;
    SKLog("RenamePhotosThread: left \"%s\": %s", record.oldName.c_str(), record.leftWhy.c_str());
    names += "\n\"" + record.oldName + "\" was not renamed. " + record.leftWhy;
  }
  if (left == 0) return;
  AppUtils::MessageBoxFromAnyThread(std::to_string(left) + " of " + std::to_string(records.size()) +
                                        " photos kept their original filenames:" + names,
                                    kErrorStyle, 0);
}

int DoRenamePhotos(SettingsStore& store, WindowHandle* parent, CSKDoc* document,
                   const std::vector<unsigned long>& cells, const std::string& renameTemplate) {
  if (cells.empty()) return 0;
  int code = 0;
  {
    // The inner block ends the job, and joins a thread it started, before the settings below are
    // saved.
    RenamePhotosThread job(store, document, renameTemplate, cells);
    AppUtils::SetBusy(true);
    code = RunProgressDialog(&job, parent);
    AppUtils::SetBusy(false);
  }
  if (SKLogIsActiveFor(SKDebug::RENAME_STRING_LOGGING))
    SKLog("CRenamePhotos::DoRename() saving rename string as: %s", GetRenameString().c_str());
  // The saves run whatever code the job returned; with no cells the early return skips them.
  SaveRenameString(CPreferences::GetPreferences());
  CSequence::SaveGlobalSequence();
  return code;
}
