// The one preview window of the program: loaded from PreviewWindow.ui once and kept
// for the program's life (frame saved as "PreviewWindow"); a contact sheet opens it
// at a photo, it binds to that sheet, follows its sorting and selection and closes
// with it. Main thread only.
#pragma once

#include <cstdint>
#include <gtkmm/menu.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>
#include <gtkmm/toolbar.h>

#include <memory>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Preview/PreviewCommands.h"
#include "Preview/PreviewPaneLayout.h"
#include "Preview/PreviewWindowModel.h"
#include "Source_GTK/Browser/TasksView.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Preview/CPreviewContainer.h"
#include "Source_GTK/Preview/FilmstripView.h"
#include "Source_GTK/Preview/PreviewSidePanels.h"

class CPreferences;

class PreviewWindowController : public SKWindowController, public PreviewWindowHost, public OneUpPreviewWindow {
 public:
  // Created on first use.
  static PreviewWindowController& SharedPreviewWindowController();
  static bool Exists();
  // For tests: the window and all it read of the settings go, the next use makes
  // them again as the first did.
  static void DeleteShared();
  ~PreviewWindowController() override;
  // Binds the window to the sheet at the cell and shows it; answers the cell the
  // sheet records as last previewed (none: the preview sets it as it shows photos).
  static uint32_t RunPreviewWithContactSheet(ContactSheetViewRef sheet, CSKDoc* document, uint32_t cell);
  static uint32_t LastPreviewedCell() { return kPreviewNoCell; }
  // The settings copy of the window's layout keys, the side panels' and the
  // browser window's, registered with the settings conversion.
  static void ImportExportPreferences(CPreferences* from, CPreferences* to);

  PreviewWindowModel& Model() { return *m_model; }
  CPreviewContainer& Container() { return m_container; }
  CGalleryView& SelectedGalleryView() { return *m_selectedStrip; }
  CGalleryView& AllGalleryView() { return *m_allStrip; }
  GalleryBox& GalleryTabsBox() { return m_galleryBox; }
  PreviewControlsScroller& ControlsScroller() { return m_controlsScroller; }
  CPreviewControlsView& Controls() { return *m_controls; }
  // The background-task pane under the side panels.
  TasksTabBox& TasksPane() { return m_tasksPane; }

  // ---- PreviewWindowHost ----
  void CloseWindow() override;
  bool IsKeyWindow() override;
  void PreviewIsClosing(ContactSheetViewRef sheet) override;
  void ShowTab(int tab) override;

  bool WindowShouldClose() override;

  // ---- OneUpPreviewWindow ----
  PreviewZoomState ZoomState() override { return m_controls->ZoomState(); }
  CropSettings CropParameters() override { return m_controls->GetCropParameters(); }
  void SetCropParameters(const CropSettings& settings) override { m_controls->SetCropParameters(settings); }
  void OpenCropSettings() override { m_controls->CropSettingsButtonClicked(); }
  void ToggleZoomCheckbox() override;
  void IncreaseZoom() override;
  void DecreaseZoom() override;
  void AdjustZoomTo(double factor) override;
  bool CanSelectNext() override;
  bool CanSelectPrevious() override;
  void NextPhoto() override;
  void PreviousPhoto() override;
  void PerformClose() override { m_model->PerformClose(); }
  void SetModalToolMode(bool on) override;
  bool SheetIsBusy() override;
  bool IsKey() override { return IsKeyWindow(); }
  void UpdatePreviewControls() override;
  void DeletePreviewPhoto(COneUpPreview& view, bool ask) override;
  void RunIPTCInfo(COneUpPreview& view) override;

  // The window's commands as the toolbar, the keys and the menus run them.
  void RunCommand(PreviewCommand command, int argument = 0);
  PreviewCommandState CommandState();
  bool InToolMode() const { return m_toolbarDisabled; }
  Gtk::Toolbar* Toolbar() { return m_toolbar; }
  // The toolbar item of an identifier, null when it is not on the toolbar.
  Gtk::ToolItem* ToolbarItem(const std::string& identifier);
  // Enables the toolbar's items as the window's state allows (the application timer
  // runs it too).
  void ValidateToolbar();
  // The toolbar's item list and its customisation menu (a right click on the toolbar).
  std::vector<std::string> ToolbarIdentifiers();
  void SetToolbarIdentifiers(const std::vector<std::string>& ids);
  Gtk::Menu* BuildToolbarMenu();
  // The menu bar's commands while the window is key: the one-up view, then the
  // window. False when neither takes the command (or it is disabled).
  bool ValidateMenuAction(const std::string& action, bool* checked);
  bool PerformMenuAction(const std::string& action);
  PreviewPaneLayout& Panes() { return m_panes; }
  COneUpPreview& PrimaryView();

 private:
  bool OnKeyPress(GdkEventKey* event);
  void SetupToolbar();
  void FillToolbar(std::vector<std::string> ids);
  void AddMenuBar();
  // Takes the event (a copy, or null).
  void ShowToolbarMenu(GdkEvent* event);
  void RestoreSplitters();
  void ApplyPanes();
  // Lays the strip beside or under the previews, with its tabs.
  void OrientStripSplit(bool beside);
  void StorePanes();
  void SetPreviewMode(uint32_t mode);
  PreviewWindowController();
  void AwakeFromNib();

  CPreviewContainer m_container;
  std::unique_ptr<PreviewWindowModel> m_model;
  std::unique_ptr<CGalleryView> m_selectedStrip, m_allStrip;
  std::unique_ptr<CPreviewControlsView> m_controls;
  TasksTabBox m_tasksPane;
  Gtk::Notebook* m_galleryTabs = nullptr;
  // Holds the strip's tabs in the split view, over the panel colour.
  GalleryBox m_galleryBox;
  // Scrolls the side panels, at the column's right edge while they do not fit.
  PreviewControlsScroller m_controlsScroller;
  bool m_showingTab = false;
  bool m_frameRestored = false;
  bool m_toolbarDisabled = false;
  Gtk::Toolbar* m_toolbar = nullptr;
  std::vector<std::pair<std::string, Gtk::ToolItem*>> m_toolItems;
  sigc::connection m_validateTimer;
  // Outlive no window: ended with the controller.
  sigc::connection m_applyPanesIdle, m_monitorsChanged;
  std::unique_ptr<Gtk::Menu> m_toolbarMenu;
  PreviewPaneLayout m_panes;
  Gtk::Paned* m_viewsControls = nullptr;
  Gtk::Paned* m_viewsGallery = nullptr;
  Gtk::Paned* m_controlsTasks = nullptr;
  bool m_applyingPanes = false;
  int m_appliedSize[2] = {0, 0};
  guint m_lastPressedKey = 0;
};

// Registers the window's settings transfer. The start-up hands
// RunPreviewWithContactSheet to the grid's command services, so Space and the other
// preview commands of the contact sheet open this window.
void InstallPreviewWindow();
