// The two print layouts the page painters read, and the arithmetic that fills
// them: the contact-sheet grid from margins, page size, rows and columns; page
// counts; and the size rules for fitting a photo into a cell or a proof page.
// Plain functions and records; any thread.
#pragma once

#include <cstdint>
#include <string>

// Inches, y up, origin at the bottom left of the imageable area.
struct PrintRect {
  double x = 0, y = 0, width = 0, height = 0;
};

struct tContactSheetLayout {
  std::string profilePath;
  std::string reservedText;
  std::string headerTemplate;
  std::string footerTemplate;
  std::string thumbTitleTemplate;
  uint16_t initialPage = 1;
  int32_t numRows = 0;
  int32_t numColumns = 0;
  uint32_t thumbOrientation = 0;  // 0 as shot, 1 landscape, 2 portrait
  uint32_t renderSource = 1;      // 0 the companion of a RAW+JPEG pair
  uint32_t rawQuality = 0;        // 1 draft: a raw file's embedded preview
  double gridOffsetX = 0;
  double cellWidth = 0;
  double imageHeight = 0;
  double columnPitch = 0;
  double rowPitch = 0;
  double thumbTitleHeight = 0;
  double headerHeight = 0;
  double footerHeight = 0;
  double resolution = 300.0;
  uint8_t drawBorders = 0;
  uint8_t applyCrop = 0;
  PrintRect pageRect;
  uint8_t printerScalingOff = 0;
};

struct tProofsLayout {
  std::string profilePath;
  std::string headerTemplate;
  std::string footerTemplate;
  uint16_t initialPage = 1;
  uint32_t renderSource = 1;
  uint32_t rawQuality = 0;
  double resolution = 240.0;
  uint8_t drawBorder = 0;
  uint8_t applyCrop = 0;
  PrintRect pageRect;
  uint8_t printerScalingOff = 0;
};

// What the contact-sheet calculation reads of the dialog.
struct PrintLayoutInputs {
  // Margins and thumbnail spacing as typed, in the display unit.
  double marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
  double thumbMarginH = 0.2, thumbMarginV = 0.2;
  bool unitsAreInches = true;
  // The imageable area in points; zero without page setup.
  double pageWidthPoints = 0, pageHeightPoints = 0;
  bool headerHasText = false, footerHasText = false;
  // One 12-point line of header or title text, in inches.
  double lineHeight = 0;
  int32_t titleLines = 1;
  int32_t rows = 3, columns = 3;
  uint32_t orientation = 0;
};

inline constexpr double kInchesPerCentimetre = 0.39370078740157477;
// The gap every text block of a contact sheet keeps from its neighbour (1/32 inch).
inline constexpr double kPrintTextGap = 0.03125;
// Smallest cell width and image height that still make a layout.
inline constexpr double kPrintMinimumThumb = 0.75;

// The printable rectangle inside the margins, in inches.
PrintRect PrintPageRect(const PrintLayoutInputs& in);

// Fills the geometry of `layout` (its templates and print-run fields are left as
// they are); false when a cell would be narrower or an image lower than 0.75 inch,
// and the layout is then unchanged.
bool CalcContactSheetLayout(const PrintLayoutInputs& in, tContactSheetLayout& layout);

// Pages for n photos at rows x columns a page (0 for no photos or an empty grid).
uint64_t ContactSheetPageCount(uint64_t photos, int32_t rows, int32_t columns);

// The dialog's page-count line: "Error: thumbnail size is too small." without a
// layout, else "%ld page(s)". `printEnabled` is false without a layout and, since
// a print job needs a page, without photos.
std::string PageCountText(bool haveLayout, uint64_t photos, int32_t rows, int32_t columns, bool* printEnabled);

// The longer side of w x h fitted into W x H without enlarging, rounded.
int64_t ScaleSizeForBitmap(int64_t w, int64_t h, int64_t W, int64_t H);

// A proof photo's size fitted into W x H, enlarged or reduced, whole pixels.
void FitSizeIntoBox(int64_t w, int64_t h, int64_t W, int64_t H, int64_t* outW, int64_t* outH);

// The quarter turns that give a thumbnail the layout's orientation, from the
// photo's own rotation r (0..3) and the bitmap's size before any turn.
int ThumbOrientationTurns(uint32_t orientation, int r, int64_t w, int64_t h);
