/*
 * Hooks photo output into the rest of the program by handing over function pointers, a menu
 * action, a settings table and a copy service for dropped photos. InstallPhotoOutput does the
 * registering; the registered openers for copy and save destinations differ only in their title
 * and share OpenDestinationFolders.
 */
#include "Source_GTK/Output/PhotoOutputInstall.h"

#include <cstdio>

#include "Browser/ContactSheetViewBridges.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/XMLDocument.h"
#include "Records/KIVPrefs.h"
#include "Output/CopyPhotosThread.h"
#include "Output/SaveAsThread.h"
#include "Source_GTK/Output/SaveAsDialogController.h"
#include "Source_GTK/Framework/SKBridging.h"
#include "Source_GTK/Output/EmailSendPhotosDialog.h"
#include "Source_GTK/Output/CopyOptionsDialogController.h"
#include "Source_GTK/Output/RenamePhotosDialogController.h"
#include "Output/BurnAdditionalFiles.h"
#include "Output/DiscBurnerStatus.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTransferSteps.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Output/BurnPhotosToDiscDialog.h"

namespace {

constexpr int kYesNo = MB_YESNO;
constexpr int kYes = IDYES;

class DropCopySeam : public NavigatorCopySelectionSeam {
 public:
  std::vector<uint32_t> SelectedCellsInSortedOrder(SheetViewHandle* view) override {
    std::vector<uint32_t> cells;
    // A null view gives an empty list, which CreateCopyPhotosJob then turns into no job.
    if (view) ToSheetView(view)->Grid().GetSelectedLocalCells(&cells);
    return cells;
  }
  // A drop keeps the names: no renaming, stationery or overwrite, both files of a pair.
  CProgressInfo* CreateCopyPhotosJob(DocumentHandle* document, bool move, const std::vector<uint32_t>& cells,
                                     const std::string& destinationFolder) override {
    if (!document || cells.empty() || destinationFolder.empty()) return nullptr;
    // The copy settings are those current at the moment of the drop.
    return new CopyPhotosThread(SettingsStore::Current().copy, KIVPrefs::GetGlobalKIVPrefs(), ToDocument(document), 0,
                                false, false, std::string(), move, false, -1, cells, destinationFolder, nullptr);
  }
};
}  // namespace

void AddDiscBurnerMenus(ContactSheetContextMenuServices& menus) {
  // Stores the functions, not their results, so the answers are worked out when the menu asks.
  menus.systemHasDiscBurner = &DiscBurnerStatus::systemHasBurner;
  menus.isDiscBurning = &BurnPhotosToDiscDialog::isDiscBurning;
}

NavigatorCopySelectionSeam& PhotoDropCopySeam() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static DropCopySeam seam;
  return seam;
}

// Five folders open without a question, six ask first, and any answer but Yes opens nothing.
// titleFormat goes straight to snprintf, so it must hold exactly one %lu and no other conversion.
void OpenDestinationFolders(const std::vector<std::string>& folders, const char* titleFormat) {
  if (folders.empty()) return;
  if (folders.size() == 1) {
    AppUtils::OpenDocumentFile(folders[0]);
    return;
  }
  if (folders.size() >= 6) {
    char question[160];
    std::snprintf(question, sizeof question, "Warning: %lu folders were generated.  Do you still want to open them?",
                  static_cast<unsigned long>(folders.size()));
    if (AppUtils::MessageBox(question, kYesNo, 0) != kYes) return;
  }
  UniquePaths paths;
  for (const std::string& folder : folders) paths.Add(folder.c_str());
  XMLDocument definition;
  // If the description can't be written, no sheet opens.
  if (!paths.WriteMultiFolderDescription(definition)) return;
  char title[64];
  // The number comes from the collected paths, not from folders.size(), so it matches what the
  // sheet is given: three paths give "Copy Destinations (3)". snprintf cuts a title longer than 63
  // bytes.
  std::snprintf(title, sizeof title, titleFormat, static_cast<unsigned long>(paths.Count()));
  AppUtils::LoadMultiFolderPaths(definition, 0, title, true);
}

void OpenCopyDestinations(const std::vector<std::string>& folders) {
  OpenDestinationFolders(folders, "Copy Destinations (%lu)");
}

void OpenSaveAsDestinations(const std::vector<std::string>& folders) {
  OpenDestinationFolders(folders, "Save As Destinations (%lu)");
}

void InstallPhotoOutput() {
  SetOpenCopyDestinations(&OpenCopyDestinations);
  InstallSendPhotosViaEmail();
  SetOpenSaveAsDestinations(&OpenSaveAsDestinations);
  // The action is found by this name, so the string must match the one the menu uses.
  ContactSheetSetMenuAction("burnSelectedPhotosToDisc",
                            [](CContactSheetView& sheet, int) { BurnPhotosToDiscDialog::runBurnPhotosDialog(sheet); });
  RegisterSettingsTable(BurnAdditionalFilesSettingsTable(), 0);
}
