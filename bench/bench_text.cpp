// Sorting a folder's names and digesting paths: work done for every file of a
// 5,000-file folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Foundation/MD5.h"
#include "Foundation/StringUtils.h"

// Times three string helpers: a sort by CompareNumeric, the MD5 of a path and a UTF-8 clean-up.
// The sort's names are shuffled yet equal on every run: for n = 5000 the numbers begin 0, 2919,
// 838, and none repeats because 7919 shares no factor with 5000.
static std::vector<std::string> FolderNames(size_t n) {
  std::vector<std::string> names;
  for (size_t i = 0; i < n; ++i) names.push_back(StringPrintf("IMG_%zu.%s", (i * 7919) % n, i % 2 ? "CR2" : "JPG"));
  return names;
}

static void BM_SortNumeric5000(benchmark::State& state) {
  const auto names = FolderNames(5000);
  for (auto _ : state) {
    // Sorting works in place, so each pass needs an unsorted copy; the copying is part of the
    // measured time.
    auto copy = names;
    std::sort(copy.begin(), copy.end(), [](const std::string& a, const std::string& b) { return CompareNumeric(a, b) < 0; });
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_SortNumeric5000)->Unit(benchmark::kMillisecond);

static void BM_MD5Path(benchmark::State& state) {
  const std::string path = "/media/ann/EOS_DIGITAL/DCIM/100CANON/IMG_1234.CR2";
  for (auto _ : state) benchmark::DoNotOptimize(MD5Hex(path));
}
BENCHMARK(BM_MD5Path);

static void BM_SanitizeUTF8(benchmark::State& state) {
  std::string caption(2000, 'a');
  caption += "\xC3\xA9\xE2\x82\xAC";
  for (auto _ : state) {
    std::string copy = caption;
    SanitizeUTF8(copy);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_SanitizeUTF8);
