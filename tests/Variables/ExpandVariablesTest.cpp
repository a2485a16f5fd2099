// The engine: token scanning, passes and iterations, modifiers, file-name mode,
// unknown codes, IPTC record sweeps and the template checks.
#include <gtest/gtest.h>

#include <string>

#include "Metadata/IPTCRec.h"
#include "ProgramServiceOverride.h"
#include "TestSupport.h"
#include "Variables/CSequence.h"
#include "Variables/CodeReplacement.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "VariablesTestHandlers.h"

namespace {

// The token length includes both braces and any spaces inside: "{ seqn : UC }" is 13.
struct ScanCase {
  const char* text;
  bool found;
  const char* code;
  const char* modifier;
  size_t tokenLength;
};

TEST(ExpandVariablesTest, ScannerFindsCodesAndModifiers) {
  // The first ':' or ';' ends the code and the rest is modifier, so "{a:b;c}" gives "b;c". A
  // doubled brace is an escape and is skipped as a pair, which is why the third brace of
  // "{{{seqn}" opens a token. A '}' directly after the opening brace counts as part of the code,
  // so "{}" is no token and "{}}" has the code "}".
  const ScanCase cases[] = {
      {"{seqn}", true, "seqn", "", 6},
      {"x{ seqn : UC }y", true, "seqn", "UC", 13},
      {"{a:b;c}", true, "a", "b;c", 7},
      {"{a;b}", true, "a", "b", 5},
      {"{city:0,4UC}", true, "city", "0,4UC", 12},
      {"{{seqn}}", false, "", "", 0},
      {"{seqn", false, "", "", 0},
      {"abc{", false, "", "", 0},
      {"{}", false, "", "", 0},
      {"{}}", true, "}", "", 3},
      {"{{{seqn}", true, "seqn", "", 6},
      {"{a{b}", true, "a{b", "", 5},
      {"", false, "", "", 0},
  };
  for (const ScanCase& c : cases) {
    size_t offset = 0, length = 0;
    std::string code, modifier;
    const bool found = FindNextVariable(offset, c.text, length, code, modifier);
    EXPECT_EQ(found, c.found) << c.text;
    // Without a token the outputs have no meaning and are not compared.
    if (!found || !c.found) continue;
    EXPECT_EQ(code, c.code) << c.text;
    EXPECT_EQ(modifier, c.modifier) << c.text;
    EXPECT_EQ(length, c.tokenLength) << c.text;
  }
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    vartest::InstallTestHandlers();
    // Number 7 at width 3 makes "007" the expected text in the cases below.
    CSequence::SetSequence(&seq, "", 7, 3);
  }
  std::string Expand(const std::string& in, IPTCRec* record = nullptr, bool fileNameMode = false) {
    std::string text = in;
    // The fixture's own sequence is passed because null would use the global one. The two true
    // flags make each call that uses a number advance it afterwards.
    ExpandVariablesForImage(nullptr, &seq, nullptr, record, true, true, false, false, nullptr, fileNameMode, text);
    return text;
  }
  void LoadCodes(const std::string& lines) {
    const std::string path = sktest::MakeTempDir("codes") + "/codes.txt";
    sktest::WriteFile(path, lines);
    CodeReplacement::Clear();
    CodeReplacement::LoadCodeFile(path);
  }
  CSequence seq;
};

TEST_F(EngineTest, ExpandsEscapesAndLeavesUnknownCodes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"{seqn}_x", "007_x"},
      {"{{seqn}}", "{seqn}"},
      {"{{{seqn}", "{007"},
      {"{seqn", "{seqn"},
      {"abc{", "abc{"},
      {"{}", "{}"},
      {"{nosuch:UC}", "{nosuch:UC}"},
      {"{ }", "{ }"},
      {"{SEQN} {Auto}", "007 007"},
      {"{seqn:-2}", "07"},
      {"a{tab}b", "a\tb"},
  };
  for (const Case& c : cases) {
    // The call before may have advanced the number, so it goes back to 7 for each row. Within one
    // text the number stays the same: "{SEQN} {Auto}" gives 007 twice.
    CSequence::SetNumber(&seq, 7);
    EXPECT_EQ(Expand(c.in), c.out) << c.in;
  }
}

TEST_F(EngineTest, ModifiersCutAndRecase) {
  IPTCRec rec;
  rec.city = "Lakeside";
  const struct {
    const char* modifier;
    const char* out;
  } cases[] = {{"0,4", "Lake"}, {"-4", "side"}, {"4", "side"}, {"0,-4", "Lake"}, {"8", ""},
               {"0,0", ""},     {"0,4UC", "LAKE"}, {"lc", "lakeside"}, {"", "Lakeside"}};
  // The modifier is a start and an optional length. A negative start counts from the end, so "-4"
  // is "side"; a negative length leaves that many off the end, so "0,-4" is "Lake". A start at the
  // text's end gives an empty value, not an error.
  for (const auto& c : cases)
    EXPECT_EQ(Expand(std::string("{city:") + c.modifier + "}", &rec), c.out) << c.modifier;
  // The literal is split because "b" and "e" are hex digits and would be read as part of the
  // escape. The first letter takes two bytes, so a cut by bytes would return that letter alone.
  rec.city = "\xC3\x9C" "ber";  // characters, not bytes
  EXPECT_EQ(Expand("{city:0,2}", &rec), "\xC3\x9C" "b");
}

