// Label texts, news-agency custom fields and vocabulary values of a record.
#include <gtest/gtest.h>

#include "Foundation/ColorClasses.h"
#include "Metadata/IPTCLabels.h"
#include "Metadata/IPTCQWCustom.h"
#include "Metadata/IPTCVocabulary.h"

namespace {

std::string TestNames(int c) {
  static const char* const names[] = {"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Pink", "Grey"};
  return c >= 1 && c <= 8 ? names[c - 1] : "";
}

TEST(IPTCLabelsTest, NumbersFromTexts) {
  IPTCSetColorClassNameFunction(&TestNames);
  struct Case {
    const char* colorClass;
    const char* rating;
    const char* tag;
    int16_t cc, r, t;
  } cases[] = {
      {"Yellow", "5", "1", 3, 5, 1}, {"3", "0", "0", 3, 0, 0},  {"9", "6", "2", -1, -1, -1},
      {"", "10", "", -1, -1, -1},    {"yellow", "-1", "01", -1, -1, -1}, {"0", "", "1", 0, -1, 1},
  };
  for (const Case& c : cases) {
    IPTCRec rec;
    rec.colorClassText = c.colorClass;
    rec.ratingText = c.rating;
    rec.tagText = c.tag;
    int16_t cc = 7, r = 7, t = 7;
    IPTCGetColorClassRatingTag(&rec, &cc, &r, &t);
    EXPECT_EQ(cc, c.cc) << c.colorClass;
    EXPECT_EQ(r, c.r) << c.rating;
    EXPECT_EQ(t, c.t) << c.tag;
    int16_t one = 7;
    IPTCGetRatingNumber(&rec, &one);
    EXPECT_EQ(one, c.r);
  }
  int16_t cc = 7, r = 7, t = 7;
  IPTCGetColorClassRatingTag(nullptr, &cc, &r, &t);
  EXPECT_EQ(cc, -1);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(t, -1);
  EXPECT_EQ(IPTCColorClassFromName("Grey"), 8);
  EXPECT_EQ(IPTCColorClassFromName("grey"), -1);
  EXPECT_EQ(IPTCColorClassName(9), "");
  IPTCSetColorClassNameFunction(nullptr);
  EXPECT_EQ(IPTCColorClassName(1), "Winner");
}

// Labels other programs write name their own colour classes: each maps to the class
// of that name, else of that colour; a renamed class answers to its new name.
TEST(IPTCLabelsTest, ClassFromAnotherProgramsLabel) {
  const struct Case {
    const char* label;
    int byDefault, renamed;
  } cases[] = {
      {"Winner", 1, -1},  {"winner ALT", 2, 2}, {"Trash", 8, -1},   {"Red", 2, 1},       {"RED", 2, 1},
      {"yellow", 4, 3},   {"Green", 5, 4},      {"Blue", 7, 5},    {"purple", 1, 6},    {"Approved", 5, 5},
      {"Select", 2, 2},   {"Orange", 3, 3},     {"pink", -1, 7},   {"Verde", -1, -1},   {"", -1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(IPTCColorClassFromLabel(c.label), c.byDefault) << c.label;
  // The test's names rename every class but 2, which keeps its default label in another case.
  IPTCSetColorClassNameFunction([](int c) -> std::string {
    return c == 2 ? "Winner Alt" : TestNames(c);
  });
  for (const Case& c : cases) EXPECT_EQ(IPTCColorClassFromLabel(c.label), c.renamed) << c.label << " renamed";
  IPTCSetColorClassNameFunction(nullptr);
  // The colour the user paints a class decides where another program's label goes.
  const uint32_t red = GetColorClassColor(2), cyan = GetColorClassColor(6);
  SetColorClassColor(cyan, 2);
  SetColorClassColor(red, 6);
  EXPECT_EQ(IPTCColorClassFromLabel("Red"), 6);
  EXPECT_EQ(IPTCColorClassFromLabel("Winner alt"), 2);
  SetColorClassColor(red, 2);
  SetColorClassColor(cyan, 6);
  EXPECT_EQ(IPTCColorClassFromName("red"), -1) << "the record's own texts still match byte for byte";
}

TEST(IPTCLabelsTest, ChoiceForms) {
  IPTCRec rec;
  std::string text;
  int choice = -1;
  bool apply = true;
  IPTCGetTag(&rec, &text, &choice, &apply);
  EXPECT_EQ(choice, 0);
  EXPECT_FALSE(apply);
  int16_t tag = 0;
  IPTCGetTagNumber(&rec, &tag);
  EXPECT_EQ(tag, -1);

  rec.ratingText = "10";
  IPTCGetRating(&rec, &text, &choice, &apply);
  EXPECT_EQ(text, "10");
  EXPECT_EQ(choice, kRatingOtherChoice);
  rec.ratingText = "4";
  IPTCGetRating(&rec, &text, &choice, &apply);
  EXPECT_EQ(choice, 4);

  IPTCSetRating(&rec, "x", 7, true);
  EXPECT_EQ(rec.ratingText, "4");
  EXPECT_FALSE(rec.applyRating);
  IPTCSetRating(&rec, "{rating}", kRatingOtherChoice, true);
  EXPECT_EQ(rec.ratingText, "{rating}");
  EXPECT_TRUE(rec.applyRating);
  IPTCSetColorClass(&rec, "ignored", 5, false);
  EXPECT_EQ(rec.colorClassText, "5");
  EXPECT_FALSE(rec.applyColorClass);
  IPTCGetColorClass(&rec, &text, &choice, &apply);
  EXPECT_EQ(choice, 5);
  rec.colorClassText = "Winner";
  IPTCGetColorClass(&rec, &text, &choice, &apply);
  EXPECT_EQ(choice, kColorClassOtherChoice);
  IPTCSetTag(&rec, "", 1, true);
  EXPECT_EQ(rec.tagText, "1");
  EXPECT_TRUE(rec.applyTag);

  IPTCSetColorClassRatingTagNumbers(&rec, 2, 3, 0x101);
  EXPECT_EQ(rec.colorClassText, "2");
  EXPECT_EQ(rec.ratingText, "3");
  EXPECT_EQ(rec.tagText, "1");
  IPTCSetColorClassNumber(&rec, 8);
  IPTCSetRatingNumber(&rec, 0);
  IPTCSetTagNumber(&rec, 0);
  EXPECT_EQ(rec.colorClassText + rec.ratingText + rec.tagText, "800");
  IPTCSetColorClassRatingTagNumbers(nullptr, 1, 1, 1);
}

TEST(IPTCQWCustomTest, BuildAndSplit) {
  std::string entry;
  IPTCBuildQWCustomField(entry, "Topic", "Sports", "123");
  EXPECT_EQ(entry, "Topic|Sports|123");
  std::string p1, p2, p3;
  ASSERT_EQ(IPTCExtractQWCustomField(entry, p1, p2, p3), 0);
  EXPECT_EQ(p1 + "/" + p2 + "/" + p3, "Topic/Sports/123");

  IPTCBuildQWCustomField(entry, "F", "a|b", "7");
  ASSERT_EQ(IPTCExtractQWCustomField(entry, p1, p2, p3), 0);
  EXPECT_EQ(p1 + "/" + p2 + "/" + p3, "F/a|b/7");

  ASSERT_EQ(IPTCExtractQWCustomField("one|two", p1, p2, p3), 0);
  EXPECT_EQ(p1 + "/" + p2 + "/" + p3, "one/two/two");
  EXPECT_EQ(IPTCExtractQWCustomField("none", p1, p2, p3), 12294);
}

TEST(IPTCQWCustomTest, ListOperations) {
  IPTCQWCustomList list;
  IPTCAddQWCustomField(list, "A", "b", "1");
  IPTCAddQWCustomField(list, "A", "b", "1");
  IPTCAddQWCustomField(list, "C", "d", "2");
  EXPECT_EQ(IPTCGetQWCustomFieldCount(list), 2);
  std::string p1, p2, p3;
  EXPECT_EQ(IPTCGetNthQWCustomField(list, 0, p1, p2, p3), 12289);
  EXPECT_EQ(IPTCGetNthQWCustomField(list, 3, p1, p2, p3), 12289);
  ASSERT_EQ(IPTCGetNthQWCustomField(list, 2, p1, p2, p3), 0);
  EXPECT_EQ(p1, "C");
  IPTCDeleteQWCustomField(list, "X", "y", "z");
  EXPECT_EQ(list.size(), 2u);
  IPTCDeleteQWCustomField(list, "A", "b", "1");
  EXPECT_EQ(list, (IPTCQWCustomList{"C|d|2"}));

  EXPECT_FALSE(IPTCQWCustomDiffer({"x", "y"}, {"y", "x"}));
  EXPECT_FALSE(IPTCQWCustomDiffer({"x", "x"}, {"x", "y"}));
  EXPECT_TRUE(IPTCQWCustomDiffer({"x"}, {"x", "y"}));
  EXPECT_TRUE(IPTCQWCustomDiffer({"x", "z"}, {"x", "y"}));

  IPTCRec rec;
  rec.setQwCustomField(list);
  IPTCQWCustomList out;
  rec.getQwCustomField(out);
  EXPECT_EQ(out, list);
  IPTCClearQWCustom(list);
  EXPECT_TRUE(list.empty());
}

TEST(IPTCVocabularyTest, PlusAndSourceTypeURIs) {
  IPTCRec rec;
  EXPECT_EQ(IPTCGetModelReleaseStatusURI(&rec), "");
  IPTCSetModelReleaseStatusFromURI(&rec, "http://ns.useplus.org/ldf/vocab/MR-UMR");
  EXPECT_EQ(rec.modelReleaseStatus, 3u);
  IPTCSetModelReleaseStatusFromURI(&rec, "http://ns.useplus.org/ldf/vocab/mr-non");
  EXPECT_EQ(rec.modelReleaseStatus, 3u);
  EXPECT_EQ(IPTCGetModelReleaseStatusURI(&rec), "http://ns.useplus.org/ldf/vocab/MR-UMR");

  struct Case {
    uint32_t value;
    const char* minorAge;
  } ages[] = {{1, "AG-UNK"}, {2, "AG-U14"}, {4, "AG-A16"}, {5, "AG-A17"}, {13, "AG-A25"}};
  for (const Case& c : ages) {
    rec.minorModelAgeDisclosure = c.value;
    EXPECT_EQ(IPTCGetMinorModelAgeDisclosureURI(&rec), std::string("http://ns.useplus.org/ldf/vocab/") + c.minorAge);
    IPTCRec back;
    IPTCSetMinorModelAgeDisclosureFromURI(&back, IPTCGetMinorModelAgeDisclosureURI(&rec));
    EXPECT_EQ(back.minorModelAgeDisclosure, c.value);
  }
  rec.minorModelAgeDisclosure = 14;
  EXPECT_EQ(IPTCGetMinorModelAgeDisclosureURI(&rec), "");
  rec.propertyReleaseStatus = 4;
  EXPECT_EQ(IPTCGetPropertyReleaseStatusURI(&rec), "http://ns.useplus.org/ldf/vocab/PR-LPR");

  rec.digitalSourceType = 2;
  EXPECT_EQ(IPTCGetDigitalSourceTypeURI(&rec), "http://cv.iptc.org/newscodes/digitalsourcetype/negativeFilm");
  EXPECT_EQ(IPTCGetDigitalSourceTypeDescription(&rec), "Digitised from a negative on film");
  IPTCSetDigitalSourceTypeFromURI(&rec, "http://cv.iptc.org/newscodes/digitalsourcetype/softwareImage");
  EXPECT_EQ(rec.digitalSourceType, 5u);
  rec.digitalSourceType = 0;
  EXPECT_EQ(IPTCGetDigitalSourceTypeDescription(&rec), "");
}

TEST(IPTCVocabularyTest, CompositionTable) {
  const char* texts[16] = {"",
                           "Posed",
                           "Eye Contact",
                           "Headshot",
                           "Half Length",
                           "Full Length",
                           "Eye Contact;Posed",
                           "Headshot;Posed",
                           "Headshot;Eye Contact",
                           "Headshot;Eye Contact;Posed",
                           "Half Length;Posed",
                           "Half Length;Eye Contact",
                           "Half Length;Eye Contact;Posed",
                           "Full Length;Posed",
                           "Full Length;Eye Contact",
                           "Full Length;Eye Contact;Posed"};
  for (uint32_t v = 0; v < 16; ++v) {
    IPTCRec rec;
    rec.composition = v;
    EXPECT_EQ(IPTCGetCompositionText(&rec), texts[v]);
    IPTCRec back;
    back.composition = 99;
    IPTCSetCompositionFromText(&back, texts[v]);
    EXPECT_EQ(back.composition, v);
    uint32_t f, p, e;
    IPTCGetCompositionParts(&rec, &f, &p, &e);
    bool changed = false;
    IPTCRec parts;
    IPTCSetCompositionParts(&parts, f, p, e, &changed);
    EXPECT_EQ(parts.composition, v);
    EXPECT_EQ(changed, v != 0);
  }
  IPTCRec rec;
  IPTCSetCompositionFromText(&rec, "Eye contact, posed headshot");
  EXPECT_EQ(rec.composition, 9u);
  IPTCSetCompositionFromText(&rec, "EXPOSED");
  EXPECT_EQ(rec.composition, 1u);
  bool changed = false;
  IPTCSetCompositionParts(&rec, 4, 0, 0, &changed);
  IPTCSetCompositionParts(&rec, 1, 2, 0, &changed);
  EXPECT_EQ(rec.composition, 1u);
  EXPECT_FALSE(changed);
  rec.composition = 16;
  uint32_t f = 9, p = 9, e = 9;
  IPTCGetCompositionParts(&rec, &f, &p, &e);
  EXPECT_EQ(f + p + e, 0u);
}

TEST(IPTCVocabularyTest, RankAndSetters) {
  IPTCRec rec;
  IPTCSetImageRankFromText(&rec, "2");
  EXPECT_EQ(IPTCGetImageRankText(&rec), "2");
  IPTCSetImageRankFromText(&rec, "4");
  EXPECT_EQ(rec.imageRank, 0u);
  EXPECT_EQ(IPTCGetImageRankText(&rec), "");
  IPTCSetImageRankChoice(&rec, 3);
  EXPECT_EQ(rec.imageRank, 3u);
  IPTCSetImageRankChoice(&rec, -1);
  EXPECT_EQ(rec.imageRank, 0u);

  bool changed = false;
  IPTCSetMinorModelAgeDisclosure(&rec, 0, &changed);
  EXPECT_FALSE(changed);
  IPTCSetModelReleaseStatus(&rec, 9, &changed);  // stored as given
  EXPECT_TRUE(changed);
  EXPECT_EQ(rec.modelReleaseStatus, 9u);
  IPTCSetModelReleaseStatus(&rec, 9, &changed);
  EXPECT_TRUE(changed);  // never lowered
  changed = false;
  IPTCSetPropertyReleaseStatus(&rec, 1, &changed);
  IPTCSetDigitalSourceType(&rec, 1, nullptr);
  IPTCSetImageRank(&rec, 1, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(rec.propertyReleaseStatus + rec.digitalSourceType + rec.imageRank, 3u);
}

}  // namespace
