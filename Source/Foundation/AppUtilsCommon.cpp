#include "Foundation/AppUtilsCommon.h"

#include <atomic>

#include "Foundation/AppFolders.h"
#include "Foundation/ProcessUtils.h"

namespace {
std::atomic<bool> s_startingUp{true};
std::atomic<bool> s_terminated{false};
std::atomic<bool> s_quitRequested{false};
std::atomic<bool> s_quitConfirmed{false};
// Static initialisation runs on the main thread, so the id is right even for a box
// asked for before `main` records it.
std::atomic<uint64_t> s_mainThread{GetCurrentThreadID()};
}  // namespace

namespace AppUtils {

void SetStartingUp(bool startingUp) {
  s_startingUp = startingUp;
  s_mainThread = GetCurrentThreadID();
}
bool IsStartingUp() { return s_startingUp; }

uint64_t GetMainThreadID() { return s_mainThread; }
bool IsMainThread() { return GetCurrentThreadID() == s_mainThread; }

void SetApplicationTerminated(bool terminated) { s_terminated = terminated; }
bool IsApplicationTerminated() { return s_terminated; }

void SetQuitRequested() { s_quitRequested = true; }
bool IsQuitRequested() { return s_quitRequested; }

void SetQuitConfirmed() { s_quitConfirmed = true; }
bool TakeQuitConfirmed() { return s_quitConfirmed.exchange(false); }

WindowHandle* GetMainFrameWindow() { return nullptr; }

std::string GetPreferencesFolderPath() { return GetPreferencesFolder(); }

void SplitOnTabs(const std::string& text, std::vector<std::string>& out) {
  out.clear();
  size_t start = 0;
  for (;;) {
    size_t tab = text.find('\t', start);
    if (tab == std::string::npos) break;
    // Empty pieces count only once a piece has been produced.
    if (tab > start || !out.empty()) out.push_back(text.substr(start, tab - start));
    start = tab + 1;
  }
  if (start < text.size()) out.push_back(text.substr(start));
}

std::recursive_mutex& GetRenameLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace AppUtils
