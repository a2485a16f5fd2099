#include "Source_GTK/GPS/SetGPSHomeWindow.h"

#include <gtkmm.h>

#include <vector>

#include "Document/SKDocAccess.h"
#include "KIV/KIVGPS.h"
#include "KIV/KIVImageInfo.h"
#include "KIV/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/GPS/GPSEntryGroup.h"
#include "Source_GTK/GPS/GPSMapView.h"

namespace {

Gtk::Window* gRunning = nullptr;
GPSMapView* gMap = nullptr;

class SetGPSHomeWindow : public Gtk::Window {
 public:
  explicit SetGPSHomeWindow(ContactSheetViewRef view)
      : m_view(view), m_fields(CPreferences::GetPreferences()->GetInt("SetGPSFormatCombo", 1)) {
    set_title("Set GPS Home");
    set_default_size(640, 560);
    m_homeFromSelectedRadio.set_label("Use the selected photo's location");
    m_homeFromEditedRadio.set_label("Use the location below");
    m_homeFromEditedRadio.join_group(m_homeFromSelectedRadio);
    m_box.set_border_width(12);
    m_box.set_spacing(8);
    m_box.pack_start(m_homeFromSelectedRadio, Gtk::PACK_SHRINK);
    m_box.pack_start(m_homeFromEditedRadio, Gtk::PACK_SHRINK);
    m_box.pack_start(m_fields, Gtk::PACK_SHRINK);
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

    float lat = 0, lon = 0;
    GetGPSHomeLocation(&lat, &lon);
    const bool photo = ContactSheetView_CalcNumItemsSelected(view) == 1 && SelectedPhotoPosition(&lat, &lon);
    m_homeFromSelectedRadio.set_sensitive(photo);
    m_homeFromEditedRadio.set_active(true);
    m_fields.SetCoordinateFields(lat, lon);
    m_fields.ShowFormatFields();

    m_homeFromSelectedRadio.signal_toggled().connect([this] {
      if (m_homeFromSelectedRadio.get_active()) FromSelected();
    });
    m_homeFromEditedRadio.signal_toggled().connect([this] {
      if (m_homeFromEditedRadio.get_active()) FromEdited();
    });
    m_showOnMap.signal_clicked().connect([this] { ShowTyped(); });
    m_ok.signal_clicked().connect([this] { OnOK(); });
    m_cancel.signal_clicked().connect([this] { SKModal::Abort(this); });
    signal_delete_event().connect([this](GdkEventAny*) {
      SKModal::Abort(this);
      return true;
    });
    show_all();
    m_fields.ShowFormatFields();
  }

  GPSMapView& Map() { return m_map; }

 private:
  // The one selected photo's position, when it has one.
  bool SelectedPhotoPosition(float* lat, float* lon) {
    std::vector<unsigned long> cells;
    ContactSheetView_SelectedCellsInSortedOrder(m_view, &cells);
    if (cells.size() != 1) return false;
    SKDocImageInfoPtr info;
    SKDoc_ItemImageInfoPtr(&KIVPrefs::GetGlobalKIVPrefs(), ContactSheetView_Document(m_view), uint32_t(cells[0]), info);
    if (!info || !KIVHasGPSInfo(info.get())) return false;
    *lat = info->GetGPSInfo()->latitude;
    *lon = info->GetGPSInfo()->longitude;
    return true;
  }
  void FromSelected() {
    float lat = 0, lon = 0;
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
    float lat = 0, lon = 0;
    m_fields.GetCoordinateFields(&lat, &lon);
    m_map.Run(GPSShowCoordinateScript(lat, lon));
  }
  void PageLoaded() {
    if (!m_addressSent) {
      m_map.Run(GPSSetAddressScript(CPreferences::GetPreferences()->GetString("SetGPSMapAddress", "")));
      m_addressSent = true;
    }
    if (m_homeFromSelectedRadio.get_active()) FromSelected();
    else if (m_homeFromEditedRadio.get_active()) FromEdited();
  }
  void OnOK() {
    CPreferences* prefs = CPreferences::GetPreferences();
    // A page that never loaded has no address to give: the stored one stays.
    if (m_map.PageLoaded()) prefs->SetString("SetGPSMapAddress", m_map.AskString(kGPSGetAddressScript).value_or(""));
    prefs->SetInt("SetGPSFormatCombo", m_fields.CurrentFormat());
    float lat = 0, lon = 0;
    m_fields.GetCoordinateFields(&lat, &lon);
    SetGPSHomeLocation(lat, lon);
    SKModal::Abort(this);
    CPreferences::SavePreferences();
    CPreferences::PushPreferencesToExternalModules();
  }

  ContactSheetViewRef m_view;
  bool m_addressSent = false;
  Gtk::Box m_box{Gtk::ORIENTATION_VERTICAL};
  Gtk::RadioButton m_homeFromSelectedRadio, m_homeFromEditedRadio;
  GPSEntryGroup m_fields;
  GPSMapView m_map;
  Gtk::Box m_buttons{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button m_showOnMap, m_ok, m_cancel;
};

}  // namespace

void RunSetGPSHomeDialog(ContactSheetViewRef view) {
  SetGPSHomeWindow window(view);
  gRunning = &window;
  gMap = &window.Map();
  SKModal::RunForWindow(window);
  gRunning = nullptr;
  gMap = nullptr;
  window.hide();
}

Gtk::Window* GetRunningSetGPSHomeWindow() { return gRunning; }
GPSMapView* GetRunningSetGPSHomeMap() { return gMap; }
