/*
 * Keeps a single window that walks through the photos of a contact sheet and shows each with its
 * thumbnail, text and map pin. ShowMapsInContactSheet creates or reuses it; Reuse sets the photo
 * to look for, SortComplete turns the sheet's order into m_cells and m_currentIndex, and
 * AdjustControls displays the cell at that index. The buttons, a new sort and the page's loaded
 * message all end in AdjustControls. Closing saves the place and hides the window, and an idle
 * callback then destroys it.
 */
#include "Source_GTK/GPS/GPSMapBrowserWindow.h"

#include <gtkmm.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "Browser/ContactSheetGridModel.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "GPS/GPSMapBridge.h"
#include "KIV/KIVGPS.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Browser/CThumbnailControl.h"
#include "Source_GTK/Browser/ThumbnailControl.h"
#include "Source_GTK/GPS/GPSMapView.h"
#include "Source_GTK/GPS/GPSWindowParts.h"
#include "Variables/InfoText.h"

namespace {

// Stands for no position in the list; SortComplete replaces it with a real index.
constexpr size_t kNone = std::numeric_limits<size_t>::max();

class GPSMapBrowser : public Gtk::Window, public sigslot::has_slots {
 public:
  // The empty position name makes m_place keep the window frame only.
  GPSMapBrowser() : m_place(*this, "GPSMapBrowserWindow", "", false) {
    set_title("GPS Map");
    set_default_size(760, 560);
    m_infoText.set_name("infoText");
    m_infoText.set_editable(false);
    m_infoText.set_size_request(240, -1);
    m_previousButton.set_label("Previous");
    m_nextButton.set_label("Next");
    m_buttons.set_spacing(6);
    m_buttons.pack_start(m_previousButton, Gtk::PACK_SHRINK);
    m_buttons.pack_start(m_nextButton, Gtk::PACK_SHRINK);
    m_side.set_spacing(6);
    m_thumbnailControl.set_size_request(160, 160);
    m_pThumbnailControl.Attach(SKNativeObject(static_cast<Gtk::Widget*>(&m_thumbnailControl)));
    m_side.pack_start(m_thumbnailControl, Gtk::PACK_SHRINK);
    m_side.pack_start(m_buttons, Gtk::PACK_SHRINK);
    m_side.pack_start(m_infoText, Gtk::PACK_EXPAND_WIDGET);
    m_box.set_border_width(8);
    m_box.set_spacing(8);
    m_box.pack_start(m_side, Gtk::PACK_SHRINK);
    // Without the web-view module there is no map widget, and the side column is all that the
    // window holds.
    if (Gtk::Widget* map = m_map.Widget()) m_box.pack_start(*map, Gtk::PACK_EXPAND_WIDGET);
    add(m_box);
    m_previousButton.signal_clicked().connect([this] {
      if (m_currentIndex != 0 && m_currentIndex != kNone) {
        --m_currentIndex;
        AdjustControls();
      }
    });
    m_nextButton.signal_clicked().connect([this] {
      if (!m_cells.empty() && m_currentIndex + 1 < m_cells.size()) {
        ++m_currentIndex;
        AdjustControls();
      }
    });
    // The false at the end connects this ahead of the default key handling, so the shortcuts also
    // work while the text view has the focus.
    signal_key_press_event().connect(
        [this](GdkEventKey* e) {
          const bool ctrl = (e->state & GDK_CONTROL_MASK) != 0, alt = (e->state & GDK_MOD1_MASK) != 0;
          if (e->keyval == GDK_KEY_Escape || (ctrl && !alt && (e->keyval == GDK_KEY_w || e->keyval == GDK_KEY_W))) {
            Close();
            return true;
          }
          // The window has no menu bar, yet Ctrl+Q quits from here as from the
          // browser window, with the same questions first.
          if (ctrl && !alt && (e->keyval == GDK_KEY_q || e->keyval == GDK_KEY_Q)) {
            AppUtils::GetShellSeam().Terminate();
            return true;
          }
          return false;
        },
        false);
    // Before the page has loaded, AdjustControls stops short of the pin and the text, so it runs
    // again here for the photo already chosen.
    m_map.SetMessageHandler([this](const GPSMapMessage& m) {
      if (m.kind == GPSMapMessage::kLoaded) AdjustControls();
    });
    signal_delete_event().connect([this](GdkEventAny*) {
      Close();
      return true;
    });
    // Polls for a thumbnail to load. Returning true keeps the timer running, and the destructor
    // has to end it because the callback holds this.
    m_timer = Glib::signal_timeout().connect(
        [this] {
          m_pThumbnailControl.LoadImageIfNeeded();
          return true;
        },
        100);
    m_map.Load(kGPSPhotoMapPage);
    m_place.Restore();
    SKTheme::skinWindow(*this);
    show_all();
  }
  ~GPSMapBrowser() override { m_timer.disconnect(); }

  GPSMapView& Map() { return m_map; }
  // Closed as the user closes it (its place kept), at the program's end.
  void Dismiss() { Close(); }

