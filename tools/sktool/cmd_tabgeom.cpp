// `sktool tabgeom`: the tab style's geometry of one cell, as the table test reads it.
#include <charconv>
#include <cstdio>
#include <string>

#include "Sktool.h"
#include "Source_GTK/Framework/SKTabStyle.h"

namespace {

// A whole decimal number in [low, high]; false for anything else.
bool ParseNumber(const std::string& text, int low, int high, int& out) {
  // from_chars skips no leading space and takes no plus sign, and it reports an empty text or an
  // int overflow through ec. The pointer test refuses trailing characters: "12px" parses as 12 but
  // stops at the p. On failure out keeps the caller's value.
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < low || value > high) return false;
  out = value;
  return true;
}

void PrintRect(const char* key, const SKTabRect& r) { std::printf("%s: %g %g %g %g\n", key, r.x, r.y, r.width, r.height); }

}  // namespace

// Collects the options into one SKTabCell, then asks SKTabStyle for each rectangle and width. The
// options are checked first, so a bad one ends the command before any geometry is printed.
SKTOOL_COMMAND(cmd_tabgeom, "tabgeom",
               "tabgeom --width W [--x X] [--count N] [--selected] [--no-close] [--icon WxH] [--indicator] "
               "[--title T]  -- prints the close, icon, indicator and counter rectangles and the minimum and "
               "desired widths of one tab cell as `key: x y w h` lines") {
  std::string text;
  int width = 0, x = 0, count = 0;
  if (!sktool::Option(args, "--width", text) || !ParseNumber(text, 1, 100000, width))
    return sktool::Fail("tabgeom needs --width W (1-100000)");
  // The flag is tested before the value so that a missing --x keeps 0, while --x without a usable
  // number is an error and does not fall back to 0.
  if (sktool::Flag(args, "--x") && (!sktool::Option(args, "--x", text) || !ParseNumber(text, -100000, 100000, x)))
    return sktool::Fail("--x needs a whole number");
  if (sktool::Flag(args, "--count") &&
      (!sktool::Option(args, "--count", text) || !ParseNumber(text, 0, 2147483647, count)))
    return sktool::Fail("--count needs a whole number from 0");
  SKTabCell cell;
  // Only x and the width vary. The cell starts at y 0 and is 22 high, so printed y values are
  // relative to the cell's top.
  cell.frame = {static_cast<double>(x), 0, static_cast<double>(width), 22};
  cell.count = count;
  cell.selected = sktool::Flag(args, "--selected");
  cell.hasCloseButton = !sktool::Flag(args, "--no-close");
  cell.indicatorVisible = sktool::Flag(args, "--indicator");
  if (sktool::Flag(args, "--icon")) {
    int iw = 0, ih = 0;
    // "32x16" splits at index 2 into 32 and 16. A missing value ends as npos like a text without
    // an x, and "32x16x2" fails because "16x2" is not a whole number.
    const size_t cross = sktool::Option(args, "--icon", text) ? text.find('x') : std::string::npos;
    if (cross == std::string::npos || !ParseNumber(text.substr(0, cross), 1, 1024, iw) ||
        !ParseNumber(text.substr(cross + 1), 1, 1024, ih))
      return sktool::Fail("--icon needs WxH (1-1024 each)");
    cell.hasIcon = true;
    cell.iconWidth = iw;
    cell.iconHeight = ih;
  }
  if (sktool::Flag(args, "--title") && !sktool::Option(args, "--title", cell.title))
    return sktool::Fail("--title needs a text");
  SKTabStyle style;
  // A close button without width is taken as the sign that the images did not load; stopping here
  // keeps rectangles computed without them from being printed.
  if (style.CloseButtonWidth() <= 0) return sktool::Fail("the tab images are missing from the resources folder");
  PrintRect("close", style.CloseButtonRectForTabCell(cell));
  PrintRect("icon", style.IconRectForTabCell(cell));
  PrintRect("indicator", style.IndicatorRectForTabCell(cell));
  PrintRect("counter", style.ObjectCounterRectForTabCell(cell));
  std::printf("minimum: %g\ndesired: %g\n", style.MinimumWidthOfTabCell(cell), style.DesiredWidthOfTabCell(cell));
  return 0;
}
