// The e-mail request, the attachment worker on real photos and the send step.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Cache/CCachedImage.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Records/KIVNormalizedCrop.h"
#include "Records/KIVPrefs.h"
#include "Output/EmailAddressBook.h"
#include "Output/EmailOptions.h"
#include "OutputJobFixture.h"
#include "PrefsTestSupport.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Variables/CSequence.h"
#include "ProgramServiceOverride.h"

namespace {

// Runs the path from stored settings to outgoing e-mail. A case writes preferences, builds an
// EmailOptions request from them, lets the worker turn a document's photos into attachments, and
// checks those files by pixel size, tags or bytes, or the messages built from them. The fixture
// redirects the message box, the mail program and the address book before a case and resets them
// afterwards, so an error ends up in a list of texts. Settings written in a case stay in force
// until it overwrites them, so they must be stored before the request that should hold them is
// built.
class RecordingBoxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int, int) override {
    texts.push_back(text);
    return 1;
  }
  // Answers at once and records nothing, so texts holds what went through AfxMessageBox and no
  // more.
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  // Grows with every box and is not emptied by itself; a case that looks at a second failure has
  // to clear it first.
  std::vector<std::string> texts;
};

// The bar depends on whether anything has been written yet, not on the position: {"a", ""} gives
// "a|", while {"", "a"} gives just "a".
std::string Joined(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& each : list) out += (out.empty() ? "" : "|") + each;
  return out;
}

class EmailJob : public sktest::OutputJobFixture {
 protected:
  void SetUp() override {
    // Every case stores its own settings and expects the defaults for the rest; the
    // load comes first, as it would overwrite the fixture's settings later.
    sktest::StartWithoutPreferences();
    // The returned pointer is unused; the call matters for the load it triggers.
    CPreferences::GetPreferences();
    OutputJobFixture::SetUp();
    // The service keeps a plain pointer to a member of this fixture, so TearDown has to take it
    // out again before the fixture goes.
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
    // A hand-off that would start must not reach a real mail program.
    SendEmail::SetProgramForTesting(sktest::TempRoot() + "/no-such-xdg-email");
    // Keeps the contacts of the machine that runs the tests from changing how recipients expand.
    EmailAddressBook::SetSharedFolderForTesting(sktest::TempRoot() + "/no-book/");
  }
  // Clears the hooks while boxes still exists and leaves the base class for last, the reverse of
  // SetUp.
  void TearDown() override {
    SendEmail::SetProgramForTesting("");
    EmailAddressBook::SetSharedFolderForTesting("");
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    OutputJobFixture::TearDown();
  }
  static CPreferences* Prefs() { return CPreferences::GetPreferences(); }
  // Runs the worker over every photo of the document with the stored settings.
  int MakeAttachments(CSKDoc* doc, EmailOptions*& out) {
    // Replacing the request destroys the one before it, so an options pointer from an earlier call
    // must not be used after this.
    request = std::make_unique<EmailOptions>(SettingsStore::Current(), doc, Cells(doc), -1);
    // Set before the worker runs, so the caller can look at the request even when the result is
    // not 0. The fixture keeps ownership.
    out = request.get();
    ScaleCopyThread job(request.get(), nullptr);
    return RunProgressDialog(&job);
  }
  // Returns "width height" with no line end, ready to compare with text such as "640 427". A
  // failed run returns its error output instead, which then shows up in the failed comparison.
  std::string Identify(const std::string& path) {
    const sktest::RunResult r = sktest::Run({"identify", "-format", "%w %h", path});
    return r.exitCode == 0 ? r.out : "identify failed: " + r.err;
  }

  RecordingBoxes boxes;
  std::unique_ptr<EmailOptions> request;
};

