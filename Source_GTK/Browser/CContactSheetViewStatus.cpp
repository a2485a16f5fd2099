// The contact sheet's selection accounting (count, size, display-order walks), its
// status line and tab count, the sounds attached to a photo, the cursor over the
// grid and the info-text tooltip. Main thread only; the sound player plays on its own.
#include <gdkmm/cursor.h>
#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <pango/pangocairo.h>

#include <algorithm>

#include "Foundation/AsyncOpenALSoundPlayer.h"
#include "Foundation/StringUtils.h"
#include "Metadata/IPTCRec.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "KIV/KIVThumbnails.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAccessibility.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Framework/HelpDialogWrapping.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Variables/InfoText.h"

namespace {

constexpr double kTooltipWrapWidth = 300;
constexpr unsigned kTooltipSeconds = 10;

// The status formats by key. They are fixed here (English is its own translation), so
// no outside text ever becomes a format.
const char* StatusFormat(const std::string& key) {
  if (key == "Selected All") return "%lu of %lu items selected, %s (%lu files, %lu unknown)";
  if (key == "Selected Tagged") return "%lu of %lu tagged items selected, %s (%lu files, %lu unknown)";
  if (key == "Selected Untagged") return "%lu of %lu untagged items selected, %s (%lu files, %lu unknown)";
  if (key == "RSelected All") return "%lu of %lu items selected, %s (%lu RAW + %lu other = %lu files, %lu unknown)";
  if (key == "RSelected Tagged")
    return "%lu of %lu tagged items selected, %s (%lu RAW + %lu other = %lu files, %lu unknown)";
  return "%lu of %lu untagged items selected, %s (%lu RAW + %lu other = %lu files, %lu unknown)";
}

}  // namespace

void ContactSheetViewWindowHooks::UpdateStatusSelected(CContactSheetView& view) { view.UpdateStatusSelected(); }

// ---- Selection accounting ----

void CContactSheetView::SetNumItemsSelected(uint32_t count) {
  m_curSelectionCount = count;
  if (m_tabObjectCount != static_cast<int32_t>(count)) SetObjectCount(static_cast<int32_t>(count));
}

float CContactSheetView::MegaBytesSelected() {
  if (m_curMegabytesSelected >= 0) return m_curMegabytesSelected;
  m_curMegabytesSelected = m_grid.SelectedMegabytes();
  return m_curMegabytesSelected;
}

uint32_t CContactSheetView::TopLeftVisibleCell() {
  const _UnsPoint point{m_cellWidth / 2, m_visibleStart + m_cellHeight / 2 + 1};
  return LogicalPointToCellIndex(&point);
}

// ---- Status line ----

void CContactSheetView::SetStatus(const std::string& text) {
  m_statusText = text;
  // A tab behind the front one keeps its text for when it comes to the front; the
  // window's field speaks of the tab the user sees.
  ContactSheetViewWindowHooks& hooks = WindowHooks();
  if (hooks.IsFrontView(m_contactSheetWindow, *this)) hooks.SetStatusText(m_contactSheetWindow, text);
}

