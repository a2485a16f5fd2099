/*
 * Answers a column browser's questions by evaluating script text, and turns its clicks into script
 * events. Row counts and cells go through forward_query, which leaves the answer in the context
 * for the caller to take with WaitResult; clicks go through forward_deferred_event, which waits
 * for the result itself. Both run in the context picked by Chosen and log exceptions instead of
 * passing them on, so a script error does not reach the browser. SetBrowser has to be called
 * first: without a browser nothing is asked and no click is sent.
 */
#include "Source_GTK/Scripting/DynColumnBrowserDelegate.h"

#include <cinttypes>

#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Scripting/RubyException.h"

std::string ColumnBrowserPathText(const std::vector<int16_t>& path) {
  std::string text = "[ ";
  for (size_t i = 0; i < path.size(); ++i) text += (i ? ", " : "") + std::to_string(path[i]);
  return text + " ]";
}

DynColumnBrowserDelegate::DynColumnBrowserDelegate(RubyContext* dialogContext, long browserId)
    : m_dialogContext(dialogContext), m_id(browserId), m_own(std::make_unique<RubyContext>()) {
  m_own->CopyQueryHandlerFrom(*dialogContext);
  try {
    // Code run here sees the dialog objects of the dialog's interpreter thread.
    m_own->EvalAsync(StringPrintf("th = SK::RubyContext.get_cxt_thread(%" PRId64 "); SK::Dlg.import_thread_locals(th)",
                                  dialogContext->DataToken()));
    // Waiting here brings an exception of the import into this try block, so a failed import is
    // logged and the delegate is still built.
    m_own->WaitResult();
  } catch (const RubyException& e) {
    SKLog("DynColumnBrowserDelegate: importing the dialog's thread state failed: %s", e.what());
  }
}

DynColumnBrowserDelegate::~DynColumnBrowserDelegate() {
  m_cells.clear();
  m_own->Terminate();
}

RubyContext& DynColumnBrowserDelegate::Chosen() {
  // The dialog's context cannot evaluate while it answers a query (a reload the
  // script asked for); the browser's own one can.
  return m_dialogContext->InQuery() ? *m_own : *m_dialogContext;
}

std::vector<int16_t> DynColumnBrowserDelegate::Path() const {
  std::vector<int16_t> path;
  if (m_browser) m_browser->GetSelectionPath(path);
  return path;
}

namespace {
// With id 7, event click and the arguments 5, 1 and [ 2, 5 ], deferred_dispatch_event gives
// SK::Dlg::DynDialog.deferred_dispatch_event(7, :click, 5, 1, [ 2, 5 ]). Arguments go in as script
// source without quoting, so each has to be a complete expression.
std::string EventText(const char* entry, long id, const std::string& event, const std::vector<std::string>& args) {
  std::string text = StringPrintf("SK::Dlg::DynDialog.%s(%ld, :%s", entry, id, event.c_str());
  for (const std::string& arg : args) text += ", " + arg;
  return text + ")";
}
}  // namespace

bool DynColumnBrowserDelegate::forward_query(RubyContext& context, const std::string& event,
                                             const std::vector<std::string>& args) {
  // Counted before the evaluation, so one that fails is counted too.
  ++m_evaluations;
  try {
    context.EvalAsync(EventText("dispatch_event", m_id, event, args));
    context.WaitEvalComplete();
    return true;
  } catch (const RubyException& e) {
    SKLog("DynColumnBrowserDelegate::forward_query(%ld, %s) caught exception: %s", m_id, event.c_str(), e.what());
  } catch (...) {
    SKLog("DynColumnBrowserDelegate::forward_query(%ld, %s) caught unknown exception", m_id, event.c_str());
  }
  return false;
}

void DynColumnBrowserDelegate::forward_deferred_event(RubyContext& context, const std::string& event,
                                                      const std::vector<std::string>& args) {
  ++m_evaluations;
  try {
    context.EvalAsync(EventText("deferred_dispatch_event", m_id, event, args));
    context.WaitResult();
  } catch (const RubyException& e) {
    SKLog("DynColumnBrowserDelegate::forward_deferred_event(%ld, %s) caught exception: %s", m_id, event.c_str(),
          e.what());
  } catch (...) {
    SKLog("DynColumnBrowserDelegate::forward_deferred_event(%ld, %s) caught unknown exception", m_id, event.c_str());
  }
}

int DynColumnBrowserDelegate::GetNumberOfRowsInColumn(int16_t column) {
  if (!m_browser) return 0;
  try {
    RubyContext& context = Chosen();
    forward_query(context, "query_num_rows_in_column", {std::to_string(column), ColumnBrowserPathText(Path())});
    return context.WaitResult().to_int();
  } catch (const RubyException& e) {
    SKLog("DynColumnBrowserDelegate::numberOfRowsInColumn() caught exception: %s", e.what());
  } catch (...) {
    SKLog("DynColumnBrowserDelegate::numberOfRowsInColumn() caught unknown exception");
  }
  return 0;
}

void DynColumnBrowserDelegate::GetCellAtRowColumn(CSKColumnBrowserCell& cell, int16_t row, int16_t column) {
  if (!m_browser) return;
  try {
    const std::vector<int16_t> path = Path();
    // The cache key is row and column only, so its cells hold for one selection path. When the
    // path differs, the same row and column can mean another item, and the cells have to go before
    // the lookup.
    if (path != m_cachedPath) {
      m_cachedPath = path;
      m_cells.clear();
    }
    auto found = m_cells.find({row, column});
    if (found == m_cells.end()) {
      RubyContext& context = Chosen();
      forward_query(context, "query_display_cell_at_row_col",
                    {std::to_string(row), std::to_string(column), ColumnBrowserPathText(path)});
      const RubyQueryParam& answer = context.WaitResult();
      if (answer.tag() != RubyQueryParam::DT_HASH) throw DynQueryException("the cell answer is not a Hash");
      found = m_cells.emplace(std::make_pair(int(row), int(column)), answer).first;
    }
    const RubyQueryParam::Hash& hash = *found->second.gethash();
    auto has = [&](const char* key) { return hash.find(key) != hash.end(); };
    // A key the script left out keeps the value the cell came in with.
    if (has("text")) cell.text = hash.at("text").getstr();
    if (has("is_leaf")) cell.leaf = hash.at("is_leaf").to_bool();
    if (has("is_bold")) cell.bold = hash.at("is_bold").to_bool();
    if (has("text_color")) {
      const uint32_t rgb = static_cast<uint32_t>(hash.at("text_color").to_int64());
      // The cell colour has red in the top byte, then green, and blue in the lowest byte: 0x336699
      // becomes 0x33660099.
      cell.color = ((rgb >> 16) & 0xFF) << 24 | ((rgb >> 8) & 0xFF) << 16 | (rgb & 0xFF);
    }
  } catch (const RubyException& e) {
    SKLog("DynColumnBrowserDelegate::willDisplayCellAtRowColumn(%d, %d) caught exception: %s", row, column, e.what());
  } catch (...) {
    SKLog("DynColumnBrowserDelegate::willDisplayCellAtRowColumn(%d, %d) caught unknown exception", row, column);
  }
}

void DynColumnBrowserDelegate::Clicked(const char* event) {
  if (!m_browser) return;
  const std::vector<int16_t> path = Path();
  if (path.empty()) return;
  // The last path entry is the clicked row and its position is the column: the path 2, 5 gives row
  // 5 in column 1.
  const int column = static_cast<int>(path.size()) - 1;
  forward_deferred_event(Chosen(), event, {std::to_string(path.back()), std::to_string(column), ColumnBrowserPathText(path)});
}
