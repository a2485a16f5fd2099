// A preferences database written by the program before its groups became tables
// (tests/fixtures/settings-before): every key of every group holds a value other
// than its default. Loading it and saving it again must give the same stored values
// and the same exported document as the program gave then (loaded.txt,
// exported.xml), so that no key, default or stored form changed on the way.
//
// The fixture was made by this test itself: with SK_WRITE_SETTINGS_FIXTURE=<folder>
// it writes the three files there first (from the groups' defaults, each changed).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"
#include "Settings/PreferencesNative.h"
#include "Settings/SettingsStore.h"
#include "Settings/VTKeyValueDB.h"
#include "Settings/nuro_rpc_proto.h"
#include "Output/CCopyOptions.h"
#include "Ingest/IngestDialog.h"
#include "Output/EmailPhotosDialog.h"
#include "Preview/PreviewPaneLayout.h"
#include "Print/PrintSettings.h"
#include "Slideshow/SlideshowSettings.h"
#include "Variables/CSequence.h"
#include "Variables/InfoText.h"
#include "BatchTools/BatchToolSettings.h"
#include "BatchTools/DeleteMetadataDialog.h"
#include "GPS/GPSDialogSettings.h"
#include "GPS/GPSSetupSettings.h"
#include "Output/BurnAdditionalFiles.h"
#include "PrefsTestSupport.h"
#include "SqliteProbe.h"
#include "TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

using NURO::VObject;

struct Group {
  const char* name;
  void (*load)(CPreferences*);
  void (*save)(CPreferences*);
};

// The windows' and tools' own groups, which the settings storage does not hold: each
// is loaded when its window opens and saved when it closes. Held here between the
// load and the save.
// The preview window's panes as a first start lays them out.
PreviewPaneLayout FirstStartPanes() {
  PreviewPaneLayout layout;
  layout.Restore(nullptr);
  return layout;
}
struct ToolGroups {
  SlideDialogSettings slide;
  PhotoDisplayerSettings displayer;
  SendPhotosSettings sendPhotos;
  PrintSettingsValues print;
  PreviewPaneLayout previewPanes = FirstStartPanes();
};
ToolGroups tools;

struct ToolGroup {
  const char* name;
  // Null for a group only its window loads and saves (the copy options, the
  // ingest dialog: the window's own tests hold its load and save); its defaults then come from its
  // archive copy of an empty instance.
  void (*load)(CPreferences*);
  void (*save)(CPreferences*);
  // The settings archive's copy of the group's keys.
  void (*transfer)(CPreferences* from, CPreferences* to);
};
const ToolGroup kToolGroups[] = {
    {"slide show", [](CPreferences* p) { tools.slide = LoadSlideDialogSettings(*p); },
     [](CPreferences* p) { SaveSlideDialogSettings(*p, tools.slide); }, SlideDialogSettingsTable().transfer},
    {"photo displayer", [](CPreferences* p) { tools.displayer = LoadPhotoDisplayerSettings(*p); },
     [](CPreferences* p) { SavePhotoDisplayerSettings(*p, tools.displayer); },
     PhotoDisplayerSettingsTable().transfer},
    {"send photos", [](CPreferences* p) { tools.sendPhotos.Load(p); },
     [](CPreferences* p) { tools.sendPhotos.Save(p); }, SendPhotosSettingsTable().transfer},
    {"copy options", nullptr, nullptr, CopyOptionsSettingsTable().transfer},
    // Loaded and saved as while raw rendering is on, so that the raw quality is too.
    {"print", [](CPreferences* p) { LoadPrintSettings(p, true, tools.print); },
     [](CPreferences* p) { SavePrintSettings(p, true, tools.print); }, PrintSettingsTable().transfer},
    {"ingest", nullptr, nullptr, IngestDialogSettingsTable().transfer},
    {"preview panes", [](CPreferences* p) { tools.previewPanes.Restore(p); },
     [](CPreferences* p) { tools.previewPanes.Store(p); }, &PreviewPaneLayout::ImportExport},
    // The global sequence's text and recent texts and the info template: only their
    // copies (the sequence's loads and saves are the process's global sequence).
    {"sequence", nullptr, nullptr, &CSequence::TransferPreferences},
    {"info template", nullptr, nullptr, InfoText::InfoTextSettingsTable().transfer},
    // The batch tools' and the GPS windows' own settings: only their copies (each
    // tool's dialog tests hold its load and save).
    {"set DPI", nullptr, nullptr, SetDPISettingsTable().transfer},
    {"revert raw files", nullptr, nullptr, RevertRawSettingsTable().transfer},
    {"update IPTC/XMP", nullptr, nullptr, UpdateIptcXmpSettingsTable().transfer},
    {"embed ICC profile", nullptr, nullptr, EmbedICCSettingsTable().transfer},
    {"remap rating to colour class", nullptr, nullptr, RemapRatingToColorClassSettingsTable().transfer},
    {"remap colour class to rating", nullptr, nullptr, RemapColorClassToRatingSettingsTable().transfer},
    {"convert raw to DNG", nullptr, nullptr, ConvertRawToDngSettingsTable().transfer},
    {"adjust capture times", nullptr, nullptr, AdjustCaptureTimesSettingsTable().transfer},
    {"delete metadata", nullptr, nullptr, DeleteMetadataSettingsTable().transfer},
    {"burn additional files", nullptr, nullptr, BurnAdditionalFilesSettingsTable().transfer},
    {"set GPS coordinates", nullptr, nullptr, SetGPSCoordinatesSettingsTable().transfer},
    {"set GPS home", nullptr, nullptr, SetGPSHomeSettingsTable().transfer},
    {"import GPS coordinates", nullptr, nullptr, ImportGPSCoordinatesSettingsTable().transfer},
};