TEST_F(EngineTest, IPTCCodesNeedARecord) {
  // Without a record the code counts as unknown and stays; with a blank record it is known and its
  // value is empty.
  EXPECT_EQ(Expand("{city}"), "{city}");
  IPTCRec rec;
  EXPECT_EQ(Expand("[{city}]", &rec), "[]");
  // With IPTC values asked for and no record, a blank one stands in.
  std::string text = "[{city}]";
  EXPECT_TRUE(ExpandVariablesInString(&seq, nullptr, nullptr, nullptr, text, true, false, false));
  EXPECT_EQ(text, "[]");
}

TEST_F(EngineTest, ValuesExpandInLaterIterationsUpToTen) {
  // A code file may define names in braces, and their values are expanded again in the next
  // iteration: "{town}" becomes "{city}" and then "Oslo".
  LoadCodes("{loop}\t{loop}+\n{town}\t{city}\njd\tJohn Doe\n");
  IPTCRec rec;
  rec.city = "Oslo";
  EXPECT_EQ(Expand("{town}", &rec), "Oslo");
  // The value contains its own code, so each iteration adds one "+". The limit of ten ends it with
  // ten of them and the code left in the text.
  EXPECT_EQ(Expand("{loop}"), "{loop}++++++++++");
  EXPECT_EQ(Expand("by \\jd\\ {seqn}"), "by John Doe 007");
  // "{{" inside a value is unescaped once at the end.
  rec.headline = "{{x}}";
  EXPECT_EQ(Expand("{headline}", &rec), "{x}");
}

TEST_F(EngineTest, FileNameModeKeepsPathSlashesOnly) {
  IPTCRec rec;
  rec.caption = "a/b:c";
  // A slash inside a value would make an extra folder level, so it is replaced along with the
  // colon.
  EXPECT_EQ(Expand("{caption}", &rec, true), "a-b-c");
  EXPECT_EQ(Expand("{dotname}", nullptr, true), "-hidden");
  // This code yields a path, and there the slashes have to survive.
  EXPECT_EQ(Expand("{folderpath}", nullptr, true), "/photos/card");
  EXPECT_EQ(Expand("{caption}", &rec, false), "a/b:c");
}

TEST_F(EngineTest, SequenceAdvancesOnlyWhenUsed) {
  std::string text = "{seqn}";
  EXPECT_TRUE(ExpandVariablesForImage(nullptr, &seq, nullptr, nullptr, true, true, false, false, nullptr, false, text));
  // One use moves the number from 7 to 8; the plain text and the escaped code below use none and
  // leave it at 8.
  EXPECT_EQ(seq.number, 8u);
  text = "plain";
  EXPECT_FALSE(ExpandVariablesForImage(nullptr, &seq, nullptr, nullptr, true, true, false, false, nullptr, false, text));
  EXPECT_EQ(seq.number, 8u);
  text = "{{seqn}}";
  ExpandVariablesForImage(nullptr, &seq, nullptr, nullptr, true, true, false, false, nullptr, false, text);
  EXPECT_EQ(seq.number, 8u);
  // Not advancing: the flag is settled, the number stays.
  text = "{seqn}";
  ExpandVariablesForImage(nullptr, &seq, nullptr, nullptr, false, false, false, false, nullptr, false, text);
  EXPECT_EQ(seq.number, 8u);
  EXPECT_FALSE(seq.used);
  // A group of texts for one photo shares one number; the caller settles.
  CSequence::ClearUsed(&seq);
  std::string name = "{seqn}", folder = "f{seqn}";
  // With true and then false, the call neither advances the number nor clears the used flag. Both
  // texts therefore read 8, and the single AdvanceIfUsed afterwards moves to 9.
  ExpandVariablesForImage(nullptr, &seq, nullptr, nullptr, true, false, false, false, nullptr, false, name);
  ExpandVariablesForImage(nullptr, &seq, nullptr, nullptr, true, false, false, false, nullptr, false, folder);
  EXPECT_EQ(name, "008");
  EXPECT_EQ(folder, "f008");
  EXPECT_TRUE(CSequence::AdvanceIfUsed(&seq, true));
  EXPECT_EQ(seq.number, 9u);
}

