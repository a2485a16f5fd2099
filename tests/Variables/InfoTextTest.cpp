// The info text: the default template, its expansion for a photo, snapshots applied
// to the preference and the copy between preference stores.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Foundation/XMLDocument.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Metadata/IPTCRec.h"
#include "PrefsTestSupport.h"
#include "ProgramServiceOverride.h"
#include "Settings/CPreferences.h"
#include "FeatureSettingsTableSupport.h"
#include "Settings/SettingsTransferSteps.h"
#include "Variables/ExpandVariables.h"
#include "Variables/InfoText.h"
#include "VariablesEngineSupport.h"

namespace {

class InfoTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The template is a preference: no case may see another's.
    sktest::StartWithoutPreferences();
    // Paired with KIVTerminate in TearDown, so each case starts and ends the library for itself.
    ASSERT_EQ(KIVInit(), kKIVOK);
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    // The record is filled by hand, and the cases expect the model and ISO value set here in their
    // texts.
    info_.SetPath("/photos/_DSC1234.JPG");
    info_.cameraModel = "NIKON D70";
    info_.camera.isoSpeed = 200;
  }
  void TearDown() override { KIVTerminate(); }

  std::string Expand(bool* changed = nullptr) {
    std::string text;
    // The return value says whether a variable was expanded; the text is filled in either case.
    const bool result = InfoText::ExpandInfoText(nullptr, &info_, &record_, text);
    if (changed) *changed = result;
    return text;
  }

  KIVLocalImageInfoRec info_;
  IPTCRec record_;
};

TEST_F(InfoTextTest, DefaultTemplateHas21CRLFLinesAndExpands) {
  const std::string t = InfoText::kDefaultInfoTemplate;
  // Size and line count pin the built-in template, so any edit to it has to be made here as well.
  EXPECT_EQ(t.size(), 369u);
  size_t lines = 0;
  // The step of 2 moves past the pair just found; otherwise the same one would be found forever.
  for (size_t p = 0; (p = t.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
  EXPECT_EQ(lines, 21u);
  EXPECT_EQ(t.substr(t.size() - 2), "\r\n");

  bool changed = false;
  const std::string text = Expand(&changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // A reverse search limited to position 0 tests whether the text starts with "Date: ".
  EXPECT_EQ(text.rfind("Date: ", 0), 0u);
  // The line breaks on both sides make sure the whole line matches, not a part of a longer one.
  EXPECT_NE(text.find("\nModel: NIKON D70\n"), std::string::npos);
  EXPECT_NE(text.find("\nISO: 200\n"), std::string::npos);
  // No brace left means that the engine knew every code in the template, also those for which this
  // record has no value.
  EXPECT_EQ(text.find('{'), std::string::npos);
}

TEST_F(InfoTextTest, ExpandsTheStoredTemplateAndNormalisesLineEnds) {
  struct Case {
    const char* stored;
    bool changed;
    const char* expected;
  };
  // CRLF and a lone CR both become LF. That alone does not count as a change, so the third row
  // expects false, while the second is true for "{MODL}" although "{nosuch}" stays.
  const Case cases[] = {
      {"Model: {modl}\r\nISO: {iso}\r\n", true, "Model: NIKON D70\nISO: 200\n"},
      {"{MODL}\r{nosuch}", true, "NIKON D70\n{nosuch}"},
      {"plain\r\ntext\rhere", false, "plain\ntext\nhere"},
      {"", false, ""},
  };
  CPreferences* prefs = CPreferences::GetPreferences();
  for (const Case& c : cases) {
    prefs->SetString("InfoVariableString", c.stored);
    // The flag starts as the opposite of the expected value, so one left untouched fails the
    // check.
    bool changed = !c.changed;
    EXPECT_EQ(Expand(&changed), c.expected) << c.stored;
    EXPECT_EQ(changed, c.changed) << c.stored;
  }
}

TEST_F(InfoTextTest, SnapshotReplacesTheTemplateOnlyWhenItIsOne) {
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetString("InfoVariableString", "kept");

  XMLDocument other;
  ASSERT_TRUE(other.LoadFromString("<OtherSettings><InfoVariableText>x</InfoVariableText></OtherSettings>"));
  // The root element decides: a matching child under another root is refused and the stored
  // template stays.
  EXPECT_FALSE(InfoText::ApplySnapshotToPreferences(other));
  EXPECT_EQ(InfoText::GetInfoTemplate(), "kept");

  XMLDocument snap;
  ASSERT_TRUE(snap.LoadFromString("<InfoVariableSettings><InfoVariableText>ISO {iso}\nM {modl}</InfoVariableText>"
                                  "</InfoVariableSettings>"));
  EXPECT_TRUE(InfoText::ApplySnapshotToPreferences(snap));
  EXPECT_EQ(InfoText::GetInfoTemplate(), "ISO {iso}\nM {modl}");
  EXPECT_EQ(Expand(), "ISO 200\nM NIKON D70");

  XMLDocument empty;
  ASSERT_TRUE(empty.LoadFromString("<InfoVariableSettings/>"));
  // The right root without a text is still a snapshot, and it empties the template instead of
  // keeping the old one.
  EXPECT_TRUE(InfoText::ApplySnapshotToPreferences(empty));
  EXPECT_EQ(InfoText::GetInfoTemplate(), "");
}

TEST_F(InfoTextTest, TransferCopiesTheTemplateOrTheDefault) {
  PreferencesTransferFn transfer = FindSettingsTransfer("InfoTextSettings");
  // The assertion stops the case before an empty function could be called.
  ASSERT_TRUE(transfer);
  std::unique_ptr<CPreferences> from(CPreferences::CreateXMLPreferences());
  std::unique_ptr<CPreferences> to(CPreferences::CreateXMLPreferences());
  // The old value in the target shows that the transfer writes the default over it when the source
  // has no template, rather than skipping the key.
  to->SetString("InfoVariableString", "old");
  transfer(from.get(), to.get());
  EXPECT_EQ(to->GetString("InfoVariableString", ""), InfoText::kDefaultInfoTemplate);
  from->SetString("InfoVariableString", "{iso}");
  transfer(from.get(), to.get());
  EXPECT_EQ(to->GetString("InfoVariableString", ""), "{iso}");
  // The dialog's OK stores the text as it is.
  InfoText::StoreInfoTemplate(to.get(), "Model: {modl}\r\n");
  EXPECT_EQ(to->GetString("InfoVariableString", ""), "Model: {modl}\r\n");
  InfoText::StoreInfoTemplate(CPreferences::GetPreferences(), "");
  // A stored empty text stays empty; the default stands in only when the key is absent.
  EXPECT_EQ(InfoText::GetInfoTemplate(), "");
  // The row is the key, kind and default the template had before it was a table.
  feature_settings_test::ExpectRows(InfoText::InfoTextSettingsTable(),
                                    {{"InfoVariableString", SettingKind::String, InfoText::kDefaultInfoTemplate, true}});
}

}  // namespace
