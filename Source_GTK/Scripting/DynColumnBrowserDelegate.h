// The column browser of scripted dialogs: every row count, cell and click becomes
// an event of the dialog's script carrying the browser's id and the selection
// path; cell answers are kept until the selection changes. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Scripting/RubyContext.h"
#include "Source_GTK/Framework/CSKColumnBrowser.h"

// "[ 2, 5 ]"; "[  ]" for no selection. Inserted into script text as an array.
std::string ColumnBrowserPathText(const std::vector<int16_t>& path);

class DynColumnBrowserDelegate : public CSKColumnBrowserDelegate {
 public:
  // The dialog's context is not owned; the delegate's own context shares its handler.
  DynColumnBrowserDelegate(RubyContext* dialogContext, long browserId);
  ~DynColumnBrowserDelegate() override;
  void SetBrowser(CSKColumnBrowser* browser) { m_browser = browser; }

  void GetRootTitle(std::string& title) override { title = "Root"; }
  int GetNumberOfRowsInColumn(int16_t column) override;
  void GetCellAtRowColumn(CSKColumnBrowserCell& cell, int16_t row, int16_t column) override;
  void BuildContextMenu(CMenu&, int16_t, int16_t) override {}
  void OnItemClicked() override { Clicked("click"); }
  void OnItemDoubleClicked() override { Clicked("double_click"); }
  void OnContextMenuCommand(int32_t, int16_t, int16_t) override {}
  bool RenameItem(int16_t, int16_t, const std::string&) override { return false; }
  void ClearCache() override { m_cells.clear(); }

  // Evaluations made so far (a cached cell makes none).
  int EvaluationCount() const { return m_evaluations; }

 private:
  RubyContext& Chosen();
  // Evaluates the event in the chosen context; false (logged) on a script error.
  bool forward_query(RubyContext& context, const std::string& event, const std::vector<std::string>& args);
  void forward_deferred_event(RubyContext& context, const std::string& event, const std::vector<std::string>& args);
  void Clicked(const char* event);
  std::vector<int16_t> Path() const;

  RubyContext* m_dialogContext;
  long m_id;
  CSKColumnBrowser* m_browser = nullptr;
  std::unique_ptr<RubyContext> m_own;
  std::vector<int16_t> m_cachedPath;
  std::map<std::pair<int, int>, RubyQueryParam> m_cells;
  int m_evaluations = 0;
};
