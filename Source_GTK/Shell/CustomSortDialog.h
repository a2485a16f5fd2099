// The custom sort dialog: edits the ten custom sorts of the sort menu in working
// copies that OK stores; snapshots hold the visible sort, and the variables palette
// types codes into the sort fields. Main thread only.
#pragma once

#include <cstdint>

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "AppDialogs/CustomSorts.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/SnapshotMenuHandler.h"

class CustomSortDialogController : public SnapshotMenuHandler {
 public:
  CustomSortDialogController();
  ~CustomSortDialogController() override;
  // True after OK; the caller reads the settings and CurrentCustomSortPosition().
  static bool runCustomSortDialog();

  void OnChangePositionCombo();
  void OnChangeExamplesCombo();
  void OnBnClickedOk();
  void OnBnClickedCancel();

  CustomSort Visible() const;
  void Show(const CustomSort& sort);
  // The visible sort into the working copy at `position`; the list takes new names.
  void StoreVisible(int position);

  // ---- SnapshotMenuHandler: the visible sort; like an example, only the fields change
  bool LoadSnapshot(XMLDocument& document, int) override;
  bool SaveSnapshot(XMLDocument& document, int) override;
  std::string GetSnapshotTitle() override { return m_window.get_title(); }
  void SetSnapshotTitle(const std::string& title) override { m_window.set_title(title); }

  Gtk::Window m_window;
  Gtk::ComboBoxText m_positionCombo;
  Gtk::Entry m_sortNameEdit;
  Gtk::Entry m_primarySortEdit;
  Gtk::Entry m_secondarySortEdit;
  Gtk::CheckButton m_reverseSecondaryCheckbox{"Reverse secondary sort"};
  Gtk::ComboBoxText m_examplesCombo;
  Gtk::Button m_snapshotNative;
  CSnapshotMenuButton m_snapshotMenuButton;
  Gtk::Button m_variablesButton{"Variables…"};
  CustomSortWorkingCopies m_copies;
  bool m_ok = false;

 private:
  void FillPositions(int selected);
  bool m_filling = false;
};

// The grid's sort menu: the dialog (true after OK, *slot the position last chosen),
// and the editor codes for Open With; the start-up hands both to the grid's command
// services.
bool RunCustomSortForGrid(int* slot);
uint32_t CustomEditorCodeForGrid(unsigned slot);
