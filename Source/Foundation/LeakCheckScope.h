// Sanitizer builds: what is allocated on this thread while an IgnoredAllocations
// lives is left out of the leak report (for library start-up that keeps its
// allocations until exit). Nothing in other builds.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __lsan_disable();
extern "C" void __lsan_enable();
#endif

namespace sk_leakcheck {

struct IgnoredAllocations {
#if defined(__SANITIZE_ADDRESS__)
  IgnoredAllocations() { __lsan_disable(); }
  ~IgnoredAllocations() { __lsan_enable(); }
#else
  // The deleted copy below would otherwise take away the default constructor.
  IgnoredAllocations() = default;
#endif
  IgnoredAllocations(const IgnoredAllocations&) = delete;
  IgnoredAllocations& operator=(const IgnoredAllocations&) = delete;
};

}  // namespace sk_leakcheck
