// The Send Photos dialog's portable half: address menus, toggling an address,
// completions, snapshots and the size read-out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FeatureSettingsTableSupport.h"
#include "Foundation/XMLDocument.h"
#include "Output/EmailAddressBook.h"
#include "Output/EmailPhotosDialog.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"
#include "TestSupport.h"

namespace {

// Checks what the Send Photos dialog computes without a window: address menus and completions from
// vCard text, adding or removing one address in a comma-separated field, and the settings as they
// go through an XML snapshot, a preference store and the settings table. The address cases build
// their books through one helper, which also fails the case when the cards cannot be parsed. The
// table cases copy between separate preference instances, because values in either one, such as
// the RAW rendering switch, decide what arrives.
EmailAddressBook Book(const std::string& cards) {
  std::vector<VCardCard> parsed;
  EXPECT_TRUE(ParseVCards(cards, parsed, nullptr));
  return EmailAddressBook(parsed);
}

// Made to expose ordering and fallbacks: a lower-case family name, a preferred address that is not
// the first, groups first met in the order zoo, Work, a card without a family name and one without
// an address.
const char kCards[] =
    "BEGIN:VCARD\nN:berg;anna\nEMAIL:anna@x.org\nEMAIL;PREF=1:a.berg@x.org\nEMAIL:ab@y.org\nEND:VCARD\n"
    "BEGIN:VCARD\nN:Lund;Carl\nEMAIL:carl@x.org\nCATEGORIES:zoo,Work\nEND:VCARD\n"
    "BEGIN:VCARD\nN:;Firstonly\nEMAIL:first@x.org\nCATEGORIES:Work\nEND:VCARD\n"
    "BEGIN:VCARD\nN:Nomail;Nils\nEND:VCARD\n";

// Writes one line per entry as title=value, with [x] in front of a marked one, so a whole menu
// compares as a single text with its order included.
std::string Menu(const std::vector<PopupMenuItem>& items) {
  std::string out;
  for (const PopupMenuItem& item : items)
    out += (item.separator ? std::string("---") : (item.marked ? "[x] " : "") + item.title + "=" + item.value) + "\n";
  return out;
}

TEST(EmailAddressMenu, ListsSortedGroupsThenSortedAddressesMarkingThePresentOnes) {
  const EmailAddressBook book = Book(kCards);
  // Sorting is by character code, so capitals come before small letters: Work before zoo, and berg
  // after Unknown Name. The card without a family name is listed as Unknown Name, and the one
  // without an address is left out. The marks come from the entries already in the field.
  EXPECT_EQ(Menu(BuildAddressMenu(&book, "carl@x.org, <Work>", false)),
            "[x] <Work>=<Work>\n"
            "<zoo>=<zoo>\n"
            "---\n"
            "[x] Lund, Carl : carl@x.org=carl@x.org\n"
            "Unknown Name : first@x.org=first@x.org\n"
            "berg, anna : a.berg@x.org=a.berg@x.org\n"
            "berg, anna : ab@y.org=ab@y.org\n"
            "berg, anna : anna@x.org=anna@x.org\n");
  // Primary addresses only: one entry per person; a part of a longer address is not marked.
  EXPECT_EQ(Menu(BuildAddressMenu(&book, "xcarl@x.org", true)),
            "<Work>=<Work>\n<zoo>=<zoo>\n---\n"
            "Lund, Carl : carl@x.org=carl@x.org\n"
            "Unknown Name : first@x.org=first@x.org\n"
            "berg, anna : a.berg@x.org=a.berg@x.org\n");
  // No separator when only one kind exists; no book, no entries.
  const EmailAddressBook noGroups = Book("BEGIN:VCARD\nN:Solo\nEMAIL:s@x.org\nEND:VCARD\n");
  // A name with only its first part is shown without a comma.
  EXPECT_EQ(Menu(BuildAddressMenu(&noGroups, "", false)), "Solo : s@x.org=s@x.org\n");
  EXPECT_TRUE(BuildAddressMenu(nullptr, "", false).empty());
}

TEST(EmailAddressMenu, ChoosingAnEntryAddsOrRemovesItWholeByToken) {
  // The marked flag decides the direction: a marked entry is taken out of the field, an unmarked
  // one is added at its end.
  struct Case {
    std::string value;
    bool marked;
    std::string text, expected;
  };
  const Case cases[] = {
      {"a@x.org", true, "a@x.org, b@x.org", "b@x.org"},
      {"b@x.org", true, "a@x.org, b@x.org", "a@x.org"},
      // The shorter address is removed as itself, never out of the longer one.
      {"a@x.org", true, "xa@x.org, a@x.org", "xa@x.org"},
      {"a@x.org", true, "xa@x.org", "xa@x.org"},
      {"<Work>", true, " , <Work>,c@x.org ,", "c@x.org"},
      {"a@x.org", false, "", "a@x.org"},
      {"a@x.org", false, " , \t,", "a@x.org"},
      {"a@x.org", false, "b@x.org, ", "b@x.org, a@x.org"},
  };
  for (const Case& c : cases) {
    PopupMenuItem entry;
    entry.value = c.value;
    entry.command = kEmailMenuAddress;
    entry.marked = c.marked;
    EXPECT_EQ(ToggleAddress(entry, c.text), c.expected) << c.text;
  }
  PopupMenuItem separator;
  separator.command = kEmailMenuSeparator;
  separator.separator = true;
  // The trailing comma must survive: a separator returns the text as it is, without the tidying
  // that an address entry causes.
  EXPECT_EQ(ToggleAddress(separator, "a@x.org,"), "a@x.org,");
}

TEST(EmailCompletions, GroupsFirstThenAddressesMatchedByCaseInsensitivePrefix) {
  const EmailAddressBook book = Book(kCards);
  const std::vector<std::string> words = BuildEmailCompletions(&book);
  // Stops the case here if the list is too short for the indexed reads below.
  ASSERT_GE(words.size(), 3u);
  // Groups keep the order in which the cards name them, unlike in the menu, where Work is sorted
  // before zoo.
  EXPECT_EQ(words[0], "<zoo>");
  EXPECT_EQ(words[1], "<Work>");
  // Addresses follow card order as well, so Anna's first one leads and not her preferred one.
  EXPECT_EQ(words[2], "anna@x.org");
  // The match ignores case, but what comes back is the entry in its own spelling.
  EXPECT_EQ(CompletionForPrefix(words, "<wO"), "<Work>");
  EXPECT_EQ(CompletionForPrefix(words, "CARL"), "carl@x.org");
  // An empty prefix would match every word, so it has to complete to nothing.
  EXPECT_EQ(CompletionForPrefix(words, ""), "");
  EXPECT_EQ(CompletionForPrefix(words, "nobody"), "");
  EXPECT_TRUE(IsACompletion(words, "<WORK>"));
  // Only a whole entry counts here, though the same text would do as a prefix.
  EXPECT_FALSE(IsACompletion(words, "<Wor"));
  EXPECT_TRUE(BuildEmailCompletions(nullptr).empty());
}

TEST(SendPhotosSnapshot, RoundTripsAndFillsMissingElementsWithTheirDefaults) {
  SendPhotosSettings written;
  written.imageSizeRadio = 4;
  written.customWidth = 1500;
  written.limitJPEGActive = true;
  written.limitJPEGSize = 2.25;
  written.to = "a@x.org, <Work>";
  // The line break, angle brackets, ampersand and quotes must all be escaped and restored for the
  // text to come back equal.
  written.body = "Line one\nLine <two> & \"three\"";
  // Has to be written even though it is false, since a snapshot without this element reads as
  // true.
  written.applyCrop = false;
  XMLDocument document;
  written.WriteSnapshot(document);
  std::string xml;
  ASSERT_TRUE(document.SaveToString(xml));
  // Reading from the saved text, not from the first document, puts the escaping and number
  // formatting to the test.
  XMLDocument again;
  ASSERT_TRUE(again.LoadFromString(xml));
  SendPhotosSettings read;
  ASSERT_TRUE(read.ReadSnapshot(again));
  EXPECT_EQ(read.imageSizeRadio, 4);
  EXPECT_EQ(read.customWidth, 1500);
  EXPECT_TRUE(read.limitJPEGActive);
  EXPECT_DOUBLE_EQ(read.limitJPEGSize, 2.25);
  EXPECT_EQ(read.to, written.to);
  EXPECT_EQ(read.body, written.body);
  EXPECT_FALSE(read.applyCrop);

  XMLDocument sparse;
  ASSERT_TRUE(sparse.LoadFromString("<SendPhotosSettings><CustomWidth>640</CustomWidth></SendPhotosSettings>"));
  SendPhotosSettings filled;
  // A value already in the object must give way to the default when its element is missing.
  filled.to = "kept?";
  ASSERT_TRUE(filled.ReadSnapshot(sparse));
  EXPECT_EQ(filled.customWidth, 640);
  // Snapshot defaults are not the preference defaults: here the size choice is 0, and crop, sRGB
  // and separate e-mails are on, with a limit of 1.0. The settings table has 2, off and 0.5 for
  // the same settings.
  EXPECT_EQ(filled.imageSizeRadio, 0);
  EXPECT_TRUE(filled.applyCrop);
  EXPECT_DOUBLE_EQ(filled.limitJPEGSize, 1.0);
  EXPECT_TRUE(filled.convertToSRGB);
  EXPECT_TRUE(filled.separateEmails);
  EXPECT_EQ(filled.sendVia, 2);
  EXPECT_EQ(filled.to, "");

  XMLDocument other;
  ASSERT_TRUE(other.LoadFromString("<CopyOptionsSettings><CustomWidth>1</CustomWidth></CopyOptionsSettings>"));
  SendPhotosSettings untouched;
  untouched.customWidth = 77;
  // The root element's name is checked before anything is stored; otherwise the width would now be
  // 1.
  EXPECT_FALSE(untouched.ReadSnapshot(other));
  EXPECT_EQ(untouched.customWidth, 77);
}

TEST(SendPhotosSettings, TheReadOutAndThePreferenceCopy) {
  // A unit is used only above its limit: 1048576 bytes is still 1024.00KB, and one byte more
  // becomes 1.00MB. A negative count reads as an error and 0 as no figure yet.
  const std::pair<int64_t, const char*> readOuts[] = {
      {-1, "*error*"}, {0, "80: ...   "}, {1048576, "80: 1024.00KB"}, {1048577, "80: 1.00MB"},
      {1073741825, "80: 1.00GB"}};
  for (const auto& [bytes, text] : readOuts) EXPECT_EQ(FormatJpegEstimate(80, bytes), text);

  CPreferences* from = CPreferences::GetPreferences();
  from->SetString("SendPhotosTo", "a@x.org");
  // Stored under the Save As key only, yet it arrives below as the Send Photos value, as that key
  // is missing in the source.
  from->SetBool("SaveAsSubsampleChroma", true);
  from->SetInt("SendPhotosRawQuality", 1);
  std::unique_ptr<CPreferences> to(CPreferences::CreateXMLPreferences());
  ASSERT_TRUE(to);
  SendPhotosSettingsTable().transfer(from, to.get());
  EXPECT_EQ(to->GetString("SendPhotosTo", ""), "a@x.org");
  EXPECT_TRUE(to->GetBool("SendPhotosSubsampleChroma", false));
  // The read falls back to 0, so the 1 was really written. The new instance has no RAW rendering
  // switch, and a missing switch therefore counts as on.
  EXPECT_EQ(to->GetInt("SendPhotosRawQuality", 0), 1);
  // A key missing in the source is written to the target as its default; with no such write this
  // would give -1.
  EXPECT_EQ(to->GetInt("SendPhotosImageRadioValue", -1), 2);
}

// What the dialog shows for keys that are missing: its own defaults, the Save As
// dialog's JPEG quality, and the RAW quality only while RAW rendering is on (else 1,
// and then it is not written back).
TEST(SendPhotosSettings, MissingKeysTakeTheirFallbacksAndTheRawQualityFollowsRawRendering) {
  // The shown values are what Load leaves in the settings. With RAW rendering off the stored RAW
  // quality of 3 is ignored in favour of 1.
  struct Case {
    bool rawRendering;
    bool jpegQualityStored;
    int32_t shownJpegQuality, shownRawQuality;
    bool rawQualityWritten;
  } cases[] = {
      {true, false, 77, 3, true},
      {true, true, 55, 3, true},
      {false, false, 77, 1, false},
      {false, true, 55, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "raw rendering " << c.rawRendering << ", quality stored " << c.jpegQualityStored);
    std::unique_ptr<CPreferences> p(CPreferences::CreateXMLPreferences());
    ASSERT_TRUE(p);
    p->SetBool("PreviewRawRenderingEnabled", c.rawRendering);
    // The 77 here and the 55 below differ from each other and from the default of 100, so the
    // result reveals which key was read.
    p->SetInt("SaveAsJPEGQuality100", 77);
    p->SetBool("SaveAsSubsampleChroma", true);
    p->SetInt("SendPhotosRawQuality", 3);
    if (c.jpegQualityStored) p->SetInt("SendPhotosJPEGQuality", 55);
    SendPhotosSettings s;
    s.sendVia = 9;  // every stored or missing key is read
    s.Load(p.get());
    EXPECT_EQ(s.jpegQuality, c.shownJpegQuality);
    EXPECT_EQ(s.rawQuality, c.shownRawQuality);
    EXPECT_FALSE(s.subsampleChroma);  // the dialog's own default, unlike the copy's
    EXPECT_EQ(s.sendVia, 2);
    EXPECT_TRUE(s.reviewBeforeSending);
    EXPECT_EQ(s.boxSize, 800);

    // A new, empty store, so whatever is found in it was put there by Save.
    std::unique_ptr<CPreferences> out(CPreferences::CreateXMLPreferences());
    ASSERT_TRUE(out);
    // Both stores must agree on the switch, because it also governs whether the RAW quality is
    // written.
    out->SetBool("PreviewRawRenderingEnabled", c.rawRendering);
    s.Save(out.get());
    std::string text;
    // The order of the keys cannot be seen through the getters, so the saved text is searched.
    ASSERT_TRUE(out->SaveToXMLString(text));
    const size_t source = text.find("<SendPhotosRenderSource>");
    const size_t raw = text.find("<SendPhotosRawQuality>");
    const size_t next = text.find("<SendPhotosShowPrimaryAddressesOnly>");
    ASSERT_NE(source, std::string::npos);
    // Needed for the order check: a missing key gives npos, the largest value, and raw < next
    // would then hold for no good reason.
    ASSERT_NE(next, std::string::npos);
    EXPECT_EQ(raw != std::string::npos, c.rawQualityWritten) << text;
    // Written where the file has always had it, between the render source and the next key.
    if (c.rawQualityWritten) EXPECT_TRUE(source < raw && raw < next) << text;
    // Save stores the value shown, so a quality borrowed from Save As becomes the dialog's own: 77
    // when no own value was stored.
    EXPECT_EQ(out->GetInt("SendPhotosJPEGQuality", -1), c.shownJpegQuality);
  }
}


// The table names every key with the kind and default the dialog stores, and its
// copy carries every row but the RAW quality as stored (or its fallback), the RAW
// quality by RAW rendering in each instance: read from the source only while it is
// on there (else 1), written only while it is on in the target.
TEST(SendPhotosSettings, TheTableHoldsEveryKeyAndItsCopyFollowsRawRendering) {
  using feature_settings_test::ExpectedRow;
  constexpr SettingKind kBool = SettingKind::Bool, kInt = SettingKind::Int, kText = SettingKind::String;
  // Each row gives the key, its kind, its default as text and whether the copy carries it as it
  // stands. Only the RAW quality has false in the last column. The text form is exact: a switch is
  // 0 or 1, and a Double has six decimals.
  const std::vector<ExpectedRow> rows = {
      {"SendPhotosImageRadioValue", kInt, "2", true},
      {"SendPhotosCustomWidth", kInt, "1024", true},
      {"SendPhotosCustomHeight", kInt, "768", true},
      {"SendPhotosBoxSize", kInt, "800", true},
      {"SendPhotosJPEGQuality", kInt, "100", true},
      {"SendPhotosMinJPEGQuality", kInt, "20", true},
      {"SendPhotosLimitJPEGActive", kBool, "0", true},
      {"SendPhotosLimitJPEGSize", SettingKind::Double, "0.500000", true},
      {"SendPhotosSubsampleChroma", kBool, "0", true},
      {"SendPhotosApplyCrop", kBool, "0", true},
      {"SendPhotosConvertToSRGB", kBool, "0", true},
      {"SendPhotosSharpen", kBool, "0", true},
      {"SendPhotosPreserveExif", kBool, "0", true},
      {"SendPhotosWatermark", kBool, "0", true},
      {"SendPhotosWatermarkSettings", kText, "", true},
      {"SendPhotosRenderSource", kInt, "1", true},
      {"SendPhotosRawQuality", kInt, "0", false},
      {"SendPhotosShowPrimaryAddressesOnly", kBool, "0", true},
      {"SendPhotosTo", kText, "", true},
      {"SendPhotosCC", kText, "", true},
      {"SendPhotosBCC", kText, "", true},
      {"SendPhotosSubject", kText, "", true},
      {"SendPhotosAsSeparateEmails", kBool, "0", true},
      {"SendPhotosReviewEmailBeforeSending", kBool, "1", true},
      {"SendPhotosVia", kInt, "2", true},
      {"SendPhotosBody", kText, "", true},
  };
  const SettingsTable& table = SendPhotosSettingsTable();
  feature_settings_test::ExpectRows(table, rows);

  // The target's switch decides whether the RAW quality is written at all, and the source's only
  // which value it gets: the stored -7 when on, 1 when off.
  struct Case {
    bool sourceRaw, targetRaw;
    const char* rawQuality;  // as the target holds it
  } cases[] = {{true, true, "-7"}, {false, true, "1"}, {true, false, "(missing)"}, {false, false, "(missing)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "raw rendering in the source " << c.sourceRaw << ", the target " << c.targetRaw);
    std::unique_ptr<CPreferences> source(CPreferences::CreateXMLPreferences());
    std::unique_ptr<CPreferences> target(CPreferences::CreateXMLPreferences());
    ASSERT_TRUE(source && target);
    const std::vector<SettingRowInfo> infos = feature_settings_test::RowsOf(table);
    // Fills every row of the source, so that a row the copy skips shows up as a difference.
    for (const SettingRowInfo& row : infos) feature_settings_test::WriteOther(source.get(), row);
    // The switch is not one of the table's rows, so the copy does not carry it and each side needs
    // its own.
    source->SetBool("PreviewRawRenderingEnabled", c.sourceRaw);
    target->SetBool("PreviewRawRenderingEnabled", c.targetRaw);
    table.transfer(source.get(), target.get());
    for (const SettingRowInfo& row : infos) {
      SCOPED_TRACE(row.key);
      const std::string copied = feature_settings_test::StoredText(target.get(), row);
      // Flagged rows must match the source exactly. The RAW quality is the one row left over, and
      // it is compared with the case's own expectation.
      if (row.flags & kSettingTransferred)
        EXPECT_EQ(copied, feature_settings_test::StoredText(source.get(), row));
      else
        EXPECT_EQ(copied, c.rawQuality);
    }
  }

  // From an empty source: the defaults, but the JPEG quality and the chroma
  // subsampling the Save As dialog stores.
  std::unique_ptr<CPreferences> source(CPreferences::CreateXMLPreferences());
  std::unique_ptr<CPreferences> target(CPreferences::CreateXMLPreferences());
  ASSERT_TRUE(source && target);
  // Differs from the table's default of 100, so the target shows whether the Save As value was
  // used.
  source->SetInt("SaveAsJPEGQuality100", 61);
  source->SetBool("SaveAsSubsampleChroma", true);
  table.transfer(source.get(), target.get());
  for (const SettingRowInfo& row : feature_settings_test::RowsOf(table)) {
    SCOPED_TRACE(row.key);
    const std::string key = row.key;
    const std::string want = key == "SendPhotosJPEGQuality"       ? "61"
                             : key == "SendPhotosSubsampleChroma" ? "1"
                                                                  : feature_settings_test::DefaultText(row);
    EXPECT_EQ(feature_settings_test::StoredText(target.get(), row), want);
  }
  // Without both instances nothing is copied and nothing fails.
  table.transfer(nullptr, target.get());
  table.transfer(source.get(), nullptr);
}

}  // namespace
