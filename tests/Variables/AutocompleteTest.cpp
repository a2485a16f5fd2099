// The completion word list: when completion is offered, the list's sources and
// order, first and all completions, and the copy of its settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ProgramServiceOverride.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAutocomplete.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Settings/SettingsTransferSteps.h"
#include "Settings/SettingsTables.h"
#include "TestSupport.h"
#include "Variables/Autocomplete.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "SettingsStoreSupport.h"

namespace {

using Words = std::vector<std::string>;

// The entries behind PickListSource. That is a plain function and cannot capture anything, so a
// case sets its entries here and the next build of the list picks them up.
Words& PickLists() {
  static Words words;
  return words;
}

void PickListSource(Words& entries) { entries.insert(entries.end(), PickLists().begin(), PickLists().end()); }

// Completion on, only the given sources.
AutocompleteSettings& UseSources(bool text, bool variables, bool iptc, const std::string& path = "") {
  AutocompleteSettings& s = GetAutocompleteSettings();
  // Starts from the defaults, so nothing from an earlier call stays switched on. The word list is
  // not rebuilt here: a list that already has entries stays as it is until RebuildWordList.
  s = AutocompleteSettings();
  s.enabled = true;
  s.text = text;
  s.textPath = path;
  s.variables = variables;
  s.iptcFields = iptc;
  // Installed whether or not iptcFields is on, so the cases with the switch off show that the
  // switch decides and not a missing source.
  AutocompleteSettingsDialog::SetPickListSource(&PickListSource);
  return s;
}

std::string WriteWords(const std::string& name, const std::string& bytes) {
  const std::string path = sktest::TempRoot() + "/" + name;
  sktest::WriteFile(path, bytes);
  return path;
}

// The file name is the same each time, so the rebuild is what makes the new bytes count.
Words ListFromFile(const std::string& bytes) {
  UseSources(true, false, false, WriteWords("words.txt", bytes));
  AutocompleteSettingsDialog::RebuildWordList();
  return AutocompleteSettingsDialog::GetWordList();
}

Words Completions(const std::string& partial) {
  Words out;
  AutocompleteSettingsDialog::GetCompletions(partial, &out);
  return out;
}

// The word list and the pick-list entries live for the process, the settings are the
// case's own: each case starts with the default settings, no entries and an empty
// list, which the next completion builds as the first one of a run does.
class AutocompleteTest : public ::testing::Test, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    PickLists().clear();
    UseSources(false, false, false);
    AutocompleteSettingsDialog::RebuildWordList();
    ASSERT_TRUE(AutocompleteSettingsDialog::GetWordList().empty());
    // Comes last, because the rebuild above must run with the sources off to leave an empty list.
    GetAutocompleteSettings() = AutocompleteSettings();
  }
};

TEST_F(AutocompleteTest, OffersCompletionByTypedCharacters) {
  struct Case {
    bool enabled;
    int keys;
    const char* word;
    bool active;
    bool should;
  };
  // Completion starts at keys + 2 characters: with keys at 2, abc is too short and abcd is enough.
  // Characters are counted, not bytes. A value of 4 switches automatic completion off, and 5 or -1
  // never offer it although AutoCompleteActive still says true.
  const Case cases[] = {
      {true, 2, "abc", true, false},        {true, 2, "abcd", true, true},
      {true, 0, "a", true, false},          {true, 0, "ab", true, true},
      {true, 1, "ab", true, false},         {true, 1, "abc", true, true},
      {true, 3, "abcd", true, false},       {true, 3, "abcde", true, true},
      {true, 2, "\xC3\x84pf", true, false},  // four bytes, three characters
      {true, 2, "\xC3\x84pfe", true, true},  {true, 4, "abcdefgh", false, false},
      {true, 5, "abcdefgh", true, false},   {true, -1, "abcdefgh", true, false},
      {false, 0, "abcdefgh", false, false},
  };
  for (const Case& c : cases) {
    AutocompleteSettings& s = UseSources(false, false, false);
    s.enabled = c.enabled;
    s.keys = c.keys;
    EXPECT_EQ(AutocompleteSettingsDialog::AutoCompleteActive(), c.active) << c.keys << " " << c.word;
    EXPECT_EQ(AutocompleteSettingsDialog::ShouldAutocomplete(c.word), c.should) << c.keys << " " << c.word;
  }
}

