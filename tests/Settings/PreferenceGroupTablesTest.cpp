// Every preference group against the key table of tests/fixtures/prefs-groups: a
// first load yields exactly the table's defaults, save and load keep every value,
// the document form lists the keys in save order, and the special load rules
// (migrations, clamps, narrowing) hold, each as a row of rules.tsv.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Settings/CPreferences.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesAutocomplete.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesFind.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/PreferencesNative.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/PreferencesPreview.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/PreferencesStructuredKeywords.h"
#include "Settings/PreferencesUserClient.h"
#include "Settings/SettingsStore.h"
#include "Settings/VTKeyValueDB.h"
#include "PrefsTestSupport.h"
#include "TestSupport.h"

namespace {

using sktest::PrefsPtr;
using sktest::StorePrefs;

// Carries one line of groups.tsv, without its group name, from the table to the tests. All four
// columns stay text until Store or ExpectValue converts them, and both do so by the word in type:
// int, bool, string, double or color. The sample is what the round trip stores, the default what a
// first load must give.
struct KeyRow {
  std::string key, type, defaultValue, sample;
};

// Splits with getline, so empty pieces in the middle are kept but nothing follows a final
// separator: "a;;b" gives three pieces, "a;" gives one, and an empty text gives none.
std::vector<std::string> SplitOn(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

// An empty value is written as "-" in the table. A row whose last column were really empty would
// split into four fields and fail the count in ReadKeyTable.
std::string Unmark(const std::string& v) { return v == "-" ? "" : v; }

// Rows stay in file order within their group, and SaveOrder relies on that when it compares the
// keys of a saved document.
std::map<std::string, std::vector<KeyRow>> ReadKeyTable() {
  std::map<std::string, std::vector<KeyRow>> groups;
  for (const std::string& line : SplitOn(sktest::ReadFile(sktest::FixturePath("prefs-groups/groups.tsv")), '\n')) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = SplitOn(line, '\t');
    // EXPECT rather than ASSERT, because the fatal form can't be used in a function that returns a
    // value. The bad line is reported and then skipped, so f[4] is not read from a shorter row.
    EXPECT_EQ(f.size(), 5u) << line;
    if (f.size() != 5) continue;
    groups[f[0]].push_back({f[1], f[2], Unmark(f[3]), Unmark(f[4])});
  }
  return groups;
}

// Parsed once, on first use, and kept until the process ends, so the references and pointers that
// the tests and FindRow hand out stay valid.
const std::map<std::string, std::vector<KeyRow>>& KeyTable() {
  static const auto table = ReadKeyTable();
  return table;
}

// The pointer leads into the static table and is null for an unknown key. An unknown group makes
// at() throw instead.
const KeyRow* FindRow(const std::string& group, const std::string& key) {
  for (const KeyRow& r : KeyTable().at(group))
    if (r.key == key) return &r;
  return nullptr;
}

// Plain function pointers, so the free functions and the static members of CPreferences (the
// RawPreview row) fit the same fields.
struct Group {
  const char* name;
  void (*load)(CPreferences*);
  void (*save)(CPreferences*);
};

// Each name must equal a first column in groups.tsv, or at() throws in the tests. It also becomes
// part of a test name, for which GoogleTest takes only letters, digits and underscores.
const Group kGroups[] = {
    {"ContactSheet", LoadContactSheetPreferences, SaveContactSheetPreferences},
    {"FileHandling", LoadFileHandlingPreferences, SaveFileHandlingPreferences},
    {"RawPreview", CPreferences::LoadRawPreviewPrefs, CPreferences::SaveRawPreviewPrefs},
    {"Launching", LoadLaunchingPreferences, SaveLaunchingPreferences},
    {"IPTCXMP", LoadIPTCXMPPreferences, SaveIPTCXMPPreferences},
    {"Preview", LoadPreviewPreferences, SavePreviewPreferences},
    {"Caching", LoadCachingPreferences, SaveCachingPreferences},
    {"ColorManagement", LoadColorManagementPreferences, SaveColorManagementPreferences},
    {"Accessibility", LoadAccessibilityPreferences, SaveAccessibilityPreferences},
    {"Proxy", LoadProxyPreferences, SaveProxyPreferences},
    {"SaveAs", LoadSaveAsPreferences, SaveSaveAsPreferences},
    {"UserClient", LoadUserClientPreferences, SaveUserClientPreferences},
    {"StructuredKeywords", LoadStructuredKeywordsPreferences, SaveStructuredKeywordsPreferences},
    {"Burn", LoadBurnPreferences, SaveBurnPreferences},
    {"Rename", LoadRenamePreferences, SaveRenamePreferences},
    {"Copy", LoadCopyPreferences, SaveCopyPreferences},
    {"Find", LoadFindPreferences, SaveFindPreferences},
    {"FavoritesNavigator", LoadFavoritesNavigatorPreferences, SaveFavoritesNavigatorPreferences},
    {"Autocomplete", LoadAutocompletePreferences, SaveAutocompletePreferences},
};

// GoogleTest finds this through the namespace of Group, so it has to stay beside the type. Without
// it a failing case would print the bytes of the struct.
void PrintTo(const Group& g, std::ostream* os) { *os << g.name; }

// A reference must refer to something, so an unknown name records a failure and the caller goes on
// with the first group.
const Group& GroupNamed(const std::string& name) {
  for (const Group& g : kGroups)
    if (name == g.name) return g;
  ADD_FAILURE() << "no group " << name;
  return kGroups[0];
}

// A type word that matches no branch leaves ok false and fails the assertion. The assertion
// returns from this helper only; the calling test carries on.
void Store(CPreferences* p, const std::string& key, const std::string& type, const std::string& value) {
  bool ok = false;
  // Base 0 accepts decimal and 0x forms. Parsing in 64 bits before the cast lets a row give a bit
  // pattern: 0xFFFFFFFF is read as 4294967295 and becomes -1, just as ExpectValue converts it.
  if (type == "int") ok = p->SetInt(key, static_cast<int32_t>(std::strtoll(value.c_str(), nullptr, 0)));
  else if (type == "bool") ok = p->SetBool(key, value == "true");
  else if (type == "string") ok = p->SetString(key, value);
  else if (type == "double") ok = p->SetDouble(key, std::strtod(value.c_str(), nullptr));
  else if (type == "color") ok = p->SetColor(key, static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0)));
  ASSERT_TRUE(ok) << key << " " << type << " " << value;
}

