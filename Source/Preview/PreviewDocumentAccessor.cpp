/*
 * Answers for the preview in terms of document cells: which one is selected and which to bring
 * into view, with a null view giving no cells and ignoring requests.
 */
#include "Preview/PreviewDocumentAccessor.h"

#include "Preview/PreviewWindowModel.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesPreview.h"

PreviewDocumentAccessor::~PreviewDocumentAccessor() {
  m_view = nullptr;
  m_document = nullptr;
}

void PreviewDocumentAccessor::GetSelectedCells(std::vector<unsigned long>* cells) {
  if (!cells) return;
  cells->clear();
  // An empty preview gives an empty list, not one holding kPreviewNoCell.
  if (m_view && m_view->PreviewItem() != kPreviewNoCell) cells->push_back(m_view->PreviewItem());
}

void PreviewItemViewer::MakeItemVisible(unsigned long documentCell) {
  const uint32_t cell = PreviewCellFromSignal(documentCell);
  if (m_view && cell != kPreviewNoCell) m_view->MakeDocumentCellVisible(cell);
}

bool PreviewItemViewer::PerformWrap() {
  return StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::performWrap);
}
