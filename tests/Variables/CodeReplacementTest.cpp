// Code replacements: the code-file format, lookups with and without a default
// text, replacement in texts and IPTC records, loading from the preferences.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FeatureSettingsTableSupport.h"
#include "Metadata/IPTCRec.h"
#include "PrefsTestSupport.h"
#include "ProgramServiceOverride.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"
#include "Settings/SettingsTransferSteps.h"
#include "TestSupport.h"
#include "Variables/CodeReplacement.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"

namespace {

std::string WriteCodes(const std::string& name, const std::string& bytes) {
  // The folder is made once, at the first call, and shared by the later ones, so files in one case
  // need different names to exist side by side.
  static const std::string dir = sktest::MakeTempDir("codes");
  const std::string path = dir + "/" + name;
  sktest::WriteFile(path, bytes);
  return path;
}

void UseCodes(const std::string& bytes) {
  // Codes from an earlier load are dropped first, so a case sees only the ones it passes in.
  CodeReplacement::Clear();
  CodeReplacement::LoadCodeFile(WriteCodes("codes.txt", bytes));
}

std::string Lookup(const std::string& code) {
  std::string value;
  // The marker tells a code that was not found from one whose replacement is an empty text.
  return CodeReplacement::LookupCode(code, value) ? value : std::string("<none>");
}

// The files, the delimiter and the default text live for the process: each case
// starts as a first start does, with none stored and none loaded.
class CodeReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sktest::StartWithoutPreferences();
    // Loading from the emptied preferences resets codes, delimiter and default text together; the
    // two assertions below confirm the last two.
    CodeReplacement::LoadCodeReplacements();
    ASSERT_EQ(CodeReplacement::GetDelimiter(), CodeReplacement::kDefaultDelimiter);
    ASSERT_EQ(CodeReplacement::GetDefaultReplacement(), "");
  }
};

TEST_F(CodeReplacementTest, ParsesTheCodeFileFormat) {
  CodeReplacementTable table;
  // Columns are split at tabs: the first is the code, the others its replacements "#1", "#2" and
  // so on, with the plain code equal to "#1". Leading tabs are skipped, which makes "lead" a code.
  // A column starting with "//" ends its line, so "cut" keeps only "John". Spaces are trimmed from
  // the code but the trailing one in "spaced " stays, a byte that is not valid UTF-8 becomes "?",
  // and the later of two equal codes wins.
  CodeReplacement::ParseCodeFileText(
      "\xEF\xBB\xBFjd\tJohn Doe\tJ. Doe\r"
      "\t\tlead\tx\r\n"
      "gap\t\tthird\n"
      "\n"
      "  sp  \tspaced \t\n"
      "old\t// retired\tnever\n"
      "cut\tJohn\t// old\tx\n"
      "bare\n"
      "   \tno code\n"
      "bad\tA\xC3(\n"
      "dup\tfirst\n"
      "dup\tsecond",
      table);
  const struct {
    const char* key;
    const char* value;
  } expected[] = {
      {"jd", "John Doe"}, {"jd#1", "John Doe"}, {"jd#2", "J. Doe"}, {"lead", "x"},   {"gap#1", ""},
      {"gap#2", "third"}, {"sp", "spaced "},    {"old", ""},        {"old#1", ""},   {"cut#1", "John"},
      {"bare", ""},       {"bare#1", ""},       {"bad", "A?("},     {"dup", "second"},
  };
  // An empty column still takes its number: "gap" has an empty "#1" and "third" remains "#2".
  for (const auto& e : expected) {
    auto it = table.find(string_key(e.key));
    ASSERT_NE(it, table.end()) << e.key;
    EXPECT_EQ(it->second, e.value) << e.key;
  }
  // These keys must not exist at all: numbers past the last column, columns behind a "//", a line
  // with a blank code, and the first code with the byte order mark still attached.
  for (const char* absent : {"gap#3", "old#2", "cut#2", "cut#3", "", "no code", "\xEF\xBB\xBFjd"})
    EXPECT_EQ(table.count(string_key(absent)), 0u) << absent;
}

