// Gives the edit controls the code table, its delimiter, the autocomplete switch,
// the global word list and the typing trackers' completion lists. Main thread
// only; call once at start-up.
#pragma once

void InstallEditServices();
