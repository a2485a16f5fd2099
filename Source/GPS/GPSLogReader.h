// GPS logs (GPX, NMEA, NMEA with the gisteq header) read through gpsbabel into a
// track: the converter turns a GPX log into GPX and the others into $GPRMC/$GPGGA
// sentences, parsed here.
#pragma once

#include <string>
#include <vector>

#include "GPS/GPSCoordinate.h"

// The converter's input format for the log's text ("gpx", "nmea,gisteq", "nmea"),
// from its first 100 lines; empty when none was recognised.
std::string DetectGPSLogFormat(const std::string& text);

// Appends the fixes of the converter's NMEA output to the track.
void ParseGPSConverterOutput(const std::string& output, GPSTrack& track);

// Appends the track points of the converter's GPX output that have a time: position
// in full precision, <ele> as altitude, <speed> (metres per second) in knots, the
// time read as UTC to the second. A point whose time is not in UTC ("Z"), whose
// position is not a number within range, or whose time is not a date is left out.
void ParseGPSConverterGPX(const std::string& output, GPSTrack& track);

// The argument vector that converts one log: a GPX log comes back as GPX, which
// keeps every decimal of a position (the converter's NMEA sentences keep three of a
// minute, about two metres); other logs come back as NMEA sentences.

std::vector<std::string> GPSConverterArguments(const std::string& converter, const std::string& format,
                                               const std::string& logPath);

// "GPSBabelPath" when it names an absolute path, else /usr/bin/gpsbabel.
std::string GPSConverterPath();

// Reads one log through the converter and appends its fixes (GPX output or NMEA
// sentences, whichever the converter wrote). False, nothing
// appended, when the file cannot be read, no format is recognised, the converter
// cannot be started, ends with a non-zero status or writes nothing. Its stderr
// goes to the log.
bool ReadGPSLog(const std::string& path, const std::string& converter, GPSTrack& track);

// Empties the track, then reads the logs in order. On the first failure the track
// is emptied again, *failedPath names that log and the answer is false.
bool LoadGPSLogs(const std::vector<std::string>& paths, const std::string& converter, GPSTrack& track,
                 std::string* failedPath);
