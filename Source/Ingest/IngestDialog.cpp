/*
 * Holds the ingest dialog's state and rules apart from the screen: controls are plain structs, and
 * windows, messages and volumes are reached through a replaceable host and volume service.
 * refreshMountedVolumesList builds the source rows and UpdateControls derives titles, enabled
 * states and several check marks from the current texts and selection, so handlers change the
 * state first and call these afterwards. Pressing Ingest validates, saves, starts one copy task
 * per source volume and saves again. The scanned sources, the listed rows and the selected row
 * numbers are shared by nearly all of this and must stay in step.
 */
#include "Ingest/IngestDialog.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Ingest/IngestCopyThread.h"
#include "Ingest/IngestFolderNames.h"
#include "Ingest/IngestSourceGuard.h"
#include "Ingest/IngestTasks.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/PreferencesGeneral.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"

namespace {

// Doubles as the text shown for an unset destination and as the marker for it, so a destination
// has to be tested with IsSet and not just for emptiness.
constexpr char kUndefined[] = "(undefined)";
// Limits how many selected sources SelectedSources returns, and so how many one press of Ingest
// can take. The list box itself may show more rows.
constexpr size_t kMaxRows = 256;
constexpr char kSourceChooserKey[] = "{07B2AE2C-F32B-4A80-B585-652C99F293BB}";
constexpr char kDestChooserKey[] = "{45AA43E6-D1C5-407B-9B44-994C35DBDDB2}";

constexpr char kEraseWarning[] =
    "WARNING: This is a dangerous option to enable since the\n"
    "original photos on the camera memory card will be erased\n"
    "after being copied.  Even though the photos will not be\n"
    "erased unless all files are copied without error, Vantrell\n"
    "recommends that you at least briefly inspect the\n"
    "files on your destination hard disk after ingesting to\n"
    "verify for certain that the photos were successfully\n"
    "copied.  Then we recommend that you format your memory\n"
    "cards in the camera before you begin shooting, unless\n"
    "you intend on doing an incremental ingest later on.\n\n"
    "Are you sure you want to erase all your photos on the\n"
    "camera memory cards after they are successfully ingested?";

bool IsSet(const std::string& destination) { return !destination.empty() && destination != kUndefined; }

// Identity is the device plus the path on it. Names and byte counts are left out because they can
// change between two scans of the same card.
bool SameSource(const DiskUtils::VolInfo& a, const DiskUtils::VolInfo& b) {
  return a.device == b.device && a.relativePath == b.relativePath;
}

// The values are unsigned, so a free count above the total would wrap to a huge number. With total
// 100 and free 120 the answer is 0.
uint64_t UsedBytes(const DiskUtils::VolInfo& info) {
  return info.totalBytes > info.freeBytes ? info.totalBytes - info.freeBytes : 0;
}

// Replaces the text and keeps the selection inside it.
void ReplaceKeepingSelection(IngestText& field, const std::string& text) {
  field.text = text;
  field.selStart = std::min(field.selStart, text.size());
  field.selEnd = std::min(field.selEnd, text.size());
}

// Searches from the start again after each removal, so a match formed by joining the remains goes
// too: removing "{iseq}" from "{is{iseq}eq}" leaves nothing. The searched text must not be empty,
// or the loop would never end.
void EraseAll(std::string& text, const std::string& what) {
  for (size_t at; (at = text.find(what)) != std::string::npos;) text.erase(at, what.size());
}

// Literal parts of a rename template: no control characters, "/" or ":".
void CleanRenameLiteral(std::string& piece, char replacement) {
  for (char& c : piece)
    if (static_cast<unsigned char>(c) < 32 || c == '/' || c == ':') c = replacement;
}

// Turning on appends "{seqn}" only when the template has no sequence variable yet, so a chosen
// "{auto}" is kept. Turning off removes all three spellings. An unchanged text is not written
// back.
void SetSeqnVariableInEdit(bool on, IngestText& edit) {
  std::string text = edit.text;
  if (on) {
    if (!HasSequenceVariable(text)) text += "{seqn}";
  } else {
    for (const char* v : {"{seqn}", "{sequence}", "{auto}"}) EraseAll(text, v);
  }
  if (text != edit.text) ReplaceKeepingSelection(edit, text);
}

// Built on first use and kept until the program ends, so callers may hold the pointer.
IngestVolumeService* DefaultVolumeService() {
  static IngestVolumeService service;
  return &service;
}

// Result slot shared by UnmountWithGIO and its callback. It lives on the caller's stack, so the
// caller must not return before done is set.
struct UnmountRun {
  bool done = false;
  bool ok = false;
  std::string error;
};

// Completes the operation UnmountWithGIO started. GIO needs the finish call that matches the start
// call, which is why both places choose by the same can-eject question.
void OnUnmountDone(GObject* source, GAsyncResult* result, gpointer data) {
  auto* run = static_cast<UnmountRun*>(data);
  GMount* mount = G_MOUNT(source);
  GError* error = nullptr;
  run->ok = g_mount_can_eject(mount) ? g_mount_eject_with_operation_finish(mount, result, &error)
                                     : g_mount_unmount_with_operation_finish(mount, result, &error);
  // The message belongs to the GError, so it is copied before the error is freed.
  if (error) run->error = error->message;
  g_clear_error(&error);
  run->done = true;
}

// Ejects (or, when it cannot be ejected, unmounts) the mount holding the path;
// GIO's reason for a refusal goes to the log.
bool UnmountWithGIO(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GError* error = nullptr;
  GMount* mount = g_file_find_enclosing_mount(file, nullptr, &error);
  g_object_unref(file);
  if (!mount) {
    SKLog("CIngestDialog: no mount holds '%s': %s", path.c_str(), error ? error->message : "unknown");
    g_clear_error(&error);
    return false;
  }
  UnmountRun run;
  // A private context lets the wait below dispatch this operation's callback without running the
  // application's other events in the middle of a click. It must be the thread's default before
  // the operation starts, because GIO delivers the result to the context that was current at that
  // moment.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GMountOperation* operation = g_mount_operation_new();
  if (g_mount_can_eject(mount))
    g_mount_eject_with_operation(mount, G_MOUNT_UNMOUNT_NONE, operation, nullptr, OnUnmountDone, &run);
  else
    g_mount_unmount_with_operation(mount, G_MOUNT_UNMOUNT_NONE, operation, nullptr, OnUnmountDone, &run);
  while (!run.done) g_main_context_iteration(context, TRUE);
  // Undoes the push before the context is released, so later asynchronous calls on this thread
  // report to the previous context again.
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  g_object_unref(operation);
  g_object_unref(mount);
  if (!run.ok) SKLog("CIngestDialog: unable to unmount '%s': %s", path.c_str(), run.error.c_str());
  return run.ok;
}

// Null selects the built-in service. A replacement is not owned here and has to outlive its use.
IngestVolumeService* gVolumeService = nullptr;
IngestDialogHost gDefaultHost;
bool (*gSeqnWaiter)() = nullptr;

}  // namespace