// The defaults of the groups only their windows save.
void SaveToolDefaults(CPreferences* p) {
  sktest::PrefsPtr empty(CPreferences::CreateXMLPreferences());
  for (const ToolGroup& g : kToolGroups)
    if (!g.save) g.transfer(empty.get(), p);
}

// The groups of the preferences window and the dialogs that the settings storage
// loads, in the order of a start (the disk cache's loads first and saves last there;
// its keys are its own). The IPTC field sets (kept by a module above) are not among
// them.
const Group kGroups[] = {
    {"general", &LoadGeneralPreferences, &SaveGeneralPreferences},
    {"contact sheet", &LoadContactSheetPreferences, &SaveContactSheetPreferences},
    {"file handling", &LoadFileHandlingPreferences, &SaveFileHandlingPreferences},
    {"raw previews", &CPreferences::LoadRawPreviewPrefs, &CPreferences::SaveRawPreviewPrefs},
    {"launching", &LoadLaunchingPreferences, &SaveLaunchingPreferences},
    {"IPTC/XMP", &LoadIPTCXMPPreferences, &SaveIPTCXMPPreferences},
    {"preview", &LoadPreviewPreferences, &SavePreviewPreferences},
    {"caching", &LoadCachingPreferences, &SaveCachingPreferences},
    {"colour management", &LoadColorManagementPreferences, &SaveColorManagementPreferences},
    {"accessibility", &LoadAccessibilityPreferences, &SaveAccessibilityPreferences},
    {"proxies", &LoadProxyPreferences, &SaveProxyPreferences},
    {"save as", &LoadSaveAsPreferences, &SaveSaveAsPreferences},
    {"user/client", &LoadUserClientPreferences, &SaveUserClientPreferences},
    {"burn", &LoadBurnPreferences, &SaveBurnPreferences},
    {"rename", &LoadRenamePreferences, &SaveRenamePreferences},
    {"copy", &LoadCopyPreferences, &SaveCopyPreferences},
    {"find", &LoadFindPreferences, &SaveFindPreferences},
    {"favourites and navigator", &LoadFavoritesNavigatorPreferences, &SaveFavoritesNavigatorPreferences},
    {"autocomplete", &LoadAutocompletePreferences, &SaveAutocompletePreferences},
    {"structured keywords", &LoadStructuredKeywordsPreferences, &SaveStructuredKeywordsPreferences},
    {"applications", &LoadApplicationPreferences, &SaveApplicationPreferences},
    {"disk cache", &LoadNativeGeneralPreferences, &SaveNativeGeneralPreferences},
};