void CContactSheetView::SetStatusSelected(uint32_t selected) {
  if (selected != NumItemsSelected()) {
    SetNumItemsSelected(selected);
    m_curMegabytesSelected = -1.0f;
  }
  if (!m_pDocument) return;
  const float mb = MegaBytesSelected();
  const unsigned long unknown = m_pDocument->NumUnknownItems();
  std::string size;
  if (mb != 0) size = StringPrintf("%2.2fMB", static_cast<double>(mb));
  else if (selected != 0) size = "Size Info Unavailable";
  else size = "0.0MB";

  if (m_pDocument->FolderOpeningPending()) {
    // Until the rest of the folder is listed the sheet holds only its first screen,
    // so none of its counts is the folder's.
    std::string text = StringPrintf("%lu of the first %lu items selected, %s (listing the rest of the folder…)",
                                    static_cast<unsigned long>(selected), static_cast<unsigned long>(NumItems()),
                                    size.c_str());
    if (selected == 1) {
      const uint32_t first = FirstSelectedCell();
      if (first != kNoCell) text += " | " + m_pDocument->ItemDisplayPathToFile(first);
    }
    SetStatus(text);
    return;
  }
  const int32_t viewType = m_grid.ViewType();
  const char* mode = viewType == kViewTagged ? "Tagged" : viewType == kViewUntagged ? "Untagged" : "All";
  std::string text;
  const bool paired = m_pDocument->CombinesRawPlusJPEG();
  const unsigned long raw = paired ? m_pDocument->NumRAWItems() : 0, other = paired ? m_pDocument->NumOtherItems() : 0;
  const unsigned long total = static_cast<unsigned long>(m_pDocument->NumItems());
  if (paired) {
    text = StringPrintf(StatusFormat(std::string("RSelected ") + mode), static_cast<unsigned long>(selected),
                        static_cast<unsigned long>(NumItems()), size.c_str(), raw, other, raw + other, unknown);
  } else {
    text = StringPrintf(StatusFormat(std::string("Selected ") + mode), static_cast<unsigned long>(selected),
                        static_cast<unsigned long>(NumItems()), size.c_str(), total, unknown);
  }
  // A filter or view mode that hides items says how many of the sheet's it shows.
  if (NumItems() < total) {
    const size_t open = text.rfind(" (");
    if (open != std::string::npos)
      text.insert(open + 2, StringPrintf("%lu of %lu shown; ", static_cast<unsigned long>(NumItems()), total));
  }
  if (selected == 1) {
    const uint32_t first = FirstSelectedCell();
    if (first != kNoCell) text += " | " + m_pDocument->ItemDisplayPathToFile(first);
  }
  SetStatus(text);
}

void CContactSheetView::UpdateStatusSelected() { SetStatusSelected(m_grid.CalcNumItemsSelected()); }

void CContactSheetView::RescanContactSheet() {
  if (m_pDocument) m_pDocument->Rescan(true);
}

// ---- Sounds ----

void CContactSheetView::PlaySoundsForCell(uint32_t documentCell) {
  const bool wasPlaying = AsyncSoundPlayer::IsPlaying();
  AsyncSoundPlayer::StopSound();
  // Sounds that ended are not started again; a request while they play restarts them.
  if (!wasPlaying && documentCell == m_lastSoundPlayedDocumentCell) return;
  if (!m_pDocument) return;
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  if (!m_pDocument->ItemHasSound(documentCell, prefs)) return;
  SKImageInfoPtr info;
  m_pDocument->ItemImageInfoPtr(documentCell, info, prefs);
  if (!info) return;
  int16_t count = 0;
  if (KIVCountSounds(prefs, info.get(), &count) == 0) {
    for (int16_t n = 1; n <= count; ++n) {
      std::string path;
      // A sound file that cannot be read is left out.
      if (KIVGetNthSoundFileName(info.get(), n, path) == 0) AsyncSoundPlayer::LoadSound(path);
    }
    AsyncSoundPlayer::PlaySound();
    m_lastSoundPlayedDocumentCell = documentCell;
  } else if (info->typeCode == kKIVProxyType) {
    AsyncSoundPlayer::LoadSound(m_pDocument->ItemPathToFile(documentCell));
    AsyncSoundPlayer::PlaySound();
    m_lastSoundPlayedDocumentCell = documentCell;
  }
}

// ---- Cursor ----

void CContactSheetView::UpdateCursor(double x, double y) {
  if (x < 0 || y < 0 || x >= m_boundsWidth || y >= m_boundsHeight) return;
  bool zoom = false;
  if (WindowHooks().CursorType() == 1) {
    const _UnsPoint point{static_cast<uint32_t>(x), static_cast<uint32_t>(y + m_visibleStart)};
    zoom = TestHoverButton(point) == -1 && TestZoomArea(point);
  }
  Glib::RefPtr<Gdk::Window> window = m_area.get_window();
  if (!window) return;
  if (zoom) window->set_cursor(Gdk::Cursor::create(window->get_display(), "zoom-in"));
  else window->set_cursor();
}

// ---- Tooltip ----

SKViewRect CContactSheetView::TooltipFrame(const SKViewRect& cell, const SKViewRect& view, double width,
                                           double height) {
  height = std::min(height, view.height);
  // Screen y grows downwards: centred on the cell, then kept inside the view with the top edge winning.
  double y = cell.y + cell.height * 0.5 - height * 0.5;
  y = std::min(y, view.y + view.height - height);
  y = std::max(y, view.y);
  double x = cell.x + cell.width;
  if (x + width > view.x + view.width) x = cell.x - width;
  return SKViewRect{x, y, width, height};
}

