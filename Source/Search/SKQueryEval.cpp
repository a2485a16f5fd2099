/*
 * Decides whether one photo's attributes satisfy a parsed query tree. SKQueryMatches walks the AND
 * and OR nodes and hands each comparison to CompareMatches, which folds the pattern once and tries
 * the attribute's values in turn. ValueMatches settles each value as a number, a bare word or a
 * quoted pattern; quoted equality goes through SKQueryFold and SKQueryGlobMatch. Pattern and text
 * must be folded with the same flags, or equal words would differ. Nothing is kept between calls,
 * and the current time comes in as a parameter.
 */
#include "Search/SKQueryEval.h"

#include <glib.h>

#include <cstdlib>

namespace {

bool IsWordChar(const char* p) { return g_unichar_isalnum(g_utf8_get_char_validated(p, -1)); }

// The pattern must arrive already folded with the flags of `v`; just the raw text is folded here.
// With wordStarts, 'sun' finds "the sun set": the tail "sun set" fails, then the word "sun" alone
// matches.
bool StringMatches(const SKQueryValue& v, const std::string& pattern, const std::string& raw) {
  const std::string text = SKQueryFold(raw, v.foldCase, v.foldDiacritics);
  if (!v.wordStarts) return SKQueryGlobMatch(pattern, text);
  // Word based: the pattern matches from the start of some word, to the end of the
  // text or of that word.
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  bool previousWord = false;
  for (const char* p = begin; p < end; p = g_utf8_find_next_char(p, end) ? g_utf8_find_next_char(p, end) : end) {
    const bool word = IsWordChar(p);
    // A word is tried from its first character alone, so 'set'w does not find "sunset".
    if (word && !previousWord) {
      const std::string tail(p, end);
      if (SKQueryGlobMatch(pattern, tail)) return true;
      const char* q = p;
      while (q < end && IsWordChar(q)) {
        const char* next = g_utf8_find_next_char(q, end);
        q = next ? next : end;
      }
      if (SKQueryGlobMatch(pattern, std::string(p, q))) return true;
    }
    previousWord = word;
  }
  return false;
}

// The whole text has to be a number: "5.6 mm" stops strtod at the blank and is refused.
bool ParseNumber(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end && *end == 0;
}

template <typename T>
bool Ordered(SKQueryOp op, const T& a, const T& b) {
  switch (op) {
    case SKQueryOp::kEqual: return a == b;
    case SKQueryOp::kNotEqual: return !(a == b);
    case SKQueryOp::kLess: return a < b;
    case SKQueryOp::kLessEqual: return a <= b;
    case SKQueryOp::kGreater: return a > b;
    case SKQueryOp::kGreaterEqual: return a >= b;
  }
  return false;
}

// One attribute value against the comparison, with != read as ==.
bool ValueMatches(const SKQueryNode& node, const SKAttributeValue& attr, const std::string& foldedPattern,
                  int64_t nowUnix) {
  const SKQueryValue& v = node.value;
  const SKQueryOp op = node.op == SKQueryOp::kNotEqual ? SKQueryOp::kEqual : node.op;
  double wanted = 0;
  bool numeric = false;
  switch (v.kind) {
    case SKQueryValue::Kind::kNumber: wanted = v.number; numeric = true; break;
    case SKQueryValue::Kind::kDay: wanted = static_cast<double>(SKQueryDayStart(nowUnix, v.dayOffset)); numeric = true; break;
    // A quoted value meets a number attribute as a number, so '200' equals 200. '2*' does not
    // parse and ends as no match below.
    case SKQueryValue::Kind::kString: numeric = attr.isNumber && ParseNumber(v.text, wanted); break;
    case SKQueryValue::Kind::kIdentifier: break;
  }
  if (numeric) {
    double have = attr.number;
    if (!attr.isNumber && !ParseNumber(attr.text, have)) return false;
    return Ordered(op, have, wanted);
  }
  if (attr.isNumber) return false;
  if (v.kind == SKQueryValue::Kind::kIdentifier) return Ordered(op, attr.text, v.text);
  if (op == SKQueryOp::kEqual) return StringMatches(v, foldedPattern, attr.text);
  // Ordering compares the folded strings byte by byte; a star is no wildcard here.
  return Ordered(op, SKQueryFold(attr.text, v.foldCase, v.foldDiacritics), foldedPattern);
}

bool CompareMatches(const SKQueryNode& node, const SKItemAttributes& item, int64_t nowUnix) {
  const std::string pattern =
      node.value.kind == SKQueryValue::Kind::kString
          ? SKQueryFold(node.value.text, node.value.foldCase, node.value.foldDiacritics)
          : std::string();
  bool any = false;
  auto test = [&](const std::vector<SKAttributeValue>& values) {
    for (const SKAttributeValue& value : values)
      if (ValueMatches(node, value, pattern, nowUnix)) return true;
    return false;
  };
  if (node.attribute == "*") {
    for (const auto& [name, values] : item) {
      if (name == "kMDItemPath" || values.empty() || values.front().isNumber) continue;
      if ((any = test(values))) break;
    }
  } else if (auto it = item.find(node.attribute); it != item.end()) {
    any = test(it->second);
  }
  // != is negated over the whole list, not per value: keywords {sea, sun} fail != 'sea' although
  // sun differs, and a photo without the attribute passes.
  return node.op == SKQueryOp::kNotEqual ? !any : any;
}

}  // namespace

