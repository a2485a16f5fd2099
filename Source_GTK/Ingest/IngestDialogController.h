// The Ingest dialog's window: loads "IngestDialog", binds every widget to the
// value control of the same name in CIngestDialog, copies the values to and from
// the widgets around each handler, runs timer 800 every 100 ms and follows the
// volume notifications. Main thread only.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Ingest/IngestDialog.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CListBox.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKWindowController.h"

class IngestDialogWindow : public CDialog, public SnapshotMenuHandler, public CWindowPosition, public IngestDialogHost {
 public:
  enum : int32_t { kSnapshotButtonTag = 1100, kSourceListTag = 1200, kTimerID = 800 };
  IngestDialogWindow();
  ~IngestDialogWindow() override;

  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnTimer(uint32_t timerID) override;
  void OnOK() override { Run([this] { m_logic.OnBnClickedIngest(); }); }
  void OnCancel() override { Run([this] { m_logic.OnBnClickedCancel(); }); }
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override { return CIngestDialog::PositionName(); }

  // Copies the widgets into the values, runs the handler, copies them back.
  void Run(const std::function<void()>& handler);
  void OnSetSequenceClicked();
  void OnVolumeStatusChanged();

  // ---- SnapshotMenuHandler ----
  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;
  std::string GetSnapshotTitle() override;
  void SetSnapshotTitle(const std::string& title) override;

  // ---- IngestDialogHost ----
  void MessageBox(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  bool IsOptionKeyDown() override;
  void RunUserClientVariables() override;
  void HideWindow() override;
  void StopTimer() override;
  void EndDialog(bool ok) override;

  // Binds a widget to a value control; `stateOnly` copies only enabled and shown.
  void Bind(Gtk::Widget* widget, IngestControl* control, bool stateOnly);
  void ReadControls();
  void WriteControls();

  // Tests: answers the Alt key instead of the keyboard.
  static std::function<bool()>& OptionKeyForTests();

  CIngestDialog m_logic;
  CSnapshotMenuButton m_snapshotMenuButton;
  CListBox m_sourceList;
  struct Binding {
    Gtk::Widget* widget;
    IngestControl* control;
    bool stateOnly;
  };
  std::vector<Binding> m_bindings;
  sigc::connection m_selectionChanged;

 private:
  int m_syncing = 0;
  bool m_windowGone = false;
  std::vector<int> m_observers;
};

class IngestDialogController : public SKWindowController {
 public:
  IngestDialogController();
  IngestDialogWindow* Dialog() const { return static_cast<IngestDialogWindow*>(GetDialog()); }
};

// Runs the Ingest dialog modally; a card path preselects that card.
void RunIngestDialog(const std::string& selectedPath);
// The open dialog while it runs (tests), else null.
IngestDialogController* GetRunningIngestDialog();
