// Evaluating a parsed metadata query over the attributes of one photo.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Search/SKQueryParser.h"

// Seconds between 1970-01-01 and 2001-01-01 UTC: dates in queries count from 2001.
inline constexpr int64_t kSKAbsoluteTimeOffset = 978307200;

struct SKAttributeValue {
  bool isNumber = false;
  double number = 0;
  std::string text;
  static SKAttributeValue Text(std::string t) { return {false, 0, std::move(t)}; }
  static SKAttributeValue Number(double n) { return {true, n, std::string()}; }
};

// Attribute name → its values (keywords have several).
using SKItemAttributes = std::map<std::string, std::vector<SKAttributeValue>, std::less<>>;

// True when the photo's attributes satisfy the query; `nowUnix` anchors $time values.
bool SKQueryMatches(const SKQueryNode& query, const SKItemAttributes& item, int64_t nowUnix);

// The local midnight `dayOffset` days from the day of `nowUnix`, in seconds since 2001.
int64_t SKQueryDayStart(int64_t nowUnix, int dayOffset);

// The text folded for comparing: case folded and/or diacritics removed (NFD marks).
std::string SKQueryFold(const std::string& text, bool foldCase, bool foldDiacritics);

// `*` matches any run of bytes; a backslash takes the next character literally.
bool SKQueryGlobMatch(const std::string& pattern, const std::string& text);
