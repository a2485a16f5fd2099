/*
 * Runs two scripted Ruby dialogs and answers the queries their scripts send back to C++. For a
 * live ingest, RunDialog builds a LiveIngestDialog, DoModal creates the script's dialog with that
 * object as query handler, and the script reads and changes the sequence through HandleRubyQuery
 * until it asks for a task to be started. The id of that task stays in m_task and is what the
 * caller gets. The second dialog polls the ingest tasks while WaitForSeqnAllocation waits for it,
 * and its end code decides whether the allocating tasks are cancelled.
 */
#include "Source_GTK/Scripting/LiveIngestDialog.h"

#include "Foundation/AppUtils.h"
#include "Foundation/SKLog.h"
#include "Scripting/RubyException.h"
#include "Ingest/IngestDialog.h"
#include "Ingest/IngestTasks.h"
#include "Records/KIVPrefs.h"
#include "Scripting/LiveIngest.h"
#include "Source_GTK/Framework/SKResultCodes.h"
#include "Source_GTK/Scripting/DynDialog.h"
#include "Source_GTK/VariablesDialogs/SetSequenceDialogController.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"

namespace {

// A missing argument reads as nil, so the script may leave out trailing arguments and the handlers
// need no size check of their own.
const RubyQueryParam& Arg(const std::vector<RubyQueryParam>& params, size_t index) {
  return index < params.size() ? params[index] : RubyQueryParam::Nil();
}

}  // namespace

// m_prefs is a copy taken here, so the folder preview and the started task work with the same
// settings even if the global ones change while the dialog is open.
LiveIngestDialog::LiveIngestDialog() : m_prefs(KIVPrefs::GetGlobalKIVPrefs()) {
  // Defined values until the script sets its own.
  CSequence::SetSequence(&m_sequence, "", 1, 3);
  CSequence::SetFolderPath(&m_sequence, "");
}

LiveIngestDialog::~LiveIngestDialog() = default;

// params[0] is the query name and the arguments follow from index 1; answers are appended to
// results. False means the name is not handled here, true that it was, even for queries that
// append nothing, such as set_sequence_info.
bool LiveIngestDialog::HandleRubyQuery(const std::vector<RubyQueryParam>& params,
                                       std::vector<RubyQueryParam>& results) {
  if (params.empty()) return false;
  const std::string& name = params[0].getstr();
  if (name == "get_seqn_str") {
    std::string text;
    CSequence::FormatSequence(&m_sequence, text);
    results.emplace_back(text);
  } else if (name == "run_sequence_dialog") {
    // With the Option key down the sequence is reset at once and no dialog appears.
    if (AppUtils::IsOptionKeyDown())
      CSequence::ResetSequence(&m_sequence);
    else
      RunSetSequenceDialog(&m_sequence);
  } else if (name == "have_sequence?") {
    // The text is looked at first; the stationery counts only when the script passes a true second
    // argument.
    results.emplace_back(HasSequenceVariable(Arg(params, 1).getstr()) ||
                         (Arg(params, 2).to_bool() && CSequence::StationeryHasSequenceVariable()));
  } else if (name == "active_live_ingest_using_sequence?") {
    results.emplace_back(LiveIngestCopyThread::ActiveUsingSequence() > 0);
  } else if (name == "set_sequence_info") {
    // The script sends number, prefix, width, while SetSequence takes the prefix before the
    // number, hence index 2 ahead of index 1.
    CSequence::SetSequence(&m_sequence, Arg(params, 2).getstr(), static_cast<uint32_t>(Arg(params, 1).to_int64()),
                           static_cast<uint16_t>(Arg(params, 3).to_int()));
  } else if (name == "get_sequence_info") {
    // Three separate results, in the order in which set_sequence_info takes them.
    results.emplace_back(static_cast<int64_t>(m_sequence.number));
    results.emplace_back(m_sequence.prefix);
    results.emplace_back(static_cast<int64_t>(m_sequence.width));
  } else if (name == "get_dest_folder_expanded") {
    if (Arg(params, 1).tag() != RubyQueryParam::DT_HASH)
      throw DynQueryException("get_dest_folder_expanded: needs a destination Hash");
    // The expansion gets a copy, so a preview cannot move the dialog's own sequence on, however
    // often the script asks for it.
    CSequence sequence = m_sequence;
    results.emplace_back(LiveIngestDestFolderPart(&m_prefs, Arg(params, 1), sequence, nullptr, nullptr,
                                                  Arg(params, 2).to_bool()));
  } else if (name == "is_busy_path?") {
    results.emplace_back(CIngestDialog::IsBusyPath(Arg(params, 1).getstr()));
  } else if (name == "kickoff_live_ingest_task") {
    // Checked before the start, so a call without a settings Hash throws and leaves m_task as it
    // was.
    if (Arg(params, 2).tag() != RubyQueryParam::DT_HASH)
      throw DynQueryException("kickoff_live_ingest_task: needs the task text and a settings Hash");
    m_task = KickoffLiveIngestTask(Arg(params, 1).getstr(), Arg(params, 2), m_sequence, m_prefs);
    CIngestTasksDialog::ShowTasksDialog(true);
  } else {
    return false;
  }
  return true;
}

