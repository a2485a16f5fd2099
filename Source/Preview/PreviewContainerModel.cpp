/*
 * Keeps track of which photo each of two panes shows and which pane is selected, and leaves
 * drawing and layout to the host. SetPreviewMode switches the layout and moves photos between the
 * panes; the other methods find their pane through SelectedPreview and SecondaryPreview, which
 * read m_mode and m_lastSelected. Focus comes back in a circle: the model calls SetFocus, the pane
 * reports itself through SetSelectedPreview, and that sets m_lastSelected. So m_mode must be right
 * before a pane gets the focus.
 */
#include "Preview/PreviewContainerModel.h"

#include <cstdlib>

void PreviewContainerModel::SetDocumentAndContactSheet(CSKDoc* document, ContactSheetViewRef sheet) {
  // Setting the same pair again leaves the shown photos alone, while a new pair empties both
  // panes. m_bound makes the first call count even when both arguments are null.
  if (!m_bound || document != m_document || sheet != m_sheet) {
    for (PreviewPane* pane : {&m_a, &m_b}) {
      pane->SetContactSheetViewAndDocument(sheet, document);
      pane->SetPreviewItem(kPreviewNoCell);
    }
  }
  m_document = document;
  m_sheet = sheet;
  m_bound = true;
}

void PreviewContainerModel::WindowWillClose() {
  m_a.WindowWillClose();
  m_b.WindowWillClose();
  m_modeChangedFromPreviewBtoPreviewA = false;
  m_lastA_previewItem = kPreviewNoCell;
  m_lastSelected = 1;
  // 1000 differs from each layout number, so the next SetPreviewMode, even with 0, takes the full
  // path and not the early return.
  m_mode = 1000;
  m_document = nullptr;
  m_sheet = nullptr;
  m_bound = false;
}

PreviewPane* PreviewContainerModel::SecondaryPreview() {
  if (m_mode != 1 && m_mode != 2) return nullptr;
  return m_lastSelected == 1 ? &m_b : &m_a;
}

uint32_t PreviewContainerModel::SecondaryPreviewItem() {
  PreviewPane* secondary = SecondaryPreview();
  return secondary ? secondary->PreviewItem() : kPreviewNoCell;
}

void PreviewContainerModel::SetPreviewMode(uint32_t n) {
  if (n == 1000) n = 0;
  if (n == m_mode) {
    AdjustSubviews();
    return;
  }
  const uint32_t previous = m_mode;
  m_mode = n;
  AdjustSubviews();
  if (n == 1 || n == 2) {
    // Undoes the move made in the else branch. With A on 5 and B on 9 and selected, going to one
    // photo puts 9 into A and remembers 5; coming back gives B the 9 and A the 5. B is filled
    // first, while A still holds the 9.
    if (previous == 0 && m_modeChangedFromPreviewBtoPreviewA) {
      m_modeChangedFromPreviewBtoPreviewA = false;
      m_b.SetPreviewItem(m_a.PreviewItem());
      m_a.SetPreviewItem(m_lastA_previewItem);
      m_lastA_previewItem = kPreviewNoCell;
      m_lastSelected = 2;
      m_b.SetFocus();
    } else if (m_a.PreviewItem() == kPreviewNoCell) {
      m_lastSelected = 1;
      m_a.SetFocus();
    } else if (m_b.PreviewItem() == kPreviewNoCell) {
      m_lastSelected = 2;
      m_b.SetFocus();
    }
  } else {
    if (m_lastSelected == 2 && m_b.PreviewItem() != kPreviewNoCell) {
      m_modeChangedFromPreviewBtoPreviewA = true;
      m_lastA_previewItem = m_a.PreviewItem();
      m_a.SetPreviewItem(m_b.PreviewItem());
      m_b.SetPreviewItem(kPreviewNoCell);
    }
    m_a.SetFocus();
  }
}

void PreviewContainerModel::AdjustSubviews() {
  double x, y, w, h;
  m_host.GetBounds(&x, &y, &w, &h);
  switch (m_mode) {
    case 1:
      m_a.SetViewName("A:TwoUpHorizontal:Bottom");
      m_b.SetViewName("B:TwoUpHorizontal:Top");
      // Frames are y-down: with bounds 0, 0, 800, 600 A gets y 0 and B y 300, each 300 high.
      m_host.LayoutPane(m_a, x, y, w, h / 2, true);
      m_host.LayoutPane(m_b, x, y + h / 2, w, h / 2, true);
      break;
    case 2:
      m_a.SetViewName("A:TwoUpVertical:Left");
      m_b.SetViewName("B:TwoUpVertical:Right");
      m_host.LayoutPane(m_a, x, y, w / 2, h, true);
      m_host.LayoutPane(m_b, x + w / 2, y, w / 2, h, true);
      break;
    default:
      m_a.SetViewName("A:OneUpView");
      m_b.SetViewName("B:Unused");
      m_host.LayoutPane(m_a, x, y, w, h, true);
      m_host.LayoutPane(m_b, x, y, w, h, false);
      break;
  }
  UpdateStatusMessage();
}

