// The small controls inside a contact-sheet cell (tag box, star strip, colour-class
// box, sound button, name line, hover buttons, zoom square): where each one is and
// what a click on it does, and the inline rename in the field laid over the name
// line. Main thread only.
#include <gdk/gdk.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DrawingFunctions.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "KIV/KIVThumbnails.h"
#include "Metadata/IPTCRec.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesFileHandling.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Variables/ExpandVariables.h"

namespace {

// Bits of the mask ItemCapabilities returns, tested one at a time with &. The tag box, the star
// strip and the colour-class box share one bit, so a photo offers all three or none.
constexpr uint32_t kCapabilityRotate = 0x01;
constexpr uint32_t kCapabilityTagRateClass = 0x04;
// How an edit ended, as passed to ControlTextDidEndEditing. Only these three values carry out the
// rename; another one, such as the 0 sent on focus loss, closes the field and leaves the name
// alone.
constexpr int kMovementReturn = 16;
constexpr int kMovementTab = 17;
constexpr int kMovementBacktab = 18;

KIVPrefs* GlobalPrefs() { return &KIVPrefs::GetGlobalKIVPrefs(); }

// A missing image measures 0, so a box built from it shrinks to a line or a point. TestRatingArea
// divides by the star width and therefore checks for 0 itself.
int ImageWidth(const char* name) {
  GdkPixbuf* image = CContactSheetView::ClassImage(name);
  return image ? gdk_pixbuf_get_width(image) : 0;
}
int ImageHeight(const char* name) {
  GdkPixbuf* image = CContactSheetView::ClassImage(name);
  return image ? gdk_pixbuf_get_height(image) : 0;
}

// Edges included, compared unsigned as the logical plane is.
bool Inside(const _UnsPoint& p, int64_t l, int64_t t, int64_t r, int64_t b) {
  // Callers work in signed 64 bits and the result is narrowed only here. An edge below zero wraps
  // to a huge value: -4 becomes 4294967292.
  const auto u = [](int64_t v) { return static_cast<uint32_t>(v); };
  return RectContainsPoint(p, SKUnsRect{u(l), u(t), u(r), u(b)});
}

// Escape in the rename field ends the rename without renaming.
class SheetRenameDelegate : public InlineRenameDelegate {
 public:
  // Keeps a plain reference, so the sheet must outlive the delegate. It does as long as the
  // delegate stays in the sheet's own m_renameDelegate.
  explicit SheetRenameDelegate(CContactSheetView& sheet) : m_sheet(sheet) {}
  void controlTextDidCancelEditing(InlineRenameTextField*) override { m_sheet.ControlTextDidCancelEditing(); }

 private:
  CContactSheetView& m_sheet;
};

}  // namespace

// ---- Hit tests ----

bool CContactSheetView::TestTagBox(const _UnsPoint& p) {
  // m_cellOver is a position among the visible cells. Geometry takes that position as it is, while
  // questions to the document need the number from VisibleCellToDocumentCell; mixing the two asks
  // about another photo.
  if (!m_pDocument || m_cellOver == kNoCell || m_cellOver >= NumItems()) return false;
  const uint32_t cell = VisibleCellToDocumentCell(m_cellOver);
  if (!(m_pDocument->ItemCapabilities(cell, false) & kCapabilityTagRateClass)) return false;
  _UnsRect r;
  DrawingRectForCell(&r, m_cellOver);
  const int64_t w = ImageWidth("TagUnchecked.tif"), h = ImageHeight("TagUnchecked.tif");
  // Anchored to the bottom right corner, 6 points in and 2 up. With right 200, bottom 300 and a 12
  // by 12 image the box covers x 182 to 194 and y 286 to 298.
  return Inside(p, int64_t(r.right) - w - 6, int64_t(r.bottom) - h - 2, int64_t(r.right) - 6, int64_t(r.bottom) - 2);
}

bool CContactSheetView::TestSoundButton(const _UnsPoint& p) {
  if (!m_pDocument || m_cellOver == kNoCell || m_cellOver >= NumItems()) return false;
  if (!m_pDocument->ItemHasSound(VisibleCellToDocumentCell(m_cellOver), GlobalPrefs())) return false;
  _UnsRect r;
  DrawingRectForCell(&r, m_cellOver);
  const int64_t w = ImageWidth("Sound.tif"), h = ImageHeight("Sound.tif");
  // The tag box mirrored: same insets, but measured from the left edge of the cell.
  return Inside(p, int64_t(r.left) + 6, int64_t(r.bottom) - h - 2, int64_t(r.left) + w + 6, int64_t(r.bottom) - 2);
}