  // Dropping all connections first keeps the sheet shown before from closing or re-sorting this
  // window. m_currentCell has to be set before SortComplete, which searches for it.
  void Reuse(ContactSheetViewRef view, uint32_t initialCell) {
    disconnect_all();
    m_view = view;
    m_initialCell = initialCell;
    m_currentIndex = kNone;
    m_currentCell = initialCell;
    if (view) {
      connect(view->WillCloseSignal(), [this] { Close(); });
      connect(view->DidSortSignal(), [this] { SortComplete(); });
    }
    SortComplete();
  }

 private:
  void Close() {
    // Comes before hide(), since Save() does nothing for a hidden window.
    m_place.Save();
    hide();
  }
  // Follows the photo and not its position: with the selection sorted as 7, 3, 9 and cell 3
  // current, the index becomes 1. A cell outside the selection is looked up among all cells, and
  // one found in neither list gives index 0.
  void SortComplete() {
    m_currentIndex = kNone;
    std::vector<unsigned long> cells;
    if (m_view) m_view->SelectedCellsInSortedOrder(&cells);
    auto found = std::find(cells.begin(), cells.end(), m_currentCell);
    if (found == cells.end()) {
      cells.clear();
      if (m_view) m_view->AllCellsInSortedOrder(&cells);
      found = std::find(cells.begin(), cells.end(), m_currentCell);
    }
    m_cells.assign(cells.begin(), cells.end());
    m_currentIndex = found == cells.end() ? 0 : size_t(found - cells.begin());
    AdjustControls();
  }

  void AdjustControls() {
    // The clamp keeps the index inside the list; an empty list, as with a null view, falls back on
    // the initial cell.
    const uint32_t cell = m_cells.empty() ? m_initialCell : m_cells[std::min(m_currentIndex, m_cells.size() - 1)];
    m_currentCell = cell;
    CSKDoc* document = m_view ? m_view->Document() : nullptr;
    SKDocImageInfoPtr info;
    SKDoc_ItemImageInfoPtr(&KIVPrefs::GetGlobalKIVPrefs(), document, cell, info);
    m_pThumbnailControl.SetItem(document, cell);
    m_previousButton.set_sensitive(m_currentIndex != 0);
    // Of three photos, index 0 disables Previous and index 2 disables Next; an empty list disables
    // both.
    m_nextButton.set_sensitive(m_currentIndex != (m_cells.empty() ? 0 : m_cells.size() - 1));
    if (!info || !m_map.PageLoaded()) return;
    if (KIVHasGPSInfo(info.get()))
      m_map.Run(GPSShowMarkerScript(info->GetGPSInfo()->latitude, info->GetGPSInfo()->longitude, info->GetFileName()));
    else
      m_map.Run(kGPSShowNoGPSScript);
    IPTCRec* record = IPTCNewRecord();
    // Stays empty when the record cannot be loaded, which clears the words of the photo shown
    // before.
    std::string text;
    if (record && SKDoc_LoadItemIntoIPTCRec(&KIVPrefs::GetGlobalKIVPrefs(), document, cell, record))
      InfoText::ExpandInfoText(&KIVPrefs::GetGlobalKIVPrefs(), info.get(), record, text);
    IPTCDisposeRecord(&record);
    m_infoText.get_buffer()->set_text(text);
  }

  ContactSheetViewRef m_view = nullptr;
  uint32_t m_initialCell = 0;
  uint32_t m_currentCell = 0;
  std::vector<uint32_t> m_cells;
  size_t m_currentIndex = kNone;
  Gtk::Box m_box{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box m_side{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box m_buttons{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button m_previousButton, m_nextButton;
  Gtk::TextView m_infoText;
  ThumbnailControl m_thumbnailControl;
  CThumbnailControl m_pThumbnailControl;
  sigc::connection m_timer;
  // Declared after the boxes so that it is destroyed before them: its destructor still uses the
  // web view that they hold.
  GPSMapView m_map;
  GPSWindowPlace m_place;
};

std::unique_ptr<GPSMapBrowser> gBrowser;

}  // namespace

void ShowMapsInContactSheet(ContactSheetViewRef view, uint32_t initialCell) {
  if (!gBrowser) {
    gBrowser = std::make_unique<GPSMapBrowser>();
    // Every way of closing ends in hide(), so the release hangs on that signal. Destroying the
    // window right here would pull it away from under its own signal.
    gBrowser->signal_hide().connect([] {
      // Released once the current event has been handled.
      Glib::signal_idle().connect_once([] {
        // Visibility is checked again because the browser may have been presented anew before the
        // idle call, and then has to live on.
        if (gBrowser && !gBrowser->get_visible()) gBrowser.reset();
      });
    });
  }
  gBrowser->Reuse(view, initialCell);
  gBrowser->present();
}

void CloseGPSMapBrowser() {
  if (!gBrowser) return;
  // Saves the place and hides; the idle callback that this queues finds gBrowser empty and does
  // nothing.
  gBrowser->Dismiss();
  gBrowser.reset();
}

Gtk::Window* GetGPSMapBrowserWindow() { return gBrowser.get(); }
GPSMapView* GetGPSMapBrowserMap() { return gBrowser ? &gBrowser->Map() : nullptr; }
