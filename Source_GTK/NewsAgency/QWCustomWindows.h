// The news-agency windows on GTK: the authority browser with find, its results and
// preferences dialogs, caption lookup, and the QW part of the IPTC Info and
// Stationery Pad windows. Main thread only.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "Metadata/IPTCQWCustom.h"
#include "NewsAgency/QWCustomData.h"
#include "Source_GTK/Framework/CSKColumnBrowser.h"
#include "Source_GTK/Framework/CWnd.h"

class QWCustomBrowserWindow : public CSKColumnBrowserDelegate {
 public:
  explicit QWCustomBrowserWindow(const IPTCQWCustomList& list);
  ~QWCustomBrowserWindow() override;

  // Runs modally; true when the user saved (the collection is then the result).
  bool Run();
  const IPTCQWCustomList& Collection() const { return m_collection; }
  Gtk::Window& Window() { return m_window; }
  static QWCustomBrowserWindow* Current();

  // The buttons, as the user presses them.
  void OnFind();
  void OnNext();
  void OnPrevious();
  void OnAddPath();
  void OnRemove();
  void OnClear();
  void OnSave();
  void OnCancel();
  void SelectPath(const QWPath& path);
  const QWPath& SelectionPath() const { return m_selection; }

  // CSKColumnBrowserDelegate
  void GetRootTitle(std::string& title) override { title = "Field"; }
  int GetNumberOfRowsInColumn(int16_t column) override;
  void GetCellAtRowColumn(CSKColumnBrowserCell& cell, int16_t row, int16_t column) override;
  void BuildContextMenu(CMenu& menu, int16_t row, int16_t column) override;
  void OnItemClicked() override { SelectionChanged(); }
  void OnItemDoubleClicked() override;
  void OnContextMenuCommand(int32_t commandID, int16_t row, int16_t column) override;
  bool RenameItem(int16_t, int16_t, const std::string&) override { return true; }
  void ClearCache() override {}

  Gtk::Entry m_findField;
  Gtk::CheckButton m_exactCheckbox{"Exact"};
  Gtk::Button m_findButton{"Find"}, m_nextButton{"Next"}, m_previousButton{"Previous"};
  Gtk::Label m_findStatus, m_pathText;
  Gtk::TextView m_notes;
  Gtk::TreeView m_collectionView;
  Gtk::Button m_addButton{"Add"}, m_removeButton{"Remove"}, m_clearButton{"Clear"}, m_helpButton{"Help"};
  Gtk::Button m_cancelButton{"Cancel"}, m_saveButton{"Save"};

 private:
  QWCustomItem* ParentForColumn(int16_t column);
  QWCustomItem* EntryAt(int16_t row, int16_t column);
  void SelectionChanged();
  void FillCollection();
  void UpdateControls();
  void End(bool saved);

  Gtk::Window m_window;
  CWnd m_wnd;
  SKColumnBrowser* m_browserView = nullptr;
  std::unique_ptr<CSKColumnBrowser> m_browser;
  Glib::RefPtr<Gtk::ListStore> m_collectionStore;
  IPTCQWCustomList m_collection;
  std::vector<size_t> m_rowEntries;
  QWPath m_selection;
  bool m_saved = false;
};

// The find results list; the chosen row, -1 when cancelled.
int RunQWCustomFindResultsDialog(const QWPathList& results);
// The choice of when the find results list shows (QWCustomShowFindWhen).
void RunQWCustomFindPrefsDialog();
// How the browser is used; the browser's Help button opens it.
void RunQWCustomHelpDialog();

// Adds the text as a write-in to the editable authority the user picks; true when
// the dialog ended with Add (also when no authority was chosen), false on Cancel.
bool RunAddWriteInDialog(const std::string& text);
// Shows every place of the agency's data where the write-in's name was found, one
// "term (path)" row each; true when the user chose Remove, false for Keep.
bool RunWriteInExistsDialog(const std::string& name, const QWPathList& paths);
// That question as the program services hand it to the write-in check.
const QWWriteInServices& QWWriteInWindows();

// Installs the forms and their parts of the IPTC windows at start-up.
void InstallNewsAgencyWindows();
