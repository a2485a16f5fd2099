// Every row of every settings group that is a table: its key, kind and default are
// those of the key table the groups had before (tests/fixtures/prefs-groups), and a
// value other than the default survives load, save and load again, and an export
// and import; a row outside the archive or the transfer stays out of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "PrefsTestSupport.h"
#include "Settings/CPreferences.h"
#include "Foundation/AppFolders.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesNative.h"
#include "Settings/PreferencesPreview.h"
#include "Settings/PreferencesNumbers.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTables.h"
#include "TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

using sktest::PrefsPtr;

struct Table {
  const char* fixtureGroup;  // the group's name in groups.tsv
  const SettingsTable& (*table)();
};

const Table kTables[] = {
    {"DiskCache", &NativeGeneralSettingsTable},
    {"General", &GeneralSettingsTable},
    {"ContactSheet", &ContactSheetSettingsTable},
    {"FileHandling", &FileHandlingSettingsTable},
    {"RawPreview", &RawPreviewSettingsTable},
    {"Launching", &LaunchingSettingsTable},
    {"IPTCXMP", &IPTCXMPSettingsTable},
    {"Preview", &PreviewSettingsTable},
    {"Caching", &CachingSettingsTable},
    {"ColorManagement", &ColorManagementSettingsTable},
    {"Accessibility", &AccessibilitySettingsTable},
    {"Proxy", &ProxySettingsTable},
    {"SaveAs", &SaveAsSettingsTable},
    {"UserClient", &UserClientSettingsTable},
    {"Burn", &BurnSettingsTable},
    {"Rename", &RenameSettingsTable},
    {"Copy", &CopySettingsTable},
    {"Find", &FindSettingsTable},
    {"FavoritesNavigator", &FavoritesNavigatorSettingsTable},
    {"Autocomplete", &AutocompleteSettingsTable},
    {"StructuredKeywords", &StructuredKeywordsSettingsTable},
    {"Application", &ApplicationSettingsTable},
};

// The value as text, in the forms groups.tsv writes them.
std::string Text(const SettingDefault& v) {
  struct {
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int32_t i) const { return std::to_string(i); }
    std::string operator()(uint32_t c) const {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08x", c);
      return hex;
    }
    // Every digit a double holds: the home location's defaults are single-precision
    // values.
    std::string operator()(double d) const {
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", d);
      return text;
    }
    std::string operator()(const char* s) const { return s; }
    std::string operator()(std::nullptr_t) const { return ""; }  // the empty list
  } visit;
  return std::visit(visit, v);
}

const char* KindName(SettingKind kind) {
  switch (kind) {
    case SettingKind::Bool:
      return "bool";
    case SettingKind::Int:
      return "int";
    case SettingKind::Color:
      return "color";
    case SettingKind::Double:
      return "double";
    case SettingKind::String:
      return "string";
    case SettingKind::StringList:
      return "list";
  }
  return "?";
}

// The alternative of a default that a kind takes.
bool DefaultFitsKind(const SettingRowInfo& row) {
  switch (row.kind) {
    case SettingKind::Bool:
      return std::holds_alternative<bool>(row.defaultValue);
    case SettingKind::Int:
      return std::holds_alternative<int32_t>(row.defaultValue);
    case SettingKind::Color:
      return std::holds_alternative<uint32_t>(row.defaultValue);
    case SettingKind::Double:
      return std::holds_alternative<double>(row.defaultValue);
    case SettingKind::String:
      return std::holds_alternative<const char*>(row.defaultValue);
    case SettingKind::StringList:
      return std::holds_alternative<std::nullptr_t>(row.defaultValue);
  }
  return false;
}

// A number of the row's own: rows whose walk took another row's member (an element
// of a list, say) would show as the other's value.
int Salt(const char* key) {
  static std::map<std::string, int> salts;
  return salts.emplace(key, static_cast<int>(salts.size())).first->second;
}

// The rows a load brings into range (a read order is a permutation of 1-3, the
// separator a signed character, the date style 0-3, two switches 0 or 1) take
// values in it, one for each variant.
const std::map<std::string, std::array<int32_t, 2>>& InRange() {
  static const std::map<std::string, std::array<int32_t, 2>> values = {
      {"IPTCXMP_RawReadOrder1", {1, 2}},
      {"IPTCXMP_RawReadOrder2", {3, 1}},
      {"IPTCXMP_RawReadOrder3", {2, 3}},
      {"IPTCFieldSeparator", {59, -56}},
      {"IPTCInfoDateFormat", {2, 3}},
      {"ReadFirstIPTCRecordIfMultiple", {1, 1}},
      {"IPTCAddStructuredKeywordsToXMPHierarchicalFieldOnly", {1, 1}},
  };
  return values;
}