// ---- Host and volume defaults ----

void SetSeqnAllocationWaiter(bool (*waiter)()) { gSeqnWaiter = waiter; }
// Without a registered waiter this returns at once. The waiter's answer is ignored, so the dialog
// closes whichever way the wait ended.
void IngestDialogHost::WaitForSeqnAllocation() {
  if (gSeqnWaiter) gSeqnWaiter();
}
void IngestDialogHost::MessageBox(const std::string& text) { GetAfxMessageBoxSeam().AfxMessageBox(text, MB_OK, 0); }
// Only an explicit Yes counts. Any other answer from the box is a no, which keeps the erase option
// off when the question is dismissed.
bool IngestDialogHost::AskYesNo(const std::string& text) {
  return GetAfxMessageBoxSeam().AfxMessageBox(text, MB_YESNO, 0) == IDYES;
}
bool IngestDialogHost::ChooseFolder(std::string& path, const std::string& title, const std::string& key,
                                    bool allowNewFolder) {
  return DiskUtils::ChooseFolder(path, title, key, allowNewFolder);
}
bool IngestDialogHost::IsOptionKeyDown() { return AppUtils::IsOptionKeyDown(); }
// A record means the dialog's local stationery is edited; null opens the global pad. An exception
// from the local editor is logged and goes no further, so the ingest dialog stays usable.
void IngestDialogHost::RunStationeryPad(IPTCRec* local) {
  if (local) {
    try {
      AppUtils::GetShellSeam().RunIPTCStationeryPad(nullptr, local, 0);
    } catch (const std::exception& e) {
      SKLog("CIngestDialog: the stationery pad failed: %s", e.what());
    }
  } else {
    AppUtils::RunStationeryPad(nullptr, 0);
  }
}
void IngestDialogHost::CloseContactSheetsUnder(const std::string& path) {
  AppUtils::CloseAllContactSheetsWithParentPath(path);
}

void IngestVolumeService::GetVolumes(std::vector<DiskUtils::VolInfo>& out) { DiskUtils::GetVolumes(out); }
// The existence check comes first, so a folder that has gone yields false and
// refreshMountedVolumesList leaves it out of the rows.
bool IngestVolumeService::GetVolInfo(const std::string& path, DiskUtils::VolInfo& info) {
  return DiskUtils::PathExists(path) && info.Init(path);
}
std::string IngestVolumeService::VolumeRoot(const std::string& path) { return GetIngestUnitServices().VolumeRoot(path); }
bool IngestVolumeService::Eject(const std::string& path) { return UnmountWithGIO(path); }

IngestVolumeService& GetIngestVolumeService() { return gVolumeService ? *gVolumeService : *DefaultVolumeService(); }
void SetIngestVolumeService(IngestVolumeService* service) { gVolumeService = service; }

// ---- Free helpers ----

std::string ElideMiddle(const std::string& text, size_t maxChars) {
  const size_t count = UTF8CharCount(text);
  if (count <= maxChars || maxChars < 3) return text;
  // One character is reserved for the ellipsis and the head gets the larger half. For a limit of
  // 40 that is 20 in front, 1 ellipsis and 19 behind, 40 in all.
  const size_t head = (maxChars - 1 + 1) / 2;
  const size_t tail = maxChars - 1 - head;
  std::string end = text;
  // Reduces the copy to its last characters, the tail of the result.
  ApplyTextModifier(end, StringPrintf("-%zu,%zu", tail, tail));
  return TruncateUTF8(text, head) + "\xE2\x80\xA6" + end;
}

std::string IngestSourceRowText(const std::string& name, bool diskMode, uint64_t usedBytes) {
  std::string size;
  // In disk mode zero used bytes reads "(empty)" and anything else gives the amount. In folder
  // mode no size is shown.
  if (diskMode) size = usedBytes ? "(" + FormatByteSize(usedBytes) + " used)" : std::string("(empty)");
  return ElideMiddle(StringPrintf("%3s   %s", name.c_str(), size.c_str()), 40);
}

// Makes a text fit for a state where tabs and line ends separate items: a real tab becomes a
// backslash and "t". The backslash is doubled as well, since otherwise a name that contains a
// backslash followed by "t" would come back as a tab.
std::string EscapeIngestStateItem(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// Reverses EscapeIngestStateItem. A backslash before any other character, or at the very end, is
// kept as it is.
std::string UnescapeIngestStateItem(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] == '\\' && (next == '\\' || next == 't' || next == 'n')) {
      out += next == 't' ? '\t' : next == 'n' ? '\n' : '\\';
      // Steps over the second character of the pair. Otherwise the second half of a doubled
      // backslash could start a new escape with the character after it.
      ++i;
    } else {
      // Older states wrote backslashes as they stand.
      out += text[i];
    }
  }
  return out;
}