TEST_F(CodeReplacementTest, BOMAndLineEndingsDoNotChangeTheCodes) {
  CodeReplacementTable a, b;
  CodeReplacement::ParseCodeFileText("\xEF\xBB\xBFjd\tJohn\rak\tAnn\r", a);
  CodeReplacement::ParseCodeFileText("jd\tJohn\nak\tAnn\n", b);
  // Whole tables are compared, so a stray carriage return in any code or value would show.
  EXPECT_EQ(a, b);
}

TEST_F(CodeReplacementTest, ReplacesDelimitedCodes) {
  // "chain" has another code in its replacement and "self" has itself, to show that replaced text
  // is scanned again and that the scan still ends.
  UseCodes("jd\tJohn Doe\tJ. Doe\nchain\tby \\jd\\\nself\t\\self\\\nsp\tS\n");
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Shot by \\jd\\", "Shot by John Doe"},
      {"\\jd#1\\ \\jd#2\\ \\jd#3\\", "John Doe J. Doe \\jd#3\\"},
      {"a \\\\ b", "a \\\\ b"},
      {"\\ jd \\", "John Doe"},
      {"C:\\Photos\\2009", "C:\\Photos\\2009"},
      {"\\chain\\!", "by John Doe!"},
      {"\\self\\", "\\self\\"},
      {"x\\nope\\sp\\", "x\\nopeS"},
      {"{jd}", "{jd}"},
  };
  // An unknown code keeps its delimiters, and its closing one may open the next code. In
  // "x\nope\sp\" the text "nope" is unknown, so the second backslash starts "\sp\" and the result
  // is "x\nopeS". A number past the last column, as in "jd#3", counts as unknown, and two
  // delimiters side by side stay as they are.
  for (const auto& c : cases) {
    std::string text = c.in;
    // The return value tells whether the text differs, so "\self\" gives false.
    EXPECT_EQ(CodeReplacement::ReplaceCodesInText(text), std::string(c.in) != c.out) << c.in;
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST_F(CodeReplacementTest, DefaultTextAnswersOnlyCodesOutsideBraces) {
  UseCodes("jd\tJohn\n{Foo}\tbar\n");
  EXPECT_EQ(Lookup("zz"), "<none>");
  CodeReplacement::SetDefaultReplacement("DEF");
  EXPECT_EQ(Lookup("zz"), "DEF");
  // A name in braces is a variable, and the default text must not answer for it, or unknown
  // variables would vanish from the text instead of staying visible.
  EXPECT_EQ(Lookup("{zz}"), "<none>");
  // A code file may still define a name in braces, but the match is exact: "{foo}" does not find
  // "{Foo}".
  EXPECT_EQ(Lookup("{Foo}"), "bar");
  EXPECT_EQ(Lookup("{foo}"), "<none>");
  std::string path = "C:\\Photos\\2009";
  EXPECT_TRUE(CodeReplacement::ReplaceCodesInText(path));
  // Once a default text is set, "\Photos\" reads as an unknown code and is replaced, delimiters
  // included. With no default the same path comes through unchanged, as the case for delimited
  // codes shows.
  EXPECT_EQ(path, "C:DEF2009");
  std::string second = "\\jd#2\\";
  CodeReplacement::ReplaceCodesInText(second);
  // A known code without a second replacement also gets the default text.
  EXPECT_EQ(second, "DEF");
}

TEST_F(CodeReplacementTest, DelimiterRules) {
  UseCodes("jd\tJohn\n");
  // Braces already mark variables, so a brace is refused as delimiter and the current one stays.
  CodeReplacement::SetDelimiter('{');
  EXPECT_EQ(CodeReplacement::GetDelimiter(), '\\');
  CodeReplacement::SetDelimiter('|');
  std::string text = "by |jd| \\jd\\";
  CodeReplacement::ReplaceCodesInText(text);
  // After the switch, backslashes are ordinary text.
  EXPECT_EQ(text, "by John \\jd\\");
}

TEST_F(CodeReplacementTest, LoadsFromThePreferencesInListOrder) {
  const std::string first = WriteCodes("first.txt", "jd\tFirst\nak\tAnn\n");
  const std::string second = WriteCodes("second.txt", "jd\tSecond\n");
  const std::string single = WriteCodes("single.txt", "solo\tS\n");
  CPreferences* prefs = CPreferences::GetPreferences();

  // With no list stored, the single path is the one that is read.
  prefs->SetString("CodeReplacementsPath", single);
  CodeReplacement::LoadCodeReplacements();
  EXPECT_EQ(Lookup("solo"), "S");
  EXPECT_EQ(CodeReplacement::GetDelimiter(), '\\');

  // A missing file is passed over and the files after it still load. Later files win, so "jd" is
  // "Second", while "ak" stays from the first.
  prefs->SetStringArray("CodeReplacementsPaths", {first, sktest::TempRoot() + "/missing.txt", second});
  prefs->SetInt("CodeReplacementsDelimiter", '}');
  prefs->SetString("CodeReplacementsDefault", "?");
  CodeReplacement::LoadCodeReplacements();
  EXPECT_EQ(Lookup("jd"), "Second");
  EXPECT_EQ(Lookup("ak"), "Ann");
  // The stored list takes the place of the single file, so "solo" is gone and the default text
  // answers.
  EXPECT_EQ(Lookup("solo"), "?");
  // The stored '}' is refused just as in SetDelimiter.
  EXPECT_EQ(CodeReplacement::GetDelimiter(), '\\');

  prefs->SetStringArray("CodeReplacementsPaths", {});
  // 0x17C loses its high part and leaves 0x7C, which is '|'.
  prefs->SetInt("CodeReplacementsDelimiter", 0x17C);  // kept as its low byte
  CodeReplacement::LoadCodeReplacements();
  EXPECT_EQ(CodeReplacement::GetDelimiter(), '|');
  // The default text "?" is still set from the load and would answer for "jd", hiding that the
  // empty list dropped the codes.
  CodeReplacement::SetDefaultReplacement("");
  EXPECT_EQ(Lookup("jd"), "<none>");
}

TEST_F(CodeReplacementTest, ReplacesInVariableTextsOfARecord) {
  UseCodes("jd\tJohn\n");
  IPTCRec rec;
  rec.caption = "by \\jd\\";
  rec.supplementalCategory3 = "\\jd\\";
  rec.ratingText = "\\jd\\";
  rec.urgency = "\\jd\\";  // not a variable text
  EXPECT_TRUE(CodeReplacement::ReplaceCodesInIPTCRecord(&rec));
  EXPECT_EQ(rec.caption, "by John");
  EXPECT_EQ(rec.supplementalCategory3, "John");
  EXPECT_EQ(rec.ratingText, "John");
  EXPECT_EQ(rec.urgency, "\\jd\\");
  // The first pass left nothing to replace, so the second reports no change.
  EXPECT_FALSE(CodeReplacement::ReplaceCodesInIPTCRecord(&rec));
  EXPECT_FALSE(CodeReplacement::ReplaceCodesInIPTCRecord(nullptr));
}

TEST_F(CodeReplacementTest, TransferCopiesTheThreeKeys) {
  sktest::UseVariablesEngine();
  sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
  std::unique_ptr<CPreferences> from(CPreferences::CreateXMLPreferences());
  std::unique_ptr<CPreferences> to(CPreferences::CreateXMLPreferences());
  from->SetString("CodeReplacementsPath", "/old.txt");
  PreferencesTransferFn transfer = FindSettingsTransfer("CodeReplacementSettings");
  ASSERT_TRUE(transfer);
  // The lookup by name and the settings table must lead to the same function.
  EXPECT_EQ(transfer, CodeReplacementSettingsTable().transfer);
  transfer(from.get(), to.get());
  std::vector<std::string> paths;
  // A list that was never stored is not created in the target, whereas the missing delimiter is
  // written as its default 92, the character code of the backslash.
  EXPECT_FALSE(to->GetStringArray("CodeReplacementsPaths", paths));
  EXPECT_EQ(to->GetInt("CodeReplacementsDelimiter", 0), 92);
  // The old single path is set in the source but does not arrive in the target.
  EXPECT_EQ(to->GetString("CodeReplacementsPath", ""), "");
  from->SetStringArray("CodeReplacementsPaths", {"/a.txt"});
  from->SetString("CodeReplacementsDefault", "D");
  transfer(from.get(), to.get());
  ASSERT_TRUE(to->GetStringArray("CodeReplacementsPaths", paths));
  EXPECT_EQ(paths, std::vector<std::string>{"/a.txt"});
  EXPECT_EQ(to->GetString("CodeReplacementsDefault", ""), "D");
}

// The table names the four keys with their kinds and defaults; the earlier
// versions' single file is read (when no list is stored), never written or copied.
TEST_F(CodeReplacementTest, TheTableHoldsTheFourKeysAndTheSingleFileIsOnlyRead) {
  // Only the row of the single path ends in false, the key that saving leaves alone further down.
  feature_settings_test::ExpectRows(CodeReplacementSettingsTable(),
                                    {{"CodeReplacementsPaths", SettingKind::StringList, "(list)", true},
                                     {"CodeReplacementsPath", SettingKind::String, "", false},
                                     {"CodeReplacementsDelimiter", SettingKind::Int, "92", true},
                                     {"CodeReplacementsDefault", SettingKind::String, "", true}});
  std::unique_ptr<CPreferences> p(CPreferences::CreateXMLPreferences());
  p->SetString("CodeReplacementsPath", "/old.txt");
  p->SetInt("CodeReplacementsDelimiter", 35);
  CodeReplacementSettings stored = LoadCodeReplacementSettings(p.get());
  // The flag separates a list that was never stored from one stored empty; it decides whether the
  // single path counts.
  EXPECT_FALSE(stored.pathsStored);
  EXPECT_EQ(stored.path, "/old.txt");
  EXPECT_EQ(stored.delimiter, 35);
  // A null store gives the defaults instead of failing.
  EXPECT_EQ(LoadCodeReplacementSettings(nullptr).delimiter, 92);
  stored.paths = {"/a.txt", "/b.txt"};
  stored.path = "/not written.txt";
  std::unique_ptr<CPreferences> saved(CPreferences::CreateXMLPreferences());
  SaveCodeReplacementSettings(saved.get(), stored);
  // The key was never written, so the read returns the fallback passed to it.
  EXPECT_EQ(saved->GetString("CodeReplacementsPath", "unwritten"), "unwritten");
  const CodeReplacementSettings back = LoadCodeReplacementSettings(saved.get());
  EXPECT_TRUE(back.pathsStored);
  EXPECT_EQ(back.paths, (std::vector<std::string>{"/a.txt", "/b.txt"}));
  EXPECT_EQ(back.delimiter, 35);
}

TEST_F(CodeReplacementTest, SktoolExpandUsesTheCodeFile) {
  const std::string path = WriteCodes("tool.txt", "jd\tJohn\n");
  // One text covers three rules: the code is replaced, "{{x}}" loses one pair of braces, and the
  // unknown "{nosuch}" stays as typed.
  sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "expand", "by \\jd\\ {{x}} {nosuch}", "--code-file", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "by John {x} {nosuch}\n");
  r = sktest::Run({sktest::SktoolPath(), "expand", "x", "--code-file", sktest::TempRoot() + "/none.txt"});
  // An unreadable code file is an error with a message on the error stream, unlike a missing file
  // in the preferences list, which is passed over.
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("cannot read code file"), std::string::npos);
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "expand"}).exitCode, 0);
}

}  // namespace
