// The folder navigator pane: the outline view over the shared navigator model
// (column "filesystem") with its sort pop-up, and the pane widget that the browser
// window packs into its left column. The view follows the model's notifications
// until it is destroyed. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <string>
#include <vector>

#include "Source_GTK/Browser/SKOutlineView.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"

class FileSysNavigatorViewDataSource;

class FileSysNavigatorView : public SKOutlineView {
 public:
  FileSysNavigatorView();
  ~FileSysNavigatorView() override;

  // Observes the model, applies the colours and selects the default sort.
  void awakeFromNib();
  void setSortPopup(Gtk::ComboBoxText* popup) { m_sortPopup = popup; }
  Gtk::ComboBoxText* sortPopup() const { return m_sortPopup; }
  void setDataSource(FileSysNavigatorViewDataSource* dataSource) { m_dataSource = dataSource; }
  FileSysNavigatorViewDataSource* dataSource() const { return m_dataSource; }

  // The preference before set-up, then the sort pop-up's choice.
  int currentSortType() const;
  void sortPopupChanged();

  void handleDataUpdate();
  void handlePrepareRefreshVisible();
  void handleRefreshVisible();
  // Stops observing and drops the data source.
  void handleWindowWillClose();
  void handleColorsChanged() { SKOutlineView::handleColorsChanged(); }
  // Every row's node re-reads its children; then the model reloads every pane.
  void viewRefreshView();

  // Forwarded to the data source ("" / nothing without one).
  void navigateToPath(const std::string& path);
  std::string selectedPath();

 private:
  void stopObserving();

  Gtk::ComboBoxText* m_sortPopup = nullptr;
  FileSysNavigatorViewDataSource* m_dataSource = nullptr;
  bool m_hasAwakenFromNib = false;
  std::vector<int> m_observers;
};

// The sort pop-up of a pane: items with ids "0"-"3" for the sort types.
void FillNavigatorSortPopup(Gtk::ComboBoxText& popup);

// What the browser window packs: the scrolled outline, its sort pop-up and its
// data source, set up as the window's layout would.
class FileSysNavigatorPane : public NavigatorTabBox {
 public:
  FileSysNavigatorPane();
  ~FileSysNavigatorPane() override;
  FileSysNavigatorView& view() { return m_view; }
  FileSysNavigatorViewDataSource& dataSource() { return *m_dataSource; }
  Gtk::ComboBoxText& sortPopup() { return m_sortPopup; }

 private:
  Gtk::ComboBoxText m_sortPopup;
  FileSysNavigatorView m_view;
  std::unique_ptr<FileSysNavigatorViewDataSource> m_dataSource;
};