// Compares places rather than spellings, from cheapest to dearest: equal strings, then device and
// inode when both exist, then resolved paths. The last step matters because dated or named
// subfolders are often created only by the ingest itself.
bool IngestDestinationsAreSame(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa{}, sb{};
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // Not both there yet: compare the resolved forms of what exists.
  auto resolved = [](const std::string& path) {
    // Holds the part that does not exist yet, while head shrinks towards a folder that does. For
    // "/a/link/x/y", where "/a/link" points to "/b", rest grows to "x/y", head resolves to "/b"
    // and the result is "/b/x/y".
    std::string rest, head = path;
    while (head.size() > 1 && head.back() == '/') head.pop_back();
    while (!head.empty()) {
      if (char* real = realpath(head.c_str(), nullptr)) {
        std::string out = real;
        // realpath allocates its answer with malloc, so it is released with free once copied.
        free(real);
        return PathUtils::AppendPathComponent(out, rest);
      }
      const size_t slash = head.rfind('/');
      if (slash == std::string::npos) break;
      rest = rest.empty() ? head.substr(slash + 1) : PathUtils::AppendPathComponent(head.substr(slash + 1), rest);
      // For a folder directly under the root the slash itself is kept, so head becomes "/" and not
      // an empty string.
      head.erase(slash == 0 ? 1 : slash);
      if (head == "/") {
        return "/" + rest;
      }
    }
    return path;
  };
  std::string ra = resolved(a), rb = resolved(b);
  while (ra.size() > 1 && ra.back() == '/') ra.pop_back();
  while (rb.size() > 1 && rb.back() == '/') rb.pop_back();
  return ra == rb;
}

// ---- The dialog ----

CIngestDialog::CIngestDialog(IngestDialogHost* host, CPreferences* preferences)
    : m_host(host), m_preferences(preferences), m_prefs(KIVPrefs::GetGlobalKIVPrefs()) {
  // The dialog owns this record and starts it from the global stationery pad, so the local choice
  // begins with the fields already in use there.
  m_localStationery = IPTCNewRecord();
  if (m_localStationery) IPTC_XMP_Utils::LoadStationeryPad(&m_prefs, m_localStationery);
  m_ingestDisksRadio.checked = true;
  m_copyPhotosCombo.index = 1;
  m_mergeDisksCheckBox.checked = true;
  m_stationeryUseGlobalRadio.checked = true;
  m_primaryDestFolderStatic.text = kUndefined;
  m_secondaryDestFolderStatic.text = kUndefined;
  m_setSeqnButton.title = "Set {seqn} var...";
  m_rescanAddButton.title = "Rescan";
  m_unmountRemoveButton.title = "Unmount";
  m_mergeDisksCheckBox.title = "Merge Disks into Same Destination";
  // The default way to launch a task. It is a replaceable member, so the dialog can be driven
  // without starting real copy threads. The preferences are read at the moment of the start, not
  // when the dialog opens.
  m_taskStarter = [](std::shared_ptr<StandaloneIngestSpec> setup) {
    KIVPrefs prefs = KIVPrefs::GetGlobalKIVPrefs();
    CIngestTasksDialog::StartIngestTask(new IngestCopyThread(setup), setup, prefs);
  };
}

CIngestDialog::~CIngestDialog() {
  if (m_localStationery) IPTCDisposeRecord(&m_localStationery);
}

const std::string& CIngestDialog::PositionName() {
  static const std::string name = "IngestOptions";
  return name;
}

CPreferences* CIngestDialog::Prefs() const { return m_preferences ? m_preferences : CPreferences::GetPreferences(); }
IngestDialogHost& CIngestDialog::Host() const { return m_host ? *m_host : gDefaultHost; }

// Takes ownership of the record and disposes of the one held before. Null is ignored, so a failed
// load does not lose the present stationery.
void CIngestDialog::ReplaceLocalStationery(IPTCRec* record) {
  if (!record) return;
  if (m_localStationery) IPTCDisposeRecord(&m_localStationery);
  m_localStationery = record;
}

// The path is used up by the next list refresh, so a separate flag remembers that the dialog was
// opened for a source. OnTimer needs that flag for the automatic start.
void CIngestDialog::SetInitialPath(const std::string& path) {
  m_initialPath = path;
  m_openedWithPath = !path.empty();
}

void CIngestDialog::OnInitDialog() {
  // With no earlier scan to compare against, the next refresh follows the first-scan rule for
  // selecting sources.
  m_scannedSources.clear();
  m_listedSources.clear();
  LoadSettingsFromPreferences();
  UpdateControls();
  // The automatic start is off unless the box is checked and the Option key is up. Holding Option
  // while the dialog opens therefore gives the user a way to stop an unattended ingest.
  m_autoIngestDone = true;
  if (m_autoIngestCheck.checked) {
    if (Host().IsOptionKeyDown())
      m_autoIngestCheck.checked = false;
    else
      m_autoIngestDone = false;
  }
  m_timerRunning = true;
}

void CIngestDialog::OnTimer(uint32_t) {
  const bool option = Host().IsOptionKeyDown();
  // The remembered state makes the title change only when the key goes down or up, not on every
  // tick.
  if (option && !m_resetTitleShown) {
    m_setSeqnButton.title = "Reset {seqn} var";
    m_resetTitleShown = true;
  } else if (!option && m_resetTitleShown) {
    m_setSeqnButton.title = "Set {seqn} var...";
    m_resetTitleShown = false;
  }
  // Starts by itself only for a dialog opened with a path, in disk mode, with exactly one source
  // selected. With two cards selected it waits for the user.
  if (DiskMode() && m_sourceDisksListBox.selected.size() == 1 && m_autoIngestCheck.checked && m_openedWithPath &&
      !m_autoIngestDone) {
    // Set before the click is simulated, so a failed validation shows its message once and does
    // not return with every later tick.
    m_autoIngestDone = true;
    OnBnClickedIngest();
  }
}

