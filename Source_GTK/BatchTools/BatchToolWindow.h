// The window half of a batch tool's dialog: loads the tool's .ui file, binds its
// widgets by builder id to the portable dialog's values, runs the dialog's handlers
// with the values copied across, and answers the dialog's host questions with the
// program's message boxes, file chooser and help window. Modal, transient, and it
// keeps its origin under the dialog's "_Position" key. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BatchTools/BatchToolFrame.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Output/OutputDialogWindow.h"

class BatchToolWindow : public OutputDialogWindow, public BatchToolHost {
 public:
  // Takes the dialog; its host becomes this window.
  explicit BatchToolWindow(std::unique_ptr<BatchToolDialog> dialog);

  bool OnInitDialog() override;
  void OnOK() override { Run([this] { m_logic->OnOK(); }); }
  void OnCancel() override { Run([this] { m_logic->OnCancel(); }); }

  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;

  // ---- BatchToolHost and OutputDialogHost ----
  void MessageBox(const std::string& text) override;
  void EndDialog(bool ok) override { OutputDialogWindow::EndDialog(ok); }
  bool AskYesNo(const std::string& text) override;
  bool ChooseFile(std::string& path, const std::string& filter, const std::string& title,
                  const std::string& folderKey) override;
  void ShowHelp(const std::string& text) override;

  BatchToolDialog* Logic() const { return m_logic.get(); }

 private:
  std::unique_ptr<BatchToolDialog> m_logic;
};

// One widget of the .ui file and the value it shows. Handlers run through the
// window with the values copied across.
struct BatchToolBinding {
  const char* id;
  OutputControl* control;
};
struct BatchToolRadio {
  const char* id;
  OutputCombo* group;
  int value;
};
struct BatchToolAction {
  const char* id;
  std::function<void()> handler;
};

// The controller of one tool: loads "<uiName>.ui", binds the widgets and actions,
// "tag_1" (OK) enabled from the dialog's OK value.
class BatchToolWindowController : public SKWindowController {
 public:
  BatchToolWindowController(const std::string& uiName, std::unique_ptr<BatchToolDialog> dialog,
                            const std::vector<BatchToolBinding>& bindings, const std::vector<BatchToolRadio>& radios,
                            const std::vector<BatchToolAction>& actions);
  BatchToolWindow* Window() const { return static_cast<BatchToolWindow*>(GetDialog()); }
};

// Runs the controller's dialog modally (frame restored and saved) and answers the
// dialog's last run result (-1 when nothing ran).
int RunBatchToolWindow(BatchToolWindowController& controller);
// The tool window being shown (tests), else null.
BatchToolWindowController* GetRunningBatchToolWindow();
