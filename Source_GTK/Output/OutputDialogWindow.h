// The shared window half of the Copy Options and Rename dialogs: binds widgets to
// the portable value controls, copies them across around every handler, answers
// the dialogs' host questions with the program's windows, and keeps the snapshot
// title. Main thread only.
#pragma once

#include <gtkmm/togglebutton.h>
#include <gtkmm/widget.h>

#include <functional>
#include <string>
#include <vector>

#include "Output/OutputDialogControls.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/CWindowPosition.h"

class SKWindowController;

class OutputDialogWindow : public CDialog, public SnapshotMenuHandler, public CWindowPosition, public OutputDialogHost {
 public:
  enum : int32_t { kSnapshotButtonTag = 1100 };
  OutputDialogWindow(const std::string& positionName, uint32_t timerID);
  ~OutputDialogWindow() override;

  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override { return m_positionName; }
  void OnDestroy() override;

  // Binds a widget (null: ignored) to a value control.
  void Bind(Gtk::Widget* widget, OutputControl* control);
  // A radio of a group whose chosen index is `group`; `state` holds its enabled state.
  void BindRadio(Gtk::ToggleButton* radio, OutputCombo* group, int value, OutputControl* state);
  void ReadControls();
  void WriteControls();
  // Copies the widgets into the values, runs the handler, copies them back.
  void Run(const std::function<void()>& handler);
  // The window title the logic keeps (empty: the layout's).
  virtual std::string* LogicTitle() { return nullptr; }

  std::string GetSnapshotTitle() override;
  void SetSnapshotTitle(const std::string& title) override;

  // ---- OutputDialogHost ----
  bool IsOptionKeyDown() override;
  void RunSetSequence() override;
  void RunUserClientVariables() override;
  CWnd* ParentWindow() override { return this; }
  void StopTimer() override;
  void EndDialog(bool ok) override;

  // Connects the standard signals of the controller's widgets: toggles and radios,
  // buttons, entries and combos, each running `handler` through Run.
  void ConnectToggled(SKWindowController& controller, const std::string& id, std::function<void()> handler,
                      bool radio = false);
  void ConnectClicked(SKWindowController& controller, const std::string& id, std::function<void()> handler);
  void ConnectChanged(SKWindowController& controller, const std::string& id, std::function<void()> handler);

  // Whether Alt is held for the event being handled (or on the keyboard now).
  static bool CurrentOptionKey();
  // Tests: answers the Alt key instead of the keyboard.
  static std::function<bool()>& OptionKeyForTests();

  CSnapshotMenuButton m_snapshotMenuButton;

 protected:
  uint32_t m_timerID;
  bool m_windowGone = false;

 private:
  struct Binding {
    Gtk::Widget* widget;
    OutputControl* control;
  };
  std::vector<Binding> m_bindings;
  struct RadioBinding {
    Gtk::ToggleButton* radio;
    OutputCombo* group;
    int value;
    OutputControl* state;
  };
  std::vector<RadioBinding> m_radios;
  std::string m_positionName;
  int m_syncing = 0;
  // A timer firing inside a handler's nested loop (a job's progress window) waits.
  int m_inHandler = 0;
};

// Runs a window controller's dialog modally, restoring and saving its frame.
void RunOutputDialog(SKWindowController& controller);
