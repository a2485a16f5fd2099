// How dialogs reach the photo a large preview shows: as a document whose selection
// is that one photo, and as a viewer that steps the preview to another photo.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"

// The part of a one-up preview the two adapters use.
class PreviewCellView {
 public:
  virtual ~PreviewCellView() = default;
  // The shown document cell, 0xFFFFFFFF for none.
  virtual uint32_t PreviewItem() const = 0;
  // Shows the cell and becomes the selected preview.
  virtual void MakeDocumentCellVisible(uint32_t cell) = 0;
};

class PreviewDocumentAccessor : public DocumentAccessor {
 public:
  explicit PreviewDocumentAccessor(PreviewCellView* view) : m_view(view) {}
  // Forgets both; the base clears the focus registry if it holds this accessor.
  ~PreviewDocumentAccessor() override;
  void SetDocument(CSKDoc* document) { m_document = document; }
  CSKDoc* GetDocument() override { return m_document; }
  // The shown photo, or nothing.
  void GetSelectedCells(std::vector<unsigned long>* cells) override;

 private:
  PreviewCellView* m_view;
  CSKDoc* m_document = nullptr;
};

class PreviewItemViewer : public CItemViewer {
 public:
  explicit PreviewItemViewer(PreviewCellView* view) : m_view(view) {}
  ~PreviewItemViewer() override { m_view = nullptr; }
  void MakeItemVisible(unsigned long documentCell) override;
  // PreviewPerformWrap, read when asked.
  bool PerformWrap() override;

 private:
  PreviewCellView* m_view;
};
