// The preview window's binding to one contact sheet: the signal handler that
// connects it to the sheet's five signals, its registration with the sheet's
// document as item viewer and pre-cacher, the two filmstrips' cell lists (their
// drawing comes later), the tab rule, the stored preview mode, closing with the
// sheet, and the cache's priority list. The native window owns one and forwards.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Document/CSKDoc.h"
#include "Preview/FilmstripModel.h"
#include "Preview/PreviewContainerModel.h"

class PreviewWindowModel;

// Receives the contact sheet's signals for the window; every connection goes when
// the handler does.
class ContactSheetSignalHandler : public sigslot::has_slots {
 public:
  virtual void ContactSheetWillClose() = 0;
  virtual void ContactSheetDidSort() = 0;
  virtual void ContactSheetSelectionDidChange() = 0;
  virtual void ContactSheetDocumentCellDidChange(unsigned long cell) = 0;
  virtual void ContactSheetSingleSelectionDidChange(unsigned long cell) = 0;
};

class PreviewSignalHandler : public ContactSheetSignalHandler {
 public:
  explicit PreviewSignalHandler(PreviewWindowModel* window) : m_window(window) {}
  ~PreviewSignalHandler() override;
  void ContactSheetWillClose() override;
  void ContactSheetDidSort() override;
  void ContactSheetSelectionDidChange() override;
  void ContactSheetDocumentCellDidChange(unsigned long cell) override;
  void ContactSheetSingleSelectionDidChange(unsigned long cell) override;
  void ConnectToContactSheet(ContactSheetViewRef sheet);
  void DisconnectFromContactSheet();
  ContactSheetViewRef ContactSheet() const { return m_sheet; }

 private:
  PreviewWindowModel* m_window;
  ContactSheetViewRef m_sheet = nullptr;
};

// What the model needs of the native window.
class PreviewWindowHost {
 public:
  virtual ~PreviewWindowHost() = default;
  // The platform's close: the window goes away (the model has already let go).
  virtual void CloseWindow() = 0;
  virtual bool IsKeyWindow() { return false; }
  // The bound sheet is told that the preview closes while showing it.
  virtual void PreviewIsClosing(ContactSheetViewRef /*sheet*/) {}
  // The filmstrip tab shown: 0 the selected photos, 1 all photos.
  virtual void ShowTab(int /*tab*/) {}
};

class PreviewWindowModel : public DocumentItemViewer, public DocumentItemPrecacher {
 public:
  PreviewWindowModel(PreviewWindowHost& host, PreviewPane& a, PreviewPane& b, PreviewContainerHost& containerHost);
  ~PreviewWindowModel() override;

  void SetContactSheet(ContactSheetViewRef sheet, CSKDoc* document, uint32_t initialCell);
  // Close box, Close Window, Escape, or the sheet closing.
  void PerformClose();

  void HandleContactSheetWillClose();
  void HandleContactSheetDidSort();
  void HandleContactSheetSelectionDidChange();
  void HandleContactSheetDocumentCellDidChange(uint32_t cell);
  void HandleContactSheetSingleSelectionDidChange(uint32_t cell);

  void PriorityItems(std::vector<DocumentItem>& items) override;
  void PrecacheItems(std::vector<DocumentItem>&) override {}

  // The filmstrip in use: all photos unless the selected tab shows a selection.
  PreviewFilmstrip& CurrentGalleryView();
  void TellOthersAboutSelectedCell(uint32_t cell);
  // A filmstrip announced a cell.
  void SelectPreviewItem(uint32_t cell) { m_container.HandleSelectPreviewItem(m_document, cell); }

  PreviewContainerModel& Container() { return m_container; }
  PreviewFilmstrip& SelectedGallery() { return m_selectedGallery; }
  PreviewFilmstrip& AllGallery() { return m_allGallery; }
  int SelectedTab() const { return m_selectedTab; }
  void SelectTab(int tab);
  ContactSheetViewRef ContactSheet() const { return m_sheet; }
  CSKDoc* Document() const { return m_document; }
  uint32_t InitialCell() const { return m_initialCell; }
  uint32_t LastPreviewedCell() const { return m_lastPreviewedCell; }
  bool IsOpen() const { return m_open; }
  // A collapsed filmstrip pane asks the cache for none of its cells.
  void SetFilmstripCollapsed(bool collapsed) { m_filmstripCollapsed = collapsed; }

 private:
  PreviewWindowHost& m_host;
  PreviewContainerModel m_container;
  PreviewFilmstrip m_selectedGallery;
  PreviewFilmstrip m_allGallery;
  std::unique_ptr<PreviewSignalHandler> m_signalHandler;
  ContactSheetViewRef m_sheet = nullptr;
  CSKDoc* m_document = nullptr;
  uint32_t m_initialCell = kPreviewNoCell;
  uint32_t m_lastPreviewedCell = kPreviewNoCell;
  int m_selectedTab = 1;
  bool m_open = false;
  bool m_closing = false;
  bool m_filmstripCollapsed = false;
};

// The sheet's signals carry unsigned long cells; none is 0xFFFFFFFF or ULONG_MAX.
uint32_t PreviewCellFromSignal(unsigned long cell);
