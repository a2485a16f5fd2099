// The browser window's stored layout: a first start's values, what a window's close
// writes, and the settings archive's copy of every key.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Browser/ContactSheetWindowLayout.h"
#include "Settings/CPreferences.h"

namespace {

// One stored setting with the values the tests expect for it. Numbers and the one switch share the
// double type, so a single loop can check them all.
struct LayoutKey {
  const char* key;
  bool isSwitch;
  double first;   // a first start's value (a switch's 0 or 1)
  double stored;  // another value, which must come back
  // Null for the switch, whose value Member takes from screenValid instead.
  double ContactSheetWindowLayout::*member;
};
// The order of the rows is part of the test: the saved document is searched for the keys in this
// sequence.
const LayoutKey kKeys[] = {
    {"ArchiveSplitterWidth", false, 250, 310, &ContactSheetWindowLayout::archiveSplitterWidth},
    {"ContactSheetSplitterWidth", false, 170, -210, &ContactSheetWindowLayout::navigatorWidth},
    {"ContactSheetSplitterHeight", false, -1, 140, &ContactSheetWindowLayout::favoritesHeight},
    {"NaviTasksSplitterHeight", false, -1, 420, &ContactSheetWindowLayout::naviTasksHeight},
    {"ContactSheetWidth", false, -1, 900, &ContactSheetWindowLayout::width},
    {"ContactSheetHeight", false, -1, 640, &ContactSheetWindowLayout::height},
    {"ContactSheetLastScreenValid", true, 0, 1, nullptr},
    {"ContactSheetLastScreenOriginX", false, 0, 1600, &ContactSheetWindowLayout::screenX},
    {"ContactSheetLastScreenOriginY", false, 0, 30, &ContactSheetWindowLayout::screenY},
};

// The caller picks the fallback. For a switch, 7 and 0.5 both become true, so a missing switch
// reads as 1 and a stored false can be told from it.
double Read(CPreferences* p, const LayoutKey& k, double missing) {
  return k.isSwitch ? (p->GetBool(k.key, missing != 0) ? 1 : 0) : p->GetDouble(k.key, missing);
}
double Member(const ContactSheetWindowLayout& layout, const LayoutKey& k) {
  return k.member ? layout.*k.member : (layout.screenValid ? 1 : 0);
}

TEST(ContactSheetWindowLayout, AFirstStartTakesTheDefaultsAndTheArchiveCopyWritesThem) {
  std::unique_ptr<CPreferences> empty(CPreferences::CreateXMLPreferences());
  const ContactSheetWindowLayout first = LoadContactSheetWindowLayout(empty.get());
  // Null preferences are accepted and give the same defaults as an empty store.
  const ContactSheetWindowLayout none = LoadContactSheetWindowLayout(nullptr);
  std::unique_ptr<CPreferences> copied(CPreferences::CreateXMLPreferences());
  // The source holds no keys, so whatever arrives in the copy comes from the defaults: the
  // transfer writes them out instead of skipping missing keys.
  TransferContactSheetWindowLayout(empty.get(), copied.get());
  for (const LayoutKey& k : kKeys) {
    SCOPED_TRACE(k.key);
    EXPECT_EQ(Member(first, k), k.first);
    EXPECT_EQ(Member(none, k), k.first);
    // Two different fallbacks: the value was written.
    EXPECT_EQ(Read(copied.get(), k, 7), k.first);
    EXPECT_EQ(Read(copied.get(), k, 0.5), k.first);
  }
  // In the order the archive has always had them.
  std::string document;
  ASSERT_TRUE(copied->SaveToXMLString(document));
  size_t at = 0;
  for (const LayoutKey& k : kKeys) {
    // The search starts at the previous key's position, so a key placed earlier is not found. The
    // angle brackets make the match cover the whole key name.
    const size_t found = document.find(std::string("<") + k.key + ">", at);
    ASSERT_NE(found, std::string::npos) << k.key;
    at = found;
  }
}

TEST(ContactSheetWindowLayout, EveryStoredValueComesBackAndACloseLeavesTheArchiveWindowsDivider) {
  std::unique_ptr<CPreferences> from(CPreferences::CreateXMLPreferences());
  for (const LayoutKey& k : kKeys)
    if (k.isSwitch)
      from->SetBool(k.key, k.stored != 0);
    else
      from->SetDouble(k.key, k.stored);
  std::unique_ptr<CPreferences> to(CPreferences::CreateXMLPreferences());
  TransferContactSheetWindowLayout(from.get(), to.get());
  const ContactSheetWindowLayout back = LoadContactSheetWindowLayout(to.get());
  for (const LayoutKey& k : kKeys) {
    SCOPED_TRACE(k.key);
    EXPECT_EQ(Read(to.get(), k, 7), k.stored);
    EXPECT_EQ(Member(back, k), k.stored);
  }

  // A close writes every value a window keeps, and never the archive window's divider.
  std::unique_ptr<CPreferences> closed(CPreferences::CreateXMLPreferences());
  // The layout passed in carries 310 for the archive divider, as loaded above, and saving must
  // still leave that key out.
  SaveContactSheetWindowLayout(closed.get(), back);
  for (const LayoutKey& k : kKeys) {
    SCOPED_TRACE(k.key);
    // For this one key, getting the fallback 7 back shows that nothing was stored under it.
    if (k.member == &ContactSheetWindowLayout::archiveSplitterWidth)
      EXPECT_EQ(Read(closed.get(), k, 7), 7);
    else
      EXPECT_EQ(Read(closed.get(), k, 7), k.stored);
  }
}

}  // namespace
