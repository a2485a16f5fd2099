// The favourites pane: the outline view over the shared favourites model (column
// "favorites") with its sort pop-up, and the pane widget the browser window packs
// into its left column. The top level keeps the list order; sub-folders follow
// the sort. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <string>
#include <vector>

#include "Source_GTK/Browser/SKOutlineView.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"

class FavoritesViewDataSource;

class FavoritesView : public SKOutlineView {
 public:
  FavoritesView();
  ~FavoritesView() override;

  void awakeFromNib();
  void setSortPopup(Gtk::ComboBoxText* popup) { m_sortPopup = popup; }
  Gtk::ComboBoxText* sortPopup() const { return m_sortPopup; }
  void setDataSource(FavoritesViewDataSource* dataSource) { m_dataSource = dataSource; }
  FavoritesViewDataSource* dataSource() const { return m_dataSource; }

  int currentSortType() const;
  void sortPopupChanged();

  // Reloads only while the view is in a window.
  void reloadData() override;
  void handleDataUpdate();
  void handlePrepareRefreshVisible();
  void handleRefreshVisible();
  void handleWindowWillClose();
  void handleColorsChanged() { SKOutlineView::handleColorsChanged(); }
  void viewRefreshView();

  // Return, Tab and Backtab commit an edit; anything else abandons it.
  bool commitsEditEnding(SKEditEnd end) const override {
    return end == SKEditEnd::kReturn || end == SKEditEnd::kTab || end == SKEditEnd::kBacktab;
  }
  bool allowsTopLevelGaps() const override { return true; }

 protected:
  unsigned localDragMask() const override {
    return kNavigatorDragCopy | kOutlineDragLink | kOutlineDragGeneric | kNavigatorDragMove;
  }

 private:
  void stopObserving();

  Gtk::ComboBoxText* m_sortPopup = nullptr;
  FavoritesViewDataSource* m_dataSource = nullptr;
  bool m_hasAwakenFromNib = false;
  std::vector<int> m_observers;
};

// What the browser window packs: the tab box with the scrolled outline, its sort
// pop-up in the strip's corner, and the data source.
class FavoritesPane : public FavoritesTabBox {
 public:
  FavoritesPane();
  ~FavoritesPane() override;
  FavoritesView& view() { return m_view; }
  FavoritesViewDataSource& dataSource() { return *m_dataSource; }
  Gtk::ComboBoxText& sortPopup() { return m_sortPopup; }

 private:
  Gtk::ComboBoxText m_sortPopup;
  FavoritesView m_view;
  std::unique_ptr<FavoritesViewDataSource> m_dataSource;
};
