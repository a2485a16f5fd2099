// The contact sheet's sort of a 5,000-file folder, the work between the listing and
// the first cells, beside its floor: glib's filename keys of the same names and
// std::sort over them.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Browser/ContactSheetSort.h"
#include "Browser/ContactSheetSortSource.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTDateTime.h"

namespace {

const char* const kExtensions[] = {"cr2", "CR3", "nef", "arw", "JPG", "dng"};

// A folder's names in listing order, not in name order; every sort datum cached.
class FolderSource : public ContactSheetSortSource {
 public:
  explicit FolderSource(size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const size_t number = (i * 7919) % n;
      names.push_back(StringPrintf("RAW_%05zu.%s", number, kExtensions[number % std::size(kExtensions)]));
      captures.push_back(int64_t(1700000000 + (i * 104729) % 977));
    }
  }
  std::vector<uint32_t> DocumentIDs() override {
    std::vector<uint32_t> cells(names.size());
    for (uint32_t i = 0; i < cells.size(); ++i) cells[i] = i;
    return cells;
  }
  std::string ItemName(uint32_t cell) override { return names[cell]; }
  bool ItemSortData(uint32_t cell, SKSortCacheInfo& info) override {
    info = SKSortCacheInfo(0, int32_t(cell % 6), 0, 0, captures[cell], captures[cell]);
    return true;
  }
  void ItemCaptureTime(uint32_t, VTDateTime&) override {}
  int64_t ItemModificationTime(uint32_t) override { return 0; }
  int32_t ItemColorClass(uint32_t) override { return 0; }
  int32_t ItemRating(uint32_t) override { return 0; }
  bool ItemTag(uint32_t) override { return false; }
  uint8_t ItemSelection(uint32_t) override { return 0; }
  bool ExpandCustomSort(uint32_t, const std::string&, const std::string&, std::string&, std::string&) override {
    return false;
  }

  std::vector<std::string> names;
  std::vector<int64_t> captures;
};

// As sktool open-folder sorts: a new engine, the whole rebuild in one firing.
void SortFolder(benchmark::State& state, int32_t type, bool reverse = false) {
  FolderSource source(size_t(state.range(0)));
  for (auto _ : state) {
    std::vector<uint32_t> arranged, sorted, view;
    uint32_t count = 0;
    ContactSheetSorter sorter(ContactSheetItemLists{arranged, sorted, view, count});
    sorter.SetSource(&source);
    sorter.Options().sortType = type;
    sorter.Options().sortReverse = reverse;
    sorter.FillFromDocument();
    sorter.Start();
    while (!sorter.FireSortTimer(ContactSheetSortBudget::Units(1u << 30)) && sorter.IsSorting()) {
    }
    benchmark::DoNotOptimize(view.data());
  }
}

void BM_ContactSheetSortByName(benchmark::State& state) { SortFolder(state, kSortByFilename); }
BENCHMARK(BM_ContactSheetSortByName)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_ContactSheetSortByCaptureTime(benchmark::State& state) { SortFolder(state, kSortByCaptureTime); }
BENCHMARK(BM_ContactSheetSortByCaptureTime)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_ContactSheetSortByRatingReversed(benchmark::State& state) { SortFolder(state, kSortByRating, true); }
BENCHMARK(BM_ContactSheetSortByRatingReversed)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The floor: glib's key of each folded name, then std::sort of the keys.
void BM_GlibFilenameKeysStdSort(benchmark::State& state) {
  FolderSource source(size_t(state.range(0)));
  for (auto _ : state) {
    std::vector<std::string> keys;
    keys.reserve(source.names.size());
    for (const std::string& name : source.names) {
      gchar* folded = g_utf8_casefold(name.c_str(), -1);
      gchar* key = g_utf8_collate_key_for_filename(folded, -1);
      keys.emplace_back(key);
      g_free(key);
      g_free(folded);
    }
    std::sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
  }
}
BENCHMARK(BM_GlibFilenameKeysStdSort)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
