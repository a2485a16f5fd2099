/*
 * Runs the one shared search panel: a list of rule rows, an optional folder limit, a name, and the
 * commands to search, save and restore. m_types records which criteria types the rows hold, so a
 * type is claimed before its row is appended and given back when the row goes or changes type. A
 * search from the panel is built in OnSearch, held as the pending query and sent shortly
 * afterwards by IssueQuery. A saved search skips the panel and goes from its file to the same
 * opener, which InstallSearchPanel supplies. RestoreSettingsFromPath instead rebuilds the rows
 * from the file for editing.
 */
#include "Source_GTK/Search/SearchPanelController.h"

#include "Source_GTK/Framework/SKTheme.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include <ctime>

#include "Browser/FavoritesViewData.h"
#include "Foundation/AppUtils.h"
#include "Foundation/XMLDocument.h"
#include "Search/SKMetadataQuery.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Source_GTK/Browser/FileSysNavigatorViewDataSource.h"
#include "Source_GTK/Framework/SKPanelKeys.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKWindowFrames.h"
#include "Settings/PreferencesApplication.h"

namespace {

constexpr char kFrameName[] = "SearchPanel";

// Empty until Shared first creates the panel, and again after DestroyShared.
std::unique_ptr<SearchPanelController>& ThePanel() {
  static std::unique_ptr<SearchPanelController> panel;
  return panel;
}
SearchQueryOpener& Opener() {
  static SearchQueryOpener opener;
  return opener;
}

// A null folders pointer means no folder limit, and nodeID is 0 for a search made in the panel.
// Before an opener is installed the call does nothing.
void Open(const std::string& query, const std::vector<std::string>* folders, const std::string& name,
          uint32_t nodeID, bool inNewDocument) {
  if (Opener()) Opener()(query, folders, name, nodeID, inNewDocument);
}

// The favourites pane's saved-search commands.
class SearchPaneServices : public NavigatorPaneServices {
 public:
  // The object holds no state: both commands go on to the panel's static methods.
  void executeSearchFromPath(const std::string& path, const std::string& name, uint32_t nodeID,
                             bool inNewDocument) override {
    SearchPanelController::ExecuteSearchFromPath(path, name, nodeID, inNewDocument);
  }
  void restoreSettingsFromPath(const std::string& path, const std::string& savedName) override {
    SearchPanelController::RestoreSettingsFromPath(path, savedName);
  }
};

Gtk::Label* Caption(const char* text) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(0);
  return label;
}

}  // namespace

// Creates the panel on first use. Callers that must not bring it into being use SharedIfAny, which
// may return null.
SearchPanelController& SearchPanelController::Shared() {
  if (!ThePanel()) ThePanel().reset(new SearchPanelController());
  return *ThePanel();
}
SearchPanelController* SearchPanelController::SharedIfAny() { return ThePanel().get(); }
void SearchPanelController::DestroyShared() { ThePanel().reset(); }

