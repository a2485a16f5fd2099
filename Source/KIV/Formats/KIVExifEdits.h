// The EXIF edits in place that the image library asks of the format modules
// (KIV/Formats/EXIFUpdate.h): their result codes and what a segment rewrite changes.
#pragma once

#include <cstdint>
#include <string>

// Result codes of EXIFSyncIFD0TextsWithIPTC besides the parser's (8193, 8195) and the
// read errors 4098/4099.
enum : int {
  kEXIFUpdateFileError = 5,      // open, seek, read or write failed, or a rewrite was refused
  kEXIFUpdateNotWritable = 6,    // the file could not be made writable
  kEXIFUpdateNoMemory = 7,
  kEXIFUpdateSyncFailed = 9,     // the new values are written but could not be synced to disk
  kEXIFUpdateXMPLeft = 10,       // the EXIF holds the values; the XMP's GPS could not be updated
  kEXIFUpdateXMPUnparsable = 11, // nothing written: the XMP packet or sidecar does not parse
};

// What a rewrite of the APP1 segment changes.
struct EXIFSegmentEdits {
  bool setGPS = false;
  double latitude = 0, longitude = 0;  // degrees, negative south and west
  bool hasAltitude = false;
  double altitude = 0;                 // metres, negative below sea level
  bool hasTime = false;
  int16_t time[6] = {0, 0, 0, 0, 0, 0};  // UTC year, month, day, hour, minute, second
  bool hasSpeed = false;
  char speedUnit = 'N';                  // 'K', 'M' or 'N'
  double speed = 0;
  // IFD0 texts to replace (ASCII); an empty optional leaves the entry alone.
  bool setCopyright = false, setArtist = false, setDescription = false;
  std::string copyright, artist, description;
  // IFD0's Orientation (1-8) where the block has the entry, set in place; 0 leaves it.
  uint16_t orientation = 0;
};