bool CContactSheetView::TestColorClassButton(const _UnsPoint& p) {
  if (!m_pDocument || m_cellOver == kNoCell || m_cellOver >= NumItems()) return false;
  if (!(m_pDocument->ItemCapabilities(VisibleCellToDocumentCell(m_cellOver), false) & kCapabilityTagRateClass))
    return false;
  _UnsRect r;
  DrawingRectForCell(&r, m_cellOver);
  // Tested from 96 points although drawn from 128: the bare strip still opens the menu.
  if (int64_t(r.right) - int64_t(r.left) < 96) return false;
  // The bottom 15 points of the cell, 26 in from each side. At the smallest accepted width of 96
  // that leaves a strip 44 points wide.
  return Inside(p, int64_t(r.left) + 26, int64_t(r.bottom) - 15, int64_t(r.right) - 26, r.bottom);
}

// The name line is the 12 points directly above the bottom margin. It needs no document, since it
// depends on geometry alone.
bool CContactSheetView::TestNameButton(const _UnsPoint& p) {
  if (m_cellOver == kNoCell || m_cellOver >= NumItems()) return false;
  _UnsRect r;
  DrawingRectForCell(&r, m_cellOver);
  const int64_t m = BottomThumbMargin();
  return Inside(p, int64_t(r.left) + 8, int64_t(r.bottom) - m - 12, int64_t(r.right) - 8, int64_t(r.bottom) - m);
}

bool CContactSheetView::TestZoomArea(const _UnsPoint& p) {
  if (m_cellOver == kNoCell || m_cellOver >= NumItems()) return false;
  // Asks for the place of an image of full thumbnail size in both directions, so the photo's own
  // proportions play no part in the test.
  const SKIntRect t = ThumbRectForCell(m_cellOver, static_cast<int32_t>(m_thumbSize), static_cast<int32_t>(m_thumbSize));
  return Inside(p, t.left, t.top, t.right, t.bottom);
}

// On failure *starValue is -1, and on success 0 to 5. relaxTest lifts the upper limit to 0 and
// drops the lower one far below the cell, so the pointer may stray up or down from the strip while
// the limits to the left and right still hold.
bool CContactSheetView::TestRatingArea(const _UnsPoint& p, uint32_t visibleCell, int16_t* starValue, bool relaxTest) {
  if (starValue) *starValue = -1;
  if (!m_pDocument || visibleCell == kNoCell || visibleCell >= NumItems() || m_cellOver == kNoCell ||
      m_cellOver >= NumItems())
    return false;
  if (!(m_pDocument->ItemCapabilities(VisibleCellToDocumentCell(m_cellOver), false) & kCapabilityTagRateClass))
    return false;
  _UnsRect r;
  DrawingRectForCell(&r, visibleCell);
  const int64_t width = int64_t(r.right) - int64_t(r.left);
  if (width < 128) return false;
  const double s = ImageWidth("OneStar.tif");
  if (s <= 0) return false;
  // Five stars centred in the cell, with one more star width to the left of them that means no
  // stars. For a cell from 0 to 200 and a star 10 wide, x0 is 75, left is 65 and right is 124: a
  // click at 65 gives 0, at 75 gives 1 and at 124 gives 5.
  const int64_t x0 = static_cast<int64_t>(std::trunc(r.left + width * 0.5 - 2.5 * s));
  const int64_t left = x0 - static_cast<int64_t>(s);
  const int64_t right = x0 + static_cast<int64_t>(5 * s) - 1;
  const int64_t top = relaxTest ? 0 : int64_t(r.bottom) - 15;
  const int64_t bottom = relaxTest ? int64_t(r.bottom) + 65005 : int64_t(r.bottom) - 3;
  if (!Inside(p, left, top, right, bottom)) return false;
  if (starValue) {
    const int64_t value = static_cast<int64_t>((static_cast<double>(p.x) - static_cast<double>(left)) / s);
    *starValue = static_cast<int16_t>(value > 5 ? 5 : value);
  }
  return true;
}

