// The preview container's logic: two previews, A and B, in one of three layouts
// (0 one photo, 1 two photos top and bottom, 2 side by side; 1000 while the window
// is closed), which of them is the selected (primary) one, the memory that brings
// B's photo into A for one photo and back, scrolling in step, and the window title.
// The native container lays the panes out where the model says. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Cache/SKCacheDocuments.h"

class CSKDoc;

inline constexpr uint32_t kPreviewNoCell = 0xFFFFFFFF;

// One large preview as the container drives it.
class PreviewPane {
 public:
  virtual ~PreviewPane() = default;
  virtual void SetContactSheetViewAndDocument(ContactSheetViewRef sheet, CSKDoc* document) = 0;
  virtual void SetPreviewItem(uint32_t cell) = 0;
  virtual uint32_t PreviewItem() const = 0;
  // Takes the keyboard focus (and then reports itself selected).
  virtual void SetFocus() = 0;
  virtual void SetDrawSelectionFrame(bool on) = 0;
  virtual void ItemChanged() = 0;
  virtual void ZoomChanged() = 0;
  virtual std::string StatusMessage() = 0;
  // True when scrolling by delta[0] (dx) or delta[1] (dy) would pass the limit; the
  // delta is then replaced by the correction that stops at the limit.
  virtual bool WouldClipDeltaH(int32_t delta[2]) = 0;
  virtual bool WouldClipDeltaV(int32_t delta[2]) = 0;
  virtual void SynchScrollByDelta(const int32_t delta[2]) = 0;
  virtual void SetViewName(const std::string& name) = 0;
  virtual void PriorityItems(std::vector<DocumentItem>& items) = 0;
  virtual void WindowWillClose() = 0;
  // The size the cache renders a cell at for this pane, and its screen's profile.
  virtual int32_t ScaleSizeForCell(uint32_t /*cell*/) { return 0; }
  virtual uint32_t ProfileID() { return 0; }
};

// What the container needs of the native view and the window around it.
class PreviewContainerHost {
 public:
  virtual ~PreviewContainerHost() = default;
  // y-down frame of a pane; hidden panes keep their frame.
  virtual void LayoutPane(PreviewPane& pane, double x, double y, double w, double h, bool visible) = 0;
  virtual void GetBounds(double* x, double* y, double* w, double* h) = 0;
  virtual std::string WindowTitle() = 0;
  virtual void SetWindowTitle(const std::string& title) = 0;
  // The current filmstrip's status text, "" when none.
  virtual std::string FilmstripStatusMessage() { return ""; }
  // The side panels follow this cell.
  virtual void PostPreviewCellSelected(uint32_t /*cell*/) {}
  // Both filmstrips mark the cell without announcing it.
  virtual void TellOthersAboutSelectedCell(uint32_t /*cell*/) {}
};

class PreviewContainerModel {
 public:
  PreviewContainerModel(PreviewPane& a, PreviewPane& b, PreviewContainerHost& host) : m_a(a), m_b(b), m_host(host) {}

  void SetDocumentAndContactSheet(CSKDoc* document, ContactSheetViewRef sheet);
  void WindowWillClose();
  void SetPreviewMode(uint32_t mode);
  uint32_t PreviewMode() const { return m_mode; }
  void AdjustSubviews();

  PreviewPane& SelectedPreview() { return (m_mode == 0 || m_lastSelected == 1) ? m_a : m_b; }
  PreviewPane* SecondaryPreview();
  uint32_t PreviewItem() { return SelectedPreview().PreviewItem(); }
  uint32_t SecondaryPreviewItem();
  void SetPreviewItem(uint32_t cell);
  void SetFocusToPrimaryPreview() { SelectedPreview().SetFocus(); }
  // A pane became first responder or was made to show a cell.
  void SetSelectedPreview(PreviewPane& pane, uint32_t cell, bool tellGalleries);
  void ToggleSelectedPreview();
  void MirrorSelectedPreviewIntoSecondaryPreview();
  void SynchScrollByDelta(const int32_t delta[2]);
  void InvalidatePreviews();
  void UpdateStatusMessage();
  void PriorityItems(std::vector<DocumentItem>& items);
  // A filmstrip picked a photo of `document`; another document's pick is ignored.
  void HandleSelectPreviewItem(CSKDoc* document, uint32_t cell);
  void ZoomChanged();

  CSKDoc* Document() const { return m_document; }
  ContactSheetViewRef ContactSheet() const { return m_sheet; }
  uint32_t LastSelected() const { return m_lastSelected; }
  bool MoveRemembered() const { return m_modeChangedFromPreviewBtoPreviewA; }

 private:
  PreviewPane& m_a;
  PreviewPane& m_b;
  PreviewContainerHost& m_host;
  uint32_t m_mode = 0;
  uint32_t m_lastSelected = 1;
  CSKDoc* m_document = nullptr;
  ContactSheetViewRef m_sheet = nullptr;
  bool m_bound = false;
  bool m_modeChangedFromPreviewBtoPreviewA = false;
  uint32_t m_lastA_previewItem = kPreviewNoCell;
};
