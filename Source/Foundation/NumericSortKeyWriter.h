// CompareNumeric's collation keys of many texts written one after another into one
// buffer, for a sort that makes thousands of keys and compares each many times. One
// thread at a time; made afresh when the locale changes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

struct NumericSortKeyRunHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

class NumericSortKeyWriter {
 public:
  // Appends to `out` the bytes of MakeNumericSortKey(text).collation and answers its
  // `valid`: CompareNumericKeys over two such keys answers CompareNumeric.
  bool Append(const std::string& text, std::string& out);

 private:
  // The locale's collation of each run of text between digits and dots (names share
  // runs such as "img_" and "cr"), which is what costs.
  std::unordered_map<std::string, std::string, NumericSortKeyRunHash, std::equal_to<>> m_runs;
  struct RecentRun {
    std::string_view text;  // a key of m_runs
    const std::string* collated = nullptr;
  };
  const std::string& CollatedRun(std::string_view run);

  RecentRun m_recent[8];
  size_t m_nextRecent = 0;
  std::string m_folded;  // kept so that a key costs no allocation
};
