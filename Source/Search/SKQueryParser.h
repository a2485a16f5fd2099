// The metadata query language of search documents: comparisons of attributes with
// quoted patterns, numbers, bare identifiers and day-relative times, joined by
// && and || with parentheses. Parsed into a tree once; evaluated per photo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class SKQueryOp { kEqual, kNotEqual, kLess, kLessEqual, kGreater, kGreaterEqual };

struct SKQueryValue {
  enum class Kind { kString, kNumber, kIdentifier, kDay };
  Kind kind = Kind::kString;
  std::string text;          // the pattern (escaped stars and backslashes keep their backslash) or the identifier
  double number = 0;
  int dayOffset = 0;         // kDay: days from today's local midnight (yesterday is -1)
  bool foldCase = false;     // 'c'
  bool foldDiacritics = false;  // 'd'
  bool wordStarts = false;   // 'w'
};

struct SKQueryNode {
  enum class Kind { kAnd, kOr, kCompare };
  Kind kind = Kind::kCompare;
  std::vector<std::unique_ptr<SKQueryNode>> children;  // kAnd, kOr: two or more
  std::string attribute;     // "*" for any text attribute
  SKQueryOp op = SKQueryOp::kEqual;
  SKQueryValue value;
};

inline constexpr size_t kSKQueryMaxLength = 64 * 1024;
inline constexpr int kSKQueryMaxDepth = 64;

// The tree of `text`, or null with the reason in `error`.
std::unique_ptr<SKQueryNode> SKParseQuery(const std::string& text, std::string* error = nullptr);

// `text` with ', " and \ escaped by a backslash, for a value put between quotes.
std::string SKQueryEscapeValue(const std::string& text);

// The tree written back as text (tests and the log).
std::string SKQueryDescribe(const SKQueryNode& node);
