/*
 * Converts and checks the dialog's values; both ratio functions parse text through ReadNumber, but
 * one replaces bad input while the other reports it.
 */
#include "Preview/CropSettingsDialogModel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The negated test sends NaN to the low bound.
double Clamp(double v, double low, double high) { return !(v >= low) ? low : v > high ? high : v; }

// The whole text must be a number (spaces around it allowed).
bool ReadNumber(const std::string& text, double& value) {
  const char* start = text.c_str();
  char* end = nullptr;
  value = std::strtod(start, &end);
  if (end == start) return false;
  while (*end == ' ' || *end == '\t') ++end;
  // Trailing text such as "5x" fails, and so do "inf", "nan" and overflowing numbers, which strtod
  // itself accepts.
  return *end == '\0' && std::isfinite(value);
}

}  // namespace

// Rounded, not cut: 0.29 * 100 falls just below 29 in binary.
int CropOpacityToSlider(double opacity) { return int(std::lround(Clamp(opacity, 0.01, 1) * 100)); }

double CropSliderToOpacity(int position) { return Clamp(position / 100.0, 0.01, 1); }

double CropRatioFromText(const std::string& text) {
  double v = 1;
  if (!ReadNumber(text, v)) return 1;
  return Clamp(v, 1, 100);
}

std::string ValidateCropConstraint(bool constrained, const std::string& width, const std::string& height) {
  if (!constrained) return "";
  std::string messages;
  double w = 0, h = 0;
  if (!ReadNumber(width, w) || w < 1 || w > 100) messages += "Constrained Width must be between 1.0 and 100.0\n";
  if (!ReadNumber(height, h) || h < 1 || h > 100) messages += "Constrained Height must be between 1.0 and 100.0\n";
  if (!messages.empty()) messages.pop_back();
  return messages;
}
