// Joins the application shell and the browser windows: the shell's browser seam,
// the windows' services (menu bar, cursor mode, About, quitting) and the tab
// controller's new-document request. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ShellBrowserSeam;

// The browser windows as the shell sees them, for the document controller's
// construction (one for the process).
ShellBrowserSeam& ShellBrowserAdapterSeam();
// Installs the windows' services once the application object exists; call before the launch.
void InstallShellBrowserAdapter();
// Restores the null seams (at shut-down, after every window closed).
void UninstallShellBrowserAdapter();
// A search's results into the front contact sheet, or into a new one when asked
// or when no sheet is open.
void OpenSearchQueryInDocument(const std::string& query, const std::vector<std::string>* folders,
                               const std::string& name, uint32_t nodeID, bool inNewDocument);