TEST_F(EmailJob, TheRequestFromEmptyPreferencesHoldsTheDefaults) {
  // No document and no items are needed, as only the values taken from the settings are looked at.
  EmailOptions defaults(SettingsStore::Current(), nullptr, {}, -1);
  EXPECT_EQ(defaults.imageSizeChoice, 2);
  EXPECT_EQ(defaults.customWidth, 1024);
  EXPECT_EQ(defaults.customHeight, 768);
  EXPECT_EQ(defaults.boxSize, 800);
  EXPECT_EQ(defaults.jpegQuality, 100);
  EXPECT_EQ(defaults.jpegSizeLimit, 0);
  EXPECT_FALSE(defaults.subsampleChroma || defaults.applyCrop || defaults.sharpen || defaults.convertToSRGB ||
               defaults.preserveExif || defaults.sendNow || defaults.separateEmails);
  EXPECT_EQ(defaults.renderSource, 1);
  EXPECT_EQ(defaults.rawQuality, 0);
  EXPECT_TRUE(defaults.subject.empty() && defaults.body.empty());
  EXPECT_TRUE(defaults.to.empty() && defaults.cc.empty() && defaults.bcc.empty());

  // The Save As values stand in for missing keys; the limit counts in 64 bits.
  Prefs()->SetInt("SaveAsJPEGQuality100", 85);
  Prefs()->SetBool("SaveAsSubsampleChroma", true);
  Prefs()->SetBool("PreviewRawRenderingEnabled", false);
  // The stored 0 must lose: with RAW rendering off the request holds 1 whatever this key says.
  Prefs()->SetInt("SendPhotosRawQuality", 0);
  EmailOptions saveAs(SettingsStore::Current(), nullptr, {}, -1);
  EXPECT_EQ(saveAs.jpegQuality, 85);
  EXPECT_TRUE(saveAs.subsampleChroma);
  EXPECT_EQ(saveAs.rawQuality, 1);
  Prefs()->SetBool("SendPhotosLimitJPEGActive", true);
  EmailOptions limit(SettingsStore::Current(), nullptr, {}, -1);
  // While the limit is active the quality is the minimum of 20, not the 85 stored above.
  EXPECT_EQ(limit.jpegQuality, 20);
  // The size is counted in units of 1048576 bytes, and a missing key counts as half a unit: 0.5 x
  // 1048576 = 524288.
  EXPECT_EQ(limit.jpegSizeLimit, 524288);
  Prefs()->SetDouble("SendPhotosLimitJPEGSize", 3000.0);
  // 3000 x 1048576 = 3145728000, more than a signed 32-bit integer can hold (2147483647).
  EXPECT_EQ(EmailOptions(SettingsStore::Current(), nullptr, {}, -1).jpegSizeLimit, 3145728000LL);
}

TEST_F(EmailJob, RecipientsExpandGroupsOnceAndDropBlanks) {
  const std::vector<VCardCard> cards = [] {
    std::vector<VCardCard> parsed;
    ParseVCards(
        "BEGIN:VCARD\nUID:1\nEMAIL:a@x.org\nEND:VCARD\nBEGIN:VCARD\nUID:2\nEMAIL:b@x.org\nEMAIL;PREF=1:b2@x.org\n"
        "END:VCARD\nBEGIN:VCARD\nUID:3\nN:Nomail\nEND:VCARD\n"
        "BEGIN:VCARD\nKIND:group\nFN:Family\nMEMBER:urn:uuid:1\nMEMBER:urn:uuid:2\nMEMBER:urn:uuid:3\nEND:VCARD\n",
        parsed, nullptr);
    return parsed;
  }();
  const EmailAddressBook book(cards);
  EXPECT_EQ(Joined(SplitRecipients("<Family>, c@x.org,, \t ,<Family>", &book)), "a@x.org|b2@x.org|c@x.org|<Family>");
  // Without a book there is nothing to look the group up in, so its name passes through unchanged.
  EXPECT_EQ(Joined(SplitRecipients("<Family>", nullptr)), "<Family>");
}

TEST_F(EmailJob, APlainCopyLosesItsExifAndNothingElse) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  std::string folder;
  CSKDoc* doc = MakeDocument({"Nikon_D90.jpg=jpeg/exif/Nikon_D90.jpg"}, &folder);
  ASSERT_TRUE(doc);
  // Gives the photo a tag outside EXIF that has to survive. Without -overwrite_original exiftool
  // would leave a backup file in the document's folder.
  const auto tagged = sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Keywords=Harbour",
                                   folder + "Nikon_D90.jpg"});
  ASSERT_EQ(tagged.exitCode, 0) << tagged.err;
  // Choice 3 keeps the full pixel size. SendPhotosPreserveExif is left unset and so counts as off,
  // which is what removes the EXIF data.
  Prefs()->SetInt("SendPhotosImageRadioValue", 3);
  Prefs()->SetInt("SendPhotosJPEGQuality", 100);
  EmailOptions* made = nullptr;
  ASSERT_EQ(MakeAttachments(doc, made), 0);
  ASSERT_EQ(made->attachmentPaths.size(), 1u);
  const std::string copy = made->attachmentPaths[0];
  EXPECT_EQ(sktest::ExiftoolValue(copy, "IPTC:Keywords"), "Harbour");
  EXPECT_EQ(sktest::ExiftoolValue(copy, "EXIF:Make"), "");
  // Asks for the whole EXIF group, as a missing Make alone would not show that the other tags went
  // too.
  EXPECT_EQ(sktest::ExiftoolValue(copy, "EXIF:all", {"-G"}), "");
  EXPECT_EQ(Identify(copy), "4288 2848");
}

