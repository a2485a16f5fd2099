// The local time zone settled once per run.
#pragma once

// Names the local time zone's file in TZ when TZ is unset, so that the C library
// reads the zone once per run: unset, it looks at /etc/localtime again at every
// local-time conversion (one question to the disk each). A TZ the user set stays.
// The zone is then the one at the start of the run. Call it first in main, before
// any thread starts (it changes the environment).
void SettleTimeZoneForRun();
