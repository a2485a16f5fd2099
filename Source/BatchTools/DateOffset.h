// Calendar arithmetic of the capture-time tool: a signed offset of years, months,
// days, hours, minutes and seconds added to a date-time with carries, the supported
// range of capture dates, and the offsets that turn one capture date into a picked
// one. Wall-clock fields only: no zone or daylight-saving conversion happens here.
#pragma once

#include <cstdint>

#include "Foundation/VTDateTime.h"

class CSKDoc;
class KIVPrefs;

struct DateOffsets {
  int years = 0, months = 0, days = 0, hours = 0, minutes = 0, seconds = 0;
  bool operator==(const DateOffsets&) const = default;
};

// Adds the offsets in place (seconds first, carrying upwards; a day past its month
// rolls into the next). The stored time value is marked absent.
void AddOffset(VTDateTime& value, int years, int months, int days, int hours, int minutes, int seconds);
inline void AddOffset(VTDateTime& value, const DateOffsets& o) {
  AddOffset(value, o.years, o.months, o.days, o.hours, o.minutes, o.seconds);
}

// 1753-01-01 00:00:00 and 2050-12-31 23:59:59.
VTDateTime CaptureDateLowerBound();
VTDateTime CaptureDateUpperBound();
// Replaces a value outside the range by the nearer bound; true when it did.
bool ClampCaptureDate(VTDateTime& value);

// The capture date shifted and kept inside the range; true when the date itself lay
// outside the range (and was clamped) before the shift.
bool ShiftCaptureDate(const VTDateTime& captured, const DateOffsets& offsets, VTDateTime* out);

// The photo's shifted capture date. False, `out` untouched, without image info; else
// as ShiftCaptureDate. Only a local copy is clamped: the document is not changed.
bool GetAdjustedCaptureTime(KIVPrefs* prefs, CSKDoc* document, uint32_t cell, const DateOffsets& offsets,
                            VTDateTime* out);

// The date part of the offsets from a picked date (the capture's time of day is
// ignored), field by field, clamped to the spin ranges.
void OffsetsFromPickedDate(const VTDateTime& captured, int year, int month, int day, DateOffsets& offsets);
// The time part from a picked time of day.
void OffsetsFromPickedTime(const VTDateTime& captured, int hour, int minute, int second, DateOffsets& offsets);

// The spin ranges of the offsets: years 297, months 11, days 30, hours 23,
// minutes and seconds 59 either way.
DateOffsets ClampOffsets(const DateOffsets& offsets);

// "YYYY-MM-DD HH:MM:SS" with every field in its calendar range; false otherwise.
bool ParseDateTimeText(const char* text, VTDateTime& out);
// The same layout.
void FormatDateTimeText(const VTDateTime& value, char out[48]);
