// The tasks window of ingest runs that have none (tools, tests, benchmarks): it
// shows nothing, keeps nothing and answers every question with `answerOK`.
#pragma once

#include <string>

#include "Ingest/IngestTasks.h"

class SilentIngestTasksUI : public IngestTasksUI {
 public:
  explicit SilentIngestTasksUI(bool answer = false) : answerOK(answer) {}
  bool IsVisible() override { return false; }
  void Show() override {}
  void Hide() override {}
  void AddRow(const IngestTaskRow&) override {}
  void SetRow(const IngestTaskRow&) override {}
  void RemoveRow(uint32_t) override {}
  void SelectRow(uint32_t) override {}
  uint32_t SelectedId() override { return 0; }
  std::string MessagesText() override { return std::string(); }
  void SetMessagesText(const std::string&) override {}
  bool AskOKCancel(const std::string&) override { return answerOK; }
  bool AskStop(const std::string&) override { return false; }
  void InfoAlert(const std::string&) override {}
  void Beep() override {}

  bool answerOK;
};
