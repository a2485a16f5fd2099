#include "Source_GTK/Shell/ShellServicesSeam.h"

#include "Foundation/SKLog.h"

void ShellServices::Unavailable(const char* what) { SKLog("shell: \"%s\" is not available in this build", what); }

namespace {
ShellServices s_nullServices;
ShellServices* s_services = &s_nullServices;
}  // namespace

void SetShellServices(ShellServices* services) { s_services = services ? services : &s_nullServices; }
ShellServices& GetShellServices() { return *s_services; }
