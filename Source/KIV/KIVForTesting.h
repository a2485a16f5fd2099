// For tests that run many cases in one process.
#pragma once

// No profile digest callback, as before the program installs one.
void KIVResetProfileDigestCallbackForTesting();