TEST_F(EngineTest, RecordSweepsFillReferencesBetweenFields) {
  IPTCRec rec;
  rec.caption = "{seqn} {headline}";
  rec.headline = "Final {seqn}";
  rec.locationCreated.city = "{seqn}";
  rec.ratingText = "{nosuch}";
  // The caption refers to the headline, which holds a code itself, so one sweep over the fields is
  // not enough in every order. All fields of the record share the number 7.
  EXPECT_TRUE(ExpandVariablesInIPTCRecord(nullptr, &seq, nullptr, &rec));
  EXPECT_EQ(rec.headline, "Final 007");
  EXPECT_EQ(rec.caption, "007 Final 007");
  EXPECT_EQ(rec.locationCreated.city, "007");
  EXPECT_EQ(rec.ratingText, "{nosuch}");
  // A null record reports no change.
  EXPECT_FALSE(ExpandVariablesInIPTCRecord(nullptr, &seq, nullptr, nullptr));
}

TEST_F(EngineTest, StationeryPadIsAppliedThenExpanded) {
  IPTCRec pad;
  pad.headline = "Game {seqn}";
  // The flags are indexed by position in the field table, not by data set number.
  pad.applyFlags[19] = true;  // 2:105 Headline in the field table
  IPTCRec rec;
  ApplyIPTCStationeryPad(nullptr, &pad, &rec, nullptr, &seq, 1, 1, 1);
  EXPECT_EQ(rec.headline, "Game 007");
  // Applying the pad uses one number for the record.
  EXPECT_EQ(seq.number, 8u);
}

TEST(TemplateChecksTest, SequencePerPhotoAndFolderNameCodes) {
  // These cases have no fixture, so the engine is set up here.
  sktest::UseVariablesEngine();
  sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
  const struct {
    const char* text;
    bool sequence;
  } seqCases[] = {{"{SEQN:2}", true}, {"{autoseq}", true}, {"{Sequence}", true},
                  {"{{seqn}}", false}, {"seqn", false},    {"{jobname}", false}, {"", false}};
  // Aliases match in any letter case and with a modifier, while an escaped code or the bare word
  // does not count.
  for (const auto& c : seqCases) EXPECT_EQ(HasSequenceVariable(c.text), c.sequence) << c.text;

  // The job name is the same for all photos, so it does not make a text differ from photo to
  // photo.
  EXPECT_FALSE(HasPerPhotoVariable("{jobname}"));
  EXPECT_TRUE(HasPerPhotoVariable("x_{FileNameBase}"));
  EXPECT_TRUE(HasPerPhotoVariable("{h24:1}"));

  std::string code;
  EXPECT_TRUE(FindVariableNotAllowedInFolderName("{city}/{FileName:UC}", code));
  // The code comes back as typed but without its modifier, ready to be shown to the user.
  EXPECT_EQ(code, "FileName");
  EXPECT_FALSE(FindVariableNotAllowedInFolderName("{city}/{year4}", code));
}

TEST(TemplateChecksTest, TransformTouchesOnlyLiteralPieces) {
  std::string text = "a:b{city:UC}c\x01{{a}}\\d";
  // Only text outside the codes changes: the colon after "a" and the control character become '-',
  // and the backslash becomes a folder slash. The colon in "{city:UC}" is syntax, and replacing it
  // would break the modifier.
  SanitizeFileNameTemplate(text, '-');
  EXPECT_EQ(text, "a-b{city:UC}c-{{a}}/d");
  // A brace that never closes is plain text and stays.
  std::string plain = "x:{";
  SanitizeFileNameTemplate(plain, '-');
  EXPECT_EQ(plain, "x-{");
}

TEST(TemplateChecksTest, IsVariableTextDataSet) {
  // The high byte is the IPTC record and the low byte the data set, so 0x278 is 2:120. In the list
  // below, 0x20A is 2:10, the urgency, which code replacement leaves alone too.
  for (IPTCFieldID id : {0x205, 0x214, 0x278, 0x8001, 0x8015, 0x8017, 0x802A})
    EXPECT_TRUE(IsVariableTextDataSet(id)) << std::hex << id;
  for (IPTCFieldID id : {0x237, 0x23C, 0x20A, 0x8016, 0x8018, 0x801B, 0x8029, 0x802B})
    EXPECT_FALSE(IsVariableTextDataSet(id)) << std::hex << id;
}

TEST(TemplateChecksTest, NumberFormatAndFileWithoutPhoto) {
  std::string text;
  // The flag turns the zero padding on; without it the width 5 has no effect.
  FormatVariableNumber(42, text, true, 5);
  EXPECT_EQ(text, "00042");
  FormatVariableNumber(42, text, false, 5);
  EXPECT_EQ(text, "42");
  text = "{seqn}";
  // When the photo is missing the call fails as a whole, and even a code that needs no photo data
  // stays unexpanded.
  EXPECT_FALSE(ExpandVariablesForFile(nullptr, sktest::TempRoot() + "/missing.jpg", text));
  EXPECT_EQ(text, "{seqn}");
}

}  // namespace