SearchPanelController::SearchPanelController() {
  m_window.set_title("Search");
  m_window.set_type_hint(Gdk::WINDOW_TYPE_HINT_UTILITY);
  m_window.set_default_size(760, 420);
  // Closing only hides: the next Search… shows the panel as it was left, where it was.
  m_window.signal_delete_event().connect([this](GdkEventAny*) {
    SKSaveWindowFrame(m_window, kFrameName);
    m_window.hide();
    // True stops GTK's own handling of the close, which would otherwise destroy the window.
    return true;
  });

  // AddRow uses the selection to decide where a new row goes.
  m_rulesList.set_selection_mode(Gtk::SELECTION_MULTIPLE);
  m_rulesScroll.add(m_rulesList);
  m_rulesScroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  m_rulesScroll.set_vexpand(true);
  m_rulesScroll.set_min_content_height(160);

  m_foldersView.set_model(m_folderList.Store());
  m_foldersView.append_column("Folder", m_folderList.GetColumns().text);
  m_folderList.SetTableView(&m_foldersView);
  m_foldersView.set_headers_visible(false);
  m_foldersScroll.add(m_foldersView);
  m_foldersScroll.set_min_content_height(70);
  m_addFolder.signal_clicked().connect([this] {
    std::string folder;
    if (DiskUtils::ChooseFolder(folder, "Choose a folder:", "{ad149611-ceb8-4c09-a4e0-340b29ac267b}", true))
      AddFolder(folder);
  });
  m_removeFolder.signal_clicked().connect([this] {
    // With no row selected the iterator tests false and the button does nothing. The list is flat,
    // so the first number of the path is the item's index.
    if (auto it = m_foldersView.get_selection()->get_selected())
      m_folderList.RemoveObjectAtIndex(static_cast<size_t>(m_folderList.Store()->get_path(it)[0]));
  });
  m_removeAllFolders.signal_clicked().connect([this] { m_folderList.RemoveAllObjects(); });
  // The scope line follows the limit and the list, and the folders opened meanwhile.
  m_scope.set_xalign(0);
  m_scope.set_line_wrap(true);
  m_scope.set_selectable(true);
  m_limit.signal_toggled().connect([this] { RefreshScope(); });
  m_folderList.Store()->signal_row_inserted().connect(
      [this](const Gtk::TreeModel::Path&, const Gtk::TreeModel::iterator&) { RefreshScope(); });
  m_folderList.Store()->signal_row_changed().connect(
      [this](const Gtk::TreeModel::Path&, const Gtk::TreeModel::iterator&) { RefreshScope(); });
  m_folderList.Store()->signal_row_deleted().connect([this](const Gtk::TreeModel::Path&) { RefreshScope(); });
  m_window.signal_focus_in_event().connect([this](GdkEventFocus*) {
    RefreshScope();
    // False lets GTK carry on with its own focus handling.
    return false;
  }, false);
  auto* folderButtons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  folderButtons->pack_start(m_addFolder, Gtk::PACK_SHRINK);
  folderButtons->pack_start(m_removeFolder, Gtk::PACK_SHRINK);
  folderButtons->pack_start(m_removeAllFolders, Gtk::PACK_SHRINK);

  m_where.append("1", "a new contact sheet");
  m_where.append("2", "the front contact sheet");
  CPreferences* prefs = CPreferences::GetPreferences();
  // The row ids are the very numbers kept in the setting, 1 or 2. Another stored value matches no
  // row, and the first is selected instead.
  if (!m_where.set_active_id(std::to_string(StoredApplicationSetting(prefs, &ApplicationSettings::putSearchResultsInto))))
    m_where.set_active(0);
  auto* where = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  where->pack_start(*Caption("Show the results in"), Gtk::PACK_SHRINK);
  where->pack_start(m_where, Gtk::PACK_SHRINK);

  m_name.set_placeholder_text("Name of the search");
  // SetSearchName writes to the entry only when the text differs, so this handler does not set
  // itself off again.
  m_name.signal_changed().connect([this] { SetSearchName(m_name.get_text()); });
  m_save.signal_clicked().connect([this] { OnSave(); });
  m_search.signal_clicked().connect([this] { OnSearch(); });
  // Needed before the button can be made the window's default below; Return in the name field then
  // starts the search.
  m_search.set_can_default(true);
  auto* bottom = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  bottom->pack_start(*Caption("Name:"), Gtk::PACK_SHRINK);
  bottom->pack_start(m_name, Gtk::PACK_EXPAND_WIDGET);
  bottom->pack_start(m_save, Gtk::PACK_SHRINK);
  bottom->pack_start(m_search, Gtk::PACK_SHRINK);

  m_content.set_border_width(12);
  m_content.pack_start(*Caption("Find photos whose"), Gtk::PACK_SHRINK);
  m_content.pack_start(m_rulesScroll, Gtk::PACK_EXPAND_WIDGET);
  m_content.pack_start(m_limit, Gtk::PACK_SHRINK);
  m_content.pack_start(m_scope, Gtk::PACK_SHRINK);
  m_content.pack_start(m_foldersScroll, Gtk::PACK_SHRINK);
  m_content.pack_start(*folderButtons, Gtk::PACK_SHRINK);
  m_content.pack_start(*where, Gtk::PACK_SHRINK);
  m_content.pack_start(*bottom, Gtk::PACK_SHRINK);
  m_window.add(m_content);
  m_content.show_all();
  m_window.set_default(m_search);
  m_name.set_activates_default(true);
  SKCloseOnEscape(m_window);
  if (!SKRestoreWindowFrame(m_window, kFrameName)) m_window.move(0, 0);
  SKTheme::skinWindow(m_window);

  // The panel starts with one row. RemoveRow and RestoreSettingsFromPath also see to it that at
  // least one remains.
  AddRow();
  // The entry is empty already, so no changed signal comes; this direct call is what greys the
  // Save button.
  SetSearchName("");
  RefreshScope();
}

void SearchPanelController::RefreshScope() {
  const std::vector<std::string> folders = Folders();
  // A ticked limit with an empty folder list counts as no limit. IssueQuery makes the same test,
  // and the two must stay alike for this line to tell the truth.
  const bool limited = m_limit.get_active() && !folders.empty();
  const std::string text = limited ? "The search looks only in " + VTFoldersInWords(folders) + "."
                                   : "With no folder limit, the search looks in " +
                                         VTFoldersInWords(SKMetadataQuery::DefaultScopeFolders()) + ".";
  // Setting a label's text drops the selection in it, so unchanged text is left alone and the user
  // can still copy it after a refresh.
  if (m_scope.get_text() != text) m_scope.set_text(text);
}

