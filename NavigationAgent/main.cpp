// SKNavigationAgent: shows one open, save or choose panel as its switches ask and
// prints "CHOSEN:<path>" per chosen path, "CANCEL", or "ERROR" without switches.
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>

#include "SKNavigationAgent.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("ERROR\n", stdout);
    return 0;
  }
  const SKNavigationAgent::Mode mode = SKNavigationAgent::ModeForSwitch(argv[1]);
  if (mode == SKNavigationAgent::Mode::None) return 0;
  const SKNavigationLaunchSettings settings = SKNavigationAgent::ScanArguments(argc, argv);

  // The toolkit sees none of our arguments: a title or path could otherwise be
  // taken for one of its own options.
  int toolkitArgc = 1;
  char* toolkitArgvStorage[] = {argv[0], nullptr};
  char** toolkitArgv = toolkitArgvStorage;
  gdk_set_allowed_backends("x11,*");
  if (!gtk_init_check(&toolkitArgc, &toolkitArgv)) {
    std::fprintf(stderr, "SKNavigationAgent: cannot open the display\n");
    return 1;
  }
  Gtk::Main::init_gtkmm_internals();

  SKNavigationAgent agent;
  agent.Run(mode, settings);
  std::fflush(stdout);
  return 0;
}
