// What crosses to and from the map pages: the alert messages, the script calls
// (C-locale numbers under a decimal-comma locale) and script-literal escaping.
#include <gtest/gtest.h>

#include "GPS/GPSMapBridge.h"
#include "tests/support/GermanLocale.h"

namespace {

using GPSMapBridge = GermanLocaleTest;

// The German locale is in force, so 45.5 reads right only if the parser takes a point whatever the
// locale says. A run of ! or | counts as one separator, and exactly two parts make a location. A
// part that does not start with a decimal number gives 0, as do 0x10 and inf, while text after a
// number is dropped.
TEST_F(GPSMapBridge, ReadsThePagesMessages) {
  using K = GPSMapMessage;
  struct Case {
    const char* text;
    K::Kind kind;
    float lat, lon;
  } cases[] = {
      {"load_complete", K::kLoaded, 0, 0},
      {"load_complete ", K::kNone, 0, 0},
      {"!45.5|-122.25!", K::kLocation, 45.5f, -122.25f},
      {"!!45.5|-122.25!!", K::kLocation, 45.5f, -122.25f},
      {"!45.5||-122.25!", K::kLocation, 45.5f, -122.25f},
      {"! 1e1|-2.5E-1xyz!", K::kLocation, 10, -0.25f},
      {"!abc|def!", K::kLocation, 0, 0},
      {"!0x10|inf!", K::kLocation, 0, 0},
      {"!1|2|3!", K::kNone, 0, 0},
      {"!45.5|!", K::kNone, 0, 0},
      {"45.5|-122.25", K::kNone, 0, 0},
      {"!", K::kNone, 0, 0},
      {"!!!!", K::kNone, 0, 0},
      {"", K::kNone, 0, 0},
  };
  for (const Case& c : cases) {
    // A refused message must also leave both coordinates at 0.
    const GPSMapMessage m = ParseGPSMapAlert(c.text);
    EXPECT_EQ(m.kind, c.kind) << c.text;
    EXPECT_FLOAT_EQ(m.latitude, c.lat) << c.text;
    EXPECT_FLOAT_EQ(m.longitude, c.lon) << c.text;
  }
}

TEST_F(GPSMapBridge, ScriptsCarryCLocaleNumbersAndEscapedTexts) {
  EXPECT_EQ(GPSShowCoordinateScript(45.5f, -122.25f), "showCoordinate(45.500000, -122.250000)");
  EXPECT_EQ(GPSSetAddressScript("O'Hare"), "setAddress('O\\'Hare')");
  // Six decimals show the nearest float rather than the number typed, hence -33.868801 for
  // -33.8688f.
  EXPECT_EQ(GPSShowMarkerScript(-33.8688f, 151.2093f, "a'b.jpg"),
            "showGPSMarker(-33.868801, 151.209305, 'a\\'b.jpg');\nshowMap();");
  // The explicit length 7 keeps the NUL inside the string. U+2028 and U+2029 can end a line in a
  // script, so they are escaped; the ellipsis shares their first two bytes and must pass
  // unchanged.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"back\\slash", "back\\\\slash"},
      {"'single' \"double\"", "\\'single\\' \\\"double\\\""},
      {"line\nbreak\r", "line\\nbreak\\r"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"sep\xE2\x80\xA8para\xE2\x80\xA9", "sep\\u2028para\\u2029"},
      {"\xE2\x80\xA6 stays", "\xE2\x80\xA6 stays"},
      {"');alert('x", "\\');alert(\\'x"},
  };
  for (const Case& c : cases) EXPECT_EQ(GPSScriptLiteral(c.in), c.out) << c.in;
}

}  // namespace
