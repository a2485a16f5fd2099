/*
 * Edits the custom sorts through one set of fields that shows a single sort at a time. Switching
 * position stores the fields into m_copies and loads the next sort from there; OK stores the
 * visible sort and commits all the copies, while Cancel lets them go with the controller.
 * CurrentCustomSortPosition() lives outside the dialog and tells which copy the fields belong to.
 * Examples and snapshots change only the fields, so they reach a copy at the next switch or at OK.
 */
#include "Source_GTK/Shell/CustomSortDialog.h"

#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include "AppDialogs/ApplicationMapping.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SKWindowPlacement.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Shell/SmallDialogWindows.h"

namespace {

Gtk::Label* Caption(const char* text) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(1);
  return label;
}

}  // namespace

CustomSortDialogController::CustomSortDialogController() : m_copies(SettingsStore::Current().contactSheet) {
  m_window.set_title("Custom Sorts");
  m_window.set_resizable(false);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
  content->set_border_width(16);
  auto* grid = Gtk::manage(new Gtk::Grid);
  grid->set_row_spacing(6);
  grid->set_column_spacing(8);
  grid->attach(*Caption("Custom sort:"), 0, 0);
  grid->attach(m_positionCombo, 1, 0);
  grid->attach(*Caption("Name:"), 0, 1);
  grid->attach(m_sortNameEdit, 1, 1);
  grid->attach(*Caption("Primary sort:"), 0, 2);
  grid->attach(m_primarySortEdit, 1, 2);
  grid->attach(*Caption("Secondary sort:"), 0, 3);
  grid->attach(m_secondarySortEdit, 1, 3);
  grid->attach(m_reverseSecondaryCheckbox, 1, 4);
  grid->attach(*Caption("Examples:"), 0, 5);
  grid->attach(m_examplesCombo, 1, 5);
  m_sortNameEdit.set_width_chars(40);
  m_positionCombo.set_name("positionCombo");
  m_sortNameEdit.set_name("sortName");
  m_primarySortEdit.set_name("primarySort");
  m_secondarySortEdit.set_name("secondarySort");
  m_examplesCombo.set_name("examplesCombo");
  content->pack_start(*grid, Gtk::PACK_SHRINK);
  auto* tools = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  m_snapshotNative.set_name("snapshotButton");
  m_snapshotNative.set_tooltip_text("Snapshots");
  tools->pack_start(m_snapshotNative, Gtk::PACK_SHRINK);
  tools->pack_start(m_variablesButton, Gtk::PACK_SHRINK);
  content->pack_start(*tools, Gtk::PACK_SHRINK);
  SmallDialogs::AddButtonRow(*content, {{"Cancel", [this] { OnBnClickedCancel(); }}, {"OK", [this] { OnBnClickedOk(); }}});
  m_window.add(*content);
  SmallDialogs::OnCloseBox(m_window, [this] { OnBnClickedCancel(); });

  // What OnInitDialog does: the lists, the visible sort.
  int& position = CurrentCustomSortPosition();
  // position is a reference, so an out-of-range value is corrected at its source too; the later
  // StoreVisible and array accesses rely on that.
  if (position < 0 || position >= kCustomSortCount) position = 0;
  FillPositions(position);
  for (int i = 0; i < kCustomSortCount; ++i) m_examplesCombo.append(GetDefaultCustomSort(i).name);
  m_filling = true;
  m_examplesCombo.set_active(0);
  m_filling = false;
  Show(m_copies.copies[position]);
  // Connected only after the lists and fields are filled, so setting up the dialog does not run
  // the handlers.
  m_positionCombo.signal_changed().connect([this] { OnChangePositionCombo(); });
  m_examplesCombo.signal_changed().connect([this] { OnChangeExamplesCombo(); });
  m_snapshotMenuButton.Attach(SKNativeObject(&m_snapshotNative));
  m_snapshotMenuButton.SetSnapshotHandler(this, nullptr);
  m_snapshotMenuButton.SetSnapshotFolder("CustomSortSettings");
  m_variablesButton.signal_clicked().connect([] { VariablesPaletteController::showVariablesPalette(); });
  content->show_all();
}

// The body runs before the members are destroyed, so the snapshot button no longer points at this
// controller while it is being torn down.
CustomSortDialogController::~CustomSortDialogController() { m_snapshotMenuButton.m_handler = nullptr; }

