// The application object: runs the program (start-up, main loop, shut-down),
// turns mount events into VT_VolumeMounted / VT_VolumeUnmounted, answers the
// navigator's open requests, keeps the colour-class menus in step with the
// preferences, follows folder renames, filters key events before dispatch, holds
// the cursor mode and the quitting flag, builds the menu bar and carries its
// commands. Installs the shell's halves of AppShellSeam and CSKDocHost. Main
// thread only.
#pragma once

#include <gdk/gdk.h>
#include <gtkmm/accelgroup.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Browser/NavigatorNotifications.h"
#include "Document/VolumeNotifications.h"

class AppShellSeam;
class ProgramActivityWatch;
class CSKDocumentController;
class FileSysNode;


// The object of VT_VolumeMounted / VT_VolumeUnmounted: the volume's number for this
// run (VT_VolumeReferenceNumber) and its root path.
struct VolumeEvent {
  int16_t referenceNumber = 0;
  std::string rootPath;
};

class VORIzu {
 public:
  explicit VORIzu(CSKDocumentController& controller);
  ~VORIzu();
  VORIzu(const VORIzu&) = delete;
  VORIzu& operator=(const VORIzu&) = delete;
  static VORIzu* Shared();

  // Start-up, the paths as open-file events, the main loop, shut-down. With
  // `quitAfterLaunch` the program asks to terminate once the launch is done.
  int Run(const std::vector<std::string>& openPaths, bool quitAfterLaunch);
  // terminate: sets the quitting flag, asks the termination check, ends the loop.
  void Terminate();
  static bool IsQuitting();
  // From now on, the program coming back to the front (after another program had
  // the focus) tells the document controller, which rescans the open folders, and
  // losing the front tells it too. Run starts it; tests of the windows may.
  void WatchProgramActivity();
  void StopWatchingProgramActivity();
  // Whether the watch holds the program for the active one (false without a watch).
  bool IsProgramActive() const;

  CSKDocumentController& ApplicationDocumentController() { return m_documentController; }
  // What the application services ask of this shell, as ProgramServices::shell takes it.
  AppShellSeam& ShellSeam();

  // ---- Volumes ----
  // The number of the mount root for this run (new roots get the next number).
  int16_t VolumeReference(const std::string& rootPath);
  void PostVolumeEvent(const std::string& rootPath, bool mounted);

  // ---- Navigator requests and entry points of other subsystems ----
  void HandleNavigatorOpen(const std::string& notification, const std::string& path);
  void OpenDocumentFile(const std::string& path);
  void RescanPath(const std::string& path, bool force = false);
  bool BringForwardDocumentWindowWithPath(const std::string& path);
  bool BringForwardDocumentWindowWithDocumentID(uint64_t documentID);
  void PreferencesChanged();
  void HandleFolderRenamed(const std::string& oldPath, const std::string& newPath);

  // ---- Cursor mode: 0 selection, 1 zoom ----
  unsigned CursorType() const { return m_cursorType; }
  void SetCursorType(unsigned mode);

  // ---- Key filtering: true when the event was consumed ----
  bool FilterKeyEvent(GdkEventKey* event);

