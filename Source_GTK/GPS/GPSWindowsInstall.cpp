#include "Source_GTK/GPS/GPSWindowsInstall.h"

#include "Browser/ContactSheetCommandServices.h"
#include "GPS/GPSDialogSettings.h"
#include "Source_GTK/GPS/GPSMapBrowserWindow.h"
#include "Source_GTK/GPS/ImportGPSCoordinatesWindow.h"
#include "Source_GTK/GPS/SetGPSCoordinatesWindow.h"
#include "Source_GTK/GPS/SetGPSHomeWindow.h"

void InstallGPSWindows() {
  SetSheetToolRunner(SheetTool::SetGPSCoordinates, &RunSetGPSCoordinatesDialog);
  SetSheetToolRunner(SheetTool::SetGPSHome, &RunSetGPSHomeDialog);
  SetSheetToolRunner(SheetTool::ImportGPSCoordinates, &RunImportGPSCoordinatesDialog);
  SetSheetCellRunner(SheetCellCommand::ShowMaps, &ShowMapsInContactSheet);
  SetSheetCellRunner(SheetCellCommand::SetGPSCoordinates, &RunSetGPSCoordinatesDialogForItem);
  InstallGPSPreferencesTransfers();
}
