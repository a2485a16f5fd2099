// The one preview window of the program: loaded from PreviewWindow.ui once and kept
// for the program's life (frame saved as "PreviewWindow"); a contact sheet opens it
// at a photo, it binds to that sheet, follows its sorting and selection and closes
// with it. Main thread only.
#pragma once

#include <cstdint>
#include <gtkmm/notebook.h>

#include <memory>

#include "Browser/ContactSheetViewBridges.h"
#include "Preview/PreviewWindowModel.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Preview/CPreviewContainer.h"
#include "Source_GTK/Preview/FilmstripView.h"

class PreviewWindowController : public SKWindowController, public PreviewWindowHost {
 public:
  // Created on first use.
  static PreviewWindowController& SharedPreviewWindowController();
  static bool Exists();
  // Binds the window to the sheet at the cell and shows it; answers the cell the
  // sheet records as last previewed (none: the preview sets it as it shows photos).
  static uint32_t RunPreviewWithContactSheet(ContactSheetViewRef sheet, CSKDoc* document, uint32_t cell);
  static uint32_t LastPreviewedCell() { return kPreviewNoCell; }

  PreviewWindowModel& Model() { return *m_model; }
  CPreviewContainer& Container() { return m_container; }
  CGalleryView& SelectedGalleryView() { return *m_selectedStrip; }
  CGalleryView& AllGalleryView() { return *m_allStrip; }
  void PerformClose() { m_model->PerformClose(); }

  // ---- PreviewWindowHost ----
  void CloseWindow() override;
  bool IsKeyWindow() override;
  void PreviewIsClosing(ContactSheetViewRef sheet) override;
  void ShowTab(int tab) override;

  bool WindowShouldClose() override;

 private:
  PreviewWindowController();
  void AwakeFromNib();

  CPreviewContainer m_container;
  std::unique_ptr<PreviewWindowModel> m_model;
  std::unique_ptr<CGalleryView> m_selectedStrip, m_allStrip;
  Gtk::Notebook* m_galleryTabs = nullptr;
  bool m_showingTab = false;
  bool m_frameRestored = false;
};

// Makes Space and the other preview commands of the contact sheet open this window.
void InstallPreviewWindow();