// Works as a toggle: a visible panel has its frame saved and is hidden, a hidden one is brought up
// to date and shown.
void SearchPanelController::RunSearchPanel() {
  SearchPanelController& panel = Shared();
  if (panel.m_window.get_visible()) {
    SKSaveWindowFrame(panel.m_window, kFrameName);
    panel.m_window.hide();
    return;
  }
  panel.RefreshScope();
  panel.m_window.show();
  panel.m_window.present();
}

// Takes ownership of the row and places it after the given one, or at the end when after is null
// or not in the list. The caller must have claimed the row's type in m_types already, because the
// closing Refresh greys the menus by it.
void SearchPanelController::Append(std::unique_ptr<RuleCriteriaController> rule, RuleCriteriaController* after) {
  RuleCriteriaController* raw = rule.get();
  // The callbacks capture the panel, which owns the rows and so outlives them.
  raw->isTypeFree = [this](int type) { return m_types.IsFree(type); };
  raw->onChangeType = [this](RuleCriteriaController& r, int type) { ChangeRuleType(r, type); };
  raw->onAdd = [this](RuleCriteriaController& r) { AddRow(&r); };
  raw->onRemove = [this](RuleCriteriaController& r) { RemoveRow(r); };
  auto at = m_rules.end();
  for (auto it = m_rules.begin(); it != m_rules.end(); ++it)
    if (it->get() == after) at = it + 1;
  // The index is taken before the insertion, which makes the iterators invalid. It also keeps the
  // vector and the list box in the same order: with three rows and after being the second, the new
  // row gets index 2 in both.
  const int index = static_cast<int>(at - m_rules.begin());
  m_rules.insert(at, std::move(rule));
  m_rulesList.insert(raw->Row(), index);
  // The new row becomes the sole selection, so the next row added without a given place follows
  // it.
  m_rulesList.unselect_all();
  m_rulesList.select_row(raw->Row());
  Refresh();
}

// The "+" button passes its own row as after; with null the place is worked out from the
// selection.
void SearchPanelController::AddRow(RuleCriteriaController* after) {
  RuleCriteriaValues values = RuleCriteriaDefaults(std::time(nullptr));
  values.type = m_types.LowestFree();
  // Claimed before Append, so that the other rows' menus are greyed for this type when it
  // refreshes them.
  m_types.Use(values.type, true);
  if (!after) {
    // After the last selected row, else at the end.
    for (const auto& rule : m_rules)
      if (rule->Row().is_selected()) after = rule.get();
    if (!after && !m_rules.empty()) after = m_rules.back().get();
  }
  Append(std::make_unique<RuleCriteriaController>(values), after);
}

void SearchPanelController::RemoveRow(RuleCriteriaController& rule) {
  // The last row cannot be removed; Refresh greys its button to match.
  if (m_rules.size() <= 1) return;
  for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
    if (it->get() != &rule) continue;
    // The order matters: the type is read and the row taken out of the list box while the
    // controller still exists, since erase destroys it. After that neither rule nor the iterator
    // may be used, hence the break.
    m_types.Use(rule.SelectedRuleCriteriaType(), false);
    m_rulesList.remove(rule.Row());
    m_rules.erase(it);
    break;
  }
  Refresh();
}

void SearchPanelController::ChangeRuleType(RuleCriteriaController& rule, int type) {
  // A type that is held, be it by another row or by this one, is refused before anything changes.
  if (!m_types.IsFree(type)) return;
  // The old type is read from the row, so it must be released before SetSelectedRuleCriteriaType
  // overwrites it.
  m_types.Use(rule.SelectedRuleCriteriaType(), false);
  m_types.Use(type, true);
  rule.SetSelectedRuleCriteriaType(type);
  Refresh();
}

// Must follow a change to the rows or their types, because the remove buttons depend on the row
// count and the menus on m_types.
void SearchPanelController::Refresh() {
  for (const auto& rule : m_rules) {
    rule->SetButtons(true, m_rules.size() > 1);
    // A criteria menu left open follows the types other rows took or gave up.
    rule->RefreshCriteriaMenu();
  }
}

// Leaves the panel without rows, so the caller has to add at least one. The search name and the
// choice of where results go are not touched.
void SearchPanelController::Clear() {
  for (const auto& rule : m_rules) m_rulesList.remove(rule->Row());
  m_rules.clear();
  m_types.Reset();
  m_folderList.RemoveAllObjects();
  m_limit.set_active(false);
  // A query already waiting on the timer is dropped: IssueQuery finds the flag false and returns.
  m_hasPendingQuery = false;
  m_pendingQuery.clear();
}

void SearchPanelController::AddFolder(const std::string& folder) {
  m_folderList.AppendObject(folder, false);
}

std::vector<std::string> SearchPanelController::Folders() const { return m_folderList.Items(); }