// Selected rows are positions in m_listedSources, so both must come from the same refresh. A
// position past the end is skipped. The result holds copies, which stay valid when the list is
// rebuilt.
std::vector<DiskUtils::VolInfo> CIngestDialog::SelectedSources() const {
  std::vector<DiskUtils::VolInfo> out;
  for (size_t row : m_sourceDisksListBox.selected) {
    if (out.size() >= kMaxRows) break;
    if (row < m_listedSources.size()) out.push_back(m_listedSources[row]);
  }
  return out;
}

void CIngestDialog::GetSourcePaths(std::vector<std::string>& out) const {
  out.clear();
  for (const DiskUtils::VolInfo& info : SelectedSources()) out.push_back(info.GetPath());
}

// Null means the global pad applies. A returned record still belongs to the dialog.
IPTCRec* CIngestDialog::GetStationeryRecord() const {
  return m_stationeryUseLocalRadio.checked ? m_localStationery : nullptr;
}

std::string CIngestDialog::GetSequenceString() const { return CSequence::GetGlobalSequenceString(); }

// Builds the folder without expanding its variables, for display and for comparing places. Real
// expansion needs a context, which the two getters below take.
std::string CIngestDialog::DestFolder(const std::string& destination, const std::string& suffix) const {
  return PathUtils::AppendPathComponent(destination,
                                        BuildIngestSubfolder(&m_prefs, UseDatedFolder(), UseFolderName(), suffix,
                                                             GetFolderNameString(), false, IngestVariableContext()));
}

std::string CIngestDialog::GetPrimaryDestFolder(const std::string& suffix, bool expand,
                                                const IngestVariableContext& context) const {
  if (!expand) return DestFolder(GetPrimaryDestPath(), suffix);
  return PathUtils::AppendPathComponent(GetPrimaryDestPath(),
                                        BuildIngestSubfolder(&m_prefs, UseDatedFolder(), UseFolderName(), suffix,
                                                             GetFolderNameString(), true, context));
}

std::string CIngestDialog::GetSecondaryDestFolder(const std::string& suffix, bool expand,
                                                  const IngestVariableContext& context) const {
  if (!expand) return DestFolder(GetSecondaryDestPath(), suffix);
  return PathUtils::AppendPathComponent(GetSecondaryDestPath(),
                                        BuildIngestSubfolder(&m_prefs, UseDatedFolder(), UseFolderName(), suffix,
                                                             GetFolderNameString(), true, context));
}

// The test uses the subfolder the copies would go to, built with an empty suffix, and not merely
// the chosen base folder. The secondary destination counts only while it is in use.
bool CIngestDialog::IsOutsideDestinations(const std::string& path) const {
  // An unset destination is "(undefined)", which no real path overlaps.
  if (PathsOverlap(path, DestFolder(GetPrimaryDestPath(), ""))) return false;
  if (UseSecondaryDest() && PathsOverlap(path, DestFolder(GetSecondaryDestPath(), ""))) return false;
  return true;
}

// Rebuilds the rows while keeping the selection. With keepList the last scan is filtered again
// without asking the system, which is enough when only a destination changed. Callers run
// UpdateControls afterwards, since titles and totals depend on the selection.
void CIngestDialog::refreshMountedVolumesList(bool keepList) {
  std::vector<DiskUtils::VolInfo> toSelect;
  IngestVolumeService& volumes = GetIngestVolumeService();
  if (!keepList) {
    std::vector<DiskUtils::VolInfo> found;
    if (DiskMode()) {
      volumes.GetVolumes(found);
    } else {
      for (const std::string& folder : m_userFolders) {
        DiskUtils::VolInfo info;
        if (volumes.GetVolInfo(folder, info)) found.push_back(info);
      }
    }
    // Sources new since the last scan get selected, so a card just inserted is ready to ingest. On
    // a first scan everything is new, so selection happens only when there is a single source:
    // three disks found at first leave none selected, and a fourth that appears later is selected.
    if (!m_scannedSources.empty() || found.size() == 1)
      for (const DiskUtils::VolInfo& info : found)
        if (std::none_of(m_scannedSources.begin(), m_scannedSources.end(),
                         [&](const DiskUtils::VolInfo& old) { return SameSource(old, info); }))
          toSelect.push_back(info);
    std::stable_sort(found.begin(), found.end(), [](const DiskUtils::VolInfo& a, const DiskUtils::VolInfo& b) {
      return a.GetDisplayName() < b.GetDisplayName();
    });
    // Sources rejected below are kept here too. They can return when the destination changes, and
    // they are not mistaken for newly inserted ones.
    m_scannedSources = std::move(found);
  }
  // Must be taken before the rows are cleared, because the old row numbers mean nothing in the new
  // list.
  std::vector<DiskUtils::VolInfo> selected = SelectedSources();
  m_sourceDisksListBox.rows.clear();
  m_sourceDisksListBox.selected.clear();
  m_listedSources.clear();
  const bool disks = DiskMode();
  for (const DiskUtils::VolInfo& info : m_scannedSources) {
    const std::string path = info.GetPath();
    if (!IsAcceptableIngestSource(path) || !IsOutsideDestinations(path)) continue;
    const std::string row = IngestSourceRowText(disks ? info.GetDisplayName() : path, disks, UsedBytes(info));
    if (SKLogIsActiveFor(SKDebug::INGEST_LOGGING))
      SKLog("CIngestDialog::refreshMountedVolumesList() adding %s to list box", row.c_str());
    m_sourceDisksListBox.rows.push_back(row);
    // Added together with its row and in the same order, so one index serves both lists.
    m_listedSources.push_back(info);
  }
  selected.insert(selected.end(), toSelect.begin(), toSelect.end());
  // Used once, even when the volume cannot be read, so later refreshes do not force this source
  // back into the selection.
  if (!m_initialPath.empty()) {
    DiskUtils::VolInfo info;
    if (volumes.GetVolInfo(m_initialPath, info)) selected.push_back(info);
    m_initialPath.clear();
  }
  // Carries the selection over by identity, since sorting or filtering may have moved a source to
  // another row. A wanted source that is no longer listed drops out.
  for (size_t i = 0; i < m_listedSources.size(); ++i)
    for (const DiskUtils::VolInfo& want : selected)
      if (SameSource(m_listedSources[i], want)) m_sourceDisksListBox.selected.insert(i);
}

