// The program entry of the application shell. Main thread.
#pragma once

// Runs the program on the folders and files given as arguments (they stand in for
// the system's open-file events) and answers the exit status: 0 after a normal
// shut-down, 1 when no display could be opened. With SKARDA_QUIT_AFTER_LAUNCH=1 in
// the environment the program closes without questions once the launch is done (tests).
int SkardaShellMain(int argc, char** argv);