// A value of the row's kind that is not its default, and none other row's (but for
// switches and the rows kept in range); `variant` picks another one.
SettingDefault Other(const SettingRowInfo& row, int variant) {
  const int salt = Salt(row.key);
  if (const auto in = InRange().find(row.key); in != InRange().end()) return in->second[variant ? 1 : 0];
  switch (row.kind) {
    case SettingKind::Bool:
      return !std::get<bool>(row.defaultValue);
    case SettingKind::Int:
      return static_cast<int32_t>(std::get<int32_t>(row.defaultValue) + 3 + variant + 4 * salt);
    // Red, green and blue change: a document keeps only those of a colour.
    case SettingKind::Color:
      return static_cast<uint32_t>(std::get<uint32_t>(row.defaultValue) ^
                                   (0x10200030u + variant + (static_cast<uint32_t>(salt & 0x3f) << 25)));
    case SettingKind::Double:
      return std::get<double>(row.defaultValue) + 0.5 + variant + salt;
    case SettingKind::String:
    // A list as its entries joined with "|" (Write and Read take it so).
    case SettingKind::StringList: {
      static std::map<std::string, std::string> texts;  // the rows' defaults point into it
      std::string text = (variant ? "other value " : "a value ") + std::to_string(salt);
      if (row.kind == SettingKind::StringList) text += "|second " + std::to_string(salt);
      return texts.emplace(text, text).first->second.c_str();
    }
  }
  return false;
}

// The value as a settings document keeps it: a double with the document's digits.
SettingDefault AsDocumentKeeps(const SettingRowInfo& row, const SettingDefault& v) {
  if (row.kind != SettingKind::Double) return v;
  double kept = 0;
  EXPECT_TRUE(PreferencesNumbers::ParseDouble(PreferencesNumbers::FormatDouble(std::get<double>(v)), kept));
  return kept;
}

void Write(CPreferences* p, const SettingRowInfo& row, const SettingDefault& v) {
  bool ok = false;
  switch (row.kind) {
    case SettingKind::Bool:
      ok = p->SetBool(row.key, std::get<bool>(v));
      break;
    case SettingKind::Int:
      ok = p->SetInt(row.key, std::get<int32_t>(v));
      break;
    case SettingKind::Color:
      ok = p->SetColor(row.key, std::get<uint32_t>(v));
      break;
    case SettingKind::Double:
      ok = p->SetDouble(row.key, std::get<double>(v));
      break;
    case SettingKind::String:
      ok = p->SetString(row.key, std::get<const char*>(v));
      break;
    case SettingKind::StringList: {
      std::vector<std::string> list;
      std::istringstream in(std::get<const char*>(v));
      for (std::string entry; std::getline(in, entry, '|');) list.push_back(entry);
      ok = p->SetStringArray(row.key, list);
      break;
    }
  }
  ASSERT_TRUE(ok) << row.key;
}

// The stored value as text, or "(missing)": read with two different fallbacks, a
// missing key gives both.
std::string Read(CPreferences* p, const SettingRowInfo& row) {
  std::string a, b;
  switch (row.kind) {
    case SettingKind::Bool:
      a = Text(p->GetBool(row.key, false));
      b = Text(p->GetBool(row.key, true));
      break;
    case SettingKind::Int:
      a = Text(p->GetInt(row.key, 0x7ead));
      b = Text(p->GetInt(row.key, 0x7eae));
      break;
    case SettingKind::Color:
      a = Text(p->GetColor(row.key, 0x7eadu));
      b = Text(p->GetColor(row.key, 0x7eaeu));
      break;
    case SettingKind::Double:
      a = Text(p->GetDouble(row.key, -1e300));
      b = Text(p->GetDouble(row.key, 1e300));
      break;
    case SettingKind::String:
      a = p->GetString(row.key, "\x01missing");
      b = p->GetString(row.key, "\x02missing");
      break;
    case SettingKind::StringList: {
      std::vector<std::string> list;
      if (!p->GetStringArray(row.key, list)) return "(missing)";
      for (size_t i = 0; i < list.size(); ++i) a += (i ? "|" : "") + list[i];
      b = a;
      break;
    }
  }
  return a == b ? a : "(missing)";
}

