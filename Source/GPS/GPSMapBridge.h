// The program's side of the map pages: their addresses, the script calls sent to
// them (numbers in the C locale, texts escaped for a script string literal) and the
// messages the pages raise as alerts.
#pragma once

#include <string>

inline constexpr char kGPSChooseCoordinatesPage[] = "maps_v2/chooseCoordinates.htm";
inline constexpr char kGPSPhotoMapPage[] = "maps_v2/mapGPS.html";
inline constexpr char kGPSImportPage[] = "maps_v2/importCoordinates.htm";

struct GPSMapMessage {
  enum Kind { kNone, kLoaded, kLocation } kind = kNone;
  double latitude = 0, longitude = 0;
};
// "load_complete", or "!lat|lon!" (every "!" at either end removed, empty pieces
// left out, exactly two pieces); anything else is kNone.
GPSMapMessage ParseGPSMapAlert(const std::string& text);

// Inside '…' or "…": backslash, quotes, line breaks, U+2028/U+2029 and NUL escaped.
std::string GPSScriptLiteral(const std::string& text);

std::string GPSShowCoordinateScript(double latitude, double longitude);
std::string GPSSetAddressScript(const std::string& address);
inline constexpr char kGPSGetAddressScript[] = "getAddress()";
std::string GPSShowMarkerScript(double latitude, double longitude, const std::string& fileName);
inline constexpr char kGPSShowNoGPSScript[] = "showNoGPS();";

// "GPSMapServerAddress", by default the program's own pages as a file: address;
// the page's address with the program's tile address template as the query
// "tiles" and the tiles' attribution as "attribution".
std::string GPSMapServerAddress();
std::string GPSMapPageAddress(const std::string& page);
