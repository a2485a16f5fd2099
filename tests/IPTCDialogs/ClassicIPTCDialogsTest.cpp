// The classic IPTC forms without a window: the country-code filter and list, the
// Tab cycle, the form IPTC Info opens in, Clear by the classic tables, the Clear
// IPTC Fields chooser's boxes and OK, and the encoding conversion's button and
// report; the encoding table's labels and python3's codecs as the peer of the Mac
// tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "IPTCDialogs/CIPTCHeadlessDialog.h"
#include "IPTCDialogs/ClassicClearIPTCFieldsDialog.h"
#include "IPTCDialogs/ClassicIPTCDialogs.h"
#include "IPTCDialogs/IPTCEncodingConversion.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCEncodings.h"
#include "Metadata/XMPNamespaces.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/SettingsStore.h"
#include "TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

// The filter raises letters to upper case silently, but beeps for each text from which it drops
// something: a digit, a hyphen, a letter outside A to Z, or whatever follows the third letter. So
// us passes without a beep and fran becomes FRA with one.
TEST(ClassicCountryCode, KeepsThreeUpperCaseLettersAndBeepsForWhatItDrops) {
  struct Case {
    const char* typed;
    const char* kept;
    bool beep;
  } const cases[] = {
      {"us", "US", false}, {"u1s", "US", true}, {"fran", "FRA", true}, {"USA", "USA", false},
      {"", "", false},     {"é", "", true},     {"a-b", "AB", true},  {"xyzw", "XYZ", true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so the case fails if the filter leaves the
    // flag unwritten, for false as much as for true.
    bool beep = !c.beep;
    EXPECT_EQ(FilterCountryCodeText(c.typed, &beep), c.kept) << c.typed;
    EXPECT_EQ(beep, c.beep) << c.typed;
  }
  const std::vector<std::string>& codes = ClassicIPTCCountryCodes();
  ASSERT_EQ(codes.size(), 259u);
  EXPECT_EQ(codes.front(), "ABW");
  EXPECT_EQ(codes.back(), "ZWE");
  // The list is not strictly sorted: SGS comes before SGP.
  EXPECT_LT(std::find(codes.begin(), codes.end(), "SGS"), std::find(codes.begin(), codes.end(), "SGP"));
}

// Gives the neighbour of a field in a tab order, wrapping at the ends, or an empty string if the
// field is not in it.
std::string Next(const std::vector<std::string>& order, const std::string& from, bool backwards) {
  auto it = std::find(order.begin(), order.end(), from);
  if (it == order.end()) return "";
  const size_t i = static_cast<size_t>(it - order.begin());
  // Going back adds size - 1 instead of subtracting 1, which keeps the unsigned index from running
  // below zero. With 21 fields, backward from index 0 gives (0 + 20) % 21 = 20, the last field.
  return order[(i + (backwards ? order.size() - 1 : 1)) % order.size()];
}

TEST(ClassicTabCycle, RunsThroughTheFixedOrderAndLeavesMilitaryGapsOut) {
  struct Case {
    bool military;
    const char* from;
    bool backwards;
    const char* to;
  } const cases[] = {
      {false, "m_sourceEdit", false, "m_captionEdit"},
      {false, "m_captionEdit", true, "m_sourceEdit"},
      {false, "m_transmissionReferenceEdit", false, "m_copyrightEdit"},
      {false, "m_countryEdit", false, kClassicCountryCodeID},
      {false, kClassicCountryCodeID, false, "m_objectNameEdit"},
      {false, "m_keywordsEdit", false, "m_editStatusEdit"},
      {true, "m_transmissionReferenceEdit", false, "m_cityEdit"},
      {true, "m_keywordsEdit", false, "m_photographerEdit"},
      {true, "m_cityEdit", true, "m_transmissionReferenceEdit"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Next(ClassicIPTCTabOrder(c.military), c.from, c.backwards), c.to) << c.from << " " << c.military;
  // The military order has two stops fewer, 19 instead of 21, and no empty places in between.
  EXPECT_EQ(ClassicIPTCTabOrder(false).size(), 21u);
  EXPECT_EQ(ClassicIPTCTabOrder(true).size(), 19u);
}

TEST(IPTCInfoFormChoice, MilitaryComesFirstThenNewsAgencyThenClassic) {
  using F = IPTCInfoForm;
  struct Case {
    bool military, newsAgency, classic;
    F form;
  } const cases[] = {
      {true, true, true, F::kMilitary},      {true, false, false, F::kMilitary}, {false, true, true, F::kNewsAgency},
      {false, false, true, F::kClassic},     {false, false, false, F::kCurrent},
  };
  // The cases with several switches on show the priority: all three give the military form, and
  // news agency with classic gives the news agency form. With none set the current form is used.
  for (const Case& c : cases)
    EXPECT_EQ(ChooseIPTCInfoForm(c.military, c.newsAgency, c.classic), c.form)
        << c.military << c.newsAgency << c.classic;
  // The three forms return three different position names, so none of them shares its entry with
  // another.
  EXPECT_EQ(CIPTCClassicInfo(SettingsStore::Current()).GetPositionName(), "IPTCClassicInfo");
  EXPECT_EQ(CIPTCInfoMil(SettingsStore::Current()).GetPositionName(), "IPTCInfoMil");
  EXPECT_EQ(CIPTCInfo(SettingsStore::Current()).GetPositionName(), "IPTCInfo");
}

class ClassicTables : public ::testing::Test, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    // The directory has to be in the environment before GetPreferences is called, so that the
    // preferences are created in a fresh folder and not in the user's own.
    setenv("XDG_CONFIG_HOME", sktest::MakeTempDir("classicprefs").c_str(), 1);
    CPreferences::GetPreferences();
    // These settings are one object for the whole process, so they go back to their defaults
    // before each test; otherwise flags cleared by one test would reach the next.
    GetIPTCXMPGroupSettings() = IPTCXMPGroupSettings();
  }
  // Ends the preferences object so that the next SetUp can create one for its own new folder.
  void TearDown() override { CPreferences::TerminatePreferences(); }
  // Turns a flag table into a text in which character n is flag n, 1 for any nonzero value. A
  // failed comparison then shows at once which entries differ. The array reference lets only
  // tables of the full length in.
  static std::string Table(const int32_t (&flags)[kIPTCClearFlagCount]) {
    std::string text;
    for (int32_t f : flags) text += f ? '1' : '0';
    return text;
  }
};