std::vector<SettingRowInfo> Rows(const SettingsTable& table) {
  std::vector<SettingRowInfo> rows;
  for (size_t i = 0; i < table.rows; ++i) rows.push_back(table.row(i));
  return rows;
}

struct FixtureRow {
  std::string key, type, defaultValue;
};

// groups.tsv's rows of one group, in the order the group is stored.
std::vector<FixtureRow> FixtureRows(const std::string& group) {
  std::vector<FixtureRow> rows;
  std::istringstream in(sktest::ReadFile(sktest::FixturePath("prefs-groups/groups.tsv")));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string part; std::getline(fields, part, '\t');) f.push_back(part);
    if (f.size() == 5 && f[0] == group) rows.push_back({f[1], f[2], f[3] == "-" ? "" : f[3]});
  }
  // The file-handling group is stored in another order than it was loaded (the
  // key table's): its upper-case switch comes before the renaming style.
  if (group == "FileHandling") {
    auto upper = std::find_if(rows.begin(), rows.end(),
                              [](const FixtureRow& r) { return r.key == "UseUppercaseExtensions"; });
    auto style = std::find_if(rows.begin(), rows.end(),
                              [](const FixtureRow& r) { return r.key == "RenameResolutionStyle"; });
    if (upper != rows.end() && style != rows.end() && style < upper) std::rotate(style, upper, upper + 1);
  }
  return rows;
}

class SettingsTables : public testing::TestWithParam<Table> {};

}  // namespace

TEST(SettingsTablesList, EveryTableIsWalkedOnceAndNoKeyIsInTwo) {
  size_t count = 0;
  const SettingsTable* const* tables = GetSettingsTables(&count);
  ASSERT_EQ(count, std::size(kTables));
  std::set<std::string> keys;
  for (size_t t = 0; t < count; ++t) {
    EXPECT_EQ(tables[t], &kTables[t].table()) << tables[t]->name;
    for (const SettingRowInfo& row : Rows(*tables[t])) EXPECT_TRUE(keys.insert(row.key).second) << row.key;
  }
}

// The rows whose load fell back on the group's value rather than a default before
// they were tables: the disk-cache folder (the default folder, set before the load),
// the extended sort (the older sort's), the navigator's colours, the next update check's date (set
// before the load), whether the system opens photos and movies (following the
// chosen editors) and a list, which a load leaves as it is when missing.
TEST(SettingsTablesList, TheKeptRowsAreThoseThatKeptTheirValueBefore) {
  size_t count = 0;
  const SettingsTable* const* tables = GetSettingsTables(&count);
  std::vector<std::string> kept;
  for (size_t t = 0; t < count; ++t)
    for (const SettingRowInfo& row : Rows(*tables[t]))
      if (row.flags & kSettingKeptWhenMissing) kept.push_back(row.key);
  EXPECT_EQ(kept, (std::vector<std::string>{
                      "CachePath", "ContactSheetSortExtended", "UseOSToLaunchPhotos", "UseOSToLaunchMovies", "FavoritesNavigatorSelectionColor", "FavoritesNavigatorSelectedTextColor1",
                      "FavoritesNavigatorEditTextColor", "FavoritesNavigatorEditSelectionColor", "UpdateCheckMonth",
                      "UpdateCheckDay", "UpdateCheckYear", "QWCustomRecentLookups"}));
}

TEST_P(SettingsTables, RowsAreTheGroupsKeysKindsAndDefaultsAsBefore) {
  const std::vector<SettingRowInfo> rows = Rows(GetParam().table());
  const std::vector<FixtureRow> before = FixtureRows(GetParam().fixtureGroup);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(rows.size(), before.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].key);
    EXPECT_TRUE(DefaultFitsKind(rows[i]));
    EXPECT_EQ(rows[i].key, before[i].key) << "the order of the keys is the order of the stored form";
    EXPECT_EQ(KindName(rows[i].kind), before[i].type);
    EXPECT_EQ(Text(rows[i].defaultValue), before[i].defaultValue);
  }
}

