// Sanitizer builds: what the shared libraries allocate while they start up (GLib's
// first quark block, dropped when the table grows, is one) is kept out of the leak
// report. The checker stops ignoring allocations before the program's own
// constructors run. Include it from the file of a program's main() only.
//
// Allocation stacks are then taken with the fast unwinder: the slow one, needed
// to see the start-up frame through libraries without frame pointers, made every
// allocation cost a full unwind (a GTK window took seconds to open).
#pragma once

#include "Foundation/LeakCheckScope.h"

#if defined(__SANITIZE_ADDRESS__)

namespace sk_leakcheck_startup {

inline bool ignoring = false;

inline void Begin() {
  if (ignoring) return;
  ignoring = true;
  __lsan_disable();
}

inline void End() {
  if (!ignoring) return;
  ignoring = false;
  __lsan_enable();
}

// The main program's pre-initialisers run before any shared library's; its
// constructors after them all. Both run on the main thread.
namespace {
[[gnu::section(".preinit_array"), gnu::used]] void (*const begin)() = &Begin;
[[gnu::constructor(101), gnu::used]] void EndOfLibraryStartup() { End(); }
}  // namespace

}  // namespace sk_leakcheck_startup

#endif
