// The Crop Settings dialog: edits a copy of the crop tool's settings (ratio,
// shield and its opacity, thirds grid, crosshair) with its own snapshots in
// "PreviewCropSettings"; OK checks the ratio and makes the settings current. The
// window is modal and transient for the preview. Main thread only.
#pragma once

#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scale.h>

#include "Preview/CropSettings.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/SKWindowController.h"

class CCropSettingsDialog : public CDialog, public SnapshotMenuHandler {
 public:
  bool OnInitDialog() override;
  void OnOK() override;

  // ---- SnapshotMenuHandler ----
  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;
  std::string GetSnapshotTitle() override;
  void SetSnapshotTitle(const std::string& title) override;

  void SettingsIntoControls();
  void ControlsIntoSettings();
  void UpdateControlStates();
  // Shows the messages and answers false when the ratio cannot be stored.
  bool ValidateConstraint();

  CropSettings m_settings;
  CSnapshotMenuButton m_snapshotMenuButton;
  Gtk::CheckButton* m_cropShieldCheckbox = nullptr;
  Gtk::Scale* m_cropShieldOpacitySlider = nullptr;
  Gtk::CheckButton* m_cropOverlayCheckbox = nullptr;
  Gtk::CheckButton* m_cropCrosshairCheckbox = nullptr;
  Gtk::RadioButton* m_cropNormalRadio = nullptr;
  Gtk::RadioButton* m_cropConstrainedRadio = nullptr;
  Gtk::Entry* m_cropConstrainedWidthEdit = nullptr;
  Gtk::Entry* m_cropConstrainedHeightEdit = nullptr;
};

class CropSettingsDialogController : public SKWindowController {
 public:
  CropSettingsDialogController();
  CCropSettingsDialog* Dialog() const { return static_cast<CCropSettingsDialog*>(GetDialog()); }
};

// Runs the dialog on a copy of the settings; on OK they take the dialog's values
// (already made current) and the answer is true.
bool RunCropSettingsDialog(CropSettings& settings, Gtk::Window* parent = nullptr);
// The dialog while it runs (tests drive it), else null.
CropSettingsDialogController* RunningCropSettingsDialog();