// Recomputes the dependent controls from the primary ones and can be called at any time. Some
// check marks are results here, not inputs: changing such a box without also changing its template
// text is undone by this call.
void CIngestDialog::UpdateControls() {
  m_watchFoldersCheckbox.shown = m_removeAfterCheckbox.shown = false;
  m_watchFoldersCheckbox.checked = m_removeAfterCheckbox.checked = false;
  std::string folderName = m_folderNameEdit.text;
  CleanFolderNameTemplate(folderName);
  if (folderName != m_folderNameEdit.text) ReplaceKeepingSelection(m_folderNameEdit, folderName);
  if (m_renameCheck.checked) {
    std::string rename = m_renameEdit.text;
    // Only the text between variables is cleaned, so the contents of the braces stay intact. A
    // leading dot is replaced afterwards because it would make the renamed photos hidden files.
    ApplyToLiteralParts(&CleanRenameLiteral, rename);
    if (!rename.empty() && rename[0] == '.') rename[0] = '-';
    if (rename != m_renameEdit.text) ReplaceKeepingSelection(m_renameEdit, rename);
  }
  m_unmountDisksAfterCheckbox.shown = m_reformatDisksAfterCheckbox.shown = true;
  m_filterLockedWarningStatic.text = m_filterLockedCombo.index != 0 ? "!!!" : "";
  m_filterRawWarningStatic.text = m_filterRawCombo.index != 0 ? "!!!" : "";
  const bool disks = DiskMode();
  if (disks) {
    m_rescanAddButton.title = "Rescan";
    m_unmountRemoveButton.title = "Unmount";
    m_unmountDisksAfterCheckbox.enabled = m_reformatDisksAfterCheckbox.enabled = true;
    m_mergeDisksCheckBox.title = "Merge Disks into Same Destination";
  } else {
    m_rescanAddButton.title = "Add";
    m_unmountRemoveButton.title = "Remove";
    // Folders cannot be unmounted or erased, so both options are cleared in folder mode.
    // SwitchMode has to save their values before this runs.
    m_unmountDisksAfterCheckbox.checked = m_reformatDisksAfterCheckbox.checked = false;
    m_unmountDisksAfterCheckbox.enabled = m_reformatDisksAfterCheckbox.enabled = false;
    m_mergeDisksCheckBox.title = "Merge Folders into Same Destination";
  }
  const size_t selectedCount = m_sourceDisksListBox.selected.size();
  m_unmountRemoveButton.enabled = selectedCount > 0;
  const std::string suffix = m_autoIncrSuffixEditBox.text;
  m_primaryDestPathStatic.text = IsSet(GetPrimaryDestPath()) ? DestFolder(GetPrimaryDestPath(), suffix) : kUndefined;
  m_secondaryDestPathStatic.text =
      IsSet(GetSecondaryDestPath()) ? DestFolder(GetSecondaryDestPath(), suffix) : kUndefined;
  if (selectedCount == 0) {
    m_totalTransferAmtStatic.text = disks ? "no disk(s) selected" : "no folder(s) selected";
  } else {
    uint64_t total = 0;
    for (const DiskUtils::VolInfo& info : SelectedSources()) total += UsedBytes(info);
    m_totalTransferAmtStatic.text = FormatByteSize(total);
  }
  const bool named = UseFolderName();
  m_folderNameStatic.enabled = named;
  m_folderNameEdit.shown = m_autoIncCheckBox.shown = m_autoIncrSuffixEditBox.shown = named;
  const std::string& folderTemplate = m_folderNameEdit.text;
  // Follows the template: typing or deleting "{iseq}" or "{ingestseq}" by hand moves the check
  // mark as well.
  m_autoIncCheckBox.checked = folderTemplate.find("{iseq}") != std::string::npos ||
                              folderTemplate.find("{ingestseq}") != std::string::npos;
  m_autoIncrSuffixEditBox.enabled = m_autoIncCheckBox.checked && named;
  // Merging has a meaning only from two sources on, so the choice is hidden below that.
  m_mergeDisksCheckBox.shown = m_mergeDisksCheckBox.enabled = selectedCount >= 2;
  const bool secondary = m_secondaryFolderEnabledCheckbox.checked;
  m_secondaryDestPathStatic.shown = m_secondaryDestFolderStatic.shown = m_secondaryDestPathLabel.shown = secondary;
  m_secondaryDestFolderButton.enabled = secondary;
  m_ingestButton.enabled = m_renameCheck.enabled = true;
  const bool rename = m_renameCheck.checked;
  m_renameEdit.enabled = m_useSeqnCheck.enabled = m_setSeqnButton.enabled = rename;
  m_seqDisplayStatic.enabled = m_seqDisplayStatic.shown = rename;
  m_useSeqnCheck.checked = HasSequenceVariable(m_renameEdit.text);
  m_seqDisplayStatic.text = CSequence::GetGlobalSequenceString();
  m_stationeryUseLocalRadio.enabled = m_stationeryUseGlobalRadio.enabled = m_applyStationeryCheckbox.checked;
}