// Returns 0 for rotate clockwise, 1 for rotate counterclockwise, 2 for info, 3 for preview and -1
// for no button. It goes by m_lastCellOver, unlike the other tests here, which start from
// m_cellOver. Where boxes overlap in a small cell, the one tested first wins.
int32_t CContactSheetView::TestHoverButton(const _UnsPoint& p) {
  if (!m_pDocument || m_lastCellOver == kNoCell || m_lastCellOver >= NumItems()) return -1;
  const uint32_t cell = VisibleCellToDocumentCell(m_lastCellOver);
  if (cell == kNoCell || !m_pDocument->ItemHasDeepImageInfo(cell)) return -1;
  SKImageInfoPtr info;
  m_pDocument->ItemShallowImageInfoPtr(cell, info, false);
  if (!info || info->typeCode == kKIVProxyType) return -1;
  _UnsRect r;
  DrawingRectForCell(&r, m_lastCellOver);
  const int64_t L = r.left, T = r.top, R = r.right, S = m_thumbSize;
  if (m_pDocument->ItemCapabilities(cell, false) & kCapabilityRotate) {
    const int64_t w = ImageWidth("HoverRotateCCW.tif"), h = ImageHeight("HoverRotateCCW.tif");
    if (Inside(p, L + 3, T + 3, L + w + 3, T + h + 3)) return 1;
    const int64_t w2 = ImageWidth("HoverRotateCW.tif"), h2 = ImageHeight("HoverRotateCW.tif");
    if (Inside(p, R - w2 - 3, T + 3, R - 3, T + h2 + 3)) return 0;
  }
  bool canPreview = false;
  // Two answers are needed: the call must return 0, and the flag it fills in must be true.
  if (KIVCanPreview(GlobalPrefs(), info.get(), &canPreview) == 0 && canPreview) {
    const int64_t w = ImageWidth("HoverPreview.tif"), h = ImageHeight("HoverPreview.tif");
    // The lower buttons hang from the thumbnail size, not from the cell's bottom edge. With top
    // 50, thumbnail size 100 and an image 16 high, the box runs from y 140 to 156.
    if (Inside(p, R - w - 3, T + S + 6 - h, R - 3, T + S + 6)) return 3;
  }
  if (m_pDocument->ItemCanHaveIPTC(cell) || m_pDocument->ItemCanUpdateIPTC(cell, GlobalPrefs())) {
    const int64_t w = ImageWidth("HoverInfo.tif"), h = ImageHeight("HoverInfo.tif");
    if (Inside(p, L + 3, T + S + 6 - h, L + w + 3, T + S + 6)) return 2;
  }
  return -1;
}

// ---- What the controls do ----

void CContactSheetView::ClickOnRatingsAtCell(uint32_t visibleCell, const _UnsPoint& p) {
  if (!m_pDocument || IsBusy() || visibleCell == kNoCell) return;
  const uint32_t cell = VisibleCellToDocumentCell(visibleCell);
  if (cell == kNoCell) return;
  int16_t stars = -1;
  if (!TestRatingArea(p, visibleCell, &stars, true)) return;
  if (stars != m_pDocument->ItemRating(cell, GlobalPrefs())) m_pDocument->SetItemRating(cell, stars, false, GlobalPrefs());
  m_lastCellOver = visibleCell;
  RedrawCell(visibleCell);
}

void CContactSheetView::RatingReleasedAtCell(uint32_t visibleCell, const _UnsPoint& p) {
  if (!m_pDocument || IsBusy() || visibleCell == kNoCell) return;
  const uint32_t cell = VisibleCellToDocumentCell(visibleCell);
  int16_t stars = -1;
  if (cell == kNoCell || !TestRatingArea(p, visibleCell, &stars, true)) return;
  // With Option held on a selected photo the whole selection gets the rating. On an unselected
  // photo Option has no effect and only that photo changes.
  if (AppUtils::IsOptionKeyDown() && (m_pDocument->ItemSelection(cell) & 1)) {
    NoteChangeOfSelection(ChangeKind::Rating);
    m_grid.SetSelectionRating(stars);
    return;
  }
  // Has to come before SetItemRating, because it reads the present value as the one to go back to.
  NoteChangeOf(ChangeKind::Rating, {cell});
  m_pDocument->SetItemRating(cell, stars, true, GlobalPrefs());
  RedrawCell(visibleCell);
  DocumentCellDidChange(cell);
}

