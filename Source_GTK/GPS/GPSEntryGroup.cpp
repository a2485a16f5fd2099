/*
 * Holds one typed GPS position as hemisphere choices and texts, in the notation chosen in the
 * format pop-up. Reading goes from the widgets through Fields() to the free GetCoordinateFields,
 * and writing goes back through the free SetCoordinateFields, both in m_currentFormat. A format
 * change reads the texts in the old format before it adopts the new one, then shows the matching
 * fields and writes the same position back.
 */
#include "Source_GTK/GPS/GPSEntryGroup.h"

namespace {

const char kMinutesCaption[] = "Minutes:";
const char kSecondsCaption[] = "Seconds:";

void Field(Gtk::Entry& entry, const char* name) {
  entry.set_name(name);
  entry.set_width_chars(10);
}

}  // namespace

// The format number is the row of the format pop-up, 0 to 2 in the order in which the entries are
// appended, so that order carries meaning. A position's two hemisphere fields are row numbers in
// the same way, with North and East as row 0.
GPSEntryGroup::GPSEntryGroup(int currentFormat) : m_currentFormat(currentFormat) {
  set_row_spacing(4);
  set_column_spacing(6);
  m_coordinateFormatCombo.set_name("coordinateFormat");
  m_coordinateFormatCombo.append("Decimal degrees");
  m_coordinateFormatCombo.append("Degrees and decimal minutes");
  m_coordinateFormatCombo.append("Degrees, minutes and seconds");
  m_latitudeCombo.set_name("latitudeHemisphere");
  m_latitudeCombo.append("North");
  m_latitudeCombo.append("South");
  m_longitudeCombo.set_name("longitudeHemisphere");
  m_longitudeCombo.append("East");
  m_longitudeCombo.append("West");
  m_latitudeCombo.set_active(0);
  m_longitudeCombo.set_active(0);
  Field(m_latitudeDegreesEdit, "latDegrees");
  Field(m_latitudeMinutesEdit, "latMinutes");
  Field(m_latitudeSecondsEdit, "latSeconds");
  Field(m_longitudeDegreesEdit, "lonDegrees");
  Field(m_longitudeMinutesEdit, "lonMinutes");
  Field(m_longitudeSecondsEdit, "lonSeconds");
  auto* format = Gtk::make_managed<Gtk::Label>("Format:");
  attach(*format, 0, 0);
  attach(m_coordinateFormatCombo, 1, 0, 5, 1);
  attach(*Gtk::make_managed<Gtk::Label>("Latitude:"), 0, 1);
  attach(m_latitudeCombo, 1, 1);
  attach(m_latitudeDegreesEdit, 2, 1);
  attach(m_latitudeMinutesStatic, 3, 1);
  attach(m_latitudeMinutesEdit, 4, 1);
  attach(m_latitudeSecondsStatic, 5, 1);
  attach(m_latitudeSecondsEdit, 6, 1);
  attach(*Gtk::make_managed<Gtk::Label>("Longitude:"), 0, 2);
  attach(m_longitudeCombo, 1, 2);
  attach(m_longitudeDegreesEdit, 2, 2);
  attach(m_longitudeMinutesStatic, 3, 2);
  attach(m_longitudeMinutesEdit, 4, 2);
  attach(m_longitudeSecondsStatic, 5, 2);
  attach(m_longitudeSecondsEdit, 6, 2);
  m_updating = true;
  m_coordinateFormatCombo.set_active(m_currentFormat);
  m_updating = false;
  // Connected only after the first set_active, so building the group converts nothing;
  // ShowFormatFields is called by hand for the same reason.
  m_coordinateFormatCombo.signal_changed().connect([this] { OnFormatChanged(); });
  ShowFormatFields();
}

GPSCoordinateFields GPSEntryGroup::Fields() const {
  GPSCoordinateFields f;
  f.latitudeHemisphere = m_latitudeCombo.get_active_row_number();
  f.longitudeHemisphere = m_longitudeCombo.get_active_row_number();
  f.latDegrees = m_latitudeDegreesEdit.get_text();
  f.latMinutes = m_latitudeMinutesEdit.get_text();
  f.latSeconds = m_latitudeSecondsEdit.get_text();
  f.lonDegrees = m_longitudeDegreesEdit.get_text();
  f.lonMinutes = m_longitudeMinutesEdit.get_text();
  f.lonSeconds = m_longitudeSecondsEdit.get_text();
  return f;
}

// Starts from the present contents of the widgets, so a field that the conversion leaves alone
// keeps its text.
void GPSEntryGroup::SetCoordinateFields(double latitude, double longitude) {
  GPSCoordinateFields f = Fields();
  ::SetCoordinateFields(f, m_currentFormat, latitude, longitude);
  m_latitudeCombo.set_active(f.latitudeHemisphere);
  m_longitudeCombo.set_active(f.longitudeHemisphere);
  m_latitudeDegreesEdit.set_text(f.latDegrees);
  m_latitudeMinutesEdit.set_text(f.latMinutes);
  m_latitudeSecondsEdit.set_text(f.latSeconds);
  m_longitudeDegreesEdit.set_text(f.lonDegrees);
  m_longitudeMinutesEdit.set_text(f.lonMinutes);
  m_longitudeSecondsEdit.set_text(f.lonSeconds);
}

void GPSEntryGroup::GetCoordinateFields(double* latitude, double* longitude) const {
  ::GetCoordinateFields(Fields(), m_currentFormat, latitude, longitude);
}

void GPSEntryGroup::ShowFormatFields() {
  const int selection = m_coordinateFormatCombo.get_active_row_number();
  // The row number is -1 when nothing is selected; the fields then stay as they are.
  if (selection < 0 || selection > 2) return;
  // Row 0 shows degrees alone, row 1 adds the minutes, and row 2 adds minutes and seconds.
  const bool minutes = selection >= 1, seconds = selection == 2;
  m_latitudeMinutesStatic.set_text(minutes ? kMinutesCaption : "");
  m_longitudeMinutesStatic.set_text(minutes ? kMinutesCaption : "");
  m_latitudeSecondsStatic.set_text(seconds ? kSecondsCaption : "");
  m_longitudeSecondsStatic.set_text(seconds ? kSecondsCaption : "");
  m_latitudeMinutesEdit.set_visible(minutes);
  m_longitudeMinutesEdit.set_visible(minutes);
  m_latitudeSecondsEdit.set_visible(seconds);
  m_longitudeSecondsEdit.set_visible(seconds);
  // Without this, a later show_all() on the owning window would bring back the entries that the
  // format hides.
  m_latitudeMinutesEdit.set_no_show_all(!minutes);
  m_longitudeMinutesEdit.set_no_show_all(!minutes);
  m_latitudeSecondsEdit.set_no_show_all(!seconds);
  m_longitudeSecondsEdit.set_no_show_all(!seconds);
}

void GPSEntryGroup::OnFormatChanged() {
  if (m_updating) return;
  const int selection = m_coordinateFormatCombo.get_active_row_number();
  if (selection < 0 || selection == m_currentFormat) return;
  double lat = 0, lon = 0;
  GetCoordinateFields(&lat, &lon);
  // Has to follow the read above: 45 degrees and 30 minutes mean 45.5 only while format 1 is still
  // current.
  m_currentFormat = selection;
  // The handler already sees the new CurrentFormat(), but the entries still hold the old texts
  // until the last line here rewrites them.
  if (m_onFormatChanged) m_onFormatChanged();
  ShowFormatFields();
  SetCoordinateFields(lat, lon);
}