// Brings the template in line with the check box, and has to run before UpdateControls, which
// reads the box back from the template. Checking it puts "{iseq}" in place of the selected text;
// unchecking removes both spellings.
void CIngestDialog::UpdateAutoIncVariable() {
  std::string text = m_folderNameEdit.text;
  const size_t start = m_folderNameEdit.selStart;
  if (!m_autoIncCheckBox.checked) {
    EraseAll(text, "{iseq}");
    EraseAll(text, "{ingestseq}");
  } else if (text.find("{iseq}") == std::string::npos && text.find("{ingestseq}") == std::string::npos) {
    const size_t end = std::max(start, m_folderNameEdit.selEnd);
    if (start <= text.size())
      text.replace(start, std::min(end, text.size()) - start, "{iseq}");
    if (text.find("{iseq}") == std::string::npos) text += "{iseq}";
  }
  if (text == m_folderNameEdit.text) return;
  m_folderNameEdit.text = text;
  // The caret stays where the edit began, in front of an inserted variable: "Job_" with the caret
  // at 4 becomes "Job_{iseq}" with the caret still at 4.
  m_folderNameEdit.selStart = m_folderNameEdit.selEnd = start > text.size() ? text.size() : start;
}

// Returns the first problem found, or an empty string when the ingest may start. The order
// matters: the later checks build on a source being selected and the destinations being set.
std::string CIngestDialog::ValidationMessage() {
  const bool disks = DiskMode();
  const size_t selected = m_sourceDisksListBox.selected.size();
  if (selected == 0)
    return disks ? "No source disks selected.  Please select one or more source disks from which to copy photos."
                 : "No source folders selected.  Please select one or more folders from which to copy photos.";
  if (!IsSet(GetPrimaryDestPath()))
    return "Primary Destination folder not set.  Please choose the Primary Destination folder into which to copy "
           "photos.";
  if (UseSecondaryDest() && !IsSet(GetSecondaryDestPath()))
    return "Secondary Destination folder checked but not set. Please choose the Secondary Destination folder into "
           "which to copy photos, or uncheck the option if the Secondary Destination is not desired.";
  // Compared as folders, not strings: "/a/P/" and a link to "/a/P" are the same place.
  if (UseSecondaryDest() &&
      IngestDestinationsAreSame(DestFolder(GetPrimaryDestPath(), ""), DestFolder(GetSecondaryDestPath(), "")))
    return "Primary and Secondary Destination folders are the same. This will result in duplicated files.  Please "
           "choose a different Secondary Destination folder, or uncheck the option if the Secondary Destination is "
           "not desired.";
  // Several sources need either one shared folder or a folder name whose suffix moves on. Two
  // disks with merging off pass only when both the folder name and the auto increment are on.
  if (selected != 1 && !MergeDisks() && !(UseFolderName() && AutoIncrementSuffix())) {
    const char* one = disks ? "disk" : "folder";
    const char* many = disks ? "disks" : "folders";
    return StringPrintf("When ingesting more than one %s, you must either choose to merge the %s into the same "
                        "destination, or choose to copy into folder with name and auto increment the destination "
                        "folder suffix.",
                        one, many);
  }
  if (ApplyStationeryPad()) {
    bool flagged = false;
    if (m_stationeryUseLocalRadio.checked) {
      flagged = m_localStationery && IPTCHasFlaggedFields(m_localStationery);
    } else {
      // The global pad is loaded into a temporary record just to look at its flags, and the record
      // is disposed of before either message can return.
      IPTCRec* global = IPTCNewRecord();
      const bool loaded = global && IPTC_XMP_Utils::LoadStationeryPad(&m_prefs, global);
      flagged = loaded && IPTCHasFlaggedFields(global);
      if (global) IPTCDisposeRecord(&global);
      if (!loaded)
        return "Apply IPTC Stationery Pad is checked, but the stationery pad data could not be loaded, or has not "
               "been created yet.  Please use the IPTC Stationery Pad button to create or edit your stationery pad "
               "settings.";
    }
    if (!flagged)
      return "Apply IPTC Stationery Pad is checked, but no fields in the stationery pad are checked to be applied.  "
             "Please check the checkboxes for fields in the stationery pad you wish to apply, or uncheck Apply IPTC "
             "Stationery Pad.";
  }
  if (RenameFiles() && !HasPerPhotoVariable(GetRenameString()))
    return "Rename ingested photos is checked, but the supplied rename string would cause all photos to be given the "
           "exact same name. Please use a sequence or other renaming variable so that photos can be given unique "
           "names when ingested.";
  std::string code;
  if (UseFolderName() && FindVariableNotAllowedInFolderName(GetFolderNameString(), code))
    return StringPrintf("The Folder Name field contains a variable, {%s}, which cannot be used when generating "
                        "dynamic folder names.  Please edit the Folder Name field to remove this variable.",
                        code.c_str());
  return std::string();
}

bool CIngestDialog::ValidateIngestSettings() {
  const std::string message = ValidationMessage();
  if (message.empty()) return true;
  Host().MessageBox(message);
  return false;
}

// Expects settings that passed validation. Sources are grouped by volume root, so two folders on
// one card share a task instead of competing for the card, while separate cards are handled by
// separate tasks.
void CIngestDialog::StartIngestTasks() {
  std::vector<std::string> paths;
  GetSourcePaths(paths);
  std::map<std::string, std::vector<std::string>> groups;
  for (const std::string& path : paths) groups[GetIngestVolumeService().VolumeRoot(path)].push_back(path);
  IngestSettings settings;
  // Groups come in the order of their root paths, not of the rows, and the suffixes are given out
  // in that order.
  for (const auto& [root, group] : groups) {
    settings.sourcePaths = group;
    settings.primaryDestPath = GetPrimaryDestPath();
    settings.secondaryDestPath = GetSecondaryDestPath();
    settings.incrementalIngest = IncrementalIngest();
    settings.useSecondaryDest = UseSecondaryDest();
    settings.useDatedFolder = UseDatedFolder();
    settings.useFolderName = UseFolderName();
    settings.autoIncrementSuffix = AutoIncrementSuffix();
    settings.flattenSourceFolders = FlattenSourceFolders();
    settings.mergeDisks = MergeDisks();
    settings.skipSingleSourceFolders = SkipSingleSourceFolders();
    settings.unmountWhenDone = UnmountWhenDone();
    settings.eraseWhenDone = EraseWhenDone();
    settings.openContactSheetsMode = GetOpenContactSheetsMode();
    settings.renameFiles = RenameFiles();
    settings.useSequenceCheck = UseSequenceCheck();
    settings.lockedFilter = GetLockedFilter();
    settings.rawFilter = GetRawFilter();
    settings.renameString = GetRenameString();
    settings.sequenceString = GetSequenceString();
    settings.folderNameString = GetFolderNameString();
    settings.suffixString = GetSuffixString();
    settings.applyStationeryPad = ApplyStationeryPad();
    auto setup = std::make_shared<StandaloneIngestSpec>(settings, GetStationeryRecord(), m_prefs);
    if (m_taskStarter) m_taskStarter(setup);
    // A task uses one suffix per source when nothing is merged, so the box moves on by the size of
    // the group. From "007", a group of two sources starts at "007", the next group gets "009",
    // and with one source in it the box ends at "010".
    if (AutoIncrementSuffix() && !MergeDisks())
      for (size_t i = 0; i < group.size(); ++i)
        m_autoIncrSuffixEditBox.text = IncrementSuffix(m_autoIncrSuffixEditBox.text);
  }
  // Merged sources share one suffix across all tasks, so it moves on once after the last of them
  // has started.
  if (AutoIncrementSuffix() && MergeDisks())
    m_autoIncrSuffixEditBox.text = IncrementSuffix(m_autoIncrSuffixEditBox.text);
}