// Reads the key with a default nothing in the table uses, so a missing key shows.
void ExpectValue(CPreferences* p, const std::string& key, const std::string& type, const std::string& expected,
                 double tolerance = 0) {
  if (type == "int") {
    EXPECT_EQ(p->GetInt(key, 0x7ead), static_cast<int32_t>(std::strtoll(expected.c_str(), nullptr, 0))) << key;
  } else if (type == "bool") {
    const bool want = expected == "true";
    // The default is the opposite of the wanted value, so a missing key can't pass by accident.
    // The integer read after it also requires a stored bool to come back as exactly 1 or 0.
    EXPECT_EQ(p->GetBool(key, !want), want) << key;
    EXPECT_EQ(p->GetInt(key, 0x7ead), want ? 1 : 0) << key << " is missing";
  } else if (type == "string") {
    EXPECT_EQ(p->GetString(key, "\x01missing"), expected) << key;
  } else if (type == "double") {
    // With the default tolerance of 0 the two doubles must be equal; callers widen it where digits
    // may be lost.
    EXPECT_NEAR(p->GetDouble(key, -1e300), std::strtod(expected.c_str(), nullptr), tolerance) << key;
  } else if (type == "color") {
    EXPECT_EQ(p->GetColor(key, 0x7ead), static_cast<uint32_t>(std::strtoul(expected.c_str(), nullptr, 0))) << key;
  } else {
    ADD_FAILURE() << "unknown type " << type << " of " << key;
  }
}

// Groups whose save writes the keys in another order than the load reads them.
std::vector<std::string> SaveOrder(const std::string& group) {
  std::vector<std::string> keys;
  for (const KeyRow& r : KeyTable().at(group)) keys.push_back(r.key);
  // This list replaces the table's order completely, so a key added to the group in groups.tsv
  // also needs its place here, where the save writes it.
  if (group == "FileHandling") {
    keys = {"JPEGResolution", "PixelsPerInch", "AddPShopRes", "MoveDeletedToRecycleBin", "PlayTrashSound",
            "AllowCameraDiskModifications", "NeverWarnWhenDeleting", "UpdateCreationTimesDuringCopy",
            "UseUppercaseExtensions", "RenameResolutionStyle", "SaveEditsInMetadata", "AlwaysUpdateXMPLabel",
            "AllowRawModification", "RunNavServicesDialogsInSeparateProcess"};
  }
  return keys;
}

// Each case works on a store of its own: rows that keep their value when a key is
// missing would otherwise show what an earlier case loaded.
class PreferenceGroupTable : public ::testing::TestWithParam<Group> {
 protected:
  // MakeCurrent hands back the store that was current before, which the destructor needs. The
  // members are initialised in declaration order, so store must stay declared above before: it is
  // then fully built when its address is passed on.
  PreferenceGroupTable() : before(SettingsStore::MakeCurrent(&store)) {}
  // The destructor body runs before the members are destroyed, so the own store is no longer
  // current by the time it goes away.
  ~PreferenceGroupTable() override { SettingsStore::MakeCurrent(before); }

 private:
  SettingsStore store;
  SettingsStore* before;
};

}  // namespace

