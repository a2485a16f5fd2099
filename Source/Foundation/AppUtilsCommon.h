// Application-state flags and small shared services of the portable code. The
// flags are single words set on the main thread and read from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/AppHandles.h"

namespace AppUtils {

// Stores the starting-up flag and records the calling thread as the main thread.
// `main` calls SetStartingUp(true) first thing. (The thread that runs static
// initialisation is recorded before that, so a box asked for even earlier on the
// main thread is still shown at once.)
void SetStartingUp(bool startingUp);
bool IsStartingUp();

// The recorded main thread (GetCurrentThreadID form).
uint64_t GetMainThreadID();
bool IsMainThread();

void SetApplicationTerminated(bool terminated);
bool IsApplicationTerminated();

// Set when the program itself asks to quit; never cleared.
void SetQuitRequested();
bool IsQuitRequested();

// Set when the user has already said yes to quitting (a job's "quit as soon as it
// has finished"): the quit that follows does not ask whether to quit again. The
// next termination check takes it, whatever it decides.
void SetQuitConfirmed();
bool TakeQuitConfirmed();

// The owner of progress and worker windows: always none here.
WindowHandle* GetMainFrameWindow();

// The per-user preferences folder, absolute, ending in "/" (see
// GetPreferencesFolder in AppFolders.h).
std::string GetPreferencesFolderPath();

// Empties `out` and fills it with the pieces of `text` between tabs: leading tabs
// give nothing, a trailing tab no empty last piece, an empty piece between two tabs
// later in the text stays.
void SplitOnTabs(const std::string& text, std::vector<std::string>& out);

// Held while a temporary file is renamed into place and by the folder rescan, so
// that a rescan never sees a file half-renamed.
std::recursive_mutex& GetRenameLock();

}  // namespace AppUtils
