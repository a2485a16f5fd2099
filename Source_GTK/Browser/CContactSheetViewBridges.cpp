// The widget's part of a sheet's handle: the handle is the grid's model, and the
// model's owner (this view) scrolls and rebuilds.
#include "Source_GTK/Browser/CContactSheetView.h"

void CContactSheetView::SetTopLeftCellAndUpdate(uint32_t documentCell) {
  m_topLeftDocumentCell = documentCell;
  UpdateAll();
}
