/*
 * Runs a modal window that picks the home location, either from the one selected photo or from a
 * typed or map-picked position. Whatever the source, the position ends up in the entry fields, and
 * OK stores what they hold at that moment. The radio buttons choose which source refreshes the
 * fields and the map, both on a click and when the map page reports that it has loaded.
 * RunSetGPSHomeDialog owns the window on its stack and publishes it through two file-level
 * pointers while the modal loop runs.
 */
#include "Source_GTK/GPS/SetGPSHomeWindow.h"

#include <gtkmm.h>

#include <vector>

#include "Browser/ContactSheetGridModel.h"
#include "Document/SKDocAccess.h"
#include "GPS/GPSDialogSettings.h"
#include "KIV/KIVGPS.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/GPS/GPSEntryGroup.h"
#include "Source_GTK/GPS/GPSMapView.h"
#include "Source_GTK/GPS/GPSWindowParts.h"

namespace {

// Set only during the modal loop; both point into a stack object and go back to null before it is
// destroyed.
Gtk::Window* gRunning = nullptr;
GPSMapView* gMap = nullptr;

// The view may be null here. The selected-photo radio is then disabled, which keeps FromSelected
// from reaching m_view.
class SetGPSHomeWindow : public Gtk::Window, public sigslot::has_slots {
 public:
  explicit SetGPSHomeWindow(ContactSheetViewRef view)
      : m_view(view), m_fields(LoadSetGPSHomeSettings(CPreferences::GetPreferences()).format),
        m_place(*this, "SetGPSHomeDialog", "SetGPSHomeDialog", false),
        m_snapshots(*this, m_fields, m_place.Wnd(), [this](double lat, double lon) {
          m_map.Run(GPSShowCoordinateScript(lat, lon));
          m_fields.ShowFormatFields();
        }) {
    set_title("Set GPS Home");
    set_default_size(640, 560);
    m_homeFromSelectedRadio.set_label("Use the selected photo's location");
    m_homeFromEditedRadio.set_label("Use the location below");
    m_homeFromEditedRadio.join_group(m_homeFromSelectedRadio);
    m_box.set_border_width(12);
    m_box.set_spacing(8);
    m_box.pack_start(m_homeFromSelectedRadio, Gtk::PACK_SHRINK);
    m_box.pack_start(m_homeFromEditedRadio, Gtk::PACK_SHRINK);
    m_fieldsBox.set_spacing(6);
    m_fieldsBox.pack_start(m_fields, Gtk::PACK_SHRINK);
    m_fieldsBox.pack_start(m_snapshots.Button(), Gtk::PACK_SHRINK);
    m_box.pack_start(m_fieldsBox, Gtk::PACK_SHRINK);
    if (Gtk::Widget* map = m_map.Widget()) m_box.pack_start(*map, Gtk::PACK_EXPAND_WIDGET);
    m_showOnMap.set_label("Show on Map");
    m_ok.set_label("OK");
    m_cancel.set_label("Cancel");
    m_buttons.set_spacing(6);
    m_buttons.pack_start(m_showOnMap, Gtk::PACK_SHRINK);
    m_buttons.pack_end(m_ok, Gtk::PACK_SHRINK);
    m_buttons.pack_end(m_cancel, Gtk::PACK_SHRINK);
    m_box.pack_end(m_buttons, Gtk::PACK_SHRINK);
    add(m_box);

    m_map.SetMessageHandler([this](const GPSMapMessage& m) {
      if (m.kind == GPSMapMessage::kLoaded) PageLoaded();
      else m_fields.SetCoordinateFields(m.latitude, m.longitude);
    });
    m_map.Load(kGPSChooseCoordinatesPage);

    float homeLat = 0, homeLon = 0;
    GetGPSHomeLocation(&homeLat, &homeLon);
    // Starts from the stored home. SelectedPhotoPosition writes to these only when it succeeds, so
    // a photo without a position leaves home in the fields.
    double lat = homeLat, lon = homeLon;
    // The order of the tests matters: SelectedPhotoPosition uses m_view without a null check, and
    // the first test covers that.
    const bool photo = view && view->CalcNumItemsSelected() == 1 && SelectedPhotoPosition(&lat, &lon);
    m_homeFromSelectedRadio.set_sensitive(photo);
    // The first radio of a group starts active, so this one has to be switched on. It happens
    // before the toggled handlers are connected and so starts no delayed call.
    m_homeFromEditedRadio.set_active(true);
    m_fields.SetCoordinateFields(lat, lon);
    m_fields.ShowFormatFields();

    // The radios act a moment after the click, once the group has settled.
    m_homeFromSelectedRadio.signal_toggled().connect([this] {
      if (m_homeFromSelectedRadio.get_active()) Delayed(&SetGPSHomeWindow::FromSelected);
    });
    m_homeFromEditedRadio.signal_toggled().connect([this] {
      if (m_homeFromEditedRadio.get_active()) Delayed(&SetGPSHomeWindow::FromEdited);
    });
    m_showOnMap.signal_clicked().connect([this] { ShowTyped(); });
    m_ok.signal_clicked().connect([this] { OnOK(); });
    m_cancel.signal_clicked().connect([this] { Cancel(); });
    signal_delete_event().connect([this](GdkEventAny*) {
      Cancel();
      return true;
    });
    if (view) {
      connect(view->WillCloseSignal(), [] {});
      connect(view->DidSortSignal(), [this] { m_fields.ShowFormatFields(); });
    }
    m_place.Restore();
    SKTheme::skinWindow(*this);
    show_all();
    m_fields.ShowFormatFields();
  }

