#include "Source_GTK/Scripting/LiveIngestDialog.h"

#include "Foundation/SKLog.h"
#include "Scripting/RubyException.h"
#include "Ingest/IngestDialog.h"
#include "Ingest/IngestTasks.h"
#include "KIV/KIVPrefs.h"
#include "Scripting/LiveIngest.h"
#include "Source_GTK/Framework/SKResultCodes.h"
#include "Source_GTK/Scripting/DynDialog.h"
#include "Variables/CSequence.h"

bool LiveIngestDialogOwner::HandleRubyQuery(const std::vector<RubyQueryParam>& params,
                                            std::vector<RubyQueryParam>& results) {
  if (params.empty() || params[0].getstr() != "start_live_ingest_task") return false;
  if (params.size() < 3 || params[2].tag() != RubyQueryParam::DT_HASH)
    throw DynQueryException("start_live_ingest_task: needs the task text and a settings Hash");
  CSequence* global = CSequence::GetGlobal();
  CSequence sequence = global ? *global : CSequence();
  m_task = KickoffLiveIngestTask(params[1].getstr(), params[2], sequence, KIVPrefs::GetGlobalKIVPrefs());
  CIngestTasksDialog::ShowTasksDialog(true);
  results.emplace_back(static_cast<int64_t>(m_task));
  return true;
}

uint32_t RunLiveIngestDialog() {
  LiveIngestDialogOwner owner;
  RunScriptedDialog("LiveIngestDialog", &owner);
  return owner.StartedTask();
}

// ---- "Preparing to Ingest" ----

namespace {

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
  if (!CIngestTasksDialog::AnyTaskAllocatingSeqn()) return false;
  int result = IDCANCEL;
  try {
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
  CIngestTasksDialog::CancelAllocatingTasks();
  CIngestTasksDialog::ShowTasksDialog(true);
  return true;
}

void InstallScriptedDialogs() {
  InstallDynDialogWindows();
  SetSeqnAllocationWaiter(&WaitForSeqnAllocation);
}
