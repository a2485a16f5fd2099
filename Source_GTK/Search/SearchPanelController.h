// The search panel (Edit > Search…): rule rows, an optional folder limit, where the
// results go and the search's name; Search runs it into a contact sheet, Save keeps
// it as a saved search in the favourites, whose commands come back here to run it
// or to refill the panel. One panel per process, kept while the program runs.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Search/SearchPanelModel.h"
#include "Source_GTK/Framework/CListBox.h"
#include "Source_GTK/Search/RuleCriteriaController.h"

// Opens the query's results: in a new contact sheet, or in the front one.
using SearchQueryOpener = std::function<void(const std::string& query, const std::vector<std::string>* folders,
                                             const std::string& name, uint32_t nodeID, bool inNewDocument)>;

class SearchPanelController {
 public:
  // The process's panel, made on first use.
  static SearchPanelController& Shared();
  static SearchPanelController* SharedIfAny();
  // Edit > Search…: shows the panel, or hides it when it is showing.
  static void RunSearchPanel();
  // The favourites' commands on a saved search.
  static void RestoreSettingsFromPath(const std::string& path, const std::string& savedName);
  static void ExecuteSearchFromPath(const std::string& path, const std::string& name, uint32_t nodeID,
                                    bool inNewDocument);
  // The panel and the favourites commands stop (tests).
  static void DestroyShared();

  Gtk::Window& Window() { return m_window; }
  const std::vector<std::unique_ptr<RuleCriteriaController>>& Rules() const { return m_rules; }
  const SearchRuleTypes& Types() const { return m_types; }
  std::string BuildSearchQuery() const;
  std::unique_ptr<XMLDocument> BuildSearchSettings() const;
  void SetSearchName(const std::string& name);
  void AddFolder(const std::string& folder);

  // The controls the user works with (and the walk tests).
  void AddRow(RuleCriteriaController* after = nullptr);
  void RemoveRow(RuleCriteriaController& rule);
  void ChangeRuleType(RuleCriteriaController& rule, int type);
  void OnSearch();
  void OnSave();
  Gtk::CheckButton& FoldersCheckbox() { return m_limit; }
  // Where the next Search looks, in words.
  Gtk::Label& ScopeLabel() { return m_scope; }
  Gtk::ComboBoxText& ResultsWhereMenu() { return m_where; }
  Gtk::Entry& NameField() { return m_name; }
  Gtk::Button& SaveButton() { return m_save; }

 private:
  SearchPanelController();
  void Clear();
  void Append(std::unique_ptr<RuleCriteriaController> rule, RuleCriteriaController* after);
  void Refresh();
  std::vector<std::string> Folders() const;
  void IssueQuery();
  void RefreshScope();

  Gtk::Window m_window;
  Gtk::Box m_content{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::ScrolledWindow m_rulesScroll;
  Gtk::ListBox m_rulesList;
  Gtk::CheckButton m_limit{"Search only in these folders:"};
  Gtk::Label m_scope;
  Gtk::ScrolledWindow m_foldersScroll;
  Gtk::TreeView m_foldersView;
  // The folder paths in list order; sizes the table's column.
  CListBoxDataSource m_folderList;
  Gtk::Button m_addFolder{"Add Folder…"}, m_removeFolder{"Remove Folder"}, m_removeAllFolders{"Remove All"};
  Gtk::ComboBoxText m_where;
  Gtk::Entry m_name;
  Gtk::Button m_save{"Save"}, m_search{"Search"};
  std::vector<std::unique_ptr<RuleCriteriaController>> m_rules;
  SearchRuleTypes m_types;
  std::string m_pendingQuery;
  bool m_hasPendingQuery = false;
};

// Installs the opener that shows results; the shell points its search command at
// RunSearchPanel.
void InstallSearchPanel(SearchQueryOpener opener);
// The favourites' saved-search commands over the panes' other services, which the
// start-up hands over as the program's navigator pane services.
class NavigatorPaneServices;
NavigatorPaneServices& SearchPanelPaneServices();
