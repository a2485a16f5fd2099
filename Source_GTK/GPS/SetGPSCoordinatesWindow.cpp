/*
 * Runs a modal window over a fixed list of document cells and writes one position, taken from the
 * entry fields, into the current cell or a run of cells. The fields are the hub: a map pick, a
 * position snapshot or the photo's own position can fill them, and the apply buttons read them
 * back. ShowCurrentPhoto is the shared refresh, called after a move, a sort, an apply, a settings
 * change and the map page's load. Both entry points pass their cells to Run, which keeps the
 * window on its stack and publishes it through two file-level pointers while the modal loop runs.
 */
#include "Source_GTK/GPS/SetGPSCoordinatesWindow.h"

#include <gtkmm.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Document/SKDocAccess.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/ThreadedWorker.h"
#include "GPS/ImportGPSCoordinates.h"
#include "GPS/GPSDialogSettings.h"
#include "KIV/KIVGPS.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Records/KIVStatus.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Browser/CThumbnailControl.h"
#include "Source_GTK/Browser/ThumbnailControl.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/GPS/GPSEntryGroup.h"
#include "Source_GTK/GPS/GPSMapView.h"
#include "Source_GTK/GPS/GPSWindowParts.h"

namespace {

// Non-null only while Run is inside its modal loop. Both pointers refer to objects on Run's stack,
// so callers must not keep them.
Gtk::Window* gRunning = nullptr;
GPSMapView* gMap = nullptr;

constexpr char kCoordinatesTemplate[] = "Stored position: %s";

// Puts value in place of the first "%s", so "none" gives "Stored position: none". The text is
// spliced in, not passed to printf, so a percent sign in value does no harm. A template without
// the mark comes back unchanged.
std::string Fill(const char* templ, const std::string& value) {
  const std::string t = templ;
  const size_t at = t.find("%s");
  return at == std::string::npos ? t : t.substr(0, at) + value + t.substr(at + 2);
}

// Needs a view with a document and at least one cell; Run checks this before construction. The
// cell list is not changed after that, only m_index moves through it.
class SetGPSCoordinatesWindow : public Gtk::Window, public sigslot::has_slots {
 public:
  SetGPSCoordinatesWindow(ContactSheetViewRef view, std::vector<uint32_t> cells)
      : m_view(view), m_document(view->Document()), m_cells(std::move(cells)),
        m_fields(LoadSetGPSCoordinatesSettings(CPreferences::GetPreferences()).format),
        m_place(*this, "SetGPSCoordinatesDialog", "SetGPSCoordinates", false),
        m_snapshots(*this, m_fields, m_place.Wnd(), [this](double, double) {
          // The tick must go first: with it still on, the refresh would put the photo's stored
          // position over the one just chosen.
          m_syncGPSCheckbox.set_active(false);
          ShowCurrentPhoto(true);
        }) {
    CPreferences* prefs = CPreferences::GetPreferences();
    set_title("Set GPS Coordinates");
    set_default_size(680, 640);
    m_box.set_border_width(12);
    m_box.set_spacing(8);
    m_photoFilenameStatic.set_name("photoFilename");
    m_photoCoordinatesStatic.set_name("photoCoordinates");
    m_photoFilenameStatic.set_xalign(0);
    m_photoCoordinatesStatic.set_xalign(0);
    m_currentPhotoView.set_size_request(128, 128);
    // The widget only occupies the space; m_currentPhoto attaches to it and is given the cell to
    // show.
    m_currentPhoto.Attach(SKNativeObject(static_cast<Gtk::Widget*>(&m_currentPhotoView)));
    m_labels.set_spacing(4);
    m_labels.pack_start(m_photoFilenameStatic, Gtk::PACK_SHRINK);
    m_labels.pack_start(m_photoCoordinatesStatic, Gtk::PACK_SHRINK);
    m_photoBox.set_spacing(8);
    m_photoBox.pack_start(m_currentPhotoView, Gtk::PACK_SHRINK);
    m_photoBox.pack_start(m_labels, Gtk::PACK_EXPAND_WIDGET);
    m_box.pack_start(m_photoBox, Gtk::PACK_SHRINK);
    const char* nav[4] = {"Beginning", "Previous", "Next", "Last"};
    // The button's index is the command Move takes: 0 first, 1 back, 2 forward, 3 last.
    for (int i = 0; i < 4; ++i) {
      m_nav[i].set_label(nav[i]);
      m_nav[i].signal_clicked().connect([this, i] { Move(i); });
      m_navBox.pack_start(m_nav[i], Gtk::PACK_SHRINK);
    }
    m_navBox.set_spacing(4);
    m_box.pack_start(m_navBox, Gtk::PACK_SHRINK);
    m_fieldsBox.set_spacing(6);
    m_fieldsBox.pack_start(m_fields, Gtk::PACK_SHRINK);
    m_fieldsBox.pack_start(m_snapshots.Button(), Gtk::PACK_SHRINK);
    m_box.pack_start(m_fieldsBox, Gtk::PACK_SHRINK);
    m_syncMapCheckbox.set_label("Map follows the photo's position");
    m_syncGPSCheckbox.set_label("Fields take the photo's position");
    const SetGPSCoordinatesSettings settings = LoadSetGPSCoordinatesSettings(prefs);
    // Both ticks are restored before their toggled handlers are connected, so restoring them
    // triggers no refresh.
    m_syncMapCheckbox.set_active(settings.syncMap);
    m_syncGPSCheckbox.set_active(settings.syncGPS);
    m_box.pack_start(m_syncMapCheckbox, Gtk::PACK_SHRINK);
    m_box.pack_start(m_syncGPSCheckbox, Gtk::PACK_SHRINK);
    // The map may have no widget; the window then opens with the fields alone.
    if (Gtk::Widget* map = m_map.Widget()) m_box.pack_start(*map, Gtk::PACK_EXPAND_WIDGET);
    m_showOnMap.set_label("Show on Map");
    m_apply.set_label("Apply");
    m_applyToAllButton.set_label("Apply to All");
    m_applyToRemainingButton.set_label("Apply to Remaining");
    m_close.set_label("Close");
    for (Gtk::Button* b : {&m_showOnMap, &m_apply, &m_applyToAllButton, &m_applyToRemainingButton})
      m_buttons.pack_start(*b, Gtk::PACK_SHRINK);
    m_buttons.pack_end(m_close, Gtk::PACK_SHRINK);
    m_buttons.set_spacing(6);
    m_box.pack_end(m_buttons, Gtk::PACK_SHRINK);
    add(m_box);

    // A message that isn't kLoaded carries a position. It goes into the fields only; no photo is
    // written until an apply button is pressed.
    m_map.SetMessageHandler([this](const GPSMapMessage& m) {
      if (m.kind == GPSMapMessage::kLoaded) ShowCurrentPhoto(true);
      else m_fields.SetCoordinateFields(m.latitude, m.longitude);
    });
    m_map.Load(kGPSChooseCoordinatesPage);
    // Passes false so that a change of format alone doesn't make the map or the fields jump back
    // to the photo's position.
    m_fields.SetFormatChangedHandler([this] { ShowCurrentPhoto(false); });
    m_syncMapCheckbox.signal_toggled().connect([this] { ShowCurrentPhoto(true); });
    m_syncGPSCheckbox.signal_toggled().connect([this] { ShowCurrentPhoto(true); });
    m_showOnMap.signal_clicked().connect([this] {
      double lat = 0, lon = 0;
      m_fields.GetCoordinateFields(&lat, &lon);
      m_map.Run(GPSShowCoordinateScript(lat, lon));
    });
    m_apply.signal_clicked().connect([this] { Apply(); });
    m_applyToAllButton.signal_clicked().connect([this] { ApplyFrom(0); });
    m_applyToRemainingButton.signal_clicked().connect([this] { ApplyFrom(m_index); });
    m_close.signal_clicked().connect([this] { Close(); });
    // Returning true stops GTK's default handling, which would destroy a window that lives on
    // Run's stack. Closing by the title bar thus saves the settings as the button does.
    signal_delete_event().connect([this](GdkEventAny*) {
      Close();
      return true;
    });
    // The thumbnail loads on the timer; the page runs on the main loop by itself.
    m_timer = Glib::signal_timeout().connect(
        [this] {
          m_currentPhoto.LoadImageIfNeeded();
          // True keeps the timer repeating every 100 ms until the destructor disconnects it.
          return true;
        },
        100);
    connect(view->WillCloseSignal(), [] {});
    connect(view->DidSortSignal(), [this] { ShowCurrentPhoto(false); });
    m_place.Restore();
    SKTheme::skinWindow(*this);
    show_all();
    ShowCurrentPhoto(false);
  }
  // The timer's lambda holds a bare this, which sigc can't track, so the connection has to be cut
  // by hand.
  ~SetGPSCoordinatesWindow() override { m_timer.disconnect(); }

