/*
 * Passes the output dialogs' requests on to functions found in the program services, read afresh
 * at each call.
 */
#include "Source_GTK/Framework/WatermarkDialogSeam.h"

#include "Foundation/ProgramServices.h"

namespace {
const WatermarkDialogServices& Services() {
  // Its pointers are all null, so callers test only the function, not the table as well.
  static const WatermarkDialogServices none;
  const WatermarkDialogServices* services = GetProgramServices().watermarkDialog;
  return services ? *services : none;
}
}  // namespace

bool HasWatermarkDialog() { return Services().runDialog != nullptr; }

bool RunWatermarkDialog(Gtk::Window* parent, std::string& settingsXml) {
  return Services().runDialog && Services().runDialog(parent, settingsXml);
}

bool ValidateWatermarkLogo(const std::string& settingsXml) {
  return !Services().validateLogo || Services().validateLogo(settingsXml);
}
