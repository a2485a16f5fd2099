// What the template upload walks share: the services of queued uploads set up as
// start-up does, and their end.
#pragma once

#include <string>

#include "Cache/CCachedImageServices.h"
#include "Foundation/AppFolders.h"
#include "Ingest/IngestFileCopy.h"
#include "Scripting/RubyBridge.h"
#include "Source_GTK/Scripting/LiveIngestDialog.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Source_GTK/Upload/TemplateUploadWindows.h"
#include "Variables/VariablesInstall.h"
#include "tests/support/GtkTestSupport.h"

namespace sktest {

// Empty when the scripting bridge started, else why it did not.
inline std::string StartTemplateUploads() {
  MakeFolderPath(GetDiskCacheFolder());
  SKLibUtils::SetDiskCachePath(GetDiskCacheFolder());
  const std::string error = RubyBridge::StartAndVerify();
  if (!error.empty()) return error;
  VariablesInstall();
  CCachedImageSetServices(&GetIngestCopyServices());
  InstallScriptedDialogs();
  InstallTemplateUploadWindows();
  return "";
}

inline void StopTemplateUploads() {
  GetShellServices().TerminateAllTransferQueues();
  PumpEvents(50);
  terminate_ruby_bridge();
}

}  // namespace sktest
