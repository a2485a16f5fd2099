// The info-text dialog: edits the template of the few lines that describe a photo
// (the stored info template), with the variables palette beside it and
// snapshots in "InfoVariableDialogSettings"; the palette's variables go into the
// template while it has the focus. OK stores the text unchanged and
// saves the preferences at once, so the grid's tooltips and the preview follow.
// Tools > Set Info Text opens it modally. Main thread only.
#pragma once

#include <gtkmm/textview.h>

#include <string>

#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CPasteIntoWindow.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKWindowController.h"

class CInfoVariableDialog : public CDialog, public SnapshotMenuHandler, public CPasteIntoWindow, public CWindowPosition {
 public:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnDestroy() override;
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override;

  // ---- CPasteIntoWindow ----
  // Replaces the template's selection (undoable) while the template has the focus.
  void PasteText(const std::string& text) override;

  // ---- SnapshotMenuHandler ----
  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;
  std::string GetSnapshotTitle() override;
  void SetSnapshotTitle(const std::string& title) override;

  std::string EditorText() const;
  void SetEditorText(const std::string& text);

  Gtk::TextView* m_infoEdit = nullptr;
  CSnapshotMenuButton m_snapshotButton;
};

class InfoVariableDialogController : public SKWindowController {
 public:
  InfoVariableDialogController();
  CInfoVariableDialog* Dialog() const { return static_cast<CInfoVariableDialog*>(GetDialog()); }
};

// The controller lives from Create to Release; null when the window cannot load.
CDialog* CreateInfoVariableDialog();
void ReleaseInfoVariableDialog(CDialog* dialog);
// Runs the dialog modally (the window argument is not used).
void RunInfoVariableDialog(Gtk::Window* parent);
// The dialog while it runs (tests drive it), else null.
InfoVariableDialogController* RunningInfoVariableDialog();
