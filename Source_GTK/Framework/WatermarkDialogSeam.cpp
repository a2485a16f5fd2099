#include "Source_GTK/Framework/WatermarkDialogSeam.h"

namespace {
WatermarkDialogServices gServices;
}

void SetWatermarkDialogServices(const WatermarkDialogServices& services) { gServices = services; }

bool HasWatermarkDialog() { return gServices.runDialog != nullptr; }

bool RunWatermarkDialog(Gtk::Window* parent, std::string& settingsXml) {
  return gServices.runDialog && gServices.runDialog(parent, settingsXml);
}

bool ValidateWatermarkLogo(const std::string& settingsXml) {
  return !gServices.validateLogo || gServices.validateLogo(settingsXml);
}
