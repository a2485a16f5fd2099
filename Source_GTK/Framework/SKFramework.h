// Start-up of the native layer. Main thread only.
#pragma once

class AfxMessageBoxSeam;
struct ProgramServices;

// Prefers the X11 backend (GTK 3 cannot place windows on Wayland), opens the
// display and installs the framework's seams. False when no display can be opened.
bool SKFrameworkInit(int* argc, char*** argv);

// The foundation's AfxMessageBox, modal-dialog and run-loop queries over this
// framework (AppUtils::MessageBoxFromAnyThread, AppUtils::RunModalDialog,
// AppUtils::IsModalRunLoop, AppUtils::IsEventTrackingRunLoop).
AfxMessageBoxSeam& SKFrameworkMessageBox();
// Sets the members of the program services this framework answers: the message
// box and the native application services. Only once the display is open.
void SKFrameworkProgramServices(ProgramServices& services);

// The framework's process-wide seams (progress window, panels, window positions)
// and the following of the keyboard's modifier state.
void SKInstallFrameworkSeams();