  GPSMapView& Map() { return m_map; }
  GPSWindowPlace& Place() { return m_place; }

 private:
  // Steps stop at both ends instead of wrapping. The list must not be empty, or size() - 1 would
  // wrap to a huge index.
  void Move(int which) {
    const size_t last = m_cells.size() - 1;
    if (which == 0) m_index = 0;
    else if (which == 1 && m_index > 0) --m_index;
    else if (which == 2 && m_index < last) ++m_index;
    else if (which == 3) m_index = last;
    ShowCurrentPhoto(true);
  }

  // Redraws everything that depends on the current cell. With sync true, the map and the fields
  // also follow the photo, each only if its box is ticked; with false, a typed position stays
  // unless it is 0, 0.
  void ShowCurrentPhoto(bool sync) {
    const uint32_t cell = m_cells[m_index];
    SKDocImageInfoPtr info;
    SKDoc_ItemImageInfoPtr(&KIVPrefs::GetGlobalKIVPrefs(), m_document, cell, info);
    m_currentPhoto.SetItem(m_document, cell);
    // With a single photo, first and last are both true and all four buttons go grey.
    const bool first = m_index == 0, last = m_index + 1 >= m_cells.size();
    m_nav[0].set_sensitive(!first);
    m_nav[1].set_sensitive(!first);
    m_nav[2].set_sensitive(!last);
    m_nav[3].set_sensitive(!last);
    // Done once, on the first refresh after the page has loaded, so later refreshes don't replace
    // an address typed since. Home is shown before the photo's position below, so a synced photo
    // has the last word.
    if (m_map.PageLoaded() && !m_addressSent) {
      float lat = 0, lon = 0;
      GetGPSHomeLocation(&lat, &lon);
      m_map.Run(GPSShowCoordinateScript(lat, lon));
      m_map.Run(GPSSetAddressScript(LoadSetGPSCoordinatesSettings(CPreferences::GetPreferences()).mapAddress));
      m_addressSent = true;
    }
    if (info) {
      if (KIVHasGPSInfo(info.get())) {
        const double lat = info->GetGPSInfo()->latitude, lon = info->GetGPSInfo()->longitude;
        std::string a, b;
        KIVGetGPSCoordAsString(lat, true, short(m_fields.CurrentFormat()), a);
        KIVGetGPSCoordAsString(lon, false, short(m_fields.CurrentFormat()), b);
        m_photoCoordinatesStatic.set_text(Fill(kCoordinatesTemplate, a + ", " + b));
        if (sync && m_map.PageLoaded()) {
          if (m_syncMapCheckbox.get_active()) m_map.Run(GPSShowCoordinateScript(lat, lon));
          if (m_syncGPSCheckbox.get_active()) m_fields.SetCoordinateFields(lat, lon);
        }
        double typedLat = 0, typedLon = 0;
        m_fields.GetCoordinateFields(&typedLat, &typedLon);
        // A pair of exact zeros counts as not yet filled in, so the photo's position is taken even
        // with the sync box off. Zero in one field alone, such as 0, 32.5, is kept.
        if (typedLat == 0 && typedLon == 0) m_fields.SetCoordinateFields(lat, lon);
      } else {
        m_photoCoordinatesStatic.set_text(Fill(kCoordinatesTemplate, "none"));
      }
      m_photoFilenameStatic.set_text(SKDoc_ItemName(m_document, cell));
    }
    m_fields.ShowFormatFields();
    m_applyToAllButton.set_sensitive(m_cells.size() != 1);
    m_applyToRemainingButton.set_sensitive(m_cells.size() != 1);
  }

