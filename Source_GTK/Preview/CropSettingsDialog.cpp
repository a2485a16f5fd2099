/*
 * Connects the crop settings to the widgets of a modal window. The controller looks up the widgets
 * and wires their signals, and RunCropSettingsDialog then gives the dialog a copy of the settings
 * and runs it. Values travel from m_settings to the controls at the start and after a snapshot is
 * loaded, and back on OK or when a snapshot is saved, each time after the ratio has been checked.
 * The caller's settings change only after OK.
 */
#include "Source_GTK/Preview/CropSettingsDialog.h"

#include "Foundation/MessageBoxQueue.h"
#include "Foundation/XMLDocument.h"
#include "Preview/CropSettingsDialogModel.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

constexpr int32_t kSnapshotButtonTag = 1050;
// Points to the controller on the stack of RunCropSettingsDialog, so it is set only around the
// modal run.
CropSettingsDialogController* gRunning = nullptr;

template <typename T>
T* Outlet(SKWindowController& c, const char* id) {
  // The cast gives null both for an unknown id and for a widget of another class, and the
  // constructor tests for that.
  return dynamic_cast<T*>(c.GetOutlet(id));
}

}  // namespace

// m_settings must be filled before this runs, because the controls take their first values from it
// here.
bool CCropSettingsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_snapshotMenuButton.SetSnapshotHandler(this, this);
  m_snapshotMenuButton.SetSnapshotFolder("PreviewCropSettings");
  SettingsIntoControls();
  UpdateControlStates();
  return true;
}

void CCropSettingsDialog::SettingsIntoControls() {
  // This one pointer stands for all the controls: the controller resets it to null when any of
  // them is missing, so the others need no test here.
  if (!m_cropShieldCheckbox) return;
  m_cropShieldCheckbox->set_active(m_settings.shielded);
  m_cropShieldOpacitySlider->set_value(CropOpacityToSlider(m_settings.shieldOpacity));
  m_cropOverlayCheckbox->set_active(m_settings.showOverlay);
  m_cropCrosshairCheckbox->set_active(m_settings.showCrosshair);
  (m_settings.constrained ? m_cropConstrainedRadio : m_cropNormalRadio)->set_active(true);
  m_cropConstrainedWidthEdit->set_text(FormatCropRatioNumber(m_settings.width));
  m_cropConstrainedHeightEdit->set_text(FormatCropRatioNumber(m_settings.height));
}

void CCropSettingsDialog::ControlsIntoSettings() {
  if (!m_cropShieldCheckbox) return;
  m_settings.shielded = m_cropShieldCheckbox->get_active();
  m_settings.showOverlay = m_cropOverlayCheckbox->get_active();
  m_settings.showCrosshair = m_cropCrosshairCheckbox->get_active();
  m_settings.shieldOpacity = CropSliderToOpacity(int(m_cropShieldOpacitySlider->get_value()));
  m_settings.constrained = m_cropConstrainedRadio->get_active();
  m_settings.width = CropRatioFromText(m_cropConstrainedWidthEdit->get_text());
  m_settings.height = CropRatioFromText(m_cropConstrainedHeightEdit->get_text());
}

void CCropSettingsDialog::UpdateControlStates() {
  if (!m_cropShieldCheckbox) return;
  const bool ratio = !m_cropNormalRadio->get_active();
  m_cropConstrainedWidthEdit->set_sensitive(ratio);
  m_cropConstrainedHeightEdit->set_sensitive(ratio);
  m_cropShieldOpacitySlider->set_sensitive(m_cropShieldCheckbox->get_active());
}

// Checks the text as typed, before it is turned into numbers, so a refused ratio leaves m_settings
// untouched.
bool CCropSettingsDialog::ValidateConstraint() {
  if (!m_cropConstrainedRadio) return true;
  const std::string messages = ValidateCropConstraint(
      m_cropConstrainedRadio->get_active(), m_cropConstrainedWidthEdit->get_text(), m_cropConstrainedHeightEdit->get_text());
  if (messages.empty()) return true;
  size_t start = 0;
  // Shows one box for each line of the messages. For "A\nB" the first pass takes 0 to 1, the
  // second starts at 2 and ends at the size, 3, and start = 4 ends the loop.
  while (start <= messages.size()) {
    const size_t end = std::min(messages.find('\n', start), messages.size());
    AppUtils::MessageBox(messages.substr(start, end - start).c_str(), MB_OK, 0);
    start = end + 1;
  }
  return false;
}

// A refused ratio returns before the base class is called, so the dialog stays open for
// correction. The settings are made current before the base class handles OK.
void CCropSettingsDialog::OnOK() {
  if (!ValidateConstraint()) return;
  ControlsIntoSettings();
  m_settings.MakeCurrent();
  CDialog::OnOK();
}

