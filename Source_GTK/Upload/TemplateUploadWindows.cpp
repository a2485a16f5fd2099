#include "Source_GTK/Upload/TemplateUploadWindows.h"

#include <vector>

#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Document/SKDocSearchPause.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "Scripting/RubyException.h"
#include "Scripting/RubyTemplateUploadClient.h"
#include "Scripting/TemplateDialogs.h"
#include "Scripting/TemplateUploadSpec.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Scripting/DynDialog.h"

namespace {

constexpr uint32_t kNoCell = 0xFFFFFFFFu;

std::vector<uint32_t> CollectCells(ContactSheetViewRef view, uint32_t cell) {
  std::vector<uint32_t> cells;
  if (cell != kNoCell)
    cells.push_back(cell);
  else if (view)
    view->GetSelectedLocalCells(&cells);
  return cells;
}

// A template that fails while its dialog is made: the user sees the script's text.
int RunOwnedDialog(const char* className, RubyToCppQueryHandler& owner) {
  DynDialog dialog;
  try {
    dialog.CreateRubyDialog(className, &owner);
  } catch (const RubyException& e) {
    SKLog("%s: %s", className, e.what());
    AppUtils::MessageBox(e.what(), MB_OK, 0);
    return 0;
  }
  return dialog.RunModal();
}

void RunConnectionSettings(TemplateConnectionSettingsDialog& owner) { RunOwnedDialog("ConnectionSettingsDialog", owner); }

}  // namespace

namespace TemplateUploadWindows {

void RunUploadCommand(ContactSheetViewRef view, uint32_t cell, const std::string& templateName, bool useLastSettings,
                      bool configureOnly) {
  RunUploadDialog(view, cell, useLastSettings, configureOnly, templateName);
}

bool RunWithLastSettings(ContactSheetViewRef view, uint32_t cell, const std::string& templateName) {
  std::shared_ptr<const TemplateUploadSpec> last = LastUploadSettings::ForTemplate(templateName);
  if (!last) return false;
  try {
    TemplateFileUploadDialog::kickoff_upload(SettingsStore::Current(), last->settings, last->isFTP, nullptr,
                                             view ? view->Document() : nullptr, CollectCells(view, cell));
  } catch (const RubyException& e) {
    AppUtils::MessageBox(e.what(), MB_OK, 0);
  }
  return true;
}

void RunUploadDialog(ContactSheetViewRef view, uint32_t cell, bool useLastSettings, bool configureOnly,
                     const std::string& templateName) {
  if (!view) return;
  if (cell != kNoCell) {
    uint32_t local = 0, remote = 0;
    view->CountSelectedLocalItems(&local, &remote);
    if (local + remote != 0 && !view->HasSelectedLocalItems()) return;
  }
  const bool tryShortcut = useLastSettings || (AppUtils::IsOptionKeyDown() && !configureOnly);
  if (tryShortcut && RunWithLastSettings(view, cell, templateName)) return;
  LastUploadSettings::Clear();
  // The sheet stays as the dialog found it until it closes.
  SKDocSearchPause pause(view->Document());
  AppUtils::BusyScope busy;
  TemplateFileUploadDialog owner(SettingsStore::Current(), view->Document(), CollectCells(view, cell), templateName,
                                 configureOnly, nullptr, &RunConnectionSettings);
  RunOwnedDialog("FileUploadDialog", owner);
}

void RunExportDialog(ContactSheetViewRef view) {
  if (!view) return;
  std::vector<unsigned long> selected;
  view->SelectedCellsInSortedOrder(&selected);
  // Non-local items are part of a gallery, unlike an upload.
  std::vector<uint32_t> cells(selected.begin(), selected.end());
  SKDocSearchPause pause(view->Document());
  AppUtils::BusyScope busy;
  TemplateHTMLExportDialog owner(SettingsStore::Current(), view->Document(), std::move(cells));
  RunOwnedDialog("HTMLExportDialog", owner);
}

}  // namespace TemplateUploadWindows

void InstallTemplateUploadWindows() { InstallScriptedTemplateUploads(); }
