/*
 * Binds the favourites outline to the shared model and to its sort pop-up. The pane fills the
 * pop-up, wakes the view and only then the data source, which asks the view for the current sort.
 * From then on the notification centre drives the view: each observer forwards to a handler that
 * reloads, rescans or recolours the rows. On teardown the pane has the view drop its observers and
 * its delegate while the view and the data source both still exist.
 */
#include "Source_GTK/Browser/FavoritesView.h"

#include "Browser/FavoritesViewData.h"
#include "Document/FileSysNode.h"
#include "Foundation/SKLog.h"
#include "Settings/PreferencesNative.h"
#include "Settings/SKNotificationCenter.h"
#include "Source_GTK/Browser/FavoritesViewDataSource.h"
#include "Source_GTK/Browser/FileSysNavigatorView.h"

namespace {
const char kColorsChanged[] = "VTFavoritesNavigatorColorsChanged";
}  // namespace

FavoritesView::FavoritesView() : SKOutlineView("favorites") {}

FavoritesView::~FavoritesView() { stopObserving(); }

void FavoritesView::stopObserving() {
  for (int id : m_observers) SKNotificationCenter::RemoveObserver(id);
  // Emptying the list makes a second call harmless: the closing window and the destructor both end
  // up here.
  m_observers.clear();
}

void FavoritesView::awakeFromNib() {
  m_hasAwakenFromNib = false;
  setDragInProgress(false);
  FavoritesViewData::sharedFavoritesViewData();
  m_observers.push_back(
      SKNotificationCenter::AddObserver(VTFavoritesViewDataChanged, [this](const std::string&) { handleDataUpdate(); }));
  m_observers.push_back(SKNotificationCenter::AddObserver(
      VTFavoritesViewPrepareRefreshVisible, [this](const std::string&) { handlePrepareRefreshVisible(); }));
  m_observers.push_back(SKNotificationCenter::AddObserver(VTFavoritesViewRefreshVisible,
                                                          [this](const std::string&) { handleRefreshVisible(); }));
  m_observers.push_back(
      SKNotificationCenter::AddObserver(kColorsChanged, [this](const std::string&) { handleColorsChanged(); }));
  handleColorsChanged();
  if (m_sortPopup) {
    // The saved sort is selected before the handler is connected, so this first selection does not
    // count as a change by the user.
    m_sortPopup->set_active_id(std::to_string(GetFavoritesNavigatorSettings().defaultFavoritesSort));
    m_sortPopup->signal_changed().connect([this] { sortPopupChanged(); });
  }
  m_hasAwakenFromNib = true;
}

int FavoritesView::currentSortType() const {
  if (!m_hasAwakenFromNib || !m_sortPopup) return GetFavoritesNavigatorSettings().defaultFavoritesSort;
  const Glib::ustring id = m_sortPopup->get_active_id();
  // With no active row the id is empty, and std::stoi would throw on it; sort 0 stands in.
  return id.empty() ? 0 : std::stoi(id.raw());
}

void FavoritesView::sortPopupChanged() {
  if (m_dataSource) m_dataSource->setSortType(static_cast<unsigned>(currentSortType()));
}

void FavoritesView::reloadData() {
  // A reload without a window is dropped; the pane reloads again when its widget hierarchy
  // changes.
  if (window()) SKOutlineView::reloadData();
}

void FavoritesView::handleDataUpdate() {
  if (!window()) {
    SKLog("handleDataUpdate: called, but our window doesn't exist anymore");
    return;
  }
  reloadData();
}

void FavoritesView::handlePrepareRefreshVisible() { prepareRefreshVisible(true); }

void FavoritesView::handleRefreshVisible() {
  FavoritesViewData* model = FavoritesViewData::sharedInstanceIfAny();
  refreshVisible(model ? model->rootNode() : nullptr);
}

void FavoritesView::handleWindowWillClose() {
  stopObserving();
  // Once the delegate is cleared, the data source's destructor finds nothing of its own left to
  // detach.
  setDelegate(nullptr);
  m_dataSource = nullptr;
}

void FavoritesView::viewRefreshView() {
  FavoritesViewData* model = FavoritesViewData::sharedInstanceIfAny();
  if (!model) return;
  rescanVisibleRows(model->rootNode());
  model->propagateChanges();
}

FavoritesPane::FavoritesPane() : FavoritesTabBox("Favorites") {
  // The rows must exist before awakeFromNib, which selects one of them by its id.
  FillNavigatorSortPopup(m_sortPopup);
  scrollView().add(m_view);
  cornerView().pack_end(m_sortPopup, Gtk::PACK_EXPAND_WIDGET);
  m_view.setSortPopup(&m_sortPopup);
  m_dataSource = std::make_unique<FavoritesViewDataSource>(m_view);
  m_view.setDataSource(m_dataSource.get());
  m_view.awakeFromNib();
  m_dataSource->awakeFromNib();
  show_all_children();
  // The first rows come once the pane is in its window.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) { m_view.reloadData(); });
}

FavoritesPane::~FavoritesPane() { m_view.handleWindowWillClose(); }