bool CCropSettingsDialog::LoadSnapshot(XMLDocument& document, int) {
  const bool read = m_settings.ReadSnapshot(document);
  // The controls are refreshed even when reading fails, so they show whatever m_settings now
  // holds.
  SettingsIntoControls();
  UpdateControlStates();
  return read;
}

bool CCropSettingsDialog::SaveSnapshot(XMLDocument& document, int) {
  if (!ValidateConstraint()) return false;
  // Saving takes the control values into m_settings, but they reach the caller only if the dialog
  // is later closed with OK.
  ControlsIntoSettings();
  return m_settings.WriteSnapshot(document);
}

std::string CCropSettingsDialog::GetSnapshotTitle() {
  Gtk::Window* w = GetDialogWindow();
  return w ? std::string(w->get_title()) : std::string();
}

void CCropSettingsDialog::SetSnapshotTitle(const std::string& title) {
  if (Gtk::Window* w = GetDialogWindow()) w->set_title(title);
}

CropSettingsDialogController::CropSettingsDialogController() : SKWindowController("CropSettingsDialog") {
  auto* dialog = new CCropSettingsDialog;
  SetDialog(dialog);
  Gtk::Window* window = GetWindow();
  // Without a window the widget pointers stay null, which RunCropSettingsDialog takes as a failure
  // to open.
  if (!window) return;
  if (!RestoreFrame()) window->move(0, 0);
  SKTheme::skinWindow(*window);
  dialog->m_cropShieldCheckbox = Outlet<Gtk::CheckButton>(*this, "shieldCheckbox");
  dialog->m_cropShieldOpacitySlider = Outlet<Gtk::Scale>(*this, "opacitySlider");
  dialog->m_cropOverlayCheckbox = Outlet<Gtk::CheckButton>(*this, "overlayCheckbox");
  dialog->m_cropCrosshairCheckbox = Outlet<Gtk::CheckButton>(*this, "crosshairCheckbox");
  dialog->m_cropNormalRadio = Outlet<Gtk::RadioButton>(*this, "normalRadio");
  dialog->m_cropConstrainedRadio = Outlet<Gtk::RadioButton>(*this, "constrainedRadio");
  dialog->m_cropConstrainedWidthEdit = Outlet<Gtk::Entry>(*this, "widthEdit");
  dialog->m_cropConstrainedHeightEdit = Outlet<Gtk::Entry>(*this, "heightEdit");
  const bool complete = dialog->m_cropShieldCheckbox && dialog->m_cropShieldOpacitySlider &&
                        dialog->m_cropOverlayCheckbox && dialog->m_cropCrosshairCheckbox && dialog->m_cropNormalRadio &&
                        dialog->m_cropConstrainedRadio && dialog->m_cropConstrainedWidthEdit &&
                        dialog->m_cropConstrainedHeightEdit;
  if (!complete) {
    // Marks the dialog as unusable: the transfer methods then do nothing, and
    // RunCropSettingsDialog returns false without showing it.
    dialog->m_cropShieldCheckbox = nullptr;
    return;
  }
  AttachOutlet(dialog->m_snapshotMenuButton, kSnapshotButtonTag);
  dialog->m_cropShieldCheckbox->signal_toggled().connect([dialog] { dialog->UpdateControlStates(); });
  // Listening to this radio button is enough, because UpdateControlStates derives the state of the
  // ratio fields from it alone.
  dialog->m_cropNormalRadio->signal_toggled().connect([dialog] { dialog->UpdateControlStates(); });
  if (Gtk::Button* ok = dynamic_cast<Gtk::Button*>(GetOutletWithTag(1))) {
    ok->set_can_default(true);
    window->set_default(*ok);
  }
}

bool RunCropSettingsDialog(CropSettings& settings, Gtk::Window* parent) {
  CropSettingsDialogController controller;
  Gtk::Window* window = controller.GetWindow();
  if (!window || !controller.Dialog()->m_cropShieldCheckbox) return false;
  if (parent) window->set_transient_for(*parent);
  window->set_modal(true);
  // The copy has to be in place before the modal run, and it keeps the caller's settings unchanged
  // if the dialog is dismissed.
  controller.Dialog()->m_settings = settings;
  gRunning = &controller;
  const int result = AppUtils::RunModalDialog(controller.Dialog());
  gRunning = nullptr;
  // The window frame is saved whatever the result; only result 1 goes on to hand the settings
  // back.
  controller.SaveFrame();
  if (result != 1) return false;
  settings = controller.Dialog()->m_settings;
  return true;
}

CropSettingsDialogController* RunningCropSettingsDialog() { return gRunning; }