std::string SearchPanelController::BuildSearchQuery() const {
  std::vector<RuleCriteriaValues> rules;
  for (const auto& rule : m_rules) rules.push_back(rule->Values());
  // The leading colons are needed because the member of the same name hides the free function.
  return ::BuildSearchQuery(rules);
}

std::unique_ptr<XMLDocument> SearchPanelController::BuildSearchSettings() const {
  SearchSettings settings;
  for (const auto& rule : m_rules) settings.rules.push_back(rule->Values());
  // The tick and the folder list are stored separately, so the document holds the folders even
  // when the limit is off.
  settings.limitToFolders = m_limit.get_active();
  settings.folders = Folders();
  return BuildSearchSettingsDocument(settings);
}

void SearchPanelController::SetSearchName(const std::string& name) {
  if (m_name.get_text() != name) m_name.set_text(name);
  std::string trimmed = name;
  // A name of nothing but blanks counts as empty and greys the button. The name itself is not
  // trimmed.
  m_save.set_sensitive(trimmed.find_first_not_of(" \t\r\n") != std::string::npos);
}

void SearchPanelController::OnSearch() {
  if (CPreferences* prefs = CPreferences::GetPreferences())
    StoreApplicationSetting(prefs, &ApplicationSettings::putSearchResultsInto,
                            int32_t{std::atoi(m_where.get_active_id().c_str())});
  // The query text is fixed now, while the folders, the name and the target are read when
  // IssueQuery runs.
  m_pendingQuery = BuildSearchQuery();
  m_hasPendingQuery = true;
  SKSaveWindowFrame(m_window, kFrameName);
  m_window.hide();
  // Issued from the main loop, once the panel is out of the way.
  Glib::signal_timeout().connect_once([this] { IssueQuery(); }, 10);
}

void SearchPanelController::IssueQuery() {
  if (!m_hasPendingQuery) return;
  const std::vector<std::string> folders = Folders();
  const bool limited = m_limit.get_active() && !folders.empty();
  // The folder pointer refers to a local vector, so it is valid only during the call. The first
  // row, or no active row (-1), asks for a new document; the second row, index 1, uses the front
  // one.
  Open(m_pendingQuery, limited ? &folders : nullptr, m_name.get_text(), 0, m_where.get_active_row_number() <= 0);
}

void SearchPanelController::OnSave() {
  const std::string name = m_name.get_text();
  // The same test as in SetSearchName, so a blank name is not saved even if this is reached
  // without the button.
  if (name.find_first_not_of(" \t\r\n") == std::string::npos) return;
  std::unique_ptr<XMLDocument> settings = BuildSearchSettings();
  if (FavoritesViewData* favorites = FavoritesViewData::sharedFavoritesViewData())
    favorites->addSearchToFavorites(name, *settings);
}

void SearchPanelController::RestoreSettingsFromPath(const std::string& path, const std::string& savedName) {
  SearchPanelController& panel = Shared();
  panel.m_window.show();
  panel.m_window.present();
  // The old rules go before the file is read, so a file that cannot be read does not bring them
  // back.
  panel.Clear();
  SearchSettings settings;
  if (ReadSearchSettings(path, settings)) {
    for (const RuleCriteriaValues& values : settings.rules) {
      // The types come from the file and are claimed one by one, as Append expects. Passing the
      // last row keeps the rules in the order of the file.
      panel.m_types.Use(values.type, true);
      panel.Append(std::make_unique<RuleCriteriaController>(values),
                   panel.m_rules.empty() ? nullptr : panel.m_rules.back().get());
    }
    // The saved folders are put back only when the search was limited to them.
    if (settings.limitToFolders) {
      panel.m_limit.set_active(true);
      for (const std::string& folder : settings.folders) panel.AddFolder(folder);
    }
    panel.SetSearchName(savedName);
  }
  // Reached when the file could not be read or held no rules: the user hears the alert and gets
  // one default row.
  if (panel.m_rules.empty()) {
    AppUtils::PlayAlertSound();
    panel.AddRow();
  }
  panel.Refresh();
}

// Runs a saved search without creating or showing the panel. A file that cannot be read opens
// nothing and gives no message.
void SearchPanelController::ExecuteSearchFromPath(const std::string& path, const std::string& name, uint32_t nodeID,
                                                  bool inNewDocument) {
  std::string query;
  std::vector<std::string> folders;
  if (!ReadSavedSearchQuery(path, query, folders)) return;
  Open(query, folders.empty() ? nullptr : &folders, name, nodeID, inNewDocument);
}

// Replaces an opener installed earlier; searches from the panel and from saved files both go
// through it.
void InstallSearchPanel(SearchQueryOpener opener) { Opener() = std::move(opener); }

NavigatorPaneServices& SearchPanelPaneServices() {
  static SearchPaneServices services;
  return services;
}
