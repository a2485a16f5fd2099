#include "Source_GTK/Framework/SKFramework.h"

#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/ProgramServices.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/AppUtilsNative.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/Pickers.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTextWidgets.h"

namespace {

class FrameworkSeam : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int flags, int helpId) override {
    return ::AfxMessageBox(text.c_str(), static_cast<uint32_t>(flags), static_cast<uint32_t>(helpId));
  }
  int DoModal(WindowHandle& dialog) override { return RunDialogModal(dialog); }
  bool IsModalRunLoop() override { return SKModal::Depth() > 0; }
  bool IsEventTrackingRunLoop() override { return SKModal::IsTracking(); }
};

}  // namespace

AfxMessageBoxSeam& SKFrameworkMessageBox() {
  static FrameworkSeam seam;
  return seam;
}

void SKFrameworkProgramServices(ProgramServices& services) {
  services.messageBox = &SKFrameworkMessageBox();
  services.native = &SKAppUtilsNative();
}

void SKInstallFrameworkSeams() {
  // Open and save panels run through the navigation agent.
  InstallPickersAsChooserPanels();
  AppUtils::InstallWindowPositionTransfers();
  SKFollowModifierKeys();
}

bool SKFrameworkInit(int* argc, char*** argv) {
  gdk_set_allowed_backends("x11,*");
  if (!gtk_init_check(argc, argv)) return false;
  // gtkmm's wrappers must know the GTK types before the first Glib::wrap.
  Gtk::Main::init_gtkmm_internals();
  SKInstallPlainPaste();
  SKInstallFrameworkSeams();
  return true;
}