int LiveIngestDialog::DoModal() {
  DynDialog dialog;
  m_dialog = &dialog;
  int result = 0;
  try {
    dialog.CreateRubyDialog("LiveIngestDialog", this);
    result = dialog.RunModal();
  } catch (const RubyException& e) {
    // A script that fails to load or run is logged and gives the result 0.
    SKLog("LiveIngestDialog: %s", e.what());
  }
  m_dialog = nullptr;
  return result;
}

void LiveIngestDialog::Initialize() { LiveIngestLogOpen(); }

void LiveIngestDialog::Terminate() { LiveIngestLogClose(); }

uint32_t LiveIngestDialog::RunDialog() {
  LiveIngestDialog dialog;
  dialog.DoModal();
  // The modal result is dropped: a task started before the dialog closed still counts, whatever
  // closed it.
  return dialog.StartedTask();
}

uint32_t RunLiveIngestDialog() { return LiveIngestDialog::RunDialog(); }

// ---- "Preparing to Ingest" ----

namespace {

// Fills short lines up to 76 characters with spaces and ends them with a newline: "module SK" has
// 9 characters, gets 67 spaces and takes 77 with the newline. A longer line is kept whole.
std::string Padded(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) {
    std::string padded = line;
    if (padded.size() < 76) padded.append(76 - padded.size(), ' ');
    text += padded + "\n";
  }
  return text;
}

class IngestModalScanDialog : public DynDialog {
 public:
  IngestModalScanDialog() {
    // The class has to be defined in this dialog's context before CreateRubyDialog can find it by
    // name.
    m_context->Eval(IngestModalScanDialogScript());
    CreateRubyDialog("IngestModalScanDialog", nullptr);
  }
  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override {
    if (!params.empty() && params[0].getstr() == "any_tasks_doing_seqn_allocation?") {
      results.emplace_back(CIngestTasksDialog::AnyTaskAllocatingSeqn());
      return true;
    }
    return DynDialog::HandleRubyQuery(params, results);
  }
};

}  // namespace

// The script's idle timer ends the dialog with IDOK once no task is allocating. Closing the window
// stops the timer first, so no later tick can still end it with IDOK.
const std::string& IngestModalScanDialogScript() {
  static const std::string text = Padded({
      "module SK",
      "  class IngestModalScanDialog < SK::Dlg::DynDialog",
      "    include SK::Dlg",
      "    include SK::Dlg::CreateControlHelper",
      "    IDLE_TIMER_ID = 1",
      "    def init_dialog",
      "      set_window_position(50, 100, 500, 150)",
      "      set_min_size(500, 150)",
      "      set_window_position_key('IngestModalScanDialog')",
      "      set_title('Preparing to Ingest')",
      "      create_control(:message_static, 'static',",
      "                     'label' => 'Scanning to determine {seqn} numbering...')",
      "      create_control(:cancel_button, 'button', 'label' => 'Cancel') do",
      "        closebox_clicked",
      "      end",
      "      layout_controls",
      "      instantiate_controls",
      "      start_timer(IDLE_TIMER_ID, 100) { handle_idle_timer }",
      "    end",
      "    def layout_controls",
      "      w, h = client_size",
      "      box = SK::Dlg::LayoutContainer.new(0, 0, w || 500, h || 150)",
      "      box = box.inset(16, 16)",
      "      box.add(@message_static, 0, 5, -1, 20)",
      "      box.add(@cancel_button, -80, -30, -1, -1)",
      "    end",
      "    def closebox_clicked",
      "      stop_timer(IDLE_TIMER_ID)",
      "      super",
      "    end",
      "    def close_and_save_clicked",
      "      closebox_clicked",
      "    end",
      "    def handle_idle_timer",
      "      unless bridge.any_tasks_doing_seqn_allocation?",
      "        stop_timer(IDLE_TIMER_ID)",
      "        end_dialog(IDOK)",
      "      end",
      "    end",
      "  end",
      "end",
  });
  return text;
}

bool WaitForSeqnAllocation() {
  // With nothing allocating there is nothing to wait for, and no window appears.
  if (!CIngestTasksDialog::AnyTaskAllocatingSeqn()) return false;
  int result = IDCANCEL;
  try {
    // Two failures are kept apart here. If the script cannot build the window, the outer handler
    // returns false and no task is cancelled; if the window fails while running, the inner handler
    // counts that as a cancel.
    IngestModalScanDialog dialog;
    try {
      result = dialog.RunModal();
    } catch (...) {
      result = IDCANCEL;
    }
  } catch (const RubyException& e) {
    SKLog("IngestModalScanDialog: %s", e.what());
    return false;
  }
  if (result != IDCANCEL) return false;
  // The tasks are cancelled first, so the tasks window comes up after they have been told to stop.
  CIngestTasksDialog::CancelAllocatingTasks();
  CIngestTasksDialog::ShowTasksDialog(true);
  return true;
}

void InstallScriptedDialogs() {
  SetSeqnAllocationWaiter(&WaitForSeqnAllocation);
}
