#include "Foundation/CompareNumerically.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Foundation/StringUtils.h"

// CompareNumeric collates (locale order, a tie broken by the raw bytes): "a007" and
// "a7" differ there and "x2" sorts before "X10". This comparison walks the UTF-16
// units instead and compares only the rest caselessly once the texts differ, which
// is the order these callers rely on.

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int Sign(int v) { return (v > 0) - (v < 0); }

// Caseless comparison of two rests, by folded code points.
int CompareCaseless(const PlatformString& a, size_t from, const PlatformString& b, size_t fromB) {
  std::string ua, ub;
  CFStringToUTF8(a.substr(from), ua);
  CFStringToUTF8(b.substr(fromB), ub);
  gchar* fa = g_utf8_casefold(ua.c_str(), static_cast<gssize>(ua.size()));
  gchar* fb = g_utf8_casefold(ub.c_str(), static_cast<gssize>(ub.size()));
  const int result = Sign(std::strcmp(fa, fb));
  g_free(fa);
  g_free(fb);
  return result;
}

uint64_t ReadNumber(const PlatformString& s, size_t& at) {
  uint64_t value = 0;
  // Longer runs wrap, as unsigned arithmetic does.
  while (at < s.size() && IsDigit(s[at])) value = value * 10 + static_cast<uint64_t>(s[at++] - u'0');
  return value;
}

}  // namespace

int compareNumerically(const std::string& a, const std::string& b) {
  if (&a == &b) return 0;
  auto ua = UTF8ToMutableCFString(a);
  auto ub = UTF8ToMutableCFString(b);
  if (!ua || !ub) return Sign(a.compare(b));
  const PlatformString& s = *ua;
  const PlatformString& t = *ub;
  size_t p = 0, q = 0;
  for (;;) {
    const size_t la = s.size() - p, lb = t.size() - q, n = std::min(la, lb);
    size_t i = 0;
    while (i < n && s[p + i] == t[q + i] && !IsDigit(s[p + i])) ++i;
    if (i == n) return la == lb ? 0 : (la < lb ? -1 : 1);
    if (!IsDigit(s[p + i]) || !IsDigit(t[q + i])) {
      // Never start a rest inside a surrogate pair.
      if (i > 0 && s[p + i] >= 0xDC00 && s[p + i] <= 0xDFFF) --i;
      return CompareCaseless(s, p + i, t, q + i);
    }
    size_t endA = p + i, endB = q + i;
    const uint64_t na = ReadNumber(s, endA), nb = ReadNumber(t, endB);
    if (na != nb) return na < nb ? -1 : 1;
    p = endA;
    q = endB;
  }
}

void SortNumerically(std::vector<std::string>& names) {
  // compareNumerically itself cannot order a list: with mixed case it can be circular
  // ("Img2" < "img9" < "img10" < "Img2"), which std::sort may answer by reading
  // past the list. Comparing the case-folded names is a consistent natural order.
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) {
    std::string key = name;
    if (g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) {
      gchar* folded = g_utf8_casefold(name.data(), static_cast<gssize>(name.size()));
      key = folded;
      g_free(folded);
    }
    keyed.emplace_back(std::move(key), std::move(name));
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    const int c = compareNumerically(a.first, b.first);
    return c != 0 ? c < 0 : a.second < b.second;
  });
  for (size_t i = 0; i < names.size(); ++i) names[i] = std::move(keyed[i].second);
}
