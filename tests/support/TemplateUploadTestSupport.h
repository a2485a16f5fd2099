// What the template upload walks share: the services of queued uploads set up as
// start-up does, and their end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Cache/CCachedImageServices.h"
#include "Foundation/AppFolders.h"
#include "Ingest/IngestFileCopy.h"
#include "Scripting/RubyBridge.h"
#include "Settings/SettingsArchive.h"
#include "Source_GTK/Scripting/LiveIngestDialog.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Source_GTK/Upload/TemplateUploadWindows.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"

namespace sktest {

// The interpreter can start only once in a process: the first case's set-up starts
// it and it stays until the last case has run.
class TemplateUploadBridgeEnvironment : public testing::Environment {
 public:
  void TearDown() override { terminate_ruby_bridge(); }
};
[[maybe_unused]] inline testing::Environment* const kTemplateUploadBridge =
    testing::AddGlobalTestEnvironment(new TemplateUploadBridgeEnvironment);

// Empty when the scripting bridge started, else why it did not. The templates'
// saved settings and accounts of an earlier case are gone.
inline std::string StartTemplateUploads() {
  MakeFolderPath(GetDiskCacheFolder());
  SKLibUtils::SetDiskCachePath(GetDiskCacheFolder());
  std::error_code ignored;
  for (const char* saved : {"upload-accounts", kUploadTemplatesFolder})
    std::filesystem::remove_all(GetPreferencesFolder() + saved, ignored);
  const std::string error = RubyBridge::StartAndVerify();
  if (!error.empty()) return error;
  sktest::UseVariablesEngine();
  sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
  CCachedImageSetServices(&GetIngestCopyServices());
  InstallScriptedDialogs();
  InstallTemplateUploadWindows();
  return "";
}

// Ends the case's queues; the interpreter stays for the next case.
inline void StopTemplateUploads() {
  GetShellServices().TerminateAllTransferQueues();
  PumpEvents(50);
}

}  // namespace sktest