  // Writes the fields' position to the current cell only. A proxy is turned down before any write
  // and reported as an unsupported file; status 0 means success.
  void Apply() {
    double lat = 0, lon = 0;
    m_fields.GetCoordinateFields(&lat, &lon);
    const uint32_t cell = m_cells[m_index];
    KIVPrefs prefs(KIVPrefs::GetGlobalKIVPrefs());
    const int status = SKDoc_ItemIsAProxy(&prefs, m_document, cell) ? int(kKIVUnsupportedFile)
                                                                     : ApplyGPSPosition(m_document, cell, lat, lon);
    m_view->UpdateAll();
    // Reads the photo again after the write, so the label shows what is stored now. This comes
    // before the message box, so the window is already up to date behind it.
    ShowCurrentPhoto(true);
    if (status != 0) Refused({{cell, status}}, 1);
  }

  // Takes the cells from start to the end, the current one included: with five cells and m_index
  // 2, cells 2, 3 and 4 are written and the count tried is 3.
  void ApplyFrom(size_t start) {
    double lat = 0, lon = 0;
    m_fields.GetCoordinateFields(&lat, &lon);
    ApplyGPSCoordinatesWorker worker(m_document, std::vector<uint32_t>(m_cells.begin() + long(start), m_cells.end()),
                                     lat, lon);
    RunThreadedWorker(nullptr, m_document, &worker, 0);
    m_view->UpdateAll();
    ShowCurrentPhoto(true);
    Refused(worker.Refusals(), m_cells.size() - start);
  }