TEST_P(SettingsTables, ANewStoreSavesEveryRowsDefault) {
  const SettingsTable& table = GetParam().table();
  SettingsStore store;
  PrefsPtr p = sktest::StorePrefs();
  table.save(store, p.get(), 0);
  for (const SettingRowInfo& row : Rows(table))
    EXPECT_EQ(Read(p.get(), row), row.flags & kSettingReadOnly ? "(missing)" : Text(row.defaultValue)) << row.key;
}

TEST_P(SettingsTables, EveryRowSurvivesLoadSaveAndLoadAgain) {
  const SettingsTable& table = GetParam().table();
  const std::vector<SettingRowInfo> rows = Rows(table);
  for (int variant : {0, 1}) {
    SCOPED_TRACE(variant);
    PrefsPtr first = sktest::StorePrefs();
    for (const SettingRowInfo& row : rows) Write(first.get(), row, Other(row, variant));
    SettingsStore loaded, loadedAgain;
    table.load(loaded, first.get(), 0);
    PrefsPtr saved = sktest::StorePrefs();
    table.save(loaded, saved.get(), 0);
    table.load(loadedAgain, saved.get(), 0);
    PrefsPtr savedAgain = sktest::StorePrefs();
    table.save(loadedAgain, savedAgain.get(), 0);
    for (const SettingRowInfo& row : rows) {
      const std::string want = row.flags & kSettingReadOnly    ? "(missing)"
                               : row.flags & kSettingWriteOnly ? Text(row.defaultValue)
                                                               : Text(Other(row, variant));
      EXPECT_EQ(Read(saved.get(), row), want) << row.key;
      EXPECT_EQ(Read(savedAgain.get(), row), want) << row.key;
    }
    // Through the accessors too: the current store is the one the walks fill.
    SettingsStore current;
    sktest::CurrentStore use(current);
    LoadSettingsTable(table, first.get());
    PrefsPtr viaCurrent = sktest::StorePrefs();
    SaveSettingsTable(table, viaCurrent.get());
    for (const SettingRowInfo& row : rows) {
      if (row.flags & kSettingReadOnly) continue;
      EXPECT_EQ(Read(viaCurrent.get(), row),
                Text(row.flags & kSettingWriteOnly ? row.defaultValue : Other(row, variant)))
          << row.key;
    }
  }
}

TEST_P(SettingsTables, ALoadWithoutTheKeysKeepsTheKeptRowsAndDefaultsTheRest) {
  const SettingsTable& table = GetParam().table();
  const std::vector<SettingRowInfo> rows = Rows(table);
  PrefsPtr first = sktest::StorePrefs();
  for (const SettingRowInfo& row : rows) Write(first.get(), row, Other(row, 0));
  SettingsStore store;
  table.load(store, first.get(), 0);
  PrefsPtr empty = sktest::StorePrefs();
  table.load(store, empty.get(), 0);
  PrefsPtr saved = sktest::StorePrefs();
  table.save(store, saved.get(), 0);
  for (const SettingRowInfo& row : rows) {
    if (row.flags & kSettingReadOnly) continue;
    const bool kept = row.flags & kSettingKeptWhenMissing;
    EXPECT_EQ(Read(saved.get(), row), Text(kept ? Other(row, 0) : row.defaultValue)) << row.key;
  }
}

TEST_P(SettingsTables, ExportAndImportCarryTheArchivedRowsOnly) {
  const SettingsTable& table = GetParam().table();
  const std::vector<SettingRowInfo> rows = Rows(table);
  PrefsPtr stored = sktest::StorePrefs();
  for (const SettingRowInfo& row : rows) Write(stored.get(), row, Other(row, 0));
  SettingsStore exporting, importing;
  PrefsPtr archive(CPreferences::CreateXMLPreferences());
  {
    sktest::CurrentStore use(exporting);
    LoadSettingsTable(table, stored.get());
    ExportSettingsTable(table, archive.get());
  }
  std::string document;
  ASSERT_TRUE(archive->SaveToXMLString(document));
  PrefsPtr reread(CPreferences::CreateFromXMLString(document));
  ASSERT_TRUE(reread);
  PrefsPtr after = sktest::StorePrefs();
  {
    sktest::CurrentStore use(importing);
    ImportSettingsTable(table, reread.get());
    SaveSettingsTable(table, after.get());
  }
  for (const SettingRowInfo& row : rows) {
    SCOPED_TRACE(row.key);
    const bool archived = (row.flags & kSettingArchived) && !(row.flags & kSettingReadOnly);
    const std::string exported = Text(AsDocumentKeeps(row, Other(row, 0)));
    EXPECT_EQ(Read(reread.get(), row), archived ? exported : "(missing)");
    if (row.flags & kSettingReadOnly) continue;
    EXPECT_EQ(Read(after.get(), row), archived ? exported : Text(row.defaultValue));
  }
}