// A failed validation leaves the dialog open with nothing saved or started.
void CIngestDialog::OnBnClickedIngest() {
  if (!ValidateIngestSettings()) return;
  SaveSettingsToPreferences();
  Host().HideWindow();
  std::vector<std::string> paths;
  GetSourcePaths(paths);
  // Contact sheets showing the sources are closed before any task starts working on those folders.
  for (const std::string& path : paths) Host().CloseContactSheetsUnder(path);
  StartIngestTasks();
  // Saved a second time because starting the tasks may have advanced the folder suffix, and the
  // next ingest must continue from the new value.
  SaveSettingsToPreferences();
  m_timerRunning = false;
  Host().StopTimer();
  Host().HideWindow();
  // The wait comes after the window is hidden, so the user does not face a frozen dialog
  // meanwhile.
  Host().WaitForSeqnAllocation();
  Host().EndDialog(true);
}

// Ends without saving, so changes made in the dialog are dropped, while closing it keeps them.
// Neither starts an ingest.
void CIngestDialog::OnBnClickedCancel() {
  m_timerRunning = false;
  Host().StopTimer();
  Host().EndDialog(false);
}

void CIngestDialog::OnBnClickedClose() {
  SaveSettingsToPreferences();
  Host().EndDialog(false);
}

// Auto ingest depends on the dialog opening when a card is mounted, so that preference is turned
// on with it. If the user declines, the box is cleared again.
void CIngestDialog::OnBnClickedAutoIngest() {
  if (!m_autoIngestCheck.checked || GetGeneralSettings().mountCameraDisksOperation == 1) return;
  if (Host().AskYesNo("Turning on Auto Ingest will also turn on the preference for automatically opening\nthe Ingest "
                      "dialog when a camera card is mounted. Continue?"))
    GetGeneralSettings().mountCameraDisksOperation = 1;
  else
    m_autoIngestCheck.checked = false;
}

// The chooser opens at the first selected source, or at the root when there is none. A folder has
// to pass three tests, readable volume, acceptable source and no overlap with a destination,
// before the list is touched.
void CIngestDialog::AddSourceFolder() {
  std::vector<DiskUtils::VolInfo> selected = SelectedSources();
  std::string path = selected.empty() ? std::string("/") : PathUtils::AddTrailingSlash(selected.front().GetPath());
  if (!Host().ChooseFolder(path, "Choose Ingest Source Folder", kSourceChooserKey, false)) return;
  DiskUtils::VolInfo info;
  if (!GetIngestVolumeService().GetVolInfo(path, info)) {
    Host().MessageBox(
        StringPrintf("Can't ingest from '%s' because unable to determine volume information.", path.c_str()));
    return;
  }
  // The volume's own form of the path is stored instead of the chooser's text, because Remove
  // looks for an exactly equal string.
  const std::string source = info.GetPath();
  if (!IsAcceptableIngestSource(source)) {
    Host().MessageBox(StringPrintf("Can't ingest from '%s' because path is busy, or contains files or folders "
                                   "pertaining to the operating system.",
                                   source.c_str()));
    return;
  }
  if (!IsOutsideDestinations(source)) {
    Host().MessageBox(StringPrintf(
        "Can't ingest from '%s' because path conflicts with one of the Ingest destination paths.", source.c_str()));
    return;
  }
  // An overlapping entry gives way to the new folder, so photos are not offered twice. Adding "/p"
  // when "/p/a" is listed leaves just "/p".
  std::erase_if(m_userFolders, [&](const std::string& folder) { return PathsOverlap(folder, source); });
  m_userFolders.push_back(source);
  refreshMountedVolumesList(false);
  UpdateControls();
}

void CIngestDialog::OnBnClickedRescanAdd() {
  if (DiskMode()) {
    refreshMountedVolumesList(false);
    UpdateControls();
  } else {
    AddSourceFolder();
  }
}

void CIngestDialog::OnBnClickedUnmountRemove() {
  std::vector<DiskUtils::VolInfo> selected = SelectedSources();
  if (DiskMode()) {
    // A refusal does not stop the remaining volumes from being tried, and the user gets a single
    // message at the end.
    bool failed = false;
    for (const DiskUtils::VolInfo& info : selected)
      if (!GetIngestVolumeService().Eject(info.GetPath())) failed = true;
    if (failed) Host().MessageBox("Unable to unmount selected volume(s).");
  } else {
    for (const DiskUtils::VolInfo& info : selected) {
      const std::string path = info.GetPath();
      std::erase_if(m_userFolders, [&](const std::string& folder) { return folder == path; });
    }
  }
  refreshMountedVolumesList(false);
  UpdateControls();
}

