#include "Source_GTK/Shell/SkardaShell.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AppDialogs/UpdateCheck.h"
#include "Document/DocumentRunServices.h"
#include "Foundation/AppUtils.h"
#include "Foundation/ProgramServices.h"
// The navigator, the favourites, the IPTC pick lists, the context menus, the settings archive.
#include "Browser/FavoritesViewData.h"
#include "Source_GTK/Output/PhotoOutputInstall.h"
#include "Source_GTK/Search/SearchPanelController.h"
#include "IPTCDialogs/IPTCPickListCommands.h"
#include "Source_GTK/IPTCDialogs/PickListEditorInstall.h"
#include "Source_GTK/Keywords/StructuredKeywordsWindow.h"
#include "Source_GTK/Preferences/SettingsTransferModules.h"
#include "Foundation/SKLog.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Source_GTK/BatchTools/WatermarkingDialog.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindows.h"
#include "Source_GTK/NewsAgency/QWCustomWindows.h"
#include "Source_GTK/Shell/SharedPageSetup.h"
#include "Source_GTK/Framework/CProgressDialog.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Framework/SKFramework.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Preview/MoviePlayer.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Source_GTK/Shell/ProgramSheetCommands.h"
#include "Source_GTK/Shell/ShellBrowserAdapter.h"
#include "Source_GTK/Shell/SingleInstance.h"
#include "Source_GTK/Shell/VORIzu.h"
#include "Variables/ExpandVariables.h"
// What the settings storage pushes to the image library and asks of the variables engine.
#include "KIV/KIVPrefsFromPreferences.h"
#include "Variables/VariablesInstall.h"

namespace {
std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char* cwd = g_get_current_dir();
  std::string full = std::string(cwd) + "/" + path;
  g_free(cwd);
  return full;
}
// A path or file URI as the desktop gives it; "" for a URI without a local path.
std::string CommandLinePath(const char* argument) {
  GFile* file = g_file_new_for_commandline_arg(argument);
  char* path = g_file_get_path(file);
  std::string result = path ? path : "";
  g_free(path);
  g_object_unref(file);
  return result;
}

constexpr char kAnotherInstanceMessage[] =
    "Another instance of Skarda is already running.  This instance will now terminate.  Please quit the other "
    "instance of Skarda and launch this one again.";

}  // namespace

int SkardaShellMain(int argc, char** argv) {
  AppUtils::SetStartingUp(true);
  // Texts follow the user's language, numbers in written files the C locale.
  setlocale(LC_ALL, "");
  setlocale(LC_NUMERIC, "C");
  gtk_disable_setlocale();
  if (!SKFrameworkInit(&argc, &argv)) {
    fprintf(stderr, "Skarda: cannot open the display\n");
    return 1;
  }
  // The camera-card handler's desktop entry starts "skarda --camera-card URI...".
  const bool cameraCard = argc > 1 && strcmp(argv[1], "--camera-card") == 0;
  std::vector<std::string> paths;
  for (int i = cameraCard ? 2 : 1; i < argc; ++i)
    paths.push_back(cameraCard ? CommandLinePath(argv[i]) : Absolute(argv[i]));
  const char* quit = getenv("SKARDA_QUIT_AFTER_LAUNCH");
  bool quitAfterLaunch = quit && strcmp(quit, "1") == 0;

  // Before anything of the program starts: a second program must neither load nor
  // save the settings, sequences or caches that the running one holds.
  SKLogIf(SKDebug::STARTUP_LOGGING, "doStartup Checking for another instance running");
  switch (SingleInstance::Claim(paths, cameraCard)) {
    case SingleInstance::Outcome::kHandedOver:
      return 0;
    case SingleInstance::Outcome::kAnotherRunning:
      AfxMessageBox(kAnotherInstanceMessage, MB_OK);
      return 1;
    case SingleInstance::Outcome::kFirst:
      break;
  }

  // The program's services, wired here once for the whole run.
  ContactSheetCommandServices sheetCommands(ProgramSheetCommandRunners());
  DocumentRunServices documents;
  ProgramServices program;
  program.sheetCommands = &sheetCommands;
  program.documents = &documents;
  program.iptcFieldSets = &IPTCFieldSetFiles();
  program.variables = &VariablesEngine();
  // The window layer's dialogs that lower floors open.
  program.iptcDialogWindows = &IPTCDialogGtkWindows();
  program.printPageSetup = &SharedPageSetupServices();
  program.writeIns = &QWWriteInWindows();
  program.watermarkDialog = &WatermarkingDialogServices();
  // The navigator, the favourites, the IPTC pick lists, the context menus, the settings archive.
  program.multiFolderFavorites = &FavoritesViewData::DocumentsSeam();
  program.navigatorCopySelection = &PhotoDropCopySeam();
  program.navigatorPanes = &SearchPanelPaneServices();
  IPTCPickListDialogServices pickListDialogs = IPTCListEditorDialogs();
  pickListDialogs.runStructuredKeywords = &RunStructuredKeywordsOverField;
  program.iptcPickListDialogs = &pickListDialogs;
  // The grid's and the preview's context menus list the user's editors and droplets
  // (the application's, made below) and offer the disc burner.
  VORIzu* menusApplication = nullptr;
  ContactSheetContextMenuServices sheetMenus;
  sheetMenus.buildOpenWithMenu = [&menusApplication](std::function<void(int)> action) {
    return menusApplication ? menusApplication->BuildOpenWithContextMenu(std::move(action)) : nullptr;
  };
  sheetMenus.buildDropletsMenu = [&menusApplication](std::function<void(const std::string&)> action) {
    return menusApplication ? menusApplication->BuildDropletsContextMenu(std::move(action)) : nullptr;
  };
  AddDiscBurnerMenus(sheetMenus);
  program.contactSheetMenus = &sheetMenus;
  program.settingsTransfer = &SettingsTransferModules();
  // What the settings storage pushes to the image library and asks of the variables engine.
  program.preferencesModules = &KIVPreferencesServices();
  program.preferencesSequence = &VariablesPreferencesSequence();
  // The window framework's message box and native application services.
  SKFrameworkProgramServices(program);
  SetProgramServices(program);

  CSKDocumentController controller(&ShellBrowserAdapterSeam());
  if (cameraCard) controller.SetCameraCardLaunch(paths);
  VORIzu application(controller);
  // The progress window, the shell and the timer's hooks, once the application exists.
  program.progressDialog = CProgressDialog::Runner();
  program.shell = &application.ShellSeam();
  program.timerHooks = &UpdateCheck::ApplicationTimerHooks();
  SetProgramServices(program);
  InstallShellBrowserAdapter();
  menusApplication = &application;
  InstallPreviewWindow();
  MoviePlayer::PrepareInBackground();
  const int status = application.Run(cameraCard ? std::vector<std::string>() : paths, quitAfterLaunch);
  menusApplication = nullptr;
  UninstallShellBrowserAdapter();
  SingleInstance::Release();
  SetProgramServices({});
  return status;
}
