#include "Source_GTK/Shell/SkardaShell.h"

#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/AppUtils.h"
#include "Source_GTK/Framework/SKFramework.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Shell/ShellBrowserAdapter.h"
#include "Source_GTK/Shell/VORIzu.h"

namespace {
std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char* cwd = g_get_current_dir();
  std::string full = std::string(cwd) + "/" + path;
  g_free(cwd);
  return full;
}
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
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) paths.push_back(Absolute(argv[i]));
  const char* quit = getenv("SKARDA_QUIT_AFTER_LAUNCH");
  bool quitAfterLaunch = quit && strcmp(quit, "1") == 0;

  CSKDocumentController controller;
  VORIzu application(controller);
  InstallShellBrowserAdapter();
  const int status = application.Run(paths, quitAfterLaunch);
  UninstallShellBrowserAdapter();
  return status;
}
