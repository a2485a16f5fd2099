// Number text of the preferences documents, always in the C locale whatever the
// user's locale is. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace PreferencesNumbers {

// "%u" of the value.
std::string FormatUnsigned(uint32_t value);
// "%lf": six digits after the point, no exponent (0.5 gives "0.500000").
std::string FormatDouble(double value);
// Reads like sscanf "%u": leading blanks, an optional sign (a minus wraps), digits;
// text after the number is ignored. False when no digits start the text.
bool ParseUnsigned(const std::string& text, uint32_t& value);
// Reads like sscanf "%lf" in the C locale; false when no number starts the text.
bool ParseDouble(const std::string& text, double& value);

}  // namespace PreferencesNumbers
