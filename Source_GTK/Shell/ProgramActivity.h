// Whether the program holds the keyboard focus (one of its top-level windows is
// active), told to a callback when that changes. Going from one of the program's
// windows to another passes through a moment where none is active, so a change
// counts only once it has held for kSettleMs. The program counts as active when the
// watch starts. One watch at a time; main thread only.
#pragma once

#include <functional>

class ProgramActivityWatch {
 public:
  // `changed` gets true when the program became active again, false when it lost
  // the focus to another program.
  explicit ProgramActivityWatch(std::function<void(bool active)> changed);
  ~ProgramActivityWatch();
  ProgramActivityWatch(const ProgramActivityWatch&) = delete;
  ProgramActivityWatch& operator=(const ProgramActivityWatch&) = delete;

  bool IsActive() const { return m_active; }
  // Whether a top-level window of the program (not a menu or tooltip) is active now.
  static bool AnyWindowActive();

  static constexpr unsigned kSettleMs = 200;

 private:
  void QueueCheck();
  void Check();
  static void OnActiveChanged();
  static int OnAnyMap(void* hint, unsigned count, const void* params, void* data);
  static void Watch(void* window);

  std::function<void(bool)> m_changed;
  bool m_active = true;
  unsigned long m_mapHook = 0;
  unsigned m_checkSource = 0;
};