TEST_F(AutocompleteTest, WordListFileLinesAreTrimmedAndBOMFree) {
  const Words expected = {"Apple", "Cherry", "apple", "banana split", "date"};
  // The three inputs differ only in their line ends, CRLF, LF and a mix with lone CR, and must
  // give the same list. Blank lines vanish, spaces inside a line stay, and capitals sort before
  // small letters.
  EXPECT_EQ(ListFromFile("\xEF\xBB\xBF" "Apple\r\n  banana split \t\r\n\r\n   \r\napple\r\nCherry\r\ndate\r\n"), expected);
  EXPECT_EQ(ListFromFile("Apple\n  banana split \t\n\n   \napple\nCherry\ndate"), expected);
  EXPECT_EQ(ListFromFile("Apple\rbanana split\r\rapple\nCherry\r\ndate\r"), expected);
  EXPECT_TRUE(ListFromFile("").empty());

  // A missing file adds no words and is not an error.
  UseSources(true, false, false, sktest::TempRoot() + "/missing.txt");
  AutocompleteSettingsDialog::RebuildWordList();
  EXPECT_TRUE(AutocompleteSettingsDialog::GetWordList().empty());
  // The file is a source only while its switch is on.
  UseSources(false, false, false, WriteWords("off.txt", "word\n"));
  AutocompleteSettingsDialog::RebuildWordList();
  EXPECT_TRUE(AutocompleteSettingsDialog::GetWordList().empty());
}

TEST_F(AutocompleteTest, SourcesMergeInOneOrderWithoutDuplicates) {
  // Berlin comes twice here and once more from the file but is listed once. Case matters, so
  // berlin is an entry of its own.
  PickLists() = {"Berlin", "{abc}", "{ab}", "berlin", "Berlin"};
  UseSources(true, true, true, WriteWords("w.txt", "Berlin\nParis\n"));
  AutocompleteSettingsDialog::RebuildWordList();
  const Words list = AutocompleteSettingsDialog::GetWordList();
  auto count = [&](const std::string& w) { return std::count(list.begin(), list.end(), w); };
  EXPECT_EQ(count("Berlin"), 1);
  EXPECT_EQ(count("berlin"), 1);
  EXPECT_EQ(count("Paris"), 1);
  EXPECT_EQ(count("modl}"), 1);   // variable names enter after their opening brace
  EXPECT_EQ(count("model}"), 1);  // long names and aliases alike
  EXPECT_EQ(count("{modl}"), 0);
  // Braced texts compare without their braces: ab before abc.
  const auto ab = std::find(list.begin(), list.end(), "{ab}");
  const auto abc = std::find(list.begin(), list.end(), "{abc}");
  ASSERT_TRUE(ab != list.end() && abc != list.end());
  // Compared byte by byte the order would be the reverse, because the closing brace sorts after
  // the letter c.
  EXPECT_LT(ab - list.begin(), abc - list.begin());

  // Without pick-list switch, the same source adds nothing.
  UseSources(false, false, false);
  AutocompleteSettingsDialog::RebuildWordList();
  EXPECT_TRUE(AutocompleteSettingsDialog::GetWordList().empty());
}

TEST_F(AutocompleteTest, FirstCompletionLooksAtFiveEntriesFromThePartialWord) {
  // Doubled braces sort by their inner text, so "{y}" follows them although "{y"
  // sorts before them byte-wise: the search starts at "{{a}}".
  PickLists() = {"Apple", "apple", "applesauce", "{{a}}", "{{b}}", "{{c}}", "{{d}}", "{y}"};
  UseSources(false, false, true);
  struct Case {
    const char* partial;
    bool found;
    const char* completion;
  };
  // The completion is the rest of the first match: apples gives auce from applesauce. A word that
  // is already complete is found with an empty rest. Case has to match, so aPP finds nothing, and
  // an empty partial word is refused. For {y the five entries looked at are the four doubled ones
  // and then {y} itself.
  const Case cases[] = {
      {"app", true, "le"},  {"App", true, "le"},   {"apple", true, ""}, {"apples", true, "auce"},
      {"aPP", false, ""},   {"", false, ""},        {"zzz", false, ""},  {"{y", true, "}"},
      {"Applf", false, ""},
  };
  for (const Case& c : cases) {
    std::string completion = "<unset>";
    EXPECT_EQ(AutocompleteSettingsDialog::GetCompletion(c.partial, completion), c.found) << c.partial;
    // The output is checked only after a hit. For a miss the case asks for nothing but the false
    // result.
    if (c.found) {
      EXPECT_EQ(completion, c.completion) << c.partial;
    }
  }
  PickLists().push_back("{{e}}");  // a fifth entry before "{y}"
  // The list was built by the first lookup above, so the new entry needs a rebuild. It moves {y}
  // to sixth place, just out of reach.
  AutocompleteSettingsDialog::RebuildWordList();
  std::string completion;
  EXPECT_FALSE(AutocompleteSettingsDialog::GetCompletion("{y", completion));
}