void CContactSheetView::TagBoxClickedAtCell(uint32_t visibleCell) {
  if (!m_pDocument || IsBusy() || visibleCell == kNoCell || visibleCell >= NumItems()) return;
  const uint32_t cell = VisibleCellToDocumentCell(visibleCell);
  if (cell == kNoCell || !(m_pDocument->ItemCapabilities(cell, false) & kCapabilityTagRateClass)) return;
  if (AppUtils::IsOptionKeyDown() && (m_pDocument->ItemSelection(cell) & 1)) {
    NoteChangeOfSelection(ChangeKind::Tag);
    // The clicked photo decides for the whole selection: if it is tagged, all lose the tag,
    // otherwise all get it. A mixed selection therefore ends up uniform instead of each photo
    // being flipped.
    m_grid.TagSelected(!m_pDocument->ItemTag(cell, GlobalPrefs()));
    return;
  }
  NoteChangeOf(ChangeKind::Tag, {cell});
  m_pDocument->ToggleItemTag(cell, GlobalPrefs());
  RedrawCell(visibleCell);
  DocumentCellDidChange(cell);
}

void CContactSheetView::SoundButtonClickedAtCell(uint32_t visibleCell) {
  if (!m_pDocument || visibleCell == kNoCell || visibleCell >= NumItems()) return;
  const uint32_t cell = VisibleCellToDocumentCell(visibleCell);
  if (cell != kNoCell) PlaySoundsForCell(cell);
}

// ---- Inline rename ----

namespace {

// The parent folder as text, so "/photos/trip/a.jpg" gives "/photos/trip". Change records store
// this text and are matched by plain string comparison, so both sides have to come from here.
std::string FolderOfCell(CSKDoc& doc, uint32_t cell) {
  return std::filesystem::path(doc.ItemPathToFile(cell)).parent_path().string();
}

// The document cell of the photo named `name` in `folder`, or kNoCell. The cells are
// the document's own numbers: a rescan numbers a renamed file anew, past the count.
uint32_t CellNamed(CSKDoc& doc, const std::string& folder, const std::string& name) {
  for (uint32_t cell : doc.GetDocumentIDs())
    if (doc.ItemName(cell) == name && FolderOfCell(doc, cell) == folder) return cell;
  return kNoCell;
}

}  // namespace

// May be called before each rename. The mark on the widget makes the work happen once; a second
// set of handlers would end the same edit twice for one key press.
void CContactSheetView::WireRenameField() {
  if (!m_renameTextField) return;
  GObject* object = G_OBJECT(m_renameTextField->gobj());
  if (g_object_get_data(object, "sk-rename-wired")) return;
  g_object_set_data(object, "sk-rename-wired", GINT_TO_POINTER(1));
  m_renameDelegate = std::make_unique<SheetRenameDelegate>(*this);
  m_renameTextField->SetDelegate(m_renameDelegate.get());
  // The final false connects ahead of the field's own handler, so Return and Tab arrive here
  // first, and returning true keeps the field from acting on them as well. With no rename open the
  // keys pass through.
  m_renameTextField->signal_key_press_event().connect(
      [this](GdkEventKey* key) {
        if (m_renameDocumentCell == kNoCell) return false;
        switch (key->keyval) {
          case GDK_KEY_Return:
          case GDK_KEY_KP_Enter:
            ControlTextDidEndEditing(kMovementReturn);
            return true;
          case GDK_KEY_Tab:
            ControlTextDidEndEditing((key->state & GDK_SHIFT_MASK) ? kMovementBacktab : kMovementTab);
            return true;
          // Shift+Tab can arrive as this key of its own or as Tab with the shift bit set; both
          // mean backwards.
          case GDK_KEY_ISO_Left_Tab:
            ControlTextDidEndEditing(kMovementBacktab);
            return true;
          default:
            return false;
        }
      },
      false);
  m_renameTextField->signal_focus_out_event().connect(
      [this](GdkEventFocus*) {
        // Losing the focus abandons the edit: 0 is none of the three movements that rename.
        if (m_renameDocumentCell != kNoCell) ControlTextDidEndEditing(0);
        return false;
      },
      false);
}

