// File > Live Ingest: the scripted dialog (SK::LiveIngestDialog) whose Start
// begins a live task in the ingest tasks window. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Scripting/RubyContext.h"

// Answers the dialog's start_live_ingest_task (task text, settings hash) by
// starting the task; answers the task's id.
class LiveIngestDialogOwner : public RubyToCppQueryHandler {
 public:
  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override;
  // The id of the task the dialog started; 0 when none.
  uint32_t StartedTask() const { return m_task; }

 private:
  uint32_t m_task = 0;
};

// Runs the dialog; answers the started task's id, 0 when the user cancelled.
uint32_t RunLiveIngestDialog();

// The "Preparing to Ingest" wait: while some ingest task still works out its
// {seqn} numbers, a small scripted window holds the user. Answers true when the
// user cancelled it (the allocating tasks are then cancelled and the tasks window
// shown).
bool WaitForSeqnAllocation();
// The class text of that window (held in the program, not in the script folder).
const std::string& IngestModalScanDialogScript();

// The File menu's Live Ingest, the scan wait of the Ingest dialog and the
// scripted dialogs' choosers, installed at start-up.
void InstallScriptedDialogs();