TEST_F(EmailJob, OnlyAPhotoThatNeedsNoChangeIsCopiedByteForByte) {
  // Each case changes at most one setting from a baseline that lets the photo through untouched;
  // copied tells whether the bytes must still match afterwards.
  struct Case {
    const char* name;
    void (*set)(CPreferences*);
    bool copied;
  };
  const Case cases[] = {
      {"nothing applies", [](CPreferences*) {}, true},
      {"quality below 100", [](CPreferences* p) { p->SetInt("SendPhotosJPEGQuality", 90); }, false},
      {"a scaled size", [](CPreferences* p) { p->SetInt("SendPhotosImageRadioValue", 1); }, false},
      {"sharpening", [](CPreferences* p) { p->SetBool("SendPhotosSharpen", true); }, false},
      {"a size limit", [](CPreferences* p) { p->SetBool("SendPhotosLimitJPEGActive", true); }, false},
      {"a crop asked for but none set", [](CPreferences* p) { p->SetBool("SendPhotosApplyCrop", true); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSKDoc* doc = MakeDocument({"photo.jpg=jpeg/exif/Canon_EOS_350D.jpg"});
    ASSERT_TRUE(doc);
    CPreferences* p = Prefs();
    // The cases share one set of preferences. Without this reset the size limit of the fifth case
    // would still be active in the sixth, which expects an untouched copy.
    for (const char* key : {"SendPhotosJPEGQuality", "SendPhotosImageRadioValue", "SendPhotosSharpen",
                            "SendPhotosLimitJPEGActive", "SendPhotosApplyCrop"})
      p->DeleteValue(key);
    // The baseline: full size, quality 100 and EXIF kept. Dropping the EXIF data would change the
    // bytes in every case.
    p->SetInt("SendPhotosImageRadioValue", 3);
    p->SetInt("SendPhotosJPEGQuality", 100);
    p->SetBool("SendPhotosPreserveExif", true);
    // Has to follow the baseline, or the baseline would overwrite the quality or size that the
    // case sets.
    c.set(p);
    EmailOptions* made = nullptr;
    ASSERT_EQ(MakeAttachments(doc, made), 0);
    ASSERT_EQ(made->attachmentPaths.size(), 1u);
    // Compares whole files, since a recompressed photo could have the same dimensions and tags and
    // still not be a plain copy.
    const bool same = sktest::ReadFile(made->attachmentPaths[0]) ==
                      sktest::ReadFile(sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg"));
    EXPECT_EQ(same, c.copied);
  }
}

// The expected text has the form Identify returns. The width serves both as custom width and as
// box size, so one field covers choices 4 and 5.
struct SizeCase {
  int choice, width, height;
  std::string expected;
};

// Each case on a fresh copy of the 2496 x 1664 photo.
#define EXPECT_SIZES(...)                                                                                   \
  for (const SizeCase& c : std::vector<SizeCase>{__VA_ARGS__}) {                                            \
    SCOPED_TRACE(std::to_string(c.choice) + " " + std::to_string(c.width) + "x" + std::to_string(c.height)); \
    CSKDoc* doc = MakeDocument({"photo.jpg=jpeg/exif/Canon_EOS_350D.jpg"});                                  \
    ASSERT_TRUE(doc);                                                                                       \
    Prefs()->SetInt("SendPhotosImageRadioValue", c.choice);                                                 \
    Prefs()->SetInt("SendPhotosCustomWidth", c.width);                                                      \
    Prefs()->SetInt("SendPhotosCustomHeight", c.height);                                                    \
    Prefs()->SetInt("SendPhotosBoxSize", c.width);                                                          \
    EmailOptions* made = nullptr;                                                                           \
    ASSERT_EQ(MakeAttachments(doc, made), 0);                                                               \
    ASSERT_EQ(made->attachmentPaths.size(), 1u);                                                            \
    EXPECT_EQ(Identify(made->attachmentPaths[0]), c.expected);                                              \
  }

TEST_F(EmailJob, TheFixedSizesAndTheBoxFitThePhoto) {
  // The photo has sides of 3:2 and the short one is rounded: 320 gives 213.3, so 213; 640 gives
  // 426.7, so 427; a box of 1000 gives 666.7, so 667. A box of 0 means no scaling.
  EXPECT_SIZES({0, 0, 0, "320 213"}, {1, 0, 0, "480 320"}, {2, 0, 0, "640 427"}, {5, 1000, 0, "1000 667"},
               {5, 0, 0, "2496 1664"});
}

TEST_F(EmailJob, CustomSizesFollowTheirRuleAndMayEnlarge) {
  // A side of 0 is left open: height 500 alone gives 500 x 1.5 = 750 wide. With both sides set the
  // photo is fitted inside, so 1000 x 1000 gives 1000 x 667.
  EXPECT_SIZES({4, 2000, 0, "2000 1333"}, {4, 0, 500, "750 500"}, {4, 1000, 1000, "1000 667"});
  // A 24 x 16 photo grows to the custom width.
  CSKDoc* small = MakeDocument({"small.jpg"});
  ASSERT_TRUE(small);
  // The size choice is still 4 from the cases above, so only the two sides need new values.
  Prefs()->SetInt("SendPhotosCustomWidth", 2000);
  Prefs()->SetInt("SendPhotosCustomHeight", 0);
  EmailOptions* made = nullptr;
  ASSERT_EQ(MakeAttachments(small, made), 0);
  EXPECT_EQ(Identify(made->attachmentPaths.at(0)), "2000 1333");

  // For a 1500 x 1000 photo, a result of 0 is a refusal. {0, 600} gives 600 x 1.5 = 900. A side of
  // 20 is refused even when the other would do, while 32 is accepted, and 9000 is cut to 8000.
  const std::pair<std::pair<int, int>, int> rule[] = {{{2000, 0}, 2000}, {{0, 600}, 900}, {{20, 600}, 0},
                                                      {{0, 0}, 0},       {{100, 20}, 0},  {{32, 32}, 32},
                                                      {{9000, 9000}, 8000}};
  for (const auto& [size, longSide] : rule)
    EXPECT_EQ(CustomLongSide(size.first, size.second, 1500, 1000), longSide) << size.first << "x" << size.second;
}

// A thin photo keeps the 8000-pixel attachment small.
TEST_F(EmailJob, TheLongSideStopsAt8000) {
  const std::string folder = sktest::MakeTempDir("thin") + "/";
  const auto made = sktest::Run({"convert", "-size", "200x20", "gradient:white-black", folder + "thin.jpg"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // The base fixture's list owns the document; the raw pointer below only borrows it. The photo is
  // already in the folder when the path is set.
  docs.push_back(std::make_unique<CSKDoc>(SettingsStore::Current()));
  CSKDoc* doc = docs.back().get();
  ASSERT_TRUE(doc->SetDocumentPath(folder));
  Prefs()->SetInt("SendPhotosImageRadioValue", 4);
  Prefs()->SetInt("SendPhotosCustomWidth", 9000);
  Prefs()->SetInt("SendPhotosCustomHeight", 0);
  EmailOptions* attachments = nullptr;
  ASSERT_EQ(MakeAttachments(doc, attachments), 0);
  ASSERT_EQ(attachments->attachmentPaths.size(), 1u);
  // The requested 9000 is cut to 8000, and the 10:1 shape makes the height 800.
  EXPECT_EQ(Identify(attachments->attachmentPaths[0]), "8000 800");
}

TEST_F(EmailJob, CropAndRotationShapeTheAttachment) {
  CSKDoc* doc = MakeDocument({"photo.jpg=jpeg/exif/Canon_EOS_350D.jpg"});
  ASSERT_TRUE(doc);
  const uint32_t cell = Cells(doc).at(0);
  CCachedImage* item = SKDoc_CachedImageAt(doc, cell);
  ASSERT_TRUE(item);
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  crop.right = 0.5;  // the left half: 1248 x 1664
  ASSERT_TRUE(item->SetNormalizedCrop(&prefs, crop, false, true));
  item->SetRotation(&prefs, 1);
  Prefs()->SetInt("SendPhotosImageRadioValue", 2);
  // Needed because a request leaves crops out by default; the uncropped photo would end up as 427
  // x 640 after the turn.
  Prefs()->SetBool("SendPhotosApplyCrop", true);
  EmailOptions* made = nullptr;
  ASSERT_EQ(MakeAttachments(doc, made), 0);
  // Cropped to 1248 x 1664, fitted into 640 x 640 (480 x 640), then turned a quarter.
  EXPECT_EQ(Identify(made->attachmentPaths.at(0)), "640 480");
}

TEST_F(EmailJob, AFailedPhotoDeletesTheAttachmentsMadeAndSendsNothing) {
  // The first photo can be converted and the second holds plain text, so there is an attachment to
  // take back when the job fails.
  CSKDoc* doc = MakeDocument({"a.jpg=jpeg/exif/Canon_EOS_350D.jpg", "b.jpg:not a jpeg at all"});
  ASSERT_TRUE(doc);
  Prefs()->SetInt("SendPhotosImageRadioValue", 0);
  Prefs()->SetString("SendPhotosTo", "desk@example.org");
  request = std::make_unique<EmailOptions>(SettingsStore::Current(), doc, Cells(doc), -1);
  EXPECT_EQ(RunSendPhotosJob(*request, nullptr, nullptr), 7);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "An error occurred while preparing attachments.");
  // Checked first, as an empty listing means something only if the job had a folder.
  ASSERT_FALSE(request->jobFolder.empty());
  EXPECT_TRUE(Listing(request->jobFolder).empty());

  // A custom size the rule refuses fails the photo the same way.
  boxes.texts.clear();
  Prefs()->SetInt("SendPhotosImageRadioValue", 4);
  Prefs()->SetInt("SendPhotosCustomWidth", 20);
  Prefs()->SetInt("SendPhotosCustomHeight", 600);
  request = std::make_unique<EmailOptions>(
      SettingsStore::Current(), MakeDocument({"c.jpg=jpeg/exif/Canon_EOS_350D.jpg"}), std::vector<uint32_t>{}, -1);
  // The document is created inside the constructor call above, so its cells can be read only now,
  // through the request.
  request->items = Cells(request->document);
  EXPECT_EQ(RunSendPhotosJob(*request, nullptr, nullptr), 7);
  EXPECT_TRUE(Listing(request->jobFolder).empty());
}

TEST_F(EmailJob, SeparateMessagesNumberTheirSequenceAndClientSixSendsNothing) {
  CSKDoc* doc = MakeDocument({"a.jpg", "b.jpg", "c.jpg"});
  ASSERT_TRUE(doc);
  // The next number is 7, written with three digits, so the subjects run from "Shot 007" to "Shot
  // 009".
  CSequence::SetSequence(nullptr, "", 7, 3);
  Prefs()->SetBool("SendPhotosAsSeparateEmails", true);
  Prefs()->SetString("SendPhotosSubject", "Shot {seqn}");
  Prefs()->SetString("SendPhotosTo", "desk@example.org, {city}");
  EmailOptions* made = nullptr;
  ASSERT_EQ(MakeAttachments(doc, made), 0);
  const std::vector<EmailMessage> messages = BuildPhotoEmails(*made);
  ASSERT_EQ(messages.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(messages[i].subject, "Shot 00" + std::to_string(7 + i));
    EXPECT_EQ(Joined(messages[i].to), "desk@example.org");  // {city} is blank and dropped
    // Attachment i travels in message i alone, in the order the worker made them.
    EXPECT_EQ(Joined(messages[i].files), made->attachmentPaths[i]);
  }
  // Building the three messages used up 7, 8 and 9.
  EXPECT_EQ(CSequence::GetNumber(nullptr), 10u);

  // One message with the number in a recipient only: nothing reserved.
  made->separateEmails = false;
  made->subject = "All";
  // The subject no longer holds the placeholder, so the recipient is the only place left that uses
  // the number.
  made->to = {"n{seqn}@example.org"};
  const std::vector<EmailMessage> one = BuildPhotoEmails(*made);
  ASSERT_EQ(one.size(), 1u);
  // Shows the next number, 10, without taking it; the counter is still 10 afterwards.
  EXPECT_EQ(Joined(one[0].to), "n010@example.org");
  EXPECT_EQ(one[0].files.size(), 3u);
  EXPECT_EQ(CSequence::GetNumber(nullptr), 10u);

  // Id 6 names no mail application: nothing starts, nothing is reported.
  EXPECT_TRUE(SendPhotosEmails(*made, 6));
  EXPECT_TRUE(boxes.texts.empty());
  // A refused recipient stops every message, naming the entry.
  made->to = {"mailto:x@example.org?attach=/etc/passwd"};
  EXPECT_FALSE(SendPhotosEmails(*made, 2));
  ASSERT_EQ(boxes.texts.size(), 1u);
  // The text must contain the entry itself, which tells this refusal apart from a mail program
  // that could not be started.
  EXPECT_NE(boxes.texts[0].find("mailto:x@example.org?attach=/etc/passwd"), std::string::npos);
}

}  // namespace
