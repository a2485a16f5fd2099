// What a movie says about its shot, read from its own boxes or chunks: the capture
// date, the camera's make and model, and where it was taken. QuickTime and MP4 keep
// them in the movie header (mvhd), the user data (©day, ©mak, ©mod, ©xyz), Apple's
// metadata keys and a maker's TAGS atom; AVI in its IDIT chunk and INFO list.
#pragma once

#include <cstdint>
#include <string>

#include "Foundation/VTDateTime.h"
#include "KIV/Formats/KIVMovieXMP.h"
#include "Records/KIVEmbeddedRuns.h"

class KIVImageInfoRec;

struct KIVMovieFacts {
  VTDateTime capture;  // year 0: the movie states none
  // The date is only the movie header's: when the file was written, which a date
  // the movie's XMP states goes before.
  bool captureIsFileTime = false;
  std::string make, model;
  bool hasPosition = false, hasAltitude = false;
  double latitude = 0, longitude = 0, altitude = 0;  // degrees north and east, metres
  // The frame as shown (after the track's quarter turn), when the boxes state it
  // plainly: one video track whose sample description and track header agree on
  // square pixels and whose matrices turn by right angles. 0: ask the decoder.
  int32_t frameWidth = 0, frameHeight = 0;
  // The JPEG thumbnail of the user data's 'thmb' box (3GPP), else of the movie's
  // XMP packet (base64 text): its place in the record's form and its frame.
  uint32_t thumbOffset = 0, thumbLength = 0;
  KIVEmbeddedRuns thumbRuns;
  uint16_t thumbWidth = 0, thumbHeight = 0;
};

// The facts of a QuickTime or MP4 file of `size` bytes. A damaged box ends the walk
// of its level; what was read before it stays.
void KIVReadQuickTimeFacts(const KIVMovieRead& read, uint64_t size, KIVMovieFacts* out);
// The facts of a RIFF (AVI) file of `size` bytes.
void KIVReadRIFFFacts(const KIVMovieRead& read, uint64_t size, KIVMovieFacts* out);
// Either, by the file's first bytes.
void KIVReadMovieFacts(const KIVMovieRead& read, uint64_t size, KIVMovieFacts* out);

// The facts of the file at `path`: kKIVOK, or kKIVFileError when it cannot be read.
int KIVMovieLoadFacts(const std::string& path, KIVMovieFacts* out);

// Puts the facts into the record: capture date, make, model, GPS position and thumbnail.
void KIVApplyMovieFacts(const KIVMovieFacts& facts, KIVImageInfoRec* rec);

// An ISO 6709 point ("+27.1281+100.2508+000.000/", degrees, or the DDMM and DDMMSS
// forms): false when it is not one.
bool KIVParseISO6709(const std::string& text, double* latitude, double* longitude, double* altitude,
                     bool* hasAltitude);

// An AVI date ("Mon Mar 10 15:04:43 2003", "2009/10/27 12:14:34", "2020-08-28"),
// a wall-clock time without zone: false when it is not a calendar date.
bool KIVParseRIFFDate(const std::string& text, VTDateTime* out);
