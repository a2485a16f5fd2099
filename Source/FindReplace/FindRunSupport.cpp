/*
 * Prepares and closes a find run over a sheet. TakeScope fills the Scope that Deselect and Select
 * later walk, so it must have answered true before either is called.
 */
#include "FindReplace/FindRunSupport.h"

#include "Browser/ContactSheetGridModel.h"
#include "Cache/SKCache.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"

namespace FindRunSupport {

void Show(const FindMessageSink& sink, const std::string& text) {
  if (sink) sink(text);
  else AppUtils::MessageBox(text.c_str(), MB_OK, 0);
}

CacheSuspension::CacheSuspension() {
  // `suspended` records that this object stopped the workers, so the destructor resumes them only
  // in that case, also when an exception ends the run.
  if (SKCache::CacheExists()) {
    SKCache::GetCache()->SuspendWorkers();
    suspended = true;
  }
}

CacheSuspension::~CacheSuspension() {
  if (suspended) SKCache::GetCache()->ResumeWorkers();
}

bool TakeScope(ContactSheetViewRef view, int32_t findInWhat, const FindMessageSink& sink, Scope& scope) {
  scope.document = view ? view->Document() : nullptr;
  if (!scope.document) return false;
  // Filled for a selection run too, since Deselect and the count in Select go over the whole
  // sheet.
  view->AllCellsInSortedOrder(&scope.all);
  if (findInWhat == 1) {
    if (scope.all.empty()) {
      AppUtils::PlayAlertSound();
      return false;
    }
    scope.cells.assign(scope.all.begin(), scope.all.end());
    return true;
  }
  if (view->CalcNumItemsSelected() == 0) {
    Show(sink, kFindSelectionMessage);
    return false;
  }
  std::vector<unsigned long> selected;
  view->SelectedCellsInSortedOrder(&selected);
  scope.cells.assign(selected.begin(), selected.end());
  return true;
}

void Deselect(const Scope& scope) {
  for (unsigned long cell : scope.all) SKDoc_SetItemSelected(scope.document, static_cast<uint32_t>(cell), false);
}

void Select(ContactSheetViewRef view, const Scope& scope, const std::vector<uint32_t>& cells) {
  for (uint32_t cell : cells) SKDoc_SetItemSelected(scope.document, cell, true);
  unsigned long count = 0;
  // Counted afresh, because cells selected earlier may still be selected: 2 kept plus 3 new ones
  // give 5.
  for (unsigned long cell : scope.all)
    if (SKDoc_IsItemSelected(scope.document, static_cast<uint32_t>(cell))) ++count;
  view->FinishSelectionWithCount(static_cast<uint32_t>(count));
  view->SelectionChanged();
}

}  // namespace FindRunSupport
