/*
 * Connects the folder outline to the shared navigator model and sets up the pane around it. Model
 * notifications arrive through the observers made in awakeFromNib and end in reloads or refreshes
 * of the rows. A change of the sort pop-up goes the other way, through the view to the data
 * source, which orders the rows. The pane builds both halves, wakes the view before the data
 * source, and detaches them before its members are destroyed.
 */
#include "Source_GTK/Browser/FileSysNavigatorView.h"

#include <gtkmm/window.h>

#include "Browser/FavoritesViewData.h"
#include "Browser/FileSysNavigatorViewData.h"
#include "Document/FileSysNode.h"
#include "Foundation/SKLog.h"
#include "Settings/PreferencesNative.h"
#include "Settings/SKNotificationCenter.h"
#include "Source_GTK/Browser/FileSysNavigatorViewDataSource.h"

namespace {
// Posted by the preferences dialog when the panes' colours change.
const char kColorsChanged[] = "VTFavoritesNavigatorColorsChanged";
}  // namespace

void FillNavigatorSortPopup(Gtk::ComboBoxText& popup) {
  popup.remove_all();
  // The ids must stay decimal numbers: currentSortType parses them with std::stoi, and
  // awakeFromNib selects an item by the preference turned into a string.
  popup.append("0", "Name");
  popup.append("1", "Name (descending)");
  popup.append("2", "Date Modified");
  popup.append("3", "Date Modified (descending)");
}

FileSysNavigatorView::FileSysNavigatorView() : SKOutlineView("filesystem") {}

// The observers capture this, so they have to be gone before the view is.
FileSysNavigatorView::~FileSysNavigatorView() { stopObserving(); }

void FileSysNavigatorView::stopObserving() {
  for (int id : m_observers) SKNotificationCenter::RemoveObserver(id);
  m_observers.clear();
}

void FileSysNavigatorView::awakeFromNib() {
  m_hasAwakenFromNib = false;
  setDragInProgress(false);
  FileSysNavigatorViewData::sharedNavigatorViewData();
  m_observers.push_back(
      SKNotificationCenter::AddObserver(VTNavigatorViewDataChanged, [this](const std::string&) { handleDataUpdate(); }));
  m_observers.push_back(SKNotificationCenter::AddObserver(
      VTNavigatorViewPrepareRefreshVisible, [this](const std::string&) { handlePrepareRefreshVisible(); }));
  m_observers.push_back(SKNotificationCenter::AddObserver(VTNavigatorViewRefreshVisible,
                                                          [this](const std::string&) { handleRefreshVisible(); }));
  m_observers.push_back(
      SKNotificationCenter::AddObserver(kColorsChanged, [this](const std::string&) { handleColorsChanged(); }));
  handleColorsChanged();
  if (m_sortPopup) {
    // Selected before the signal is connected, so the initial choice doesn't run sortPopupChanged.
    m_sortPopup->set_active_id(std::to_string(GetFavoritesNavigatorSettings().defaultNavigatorSort));
    m_sortPopup->signal_changed().connect([this] { sortPopupChanged(); });
  }
  m_hasAwakenFromNib = true;
}

int FileSysNavigatorView::currentSortType() const {
  if (!m_hasAwakenFromNib || !m_sortPopup) return GetFavoritesNavigatorSettings().defaultNavigatorSort;
  const Glib::ustring id = m_sortPopup->get_active_id();
  // No active item gives 0, as when the preference holds a number that matches no id.
  return id.empty() ? 0 : std::stoi(id.raw());
}

void FileSysNavigatorView::sortPopupChanged() {
  if (m_dataSource) m_dataSource->setSortType(currentSortType());
}

void FileSysNavigatorView::handleDataUpdate() {
  if (!window()) {
    SKLog("handleDataUpdate: called, but our window doesn't exist anymore");
    return;
  }
  reloadData();
}

void FileSysNavigatorView::handlePrepareRefreshVisible() { prepareRefreshVisible(false); }

void FileSysNavigatorView::handleRefreshVisible() {
  FileSysNavigatorViewData* model = FileSysNavigatorViewData::sharedInstanceIfAny();
  refreshVisible(model ? model->rootNode() : nullptr);
}

void FileSysNavigatorView::handleWindowWillClose() {
  stopObserving();
  setDelegate(nullptr);
  m_dataSource = nullptr;
}

void FileSysNavigatorView::viewRefreshView() {
  FileSysNavigatorViewData* model = FileSysNavigatorViewData::sharedInstanceIfAny();
  if (!model) return;
  // The nodes are read again first, so the reload that follows shows what was found.
  rescanVisibleRows(model->rootNode());
  model->propagateChanges();
}

void FileSysNavigatorView::navigateToPath(const std::string& path) {
  if (m_dataSource) m_dataSource->navigateToPath(path);
}

std::string FileSysNavigatorView::selectedPath() { return m_dataSource ? m_dataSource->selectedPath() : std::string(); }

FileSysNavigatorPane::FileSysNavigatorPane() : NavigatorTabBox("Navigator") {
  FillNavigatorSortPopup(m_sortPopup);
  scrollView().add(m_view);
  setSortPopup(m_sortPopup);
  m_view.setSortPopup(&m_sortPopup);
  m_dataSource = std::make_unique<FileSysNavigatorViewDataSource>(m_view);
  m_view.setDataSource(m_dataSource.get());
  // The view wakes first: the data source's awakeFromNib asks it for currentSortType, which
  // answers from the pop-up only once the view is set up.
  m_view.awakeFromNib();
  m_dataSource->awakeFromNib();
  show_all_children();
}

// Runs while all members still exist. The data source, declared last, is destroyed first, and the
// view no longer points to it by then.
FileSysNavigatorPane::~FileSysNavigatorPane() { m_view.handleWindowWillClose(); }
