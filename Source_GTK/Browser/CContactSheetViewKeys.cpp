// Keys of the grid: arrows that move or extend the selection, Space and Return,
// and the single keys that tag, rate, colour-class, rotate, rename, preview and
// open the selected photo. Ctrl stands for Command; Alt (Option) is not a modifier
// here. Keys the grid does not use go to the base grid (Home, End, the page keys)
// and then on to the window. Main thread only.
#include <gdk/gdkkeysyms.h>

#include "Browser/ContactSheetCommandServices.h"
#include "Document/OpenInApplication.h"
#include "Foundation/AppUtils.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesFileHandling.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"

namespace {

enum class Arrow { None, Left, Right, Up, Down };

// Keypad arrows arrive with keyvals of their own, so both families are folded into one direction
// here. With Num Lock on, the keypad sends digit keyvals instead, which end as None and can reach
// the digit commands.
Arrow ArrowOf(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      return Arrow::Left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return Arrow::Right;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      return Arrow::Up;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      return Arrow::Down;
    default:
      return Arrow::None;
  }
}

bool IsSpace(guint keyval) { return keyval == GDK_KEY_space || keyval == GDK_KEY_KP_Space; }

// Option is asked for live, because KeyDownWithModifiers keeps just Ctrl and Shift from the event
// state.
bool EditCompanion() { return AppUtils::EditRawPlusJPEGEditsRaw(AppUtils::IsOptionKeyDown()); }

}  // namespace

