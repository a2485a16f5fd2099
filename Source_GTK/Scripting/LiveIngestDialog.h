// File > Live Ingest: the scripted dialog (SK::LiveIngestDialog) whose Start
// begins a live task in the ingest tasks window. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Records/KIVPrefs.h"
#include "Scripting/RubyContext.h"
#include "Variables/CSequence.h"

class DynDialog;

// The native side of the dialog: its own sequence, the image-library settings of
// the moment it opened, and the answers to the script's questions (sequence,
// destination folder preview, busy folders) and the start of a task. Queries it
// does not know go on to the dialog's table.
class LiveIngestDialog : public RubyToCppQueryHandler {
 public:
  LiveIngestDialog();
  ~LiveIngestDialog() override;
  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override;
  // Creates the scripted dialog, runs it modally; the dialog's result.
  virtual int DoModal();

  // Start-up: opens the live-ingest log. Quit: closes it.
  static void Initialize();
  static void Terminate();
  // File > Live Ingest: runs a new dialog; answers the id of the last task it
  // started, 0 when none.
  static uint32_t RunDialog();

  const CSequence& Sequence() const { return m_sequence; }
  uint32_t StartedTask() const { return m_task; }

 private:
  CSequence m_sequence;
  DynDialog* m_dialog = nullptr;  // while it runs
  KIVPrefs m_prefs;
  uint32_t m_task = 0;
};

// The same as LiveIngestDialog::RunDialog.
uint32_t RunLiveIngestDialog();

// The "Preparing to Ingest" wait: while some ingest task still works out its
// {seqn} numbers, a small scripted window holds the user. Answers true when the
// user cancelled it (the allocating tasks are then cancelled and the tasks window
// shown).
bool WaitForSeqnAllocation();
// The class text of that window (held in the program, not in the script folder).
const std::string& IngestModalScanDialogScript();

// The File menu's Live Ingest and the scan wait of the Ingest dialog, installed at
// start-up.
void InstallScriptedDialogs();