void PreviewContainerModel::SetPreviewItem(uint32_t cell) {
  PreviewPane& primary = SelectedPreview();
  primary.SetPreviewItem(cell);
  primary.SetFocus();
}

void PreviewContainerModel::SetSelectedPreview(PreviewPane& pane, uint32_t cell, bool tellGalleries) {
  // With one photo no frame is drawn and m_lastSelected stays as it was, so a pane's report
  // changes the selection only in a two-photo layout.
  if (m_mode == 0 || m_mode == 1000) {
    m_a.SetDrawSelectionFrame(false);
    m_b.SetDrawSelectionFrame(false);
  } else {
    m_lastSelected = &pane == &m_a ? 1 : 2;
    pane.SetDrawSelectionFrame(true);
    (&pane == &m_a ? m_b : m_a).SetDrawSelectionFrame(false);
  }
  m_host.PostPreviewCellSelected(cell);
  if (tellGalleries) m_host.TellOthersAboutSelectedCell(cell);
}

void PreviewContainerModel::ToggleSelectedPreview() {
  PreviewPane* other = SecondaryPreview();
  if (!other) return;
  // The pointer is taken before the focus moves, because afterwards SecondaryPreview would answer
  // with the other pane. An empty pane still gets the focus, but no cell is announced.
  other->SetFocus();
  const uint32_t cell = other->PreviewItem();
  if (cell != kPreviewNoCell) {
    m_host.PostPreviewCellSelected(cell);
    m_host.TellOthersAboutSelectedCell(cell);
  }
}

void PreviewContainerModel::MirrorSelectedPreviewIntoSecondaryPreview() {
  PreviewPane* secondary = SecondaryPreview();
  const uint32_t cell = SelectedPreview().PreviewItem();
  if (!secondary || cell == kPreviewNoCell) return;
  secondary->SetPreviewItem(cell);
  secondary->ZoomChanged();
}

void PreviewContainerModel::SynchScrollByDelta(const int32_t delta[2]) {
  PreviewPane* secondary = SecondaryPreview();
  if (!secondary) return;
  PreviewPane& primary = SelectedPreview();
  int32_t shared[2] = {delta[0], delta[1]};
  int32_t p[2] = {delta[0], delta[1]}, s[2] = {delta[0], delta[1]};
  // The movement is cut only when both would pass their limits, at the limit of the
  // preview that has more room.
  auto smaller = [](int32_t pc, int32_t sc) { return std::abs(pc) < std::abs(sc) ? pc : sc; };
  // For a delta of 100 with corrections -30 and -60, the smaller cut wins and both panes get 70;
  // if just one would clip, both get the full 100. Both panes are asked before the test, so p and
  // s are both filled in.
  const bool ph = primary.WouldClipDeltaH(p), sh = secondary->WouldClipDeltaH(s);
  if (ph && sh) shared[0] += smaller(p[0], s[0]);
  const bool pv = primary.WouldClipDeltaV(p), sv = secondary->WouldClipDeltaV(s);
  if (pv && sv) shared[1] += smaller(p[1], s[1]);
  primary.SynchScrollByDelta(shared);
  secondary->SynchScrollByDelta(shared);
}

void PreviewContainerModel::InvalidatePreviews() {
  if (m_mode == 1 || m_mode == 2) {
    m_a.ItemChanged();
    m_b.ItemChanged();
  } else {
    SelectedPreview().ItemChanged();
  }
}

void PreviewContainerModel::UpdateStatusMessage() {
  std::string title;
  if (m_mode == 1 || m_mode == 2)
    title = "Preview for " + m_a.StatusMessage() + " and " + m_b.StatusMessage();
  else
    title = "Preview for " + SelectedPreview().StatusMessage();
  title += m_host.FilmstripStatusMessage();
  if (title != m_host.WindowTitle()) m_host.SetWindowTitle(title);
}

void PreviewContainerModel::PriorityItems(std::vector<DocumentItem>& items) {
  SelectedPreview().PriorityItems(items);
  if (PreviewPane* secondary = SecondaryPreview()) secondary->PriorityItems(items);
}

void PreviewContainerModel::HandleSelectPreviewItem(CSKDoc* document, uint32_t cell) {
  // After the window has closed m_document is null, so it takes m_bound to turn away a call with a
  // null document.
  if (!m_bound || document != m_document) return;
  SetPreviewItem(cell);
  UpdateStatusMessage();
}

void PreviewContainerModel::ZoomChanged() {
  SelectedPreview().ZoomChanged();
  if (PreviewPane* secondary = SecondaryPreview()) secondary->ZoomChanged();
  UpdateStatusMessage();
}
