// What the image library calls of the format modules. The modules sit above the
// library (they use its scaling, colour and preference code), so the library reaches
// them only through this table: the registration functions of the module table and
// the movie library's start and stop. Everything else of a module the library reaches
// through the module's own procedures (KIVPluginProcs), and the library's write side
// sits beside the modules, calling them directly. KIVRegisterFormatModules
// (KIV/Formats/KIVFormatModules.h) fills the table once at a program's start, before
// KIVInit; read by any thread afterwards. Until then the movie entries do nothing and
// KIVInit refuses to start.
#pragma once

#include "Records/KIVPlugin.h"

struct KIVFormatCalls {
  // The modules' registration functions, in registration order.
  const KIVPluginRegisterFn* registration = nullptr;
  int registrationCount = 0;
  // The movie library's deferred start and its shutdown.
  void (*deferMovieStartup)() = nullptr;
  int (*shutdownMovies)() = nullptr;
};

// Sets the table; entries left null answer as before registration.
void KIVSetFormatCalls(const KIVFormatCalls& calls);
// The table: never a null entry but `registration`.
const KIVFormatCalls& KIVFormats();
