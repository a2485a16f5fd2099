// Skarda: the program hands over to the application shell at once.
#include "KIV/Formats/KIVFormatModules.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Shell/SkardaShell.h"

// In sanitizer builds: the scripting bridge's interpreter frees the signal stacks
// of its threads without putting the sanitizer's back (which it would then fail to
// unmap), and keeps its objects in mappings the leak checker does not scan.
extern "C" __attribute__((weak, used)) const char* __asan_default_options() { return "use_sigaltstack=0"; }
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() { return "leak:libruby-3.1.so\n"; }

int main(int argc, char** argv) {
  // The image library reaches the format modules through what they register.
  KIVRegisterFormatModules();
  // The run's settings; it lives until exit, for the threads and objects that end
  // after main.
  SettingsStore::MakeCurrent(new SettingsStore(SettingsFile::kProgram));
  return SkardaShellMain(argc, argv);
}
