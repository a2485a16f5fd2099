// What the Crop Settings dialog does with its controls' values: the opacity
// slider's position, the ratio fields read and clamped, and the check of the
// constrained ratio before OK or a snapshot. Main thread.
#pragma once

#include <string>

// The slider runs 1..100 for opacities 0.01..1.
int CropOpacityToSlider(double opacity);
double CropSliderToOpacity(int position);
// A ratio field's text read as a number and clamped into [1, 100]; text that is no
// number gives 1.
double CropRatioFromText(const std::string& text);
// Empty when the constraint may be stored; otherwise the messages, one a line. Only
// a constrained ratio is checked; a field that is no number fails like one out of range.
std::string ValidateCropConstraint(bool constrained, const std::string& width, const std::string& height);