  // ---- Menus (VORIzuMenus.cpp) ----
  // A new menu bar for a window; every bar built follows validation and the
  // preferences. The accelerators live in AccelGroup(), which windows add.
  Gtk::MenuBar* BuildMainMenu();
  Glib::RefPtr<Gtk::AccelGroup> AccelGroup() { return m_accelGroup; }
  // Enables items and sets check marks (called when a menu opens).
  void ValidateMenus();
  void PanelBecameKey();
  // Ctrl+W closes the tab and Shift+Ctrl+W the window (a browser window became
  // key), or Ctrl+W closes the window (a panel became key).
  void SetCloseKeyEquivalents(bool closeTab);
  Gtk::MenuItem* GetCloseWindowMenuItem() { return m_closeWindowMenuItem; }
  Gtk::MenuItem* GetCloseTabMenuItem() { return m_closeTabMenuItem; }
  // The Open With menu (tag n for the n-th registered type, 1000 + slot for
  // custom editors); null when no application is set.
  Gtk::Menu* BuildOpenWithContextMenu(std::function<void(int tag)> action);
  void BuildDropletsMenu(Gtk::Menu& menu, std::function<void(const std::string& name)> action);
  Gtk::Menu* BuildDropletsContextMenu(std::function<void(const std::string& name)> action);
  // The droplets that a folder lists, in listing order: (title, file name).
  static std::vector<std::pair<std::string, std::string>> ListDroplets(const std::string& folder);
  // The Open With entries: (title, tag), each application once.
  static std::vector<std::pair<std::string, int>> ListOpenWithApplications();
  void RefreshDroplets();
  void ViewShowUnknownFiles();
  void ShowInfoTooltips();
  void ShowHelp();
  // Raises every shown window of the program, the active one on top.
  void BringAllToFront();
  void RunIPTCStationeryPad();
  void LaunchDownloadTeamViewer();
  // The dialogs of the Tools menu.
  void RunSetSequence();
  void RunUserClientVariables();
  void RunCodeReplacements();
  // A colour-class item shows its colour's swatch before its name.
  static void SetColorClassItemLook(Gtk::MenuItem& item, int colorClass);

 private:
  // The items of one menu bar that validation and the preferences reach.
  struct MenuSet {
    Gtk::MenuBar* bar = nullptr;
    std::vector<Gtk::MenuItem*> commands;
    Gtk::CheckMenuItem* tooltips = nullptr;
    Gtk::CheckMenuItem* unknownFiles = nullptr;
    Gtk::CheckMenuItem* cursorSelection = nullptr;
    Gtk::CheckMenuItem* cursorZoom = nullptr;
    Gtk::MenuItem* search = nullptr;
    Gtk::MenuItem* undo = nullptr;  // of the focused text
    Gtk::MenuItem* redo = nullptr;
    Gtk::MenuItem* closeWindow = nullptr;  // closeWindowMenuItem
    Gtk::MenuItem* closeTab = nullptr;     // closeTabMenuItem
    bool closeTabKeys = true;              // Ctrl+W on close-tab, else on close-window
    std::vector<Gtk::MenuItem*> selectColorClass;  // editSelectColorClassSubmenu
    std::vector<Gtk::MenuItem*> setColorClass;     // setColorClassSubmenu
    Gtk::Menu* droplets = nullptr;                 // sendToDropletSubmenu
    // Commands of the key window's contact sheet, validated by it.
    struct SheetItem {
      Gtk::MenuItem* item;
      std::string action;
    };
    std::vector<SheetItem> sheetItems;
    bool updating = false;
  };
  void InstallVolumeMonitor();
  void AddMenuItem(Gtk::Menu& menu, const char* title, std::function<void()> action, guint key = 0,
                   Gdk::ModifierType mods = Gdk::CONTROL_MASK);
  // An item that sends the action to the key window's contact sheet; a check item
  // when `checkable` (the sheet's validation sets the mark).
  Gtk::MenuItem* AddSheetItem(Gtk::Menu& menu, const char* title, const std::string& action, int tag = 0,
                              guint key = 0, Gdk::ModifierType mods = Gdk::CONTROL_MASK, bool checkable = false);

  CSKDocumentController& m_documentController;
  unsigned m_cursorType = 0;
  std::map<std::string, int16_t> m_volumeReferences;
  int16_t m_nextVolumeReference = 1;
  std::vector<int> m_observers;
  int m_nodeObserver = 0;
  GVolumeMonitor* m_volumeMonitor = nullptr;
  std::vector<unsigned long> m_volumeHandlers;
  Glib::RefPtr<Gtk::AccelGroup> m_accelGroup;
  std::vector<std::unique_ptr<MenuSet>> m_menus;
  Gtk::MenuItem* m_closeWindowMenuItem = nullptr;
  Gtk::MenuItem* m_closeTabMenuItem = nullptr;
  std::unique_ptr<class VORIzuShellSeam> m_shellSeam;
  std::unique_ptr<class VORIzuDocHost> m_docHost;
  std::unique_ptr<ProgramActivityWatch> m_activity;
  bool m_running = false;
  bool m_inTerminate = false;
};
