// The floating palette of text variables: one per process, listing the codes of
// the variables catalogue by category with the chosen one's description below.
// A double-click inserts "{code}" into the field the user is typing in, in the
// program's last active window (a window with a paste target is handed the text);
// the palette never takes the keyboard focus. It
// hides while none of the program's windows is active. Main thread only.
#pragma once

#include <gtkmm/liststore.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SKWindowController.h"

struct VariableCodeTable;

// Marks a field as carrying a formatter: such fields refuse variables unless the
// formatter allows pasting them. Fields with a number format and spin fields
// refuse them without a mark.
void SKSetFieldFormatter(Gtk::Widget& field, bool allowsPastingVariables);

// The palette's window: it can never become the key (focused) window.
class VariablesPalettePanel : public Gtk::Window {
 public:
  VariablesPalettePanel(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>& builder);
  bool canBecomeKeyWindow() const { return false; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
};

class VariablesPaletteController : public SKWindowController {
 public:
  // Creates the palette on first use and shows it without focusing it.
  static void showVariablesPalette();
  // Hides the palette while the program is in the background...
  static void appBecameInactive();
  // ...and shows it again when it was showing.
  static void appBecameActive();
  // The palette, or null before the first showVariablesPalette.
  static VariablesPaletteController* Shared();
  static bool IsShown();

  VariablesPaletteController();
  ~VariablesPaletteController() override;

  Gtk::TreeView* VariablesTable() const { return m_variablesTable; }
  Gtk::TextView* VariablesDescription() const { return m_variablesDescription; }

  void setDelegate();
  void removeDelegate();
  // The close box hides the palette; it is never destroyed. Answers false.
  bool WindowShouldClose() override;
  bool shouldCascadeWindows() const { return false; }
  // Chooses the catalogue once per process, by the MilitaryMode setting.
  void setupVariables();
  const VariableCodeTable* Table() const { return m_table; }
  const std::vector<std::string>& variablesArray();
  const std::vector<std::string>& descriptionsArray();
  int numberOfRowsInTableView();
  // The row's names text; a row outside the list is logged and row 0 shown.
  std::string objectValueForRow(int64_t row);
  // The selected row's description into the lower view.
  void displayVariable();
  // "{code}" for the selected row; "" for a category row or no selection.
  std::string buildVariableStringFromSelectedRow();
  // Hands the selected row's text to the paste target of the program's last active
  // window, or else inserts it into that window's focus field when the field
  // accepts variables.
  void pasteVariable();
  // Whether the window's focus widget may receive a variable.
  static bool canPasteIntoFirstResponderForWindow(Gtk::Window* window);
  // The window a double-click inserts into: the last of the program's windows
  // that was active, or null.
  static Gtk::Window* TargetWindow();

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() { add(names); }
    Gtk::TreeModelColumn<Glib::ustring> names;
  };
  static Glib::RefPtr<Gtk::Builder> LoadLayout();
  void Present();
  void Hide();

  Gtk::TreeView* m_variablesTable = nullptr;
  Gtk::TextView* m_variablesDescription = nullptr;
  Columns m_columns;
  Glib::RefPtr<Gtk::ListStore> m_rows;
  std::vector<sigc::connection> m_connections;
  sigc::connection m_frameSave;
  const VariableCodeTable* m_table = nullptr;
  std::vector<std::string> m_names;
  std::vector<std::string> m_descriptions;
  bool m_namesBuilt = false;
  bool m_descriptionsBuilt = false;
  bool m_placed = false;
  int m_x = 0;
  int m_y = 0;
};