bool SKQueryMatches(const SKQueryNode& query, const SKItemAttributes& item, int64_t nowUnix) {
  switch (query.kind) {
    case SKQueryNode::Kind::kAnd:
      for (const auto& child : query.children)
        if (!SKQueryMatches(*child, item, nowUnix)) return false;
      return true;
    case SKQueryNode::Kind::kOr:
      for (const auto& child : query.children)
        if (SKQueryMatches(*child, item, nowUnix)) return true;
      return false;
    case SKQueryNode::Kind::kCompare: return CompareMatches(query, item, nowUnix);
  }
  return false;
}

int64_t SKQueryDayStart(int64_t nowUnix, int dayOffset) {
  GTimeZone* zone = g_time_zone_new_local();
  GDateTime* now = g_date_time_new_from_unix_local(nowUnix);
  // Stays the result when GLib cannot build one of the dates: the moment itself, counted from
  // 2001.
  int64_t result = nowUnix - kSKAbsoluteTimeOffset;
  if (now) {
    // Calendar days, not multiples of 86,400 s: a daylight-saving day has 23 or 25 hours.
    GDateTime* midnight = g_date_time_new(zone, g_date_time_get_year(now), g_date_time_get_month(now),
                                          g_date_time_get_day_of_month(now), 0, 0, 0);
    GDateTime* day = midnight ? g_date_time_add_days(midnight, dayOffset) : nullptr;
    if (day) {
      // Building the day again from year, month and day lets GLib find the UTC offset valid on
      // that date. In UTC, nowUnix 978400000 lies on 2 January 2001, so dayOffset -1 gives 0.
      GDateTime* start = g_date_time_new(zone, g_date_time_get_year(day), g_date_time_get_month(day),
                                         g_date_time_get_day_of_month(day), 0, 0, 0);
      if (start) {
        result = g_date_time_to_unix(start) - kSKAbsoluteTimeOffset;
        g_date_time_unref(start);
      }
      g_date_time_unref(day);
    }
    if (midnight) g_date_time_unref(midnight);
    g_date_time_unref(now);
  }
  g_time_zone_unref(zone);
  return result;
}

// With both flags "É" splits into E and a mark, loses the mark and becomes "e". Stars and
// backslashes pass through unchanged, so a folded pattern keeps its escapes. Text that is not
// valid UTF-8 comes back as it was.
std::string SKQueryFold(const std::string& text, bool foldCase, bool foldDiacritics) {
  if ((!foldCase && !foldDiacritics) || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return text;
  std::string out = text;
  if (foldDiacritics) {
    gchar* nfd = g_utf8_normalize(out.data(), static_cast<gssize>(out.size()), G_NORMALIZE_NFD);
    if (nfd) {
      std::string stripped;
      for (const gchar* p = nfd; *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (g_unichar_ismark(c)) continue;
        stripped.append(p, static_cast<size_t>(g_utf8_next_char(p) - p));
      }
      g_free(nfd);
      out.swap(stripped);
    }
  }
  if (foldCase) {
    gchar* folded = g_utf8_casefold(out.data(), static_cast<gssize>(out.size()));
    if (folded) {
      out = folded;
      g_free(folded);
    }
  }
  return out;
}

// Remembers just the latest star and lets it take one more byte after each mismatch, so no
// recursion is needed. For "a*c" on "abcc" the star first takes "b", the first c leaves a byte
// over, and the star grows to "bc" before the match succeeds.
bool SKQueryGlobMatch(const std::string& pattern, const std::string& text) {
  size_t p = 0, t = 0;
  size_t starP = std::string::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starT = t;
      continue;
    }
    if (p < pattern.size()) {
      size_t q = p;
      if (pattern[q] == '\\' && q + 1 < pattern.size()) ++q;
      if (pattern[q] == text[t]) {
        p = q + 1;
        ++t;
        continue;
      }
    }
    if (starP == std::string::npos) return false;
    p = starP;
    t = ++starT;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern left over here means the text ended too soon. An empty pattern therefore matches empty
  // text alone.
  return p == pattern.size();
}
