// Opening the display for the verbs that show windows.
#pragma once

#include "Foundation/LeakCheckScope.h"
#include "Source_GTK/Framework/SKFramework.h"

namespace sktool {

// The toolkit's start-up (the accessibility bridge's bus connection among it)
// keeps what it allocates until exit: a sanitizer build does not report it.
inline bool InitDisplay() {
  sk_leakcheck::IgnoredAllocations startup;
  return SKFrameworkInit(nullptr, nullptr);
}

}  // namespace sktool