// Opens the field over the name line of one cell. Every check comes before any state is changed,
// so an early return leaves no half-open rename.
void CContactSheetView::RenameVisibleCell(uint32_t visibleCell) {
  if (!m_renameTextField || !m_pDocument || visibleCell == kNoCell || visibleCell >= NumItems()) return;
  const uint32_t cell = VisibleCellToDocumentCell(visibleCell);
  if (cell == kNoCell) return;
  SKImageInfoPtr info;
  m_pDocument->ItemImageInfoPtr(cell, info, GlobalPrefs());
  if (!info) return;
  WireRenameField();
  // Marks the rename as open, and the key and focus handlers do nothing without it. It holds the
  // document's number, not the visible position, and is set before the field is shown and takes
  // the focus.
  m_renameDocumentCell = cell;
  m_modalOperationInProgress |= kContactSheetBusyRenaming;
  // Shown whole: a name on disk may hold ":", which only typing may not add.
  m_renameTextField->SetStringValueNoUndo(PathUtils::RemoveExtension(m_pDocument->ItemName(cell)));
  _UnsRect r;
  DrawingRectForCell(&r, visibleCell);
  const int64_t m = BottomThumbMargin();
  m_renameTextField->set_margin_start(static_cast<int>(int64_t(r.left) + 3));
  // The cell lies on the scrolled plane and the field in the window, hence the subtraction of
  // m_visibleStart. Cell bottom 1000, visible start 800 and bottom margin 20 give a top margin of
  // 166.
  m_renameTextField->set_margin_top(static_cast<int>(int64_t(r.bottom) - int64_t(m_visibleStart) - m - 14));
  m_renameTextField->set_size_request(static_cast<int>(int64_t(r.right) - int64_t(r.left) - 5), 18);
  m_renameTextField->show();
  m_renameTextField->grab_focus();
  // The field is placed just once, so scrolling would leave it over another cell. StopInlineRename
  // turns the scroller on again.
  if (CThumbnailViewScroller* scroller = VerticalScroller()) scroller->set_sensitive(false);
}

// The common end of a rename, whether carried out, refused or cancelled. It can also be called
// with no rename open; then the focus stays where it is.
void CContactSheetView::StopInlineRename() {
  if (!m_renameTextField) return;
  const bool wasOpen = m_renameDocumentCell != kNoCell;
  // Cleared first: hiding the field takes its focus, which must not end the rename twice.
  m_renameDocumentCell = kNoCell;
  m_modalOperationInProgress &= ~static_cast<uint32_t>(kContactSheetBusyRenaming);
  m_renameTextField->hide();
  if (wasOpen) DrawingArea().grab_focus();
  SaveArrangements();
  SetNeedsDisplay();
  if (CThumbnailViewScroller* scroller = VerticalScroller()) scroller->set_sensitive(true);
}

void CContactSheetView::ControlTextDidCancelEditing() { StopInlineRename(); }

