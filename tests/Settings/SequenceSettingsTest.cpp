// The global sequence's stored text and recent texts: a first start's values, the
// quick file's read that keeps the current text, and the copy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Settings/CPreferences.h"
#include "Settings/SequenceSettings.h"

namespace {

using List = std::vector<std::string>;

// A null store and an empty one must give the same first-start values, so callers need not check
// for a missing store. The second half writes real values and reads them back.
TEST(SequenceSettings, AFirstStartReadsTheDefaultsAndEveryStoredValueComesBack) {
  std::unique_ptr<CPreferences> empty(CPreferences::CreateXMLPreferences());
  for (const SequenceSettings& s : {LoadSequenceSettings(nullptr), LoadSequenceSettings(empty.get())}) {
    EXPECT_EQ(s.sequence, "001");
    EXPECT_TRUE(s.menu.empty());
  }
  std::unique_ptr<CPreferences> p(CPreferences::CreateXMLPreferences());
  StoreSequenceSettings(p.get(), SequenceSettings{"CD_0457", {"CD_0457", "Roll_01"}});
  // Reading the raw key pins its name: a rename on both the store and load side would still
  // round-trip, but would lose settings already saved.
  EXPECT_EQ(p->GetString("SequenceString", ""), "CD_0457");
  const SequenceSettings back = LoadSequenceSettings(p.get());
  EXPECT_EQ(back.sequence, "CD_0457");
  EXPECT_EQ(back.menu, (List{"CD_0457", "Roll_01"}));
  // Storing the text alone must leave the recent texts as they were, although Z_09 is not among
  // them.
  StoreSequenceString(p.get(), "Z_09");
  EXPECT_EQ(LoadSequenceSettings(p.get()).sequence, "Z_09");
  EXPECT_EQ(LoadSequenceSettings(p.get()).menu, (List{"CD_0457", "Roll_01"}));
}

// The starting text K-77 differs from the loader's default 001, so falling back to that default
// instead of keeping the caller's text would show here.
TEST(SequenceSettings, TheQuickFilesReadKeepsTheCurrentTextWhenNoneIsStored) {
  std::unique_ptr<CPreferences> quick(CPreferences::CreateXMLPreferences());
  std::string text = "K-77";
  LoadSequenceStringKeeping(quick.get(), text);
  EXPECT_EQ(text, "K-77");
  LoadSequenceStringKeeping(nullptr, text);
  EXPECT_EQ(text, "K-77");
  quick->SetString("SequenceString", "Roll_03");
  LoadSequenceStringKeeping(quick.get(), text);
  EXPECT_EQ(text, "Roll_03");
}

// The text is copied even when the source has none, as 001, while the recent texts are replaced
// only if the source stores some. Seeding the destination with "kept" makes an unwanted overwrite
// visible.
TEST(SequenceSettings, TheCopyWritesTheTextAndLeavesTheRecentTextsWhenNoneAreStored) {
  struct Case {
    const char* name;
    const char* stored;  // null: none
    bool storedMenu;
    const char* copied;
    List menu;  // in the destination afterwards
  } cases[] = {
      {"nothing stored", nullptr, false, "001", {"kept"}},
      {"text only", "Z_09", false, "Z_09", {"kept"}},
      {"text and recent texts", "Z_09", true, "Z_09", {"Z_01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CPreferences> from(CPreferences::CreateXMLPreferences());
    std::unique_ptr<CPreferences> to(CPreferences::CreateXMLPreferences());
    to->SetStringArray("SequenceMenu", {"kept"});
    if (c.stored) from->SetString("SequenceString", c.stored);
    if (c.storedMenu) from->SetStringArray("SequenceMenu", {"Z_01"});
    TransferSequenceSettings(from.get(), to.get());
    EXPECT_EQ(to->GetString("SequenceString", ""), c.copied);
    List menu;
    ASSERT_TRUE(to->GetStringArray("SequenceMenu", menu));
    EXPECT_EQ(menu, c.menu);
  }
}

}  // namespace
