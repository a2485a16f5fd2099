/*
 * Connects the keywords panel's widgets to m_state, which holds the keyword list, the edit text,
 * the button states and the example text. Clicks and edits reach a handler that changes m_state
 * and then, where the display depends on it, calls ShowState to copy the state back into the
 * widgets. m_showing is set during that copy, so signals raised by it are not taken for user
 * input. The controller's constructor finds and connects the widgets first and calls OnInitDialog
 * last, because that already fills them. One controller is kept behind PanelController(), and
 * ShowIPTCKeywordsPanel toggles its window.
 */
#include "Source_GTK/IPTCDialogs/KeywordsPanelController.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>

#include <memory>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "IPTCDialogs/KeywordsWorker.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Framework/SKBridging.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {
// Kept for the whole run, as the panel is: never destroyed after GTK has gone.
IPTCKeywordsPanelController*& PanelController() {
  // Handed out by reference so that ShowIPTCKeywordsPanel can store the controller here once its
  // window has loaded.
  static IPTCKeywordsPanelController* controller = nullptr;
  return controller;
}
}  // namespace

const std::string& CIPTCKeywordsPanel::GetPositionName() {
  static const std::string name = "IPTCKeywordsPanel";
  return name;
}

bool CIPTCKeywordsPanel::OnInitDialog() {
  CDialog::OnInitDialog();
  m_state.Load(false);
  if (m_applyStyle) m_applyStyle->set_active(0);
  ShowState(true);
  if (m_masterKeywordsEdit) m_masterKeywordsEdit->grab_focus();
  m_snapshotMenuButton.SetSnapshotHandler(this, this);
  m_snapshotMenuButton.SetSnapshotFolder("IPTCKeywordsSettings");
  m_snapshotMenuButton.m_snapshotID = 0;
  RestoreWindowSize();
  return false;
}

// Pass true when the rows may have changed. The selection and edit handlers pass false, so the
// list keeps its rows and selection while the user works in it.
void CIPTCKeywordsPanel::ShowState(bool rows) {
  m_showing = true;
  const KeywordsListSide& list = m_state.list;
  if (rows) {
    // SetRows clears the store and the selection with it, so SetSelected has to follow.
    m_masterKeywordsList.SetRows(list.rows);
    m_masterKeywordsList.SetSelected(list.selected);
  }
  // Matching text is left alone, so a keystroke that has just arrived through EditChanged does not
  // touch the entry again.
  if (m_masterKeywordsEdit && m_masterKeywordsEdit->get_text() != list.edit) m_masterKeywordsEdit->set_text(list.edit);
  if (m_addMasterButton) m_addMasterButton->set_sensitive(list.states.add);
  if (m_deleteMasterButton) m_deleteMasterButton->set_sensitive(list.states.del);
  if (m_changeMasterButton) m_changeMasterButton->set_sensitive(list.states.change);
  // Written on each call, so text typed into the example field lasts only until the next
  // ShowState.
  if (m_exampleKeywordsEdit) m_exampleKeywordsEdit->set_text(m_state.example);
  // With addIsDefault false the default ID stays as it was; the Return handler in the constructor
  // tests the flag itself and then does nothing.
  if (m_state.addIsDefault) SetDefID(kAddMasterID);
  m_showing = false;
}

void CIPTCKeywordsPanel::OnLbnSelchangeMasterKeywordsList() {
  if (m_showing) return;
  m_state.SelectionChanged(m_masterKeywordsList.Selected());
  ShowState(false);
  // Focus moves to the edit field only for a row number of 0 or more. Otherwise it stays in the
  // list, where the user can go on extending the selection.
  if (m_state.list.SingleSelection() >= 0 && m_masterKeywordsEdit) m_masterKeywordsEdit->grab_focus();
}

void CIPTCKeywordsPanel::OnEnChangeKeywordsMasterRichedit() {
  if (m_showing || !m_masterKeywordsEdit) return;
  m_state.EditChanged(m_masterKeywordsEdit->get_text());
  ShowState(false);
}

void CIPTCKeywordsPanel::OnBnClickedAddKeywordMasterButton() {
  m_state.Add();
  ShowState(true);
  // Focus returns to the edit field so that several keywords can be typed one after another.
  if (m_masterKeywordsEdit) m_masterKeywordsEdit->grab_focus();
}