TEST_P(SettingsTables, TheTransferCopiesTheTransferredRowsOnly) {
  const std::vector<SettingRowInfo> rows = Rows(GetParam().table());
  PrefsPtr from(CPreferences::CreateXMLPreferences());
  PrefsPtr to(CPreferences::CreateXMLPreferences());
  for (const SettingRowInfo& row : rows) Write(from.get(), row, Other(row, 1));
  TransferSettingsTables(from.get(), to.get());
  for (const SettingRowInfo& row : rows) {
    const bool copied = (row.flags & kSettingTransferred) && !(row.flags & kSettingReadOnly);
    EXPECT_EQ(Read(to.get(), row), copied ? Text(Other(row, 1)) : "(missing)") << row.key;
  }
  // From an instance without the keys, the transfer writes the defaults.
  PrefsPtr empty(CPreferences::CreateXMLPreferences());
  PrefsPtr fresh(CPreferences::CreateXMLPreferences());
  TransferSettingsTables(empty.get(), fresh.get());
  for (const SettingRowInfo& row : rows) {
    const bool copied = (row.flags & kSettingTransferred) && !(row.flags & kSettingReadOnly);
    EXPECT_EQ(Read(fresh.get(), row), copied ? Text(row.defaultValue) : "(missing)") << row.key;
  }
}

// The keys set up outside the program, which nothing writes.
const std::set<std::string>& KeysSetUpOutside() {
  static const std::set<std::string> keys = [] {
    std::set<std::string> found;
    for (const Table& t : kTables)
      for (const SettingRowInfo& row : Rows(t.table()))
        if (row.flags & kSettingReadOnly) found.insert(row.key);
    return found;
  }();
  return keys;
}

// What a settings archive holds of a group is what its export wrote before it was a
// table: every key of the group but those set up outside, in the group's order.
TEST(SettingsTablesArchive, AnExportWritesTheKeysItWroteBefore) {
  const struct {
    int32_t kind;
    const char* fixtureGroup;
  } kArchived[] = {{1, "General"}, {2, "ContactSheet"}, {3, "FileHandling"}, {4, "RawPreview"}, {5, "Launching"}, {6, "IPTCXMP"}, {7, "Preview"}, {8, "Caching"}, {9, "ColorManagement"}, {10, "Accessibility"}, {16, "Burn"},
                   {21, "Find"}, {22, "Find"}, {29, "Rename"},
                   {31, "SaveAs"}};
  for (const auto& group : kArchived) {
    SCOPED_TRACE(group.fixtureGroup);
    const SettingsGroupFunctions functions = GetSettingsGroupFunctions(group.kind);
    ASSERT_TRUE(functions.save && functions.load);
    PrefsPtr archive(CPreferences::CreateXMLPreferences());
    SettingsStore store;
    sktest::CurrentStore use(store);
    functions.save(archive.get());
    std::vector<std::string> written;
    ASSERT_TRUE(archive->FindKeysEndingWith("", written));
    std::vector<std::string> before;
    for (const FixtureRow& row : FixtureRows(group.fixtureGroup))
      if (!KeysSetUpOutside().count(row.key)) before.push_back(row.key);
    EXPECT_EQ(written, before);
  }
}

