#include "Foundation/TextFieldRules.h"

#include "Foundation/ControlRules.h"

SKFrameShapes TextFrameShapes(double w, double h) {
  return {{{0, 0, w, h - 1}, 3.6}, {{1, 1, w - 2, 10}, 2.9}, {{1, 2, w - 2, h - 4}, 2.6}};
}

SKRectF TextFieldContentRect(double w, double h) { return {3, 3, w - 8, h - 6}; }

std::optional<SKRectF> InsetSubviewFrame(double w, double h, double xInset, double yInset, size_t subviewCount) {
  if (subviewCount != 1) return std::nullopt;
  return SKRectF{xInset, yInset, w - 2 * xInset, h - 2 * yInset};
}

double ControlSizeFontPoints(SKControlSize size) {
  switch (size) {
    case SKControlSize::kMini:
      return 8.0;
    case SKControlSize::kSmall:
      return 9.4;
    default:
      return 11.88;
  }
}

namespace {

// The length in bytes of a line-break character at `i`, or 0.
size_t LineBreakAt(const std::string& text, size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (c >= 0x0A && c <= 0x0D) return 1;
  if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return 2;
  if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
    return 3;
  return 0;
}

}  // namespace

std::string OneLinePasteText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t n = LineBreakAt(text, i);
    if (n) {
      out += ' ';
      i += n;
    } else {
      out += text[i++];
    }
  }
  return out;
}

bool HasLineBreak(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (LineBreakAt(text, i)) return true;
  return false;
}

bool RenameInsertionAllowed(const std::string& inserted) { return inserted.find_first_of("/:") == std::string::npos; }

std::string PasswordBullets(const std::string& text) {
  std::string out;
  size_t n = UTF16Length(text);
  for (size_t i = 0; i < n; ++i) out += "\xE2\x80\xA2";
  return out;
}

const char* DatePickerHighlightColorKey(bool isFirstResponder, bool windowIsKey) {
  return isFirstResponder && windowIsKey ? "SelectionHilight" : "SelectionHilightNonKey";
}
