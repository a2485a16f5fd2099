// The column of five panels beside the large previews: Info (the photo's info
// text with its template's snapshots and the height buttons), Crop (the crop tool,
// copy, paste, remove, the settings summary, the Crop Settings dialog and its
// snapshots), Zoom (check box, eleven steps, scrolling in step), Histogram, and
// Highlights and Shadows. It follows the primary preview's photo, hands the
// settings to the previews and stores the panels' states when the window closes.
// Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include <cstdint>
#include <memory>

#include "Preview/CropSettings.h"
#include "Preview/PreviewSidePanelsModel.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"
#include "Source_GTK/Preview/HistogramView.h"

class CSKDoc;
class COneUpPreview;
class PreviewContainerModel;
class XMLDocument;
struct DocumentNotification;

class CPreviewControlsView : public Gtk::ScrolledWindow {
 public:
  CPreviewControlsView(PreviewContainerModel& container, COneUpPreview& a, COneUpPreview& b);
  ~CPreviewControlsView() override;

  // The window opens on the sheet's document at the cell.
  void SetDocumentAndCell(CSKDoc* document, uint32_t cell);
  void WindowWillClose();

  // ---- The photo ----
  void SetPreviewItem(uint32_t cell);
  void RefreshPreviewItem() { SetPreviewItem(m_item); }
  void AdjustControls();
  uint32_t PreviewItem() const { return m_item; }

  // ---- Crop ----
  void ToggleCropButton();
  void CropSettingsButtonClicked();
  bool LoadCropSettingsFromSnapshot(const XMLDocument& document);
  CropSettings GetCropParameters() const { return m_cropSettings; }
  void SetCropParameters(const CropSettings& settings);

  // ---- Zoom ----
  PreviewZoomState ZoomState() const { return m_zoom.State(); }
  void ToggleZoomCheckbox();
  void IncreaseZoom();
  void DecreaseZoom();
  void AdjustZoomTo(double factor);
  void ToggleSynchScrollCheckbox();

  // ---- Highlights and Shadows ----
  int HighlightsAndShadowsMode() const { return m_states.clipping; }
  void SetHighlightsAndShadowsMode(int mode);
  void ToggleBlownHighlightsRadio() { SetHighlightsAndShadowsMode(PreviewToggledClipping(m_states.clipping, 1)); }
  void ToggleLostShadowsRadio() { SetHighlightsAndShadowsMode(PreviewToggledClipping(m_states.clipping, 2)); }

  // ---- Info ----
  void IncreaseInfoClicked();
  void DecreaseInfoClicked();
  double InfoHeight() const { return m_states.infoHeight; }

  // For the window's tests.
  std::string InfoString() const;
  Gtk::TextView& InfoTextView() { return m_infoText; }
  std::string CropSummary() const { return m_cropSettingsText.get_text(); }
  CHistogramView& Histogram() { return m_histogram; }
  Gtk::Expander& Panel(PreviewPanel panel) { return m_expanders[int(panel)]; }
  Gtk::Button& CropSettingsButton() { return m_cropSettingsButton; }
  Gtk::CheckButton& SynchCheckbox() { return m_synchCheckbox; }
  Gtk::Scale& ZoomSlider() { return m_zoomSlider; }

  // Copies the panels' seven keys between two stores.
  static void ImportExportPreferences(CPreferences* from, CPreferences* to) {
    PreviewPanelStates::ImportExport(from, to);
  }

 protected:
  // The column is as wide as the window's layout makes it: the panels never hold it
  // open. They narrow with it as far as their contents can and are cut off beyond.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;

 private:
  class SnapshotHandler;
  void Build();
  void SetInfoString(const std::string& text);
  void CropButtonClicked();
  void CopyCrop();
  void PasteCrop();
  void CropSettingsChanged();
  void NotifyZoomChanged();
  void ShowZoom();
  void HighlightsAndShadowsChanged();
  void ApplyInfoHeight();
  void HandleCellUpdate(const DocumentNotification& note);
  COneUpPreview& PrimaryView();
  Gtk::Window* Window();

  PreviewContainerModel& m_container;
  COneUpPreview& m_a;
  COneUpPreview& m_b;
  CSKDoc* m_document = nullptr;
  uint32_t m_item = 0xFFFFFFFF;
  uint32_t m_itemRotation = 0xFFFFFFFF;
  int m_observer = 0;
  bool m_updating = false;
  PreviewPanelStates m_states;
  PreviewZoomControls m_zoom;
  CropSettings m_cropSettings, m_defaultCropSettings;
  std::unique_ptr<SnapshotHandler> m_snapshotHandler;
  CSnapshotMenuButton m_infoTextSnapshotMenuButton, m_cropSnapshotMenuButton;

  // The scrolled pane's document: the window's colour behind the panels.
  ArchiveScrolledContainer m_background{"WindowBackground"};
  Gtk::Box m_column;
  Gtk::Expander m_expanders[kPreviewPanelCount];
  Gtk::ScrolledWindow m_infoScroller;
  Gtk::TextView m_infoText;
  Gtk::Button m_infoSnapshotButton, m_increaseInfoButton, m_decreaseInfoButton;
  Gtk::ToggleButton m_cropButton;
  Gtk::Button m_cropCopyButton, m_cropPasteButton, m_cropRemoveButton, m_cropSettingsButton, m_cropSnapshotButton;
  Gtk::Label m_cropSettingsText;
  Gtk::CheckButton m_zoomCheckbox, m_synchCheckbox;
  Gtk::Scale m_zoomSlider;
  CHistogramView m_histogram;
  Gtk::RadioButton m_clippingRadios[3];
};
