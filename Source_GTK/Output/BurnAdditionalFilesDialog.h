// Additional Files to burn: the list of files that go on the first disc or on every
// disc, edited with Add…/Remove, the burn-files-to pop-up and snapshots; OK stores
// it. Opened by the burn dialog's Additional Files button. Main thread only.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

#include "Output/BurnAdditionalFiles.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/SKWindowPlacement.h"
#include "Source_GTK/Framework/SnapshotMenuHandler.h"

class CBurnAdditionalFilesDialog : public SnapshotMenuHandler {
 public:
  CBurnAdditionalFilesDialog();
  ~CBurnAdditionalFilesDialog() override;

  // Runs modally; true after OK (the settings are stored then).
  bool Run();
  Gtk::Dialog& Window() { return m_window; }

  // ---- the dialog's operations ----
  bool ReadSnapshot(const XMLDocument& document);
  void WriteSnapshot(XMLDocument& document);
  void OnAdd();
  void OnRemove();
  void OnOK();
  void AddPath(const std::string& path);
  BurnAdditionalFilesSettings Settings();

  // ---- SnapshotMenuHandler ----
  bool LoadSnapshot(XMLDocument& document, int) override { return ReadSnapshot(document); }
  bool SaveSnapshot(XMLDocument& document, int) override {
    WriteSnapshot(document);
    return true;
  }
  std::string GetSnapshotTitle() override { return m_window.get_title(); }
  void SetSnapshotTitle(const std::string& title) override { m_window.set_title(title); }

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Gtk::TreeModelColumn<Glib::ustring> path;
    Columns() { add(path); }
  } m_columns;
  Gtk::Dialog m_window;
  Glib::RefPtr<Gtk::ListStore> m_store;
  Gtk::TreeView m_filesList;
  Gtk::Button m_removeButton;
  Gtk::ComboBoxText m_burnFilesToCombo;
  Gtk::Button m_snapshotNative;
  CSnapshotMenuButton m_snapshotMenuButton;
  SKWindowPlacement m_placement{m_window, "BurnAdditionalFilesDialog", "BurnAdditionalFiles"};
  bool m_accepted = false;
};

void RunBurnAdditionalFilesDialog();
