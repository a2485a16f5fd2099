/*
 * Converts numbers to and from text independently of the user's locale, so that a document written
 * under a decimal comma reads back the same elsewhere.
 */
#include "Settings/PreferencesNumbers.h"

#include <locale.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>

namespace PreferencesNumbers {
namespace {

locale_t CLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

}  // namespace

std::string FormatUnsigned(uint32_t value) { return std::to_string(value); }

std::string FormatDouble(double value) {
  // to_chars never looks at the locale; "fixed, 6" is what "%lf" prints.
  char buf[400];
  // The longest finite value needs 317 characters: a sign, 309 digits, the point and six decimals,
  // so the buffer holds it.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return "0.000000";
  return std::string(buf, r.ptr);
}

bool ParseUnsigned(const std::string& text, uint32_t& value) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  const char* digits = p;
  if (*digits == '+' || *digits == '-') ++digits;
  if (*digits < '0' || *digits > '9') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(p, &end, 10);
  if (end == p) return false;
  // A number too large for 64 bits ends as 4294967295, while one that fits is cut to its low 32
  // bits: "4294967296" gives 0 and "-1" gives 4294967295.
  if (errno == ERANGE) v = ~0ULL;
  value = static_cast<uint32_t>(v);
  return true;
}

bool ParseDouble(const std::string& text, double& value) {
  locale_t c = CLocale();
  if (c == static_cast<locale_t>(0)) return false;
  const char* p = text.c_str();
  char* end = nullptr;
  const double v = strtod_l(p, &end, c);
  if (end == p) return false;
  value = v;
  return true;
}

}  // namespace PreferencesNumbers
