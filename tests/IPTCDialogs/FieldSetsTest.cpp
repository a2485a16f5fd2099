// The field sets of Clear, Find and Find & Replace: their defaults, exact members in
// byte order, the Stationery-only apply boxes, and loading and saving with the
// preference groups, where a set the user emptied stays empty.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldLists.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "PrefsTestSupport.h"
#include "ProgramServiceOverride.h"
#include "Settings/CPreferences.h"

namespace {

using Strings = std::vector<std::string>;

Strings StoredFieldSets(const std::string& key) {
  Strings values;
  if (!CPreferences::GetPreferences()->GetStringArray(key, values)) return {"<missing>"};
  return values;
}

// The live sets and the store outlive a case: each starts as a first start does.
class FieldSets : public ::testing::Test {
 protected:
  void SetUp() override {
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    sktest::StartWithoutPreferences();
    CPreferences::GetPreferences();
  }
};

TEST(FieldLists, TheConstantListsHoldTheirIdentifiersInOrder) {
  EXPECT_EQ(IPTCFieldListCount(IPTCInfoClearFieldList), 69);
  EXPECT_EQ(IPTCFieldListCount(IPTCStationeryClearFieldList), 69);
  ASSERT_EQ(IPTCFieldListCount(IPTCFindFieldList), 56);
  EXPECT_STREQ(IPTCInfoClearFieldList[25], "Time and Date");
  EXPECT_STREQ(IPTCStationeryClearFieldList[25], "Date");
  EXPECT_STREQ(IPTCFindFieldList[0], "Description/Caption");
  EXPECT_STREQ(IPTCFindFieldList[14], "Rights Usage Terms");
  EXPECT_STREQ(IPTCFindFieldList[15], "Special Instructions");
  EXPECT_STREQ(IPTCFindFieldList[55], "Routing Exclusions");
  // The Find list is the Info list in its order without the choice fields.
  const std::set<std::string> choices = {"Urgency", "Color Class", "Rating", "Tag", "Time and Date",
                                         "Model Age Disclosure", "Model Release Status", "Property Release Status",
                                         "Digital Source Type", "Composition", "Image Rank", "Call for Image",
                                         "Exclusive Coverage"};
  Strings expected;
  for (int i = 0; *IPTCInfoClearFieldList[i]; ++i)
    if (!choices.count(IPTCInfoClearFieldList[i])) expected.push_back(IPTCInfoClearFieldList[i]);
  EXPECT_EQ(Strings(IPTCFindFieldList, IPTCFindFieldList + 56), expected);
}

TEST_F(FieldSets, AFreshStoreGivesTheDefaults) {
  IPTCDialogsInstall();
  sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
  CPreferences::GetPreferences();
  const size_t expected[] = {70, 70, 69, 56, 56};
  ASSERT_EQ(IPTCFieldSetKeys(), (Strings{"IPTCInfoClearFields", "IPTCStationeryClearFields",
                                         "IPTCStationeryClearApplyCheckboxes", "IPTCFindFields",
                                         "IPTCFindAndReplaceFields"}));
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(GetIPTCFieldSetMembers(IPTCFieldSetKeys()[i]).size(), expected[i]) << IPTCFieldSetKeys()[i];
  EXPECT_TRUE(IsIPTCClearField("AllUneditableFields", false));
  EXPECT_TRUE(IsIPTCClearField("Time and Date", false));
  EXPECT_FALSE(IsIPTCClearField("Date", false));
  EXPECT_TRUE(IsIPTCClearField("Date", true));
  EXPECT_TRUE(IsIPTCClearField("Color Class", false));
  EXPECT_FALSE(IsIPTCClearApplyCheckbox("AllUneditableFields", true));
  EXPECT_TRUE(IsIPTCClearApplyCheckbox("Headline", true));
  EXPECT_FALSE(IsIPTCClearApplyCheckbox("Headline", false));
  EXPECT_FALSE(IsIPTCFindField("Urgency"));
  EXPECT_TRUE(IsIPTCFindAndReplaceField("Keywords"));
  // The first start wrote them.
  EXPECT_EQ(StoredFieldSets("IPTCFindFields").size(), 56u);
}

TEST_F(FieldSets, MembersAreExactAndSavedInByteOrder) {
  // Every set starts empty, so a member seen is one this case added.
  for (bool stationery : {true, false}) {
    ClearIPTCClearFields(stationery);
    ClearIPTCClearApplyCheckboxes(stationery);
  }
  for (const char* id : {"Contact Address", "City", "Category", "City", "headline"}) AddIPTCClearField(id, true);
  EXPECT_TRUE(IsIPTCClearField("City", true));
  EXPECT_FALSE(IsIPTCClearField("Headline", true));
  EXPECT_FALSE(IsIPTCClearField("city", true));
  EXPECT_FALSE(IsIPTCClearField("City", false));
  // The apply boxes exist only for the Stationery Pad.
  AddIPTCClearApplyCheckbox("Headline", false);
  EXPECT_FALSE(IsIPTCClearApplyCheckbox("Headline", false));
  EXPECT_FALSE(IsIPTCClearApplyCheckbox("Headline", true));
  AddIPTCClearApplyCheckbox("Headline", true);
  EXPECT_TRUE(IsIPTCClearApplyCheckbox("Headline", true));
  EXPECT_FALSE(IsIPTCClearApplyCheckbox("Headline", false));
  ClearIPTCClearApplyCheckboxes(false);
  EXPECT_TRUE(IsIPTCClearApplyCheckbox("Headline", true));

  CPreferences* prefs = CPreferences::CreateXMLPreferences();
  SaveIPTCClearFields(prefs, true);
  SaveIPTCClearApplyCheckboxes(prefs, false);
  Strings values;
  ASSERT_TRUE(prefs->GetStringArray("IPTCStationeryClearFields", values));
  EXPECT_EQ(values, (Strings{"Category", "City", "Contact Address", "headline"}));
  EXPECT_FALSE(prefs->GetStringArray("IPTCStationeryClearApplyCheckboxes", values));
  CPreferences::DeletePreferences(prefs);
}

TEST_F(FieldSets, AnEmptiedSetStaysEmptyAcrossARestartAndAMissingKeyGivesTheDefaults) {
  IPTCDialogsInstall();
  sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
  CPreferences::GetPreferences();
  ClearIPTCClearFields(false);
  ClearIPTCFindFields();
  AddIPTCFindAndReplaceField("Zzz");
  CPreferences::TerminatePreferences();
  EXPECT_EQ(StoredFieldSets("IPTCInfoClearFields"), Strings{});
  EXPECT_EQ(StoredFieldSets("IPTCFindFields"), Strings{});
  EXPECT_EQ(StoredFieldSets("IPTCFindAndReplaceFields").size(), 57u);
  CPreferences::TerminatePreferences();

  AddIPTCClearField("Headline", false);  // a load replaces what the set held
  CPreferences::GetPreferences();
  EXPECT_TRUE(GetIPTCFieldSetMembers("IPTCInfoClearFields").empty());
  EXPECT_FALSE(IsIPTCClearField("AllUneditableFields", false));
  EXPECT_TRUE(GetIPTCFieldSetMembers("IPTCFindFields").empty());
  EXPECT_TRUE(IsIPTCFindAndReplaceField("Zzz"));
  EXPECT_EQ(GetIPTCFieldSetMembers("IPTCStationeryClearApplyCheckboxes").size(), 69u);
  EXPECT_EQ(GetIPTCFieldSetMembers("IPTCStationeryClearFields").size(), 70u);
}

TEST_F(FieldSets, CopyingAFindSetGoesThroughTheLiveSet) {
  CPreferences* source = CPreferences::CreateXMLPreferences();
  CPreferences* target = CPreferences::CreateXMLPreferences();
  source->SetStringArray("IPTCFindFields", {"Keywords", "City"});
  CopyIPTCFindFields(source, target);
  CopyIPTCFindAndReplaceFields(source, target);  // the source has none: the defaults
  Strings values;
  ASSERT_TRUE(target->GetStringArray("IPTCFindFields", values));
  EXPECT_EQ(values, (Strings{"City", "Keywords"}));
  EXPECT_TRUE(IsIPTCFindField("City"));
  ASSERT_TRUE(target->GetStringArray("IPTCFindAndReplaceFields", values));
  EXPECT_EQ(values.size(), 56u);
  CPreferences::DeletePreferences(source);
  CPreferences::DeletePreferences(target);
}

}  // namespace