// The defaults pass from an empty source into the group's settings and from there into a second
// instance. What is checked is therefore what the save wrote, not what the load was given.
TEST_P(PreferenceGroupTable, FirstLoadYieldsTheDefaultsAndSavesEveryKeyInOrder) {
  const Group& g = GetParam();
  const std::vector<KeyRow>& rows = KeyTable().at(g.name);
  PrefsPtr empty = StorePrefs();
  g.load(empty.get());

  PrefsPtr saved = StorePrefs();
  g.save(saved.get());
  for (const KeyRow& r : rows) ExpectValue(saved.get(), r.key, r.type, r.defaultValue);

  PrefsPtr doc(CPreferences::CreateXMLPreferences());
  g.save(doc.get());
  std::vector<std::string> names;
  doc->FindKeysEndingWith("", names);
  // Comparing whole lists catches a missing key, an extra key and a changed order at once.
  EXPECT_EQ(names, SaveOrder(g.name));
  // Six digits after the point in a document.
  for (const KeyRow& r : rows) ExpectValue(doc.get(), r.key, r.type, r.defaultValue, 1e-6);
}

// The samples go from a store into the settings, on to a document, back into the settings and out
// to another store, so a key that either function forgets shows up at the end.
TEST_P(PreferenceGroupTable, SaveAndLoadKeepEveryValueInBothForms) {
  const Group& g = GetParam();
  const std::vector<KeyRow>& rows = KeyTable().at(g.name);
  PrefsPtr source = StorePrefs();
  for (const KeyRow& r : rows) Store(source.get(), r.key, r.type, r.sample);
  g.load(source.get());

  // Through a document (an export and an import) and back into a store.
  PrefsPtr doc(CPreferences::CreateXMLPreferences());
  g.save(doc.get());
  PrefsPtr empty = StorePrefs();
  // Puts the defaults over the samples. Without this step a key missing from the document could
  // still pass, because its sample would be left over in the settings.
  g.load(empty.get());
  g.load(doc.get());
  PrefsPtr saved = StorePrefs();
  g.save(saved.get());
  // No tolerance here, although the doubles went through a document with six digits after the
  // point. A sample must fit that: 0.25 does, 0.1234567 would not come back equal.
  for (const KeyRow& r : rows) ExpectValue(saved.get(), r.key, r.type, r.sample);
}

// The generator puts the group's name into the test name, as in
// Groups/PreferenceGroupTable.SaveAndLoadKeepEveryValueInBothForms/Proxy, so one group can be
// picked with a filter.
INSTANTIATE_TEST_SUITE_P(Groups, PreferenceGroupTable, ::testing::ValuesIn(kGroups),
                         [](const ::testing::TestParamInfo<Group>& info) { return std::string(info.param.name); });

// The columns are group, stored items as key=type:value, expected items as key=value, and a note
// for the failure trace. Items are separated by semicolons, so no value may contain one.
TEST(PreferenceGroupRules, EachRuleOfTheTableHolds) {
  int count = 0;
  for (const std::string& line : SplitOn(sktest::ReadFile(sktest::FixturePath("prefs-groups/rules.tsv")), '\n')) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = SplitOn(line, '\t');
    ASSERT_EQ(f.size(), 4u) << line;
    SCOPED_TRACE(f[0] + ": " + f[3]);
    const Group& g = GroupNamed(f[0]);
    PrefsPtr empty = StorePrefs();
    // This case has no store of its own, so loading an empty source first keeps the values of the
    // previous rule out of this one.
    g.load(empty.get());
    PrefsPtr source = StorePrefs();
    for (const std::string& item : SplitOn(f[1], ';')) {
      // The colon is searched from the equals sign on, so later colons belong to the value. In
      // "Width=int:5" eq is 5 and colon is 9, which gives the type "int" and the value "5".
      // Without an equals sign the second search finds nothing either, and the assertion stops the
      // item.
      const size_t eq = item.find('='), colon = item.find(':', eq);
      ASSERT_NE(colon, std::string::npos) << item;
      Store(source.get(), item.substr(0, eq), item.substr(eq + 1, colon - eq - 1), item.substr(colon + 1));
    }
    g.load(source.get());
    PrefsPtr saved = StorePrefs();
    g.save(saved.get());
    for (const std::string& item : SplitOn(f[2], ';')) {
      const size_t eq = item.find('=');
      const std::string key = item.substr(0, eq);
      // Expected items name no type; it comes from the key table, so a rule can only check keys
      // listed there for its group.
      const KeyRow* row = FindRow(f[0], key);
      ASSERT_TRUE(row) << key;
      ExpectValue(saved.get(), key, row->type, item.substr(eq + 1), 1e-12);
    }
    ++count;
  }
  // A rules file with nothing but comments would run the loop without a single check. At least 21
  // rules have to have been worked through.
  EXPECT_GT(count, 20);
}