void CIPTCKeywordsPanel::OnBnClickedDeleteKeywordMasterButton() {
  m_state.Delete();
  ShowState(true);
}

void CIPTCKeywordsPanel::OnBnClickedChangeKeywordMasterButton() {
  m_state.Change();
  ShowState(true);
}

void CIPTCKeywordsPanel::OnBnClickedKeywordsLoadMasterButton() {
  // The load in OnInitDialog passes false; here the Option key decides the flag.
  m_state.Load(AppUtils::IsOptionKeyDown());
  ShowState(true);
}

void CIPTCKeywordsPanel::OnBnClickedKeywordsSaveMasterButton() { m_state.Save(); }

void CIPTCKeywordsPanel::OnBnClickedMakeSnapshotFromSelectedButton() { m_snapshotMenuButton.SaveSnapshotEx(1); }

// Returns silently when no document has the focus or no cell is selected. The worker is a local
// whose address goes to RunThreadedWorker and whose failures are read afterwards, so this relies
// on that call not returning before the work has ended.
void CIPTCKeywordsPanel::OnBnClickedApplyKeywordsButton() {
  DocumentAccessor* accessor = GetFocusedDocumentAccessor();
  CSKDoc* document = accessor ? accessor->GetDocument() : nullptr;
  if (!document) return;
  std::vector<unsigned long> selected;
  accessor->GetSelectedCells(&selected);
  if (selected.empty()) return;
  const std::vector<uint32_t> cells(selected.begin(), selected.end());
  // The entry is read in preference to m_state.example because no handler copies what the user
  // types there into the state.
  const std::string text = m_exampleKeywordsEdit ? std::string(m_exampleKeywordsEdit->get_text()) : m_state.example;
  // A missing combo, no choice (-1) and row 0 all mean add; row 1 or later passes false.
  const bool add = !m_applyStyle || m_applyStyle->get_active_row_number() <= 0;
  KeywordsWorker worker(SettingsStore::Current(), document, cells, text, add);
  RunThreadedWorker(this, document, &worker, 0.0f);
  // Observers are told before the failure text is looked at, so the views are refreshed even when
  // the worker reports failures.
  SKDoc_UpdateAllObservers(document);
  const std::string failures = worker.FailureMessage();
  if (!failures.empty()) AppUtils::MessageBox(failures.c_str(), MB_OK, 0);
}

void CIPTCKeywordsPanel::OnDestroy() {
  SaveWindowSize();
  CDialog::OnDestroy();
}

bool CIPTCKeywordsPanel::LoadSnapshot(XMLDocument& document, int) {
  m_state.LoadSnapshot(document, GetSnapshotMenuServices().IsOptionKeyDown());
  ShowState(true);
  return true;
}

bool CIPTCKeywordsPanel::SaveSnapshot(XMLDocument& document, int) { return m_state.SaveSnapshot(document); }

// A plain snapshot takes the whole state through SaveSnapshot; this one passes the selector on to
// choose what is saved.
bool CIPTCKeywordsPanel::SaveSnapshotEx(XMLDocument& document, int, int selector) {
  return m_state.SaveSelectionSnapshot(document, selector);
}

std::string CIPTCKeywordsPanel::GetSnapshotTitle() {
  std::string title;
  GetWindowText(title);
  return title;
}

void CIPTCKeywordsPanel::SetSnapshotTitle(const std::string& title) { SetWindowText(title); }