// Takes the typed text through variable expansion, legal characters and extension, renames the
// file, closes the field and, for Tab or Shift+Tab, picks the photo to rename next. A refused name
// closes the field before the message appears, so the focus lost to the message box does not end
// the edit a second time.
void CContactSheetView::ControlTextDidEndEditing(int movement) {
  if (!m_renameTextField) return;
  if (movement != kMovementReturn && movement != kMovementTab && movement != kMovementBacktab) {
    StopInlineRename();
    return;
  }
  // Kept in a local, since StopInlineRename resets the member and the number is still needed after
  // it.
  const uint32_t cell = m_renameDocumentCell;
  if (!m_pDocument || cell == kNoCell) return;
  SKImageInfoPtr info;
  m_pDocument->ItemImageInfoPtr(cell, info, GlobalPrefs());
  if (!info) return;
  const std::string oldName = m_pDocument->ItemName(cell);
  std::string typed = m_renameTextField->get_text();
  std::string temporary;
  AppUtils::CreateGUIDString(temporary);
  if (!typed.empty() && typed[0] == '.') {
    StopInlineRename();
    AppUtils::MessageBox("Error: Filenames cannot begin with a period ( . ) or they will be hidden.", MB_OK, 0);
    return;
  }
  IPTCRec record;
  SKDoc_LoadItemIntoIPTCRec(GlobalPrefs(), m_pDocument, cell, &record);
  ExpandVariablesForImage(GlobalPrefs(), nullptr, info.get(), &record, false, false, false, false, nullptr, true, typed);
  // Runs after the expansion, so that text brought in by a variable is made legal too. The
  // expansion may also leave nothing, which is why the empty check follows here and not at the
  // top.
  PathUtils::MakeLegalHFSFileName(typed, '-');
  if (typed.empty()) {
    StopInlineRename();
    AppUtils::MessageBox("Error: Filenames cannot be zero length.", MB_OK, 0);
    return;
  }
  const bool upper =
      StoredFileHandlingSetting(CPreferences::GetPreferences(), &FileHandlingSettings::useUppercaseExtensions);
  const std::string fullPath = info->GetFullPath();
  KIVAddExtensionVTString(typed, fullPath.c_str(), info->typeCode, upper);
  // The temporary name gets its extension from the same path and type as the real one, so the
  // photo keeps its file type during the step in between.
  KIVAddExtensionVTString(temporary, fullPath.c_str(), info->typeCode, upper);
  // Through a temporary name, so that a change of letter case alone reaches a
  // file system that ignores case.
  if (!temporary.empty() && m_pDocument->SetItemName(cell, temporary, GlobalPrefs())) {
    if (!m_pDocument->SetItemName(cell, typed, GlobalPrefs())) {
      if (!m_pDocument->SetItemName(cell, oldName, GlobalPrefs(), true))
        SKLog("Inline rename: could not give '%s' its name back", oldName.c_str());
      AppUtils::PlayAlertSound();
      // Drops the Tab movement, so that a failed rename does not move on to the next photo.
      movement = 0;
    } else if (m_pDocument->ItemName(cell) != oldName) {
      // The new name is read back from the document instead of taken from the typed text, because
      // undo looks the photo up by the name the document holds. An unchanged name leaves the
      // earlier undo record in place.
      m_lastChange = LastChange{ChangeKind::Rename, FolderOfCell(*m_pDocument, cell), oldName, m_pDocument->ItemName(cell), {}};
    }
  }
  const uint32_t target = DocumentCellToVisibleCell(cell);
  StopInlineRename();
  uint32_t next = kNoCell;
  const bool wrap = StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::performWrap);
  if (target != kNoCell && NumItems() > 0) {
    // With 10 cells, Shift+Tab on cell 0 goes to 9 if wrapping is on and nowhere if it is off; Tab
    // on cell 9 goes to 0 in the same way. Return leaves next at kNoCell.
    if (movement == kMovementBacktab) {
      if (target > 0) next = target - 1;
      else if (wrap) next = NumItems() - 1;
    } else if (movement == kMovementTab) {
      if (target + 1 < NumItems()) next = target + 1;
      else if (wrap) next = 0;
    }
  }
  // Stored as a document cell, since a visible position refers to the order before UpdateAll. The
  // value is kNoCell when no further rename is wanted.
  m_renameNextDocumentCell = next == kNoCell ? kNoCell : VisibleCellToDocumentCell(next);
  UpdateAll();
}

namespace {

// Brings the three kinds into one number type, so that a single record can hold any of them; a tag
// counts as 1 or 0. A rename has no such value and gives 0.
int16_t ValueOfKind(CSKDoc& doc, uint32_t cell, CContactSheetView::ChangeKind kind, KIVPrefs* prefs) {
  switch (kind) {
    case CContactSheetView::ChangeKind::ColorClass:
      return doc.ItemColorClass(cell, prefs);
    case CContactSheetView::ChangeKind::Rating:
      return doc.ItemRating(cell, prefs);
    case CContactSheetView::ChangeKind::Tag:
      return doc.ItemTag(cell, prefs) ? 1 : 0;
    case CContactSheetView::ChangeKind::Rename:
      break;
  }
  return 0;
}

// The document's cells by folder and name, to find the photos of a change again.
std::map<std::pair<std::string, std::string>, uint32_t> CellsByName(CSKDoc& doc) {
  std::map<std::pair<std::string, std::string>, uint32_t> cells;
  // emplace keeps the first cell if a folder and name occur twice, the same choice CellNamed
  // makes.
  for (uint32_t cell : doc.GetDocumentIDs()) cells.emplace(std::pair{FolderOfCell(doc, cell), doc.ItemName(cell)}, cell);
  return cells;
}

}  // namespace

// Call it before the change, as it stores the values found now. Photos are noted by folder and
// name because their cell numbers may not survive a rescan. There is one level of undo: a new
// record replaces the last, but an empty list leaves it alone. Renames are recorded by
// ControlTextDidEndEditing instead.
void CContactSheetView::NoteChangeOf(ChangeKind kind, const std::vector<uint32_t>& cells) {
  if (!m_pDocument || kind == ChangeKind::Rename) return;
  LastChange change;
  change.kind = kind;
  for (uint32_t cell : cells)
    if (cell != kNoCell)
      change.before.push_back(
          {FolderOfCell(*m_pDocument, cell), m_pDocument->ItemName(cell), ValueOfKind(*m_pDocument, cell, kind, GlobalPrefs())});
  if (change.before.empty()) return;
  m_lastChange = std::move(change);
}