// Keys the program reads but never writes; the fixture holds them too.
struct ReadOnlyKey {
  const char* key;
  const char* value;  // "true" for a switch, digits for a number
  bool (*loaded)(CPreferences* from);
};
const ReadOnlyKey kReadOnlyKeys[] = {
    {"MilitaryMode", "true", [](CPreferences*) { return GetGeneralSettings().militaryMode; }},
    {"CatalogMode", "true", [](CPreferences*) { return GetGeneralSettings().catalogMode; }},
    {"QWCustomUpdateURL", "https://updates.example.org/before",
     [](CPreferences*) { return GetApplicationSettings().qwCustomUpdateURL == "https://updates.example.org/before"; }},
    // The GPS tools' setup, read where the tools use it.
    {"GPSBabelPath", "/opt/before/gpsbabel",
     [](CPreferences* p) { return LoadGPSSetupSettings(p).converterPath == "/opt/before/gpsbabel"; }},
    {"GPSMapServerAddress", "http://maps.example.org:8042/before",
     [](CPreferences* p) { return LoadGPSSetupSettings(p).mapServerAddress == "http://maps.example.org:8042/before"; }},
    {"GPSMapTileServer", "https://tiles.example.org/{z}/{x}/{y}.png",
     [](CPreferences* p) { return LoadGPSSetupSettings(p).tileServer == "https://tiles.example.org/{z}/{x}/{y}.png"; }},
    {"GPSMapTileAttribution", "Tiles before",
     [](CPreferences* p) { return LoadGPSSetupSettings(p).tileAttribution == "Tiles before"; }},
    {"GPSMapTileCacheMB", "250", [](CPreferences* p) { return LoadGPSSetupSettings(p).tileCacheMB == 250; }},
};

VObject StoredReadOnly(const std::string& value) {
  if (value == "true") return VObject(true);
  if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos)
    return VObject(static_cast<int64_t>(std::stoll(value)));
  return VObject(value);
}

std::string Escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '|') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// The stored value as one line: its kind and its value.
std::string Render(const VObject& v) {
  switch (v.type()) {
    case NURO::DT_INT: return "int " + std::to_string(v.as_int());
    case NURO::DT_BOOL: return std::string("bool ") + (v.as_bool() ? "true" : "false");
    case NURO::DT_DOUBLE: {
      char text[40];
      std::snprintf(text, sizeof text, "double %.17g", v.as_double());
      return text;
    }
    case NURO::DT_STR: return "string " + Escaped(v.str());
    case NURO::DT_VECTOR: {
      std::string out = "list";
      for (const VObject& e : v.array()) out += " |" + Escaped(e.str());
      return out;
    }
    default: return "kind " + std::to_string(v.type());
  }
}

std::vector<std::string> Keys(const std::string& path) {
  return sktest::QueryColumn(path, "SELECT key FROM key_value ORDER BY key");
}

// Every key of the database with its value, one line each, by key.
std::string Dump(const std::string& path) {
  const std::vector<std::string> keys = Keys(path);
  VTKeyValueDB* db = VTKeyValueDB::Open(path);
  EXPECT_TRUE(db) << path;
  if (!db) return "";
  std::string out;
  for (const std::string& key : keys) {
    VObject v;
    EXPECT_TRUE(db->FetchValue(key, v)) << key;
    out += key + "\t" + Render(v) + "\n";
  }
  VTKeyValueDB::Close(db);
  return out;
}

void SaveAll(CPreferences* p) {
  for (const Group& g : kGroups) g.save(p);
  for (const ToolGroup& g : kToolGroups)
    if (g.save) g.save(p);
}

void LoadAll(CPreferences* p) {
  for (const Group& g : kGroups) g.load(p);
  for (const ToolGroup& g : kToolGroups)
    if (g.load) g.load(p);
}