TEST_F(ClassicTables, TheChooserEnablesTheBoxesOfItsSetAndStoresOnlyThoseAtOK) {
  {
    // The second argument makes this the chooser of a pad, the third turns military mode on. A pad
    // has apply boxes but its Time box is disabled; the Info chooser has Time enabled and all its
    // apply boxes disabled.
    CClearIPTCFieldsDialog pad(GetIPTCXMPGroupSettings(), true, false);
    EXPECT_FALSE(pad.ClearBoxEnabled(CClearIPTCFieldsDialog::kTimeEntry));
    EXPECT_TRUE(pad.ApplyClearBoxEnabled(14));
    EXPECT_FALSE(pad.ClearBoxPresent(23));
    CClearIPTCFieldsDialog info(GetIPTCXMPGroupSettings(), false, false);
    EXPECT_TRUE(info.ClearBoxEnabled(CClearIPTCFieldsDialog::kTimeEntry));
    for (int i = 0; i < kIPTCClearFlagCount; ++i) EXPECT_FALSE(info.ApplyClearBoxEnabled(i)) << i;
  }
  // Clear None + OK from a pad: every enabled entry of both pad tables is 0; Time
  // (disabled) and the unused 23 keep theirs; the Info table is untouched.
  CClearIPTCFieldsDialog pad(GetIPTCXMPGroupSettings(), true, false);
  // The boxes are set up from the stored tables first, then changed by the button, and only OnOK
  // writes them back.
  pad.OnInitDialog();
  pad.OnBnClickedClearNoneButton();
  pad.OnOK();
  const IPTCXMPGroupSettings& s = GetIPTCXMPGroupSettings();
  // The two ones are entry 22, which is Time, and entry 23. Boxes that are disabled or absent are
  // skipped at OK, so their stored value survives Clear None.
  EXPECT_EQ(Table(s.sPadClearFlags), "0000000000000000000000110000000000000000");
  // In the apply table entry 24 keeps its 1 too, beside 22 and 23.
  EXPECT_EQ(Table(s.sPadApplyClearFlags), "0000000000000000000000111000000000000000");
  EXPECT_EQ(Table(s.infoClearFlags), std::string(40, '1'));
  // OK also writes the flags to the preferences. The default passed here is 1, so the 0 can only
  // come from a stored value.
  EXPECT_EQ(CPreferences::GetPreferences()->GetInt("IPTCSPadClearFlag14", 1), 0);

  // Military mode keeps 9, 20 and 26-39 as stored.
  GetIPTCXMPGroupSettings() = IPTCXMPGroupSettings();
  CClearIPTCFieldsDialog military(GetIPTCXMPGroupSettings(), false, true);
  military.OnInitDialog();
  military.OnBnClickedClearNoneButton();
  military.OnOK();
  // Besides 9, 20 and 26 to 39, the unused 23 keeps its 1. Entry 22 is 0 here because Time is
  // enabled in an Info chooser.
  EXPECT_EQ(Table(s.infoClearFlags), "0000000001000000000010010011111111111111");

  // Cancel after Clear All: nothing reaches the tables before OK.
  CClearIPTCFieldsDialog cancelled(GetIPTCXMPGroupSettings(), false, false);
  cancelled.OnInitDialog();
  cancelled.OnBnClickedClearAllButton();
  // The table still holds the military result from above. Had Clear All written through before OK,
  // zeros of enabled entries would have turned into ones.
  EXPECT_EQ(Table(s.infoClearFlags), "0000000001000000000010010011111111111111");
}

