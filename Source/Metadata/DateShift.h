// Moving date texts by a fixed number of seconds on the wall clock, each from its own
// value, so that dates keep their differences to one another. The text keeps its
// form: its precision, its fraction of a second and its time zone stay as written
// (no zone conversion takes place).
//
// Threads: any; pure functions.
#pragma once

#include <cstdint>
#include <string>

class VTDateTime;

// Seconds between two wall-clock readings (fields only: fraction and zone ignored).
int64_t WallClockSecondsBetween(const VTDateTime& from, const VTDateTime& to);

// Moves the fields of `value` by `seconds`; false (value unchanged) when the result
// would leave the years 1 to 9999. The fraction and the zone are kept.
bool ShiftWallClock(VTDateTime& value, int64_t seconds);

// "YYYY:MM:DD HH:MM:SS" (the 19 characters of an EXIF date) moved by `seconds`. False,
// out untouched, for a text that is no such date (blank, zero or out of range
// fields) or a result outside the years 1 to 9999.
bool ShiftExifDateText(const char* text19, int64_t seconds, char* out19);

// An XMP date ("YYYY-MM-DDThh:mm[:ss[.f]][zone]", or in the EXIF style some programs
// write there, "YYYY:MM:DD hh:mm:ss", kept so) moved by `seconds`; seconds are
// written only where the text had them or the move needs them. A date without a time
// of day moves only by whole days of the shift (towards zero). False for a text that
// is no such date, for a year or year-month only, or when nothing would change.
bool ShiftXMPDateText(const std::string& text, int64_t seconds, std::string& out);

// An IIM date ("CCYYMMDD") with its time when given ("HHMMSS", any zone "+HHMM" after
// it kept as written) moved by `seconds`; a date without its time moves only by
// whole days of the shift (towards zero). False, both untouched, for texts that are
// no such date or time, a result outside the years 1 to 9999, or no change.
bool ShiftIIMDateText(std::string& date, std::string* time, int64_t seconds);