// Saves or restores the unmount and erase choices before UpdateControls can clear them. The lists
// are emptied so that sources of the other mode are not compared with the new scan; a single
// source found is then selected, several are not.
void CIngestDialog::SwitchMode(bool disks) {
  m_ingestDisksRadio.checked = disks;
  m_ingestFoldersRadio.checked = !disks;
  if (disks) {
    m_unmountDisksAfterCheckbox.checked = m_rememberedUnmount;
    m_reformatDisksAfterCheckbox.checked = m_rememberedReformat;
  } else {
    m_rememberedUnmount = m_unmountDisksAfterCheckbox.checked;
    m_rememberedReformat = m_reformatDisksAfterCheckbox.checked;
  }
  m_scannedSources.clear();
  m_listedSources.clear();
  m_sourceDisksListBox.rows.clear();
  m_sourceDisksListBox.selected.clear();
  refreshMountedVolumesList(false);
  UpdateControls();
}

void CIngestDialog::OnBnClickedIngestDisksRadio() { SwitchMode(true); }

void CIngestDialog::OnBnClickedIngestFoldersRadio() {
  // Already in folder mode the boxes are off; keep the choices remembered earlier.
  if (m_ingestFoldersRadio.checked && !m_ingestDisksRadio.checked) {
    // SwitchMode(false) copies the boxes into the remembered values. Without this step a second
    // click on the folder radio would store the cleared boxes and lose both choices.
    m_unmountDisksAfterCheckbox.checked = m_rememberedUnmount;
    m_reformatDisksAfterCheckbox.checked = m_rememberedReformat;
  }
  SwitchMode(false);
}

void CIngestDialog::ChooseDestination(IngestText& destination) {
  std::string path = destination.text;
  if (!Host().ChooseFolder(path, "Choose a destination directory:", kDestChooserKey, true)) return;
  destination.text = path;
  // The sources have not changed, but those overlapping the new destination must leave the list
  // and others may come back. Cancelling the chooser changes nothing.
  refreshMountedVolumesList(true);
  UpdateControls();
}

void CIngestDialog::OnBnClickedPrimaryDestButton() { ChooseDestination(m_primaryDestFolderStatic); }
void CIngestDialog::OnBnClickedSecondaryDestButton() { ChooseDestination(m_secondaryDestFolderStatic); }

void CIngestDialog::OnBnClickedSecondaryDestCheck() {
  // Turning the second destination on or off decides whether its folder excludes sources, so the
  // last scan is filtered again.
  refreshMountedVolumesList(true);
  UpdateControls();
}

void CIngestDialog::OnBnClickedStationeryButton() {
  Host().RunStationeryPad(m_stationeryUseLocalRadio.checked ? m_localStationery : nullptr);
}

void CIngestDialog::OnBnClickedIPTCUseLocal() {
  m_stationeryUseLocalRadio.checked = true;
  m_stationeryUseGlobalRadio.checked = false;
}

void CIngestDialog::OnBnClickedIPTCUseGlobal() {
  m_stationeryUseLocalRadio.checked = false;
  m_stationeryUseGlobalRadio.checked = true;
}

void CIngestDialog::OnBnClickedAutoIncCheck() {
  UpdateAutoIncVariable();
  UpdateControls();
}

void CIngestDialog::OnBnClickedSeqnCheck() {
  // The template is changed first because UpdateControls sets this check mark from it.
  SetSeqnVariableInEdit(m_useSeqnCheck.checked, m_renameEdit);
  UpdateControls();
}

void CIngestDialog::OnBnClickedJobButton() { Host().RunUserClientVariables(); }

// The warning is shown only when the option is being turned on. The final state is remembered, so
// it survives a visit to folder mode.
void CIngestDialog::OnBnClickedIngestReformatSrcDisksCheck() {
  if (m_reformatDisksAfterCheckbox.checked && !Host().AskYesNo(kEraseWarning))
    m_reformatDisksAfterCheckbox.checked = false;
  m_rememberedReformat = m_reformatDisksAfterCheckbox.checked;
}

void CIngestDialog::OnBnClickedIngestUnmountSrcDisksCheck() {
  m_rememberedUnmount = m_unmountDisksAfterCheckbox.checked;
}

// With Option held the sequence is reset without opening the editor. UpdateControls then shows the
// resulting number, also when the editor was cancelled.
void CIngestDialog::OnBnClickedSetSeqnButton(bool optionKeyDown, const std::function<void()>& runDialog) {
  if (optionKeyDown)
    CSequence::ResetSequence(nullptr);
  else if (runDialog)
    runDialog();
  UpdateControls();
}

// Mounting or removing a card matters only while an open dialog lists disks. In folder mode the
// rows are left alone.
void CIngestDialog::OnVolumeStatusChanged(bool windowExists) {
  if (!windowExists || !DiskMode()) return;
  refreshMountedVolumesList(false);
  UpdateControls();
}

// The text goes into the focused field, with the rename field as the choice when neither of the
// others has the focus.
void CIngestDialog::PasteText(const std::string& text) {
  IngestText* field = m_folderNameEdit.focused             ? &m_folderNameEdit
                      : m_autoIncrSuffixEditBox.focused ? &m_autoIncrSuffixEditBox
                                                           : &m_renameEdit;
  // The selection may run backwards or reach past the end, so its ends are ordered and clamped.
  // Pasting "X" into "abcd" with the selection from 3 to 1 replaces "bc", giving "aXd" with the
  // caret at 2.
  const size_t start = std::min(std::min(field->selStart, field->selEnd), field->text.size());
  const size_t end = std::min(std::max(field->selStart, field->selEnd), field->text.size());
  field->text.replace(start, end - start, text);
  field->selStart = field->selEnd = start + text.size();
  // All three are cleared before one is set, so exactly one of these fields holds the focus and
  // the next paste lands in the same place.
  m_folderNameEdit.focused = m_autoIncrSuffixEditBox.focused = m_renameEdit.focused = false;
  field->focused = true;
}