TEST_F(ClassicTables, ClearEmptiesTheTablesFieldsAndSetsTheDateByDialogKind) {
  IPTCRec record;
  IPTCSetDataSet(&record, 0x025A, 0, "Lyon");
  IPTCSetDataSet(&record, 0x0278, 0, "Quay");
  IPTCSetDataSet(&record, 0x0274, 0, "(c) Me");
  record.dateCreated.year = 2020;
  record.dateCreated.month = 5;
  record.dateCreated.day = 6;
  // Info: City kept by its cleared entry, the rest emptied; Time blanks the date.
  GetIPTCXMPGroupSettings().infoClearFlags[0] = 0;
  CIPTCHeadlessDialog info(SettingsStore::Current(), false);
  info.OnInitDialog();
  info.SetFieldsFromRecord(&record, 0);
  // Makes sure that the date was taken from the record, so that its absence after the clear is the
  // work of ClassicClearFields.
  ASSERT_TRUE(info.m_dateControl.hasDate);
  ClassicClearFields(info, false);
  EXPECT_EQ(info.m_cityEdit.text, "Lyon");
  EXPECT_EQ(info.m_captionEdit.text, "");
  EXPECT_EQ(info.m_copyrightEdit.text, "");
  // Two states count as blank: no date at all, or a date whose year is 0.
  EXPECT_FALSE(info.m_dateControl.hasDate && info.m_dateControl.value.year != 0);

  // Military mode leaves the copyright alone.
  CIPTCHeadlessDialog military(SettingsStore::Current(), false);
  military.OnInitDialog();
  military.SetFieldsFromRecord(&record, 0);
  ClassicClearFields(military, true);
  EXPECT_EQ(military.m_copyrightEdit.text, "(c) Me");
  EXPECT_EQ(military.m_captionEdit.text, "");

  // Pad: Date gives today, and the apply boxes are unticked.
  CIPTCHeadlessDialog pad(SettingsStore::Current(), true);
  pad.OnInitDialog();
  // The caption's flag is set on the record before the pad reads it, so the pad starts with a
  // ticked apply box; the assertion below confirms that before the clear.
  IPTCSetFieldFlag(&record, 1, 0x0278, 0);
  pad.SetFieldsFromRecord(&record, 0);
  ASSERT_TRUE(IPTCGetFieldFlag(&pad.m_padSettings, 0x0278, 0));
  ClassicClearFields(pad, false);
  VTDateTime today;
  today.SetToNow();
  EXPECT_TRUE(pad.m_dateControl.hasDate);
  EXPECT_EQ(pad.m_dateControl.value.year, today.year);
  EXPECT_EQ(pad.m_dateControl.value.day, today.day);
  EXPECT_FALSE(IPTCGetFieldFlag(&pad.m_padSettings, 0x0278, 0));
  EXPECT_EQ(pad.m_captionEdit.text, "");
}

