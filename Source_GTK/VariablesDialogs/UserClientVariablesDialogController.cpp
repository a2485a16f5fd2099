/*
 * Copies the job values between the text fields and m_logic.m_fields, and leaves confirming,
 * cancelling and snapshot work to m_logic. One index ties a value, its edit control and its typing
 * tracker together. Actions that need the user's input read the controls first, because m_fields
 * is not updated while the user types. The controller binds the widgets and handles Tab itself,
 * and its timer is stopped once the modal run ends.
 */
#include "Source_GTK/VariablesDialogs/UserClientVariablesDialogController.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/entry.h>

#include "Foundation/MessageBoxQueue.h"
#include "Source_GTK/Framework/SKTheme.h"

void UserClientVariablesDialog::SetControlsFromValues(const UserClientJobValues& values) {
  // Member(i) gives the value for control i, so the order of the values must match the order of
  // the field tags.
  for (int i = 0; i < kUserClientJobValueCount; ++i) m_edits[i].SetWindowText(values.Member(i)->c_str());
}

void UserClientVariablesDialog::GetValuesFromControls(UserClientJobValues& values) {
  for (int i = 0; i < kUserClientJobValueCount; ++i) m_edits[i].GetWindowText(*values.Member(i));
}

bool UserClientVariablesDialog::LoadSnapshot(XMLDocument& document, int snapshotID) {
  // The other side keeps what the user typed there.
  GetValuesFromControls(m_logic.m_fields);
  m_logic.LoadSnapshot(document, snapshotID);
  // This rewrites every field, not just the loaded side, so without the read at the top unsaved
  // typing on the other side would be lost.
  SetControlsFromValues(m_logic.m_fields);
  return true;
}

bool UserClientVariablesDialog::SaveSnapshot(XMLDocument& document, int snapshotID) {
  // Without this read the snapshot would be saved from the values of the last read instead of what
  // the fields show.
  GetValuesFromControls(m_logic.m_fields);
  return m_logic.SaveSnapshot(document, snapshotID);
}

std::string UserClientVariablesDialog::GetSnapshotTitle() {
  Gtk::Window* window = GetDialogWindow();
  return window ? std::string(window->get_title()) : std::string();
}

void UserClientVariablesDialog::SetSnapshotTitle(const std::string& title) {
  if (Gtk::Window* window = GetDialogWindow()) window->set_title(title);
}

// The values are initialised before the controls are filled, and the trackers come after that.
bool UserClientVariablesDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_logic.InitValues();
  SetControlsFromValues(m_logic.m_fields);
  m_clientSnapshotButton.SetSnapshotHandler(this, this);
  m_clientSnapshotButton.m_snapshotID = CUserClientVariablesDialog::kClientSnapshotButtonID;
  m_clientSnapshotButton.SetSnapshotFolder(CUserClientVariablesDialog::ClientSnapshotFolder());
  m_userSnapshotButton.SetSnapshotHandler(this, this);
  m_userSnapshotButton.m_snapshotID = CUserClientVariablesDialog::kUserSnapshotButtonID;
  m_userSnapshotButton.SetSnapshotFolder(CUserClientVariablesDialog::UserSnapshotFolder());
  // After the stored values are in, so that only what the user types is replaced.
  for (int i = 0; i < kUserClientJobValueCount; ++i)
    if (Gtk::Widget* field = m_edits[i].GetNativeObject().AsWidget())
      m_trackers[i] = std::make_unique<SKEditChangeTracker>(*field, nullptr, nullptr);
  RestoreWindowPosition();
  if (Gtk::Widget* job = m_edits[0].GetNativeObject().AsWidget()) job->grab_focus();
  return false;
}

void UserClientVariablesDialog::OnDestroy() {
  // The trackers were made on the field widgets, so they are released before the base class
  // handles the destruction.
  for (auto& tracker : m_trackers) tracker.reset();
  SaveWindowPosition();
  CDialog::OnDestroy();
}

void UserClientVariablesDialog::OnBnClickedOk() {
  GetValuesFromControls(m_logic.m_fields);
  m_logic.ConfirmValues();
  // The qualified call matters: a plain OnOK() would run this class's override, which calls this
  // method again without end.
  CDialog::OnOK();
}

void UserClientVariablesDialog::OnBnClickedCancel() {
  GetValuesFromControls(m_logic.m_fields);
  // Cancelling can have three results: the logic may close the dialog as confirmed, close it as
  // cancelled, or leave it open with the fields untouched.
  switch (m_logic.CancelValues()) {
    case CUserClientVariablesDialog::CancelOutcome::Confirmed:
      CDialog::OnOK();
      break;
    case CUserClientVariablesDialog::CancelOutcome::Cancelled:
      CDialog::OnCancel();
      break;
    case CUserClientVariablesDialog::CancelOutcome::StayOpen:
      break;
  }
}

UserClientVariablesDialogController::UserClientVariablesDialogController() : SKWindowController("UserClientVariables") {
  auto* dialog = new UserClientVariablesDialog;
  SetDialog(dialog);
  // Without a window there are no widgets to bind, so setup ends here and the caller must check
  // GetWindow() before running the dialog.
  if (!GetWindow()) return;
  SKTheme::skinWindow(*GetWindow());
  m_frontmost = std::make_unique<FrontmostModalTimer>(GetWindow());
  AttachOutlet(dialog->m_clientSnapshotButton, UserClientVariablesDialog::kClientSnapshotButtonTag);
  AttachOutlet(dialog->m_userSnapshotButton, UserClientVariablesDialog::kUserSnapshotButtonTag);
  for (int i = 0; i < kUserClientJobValueCount; ++i) {
    // Field tags run on from kFirstFieldID, so index 3 is bound to tag 1003.
    AttachOutlet(dialog->m_edits[i], UserClientVariablesDialog::kFirstFieldID + i);
    if (auto* entry = dynamic_cast<Gtk::Entry*>(dialog->m_edits[i].GetNativeObject().AsWidget()))
      entry->signal_key_press_event().connect(
          [this, i](GdkEventKey* event) {
            if (event->keyval == GDK_KEY_Tab && !(event->state & GDK_SHIFT_MASK)) return MoveFocusFrom(i, false);
            // Shift-Tab can arrive as its own key symbol or as Tab with the Shift bit set, so both
            // forms go backwards.
            if (event->keyval == GDK_KEY_ISO_Left_Tab || (event->keyval == GDK_KEY_Tab && (event->state & GDK_SHIFT_MASK)))
              return MoveFocusFrom(i, true);
            return false;
          },
          false);
  }
}

// A false result lets the key press continue to GTK's own handling, which happens when there is no
// target index or the target is not an entry.
bool UserClientVariablesDialogController::MoveFocusFrom(int index, bool backwards) {
  const int target = CUserClientVariablesDialog::NextFieldInCycle(index, backwards);
  if (target < 0) return false;
  auto* entry = dynamic_cast<Gtk::Entry*>(Dialog()->m_edits[target].GetNativeObject().AsWidget());
  if (!entry) return false;
  entry->grab_focus();
  // Selecting the whole text lets the next typed character replace the old value.
  entry->select_region(0, -1);
  return true;
}

void RunUserClientVariablesDialog(CWnd*) {
  UserClientVariablesDialogController controller;
  if (!controller.GetWindow()) return;
  AppUtils::RunModalDialog(controller.Dialog());
  controller.StopReorderingTimer();
}