// A reader of the stored form (another dialog's fallback, an archive) gets what the
// instance holds, the row's default when it holds nothing, never the loaded group.
TEST(SettingsTablesStored, AStoredValueIsTheInstancesOrTheRowsDefault) {
  SettingsStore store;
  sktest::CurrentStore use(store);
  store.saveAs.jpegQuality100 = 55;
  store.saveAs.subsampleChroma = true;
  store.saveAs.lastDestPath = "/loaded/";
  PrefsPtr p = sktest::StorePrefs();
  EXPECT_EQ(StoredSaveAsSetting(p.get(), &SaveAsSettings::jpegQuality100), 100);
  EXPECT_FALSE(StoredSaveAsSetting(p.get(), &SaveAsSettings::subsampleChroma));
  EXPECT_TRUE(StoredSaveAsSetting(p.get(), &SaveAsSettings::applyCrop));
  EXPECT_EQ(StoredSaveAsSetting(p.get(), &SaveAsSettings::limitJPEGSize), 2.0);
  EXPECT_EQ(StoredSaveAsSetting(p.get(), &SaveAsSettings::lastDestPath), "");
  ASSERT_TRUE(p->SetInt("SaveAsJPEGQuality100", 85));
  ASSERT_TRUE(p->SetBool("SaveAsApplyCrop", false));
  ASSERT_TRUE(p->SetDouble("SaveAsLimitJPEGSize", 3.5));
  ASSERT_TRUE(p->SetString("SaveAsLastDestPath", "/stored/"));
  EXPECT_EQ(StoredSaveAsSetting(p.get(), &SaveAsSettings::jpegQuality100), 85);
  EXPECT_FALSE(StoredSaveAsSetting(p.get(), &SaveAsSettings::applyCrop));
  EXPECT_EQ(StoredSaveAsSetting(p.get(), &SaveAsSettings::limitJPEGSize), 3.5);
  EXPECT_EQ(StoredSaveAsSetting(p.get(), &SaveAsSettings::lastDestPath), "/stored/");
  EXPECT_EQ(store.saveAs.jpegQuality100, 55) << "reading the stored form leaves the group alone";
}

// The dialogs write the rename template alone as they close, and the quick
// preferences take it only when they hold one.
TEST(SettingsTablesStored, TheRenameTemplateAloneIsWrittenAndTakenWhenThere) {
  SettingsStore store;
  sktest::CurrentStore use(store);
  GetRenameString() = "{filename}_{seqn}";
  PrefsPtr p(CPreferences::CreateXMLPreferences());
  SaveRenameString(p.get());
  std::vector<std::string> written;
  ASSERT_TRUE(p->FindKeysEndingWith("", written));
  EXPECT_EQ(written, std::vector<std::string>{"RenameString"});
  EXPECT_EQ(p->GetString("RenameString", "(missing)"), "{filename}_{seqn}");

  PrefsPtr empty = sktest::StorePrefs();
  LoadRenameStringKeeping(empty.get());
  EXPECT_EQ(GetRenameString(), "{filename}_{seqn}") << "an instance without the key keeps the template";
  PrefsPtr other = sktest::StorePrefs();
  ASSERT_TRUE(other->SetString("RenameString", "{seqn}"));
  LoadRenameStringKeeping(other.get());
  EXPECT_EQ(GetRenameString(), "{seqn}");
  ASSERT_TRUE(other->SetString("RenameString", ""));
  LoadRenameStringKeeping(other.get());
  EXPECT_EQ(GetRenameString(), "") << "an empty stored template is a template";
}

// The windows that keep a key themselves write it through its row and read it back:
// the key alone is written, a missing key reads as the row's default, and without
// preferences nothing is written and the default is read.
TEST(SettingsTablesStored, EachWindowsWriteIsItsRowsKeyAloneAndReadsBack) {
  SettingsStore store;
  sktest::CurrentStore use(store);
  using Sheet = ContactSheetSettings;
  using Colour = ColorManagementSettings;
  const struct {
    const char* key;
    void (*write)(CPreferences*);
    int32_t (*read)(CPreferences*);
    int32_t missing, written;
  } kCases[] = {
      {"PreviewMode", [](CPreferences* p) { StorePreviewSetting(p, &PreviewSettings::previewMode, int32_t{2}); },
       [](CPreferences* p) { return StoredPreviewSetting(p, &PreviewSettings::previewMode); }, 0, 2},
      {"ContactSheetThumbSize", [](CPreferences* p) { StoreContactSheetSetting(p, &Sheet::thumbSize, int32_t{320}); },
       [](CPreferences* p) { return StoredContactSheetSetting(p, &Sheet::thumbSize); }, 192, 320},
      {"CopyRawPlusJPEGOptions",
       [](CPreferences* p) { StoreCopySetting(p, &CopySettings::copyRawPlusJPEGOptions, int32_t{2}); },
       [](CPreferences* p) { return StoredCopySetting(p, &CopySettings::copyRawPlusJPEGOptions); }, 0, 2},
      {"ColorManagePreviewsForDisplay",
       [](CPreferences* p) { StoreColorManagementSetting(p, &Colour::colorManagePreviewsForDisplay, false); },
       [](CPreferences* p) {
         return int32_t{StoredColorManagementSetting(p, &Colour::colorManagePreviewsForDisplay)};
       },
       1, 0},
      {"QuickSearchOnlyContactSheetPaths",
       [](CPreferences* p) {
         StoreNativeGeneralSetting(p, &NativeGeneralSettings::quickSearchOnlyContactSheetPaths, false);
       },
       [](CPreferences* p) { return int32_t{p ? p->GetBool("QuickSearchOnlyContactSheetPaths", true) : true}; }, 1,
       0},
      {"PutSearchResultsInto",
       [](CPreferences* p) { StoreApplicationSetting(p, &ApplicationSettings::putSearchResultsInto, int32_t{2}); },
       [](CPreferences* p) { return StoredApplicationSetting(p, &ApplicationSettings::putSearchResultsInto); }, 1, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key);
    c.write(nullptr);
    EXPECT_EQ(c.read(nullptr), c.missing);
    PrefsPtr p(CPreferences::CreateXMLPreferences());
    EXPECT_EQ(c.read(p.get()), c.missing);
    c.write(p.get());
    std::vector<std::string> written;
    ASSERT_TRUE(p->FindKeysEndingWith("", written));
    EXPECT_EQ(written, std::vector<std::string>{c.key});
    EXPECT_EQ(c.read(p.get()), c.written);
  }
  EXPECT_EQ(store.preview.previewMode, 0) << "writing the stored form leaves the loaded group alone";
  EXPECT_EQ(store.contactSheet.thumbSize, 192);
}

