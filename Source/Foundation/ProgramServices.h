// The services of one executable that point upward from where they are used: the
// executable's start-up builds them once and hands them over here, so the program is
// wired in one place (tests hand over their own). Each member is an interface
// declared in the folder that uses it; null means the executable has none, and the
// user of the member then falls back to its logging default. Main thread only.
#pragma once

class ContactSheetCommandServices;  // Browser/ContactSheetCommandServices.h
class SKDocumentSeam;               // Foundation/AppServiceSeams.h
struct IPTCFieldSetServices;        // Settings/IPTCFieldSetServices.h
struct VariablesServices;           // Metadata/VariablesSeams.h
// The progress window, the application shell, the timer's hooks and the snapshot menus.
class AppShellSeam;          // Foundation/AppUtils.h
class CProgressInfo;         // Foundation/CProgressInfo.h
class SKTimerHooksSeam;      // Foundation/AppServiceSeams.h
class SnapshotMenuServices;  // Source_GTK/Framework/CSnapshotMenuButton.h

struct ProgramServices {
  // The commands the contact-sheet grid and the preview start on photos.
  ContactSheetCommandServices* sheetCommands = nullptr;
  // What background runs and the settings refresh ask of the open documents
  // (SKSeams::Documents answers it; Document/DocumentRunServices.h is the program's).
  SKDocumentSeam* documents = nullptr;
  // How the preferences load and save the IPTC dialogs' field sets
  // (IPTCDialogs/IPTCFieldSets.h has the program's).
  const IPTCFieldSetServices* iptcFieldSets = nullptr;
  // The {variable} engine as the metadata code asks it (Variables/ExpandVariables.h
  // has the program's).
  const VariablesServices* variables = nullptr;
  // The window framework's modal alert, modal loop and run-loop queries
  // (Foundation/AfxMessageBoxSeam.h), and its half of the application services:
  // sound, the keys held, the application chooser (AppNativeSeam, Foundation/AppUtils.h).
  // Null: the null ones, which log and show nothing.
  class AfxMessageBoxSeam* messageBox = nullptr;
  class AppNativeSeam* native = nullptr;
  // -- The progress window, the application shell, the timer's hooks, the snapshot menus.
  // The window a background run runs behind modally, answering the run's result code:
  // a ProgressDialogRunner (null: the window-less poll; Source_GTK/Framework/
  // CProgressDialog.h has the program's).
  int (*progressDialog)(CProgressInfo* info, bool navAgent) = nullptr;
  // What the application services ask of the shell (null: "nothing open"; the
  // application object VORIzu has the program's).
  AppShellSeam* shell = nullptr;
  // The application timer's settings commit and update-check report (null: none;
  // AppDialogs/UpdateCheck.h has the program's).
  SKTimerHooksSeam* timerHooks = nullptr;
  // The snapshot menus' name dialog, alert and reveal (null: the real ones).
  SnapshotMenuServices* snapshotMenus = nullptr;
};

// What the start-up handed over (all null before).
const ProgramServices& GetProgramServices();
// Once per executable at start-up, and back to {} on the way out.
void SetProgramServices(const ProgramServices& services);