bool CustomSortDialogController::LoadSnapshot(XMLDocument& document, int) {
  CustomSort visible = Visible();
  // The snapshot loads into a local sort that starts from the fields; when loading fails, the
  // fields stay as the user left them.
  if (!LoadCustomSortSnapshot(document, visible)) return false;
  Show(visible);
  return true;
}

bool CustomSortDialogController::SaveSnapshot(XMLDocument& document, int) {
  SaveCustomSortSnapshot(document, Visible());
  return true;
}

// Rebuilds the list from the working copies, so changed names appear. Clearing and reselecting
// make the combo emit its changed signal; m_filling keeps OnChangePositionCombo from taking that
// for a user's choice and storing the fields again.
void CustomSortDialogController::FillPositions(int selected) {
  m_filling = true;
  m_positionCombo.remove_all();
  for (const std::string& item : m_copies.PositionItems()) m_positionCombo.append(item);
  m_positionCombo.set_active(selected);
  m_filling = false;
}

CustomSort CustomSortDialogController::Visible() const {
  CustomSort sort;
  sort.name = m_sortNameEdit.get_text();
  sort.primary = m_primarySortEdit.get_text();
  sort.secondary = m_secondarySortEdit.get_text();
  sort.secondaryReversed = m_reverseSecondaryCheckbox.get_active();
  return sort;
}

void CustomSortDialogController::Show(const CustomSort& sort) {
  m_sortNameEdit.set_text(sort.name);
  m_primarySortEdit.set_text(sort.primary);
  m_secondarySortEdit.set_text(sort.secondary);
  m_reverseSecondaryCheckbox.set_active(sort.secondaryReversed);
}

void CustomSortDialogController::StoreVisible(int position) {
  if (position < 0 || position >= kCustomSortCount) return;
  m_copies.copies[position] = Visible();
  // Keeps the combo's own selection, which may differ from the position just stored: during a
  // switch the combo is already on the next sort.
  FillPositions(m_positionCombo.get_active_row_number());
}

// Moves the fields from one sort to another. Going from position 2 to 5, the combo already says 5
// while CurrentCustomSortPosition() still says 2: the fields go into copies[2], copies[5] is
// shown, and only then does the current position become 5. Updating it earlier would store the old
// sort's text over the new one.
void CustomSortDialogController::OnChangePositionCombo() {
  if (m_filling) return;
  const int next = m_positionCombo.get_active_row_number();
  StoreVisible(CurrentCustomSortPosition());
  if (next < 0 || next >= kCustomSortCount) return;
  Show(m_copies.copies[next]);
  CurrentCustomSortPosition() = next;
}

void CustomSortDialogController::OnChangeExamplesCombo() {
  if (m_filling) return;
  const int example = m_examplesCombo.get_active_row_number();
  if (example < 0 || example >= kCustomSortCount) return;
  CustomSort sort = GetDefaultCustomSort(example);
  // An example always arrives with the secondary sort unreversed, whatever the default sort holds,
  // so the checkbox is cleared.
  sort.secondaryReversed = false;
  Show(sort);
}

void CustomSortDialogController::OnBnClickedOk() {
  const int selected = m_positionCombo.get_active_row_number();
  // The visible sort may hold edits that no switch has stored yet, so it must enter the copies
  // before Commit. With nothing selected, the copies are committed as they are.
  if (selected >= 0) StoreVisible(selected);
  m_copies.Commit();
  m_ok = true;
  SKModal::Abort(&m_window);
}

void CustomSortDialogController::OnBnClickedCancel() {
  // Only the copies are dropped. CurrentCustomSortPosition() was updated at each switch and keeps
  // its last value.
  m_ok = false;
  SKModal::Abort(&m_window);
}

bool CustomSortDialogController::runCustomSortDialog() {
  CustomSortDialogController controller;
  // Declared after the controller, so it is destroyed first, while the window it refers to still
  // exists.
  SKWindowPlacement placement(controller.m_window, "CustomSortDialog", "CustomSort");
  SmallDialogs::RunCentred(controller.m_window, &placement);
  return controller.m_ok;
}

// The slot is written after Cancel as well, because switching moves the position without waiting
// for OK; slot must not be null.
bool RunCustomSortForGrid(int* slot) {
  const bool ok = CustomSortDialogController::runCustomSortDialog();
  *slot = CurrentCustomSortPosition();
  return ok;
}

uint32_t CustomEditorCodeForGrid(unsigned slot) { return GetCustomEditorTypeCode(slot); }
