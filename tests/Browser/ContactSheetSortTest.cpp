/*
 * Drives a ContactSheetSorter through whole rebuilds, over items held in memory and over documents
 * on disk, and checks the lists it leaves behind. A rebuild stops the running sort, merges the
 * arrangement with the document's cells, fills the lists and starts the timer; the firings then
 * read sort data, sort and filter in budgeted slices until the sorter reports the end. The fixture
 * owns the lists the sorter works on, so tests can seed an arrangement before a rebuild and read
 * the result after it. OrderAsBefore is a second, plain implementation of the ordering, run on the
 * sorter's own records to check the results cell by cell. The last tests open real folders, whole
 * or a screen at a time, and compare the cells shown.
 */
#include "Browser/ContactSheetSort.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>

#include "Browser/ContactSheetSortSource.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTDateTime.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/SKSortCache.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

// What the file itself says about one photo, next to what the sort cache claims. The two may
// disagree, which is how a test shows which of them the sorter read.
struct FakeItem {
  FakeItem() = default;
  // Takes the plain fields in the order the test tables write them, so {"b.jpg", 50, 0, 200, 8, 3}
  // is capture 50, no sub-seconds, modification 200, class 8 and three stars. The cache entry and
  // the custom texts have to be assigned afterwards.
  FakeItem(std::string n, int64_t c = 0, uint16_t s = 0, int64_t m = 0, int32_t cc = 0, int32_t r = 0,
           bool t = false, uint8_t sel = 0)
      : name(std::move(n)), capture(c), subSeconds(s), modification(m), colorClass(cc), rating(r), tag(t),
        selection(sel) {}
  std::string name;
  int64_t capture = 0;
  uint16_t subSeconds = 0;
  int64_t modification = 0;
  int32_t colorClass = 0;
  int32_t rating = 0;
  bool tag = false;
  // Zero means not selected; the view mode test expects 1 and 3 alike to count as selected.
  uint8_t selection = 0;
  std::optional<SKSortCacheInfo> cached;     // what the sort cache knows
  std::map<std::string, std::string> custom;  // template -> expanded text
};

// A document of items in memory; cells are indexes into `items` (a null name: no item).
class FakeSource : public ContactSheetSortSource {
 public:
  // A cleared name drops the cell but leaves its slot, so the other cells keep their numbers. The
  // arrangement holds these numbers across rescans, and erasing a slot would renumber the items
  // after it.
  std::vector<uint32_t> DocumentIDs() override {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < items.size(); ++i)
      if (!items[i].name.empty()) out.push_back(i);
    return out;
  }
  std::string ItemName(uint32_t c) override { return items.at(c).name; }
  // Counts a read even when nothing is cached, so sortDataReads tells how often the sorter asked,
  // not how often it was answered. On false, info is left untouched and the item's own getters
  // supply the values.
  bool ItemSortData(uint32_t c, SKSortCacheInfo& info) override {
    ++sortDataReads;
    if (!items.at(c).cached) return false;
    info = *items[c].cached;
    return true;
  }
  void ItemCaptureTime(uint32_t c, VTDateTime& out) override {
    out.SetFromTime(items.at(c).capture);
    out.hasFraction = items[c].subSeconds != 0;
    out.fraction = items[c].subSeconds;
  }
  int64_t ItemModificationTime(uint32_t c) override { return items.at(c).modification; }
  int32_t ItemColorClass(uint32_t c) override { return items.at(c).colorClass; }
  int32_t ItemRating(uint32_t c) override { return items.at(c).rating; }
  bool ItemTag(uint32_t c) override { return items.at(c).tag; }
  uint8_t ItemSelection(uint32_t c) override { return items.at(c).selection; }
  // False stands for metadata that cannot be loaded and leaves both outputs as they were.
  // Otherwise an output is written just for a template in use, and a template the item has no text
  // for expands to an empty string, which still counts as success.
  bool ExpandCustomSort(uint32_t c, const std::string& primary, const std::string& secondary, std::string& p,
                        std::string& s) override {
    ++expansions;
    const FakeItem& item = items.at(c);
    if (item.custom.empty()) return false;
    if (!primary.empty()) p = item.custom.count(primary) ? item.custom.at(primary) : "";
    if (!secondary.empty()) s = item.custom.count(secondary) ? item.custom.at(secondary) : "";
    return true;
  }

  std::vector<FakeItem> items;
  int sortDataReads = 0;
  int expansions = 0;
};

// Keeps the sorter's callbacks for later checks. Since loaded starts as true, a rescan finds an
// arrangement present; a test that wants to see one loaded has to clear the flag first.
class RecordingHost : public ContactSheetSortHost {
 public:
  void SortStatusChanged(const std::string& text) override { status.push_back(text); }
  void SortProgressChanged(double percent) override { progress.push_back(percent); }
  bool HaveLoadedArrangement() override { return loaded; }
  void LoadArrangements() override {
    ++loads;
    loaded = true;
  }
  void SaveArrangements() override { ++saves; }
  std::vector<std::string> status;
  std::vector<double> progress;
  bool loaded = true;
  int loads = 0;
  int saves = 0;
};

// The view's members and the calls of its updateAll and timer, as the view makes them.
class SortFixture : public ::testing::Test {
 protected:
  // Stopping comes first, so no slice of the old run works on lists that are about to change. The
  // arrangement is merged before the lists are filled, since arrangement mode takes its order from
  // it.
  void Rebuild() {
    sorter.Stop();
    sorter.CheckForNewOrRemovedDocumentItems();
    if (sorter.FillFromDocument() > 0) sorter.Start();
  }
  // Fires the timer until the rebuild finishes; answers the number of firings.
  int RunToEnd(size_t unitsPerFiring = 1000000) {
    int firings = 0;
    // The state is asked before each firing because FireSortTimer also answers false when no sort
    // is running; looping on its answer alone would not end after an empty rebuild.
    while (sorter.IsSorting()) {
      ++firings;
      if (sorter.FireSortTimer(ContactSheetSortBudget::Units(unitsPerFiring))) break;
      if (firings > 1000000) ADD_FAILURE() << "sort never finished";
    }
    return firings;
  }
  std::vector<std::string> ViewNames() {
    std::vector<std::string> out;
    for (uint32_t c : viewItems) out.push_back(source.items.at(c).name);
    return out;
  }
  // Changes just the type and the direction. Templates, filters and view mode set by the caller,
  // or left by an earlier call in the same test, stay in force.
  std::vector<std::string> SortAndShow(int32_t type, bool reverse = false) {
    sorter.Options().sortType = type;
    sorter.Options().sortReverse = reverse;
    Rebuild();
    RunToEnd();
    return ViewNames();
  }
  void UseSampleItems() {
    // Equal capture times and sub-seconds for IMG_2 and IMG_10; IMG_2 has cached
    // sort data that differs from its file, to show which one is read.
    source.items = {
        {"IMG_10.jpg", 100, 5, 300, 0, 0},
        {"IMG_2.jpg", 0, 0, 0, 0, 0},
        {"b.jpg", 50, 0, 200, 8, 3},
        {"A.jpg", 100, 2, 100, 3, 0},
    };
    // Class 3, five stars, sub-seconds 5, and 100 for both times. The file's zeros would put IMG_2
    // ahead of b.jpg by capture time; the cached values put it beside IMG_10.
    source.items[1].cached = SKSortCacheInfo(3, 5, 0, 5, 100, 100);
  }