TEST_F(AutocompleteTest, AllCompletionsInListOrder) {
  PickLists() = {"apple", "Apple", "applesauce", "apricot", "banana"};
  AutocompleteSettings& s = UseSources(false, false, true);
  EXPECT_EQ(Completions("app"), (Words{"apple", "applesauce"}));
  EXPECT_EQ(Completions("A"), (Words{"Apple"}));
  EXPECT_EQ(Completions("ap"), (Words{"apple", "applesauce", "apricot"}));
  EXPECT_TRUE(Completions("c").empty());
  Words kept = {"x"};
  // True although nothing starts with zz, so the result does not tell whether a match was found.
  // Only a null list gives false here.
  EXPECT_TRUE(AutocompleteSettingsDialog::GetCompletions("zz", &kept));  // appends to what is there
  EXPECT_FALSE(AutocompleteSettingsDialog::GetCompletions("zz", nullptr));

  // s refers to the live settings, so the change counts from the next call on.
  s.keys = 4;  // never automatically, yet completion on request still answers
  EXPECT_FALSE(AutocompleteSettingsDialog::ShouldAutocomplete("apple"));
  EXPECT_EQ(Completions("apr"), (Words{"apricot"}));
  // The list still holds its entries, but with completion switched off a request gets nothing.
  s.enabled = false;
  EXPECT_TRUE(Completions("apr").empty());
}

TEST_F(AutocompleteTest, ListIsBuiltOnFirstUseAndKeptUntilRebuilt) {
  UseSources(false, true, false);
  std::string completion;
  ASSERT_TRUE(AutocompleteSettingsDialog::GetCompletion("modl", completion));
  EXPECT_EQ(completion, "}");
  const Words mod = Completions("mod");
  EXPECT_FALSE(mod.empty());
  EXPECT_NE(std::find(mod.begin(), mod.end(), "model}"), mod.end());
  for (const std::string& w : mod) EXPECT_EQ(w.rfind("mod", 0), 0u) << w;

  PickLists() = {"modern"};
  // Neither the new entry nor the switch changes a list that is already built. The word modern
  // appears only after RebuildWordList.
  GetAutocompleteSettings().iptcFields = true;
  const Words before = Completions("mode");
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(std::count(before.begin(), before.end(), "modern"), 0);
  AutocompleteSettingsDialog::RebuildWordList();
  const Words after = Completions("mode");
  EXPECT_EQ(std::count(after.begin(), after.end(), "modern"), 1);
}

TEST_F(AutocompleteTest, TransferCopiesTheSettingsButNotTheFile) {
  sktest::UseVariablesEngine();
  sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
  // The group's table carries the transfer; the conversion and the archive walk it.
  PreferencesTransferFn transfer = &TransferSettingsTables;
  std::unique_ptr<CPreferences> from(CPreferences::CreateXMLPreferences());
  std::unique_ptr<CPreferences> to(CPreferences::CreateXMLPreferences());
  transfer(from.get(), to.get());
  // The source store is empty, so these are the defaults. Each fallback differs from the expected
  // value, so a key that was not written would fail the check.
  EXPECT_FALSE(to->GetBool("AutocompleteEnabled", true));
  EXPECT_EQ(to->GetInt("AutocompleteKeys", 0), 2);
  EXPECT_TRUE(to->GetBool("AutocompleteVariables", false));
  EXPECT_TRUE(to->GetBool("AutocompleteIPTCFields", false));
  EXPECT_FALSE(to->GetBool("AutocompleteIPTCFieldsOnly", true));

  from->SetBool("AutocompleteEnabled", true);
  from->SetInt("AutocompleteKeys", 3);
  from->SetBool("AutocompleteVariables", false);
  from->SetBool("AutocompleteIPTCFieldsOnly", true);
  from->SetBool("AutocompleteText", true);
  from->SetString("AutocompleteTextPath", "/words.txt");
  // The second transfer goes into the same store and must overwrite the values from the first.
  transfer(from.get(), to.get());
  EXPECT_TRUE(to->GetBool("AutocompleteEnabled", false));
  EXPECT_EQ(to->GetInt("AutocompleteKeys", 0), 3);
  EXPECT_FALSE(to->GetBool("AutocompleteVariables", true));
  EXPECT_TRUE(to->GetBool("AutocompleteIPTCFieldsOnly", false));
  // Both entries were set in the source, but reading them here returns the fallbacks.
  EXPECT_FALSE(to->GetBool("AutocompleteText", false));
  EXPECT_EQ(to->GetString("AutocompleteTextPath", "none"), "none");
}

}  // namespace