  // Names each photo that took nothing, with its reason; nothing when none refused.
  void Refused(const std::vector<GPSRefusal>& refusals, size_t tried) {
    const std::string report = GPSRefusalReport(m_document, refusals, tried);
    if (!report.empty()) AppUtils::MessageBox(report.c_str(), MB_OK | MB_ICONEXCLAMATION, 0);
  }

  // Saves the format, both ticks and the map's address, then ends the modal loop. The address is
  // asked for while the map is still running; has_value tells the save whether there was an
  // answer, since value_or turns a missing one into an empty string.
  void Close() {
    const std::optional<std::string> address = GPSMapAddress(m_map);
    SaveSetGPSCoordinatesSettings({m_fields.CurrentFormat(), m_syncMapCheckbox.get_active(),
                                   m_syncGPSCheckbox.get_active(), address.value_or("")},
                                  address.has_value(), CPreferences::GetPreferences());
    // Drops the view's signal connections, so a late sort can't refresh a window that is on its
    // way out.
    disconnect_all();
    SKModal::Abort(this);
  }

  ContactSheetViewRef m_view;
  CSKDoc* m_document;
  std::vector<uint32_t> m_cells;
  size_t m_index = 0;
  bool m_addressSent = false;
  sigc::connection m_timer;
  Gtk::Box m_box{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box m_photoBox{Gtk::ORIENTATION_HORIZONTAL}, m_labels{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box m_fieldsBox{Gtk::ORIENTATION_HORIZONTAL};
  ThumbnailControl m_currentPhotoView;
  // Declared after the widget it attaches to, so it is destroyed before it.
  CThumbnailControl m_currentPhoto;
  Gtk::Label m_photoFilenameStatic, m_photoCoordinatesStatic;
  Gtk::Box m_navBox{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button m_nav[4];
  GPSEntryGroup m_fields;
  Gtk::CheckButton m_syncMapCheckbox, m_syncGPSCheckbox;
  GPSMapView m_map;
  Gtk::Box m_buttons{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button m_showOnMap, m_apply, m_applyToAllButton, m_applyToRemainingButton, m_close;
  GPSWindowPlace m_place;
  // Must stay below m_fields and m_place: members are built in declaration order, and its
  // constructor takes both.
  GPSPositionSnapshots m_snapshots;
};

// Blocks until the window closes. The pointers are cleared before the window leaves scope, and its
// place is saved before it is hidden.
void Run(ContactSheetViewRef view, std::vector<uint32_t> cells) {
  if (cells.empty() || !view || !view->Document()) return;
  SetGPSCoordinatesWindow window(view, std::move(cells));
  gRunning = &window;
  gMap = &window.Map();
  SKModal::RunForWindow(window);
  gRunning = nullptr;
  gMap = nullptr;
  window.Place().Save();
  window.hide();
}

}  // namespace

void RunSetGPSCoordinatesDialog(ContactSheetViewRef view) {
  if (!view || !view->HasSelectedLocalItems()) return;
  std::vector<uint32_t> cells;
  view->GetSelectedLocalCells(&cells);
  Run(view, std::move(cells));
}

// Passes a list of one cell, so the step buttons and both multi-photo buttons are disabled.
void RunSetGPSCoordinatesDialogForItem(ContactSheetViewRef view, uint32_t documentCell) {
  if (!view || !view->IsLocalCell(documentCell)) return;
  Run(view, {documentCell});
}

Gtk::Window* GetRunningSetGPSCoordinatesWindow() { return gRunning; }
GPSMapView* GetRunningSetGPSCoordinatesMap() { return gMap; }
