/*
 * Keeps eight label and colour pairs in one static array that the setters and getters below share.
 * Each accessor checks the class number first and then uses it minus 1 as the index, so class 1 is
 * entry 0 and class 8 is entry 7.
 */
#include "Foundation/ColorClasses.h"

#include <array>

namespace {
struct ColorClassEntry {
  std::string label;
  uint32_t color;
  // Not always the starting label: class 2 starts as "Winner Alt", but setting an empty label
  // turns it into "Winner alt".
  const char* fallback;
};

std::array<ColorClassEntry, 8>& Table() {
  static std::array<ColorClassEntry, 8> table = {{
      {"Winner", PackColorClassColor(255, 0, 255), "Winner"},
      {"Winner Alt", PackColorClassColor(255, 0, 0), "Winner alt"},
      {"Superior", PackColorClassColor(255, 127, 0), "Superior"},
      {"Superior Alt", PackColorClassColor(255, 255, 0), "Superior alt"},
      {"Typical", PackColorClassColor(0, 255, 0), "Typical"},
      {"Typical Alt", PackColorClassColor(0, 255, 255), "Typical alt"},
      {"Extras", PackColorClassColor(0, 0, 255), "Extras"},
      {"Trash", PackColorClassColor(100, 100, 100), "Trash"},
  }};
  return table;
}

// The table exists before main so that readers on any thread never race its creation.
[[maybe_unused]] const bool s_tableMade = (Table(), true);

bool Valid(int colorClass) { return colorClass >= 1 && colorClass <= 8; }
}  // namespace

void SetColorClassColor(uint32_t color, int colorClass) {
  if (Valid(colorClass)) Table()[colorClass - 1].color = color;
}

// PackColorClassColor(0, 0, 0) is 0 too, so a 0 alone does not tell black from an invalid number.
uint32_t GetColorClassColor(int colorClass) { return Valid(colorClass) ? Table()[colorClass - 1].color : 0; }

void SetColorClassName(int colorClass, const std::string& label) {
  if (!Valid(colorClass)) return;
  ColorClassEntry& e = Table()[colorClass - 1];
  e.label = label.empty() ? std::string(e.fallback) : label;
}

std::string GetColorClassName(int colorClass) {
  return Valid(colorClass) ? Table()[colorClass - 1].label : std::string();
}
