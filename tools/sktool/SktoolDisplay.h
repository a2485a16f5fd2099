// Opening the display for the verbs that show windows.
#pragma once

#include "Foundation/LeakCheckScope.h"
#include "Foundation/ProgramServices.h"
#include "Source_GTK/Framework/CProgressDialog.h"
#include "Source_GTK/Framework/SKFramework.h"

namespace sktool {

// The toolkit's start-up (the accessibility bridge's bus connection among it)
// keeps what it allocates until exit: a sanitizer build does not report it. Once
// the display is open, the framework's message box, native services and progress
// window serve the rest of the run, as the program's do.
inline bool InitDisplay() {
  sk_leakcheck::IgnoredAllocations startup;
  if (!SKFrameworkInit(nullptr, nullptr)) return false;
  ProgramServices services = GetProgramServices();
  SKFrameworkProgramServices(services);
  services.progressDialog = CProgressDialog::Runner();
  SetProgramServices(services);
  return true;
}

}  // namespace sktool