// The extended sort, when only the older sort is stored, is the older sort's: the
// stored form a window reads is what a load of the group gives.
TEST(SettingsTablesStored, TheExtendedSortFollowsTheOlderSortAsTheLoadDoes) {
  const struct {
    int32_t older, extended;  // -1: not stored
    int32_t read;
  } kCases[] = {{-1, -1, 2}, {4, -1, 4}, {0, -1, 0}, {4, 1, 1}, {-1, 7, 7}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "older " << c.older << ", extended " << c.extended);
    SettingsStore store;
    sktest::CurrentStore use(store);
    PrefsPtr p = sktest::StorePrefs();
    if (c.older >= 0) ASSERT_TRUE(p->SetInt("ContactSheetSort", c.older));
    if (c.extended >= 0) ASSERT_TRUE(p->SetInt("ContactSheetSortExtended", c.extended));
    EXPECT_EQ(StoredContactSheetSetting(p.get(), &ContactSheetSettings::sortExtended), c.read);
    LoadContactSheetPreferences(p.get());
    EXPECT_EQ(store.contactSheet.sortExtended, c.read);
  }
  EXPECT_EQ(StoredContactSheetSetting(nullptr, &ContactSheetSettings::sortExtended), 2);
}

// The cache keeps its own folder: a load hands it the stored one, or the default
// folder when none is stored (not the one loaded last), and a save writes the one
// the cache uses.
TEST(SettingsTablesStored, TheDiskCacheFolderIsTheStoredOneOrTheDefaultAndASaveWritesTheCaches) {
  SettingsStore store;
  sktest::CurrentStore use(store);
  const std::string before = SKLibUtils::GetDiskCachePath();
  PrefsPtr stored = sktest::StorePrefs();
  ASSERT_TRUE(stored->SetString("CachePath", "/tmp/stored cache"));
  LoadNativeGeneralPreferences(stored.get());
  EXPECT_EQ(SKLibUtils::GetDiskCachePath(), "/tmp/stored cache");
  PrefsPtr empty = sktest::StorePrefs();
  LoadNativeGeneralPreferences(empty.get());
  EXPECT_EQ(SKLibUtils::GetDiskCachePath(), GetDiskCacheFolder());
  SKLibUtils::SetDiskCachePath("/tmp/chosen cache");
  PrefsPtr saved = sktest::StorePrefs();
  SaveNativeGeneralPreferences(saved.get());
  EXPECT_EQ(saved->GetString("CachePath", "(missing)"), "/tmp/chosen cache");
  SKLibUtils::SetDiskCachePath(before);
}

INSTANTIATE_TEST_SUITE_P(EveryTable, SettingsTables, testing::ValuesIn(kTables),
                         [](const testing::TestParamInfo<Table>& info) {
                           return std::string(info.param.fixtureGroup);
                         });