TEST(EncodingConversion, TheConvertButtonNeedsBothListsAndTwoEntriesOrUnicode) {
  const int macRoman = IPTCFindEncoding("MACROMAN");
  struct Case {
    int input, output;
    bool enabled;
  } const cases[] = {{-1, 0, false}, {0, -1, false}, {-1, -1, false}, {macRoman, macRoman, false},
                     {0, 0, true},   {macRoman, 0, true}, {0, macRoman, true}};
  for (const Case& c : cases)
    EXPECT_EQ(ConvertEncodingsButtonEnabled(c.input, c.output), c.enabled) << c.input << " " << c.output;
  // With all counts zero the report is empty. The first count is for photos whose text the target
  // set cannot write, the second for errors, and the last for texts that would outgrow their
  // field.
  EXPECT_EQ(ConvertEncodingsReport(0, 0, "MACROMAN"), "");
  EXPECT_EQ(ConvertEncodingsReport(2, 0, "MACROMAN"),
            "2 photos were left unchanged because their text cannot be written in Western (Mac Roman).");
  EXPECT_EQ(ConvertEncodingsReport(0, 1, "MACROMAN"),
            "There were errors during the Convert IPTC Text Encodings operation.");
  // Text can get longer in UTF-8 because a character that takes one byte in Windows-1252 may need
  // two or three, while the IIM limit of a field counts bytes.
  EXPECT_EQ(ConvertEncodingsReport(0, 0, "UTF-8", 0, "CP1252", 3),
            "3 photos were left unchanged because a text of theirs would be longer in Unicode (UTF-8) than its IIM "
            "field allows.");

  // The worker is only constructed, not started, so its progress has to read 0 of 3 for the three
  // ids, and 0 percent without a division problem.
  ConvertEncodingsWorker worker(nullptr, {1, 2, 3}, KIVPrefs::Of(SettingsStore::Current()), "MACROMAN", "UTF-8");
  std::string message;
  worker.GetProgressMessage(message);
  EXPECT_EQ(message, "Converting IPTC text encoding on 0 of 3");
  EXPECT_EQ(worker.GetPercentComplete(), 0);
}

// The names a desktop's editors show: the script, then the character set by the
// name its standard or its maker gives it; no two alike, none the start of another
// (the conversion dialog finds a remembered one by its start).
TEST(EncodingTable, NamesEachSetAsTheDesktopDoes) {
  ASSERT_EQ(IPTCGetEncodingCount(), 43);
  const struct {
    const char* name;
    const char* shown;
  } rows[] = {
      {"ISO-8859-9", "Turkish (ISO-8859-9)"},  {"ISO-8859-5", "Cyrillic (ISO-8859-5)"},
      {"ISO-8859-10", "Nordic (ISO-8859-10)"}, {"CP1252", "Western (Windows-1252)"},
      {"MACROMAN", "Western (Mac Roman)"},     {"UTF-8", "Unicode (UTF-8)"},
      {"CP1251", "Cyrillic (Windows-1251)"},   {"SHIFT-JIS", "Japanese (Shift_JIS)"},
      {"ANSI_X3.4-1986", "English (US-ASCII)"},
  };
  for (const auto& row : rows) EXPECT_EQ(IPTCGetEncodingDisplayName(IPTCFindEncoding(row.name)), row.shown);
  for (int i = 0; i < IPTCGetEncodingCount(); ++i) {
    const std::string shown = IPTCGetEncodingDisplayName(i);
    SCOPED_TRACE(shown);
    EXPECT_EQ(shown.find("Microsoft"), std::string::npos);
    EXPECT_EQ(shown.back(), ')');
    // rfind with position 0 looks only at the start, so it returns 0 exactly when label j begins
    // with this one. That catches duplicates as well as prefixes. A label begins with itself, so j
    // == i is left out.
    for (int j = 0; j < IPTCGetEncodingCount(); ++j)
      if (j != i) EXPECT_NE(IPTCGetEncodingDisplayName(j).rfind(shown, 0), 0u) << IPTCGetEncodingDisplayName(j);
  }
}

