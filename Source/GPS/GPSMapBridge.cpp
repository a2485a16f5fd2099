/*
 * Builds the addresses and script calls the program sends to its map pages and reads the alert
 * texts the pages send back. Numbers are formatted and parsed in the C locale on both paths, so a
 * decimal comma can neither split a script argument nor cut a coordinate short. Texts pass through
 * GPSScriptLiteral before they enter a script, and through URI escaping before they enter a page
 * address. The functions keep no state; server and tile settings are looked up again on each call.
 */
#include "GPS/GPSMapBridge.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Foundation/CNumericLocale.h"
#include "GPS/GPSMapTiles.h"
#include "GPS/GPSSetupSettings.h"

namespace {

// The longest leading decimal number (sign, digits, fraction, exponent); 0 without one.
double LeadingNumber(const std::string& text) {
  // The number is measured by hand and only that stretch goes to strtod, so "inf", "nan" and
  // hexadecimal forms do not get through. "-.5 deg" gives -0.5.
  size_t i = 0;
  while (i < text.size() && g_ascii_isspace(text[i])) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && g_ascii_isdigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && g_ascii_isdigit(text[i])) ++i, ++digits;
  }
  if (!digits) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // An exponent counts only when a digit follows: "12e" and "12e+" read as 12, "12e1" as 120.
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && g_ascii_isdigit(text[j])) {
      while (j < text.size() && g_ascii_isdigit(text[j])) ++j;
      i = j;
    }
  }
  CNumericLocale c;
  return std::strtod(text.substr(start, i - start).c_str(), nullptr);
}

std::string Format(const char* format, double a, double b) {
  CNumericLocale c;
  char text[256];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

GPSMapMessage ParseGPSMapAlert(const std::string& text) {
  GPSMapMessage m;
  if (text == "load_complete") {
    m.kind = GPSMapMessage::kLoaded;
    return m;
  }
  // The length test keeps a lone "!" from serving as both the opening and the closing mark.
  if (text.size() < 2 || text.front() != '!' || text.back() != '!') return m;
  const size_t b = text.find_first_not_of('!');
  if (b == std::string::npos) return m;
  const size_t e = text.find_last_not_of('!');
  const std::string body = text.substr(b, e - b + 1);
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t bar = body.find('|', start);
    const std::string piece = body.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    // Dropping empty pieces before counting lets "!48.1||11.5!" pass as two numbers, while
    // "!48.1|!" has one piece and stays kNone.
    if (!piece.empty()) pieces.push_back(piece);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  if (pieces.size() != 2) return m;
  m.kind = GPSMapMessage::kLocation;
  m.latitude = LeadingNumber(pieces[0]);
  m.longitude = LeadingNumber(pieces[1]);
  return m;
}

// Works on bytes: those of a multi-byte UTF-8 character are never equal to the ASCII characters
// escaped here, so such names pass unchanged, apart from the two separators.
std::string GPSScriptLiteral(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\' || c == '\'' || c == '"') {
      out += '\\';
      out += char(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\0') {
      // Two hexadecimal digits end the escape, so a digit that follows in the text is not drawn
      // into it.
      out += "\\x00";
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      // E2 80 A8 and E2 80 A9 are the UTF-8 forms of U+2028 and U+2029, which older script engines
      // treat as line ends inside a literal.
      out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string GPSShowCoordinateScript(double latitude, double longitude) {
  return Format("showCoordinate(%f, %f)", latitude, longitude);
}

std::string GPSSetAddressScript(const std::string& address) { return "setAddress('" + GPSScriptLiteral(address) + "')"; }

std::string GPSShowMarkerScript(double latitude, double longitude, const std::string& fileName) {
  // The name is appended after formatting, so a "%" in it is not read as a conversion.
  return Format("showGPSMarker(%f, %f, '", latitude, longitude) + GPSScriptLiteral(fileName) + "');\nshowMap();";
}

std::string GPSMapServerAddress() {
  std::string server = StoredGPSSetupSettings().mapServerAddress;
  if (server.empty()) {
    gchar* uri = g_filename_to_uri(GetResourcesFolder().c_str(), nullptr, nullptr);
    server = uri ? uri : "";
    g_free(uri);
  }
  // Page names are appended directly, so the slash has to be there.
  if (!server.empty() && server.back() != '/') server += '/';
  return server;
}

std::string GPSMapPageAddress(const std::string& page) {
  // The pages ask the program for their tiles: it fetches, caches and names them.
  auto query = [](const std::string& text) {
    // With no characters exempted, the braces, slashes and "&" of a value are escaped and cannot
    // end the parameter early.
    gchar* escaped = g_uri_escape_string(text.c_str(), nullptr, FALSE);
    std::string out = escaped;
    g_free(escaped);
    return out;
  };
  return GPSMapServerAddress() + page + "?tiles=" + query(kGPSTilePageTemplate) +
         "&attribution=" + query(GPSTileAttribution());
}
