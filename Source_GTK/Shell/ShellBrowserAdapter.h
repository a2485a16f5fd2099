// Joins the application shell and the browser windows: the shell's browser seam,
// the windows' services (menu bar, cursor mode, About, quitting) and the tab
// controller's new-document request. Main thread only.
#pragma once

// Installs the adapter once the application object exists; call before the launch.
void InstallShellBrowserAdapter();
// Restores the null seams (at shut-down, after every window closed).
void UninstallShellBrowserAdapter();
