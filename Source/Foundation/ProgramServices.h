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
// The window layer's dialogs that lower floors open.
struct IPTCDialogWindowServices;  // IPTCDialogs/IPTCDialogWindowHook.h
struct PrintPageSetupServices;    // Source_GTK/Print/PrintPageSetup.h
struct QWWriteInServices;         // NewsAgency/QWCustomData.h
struct WatermarkDialogServices;   // Source_GTK/Framework/WatermarkDialogSeam.h
// The navigator, the favourites, the IPTC pick lists, the context menus, the settings archive.
class MultiFolderFavoritesSeam;     // Document/MultiFolderFavorites.h
class NavigatorCopySelectionSeam;   // Browser/NavigatorFavoritesCommonCore.h
class NavigatorPaneServices;        // Source_GTK/Browser/FileSysNavigatorViewDataSource.h
struct IPTCPickListDialogServices;  // IPTCDialogs/IPTCPickListCommands.h
struct ContactSheetContextMenuServices;  // Source_GTK/Browser/CContactSheetView.h
struct SettingsTransferServices;    // Settings/SettingsTransfer.h
// The progress window, the application shell, the timer's hooks and the snapshot menus.
class AppShellSeam;          // Foundation/AppUtils.h
class CProgressInfo;         // Foundation/CProgressInfo.h
class SKTimerHooksSeam;      // Foundation/AppServiceSeams.h
class SnapshotMenuServices;  // Source_GTK/Framework/CSnapshotMenuButton.h
// What the settings storage pushes to the image library and asks of the variables engine.
struct PreferencesModuleServices;    // Settings/PreferencesSeams.h
struct PreferencesSequenceServices;  // Settings/PreferencesGroupSeams.h
// How long a call to the desktop's keyring waits.
struct KeyringWaits;  // Foundation/DesktopKeyring.h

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
  // The window layer's dialogs that lower floors open.
  // IPTC Info and the Stationery Pad (Source_GTK/IPTCDialogs/IPTCDialogWindows.h).
  const IPTCDialogWindowServices* iptcDialogWindows = nullptr;
  // The shell's shared page setup (Source_GTK/Shell/SharedPageSetup.h).
  const PrintPageSetupServices* printPageSetup = nullptr;
  // The question about a write-in the agency's data already holds
  // (Source_GTK/NewsAgency/QWCustomWindows.h).
  const QWWriteInServices* writeIns = nullptr;
  // The watermark settings dialog (Source_GTK/BatchTools/WatermarkingDialog.h).
  const WatermarkDialogServices* watermarkDialog = nullptr;
  // The navigator, the favourites, the IPTC pick lists, the context menus, the settings archive.
  // The favourites model as documents ask it (FavoritesViewData::DocumentsSeam()).
  MultiFolderFavoritesSeam* multiFolderFavorites = nullptr;
  // The grid and the Copy job that a drop on a navigator folder copies through
  // (Source_GTK/Output/PhotoOutputInstall.h has the program's).
  NavigatorCopySelectionSeam* navigatorCopySelection = nullptr;
  // The dialogs the navigator and favourites panes open (the search panel's:
  // Source_GTK/Search/SearchPanelController.h).
  NavigatorPaneServices* navigatorPanes = nullptr;
  // The pick-list editor and the keywords dialogs the fields' pop-ups open (the
  // windows' own are in Source_GTK/IPTCDialogs/PickListEditorInstall.h and
  // Source_GTK/Keywords/StructuredKeywordsWindow.h).
  const IPTCPickListDialogServices* iptcPickListDialogs = nullptr;
  // What the grid's and the preview's context menus offer: the user's editors and
  // droplets, the disc burner (the shell's, with PhotoOutputInstall.h's burner part).
  const ContactSheetContextMenuServices* contactSheetMenus = nullptr;
  // The pick lists, layouts, vocabulary and templates the settings archive carries
  // (Source_GTK/Preferences/SettingsTransferModules.h has the program's).
  const SettingsTransferServices* settingsTransfer = nullptr;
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
  // -- What the settings storage pushes to the image library and asks of the variables engine.
  // The image library's and the metadata module's settings copies, the movie test
  // and the quick stationery pad (KIV/KIVPrefsFromPreferences.h has the program's).
  const PreferencesModuleServices* preferencesModules = nullptr;
  // The global sequence the quick file holds (Variables/VariablesInstall.h has the program's).
  const PreferencesSequenceServices* preferencesSequence = nullptr;
  // How long a call to the desktop's keyring waits for its answer, prompt included
  // (null: the defaults in Foundation/DesktopKeyring.h; tests shorten it). Read by the
  // calling thread when a call starts.
  const KeyringWaits* keyringWaits = nullptr;
};

// What the start-up handed over (all null before).
const ProgramServices& GetProgramServices();
// Once per executable at start-up, and back to {} on the way out.
void SetProgramServices(const ProgramServices& services);