void CContactSheetView::NoteChangeOfSelection(ChangeKind kind) {
  if (!m_pDocument) return;
  std::vector<uint32_t> cells;
  for (uint32_t cell : m_pDocument->GetDocumentIDs())
    if (m_pDocument->ItemSelection(cell) & 1) cells.push_back(cell);
  NoteChangeOf(kind, cells);
}

// The word for the kind of change, or an empty string when nothing can be undone.
std::string CContactSheetView::LastChangeName() const {
  if (!CanUndoLastChange()) return "";
  switch (m_lastChange->kind) {
    case ChangeKind::Rename:
      return "Rename";
    case ChangeKind::ColorClass:
      return "Color Class";
    case ChangeKind::Rating:
      return "Rating";
    case ChangeKind::Tag:
      return "Tag";
  }
  return "";
}

// Refused while the rename field is open. A rename also needs its photo to be found under the new
// name; for the other kinds a record is enough, and UndoLastChange skips photos that are gone.
bool CContactSheetView::CanUndoLastChange() const {
  if (!m_lastChange || !m_pDocument || m_renameDocumentCell != kNoCell) return false;
  if (m_lastChange->kind == ChangeKind::Rename)
    return CellNamed(*m_pDocument, m_lastChange->folder, m_lastChange->newName) != kNoCell;
  return true;
}

// Back to the old name through a temporary one, as the rename went, so that a
// change of letter case alone is taken back too. Nothing is taken back when the
// old name has been given to another file since.
bool CContactSheetView::UndoLastChange() {
  if (!CanUndoLastChange() || IsBusy()) return false;
  // Copied because the reset on the next line destroys the original. The record is used up at
  // once, so a failed undo cannot be tried again and an undo cannot itself be undone.
  const LastChange last = *m_lastChange;
  m_lastChange.reset();
  if (last.kind != ChangeKind::Rename) {
    // Only the photos the change reached are written again.
    const auto cells = CellsByName(*m_pDocument);
    for (const LastChange::Before& b : last.before) {
      const auto at = cells.find({b.folder, b.name});
      if (at == cells.end()) continue;
      const uint32_t cell = at->second;
      if (ValueOfKind(*m_pDocument, cell, last.kind, GlobalPrefs()) == b.value) continue;
      if (last.kind == ChangeKind::ColorClass) m_pDocument->SetItemColorClass(cell, b.value, GlobalPrefs());
      else if (last.kind == ChangeKind::Rating) m_pDocument->SetItemRating(cell, b.value, true, GlobalPrefs());
      else m_pDocument->SetItemTag(cell, b.value != 0, GlobalPrefs());
      RedrawCell(DocumentCellToVisibleCell(cell));
      DocumentCellDidChange(cell);
    }
    UpdateAll();
    return true;
  }
  const uint32_t cell = CellNamed(*m_pDocument, last.folder, last.newName);
  if (std::filesystem::exists(std::filesystem::path(last.folder) / last.oldName) &&
      CellNamed(*m_pDocument, last.folder, last.oldName) != cell) {
    AppUtils::PlayAlertSound();
    return true;
  }
  std::string temporary;
  AppUtils::CreateGUIDString(temporary);
  // Only the extension of the present name is added: "b.jpg" gives the generated text followed by
  // ".jpg".
  temporary += std::filesystem::path(last.newName).extension().string();
  bool undone = false;
  if (m_pDocument->SetItemName(cell, temporary, GlobalPrefs(), true)) {
    undone = m_pDocument->SetItemName(cell, last.oldName, GlobalPrefs(), true);
    // Reached with the photo under its temporary name. If the old name is refused, the new one is
    // put back so that the photo does not keep the generated name; only when that fails too is it
    // logged.
    if (!undone && !m_pDocument->SetItemName(cell, last.newName, GlobalPrefs(), true))
      SKLog("Undo rename: could not give '%s' its name back", last.newName.c_str());
  }
  if (!undone) AppUtils::PlayAlertSound();
  UpdateAll();
  return true;
}
