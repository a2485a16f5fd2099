// The IPTC pick lists over a real preferences store: list order and duplicates,
// loading with the "_MIL" fallbacks and the default country codes, military mode,
// saving at quit, the transfer of the old preferences and the autocomplete feed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/AppUtilsCommon.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "PrefsTestSupport.h"
#include "ProgramServiceOverride.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/SettingsTransferSteps.h"
#include "TestSupport.h"
#include "Variables/Autocomplete.h"
#include "PickListSupport.h"

namespace {

using Strings = std::vector<std::string>;

// Tells a key that was never written from one stored as an empty list: a failed read gives the
// single value "<missing>", an empty stored array gives no values at all. Several cases rest on
// that difference.
Strings Stored(const std::string& key) {
  Strings values;
  if (!CPreferences::GetPreferences()->GetStringArray(key, values)) return {"<missing>"};
  return values;
}

// A start with these stored values and, optionally, military mode.
void Start(const std::vector<std::pair<std::string, Strings>>& stored, bool military = false) {
  // The order matters: the values and the mode go into the store first, the general settings are
  // loaded from it next, and the lists are made last, since the mode decides whether they are read
  // from the normal keys or from the "_MIL" twins.
  CPreferences* prefs = CPreferences::GetPreferences();
  for (const auto& [key, values] : stored) prefs->SetStringArray(key, values);
  prefs->SetBool("MilitaryMode", military);
  LoadGeneralPreferences(prefs);
  CIPTCStationeryLists::InitializeIPTCStationeryLists();
}

// The lists, the store and the loaded general settings outlive a case: each starts
// with no lists made, the default settings and, at its first look at the
// preferences, a first start of the program with its groups installed.
class PickLists : public ::testing::Test {
 protected:
  void SetUp() override {
    // Releasing also saves, so lists left by an earlier case must go before the preferences are
    // reset; released later, they would write their old values into the new store.
    CIPTCStationeryLists::SaveAndRelease();
    ASSERT_FALSE(CIPTCStationeryLists::Exists());
    sktest::StartWithoutPreferences();
    // An earlier case may have loaded military mode into these settings, and they would keep it
    // without this reset.
    GetGeneralSettings() = GeneralSettings();
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
  }
};

// Each row of the table starts from an emptied list, adds, removes, then compares the whole list
// in order. Order is by byte value: "Apple" (0x41) comes before "apple" (0x61), and a UTF-8 letter
// starting with 0xC3 comes after every ASCII one, so a locale-aware or case-blind sort would fail
// here.
TEST_F(PickLists, AddAndRemoveKeepByteOrderAndExactValues) {
  struct Case {
    const char* what;
    Strings adds;
    Strings removes;
    Strings expected;
  } cases[] = {
      {"case differs: both kept", {"Paris", "paris"}, {}, {"Paris", "paris"}},
      {"the same value twice: once", {"Paris", "Paris"}, {}, {"Paris"}},
      {"byte order, upper case first", {"banana", "apple", "Apple"}, {}, {"Apple", "apple", "banana"}},
      {"non-ASCII after ASCII", {"\xC3\x89vian", "Zurich", "amsterdam"}, {}, {"Zurich", "amsterdam", "\xC3\x89vian"}},
      {"the empty value is a value", {"", "x"}, {}, {"", "x"}},
      {"values are not trimmed", {" Rome "}, {}, {" Rome "}},
      {"remove: exact match only", {"Paris", "paris"}, {"PARIS", "paris"}, {"Paris"}},
  };
  // One start serves the whole table; the rows share the live list and are kept apart only by the
  // clear at the top of the loop.
  Start({});
  for (const Case& c : cases) {
    // GetList hands out a pointer to the live list, so clearing through it changes what the next
    // AddToList sees.
    CIPTCStationeryLists::GetList("CAT_CITIES")->clear();
    for (const std::string& v : c.adds) CIPTCStationeryLists::AddToList(v, "CAT_CITIES");
    for (const std::string& v : c.removes) CIPTCStationeryLists::RemoveFromList(v, "CAT_CITIES");
    EXPECT_EQ(sktest::PickListValues("CAT_CITIES"), c.expected) << c.what;
  }
  // Stored duplicates survive loading, removing takes every copy, and saving keeps them.
  CIPTCStationeryLists::SaveAndRelease();
  // The lists were released just before because a save still to come would write the table's
  // leftovers over the values stored here.
  Start({{"CAT_EVENT", {"Gala", "Fair", "Gala"}}, {"CAT_SOURCES", {"AP", "AP", "dpa"}}});
  EXPECT_EQ(sktest::PickListValues("CAT_EVENT"), (Strings{"Fair", "Gala", "Gala"}));
  // Adding checks for an equal value but does not tidy the list: with "Gala" already there twice,
  // the count stays at two instead of becoming three or one.
  CIPTCStationeryLists::AddToList("Gala", "CAT_EVENT");
  EXPECT_EQ(sktest::PickListValues("CAT_EVENT"), (Strings{"Fair", "Gala", "Gala"}));
  // One call takes both copies of "AP", which leaves just "dpa" to be saved below.
  CIPTCStationeryLists::RemoveFromList("AP", "CAT_SOURCES");
  CIPTCStationeryLists::SaveAndRelease();
  EXPECT_EQ(Stored("CAT_EVENT"), (Strings{"Fair", "Gala", "Gala"}));
  EXPECT_EQ(Stored("CAT_SOURCES"), (Strings{"dpa"}));
}

TEST_F(PickLists, NormalModeFallsBackToTheTwinsAndFillsTheCountryCodes) {
  const char* fallbacks[] = {"CAT_CITIES",   "CAT_LOCATIONS", "CAT_STATES",        "CAT_COUNTRIES",
                             "CAT_OBJECT_NAME", "CAT_CATEGORIES", "CAT_SUPP_CAT1",  "CAT_SUPP_CAT2",
                             "CAT_SUPP_CAT3", "CAT_KEYWORDS",  "CAT_PHOTOGRAPHERS", "CAT_TITLES",
                             "CAT_CREDITS",  "CAT_SOURCES",   "CAT_CAPTIONS",      "CAT_CAPTION_WRITERS"};
  // The normal keys are stored as empty lists, not left out, so the fallback is shown to depend on
  // the list being empty. Each twin's value carries its own key name, such as "from CAT_CITIES",
  // so a list filled from the wrong twin would show.
  std::vector<std::pair<std::string, Strings>> stored;
  for (const char* key : fallbacks) {
    stored.push_back({key, {}});
    stored.push_back({std::string(key) + "_MIL", {std::string("from ") + key}});
  }
  // Twins without the fallback, and a list whose own key has values.
  for (const char* key : {"CAT_HEADLINES", "CAT_SPECIAL_INSTRUCTIONS", "CAT_TRANSMISSION_REFERENCES"})
    stored.push_back({std::string(key) + "_MIL", {"military"}});
  stored.push_back({"CAT_COUNTRY_CODES", {}});
  Start(stored);
  for (const char* key : fallbacks) EXPECT_EQ(sktest::PickListValues(key), (Strings{std::string("from ") + key})) << key;
  // These three have a filled twin as well, yet stay empty in normal mode: the fallback belongs to
  // particular keys and is not a rule for all that have a "_MIL" form.
  for (const char* key : {"CAT_HEADLINES", "CAT_SPECIAL_INSTRUCTIONS", "CAT_TRANSMISSION_REFERENCES"})
    EXPECT_EQ(sktest::PickListValues(key), Strings{}) << key;
  // The stored list is empty, so the defaults take its place; they go through the same ordering,
  // with "ABW" first and "ZWE" last.
  const Strings codes = sktest::PickListValues("CAT_COUNTRY_CODES");
  ASSERT_EQ(codes.size(), 259u);
  EXPECT_EQ(codes.front(), "ABW");
  EXPECT_EQ(codes.back(), "ZWE");
  // In normal mode the twin's key leads to the very same list object as the normal key, so a
  // change made through one is seen through the other.
  EXPECT_EQ(CIPTCStationeryLists::GetList("CAT_KEYWORDS_MIL"), CIPTCStationeryLists::GetList("CAT_KEYWORDS"));
  // Valid indexes run from 0 to 60. One past the end and -1 both give an empty key, so a loop over
  // the keys can be ended by either the count or the empty string.
  EXPECT_EQ(CIPTCStationeryLists::GetCategoryCount(), 61);
  EXPECT_EQ(CIPTCStationeryLists::GetCategoryKey(0), "CAT_CITIES");
  EXPECT_EQ(CIPTCStationeryLists::GetCategoryKey(60), "CAT_GETTY_ROUTING_EXCLUSIONS");
  EXPECT_EQ(CIPTCStationeryLists::GetCategoryKey(61), "");
  EXPECT_EQ(CIPTCStationeryLists::GetCategoryKey(-1), "");
  // An unknown key gives a null pointer, not an empty list, so a caller must check before using
  // the result.
  EXPECT_EQ(CIPTCStationeryLists::GetList("CAT_NOTHING"), nullptr);
  // The display name follows the key as it was passed, not the mode: the twin has its own name
  // even though normal mode is on.
  EXPECT_EQ(CIPTCStationeryLists::GetCategoryDisplayName("CAT_CITIES_MIL"), "Bases/Locales");
  EXPECT_EQ(CIPTCStationeryLists::GetCategoryDisplayName("CAT_CITIES"), "Cities");
  EXPECT_EQ(CIPTCStationeryLists::GetCategoryDisplayName("CAT_NOTHING"), "");

  // Saved under the normal keys; the twins keep what they held; an emptied
  // country-code list is stored empty and comes back as the defaults.
  CIPTCStationeryLists::GetList("CAT_COUNTRY_CODES")->clear();
  CIPTCStationeryLists::SaveAndRelease();
  // After the release even a known key has no list, and pointers fetched earlier must no longer be
  // used.
  EXPECT_EQ(CIPTCStationeryLists::GetList("CAT_CITIES"), nullptr);
  // The values borrowed from the twin are now saved under the normal key, so the next start finds
  // that list filled and has no need of the twin.
  EXPECT_EQ(Stored("CAT_CITIES"), (Strings{"from CAT_CITIES"}));
  EXPECT_EQ(Stored("CAT_CITIES_MIL"), (Strings{"from CAT_CITIES"}));
  EXPECT_EQ(Stored("CAT_COUNTRY_CODES"), Strings{});
  // This key was never given a value here; the save writes it all the same, as an empty list.
  EXPECT_EQ(Stored("CAT_GETTY_ROUTING_EXCLUSIONS"), Strings{});
  CIPTCStationeryLists::InitializeIPTCStationeryLists();
  EXPECT_EQ(sktest::PickListValues("CAT_COUNTRY_CODES").size(), 259u);
}

TEST_F(PickLists, MilitaryModeReadsAndWritesOnlyTheTwins) {
  // A first start stores the list empty; with none stored, any value seen after
  // the save is one the save wrote.
  CPreferences::GetPreferences()->DeleteValue("CAT_COUNTRY_CODES");
  ASSERT_EQ(Stored("CAT_COUNTRY_CODES"), (Strings{"<missing>"}));
  // The normal key and its twin hold different cities, so a read or write that goes to the wrong
  // one of the two is visible. "CAT_EVENT" is given a value only to show that military mode
  // neither loads nor changes it.
  Start({{"CAT_CITIES", {"Paris"}}, {"CAT_CITIES_MIL", {"Fort Bragg"}}, {"CAT_EVENT", {"Gala"}},
         {"CAT_KEYWORDS_MIL", {"drill"}}},
        true);
  // Callers keep using the normal key; the lookup leads to the list that was loaded from the twin.
  EXPECT_EQ(sktest::PickListValues("CAT_CITIES"), (Strings{"Fort Bragg"}));
  EXPECT_EQ(sktest::PickListValues("CAT_EVENT"), Strings{});
  EXPECT_EQ(sktest::PickListValues("CAT_KEYWORDS"), (Strings{"drill"}));
  // The defaults are filled in here too, although the save further down leaves this key unwritten.
  EXPECT_EQ(sktest::PickListValues("CAT_COUNTRY_CODES").size(), 259u);
  // Military mode has its own, shorter key table, with indexes 0 to 17, so an index from one mode
  // must not be used in the other.
  ASSERT_EQ(CIPTCStationeryLists::GetCategoryCount(), 18);
  EXPECT_EQ(CIPTCStationeryLists::GetCategoryKey(0), "CAT_CITIES_MIL");
  EXPECT_EQ(CIPTCStationeryLists::GetCategoryKey(9), "CAT_PHOTOGRAPHERS_MIL");
  EXPECT_EQ(CIPTCStationeryLists::GetCategoryKey(17), "CAT_TRANSMISSION_REFERENCES_MIL");
  EXPECT_EQ(CIPTCStationeryLists::GetCategoryKey(18), "");

  CIPTCStationeryLists::AddToList("Ramstein", "CAT_CITIES");
  // The value goes in while the program runs but has nowhere to be saved: the store still holds
  // just "Gala" after the release.
  CIPTCStationeryLists::AddToList("Ball", "CAT_EVENT");
  CIPTCStationeryLists::SaveAndRelease();
  EXPECT_EQ(Stored("CAT_CITIES_MIL"), (Strings{"Fort Bragg", "Ramstein"}));
  EXPECT_EQ(Stored("CAT_CITIES"), (Strings{"Paris"}));
  EXPECT_EQ(Stored("CAT_EVENT"), (Strings{"Gala"}));
  EXPECT_EQ(Stored("CAT_COUNTRY_CODES"), (Strings{"<missing>"}));
  // Nothing was stored under this twin before, so the empty list found now was written by the
  // save.
  EXPECT_EQ(Stored("CAT_HEADLINES_MIL"), Strings{});
}

TEST_F(PickLists, TransferCopiesEveryKeySortedAndEmptyWhereMissing) {
  IPTCDialogsInstall();
  sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
  // The transfer step is found by its name as a string, so the registered text and the function
  // must be kept in step.
  ASSERT_EQ(FindSettingsTransfer("CIPTCStationeryLists::TransferPreferences"),
            &CIPTCStationeryLists::TransferPreferences);
  // Two separate preference objects are used, so nothing here touches the program's own store.
  // Both belong to the test and are given back with DeletePreferences at the end.
  CPreferences* source = CPreferences::CreateXMLPreferences();
  source->SetStringArray("CAT_CITIES", {"b", "a", "b"});
  source->SetStringArray("CAT_CITIES_MIL", {"x"});
  CPreferences* destination = CPreferences::CreateXMLPreferences();
  CIPTCStationeryLists::TransferPreferences(source, destination);
  Strings values;
  ASSERT_TRUE(destination->GetStringArray("CAT_CITIES", values));
  EXPECT_EQ(values, (Strings{"a", "b", "b"}));
  // The source has no such key, yet the read succeeds: the transfer writes an empty list instead
  // of leaving the key out. The twin is the opposite case, held by the source and not copied.
  ASSERT_TRUE(destination->GetStringArray("CAT_EVENT", values));
  EXPECT_EQ(values, Strings{});
  ASSERT_TRUE(destination->GetStringArray("CAT_KEYWORDS", values));
  EXPECT_FALSE(destination->GetStringArray("CAT_CITIES_MIL", values));
  // No defaults while transferring.
  ASSERT_TRUE(destination->GetStringArray("CAT_COUNTRY_CODES", values));
  EXPECT_EQ(values, Strings{});
  // The transfer works from one store to the other without making the lists, so it does not depend
  // on InitializeIPTCStationeryLists having run.
  EXPECT_FALSE(CIPTCStationeryLists::Exists());
  CPreferences::DeletePreferences(source);
  CPreferences::DeletePreferences(destination);
}

TEST_F(PickLists, TheOldPreferencesConversionCopiesTheListsAndTheFieldSets) {
  const std::string folder = AppUtils::GetPreferencesFolderPath();
  std::filesystem::create_directories(folder);
  // The old file has to be in place before anything asks for the preferences, because the
  // conversion happens at the first such request, which is the GetStore check below.
  sktest::WriteFile(folder + "/" + kOldPreferencesFileName,
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SKPreferencesRoot>"
                    "<CAT_CITIES><item_00000000>Rome</item_00000000><item_00000001>Berlin</item_00000001>"
                    "<item_00000002>Rome</item_00000002></CAT_CITIES>"
                    "<IPTCFindFields><item_00000000>City</item_00000000></IPTCFindFields>"
                    "</SKPreferencesRoot>\n");
  IPTCDialogsInstall();
  sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
  ASSERT_NE(CPreferences::GetPreferences()->GetStore(), nullptr);
  // "Rome", "Berlin", "Rome" arrives sorted with both copies of "Rome", as in the direct transfer.
  EXPECT_EQ(Stored("CAT_CITIES"), (Strings{"Berlin", "Rome", "Rome"}));
  EXPECT_EQ(Stored("CAT_EVENT"), Strings{});
  EXPECT_EQ(Stored("CAT_CITIES_MIL"), (Strings{"<missing>"}));
  EXPECT_EQ(Stored("IPTCFindFields"), (Strings{"City"}));
  // The old file says nothing about this field set, yet a filled one is stored.
  EXPECT_EQ(Stored("IPTCInfoClearFields").size(), 70u);
}

TEST_F(PickLists, AValueOfAnotherTypeReadsAsAnEmptyList) {
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetString("CAT_EVENT", "not a list");
  prefs->SetInt("CAT_CITIES", 7);
  prefs->SetStringArray("CAT_CITIES_MIL", {"Fort Bragg"});
  // Nothing is passed in, so the mistyped values set above are what the start reads.
  Start({});
  EXPECT_EQ(sktest::PickListValues("CAT_EVENT"), Strings{});
  // The integer reads as an empty list, and an empty list brings in the twin, so the fallback
  // covers this case as well.
  EXPECT_EQ(sktest::PickListValues("CAT_CITIES"), (Strings{"Fort Bragg"}));
}

TEST_F(PickLists, TheListsOfTheKeyTableFeedTheAutocompleteWordList) {
  IPTCDialogsInstall();
  sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetBool("AutocompleteIPTCFields", true);
  prefs->SetBool("AutocompleteVariables", false);
  // The two switches are written to the store above, so the settings are loaded again before the
  // word list is built from them.
  CPreferences::LoadPreferences();
  Start({{"CAT_CITIES", {"Zanzibar"}}, {"CAT_KEYWORDS", {"Zebra"}}});
  AutocompleteSettingsDialog::RebuildWordList();
  // This is a copy taken at one moment; later changes are seen only by asking again, as done
  // below.
  const Strings words = AutocompleteSettingsDialog::GetWordList();
  EXPECT_NE(std::find(words.begin(), words.end(), "Zanzibar"), words.end());
  // No country code was stored by this case, so the word comes from the default codes, which feed
  // the word list like stored values.
  EXPECT_NE(std::find(words.begin(), words.end(), "ABW"), words.end());
  // The keywords list is in neither key table.
  EXPECT_EQ(std::find(words.begin(), words.end(), "Zebra"), words.end());
  // Clearing a list rebuilds the word list; adding alone does not.
  CIPTCStationeryLists::AddToList("Zagreb", "CAT_CITIES");
  Strings now = AutocompleteSettingsDialog::GetWordList();
  EXPECT_EQ(std::find(now.begin(), now.end(), "Zagreb"), now.end());
  // "Zanzibar" disappears because the rebuild reads the emptied list, while "ABW" stays because
  // the country codes were not cleared.
  CIPTCStationeryLists::ClearList("CAT_CITIES");
  now = AutocompleteSettingsDialog::GetWordList();
  EXPECT_EQ(std::find(now.begin(), now.end(), "Zanzibar"), now.end());
  EXPECT_NE(std::find(now.begin(), now.end(), "ABW"), now.end());
}

}  // namespace
