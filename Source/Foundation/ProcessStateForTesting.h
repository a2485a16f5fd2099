// Resets of the foundation's process-wide state, for tests that run many cases in
// one process. Each puts its state back as a fresh run finds it; none is safe
// while another thread logs, reads files or queries switches.
#pragma once

// The debug switches are read again at the next query.
void SKResetDebugSwitchesForTesting();

// The main log forgets its banner, its cut and any lines held for its folder.
void SKResetMainLoggerForTesting();

// The process-wide read-cache totals go back to zero.
void VTFileResetTotalStatisticsForTesting();