TEST(EncodingTable, MacTablesDecodeAsPythonsCodecsDo) {
  SK_SKIP_WITHOUT_PROGRAM("python3");
  // Mac Roman and Mac Cyrillic go through glibc, which keeps the older Apple tables
  // at one byte each: Omega (U+2126, not U+03A9) and the currency sign (not the euro).
  struct Pair {
    const char* ours;
    const char* python;
    // 0 means that the table has no exception: only the bytes from 0x80 up are compared, so 0 can
    // match none of them.
    int olderByte;
    char32_t olderChar;
  };
  const Pair pairs[] = {
      {"MACGREEK", "mac_greek", 0, 0},       {"MACICELAND", "mac_iceland", 0, 0},
      {"MACTURKISH", "mac_turkish", 0, 0},   {"MACCENTRALEUROPE", "mac_latin2", 0, 0},
      {"MACCROATIAN", "mac_croatian", 0, 0}, {"MACROMANIA", "mac_romanian", 0, 0},
      {"MACROMAN", "mac_roman", 0xBD, 0x2126}, {"MACCYRILLIC", "mac_cyrillic", 0xFF, 0xA4},
  };
  std::string high;
  // The counter is an int because an unsigned char could never exceed 0xFF and the loop would not
  // end. The result holds the 128 upper bytes in order, the same ones that python decodes below.
  for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
  for (const auto& [ours, python, olderByte, olderChar] : pairs) {
    // Python writes through stdout.buffer, so the bytes are UTF-8 whatever the locale's encoding
    // is.
    const sktest::RunResult peer = sktest::Run(
        {"python3", "-c",
         std::string("import sys; sys.stdout.buffer.write(bytes(range(0x80, 0x100)).decode('") + python +
             "').encode('utf-8'))"});
    ASSERT_EQ(peer.exitCode, 0) << peer.err;
    // The conversion works in place, so each table gets a fresh copy of the bytes.
    std::string text = high;
    ASSERT_TRUE(IPTCConvertEncoding(text, ours, "UTF-8")) << ours;
    // Compare character by character so a difference names its byte.
    std::u32string a, b;
    auto decode = [](const std::string& s) {
      std::u32string out;
      for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        // The mask keeps the payload bits of the lead byte, and each following byte adds six. For
        // E2 84 A6, n is 3 and the mask 0x0F: 2, then 0x84, then 0x2126, the Omega of the older
        // Mac Roman table.
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += n;
      }
      return out;
    };
    a = decode(text);
    b = decode(peer.out);
    // Each byte must decode to exactly one character. Only then does index i stand for byte 0x80 +
    // i in both texts, and the loop below stay within them.
    ASSERT_EQ(a.size(), 128u) << ours;
    ASSERT_EQ(b.size(), 128u) << python;
    int differences = 0;
    // A difference is excused only if the byte is the listed one and our character is the older
    // one. For Mac Roman that is i = 61, byte 0xBD, with U+2126; another character there still
    // fails.
    for (size_t i = 0; i < 128; ++i)
      if (a[i] != b[i] && !(static_cast<int>(0x80 + i) == olderByte && a[i] == olderChar)) {
        ++differences;
        // This failure does not end the test, so one run names every differing byte of every
        // table.
        ADD_FAILURE() << ours << " byte 0x" << std::hex << (0x80 + i) << ": ours U+" << static_cast<unsigned>(a[i])
                      << ", python U+" << static_cast<unsigned>(b[i]);
      }
    EXPECT_EQ(differences, 0) << ours;
  }
}

}  // namespace
