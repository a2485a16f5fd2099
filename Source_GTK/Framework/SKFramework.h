// Start-up of the native layer. Main thread only.
#pragma once

// Prefers the X11 backend (GTK 3 cannot place windows on Wayland), opens the
// display and installs the framework as the foundation's message-box and modal
// services. False when no display can be opened.
bool SKFrameworkInit(int* argc, char*** argv);

// Makes the foundation's AfxMessageBox, modal-dialog and run-loop queries use this
// framework (AppUtils::MessageBoxFromAnyThread, AppUtils::RunModalDialog,
// AppUtils::IsModalRunLoop, AppUtils::IsEventTrackingRunLoop).
void SKInstallFrameworkSeams();