  GPSMapView& Map() { return m_map; }
  GPSWindowPlace& Place() { return m_place; }

 private:
  // The handler runs 0.1 s later; a window gone by then takes its timer with it.
  void Delayed(void (SetGPSHomeWindow::*handler)()) {
    // mem_fun on a sigc::trackable object is what cancels the call when the window is destroyed; a
    // lambda holding this would not be cancelled.
    Glib::signal_timeout().connect_once(sigc::mem_fun(*this, handler), 100);
  }
  // Leaves the home location and the saved settings as they were; the window's place is still
  // saved after the loop ends.
  void Cancel() {
    disconnect_all();
    SKModal::Abort(this);
  }
  // The one selected photo's position, when it has one.
  bool SelectedPhotoPosition(double* lat, double* lon) {
    std::vector<unsigned long> cells;
    m_view->SelectedCellsInSortedOrder(&cells);
    // Exactly one cell is required, so an empty or multiple selection yields no position and
    // leaves the outputs untouched.
    if (cells.size() != 1) return false;
    SKDocImageInfoPtr info;
    SKDoc_ItemImageInfoPtr(&KIVPrefs::GetGlobalKIVPrefs(), m_view->Document(), uint32_t(cells[0]), info);
    if (!info || !KIVHasGPSInfo(info.get())) return false;
    *lat = info->GetGPSInfo()->latitude;
    *lon = info->GetGPSInfo()->longitude;
    return true;
  }
  void FromSelected() {
    double lat = 0, lon = 0;
    // Without a position the fields and the map keep what they show.
    if (!SelectedPhotoPosition(&lat, &lon)) return;
    m_fields.SetCoordinateFields(lat, lon);
    m_map.Run(GPSShowCoordinateScript(lat, lon));
    m_fields.ShowFormatFields();
  }
  void FromEdited() {
    ShowTyped();
    m_fields.ShowFormatFields();
  }
  void ShowTyped() {
    double lat = 0, lon = 0;
    m_fields.GetCoordinateFields(&lat, &lon);
    m_map.Run(GPSShowCoordinateScript(lat, lon));
  }
  // The saved address is sent only on the first load, but the chosen source is shown after every
  // load, since a fresh page has no position yet.
  void PageLoaded() {
    if (!m_addressSent) {
      m_map.Run(GPSSetAddressScript(LoadSetGPSHomeSettings(CPreferences::GetPreferences()).mapAddress));
      m_addressSent = true;
    }
    if (m_homeFromSelectedRadio.get_active()) FromSelected();
    else if (m_homeFromEditedRadio.get_active()) FromEdited();
  }
  // The map's address is fetched first, while the modal loop still runs. The settings and the home
  // location are both set before SavePreferences, so the save and the push to external modules
  // come after all changes.
  void OnOK() {
    const std::optional<std::string> address = GPSMapAddress(m_map);
    SaveSetGPSHomeSettings({m_fields.CurrentFormat(), address.value_or("")}, address.has_value(),
                           CPreferences::GetPreferences());
    disconnect_all();
    double lat = 0, lon = 0;
    // The fields give doubles, and the cast to float rounds them: between 64 and 128 degrees
    // neighbouring floats lie about 0.0000076 degrees apart.
    m_fields.GetCoordinateFields(&lat, &lon);
    // The home location is kept in single precision.
    SetGPSHomeLocation(float(lat), float(lon));
    SKModal::Abort(this);
    CPreferences::SavePreferences();
    CPreferences::PushPreferencesToExternalModules();
  }

  ContactSheetViewRef m_view;
  bool m_addressSent = false;
  Gtk::Box m_box{Gtk::ORIENTATION_VERTICAL};
  Gtk::RadioButton m_homeFromSelectedRadio, m_homeFromEditedRadio;
  Gtk::Box m_fieldsBox{Gtk::ORIENTATION_HORIZONTAL};
  GPSEntryGroup m_fields;
  GPSMapView m_map;
  Gtk::Box m_buttons{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button m_showOnMap, m_ok, m_cancel;
  GPSWindowPlace m_place;
  // Stays after m_fields and m_place, which its constructor receives and which must already be
  // built.
  GPSPositionSnapshots m_snapshots;
};

}  // namespace

// Opens even without a view or a selection, since a home location can be typed. Returns once OK,
// Cancel or the title bar has ended the loop.
void RunSetGPSHomeDialog(ContactSheetViewRef view) {
  SetGPSHomeWindow window(view);
  gRunning = &window;
  gMap = &window.Map();
  SKModal::RunForWindow(window);
  gRunning = nullptr;
  gMap = nullptr;
  window.Place().Save();
  window.hide();
}

Gtk::Window* GetRunningSetGPSHomeWindow() { return gRunning; }
GPSMapView* GetRunningSetGPSHomeMap() { return gMap; }