// Another value of the same kind, so that a key that fell back to its default shows.
VObject Changed(const std::string& key, const VObject& v) {
  switch (v.type()) {
    case NURO::DT_INT: return VObject(static_cast<int64_t>(static_cast<uint32_t>(v.as_int() + 1)));
    case NURO::DT_BOOL: return VObject(!v.as_bool());
    case NURO::DT_DOUBLE: return VObject(v.as_double() + 0.25);
    case NURO::DT_STR: return VObject(v.str().empty() ? "before " + key : v.str() + " before");
    case NURO::DT_VECTOR: {
      VObject list;
      list.reset_array(v.array().size() + 1);
      for (const VObject& e : v.array()) list.append(e);
      list.append(VObject("before " + key));
      return list;
    }
    default: return v;
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// What loading the database and saving it again gives: the stored values and the
// exported document; and the document the tools' archive copies write from it.
void LoadAndSaveAgain(const std::string& dbPath, std::string& stored, std::string& exported,
                      std::string& transferred) {
  SettingsStore store;
  sktest::CurrentStore use(store);
  tools = {};
  {
    sktest::PrefsPtr from(new CPreferences(false));
    from->AttachStore(VTKeyValueDB::Open(dbPath));
    ASSERT_TRUE(from->GetStore()) << dbPath;
    LoadAll(from.get());
    for (const ReadOnlyKey& k : kReadOnlyKeys) EXPECT_TRUE(k.loaded(from.get())) << k.key << " did not load";
    sktest::PrefsPtr copies(CPreferences::CreateXMLPreferences());
    for (const ToolGroup& g : kToolGroups) g.transfer(from.get(), copies.get());
    ASSERT_TRUE(copies->SaveToXMLString(transferred));
  }
  const std::string again = sktest::MakeTempDir("saved-again") + "/prefs.db";
  {
    sktest::PrefsPtr to(new CPreferences(false));
    to->AttachStore(VTKeyValueDB::Open(again));
    ASSERT_TRUE(to->GetStore());
    SaveAll(to.get());
  }
  stored = Dump(again);
  sktest::PrefsPtr document(CPreferences::CreateXMLPreferences());
  SaveAll(document.get());
  ASSERT_TRUE(document->SaveToXMLString(exported));
}

void WriteFixture(const std::string& folder) {
  std::filesystem::create_directories(folder);
  const std::string db = folder + "/" + kPreferencesDBName;
  std::filesystem::remove(db);
  {
    SettingsStore defaults;
    sktest::CurrentStore use(defaults);
    tools = {};
    sktest::PrefsPtr p(new CPreferences(false));
    p->AttachStore(VTKeyValueDB::Open(db));
    ASSERT_TRUE(p->GetStore());
    SaveAll(p.get());
    SaveToolDefaults(p.get());
  }
  VTKeyValueDB* store = VTKeyValueDB::Open(db);
  ASSERT_TRUE(store);
  for (const std::string& key : Keys(db)) {
    VObject v;
    ASSERT_TRUE(store->FetchValue(key, v)) << key;
    store->StoreValue(key, Changed(key, v));
  }
  for (const ReadOnlyKey& k : kReadOnlyKeys)
    store->StoreValue(k.key, StoredReadOnly(k.value));
  VTKeyValueDB::Close(store);
  std::string stored, exported, transferred;
  LoadAndSaveAgain(db, stored, exported, transferred);
  WriteFile(folder + "/loaded.txt", stored);
  WriteFile(folder + "/exported.xml", exported);
  WriteFile(folder + "/transferred.xml", transferred);
}

// Whether the copies hold the fixture's value of `key`, read as its kind.
bool SameInCopies(CPreferences* copies, const std::string& key, const VObject& v) {
  switch (v.type()) {
    case NURO::DT_INT:
      return copies->GetInt(key.c_str(), -0x7eadbeef) == static_cast<int32_t>(v.as_int()) ||
             copies->GetColor(key.c_str(), 0x7eadbeefu) == static_cast<uint32_t>(v.as_int());
    case NURO::DT_BOOL:
      return copies->GetBool(key.c_str(), !v.as_bool()) == v.as_bool();
    case NURO::DT_DOUBLE:
      return copies->GetDouble(key.c_str(), v.as_double() + 1) == v.as_double();
    case NURO::DT_STR:
      return copies->GetString(key.c_str(), v.str() + " (missing)") == v.str();
    case NURO::DT_VECTOR: {
      std::vector<std::string> list;
      if (!copies->GetStringArray(key.c_str(), list) || list.size() != v.array().size()) return false;
      for (size_t i = 0; i < list.size(); ++i)
        if (list[i] != v.array()[i].str()) return false;
      return true;
    }
    default: return false;
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each line of one that the other lacks, so that a failure names the keys.
void ExpectSameLines(const std::string& expected, const std::string& actual, const char* what) {
  const std::vector<std::string> want = Lines(expected), got = Lines(actual);
  const std::multiset<std::string> wantSet(want.begin(), want.end()), gotSet(got.begin(), got.end());
  for (const std::string& line : want)
    if (!gotSet.count(line)) ADD_FAILURE() << what << ": lost or changed: " << line;
  for (const std::string& line : got)
    if (!wantSet.count(line)) ADD_FAILURE() << what << ": new or changed: " << line;
  EXPECT_EQ(want, got) << what << ": the lines differ in order";
}

}  // namespace

TEST(SettingsFileBefore, EveryValueLoadsAndIsStoredAndExportedAsBefore) {
  if (const char* folder = std::getenv("SK_WRITE_SETTINGS_FIXTURE"); folder && *folder) WriteFixture(folder);
  const char* written = std::getenv("SK_WRITE_SETTINGS_FIXTURE");
  const std::string folder = written && *written ? std::string(written) : sktest::FixturePath("settings-before");
  const std::string original = folder + "/" + kPreferencesDBName;
  ASSERT_TRUE(std::filesystem::exists(original)) << original;
  // Opened on a copy: an open may write to the database.
  const std::string copy = sktest::MakeTempDir("before") + "/" + kPreferencesDBName;
  std::filesystem::copy_file(original, copy);

  // The fixture holds a changed value for every key the groups write, so a key that
  // no longer loads shows as its default in the lines below.
  const std::string fixture = Dump(copy);
  ASSERT_GT(Lines(fixture).size(), 300u);

  std::string stored, exported, transferred;
  LoadAndSaveAgain(copy, stored, exported, transferred);
  ExpectSameLines(ReadFile(folder + "/loaded.txt"), stored, "stored values");
  ExpectSameLines(ReadFile(folder + "/exported.xml"), exported, "exported document");
  ExpectSameLines(ReadFile(folder + "/transferred.xml"), transferred, "the tools' archive copies");

  // Nearly every value comes back as the fixture holds it, stored again or, for a
  // group only its copy carries, in the copies; the rest are the loaders' own
  // mending (ranges, orders), the same as before.
  const std::vector<std::string> fixtureLines = Lines(fixture);
  const std::vector<std::string> storedLines = Lines(stored);
  const std::multiset<std::string> storedSet(storedLines.begin(), storedLines.end());
  std::set<std::string> storedKeys;
  for (const std::string& line : storedLines) storedKeys.insert(line.substr(0, line.find('\t')));
  sktest::PrefsPtr copies(CPreferences::CreateFromXMLString(transferred));
  ASSERT_TRUE(copies);
  VTKeyValueDB* db = VTKeyValueDB::Open(copy);
  ASSERT_TRUE(db);
  size_t same = 0, copied = 0;
  for (const std::string& line : fixtureLines) {
    const std::string key = line.substr(0, line.find('\t'));
    if (storedKeys.count(key)) {
      same += storedSet.count(line) ? 1 : 0;
      continue;
    }
    VObject v;
    if (db->FetchValue(key, v) && SameInCopies(copies.get(), key, v)) ++copied;
  }
  VTKeyValueDB::Close(db);
  EXPECT_GT((same + copied) * 10, fixtureLines.size() * 9) << same << " stored and " << copied << " copied of "
                                                            << fixtureLines.size();
  // The tools' own groups are among them: a copy that lost its keys shows here.
  EXPECT_GT(copied, 60u);
}