void CContactSheetView::ShowTooltip(double x, double y) {
  // The loaded switch: View > Show Info Tooltips changes it, the store hears of it at quit.
  if (!GetProxySettings().contactSheetShowTooltips || IsBusy() || SKModal::Depth() > 0 || !m_tooltipWindow) {
    HideTooltip();
    return;
  }
  if (x < 0 || y < 0 || x >= m_boundsWidth || y >= m_boundsHeight) {
    m_tooltipWindow->hide();
    m_lastTooltipCell = kNoCell;
    return;
  }
  const _UnsPoint point{static_cast<uint32_t>(x), static_cast<uint32_t>(y + m_visibleStart)};
  const uint32_t visible = LogicalPointToCellIndex(&point);
  if (visible != kNoCell && visible != m_lastTooltipCell && m_pDocument) {
    const uint32_t d = VisibleCellToDocumentCell(visible);
    SKImageInfoPtr info;
    if (d != kNoCell && m_pDocument->ItemHasDeepImageInfo(d)) m_pDocument->ItemShallowImageInfoPtr(d, info, false);
    std::string text = InfoText::GetInfoTemplate();
    if (info && InfoText::ExpandInfoText(&KIVPrefs::GetGlobalKIVPrefs(), info.get(), info->iptc, text)) {
      _UnsRect r;
      DrawingRectForCell(&r, visible);
      int ox = 0, oy = 0;
      if (Glib::RefPtr<Gdk::Window> window = m_area.get_window()) window->get_origin(ox, oy);
      const SKViewRect cell{ox + static_cast<double>(r.left), oy + static_cast<double>(r.top) - m_visibleStart,
                            static_cast<double>(r.right - r.left), static_cast<double>(r.bottom - r.top)};
      const SKViewRect view{static_cast<double>(ox), static_cast<double>(oy), static_cast<double>(m_boundsWidth),
                            static_cast<double>(m_boundsHeight)};
      m_tooltipWindow->hide();
      auto* label = dynamic_cast<Gtk::Label*>(m_tooltipWindow->get_child());
      if (!label) {
        label = Gtk::manage(new Gtk::Label());
        label->set_line_wrap(true);
        label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        label->set_xalign(0);
        label->set_margin_start(4);
        label->set_margin_end(4);
        label->set_margin_top(4);
        label->set_margin_bottom(4);
        m_tooltipWindow->add(*label);
        label->show();
      }
      text = StringWrappedForToolTipToPixelWidth(text, static_cast<unsigned>(kTooltipWrapWidth));
      label->set_text(text);
      // Wrapped at a fixed pixel width; the window takes the size the lines ask for.
      Glib::RefPtr<Pango::Layout> layout = label->create_pango_layout(text);
      layout->set_width(static_cast<int>(kTooltipWrapWidth * PANGO_SCALE));
      layout->set_wrap(Pango::WRAP_WORD_CHAR);
      int tw = 0, th = 0;
      layout->get_pixel_size(tw, th);
      label->set_size_request(tw, -1);
      Gtk::Requisition minimum, natural;
      m_tooltipWindow->get_preferred_size(minimum, natural);
      const SKViewRect frame = TooltipFrame(cell, view, natural.width, natural.height);
      m_tooltipWindow->resize(static_cast<int>(frame.width), static_cast<int>(frame.height));
      m_tooltipWindow->move(static_cast<int>(frame.x), static_cast<int>(frame.y));
      m_tooltipWindow->show();
      m_tooltipWindow->raise();
      m_tooltipCloseTimer.disconnect();
      // Tracked by the view, so a timer still pending when the view goes away never fires.
      m_tooltipCloseTimer = Glib::signal_timeout().connect_seconds(sigc::track_obj(
                                                                       [this] {
                                                                         if (m_tooltipWindow) m_tooltipWindow->hide();
                                                                         return false;
                                                                       },
                                                                       *this),
                                                                   kTooltipSeconds);
    }
  }
  m_lastTooltipCell = visible;
}

void CContactSheetView::HideTooltip() {
  m_tooltipCloseTimer.disconnect();
  if (m_tooltipWindow && m_tooltipWindow->get_visible()) m_tooltipWindow->hide();
  m_lastTooltipCell = kNoCell;
}