// Without a window the constructor stops early and connects nothing; ShowIPTCKeywordsPanel then
// discards the controller.
IPTCKeywordsPanelController::IPTCKeywordsPanelController() : SKWindowController("IPTCKeywordsPanel") {
  auto* panel = new CIPTCKeywordsPanel;
  SetDialog(panel);
  Gtk::Window* window = GetWindow();
  if (!window) return;
  window->set_type_hint(Gdk::WINDOW_TYPE_HINT_UTILITY);
  if (!RestoreFrame()) window->move(0, 0);
  using P = CIPTCKeywordsPanel;
  // A missing outlet, or one that is not a button, gives null, which is why the button pointers
  // are tested before use.
  auto button = [this](int32_t tag) { return dynamic_cast<Gtk::Button*>(GetOutletWithTag(tag)); };
  panel->m_masterKeywordsList.Bind(dynamic_cast<Gtk::TreeView*>(GetOutlet("masterKeywordsList")), "Keywords");
  // This and the later handlers capture the raw panel pointer, which stays valid because a
  // controller that gets its window is kept for the whole run.
  panel->m_masterKeywordsList.selectionChanged = [panel] { panel->OnLbnSelchangeMasterKeywordsList(); };
  panel->m_masterKeywordsEdit = dynamic_cast<Gtk::Entry*>(GetOutletWithTag(P::kMasterEditID));
  if (panel->m_masterKeywordsEdit) {
    // Return clicks Add while it is the default button.
    panel->m_masterKeywordsEdit->signal_activate().connect([panel] {
      if (panel->m_state.addIsDefault && panel->m_addMasterButton && panel->m_addMasterButton->is_sensitive())
        panel->m_addMasterButton->clicked();
    });
    panel->m_masterKeywordsEdit->signal_changed().connect([panel] { panel->OnEnChangeKeywordsMasterRichedit(); });
  }
  panel->m_addMasterButton = button(P::kAddMasterID);
  panel->m_deleteMasterButton = button(P::kDeleteMasterID);
  panel->m_changeMasterButton = button(P::kChangeMasterID);
  panel->m_exampleKeywordsEdit = dynamic_cast<Gtk::Entry*>(GetOutletWithTag(P::kExampleEditID));
  panel->m_applyStyle = dynamic_cast<Gtk::ComboBoxText*>(GetOutletWithTag(P::kApplyStyleID));
  const std::pair<int32_t, void (P::*)()> actions[] = {
      {P::kAddMasterID, &P::OnBnClickedAddKeywordMasterButton},
      {P::kDeleteMasterID, &P::OnBnClickedDeleteKeywordMasterButton},
      {P::kChangeMasterID, &P::OnBnClickedChangeKeywordMasterButton},
      {P::kLoadButtonID, &P::OnBnClickedKeywordsLoadMasterButton},
      {P::kSaveButtonID, &P::OnBnClickedKeywordsSaveMasterButton},
      {P::kSnapshotFromSelectedID, &P::OnBnClickedMakeSnapshotFromSelectedButton},
      {P::kApplyButtonID, &P::OnBnClickedApplyKeywordsButton}};
  // action = action copies the member pointer out of the loop, so a click does not depend on the
  // table, which ends with the constructor.
  for (const auto& [tag, action] : actions)
    if (Gtk::Button* b = button(tag)) b->signal_clicked().connect([panel, action = action] { (panel->*action)(); });
  AttachOutlet(panel->m_snapshotMenuButton, P::kSnapshotButtonID);
  SKTheme::skinWindow(*window);
  panel->OnInitDialog();
}

// The window, its connections and m_state all stay, so the next show brings back the same list
// without loading anything again.
bool IPTCKeywordsPanelController::WindowShouldClose() {
  if (Gtk::Window* window = GetWindow()) window->hide();
  return false;
}

IPTCKeywordsPanelController* GetIPTCKeywordsPanelController() { return PanelController(); }

void ShowIPTCKeywordsPanel() {
  IPTCKeywordsPanelController*& controller = PanelController();
  if (!controller) {
    // unique_ptr owns the controller until its window is known to exist. On failure it is deleted,
    // the shared pointer stays null and the next call tries again.
    auto made = std::make_unique<IPTCKeywordsPanelController>();
    if (!made->GetWindow()) {
      SKLog("keywords panel: its window could not be loaded");
      return;
    }
    controller = made.release();
  }
  Gtk::Window* window = controller->GetWindow();
  if (window->get_visible()) {
    window->hide();
    return;
  }
  // Transient for the window the user works in, so it floats above that window.
  for (Gtk::Window* other : Gtk::Window::list_toplevels())
    if (other != window && other->is_active() && other->get_type_hint() == Gdk::WINDOW_TYPE_HINT_NORMAL) {
      // Chosen again at each show, the first match winning. With no active normal window, the
      // parent set at an earlier show remains.
      window->set_transient_for(*other);
      break;
    }
  window->show();
  window->present();
}
