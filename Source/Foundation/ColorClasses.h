// The table of the eight colour classes (1..8; 0 is none): a label and a packed
// colour (red bits 31-24, green 23-16, blue 7-0) each. Written on the main thread
// (preferences, preferences dialog), read from any thread; no lock.
#pragma once

#include <cstdint>
#include <string>

// Numbers outside 1..8 are ignored.
void SetColorClassColor(uint32_t color, int colorClass);
// 0 for numbers outside 1..8.
uint32_t GetColorClassColor(int colorClass);
// An empty label stores the class's fallback ("Winner alt" for 2 ...); numbers
// outside 1..8 are ignored.
void SetColorClassName(int colorClass, const std::string& label);
// "" for numbers outside 1..8.
std::string GetColorClassName(int colorClass);

// Packs 8-bit red, green and blue into the colour-class layout.
constexpr uint32_t PackColorClassColor(uint8_t red, uint8_t green, uint8_t blue) {
  return (uint32_t(red) << 24) | (uint32_t(green) << 16) | uint32_t(blue);
}