// True means the key is used up; false lets GTK pass it on to the window. The order of the checks
// matters: the Shift and Ctrl cases return before the plain keys, and the plain keys then split by
// whether none, one or several photos are selected.
bool CContactSheetView::KeyDownWithModifiers(guint keyval, guint state, bool isRepeat) {
  if (m_resourcesDeallocated) return false;
  if (!IsInKeyWindow()) return false;
  // Keys are swallowed while busy rather than passed on, so they can't start a second command from
  // the window either.
  if (IsBusy()) return true;
  const guint modifiers = state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  const uint32_t n = NumItemsSelected();
  const uint32_t count = m_grid.VisibleCellCount();
  // Arrows and function keys have no Unicode value and give 0 here, so the letter tests further
  // down can't match them.
  const gunichar character = gdk_keyval_to_unicode(keyval);
  const Arrow arrow = ArrowOf(keyval);

  // Ctrl+Z takes back the last change to the photos; otherwise it goes on to the window.
  if (modifiers == GDK_CONTROL_MASK && (keyval == GDK_KEY_z || keyval == GDK_KEY_Z)) return UndoLastChange();
  if (modifiers != 0 && modifiers != GDK_SHIFT_MASK) return false;

  if (modifiers == GDK_SHIFT_MASK) {
    if (n == 0 || count == 0) return true;
    // The first Shift+arrow after a plain selection may find no moving end yet. It then starts
    // from the fixed end, the initial anchor, and later presses move the ending anchor alone.
    if (m_grid.EndingAnchor() == kNoCell) m_grid.SetEndingAnchor(m_grid.InitialAnchor());
    if (m_grid.EndingAnchor() == kNoCell) return true;
    uint32_t ending = m_grid.EndingAnchor();
    switch (arrow) {
      case Arrow::Left:
        if (ending == 0) return true;
        --ending;
        break;
      case Arrow::Right:
        if (ending + 1 >= count) return true;
        ++ending;
        break;
      case Arrow::Down:
        // The sum is made in 64 bits so it can't wrap, then held to the last cell. With ending 7,
        // 4 cells across and 10 cells, 11 becomes 9. The subtraction is sound because a count of 0
        // has already returned.
        ending = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(ending) + m_numThumbsWide, count - 1));
        break;
      case Arrow::Up:
        // Tested before subtracting because the index is unsigned: from cell 2 with 4 across, the
        // end goes to 0 instead of wrapping to a huge number.
        ending = ending >= m_numThumbsWide ? ending - m_numThumbsWide : 0;
        break;
      default:
        // Any other shifted key stops here as handled. Capital letters in the tests below
        // therefore come from Caps Lock, which the modifier mask leaves out.
        return true;
    }
    // A negative size can't be a real total, so the figure for the former selection doesn't
    // outlive it.
    m_curMegabytesSelected = -1.0f;
    m_grid.ExtendSelectionTo(ending);
    MakeCellVisible(ending);
    m_grid.DrawChangedSelections();
    SetStatusSelected(NumItemsSelected());
    m_userScrolled = false;
    return true;
  }

  // No modifiers: the keys that do not need a single selection.
  if ((character == 'I' || character == 'i') && n > 0) {
    // There is no return after the viewer: the key runs on through the code below and ends in
    // CThumbnailView::KeyDown.
    ContactSheetItemViewer viewer(this);
    Services().RunIPTCInfo(Handle(), FirstSelectedCell(), &viewer);
  } else if ((character == 'L' || character == 'l') && !isRepeat) {
    // The remembered cell may have left the document or have no place in the current view. Both
    // cases give kNoCell, and the key is then consumed without touching the selection.
    const uint32_t documentCell = m_lastPreviewedDocumentCell;
    const uint32_t visible = documentCell != kNoCell && m_pDocument && m_pDocument->ContainsDocumentCell(documentCell)
                                 ? DocumentCellToVisibleCell(documentCell)
                                 : kNoCell;
    if (visible != kNoCell) {
      MakeCellVisible(visible);
      m_topLeftDocumentCell = documentCell;
      m_grid.ClearSelectedItemsMarkingChanges(true);
      m_grid.SetAnchors(visible, visible);
      m_userScrolled = false;
      m_curMegabytesSelected = -1.0f;
      m_grid.SelectVisibleCell(visible);
      m_grid.DrawChangedSelections();
      SetNumItemsSelected(1);
      SetStatusSelected(1);
    }
    return true;
  } else if ((character == 'Z' || character == 'z') && !isRepeat) {
    ContactSheetWindowServices& services = ContactSheetWindowGetServices();
    // Toggles between 0 and 1; any other cursor type goes to 0.
    services.SetCursorType(services.CursorType() == 0 ? 1 : 0);
    if (m_contactSheetWindow) m_contactSheetWindow->adjustCursorModeControl();
    // The pointer hasn't moved, so no event would refresh its shape. MouseEntered looks up the
    // position itself and updates the cursor at once.
    MouseEntered();
    return true;
  }

  // Selects one visible cell as the arrows do and tells the followers of a single selection.
  auto moveTo = [this](uint32_t visible) {
    // Clearing marks the old cells as changed and keeps them for the one redraw below, which then
    // covers both the cells that lost the selection and the one that gained it. The followers are
    // told last, when count, anchors and status already agree.
    m_grid.ClearSelectedItemsMarkingChanges(true);
    m_grid.SetAnchors(visible, visible);
    m_curMegabytesSelected = -1.0f;
    m_grid.SelectVisibleCell(visible);
    m_grid.DrawChangedSelections();
    MakeCellVisible(visible);
    SetNumItemsSelected(1);
    SetStatusSelected(1);
    m_userScrolled = false;
    SingleSelectionDidChange(VisibleCellToDocumentCell(visible));
  };

  // Plain arrows have no single starting cell here, so they go to the base grid. Space opens the
  // preview at the first selected photo and still passes the key on.
  if (n > 1 || count == 0) {
    if (IsSpace(keyval) && n > 0) {
      HideHoverButtons();
      HideTooltip();
      RunPreviewWithInitialDocumentCell(FirstSelectedCell());
    }
    return CThumbnailView::KeyDown(keyval);
  }

  if (n == 0) {
    if (arrow == Arrow::Left || arrow == Arrow::Right) {
      m_grid.ClearSelectedItemsMarkingChanges(true);
      uint32_t visible = kNoCell;
      // A pending selection is a document cell and is used up by this one key press. If it isn't
      // visible now, the top left cell takes its place, and failing that cell 0, which exists
      // because count is above 0 here.
      if (m_grid.PendingSelection() != kNoCell) {
        visible = DocumentCellToVisibleCell(m_grid.PendingSelection());
        m_grid.SetPendingSelection(kNoCell);
      }
      if (visible == kNoCell || visible >= count) visible = TopLeftVisibleCell();
      if (visible == kNoCell || visible >= count) visible = 0;
      moveTo(visible);
      return true;
    }
    if (IsSpace(keyval)) {
      HideHoverButtons();
      HideTooltip();
      RunPreviewWithInitialDocumentCell(VisibleCellToDocumentCell(0));
      return true;
    }
    return CThumbnailView::KeyDown(keyval);
  }

  // Exactly one photo is selected.
  const uint32_t documentCell = FirstSelectedCell();
  const uint32_t visible = documentCell == kNoCell ? kNoCell : DocumentCellToVisibleCell(documentCell);
  // The selected photo has no cell in the current view, so there is nothing to move from. Count,
  // anchors and status are emptied before the key goes on.
  if (visible == kNoCell) {
    m_grid.SetAnchors(kNoCell, kNoCell);
    m_curMegabytesSelected = -1.0f;
    SetNumItemsSelected(0);
    SetStatusSelected(0);
    return CThumbnailView::KeyDown(keyval);
  }
  // Both anchors are put on the selected cell so that a following Shift+arrow extends from it.
  m_grid.SetAnchors(visible, visible);
  // This capability bit gates the tag keys below; MouseDown tests the same bit before the tag box,
  // the rating area and the colour-class button.
  const bool softEdits = m_pDocument && (m_pDocument->ItemCapabilities(documentCell, false) & 4);
  // At least 1, since with 0 the Up and Down arrows would select the same cell again.
  const uint32_t wide = std::max<uint32_t>(1, m_numThumbsWide);

  switch (arrow) {
    case Arrow::Left:
      if (visible == 0) {
        // Wrapping is a setting: with 10 cells, Left from cell 0 goes to 9, or to the base grid
        // when wrapping is off. Right mirrors this at the other end.
        if (!StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::performWrap))
          return CThumbnailView::KeyDown(keyval);
        moveTo(count - 1);
      } else {
        moveTo(visible - 1);
      }
      return true;
    case Arrow::Right:
      if (visible + 1 >= count) {
        if (!StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::performWrap))
          return CThumbnailView::KeyDown(keyval);
        moveTo(0);
      } else {
        moveTo(visible + 1);
      }
      return true;
    case Arrow::Down:
      // Unlike Shift+Down, this doesn't stop at the last cell: from 7 with 4 across and 10 cells,
      // 11 doesn't exist and the selection stays at 7.
      if (static_cast<uint64_t>(visible) + wide < count) moveTo(visible + wide);
      return true;
    case Arrow::Up:
      if (visible >= wide) moveTo(visible - wide);
      return true;
    default:
      break;
  }
  if (keyval == GDK_KEY_BackSpace || keyval == GDK_KEY_Delete || keyval == GDK_KEY_KP_Delete) {
    // A held key must not go on to delete one photo after another.
    if (!isRepeat) RunDeletePhotos();
    return CThumbnailView::KeyDown(keyval);
  }
  // The commands below run once per press. The arrows returned above, so holding one keeps moving
  // the selection.
  if (isRepeat) return CThumbnailView::KeyDown(keyval);

  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  auto softEditDone = [&] {
    InvalidateCell(visible, documentCell);
    DocumentCellDidChange(documentCell);
  };
  if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter || keyval == GDK_KEY_F2 || character == 'm' ||
      character == 'M') {
    RenameVisibleCell(visible);
  } else if (IsSpace(keyval)) {
    HideHoverButtons();
    HideTooltip();
    RunPreviewWithInitialDocumentCell(documentCell);
  } else if (character == '+' || character == '=') {
    if (softEdits) {
      // Noted before the edit, while the item still carries its old tag.
      NoteChangeOf(ChangeKind::Tag, {documentCell});
      m_pDocument->SetItemTag(documentCell, true, prefs);
      softEditDone();
    }
  } else if (character == '-' || character == '_') {
    if (softEdits) {
      NoteChangeOf(ChangeKind::Tag, {documentCell});
      m_pDocument->SetItemTag(documentCell, false, prefs);
      softEditDone();
    }
  } else if (character == 't' || character == 'T') {
    if (softEdits) {
      NoteChangeOf(ChangeKind::Tag, {documentCell});
      m_pDocument->ToggleItemTag(documentCell, prefs);
      softEditDone();
    }
  } else if (character >= '0' && character <= '8') {
    // '7' gives 7. Colour classes take the whole range 0 to 8, ratings just 0 to 5, so 6 to 8 do
    // nothing in rating mode.
    const int16_t digit = static_cast<int16_t>(character - '0');
    m_contextDocumentCell = documentCell;
    if (StoredAccessibilitySetting(CPreferences::GetPreferences(),
                                   &AccessibilitySettings::singleKeyShortcutsAreColorClassCentric))
      SetColorClass(digit);
    else if (digit <= 5) {
      NoteChangeOfSelection(ChangeKind::Rating);
      m_grid.SetSelectionRating(digit);
    }
    // The rating path does not consume the context item; a later context command
    // must not find this one.
    m_contextDocumentCell = kNoCell;
  } else if (character == 'a' || character == 'A') {
    PlaySoundsForCell(documentCell);
  } else if (character == 'e' || character == 'E') {
    if (m_pDocument) EditDocumentItem(m_pDocument, documentCell, EditCompanion());
  } else if (character == 's' || character == 'S') {
    Services().SavePhotosAs(Handle(), documentCell);
  } else if (character == 'y' || character == 'Y') {
    Services().CopyPhotos(Handle(), documentCell);
  } else if (character == 'u' || character == 'U') {
    HideHoverButtons();
    HideTooltip();
    Services().FileUpload(Handle(), documentCell, "");
  } else if (character == '[') {
    RotateCellCCW(visible);
  } else if (character == ']') {
    RotateCellCW(visible);
  }
  // The commands above end here too, so the result is the base grid's answer and doesn't tell
  // whether a command ran.
  return CThumbnailView::KeyDown(keyval);
}