  FakeSource source;
  RecordingHost host;
  // Declared ahead of the sorter that is bound to them, so they exist before it is built and are
  // destroyed after it.
  std::vector<uint32_t> arrangedItems, sortedItems, viewItems;
  uint32_t countItems = 0;
  ContactSheetSorter sorter{{arrangedItems, sortedItems, viewItems, countItems}, &host};
  void SetUp() override { sorter.SetSource(&source); }
};

TEST_F(SortFixture, EachSortTypeOrdersAndBreaksTiesByName) {
  UseSampleItems();
  // By capture time b.jpg leads with 50. The other three share 100, where sub-seconds put A.jpg
  // (2) ahead of IMG_2 and IMG_10 (5 each), and the name settles that last tie with 2 before 10.
  // Ratings run from most stars to fewest: 5 from the cache, 3, then A.jpg and IMG_10.jpg at 0 by
  // name. An item without a colour class goes last.
  struct Case {
    int32_t type;
    bool reverse;
    std::vector<std::string> expected;
  } cases[] = {
      {kSortByCaptureTime, false, {"b.jpg", "A.jpg", "IMG_2.jpg", "IMG_10.jpg"}},
      {kSortByModificationTime, false, {"A.jpg", "IMG_2.jpg", "b.jpg", "IMG_10.jpg"}},
      {kSortByFilename, false, {"A.jpg", "b.jpg", "IMG_2.jpg", "IMG_10.jpg"}},
      {kSortByColorClass, false, {"A.jpg", "IMG_2.jpg", "b.jpg", "IMG_10.jpg"}},
      {kSortByRating, false, {"IMG_2.jpg", "b.jpg", "A.jpg", "IMG_10.jpg"}},
      // Reversing turns the whole order round, names within a rating included.
      {kSortByRating, true, {"IMG_10.jpg", "A.jpg", "b.jpg", "IMG_2.jpg"}},
      {kSortByFilename, true, {"IMG_10.jpg", "IMG_2.jpg", "b.jpg", "A.jpg"}},
      {kSortByColorClass, true, {"IMG_10.jpg", "b.jpg", "IMG_2.jpg", "A.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << (c.reverse ? " reversed" : ""));
    EXPECT_EQ(SortAndShow(c.type, c.reverse), c.expected);
    EXPECT_EQ(countItems, 4u);
    EXPECT_EQ(sorter.Stage(), kSortStageIdle);
    EXPECT_FALSE(sorter.IsSorting());
  }
}

// Names sort by their digit runs' values (fewer leading zeros first) and without
// case; a name that is not UTF-8 comes after the valid name it reads as.
TEST_F(SortFixture, NamesSortByNumberAndWithoutCase) {
  const std::vector<std::string> order = {"img_9.JPG", "IMG_0009.jpg", "IMG_10.jpg", "img_100.jpg",
                                          "photo?.jpg", "photo\xFF.jpg", "Shoot 2", "shoot 10"};
  // The items go in backwards, so a sort that left the document order alone would fail.
  for (auto it = order.rbegin(); it != order.rend(); ++it) source.items.push_back(FakeItem(*it));
  EXPECT_EQ(SortAndShow(kSortByFilename), order);
}

TEST_F(SortFixture, SortRecordsHoldTheKeysAndDefaults) {
  UseSampleItems();
  sorter.Options().sortType = kSortByCaptureTime;
  ContactSheetSortData record;
  // A record can be asked for one cell without a rebuild; what is filled in depends on the sort
  // type set at that moment.
  sorter.SortDataForDocumentCell(record, 3);
  // The key is fixed-width hexadecimal text, 16 digits of time and then 4 of sub-seconds: 100
  // gives 64 and 2 gives 0002. The fixed width lets a plain text comparison put such times in
  // order.
  EXPECT_EQ(record.key, "00000000000000640002");
  EXPECT_EQ(record.name, "A.jpg");
  // A.jpg has class 3, but a sort by time does not put it in the record, so the field holds the
  // no-class value.
  EXPECT_EQ(record.colorClass, kNoColorClassSortValue);
  sorter.Options().sortType = kSortByModificationTime;
  sorter.SortDataForDocumentCell(record, 2);
  EXPECT_EQ(record.key, "00000000000000C8");
  sorter.Options().sortType = kSortByColorClass;
  // Class 0 is turned into 999, which places the item after classes 1 to 8 instead of before them.
  sorter.SortDataForDocumentCell(record, 0);  // no class
  EXPECT_EQ(record.colorClass, 999);
  sorter.SortDataForDocumentCell(record, 1);  // cached, not the file's 0
  EXPECT_EQ(record.colorClass, 3);
  // This same record held a time key a few calls ago, so filling it again has to clear what the
  // previous sort type left.
  EXPECT_TRUE(record.key.empty());
  sorter.Options().sortType = kSortByFilename;
  const int reads = source.sortDataReads;
  sorter.SortDataForDocumentCell(record, 1);
  EXPECT_EQ(source.sortDataReads, reads);  // names need no sort data
}

TEST_F(SortFixture, ArrangementModeKeepsTheUsersOrderAndSkipsSortData) {
  UseSampleItems();
  // Seeded before the rebuild. All four cells are still in the document, so the merge changes
  // nothing and there is nothing to save.
  arrangedItems = {2, 0, 3, 1};
  sorter.Options().sortType = kSortByArrangement;
  Rebuild();
  RunToEnd();
  EXPECT_EQ(ViewNames(), (std::vector<std::string>{"b.jpg", "IMG_10.jpg", "A.jpg", "IMG_2.jpg"}));
  EXPECT_EQ(source.sortDataReads, 0);
  // The pair counts as equal although the names differ, so the sort has no reason to move either
  // cell and the user's order survives.
  EXPECT_EQ(sorter.CompareCell(0, 1), 0);
  EXPECT_EQ(host.saves, 0);
}

TEST_F(SortFixture, CustomSortUsesTemplatesAndSecondaryReversal) {
  // Primary and secondary texts make a (2,x), b (1,y), c (2,y) and d (1,x), while e loses both. By
  // primary, then secondary, that is e, d, b, a, c. Reversing the secondary swaps d with b and a
  // with c inside their groups, but the groups stay in ascending primary order.
  source.items = {{"a.jpg"}, {"b.jpg"}, {"c.jpg"}, {"d.jpg"}, {"e.jpg"}};
  const char* primary[] = {"2", "1", "2", "1", "1"};
  const char* secondary[] = {"x", "y", "y", "x", "x"};
  for (size_t i = 0; i < source.items.size(); ++i)
    source.items[i].custom = {{"{p}", primary[i]}, {"{s}", secondary[i]}};
  source.items[4].custom.clear();  // metadata not loadable: empty texts, first by primary

  struct Case {
    std::string primary, secondary;
    bool reversed;
    std::vector<std::string> expected;
  } cases[] = {
      {"{p}", "{s}", false, {"e.jpg", "d.jpg", "b.jpg", "a.jpg", "c.jpg"}},
      {"{p}", "{s}", true, {"e.jpg", "b.jpg", "d.jpg", "c.jpg", "a.jpg"}},
      {"{p}", "", false, {"e.jpg", "b.jpg", "d.jpg", "a.jpg", "c.jpg"}},
      // Only a secondary: every item equal, document order stays.
      {"", "{s}", false, {"e.jpg", "d.jpg", "c.jpg", "b.jpg", "a.jpg"}},
      {"", "", false, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}},
  };
  // Turned round so that the case where all items compare equal shows e to a, which cannot be
  // mistaken for the name order a to e of the case without templates. The custom texts move along
  // with their items.
  std::reverse(source.items.begin(), source.items.end());  // document order e, d, c, b, a
  for (auto& c : cases) {
    SCOPED_TRACE(c.primary + "/" + c.secondary + (c.reversed ? " reversed" : ""));
    sorter.Options().primaryCustomSort = c.primary;
    sorter.Options().secondaryCustomSort = c.secondary;
    sorter.Options().secondaryCustomSortReversed = c.reversed;
    // A type above kSortByFirstCustom is still a custom sort; its templates come from the options
    // set here, not from the slot number.
    EXPECT_EQ(SortAndShow(kSortByFirstCustom + 3), c.expected);
  }
  // Without templates the item is never read.
  source.expansions = 0;
  sorter.Options().primaryCustomSort.clear();
  sorter.Options().secondaryCustomSort.clear();
  SortAndShow(kSortByFirstCustom);
  EXPECT_EQ(source.expansions, 0);
}

// Names equal but for case are equal to the sort. The method moves items a gap at a
// time, so equal items do not keep their document order, and the reversed order is
// not the mirror of the other: the sheet has always shown them so.
TEST_F(SortFixture, EqualNamesKeepTheOrderTheSheetAlwaysShowed) {
  // With four items the gaps that matter are 3 and 1. Gap 3 compares c.jpg with B.JPG and moves
  // B.JPG to the front, past b.jpg, giving B, b, d, c; gap 1 then moves c before d. So B.JPG leads
  // although it is last in the document.
  source.items = {{"c.jpg"}, {"b.jpg"}, {"d.jpg"}, {"B.JPG"}};
  EXPECT_EQ(SortAndShow(kSortByFilename), (std::vector<std::string>{"B.JPG", "b.jpg", "c.jpg", "d.jpg"}));
  // Reversed, gap 3 moves nothing, since c.jpg already belongs ahead of B.JPG. Gap 1 carries d.jpg
  // to the front, and B.JPG stays behind its equal b.jpg.
  EXPECT_EQ(SortAndShow(kSortByFilename, true), (std::vector<std::string>{"d.jpg", "c.jpg", "b.jpg", "B.JPG"}));
  // Equal ratings and equal names: the same two places.
  for (FakeItem& item : source.items) item.rating = 2;
  EXPECT_EQ(SortAndShow(kSortByRating), (std::vector<std::string>{"B.JPG", "b.jpg", "c.jpg", "d.jpg"}));
}

// The order the engine gave before it sorted numbers: Shell's method with the same
// gaps over the records' own values, texts compared by CompareNumeric's rules.
class OrderAsBefore {
 public:
  // Takes the records from the sorter under test, so what is checked is the ordering and not how
  // the records are read. The cells given must cover all that are sorted later, because looking up
  // another one throws.
  OrderAsBefore(ContactSheetSorter& sorter, const std::vector<uint32_t>& cells) : m_options(sorter.Options()) {
    for (uint32_t cell : cells) {
      Record& r = m_records[cell];
      sorter.SortDataForDocumentCell(r.data, cell);
      r.name = MakeNumericSortKey(r.data.name);
      r.primary = MakeNumericSortKey(r.data.customPrimary);
      r.secondary = MakeNumericSortKey(r.data.customSecondary);
    }
  }
  // Works on its own copy of the list. A gap that is not below the item count does nothing, so 5
  // items are sorted with gaps 3 and 1 alone, and the final gap of 1 completes the order.
  std::vector<uint32_t> Sorted(std::vector<uint32_t> items) const {
    const size_t gaps[] = {1391376, 463792, 198768, 86961, 33936, 13776, 4592, 1968,
                           861,     336,    112,    48,    21,    7,     3,     1};
    const size_t n = items.size();
    for (const size_t h : gaps)
      for (size_t i = h; i < n; ++i) {
        const uint32_t v = items[i];
        size_t j = i;
        // Testing j against h before j - h is used keeps the unsigned index from wrapping below
        // zero.
        for (; j >= h; j -= h) {
          const int c = Compare(items[j - h], v);
          // An equal item stops the move in both directions. Loosening either test would let equal
          // items pass each other and change where ties end up, which is what this class is there
          // to compare. Reversal happens here, in the comparison, and not by turning the finished
          // list round.
          if (m_options.sortReverse ? c >= 0 : c <= 0) break;
          items[j] = items[j - h];
        }
        items[j] = v;
      }
    return items;
  }
  // Meant for a sorted list, where equal items stand together, so looking at neighbours is enough
  // to find a tie.
  bool HasEqualNeighbours(const std::vector<uint32_t>& items) const {
    for (size_t i = 1; i < items.size(); ++i)
      if (Compare(items[i - 1], items[i]) == 0) return true;
    return false;
  }

 private:
  // The numeric keys are built once per cell, but comparing them also takes the texts they were
  // made from, so both are kept.
  struct Record {
    ContactSheetSortData data;
    NumericSortKey name, primary, secondary;
  };
  static int Names(const Record& a, const Record& b) {
    return CompareNumericKeys(a.name, a.data.name, b.name, b.data.name);
  }
  // Answers below zero when ca belongs before cb in the unreversed order. Ties fall back to the
  // name, except in two cases that answer equal outright: the arrangement, and a secondary
  // template without a primary.
  int Compare(uint32_t ca, uint32_t cb) const {
    const Record& a = m_records.at(ca);
    const Record& b = m_records.at(cb);
    const ContactSheetSortOptions& o = m_options;
    switch (o.sortType) {
      case kSortByCaptureTime:
      case kSortByModificationTime: {
        const int r = a.data.key.compare(b.data.key);
        return r ? (r < 0 ? -1 : 1) : Names(a, b);
      }
      case kSortByColorClass:
        return a.data.colorClass != b.data.colorClass ? (a.data.colorClass < b.data.colorClass ? -1 : 1) : Names(a, b);
      case kSortByRating:
        // More stars come first, so the test runs the opposite way from the colour class above.
        return a.data.rating != b.data.rating ? (a.data.rating > b.data.rating ? -1 : 1) : Names(a, b);
      case kSortByArrangement:
        return 0;
      default:
        break;
    }
    // Types below the custom range without a case of their own, such as the file name or -1,
    // compare by name.
    if (o.sortType < kSortByFirstCustom) return Names(a, b);
    if (o.primaryCustomSort.empty()) return o.secondaryCustomSort.empty() ? Names(a, b) : 0;
    // The secondary is looked at just when the primaries are equal, and its reversal swaps the
    // operands of that one comparison. The name fallback after it keeps its direction.
    int r = CompareNumericKeys(a.primary, a.data.customPrimary, b.primary, b.data.customPrimary);
    if (r == 0 && !o.secondaryCustomSort.empty())
      r = o.secondaryCustomSortReversed
              ? CompareNumericKeys(b.secondary, b.data.customSecondary, a.secondary, a.data.customSecondary)
              : CompareNumericKeys(a.secondary, a.data.customSecondary, b.secondary, b.data.customSecondary);
    return r ? r : Names(a, b);
  }

  ContactSheetSortOptions m_options;
  std::map<uint32_t, Record> m_records;
};

// A folder of made-up items in which every sort meets equal values and names: numbers
// with and without leading zeros, names equal but for case or for how an accent is
// written, raw and JPEG pairs, names that are not UTF-8, times before 1970.
std::vector<FakeItem> MadeUpFolder(size_t n, uint32_t seed) {
  // The state is unsigned, so its overflow wraps in a defined way. Each draw advances it, so
  // adding or removing one draw changes the items made after it for the same seed.
  uint32_t state = seed * 2654435761u + 12345u;
  auto next = [&state](uint32_t below) {
    state = state * 1664525u + 1013904223u;
    // The low bits of a generator of this kind repeat in short cycles, so they are shifted away
    // before the remainder is taken. The bound must not be 0.
    return (state >> 8) % below;
  };
  const char* const stems[] = {"IMG_", "img_", "Img_", "_DSC", "photo ", "Photo ", "\xC3\xA9t\xC3\xA9 ",
                               "e\xCC\x81te\xCC\x81 ", "\xC3\x89T\xC3\x89 ", "bad\xFF", "bad\xFE", "x"};
  const char* const extensions[] = {".CR2", ".cr2", ".JPG", ".jpg", ".nef", ""};
  const char* const texts[] = {"", "1", "01", "10", "2", "a", "A", "b", "b\xFF", "\xC3\xA9"};
  const int64_t times[] = {-5, 0, 100, 100, 1700000000, 4000000000};
  const int32_t subSeconds[] = {0, 0, 5, 5000, 70000};
  std::vector<FakeItem> items;
  while (items.size() < n) {
    // Forty numbers at widths 1 to 5 give one value written in several ways, such as 7, 07 and
    // 00007. The width is a minimum, so 37 at width 1 stays 37.
    const uint32_t number = next(40);
    const int width = int(next(5)) + 1;
    const std::string base = stems[next(std::size(stems))] + StringPrintf("%0*u", width, number);
    // A raw file and its JPEG, or one file.
    const size_t files = next(3) == 0 ? 2 : 1;
    // Testing the size inside the pair keeps the folder at exactly n items, even if the last raw
    // file loses its JPEG.
    for (size_t f = 0; f < files && items.size() < n; ++f) {
      FakeItem item(base + (files == 2 ? (f ? ".JPG" : ".CR2") : extensions[next(std::size(extensions))]));
      item.capture = times[next(std::size(times))];
      // 70000 does not fit in 16 bits and becomes 4464 here, while the cache entry below is handed
      // the uncut number.
      item.subSeconds = uint16_t(subSeconds[next(std::size(subSeconds))]);
      item.modification = times[next(std::size(times))];
      item.colorClass = int32_t(next(10));
      // Gives -2 to 6, so ratings beyond both ends of the star range are sorted too.
      item.rating = int32_t(next(7)) - (next(9) == 0 ? 2 : 0);
      if (next(3) == 0)
        item.cached = SKSortCacheInfo(int32_t(next(9)), int32_t(next(6)), 0, subSeconds[next(std::size(subSeconds))],
                                      times[next(std::size(times))], times[next(std::size(times))]);
      // About one item in six gets no texts, so ExpandCustomSort answers false for it.
      if (next(6) != 0)
        item.custom = {{"{p}", texts[next(std::size(texts))]}, {"{s}", texts[next(std::size(texts))]}};
      items.push_back(std::move(item));
    }
  }
  return items;
}

TEST_F(SortFixture, EverySortGivesTheOrderItAlwaysGave) {
  struct Custom {
    const char* primary;
    const char* secondary;
    bool reversed;
  };
  const Custom customs[] = {{"{p}", "{s}", false}, {"{p}", "{s}", true}, {"{p}", "", false},
                            {"", "{s}", false},    {"", "", false}};
  struct Folder {
    size_t items;
    uint32_t seed;
  };
  // Sizes that reach the method's gaps of 3, 48, 861 and 1968.
  const Folder folders[] = {{5, 1}, {40, 2}, {40, 3}, {900, 4}, {2100, 5}};
  int checked = 0, withTies = 0;
  for (const Folder& folder : folders) {
    source.items = MadeUpFolder(folder.items, folder.seed);
    // Starts at -1, which has no order of its own and falls back to names.
    for (int32_t type = -1; type <= kSortByFirstCustom; ++type)
      for (const Custom& custom : customs) {
        // The templates matter to the custom type alone, so the other types run with the first set
        // and skip the rest; comparing addresses picks that set out.
        if (type != kSortByFirstCustom && &custom != &customs[0]) continue;
        for (bool reverse : {false, true}) {
          SCOPED_TRACE(testing::Message() << folder.items << " items, seed " << folder.seed << ", type " << type << " "
                                          << custom.primary << "/" << custom.secondary
                                          << (custom.reversed ? " secondary reversed" : "")
                                          << (reverse ? ", reversed" : ""));
          sorter.Options().primaryCustomSort = custom.primary;
          sorter.Options().secondaryCustomSort = custom.secondary;
          sorter.Options().secondaryCustomSortReversed = custom.reversed;
          sorter.Options().sortType = type;
          sorter.Options().sortReverse = reverse;
          Rebuild();
          // Seven units a firing cut the run into many slices, so the order must not depend on
          // where a slice ends either.
          RunToEnd(7);
          // Nothing is filtered here, so the shown list has to match the sorted one cell for cell.
          ASSERT_EQ(viewItems, sortedItems);
          std::vector<uint32_t> before = source.DocumentIDs();
          // Where ties end up depends on the order the method starts from, and arrangement mode
          // starts from the user's order instead of the document's.
          if (type == kSortByArrangement) before = arrangedItems;
          // Has to be built after the options are set: it copies them, and the records are filled
          // for the current sort type.
          const OrderAsBefore old(sorter, before);
          const std::vector<uint32_t> expected = old.Sorted(before);
          ASSERT_EQ(sortedItems, expected);
          ++checked;
          if (folder.items >= 900 && old.HasEqualNeighbours(expected)) ++withTies;
        }
      }
  }
  // From -1 to the first custom type there are eight types in two directions, and the custom one
  // adds four template sets in two directions: 24 orders a folder, 120 in all. The count catches a
  // loop that quietly skips cases.
  EXPECT_EQ(checked, 5 * (8 * 2 + 4 * 2));
  // Every order of the large folders met equal items, the case the method decides alone.
  EXPECT_EQ(withTies, 2 * (8 * 2 + 4 * 2));
}

TEST(ContactSheetSortOptions, CustomTemplatesComeFromTheSlotOrTheGeneralPreference) {
  ContactSheetSortOptions options;
  // kSortByFirstCustom + n reads the pair of templates in slot n.
  SetCustomSortForType(GetContactSheetSettings(), options, kSortByFirstCustom + 2);
  EXPECT_EQ(options.primaryCustomSort, "{tag}");
  EXPECT_EQ(options.secondaryCustomSort, "{colorclass}");
  // Slot 9 still exists, and its empty secondary stays empty instead of being filled from the
  // general preference.
  SetCustomSortForType(GetContactSheetSettings(), options, kSortByFirstCustom + 9);
  EXPECT_EQ(options.primaryCustomSort, "{iso}");
  EXPECT_EQ(options.secondaryCustomSort, "");
  GetContactSheetSettings().customSortSecondaryReversed = true;
  // One type lies before the custom slots and one just past them; both take the general templates.
  for (int32_t type : {int32_t(kSortByFilename), int32_t(kSortByFirstCustom + 10)}) {
    SetCustomSortForType(GetContactSheetSettings(), options, type);
    EXPECT_EQ(options.primaryCustomSort, "{filenamebase}");
    EXPECT_TRUE(options.secondaryCustomSortReversed);
  }
}

TEST_F(SortFixture, ViewModesAndFiltersChooseTheShownItems) {
  source.items = {
      {"a", 0, 0, 0, 0, 0, true, 1}, {"b", 0, 0, 0, 1, 1, false, 0}, {"c", 0, 0, 0, 8, 5, true, 0},
      {"d", 0, 0, 0, 3, 0, false, 3},
  };
  source.items[3].cached = SKSortCacheInfo(8, 5);  // the cache wins over the file

  struct Case {
    const char* what;
    int32_t viewType;
    ColorClassFilterSettings colors;
    ContactSheetRatingFilter ratings;
    std::vector<std::string> expected;
  };
  ColorClassFilterSettings all;
  ContactSheetRatingFilter allRatings;
  ColorClassFilterSettings hide8 = all;
  hide8.colorClassValues[8] = false;
  // Class 8 stays marked as hidden while the filter as a whole is off, so the mark must have no
  // effect.
  ColorClassFilterSettings hide8Off = hide8;
  hide8Off.filterActive = false;
  ContactSheetRatingFilter onlyFive = allRatings;
  // The index is the number of stars, with 0 for unrated, so this leaves five stars alone switched
  // on.
  for (int i = 0; i < 5; ++i) onlyFive.starValues[i] = false;
  ContactSheetRatingFilter noUnrated = allRatings;
  noUnrated.starValues[0] = false;
  // View mode and filters apply together: in the last case the mode picks a and c, then hiding
  // unrated items removes a. Item d passes as class 8 with five stars because of its cache entry,
  // though its file says class 3 and no stars. A mode value outside the known ones shows nothing.
  const Case cases[] = {
      {"all", kViewAll, all, allRatings, {"a", "b", "c", "d"}},
      {"selected", kViewSelected, all, allRatings, {"a", "d"}},
      {"tagged", kViewTagged, all, allRatings, {"a", "c"}},
      {"untagged", kViewUntagged, all, allRatings, {"b", "d"}},
      {"unknown mode", 7, all, allRatings, {}},
      {"class none", kViewColorClassNone, all, allRatings, {"a"}},
      {"class 8", kViewColorClass8, all, allRatings, {"c", "d"}},
      {"class 9 is no mode", kViewColorClass8 + 1, all, allRatings, {}},
      {"hide class 8", kViewAll, hide8, allRatings, {"a", "b"}},
      {"colour filter off", kViewAll, hide8Off, allRatings, {"a", "b", "c", "d"}},
      {"only five stars", kViewAll, all, onlyFive, {"c", "d"}},
      {"tagged unrated hidden", kViewTagged, all, noUnrated, {"c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sorter.Options().viewType = c.viewType;
    sorter.Options().colorClassFilter = c.colors;
    sorter.Options().ratingFilter = c.ratings;
    EXPECT_EQ(SortAndShow(kSortByFilename), c.expected);
    EXPECT_EQ(countItems, c.expected.size());
    EXPECT_EQ(sortedItems.size(), 4u);  // the sorted list always holds every item
  }
}

TEST_F(SortFixture, FilteringReadsSortDataOnlyWhenAFilterExcludes) {
  UseSampleItems();
  // The default filters exclude nothing, so showing the items by name needs no class or rating.
  SortAndShow(kSortByFilename);
  EXPECT_EQ(source.sortDataReads, 0);
  sorter.Options().ratingFilter.starValues[3] = false;
  EXPECT_EQ(SortAndShow(kSortByFilename), (std::vector<std::string>{"A.jpg", "IMG_2.jpg", "IMG_10.jpg"}));
  // One read per item: hiding three stars removes b.jpg alone, but each of the four has to be
  // asked to find that out.
  EXPECT_EQ(source.sortDataReads, 4);
}

TEST(ContactSheetFilters, RatingAndColourQueriesClampAndIgnoreTheSwitch) {
  ContactSheetRatingFilter ratings;
  ratings.starValues[0] = false;
  ratings.starValues[5] = false;
  // -3 is answered as 0 stars and 9 as 5, the two switched off above; 2 lies between them and is
  // on.
  EXPECT_FALSE(RatingFilterIsActive(ratings, -3));
  EXPECT_FALSE(RatingFilterIsActive(ratings, 9));
  EXPECT_TRUE(RatingFilterIsActive(ratings, 2));
  EXPECT_FALSE(RatingFilterAreAllActive(ratings));
  // With the switch off the filter as a whole lets everything through, yet the question about one
  // rating still reads its stored mark. A caller that cares about the switch has to ask about it
  // separately.
  ratings.filterActive = false;
  EXPECT_TRUE(RatingFilterAreAllActive(ratings));
  EXPECT_FALSE(RatingFilterIsActive(ratings, 0));
  ColorClassFilterSettings colors;
  colors.colorClassValues[0] = false;
  EXPECT_FALSE(ColorClassFilterSettings::backingStoreSettingsIsColorClassActive(&colors, -1));
  EXPECT_FALSE(ColorClassFilterSettings::backingStoreSettingsAreAllColorClassesActive(&colors));
  // 999, the sort value for no class, is not treated as class 0 here, whose mark is off; it is
  // clamped at the top end instead.
  EXPECT_TRUE(ColorClassFilterSettings::backingStoreSettingsIsColorClassActive(&colors, 999));
}

TEST(ContactSheetArrangement, MergeDropsRemovedAndAppendsNewInDocumentOrder) {
  std::vector<uint32_t> arranged = {5, 3, 9, 1};
  // 9 is gone from the document and drops out, 5, 3 and 1 keep the user's order, and the new 2 and
  // 7 go to the end. The answer tells whether the list changed, so the same cells in another
  // document order give false below.
  EXPECT_TRUE(MergeArrangedItems(arranged, {1, 2, 3, 5, 7}));
  EXPECT_EQ(arranged, (std::vector<uint32_t>{5, 3, 1, 2, 7}));
  EXPECT_FALSE(MergeArrangedItems(arranged, {7, 5, 3, 2, 1}));
  EXPECT_EQ(arranged, (std::vector<uint32_t>{5, 3, 1, 2, 7}));
  // A repeated cell of a broken file shows once.
  arranged = {2, 1, 2};
  EXPECT_TRUE(MergeArrangedItems(arranged, {1, 2}));
  EXPECT_EQ(arranged, (std::vector<uint32_t>{2, 1}));
  // A document list with a repeat cannot be matched: internal error.
  arranged = {1};
  EXPECT_THROW(MergeArrangedItems(arranged, {1, 1}), std::logic_error);
}

TEST_F(SortFixture, RescanMergesTheArrangementAndSavesIt) {
  source.items = {{"a"}, {"b"}, {"c"}};
  EXPECT_FALSE(sorter.CheckForNewOrRemovedDocumentItems());  // first fill is no change
  EXPECT_EQ(arrangedItems, (std::vector<uint32_t>{0, 1, 2}));
  // The user's order. Once cell 0 is deleted and cells 3 and 4 appear, the merge keeps 2 and 1 as
  // they stand and appends the new ones: 2, 1, 3, 4.
  arrangedItems = {2, 0, 1};
  source.items[0].name.clear();            // deleted
  source.items.push_back({"d"});           // new
  source.items.push_back({"e"});
  // Pretends that no arrangement has been read yet, so the next scan asks the host for it.
  // LoadArrangements sets the flag again, which is why the scan after that one does not load a
  // second time.
  host.loaded = false;
  sorter.Options().sortType = kSortByArrangement;
  EXPECT_TRUE(sorter.CheckForNewOrRemovedDocumentItems());
  EXPECT_EQ(host.loads, 1);
  EXPECT_EQ(host.saves, 1);
  EXPECT_EQ(arrangedItems, (std::vector<uint32_t>{2, 1, 3, 4}));
  EXPECT_FALSE(sorter.CheckForNewOrRemovedDocumentItems());
  EXPECT_EQ(host.saves, 1);
  EXPECT_EQ(host.loads, 1);
}

TEST_F(SortFixture, CompareOfACellWithoutRecordIsOutOfRange) {
  UseSampleItems();
  sorter.Options().sortType = kSortByFilename;
  Rebuild();
  sorter.FireSortTimer(ContactSheetSortBudget::Units(1));  // one record, for cell 0
  EXPECT_EQ(sorter.CompareCell(0, 0), 0);
  // Cell 3 is in the document but its record has not been made yet, and 4000 is no cell at all.
  // Both throw instead of giving an order built on nothing.
  EXPECT_THROW(sorter.CompareCell(0, 3), std::out_of_range);
  EXPECT_THROW(sorter.CompareCell(0, 4000), std::out_of_range);
}

TEST_F(SortFixture, ThousandsOfItemsFinishInBoundedSlices) {
  const size_t n = 3000;
  // 7919 shares no factor with 3000, so each number from 0 to 2999 names one file, out of order.
  // Capture times take 977 values, so three or four items share each time and the name has to
  // decide between them.
  for (size_t i = 0; i < n; ++i) {
    FakeItem item;
    item.name = "IMG_" + std::to_string((i * 7919) % n) + ".jpg";
    item.rating = int32_t(i % 6);
    item.capture = int64_t((i * 104729) % 977);
    // Odd items carry a cache entry with the same capture time as the file, so both ways of
    // reading the time feed one order.
    if (i % 2) item.cached = SKSortCacheInfo(0, item.rating, 0, 0, item.capture, 0);
    source.items.push_back(item);
  }
  sorter.Options().sortType = kSortByCaptureTime;
  Rebuild();
  size_t lastSortIndex = 0, lastFilterIndex = 0;
  int firings = 0;
  bool done = false;
  while (!done) {
    // Ends the test if the sort stalls; a normal run takes about 120 firings.
    ASSERT_LT(++firings, 200);
    done = sorter.FireSortTimer(ContactSheetSortBudget::Units(50));
    if (done) break;
    // Each slice does at most its budget of items.
    if (sorter.Stage() == kSortStageGettingSortData) {
      EXPECT_LE(sorter.SortDataIndex() - lastSortIndex, 50u);
      lastSortIndex = sorter.SortDataIndex();
    } else if (sorter.Stage() == kSortStageFiltering) {
      EXPECT_LE(sorter.FilterDataIndex() - lastFilterIndex, 50u);
      EXPECT_EQ(viewItems.size(), sorter.FilterDataIndex());  // the grid can draw what is done
      lastFilterIndex = sorter.FilterDataIndex();
    }
  }
  // Two passes over 3000 items, one for sort data and one for filtering, at 50 a firing make 120
  // firings. The allowance of 3 covers the sort itself and the changes of stage.
  EXPECT_GE(firings, int(2 * n / 50));
  EXPECT_LE(firings, int(2 * n / 50) + 3);
  ASSERT_EQ(viewItems.size(), n);
  EXPECT_EQ(countItems, n);
  // Check the order against the keys directly.
  for (size_t i = 1; i < n; ++i) {
    const FakeItem& a = source.items[viewItems[i - 1]];
    const FakeItem& b = source.items[viewItems[i]];
    ASSERT_LE(a.capture, b.capture) << i;
    if (a.capture == b.capture) {
      // The names are unique, so neighbours that share a time must compare strictly less.
      ASSERT_LT(CompareNumeric(a.name, b.name), 0) << i;
    }
  }
  // Each text appears once, so the status is reported when the stage changes and not at each
  // firing.
  EXPECT_EQ(host.status, (std::vector<std::string>{"Getting Sort Data...", "Sort in progress...", "Filtering..."}));
  // The bar moves in steps of at least 1 and reaches 100.
  ASSERT_FALSE(host.progress.empty());
  EXPECT_GE(host.progress.back(), 99.0);
  EXPECT_FALSE(sorter.IsSorting());
}

TEST_F(SortFixture, RebuildAskedMidRunStartsAgainWithTheNewItems) {
  UseSampleItems();
  sorter.Options().sortType = kSortByRating;
  Rebuild();
  EXPECT_FALSE(sorter.FireSortTimer(ContactSheetSortBudget::Units(2)));
  EXPECT_EQ(sorter.Stage(), kSortStageGettingSortData);
  EXPECT_EQ(sorter.SortDataIndex(), 2u);
  // A rescan found a new file and the user reversed the order while it ran.
  source.items.push_back({"Z.jpg", 0, 0, 0, 0, 4});
  sorter.Options().sortReverse = true;
  // Rebuilding in the middle of a run discards the two records already read and starts again at
  // index 0, now with five cells.
  Rebuild();
  EXPECT_EQ(sorter.SortDataIndex(), 0u);
  EXPECT_EQ(sorter.Stage(), kSortStageGettingSortData);
  EXPECT_EQ(countItems, 5u);
  RunToEnd(3);
  // Fewest stars first: IMG_10 and A at 0 with their names reversed as well, b at 3, Z at 4 and
  // IMG_2 at its cached 5.
  EXPECT_EQ(ViewNames(), (std::vector<std::string>{"IMG_10.jpg", "A.jpg", "b.jpg", "Z.jpg", "IMG_2.jpg"}));
  EXPECT_EQ(arrangedItems.size(), 5u);

  // Stopped in the middle of filtering, the lists stay as they were.
  sorter.Options().sortReverse = false;
  Rebuild();
  while (sorter.Stage() != kSortStageFiltering) sorter.FireSortTimer(ContactSheetSortBudget::Units(1));
  // The loop above leaves as soon as filtering is the current stage, so this firing puts the first
  // two cells into the view.
  sorter.FireSortTimer(ContactSheetSortBudget::Units(2));
  sorter.Stop();
  EXPECT_FALSE(sorter.IsSorting());
  EXPECT_EQ(viewItems.size(), 2u);
  EXPECT_FALSE(sorter.FireSortTimer(ContactSheetSortBudget::Units(100)));  // no timer, nothing runs
  EXPECT_EQ(viewItems.size(), 2u);
}

TEST_F(SortFixture, EmptyDocumentStartsNoSort) {
  // FillFromDocument answers 0 here, so Rebuild does not call Start.
  Rebuild();
  EXPECT_FALSE(sorter.IsSorting());
  EXPECT_EQ(countItems, 0u);
  EXPECT_TRUE(viewItems.empty());
}

// The engine over a real document of real photos: capture times, names and a
// custom sort expanded by the variables engine.
class SortRealDocumentTest : public ::testing::Test, protected sktest::OwnSettings {
 protected:
  // The variables engine is registered as the program's service before a document is opened, since
  // the custom sort gets its texts expanded by it.
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    SKCache::GetCache();
    folder = sktest::MakeTempDir("sortsheet") + "/";
  }
  void TearDown() override {
    // Left alone, the document would live until the fixture is destroyed, which happens after
    // TearDown, and so outlast the cache.
    doc.reset();
    SKCache::ShutdownCache();
  }
  std::string folder;
  // Built with the fixture, before SetUp runs. OwnSettings is a base class and so is constructed
  // earlier, which puts it in place before SettingsStore::Current() is asked.
  std::unique_ptr<CSKDoc> doc = std::make_unique<CSKDoc>(SettingsStore::Current());
};

TEST_F(SortRealDocumentTest, SortsPhotosByCaptureTimeNameAndModel) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Canon_EOS_1000D.jpg"));
  // The copies are named so that name order and capture order differ: a.jpg is the newest photo,
  // not the oldest.
  const std::pair<const char*, const char*> files[] = {{"Apple_iPhone_6.jpg", "a.jpg"},
                                                       {"Casio_EX-Z3.jpg", "b.jpg"},
                                                       {"Canon_EOS_1000D.jpg", "c.jpg"},
                                                       {"Canon_EOS_350D.jpg", "d.jpg"}};
  for (auto& [from, to] : files) {
    const std::string path = sktest::TestDataPath(std::string("jpeg/exif/") + from);
    ASSERT_FALSE(path.empty());
    std::filesystem::copy_file(path, folder + to);
  }
  ASSERT_TRUE(doc->SetDocumentPath(folder));
  KIVPrefs prefs;
  CSKDocSortSource source(doc.get(), &prefs);
  std::vector<uint32_t> arranged, sorted, view;
  uint32_t count = 0;
  // No host is passed, so this run also covers a sorter with nobody to report to.
  ContactSheetSorter sorter({arranged, sorted, view, count});
  sorter.SetSource(&source);
  auto run = [&](int32_t type) {
    // Makes the same calls in the same order as the fixture's Rebuild. With three units a firing,
    // four photos do not fit in one slice.
    sorter.Options().sortType = type;
    sorter.Stop();
    sorter.CheckForNewOrRemovedDocumentItems();
    if (sorter.FillFromDocument()) sorter.Start();
    while (sorter.IsSorting() && !sorter.FireSortTimer(ContactSheetSortBudget::Units(3))) {
    }
    std::vector<std::string> names;
    for (uint32_t cell : view) names.push_back(doc->ItemName(cell));
    return names;
  };
  EXPECT_EQ(run(kSortByFilename), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
  // 2003 Casio, 2006 350D, 2008 1000D, 2014 iPhone.
  EXPECT_EQ(run(kSortByCaptureTime), (std::vector<std::string>{"b.jpg", "d.jpg", "c.jpg", "a.jpg"}));
  // Models: "Canon EOS 350D DIGITAL" before "Canon EOS 1000D" (digit runs by value).
  sorter.Options().primaryCustomSort = "{model}";
  sorter.Options().secondaryCustomSort.clear();
  EXPECT_EQ(run(kSortByFirstCustom), (std::vector<std::string>{"d.jpg", "c.jpg", "b.jpg", "a.jpg"}));
}

// A folder opened screen first shows the start of the sheet's name order at once,
// and after the rest is listed the same cells, in the same order, as a folder opened
// whole: what it stops short at is a file whose cell depends on other files (a RAW
// of a pair, a stand-in of a photo's name or of a sound's), a stand-in of its own
// name is a cell like a photo, and a file the listing refuses is never shown.
TEST_F(SortRealDocumentTest, AFolderOpenedScreenFirstShowsTheStartOfTheNameOrderThenAllOfIt) {
  KIVPrefs prefs;
  // Sorts a document by name with a source and sorter of its own, so nothing carries over between
  // calls. The name of a companion is added to its cell's text, so comparing two lists also
  // compares which files were joined in one cell.
  const auto byName = [&](CSKDoc& d) {
    CSKDocSortSource source(&d, &prefs);
    std::vector<uint32_t> arranged, sorted, view;
    uint32_t count = 0;
    ContactSheetSorter sorter({arranged, sorted, view, count});
    sorter.SetSource(&source);
    sorter.Options().sortType = kSortByFilename;
    if (sorter.FillFromDocument()) sorter.Start();
    while (sorter.IsSorting() && !sorter.FireSortTimer(ContactSheetSortBudget::Units(1u << 20))) {
    }
    std::vector<std::string> names;
    for (uint32_t cell : view) {
      std::string text = d.ItemName(cell);
      if (d.ItemHasCompanion(cell)) text += " + " + d.ItemCompanionName(cell);
      names.push_back(text);
    }
    return names;
  };
  struct Case {
    const char* label;
    std::vector<std::string> extra;  // beside IMG_1.jpg to IMG_70.jpg, a.JPG and B.jpg
    bool proxies;
    size_t screen;
    size_t first;  // the cells shown before the rest is listed (0: opened whole)
  };
  // The name order starts a.JPG, B.jpg, IMG_1.jpg, IMG_2.jpg. IMG_3.CR2 ends the screen before
  // IMG_3 and leaves those 4; IMG_2.txt ends it before IMG_2 and leaves 3. SND_0001.WAV sorts
  // after all 72 photos, so they are all shown. With 0.txt and 0.jpg the dependent file is the
  // very first, and there is nothing to show early.
  const Case cases[] = {
      {"numbers by value, hidden files and folders left out", {".hidden.jpg", "IMG_05.jpg/", "notes.txt"}, false, 40,
       48},
      {"a bigger screen", {}, false, 60, 60},
      {"a pair stops the screen before it", {"IMG_3.CR2"}, false, 40, 4},
      {"a screen bigger than the folder", {}, false, 100, 72},
      {"a stand-in of a photo's name stops it", {"IMG_2.txt"}, true, 40, 3},
      {"a stand-in of a sound's name stops it", {"SND_0001.WAV"}, true, 100, 72},
      {"a stand-in of its own name is a cell", {"0.txt"}, true, 40, 48},
      {"a stand-in of a photo's name first: opened whole", {"0.txt", "0.jpg"}, true, 40, 0},
  };
  ProxySettings& proxy = GetProxySettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Set before either document opens the folder, so both list it by the same rule.
    proxy.includeUnknownFilesAsProxies = c.proxies;
    const std::string dir = sktest::MakeTempDir("screenfirst") + "/";
    // Made out of name order, so the listing's order is not the sheet's.
    for (int n = 70; n >= 1; n -= 2) sktest::WriteFile(dir + "IMG_" + std::to_string(n) + ".jpg", "bytes");
    for (int n = 1; n <= 70; n += 2) sktest::WriteFile(dir + "IMG_" + std::to_string(n) + ".jpg", "bytes");
    sktest::WriteFile(dir + "B.jpg", "bytes");
    sktest::WriteFile(dir + "a.JPG", "bytes");
    for (const std::string& name : c.extra) {
      // A trailing slash in the table asks for a folder, here one whose name looks like a photo's.
      if (name.back() == '/') std::filesystem::create_directory(dir + name);
      else sktest::WriteFile(dir + name, "bytes");
    }
    CSKDoc whole(SettingsStore::Current());
    ASSERT_TRUE(whole.SetDocumentPath(dir));
    const std::vector<std::string> all = byName(whole);
    ASSERT_GE(all.size(), 72u);

    CSKDoc staged(SettingsStore::Current());
    // The last argument is the folder size from which opening in two steps pays; with 0 no folder
    // is too small for it.
    ASSERT_TRUE(staged.SetDocumentPath(dir, c.screen, 0));
    // The opening stays pending even when all the cells are already shown, as with 72 of 72.
    EXPECT_EQ(staged.FolderOpeningPending(), c.first > 0);
    const std::vector<std::string> shown = byName(staged);
    if (c.first > 0) {
      ASSERT_EQ(shown.size(), c.first);
      EXPECT_EQ(shown, std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.first)));
      EXPECT_TRUE(staged.FinishFolderOpening());
    }
    EXPECT_FALSE(staged.FolderOpeningPending());
    EXPECT_FALSE(staged.FinishFolderOpening());
    EXPECT_EQ(byName(staged), all);
    // The totals must match those of the folder opened at once; counting the first screen again
    // while listing the rest would make them too high.
    EXPECT_EQ(staged.NumItems(), whole.NumItems());
    EXPECT_EQ(staged.NumRAWItems(), whole.NumRAWItems());
    EXPECT_EQ(staged.NumOtherItems(), whole.NumOtherItems());
    EXPECT_EQ(staged.NumUnknownItems(), whole.NumUnknownItems());
  }
  // Puts the shared settings back to their defaults for the folders opened below.
  proxy = ProxySettings();

  // A rescan asked before the rest was listed lists it first; so does the main
  // loop, at its next idle turn when asked to.
  const std::string dir = sktest::MakeTempDir("screenfirst-rescan") + "/";
  for (int n = 1; n <= 60; ++n) sktest::WriteFile(dir + "P" + std::to_string(n) + ".jpg", "bytes");
  CSKDoc staged(SettingsStore::Current());
  // Below the folder size where it pays, a folder opens whole.
  ASSERT_TRUE(staged.SetDocumentPath(dir, 40));
  EXPECT_FALSE(staged.FolderOpeningPending());
  EXPECT_EQ(staged.NumItems(), 60u);
  // Sixty files against a limit of 60: the limit itself counts as large enough.
  ASSERT_TRUE(staged.SetDocumentPath(dir, 40, 60));
  ASSERT_TRUE(staged.FolderOpeningPending());
  EXPECT_EQ(staged.NumItems(), 48u);
  staged.Rescan(true);
  EXPECT_FALSE(staged.FolderOpeningPending());
  EXPECT_EQ(staged.NumItems(), 60u);
  ASSERT_TRUE(staged.SetDocumentPath(dir, 40, 60));
  EXPECT_EQ(staged.NumItems(), 48u);
  // Counted afresh: none of the items of the opening before.
  EXPECT_EQ(staged.NumOtherItems(), 48u);
  EXPECT_EQ(staged.NumRAWItems() + staged.NumUnknownItems(), 0u);
  staged.FinishFolderOpeningSoon();
  // The work is left to the main loop, so the default context has to be turned by hand. FALSE
  // keeps a turn from blocking when nothing is ready, and the bound of 100 ends the loop if the
  // work never comes.
  for (int turn = 0; turn < 100 && staged.FolderOpeningPending(); ++turn) g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(staged.FolderOpeningPending());
  EXPECT_EQ(staged.NumItems(), 60u);
}

}  // namespace
