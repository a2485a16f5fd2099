// The coordinate entry group of the two GPS position windows: the format pop-up,
// the hemisphere pop-ups and the degree, minute and second fields, written and read
// in the owner's current format. Main thread.
#pragma once

#include <gtkmm.h>

#include <functional>

#include "GPS/GPSCoordinate.h"

class GPSEntryGroup : public Gtk::Grid {
 public:
  explicit GPSEntryGroup(int currentFormat);

  int CurrentFormat() const { return m_currentFormat; }
  void SetCoordinateFields(double latitude, double longitude);
  void GetCoordinateFields(double* latitude, double* longitude) const;
  // Minute and second fields shown or hidden by the format pop-up's selection.
  void ShowFormatFields();
  // After a format change has been adopted (the owner redisplays then).
  void SetFormatChangedHandler(std::function<void()> handler) { m_onFormatChanged = std::move(handler); }

  Gtk::ComboBoxText m_coordinateFormatCombo, m_latitudeCombo, m_longitudeCombo;
  Gtk::Entry m_latitudeDegreesEdit, m_latitudeMinutesEdit, m_latitudeSecondsEdit;
  Gtk::Entry m_longitudeDegreesEdit, m_longitudeMinutesEdit, m_longitudeSecondsEdit;
  Gtk::Label m_latitudeMinutesStatic, m_latitudeSecondsStatic, m_longitudeMinutesStatic, m_longitudeSecondsStatic;

 private:
  GPSCoordinateFields Fields() const;
  void OnFormatChanged();

  int m_currentFormat;
  bool m_updating = false;
  std::function<void()> m_onFormatChanged;
};
