// The toolkit-free rules of the themed text widgets: the rectangles their frames
// draw in, the font size per control size, one-line paste, the rename field's
// character filter and the bullets of password fields. Pure; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

struct SKRectF {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const SKRectF&) const = default;
};

struct SKRoundedRect {
  SKRectF rect;
  double radius = 0;
  bool operator==(const SKRoundedRect&) const = default;
};

// The three shapes of a themed frame of w x h (y down).
struct SKFrameShapes {
  SKRoundedRect gradient;
  SKRoundedRect upperShadow;
  SKRoundedRect background;
};
SKFrameShapes TextFrameShapes(double width, double height);
// Where a field draws its own text (or a password field its bullets).
SKRectF TextFieldContentRect(double width, double height);
// The one subview of a frame view of that size, inset on each side; none when the
// frame view does not hold exactly one subview.
std::optional<SKRectF> InsetSubviewFrame(double width, double height, double xInset, double yInset,
                                         size_t subviewCount);

enum class SKControlSize { kRegular = 0, kSmall = 1, kMini = 2 };
// 11.88, 9.4 and 8 points.
double ControlSizeFontPoints(SKControlSize size);

// Every line-break character (LF, VT, FF, CR, NEL, LS, PS) becomes one blank, so a
// CRLF gives two.
std::string OneLinePasteText(const std::string& text);
bool HasLineBreak(const std::string& text);
// Whether a rename field takes an insertion: never one holding "/" or ":".
bool RenameInsertionAllowed(const std::string& inserted);
inline constexpr const char* kIllegalFilenameCharactersError =
    "The following characters are illegal for filenames: / and :";
// One U+2022 per UTF-16 unit of the text.
std::string PasswordBullets(const std::string& text);

// The theme colour a date picker highlights with.
const char* DatePickerHighlightColorKey(bool isFirstResponder, bool windowIsKey);
