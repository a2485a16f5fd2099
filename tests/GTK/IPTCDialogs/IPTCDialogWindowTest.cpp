// The IPTC Info and Stationery Pad window over the stand-in dialog, on screen:
// fields in the user's layout, the caption selected and focused, Tab round the
// visible fields, single-line fields swallowing Return, a pick-list choice into
// its field, gspell's marks in the caption, the pad's fixed width, and a photo
// whose caption is not UTF-8 left byte for byte when saved without edits.
#include <gtest/gtest.h>
#include <gspell/gspell.h>
#include <gtk/gtk.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GtkTestSupport.h"
#include "IPTCDialogs/CIPTCHeadlessDialog.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/CustomizedIPTCLayout.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "IPTCDialogs/IPTCPickListCommands.h"
#include "KIV/KIV.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/Formats/KIVMetadataSave.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/IPTCRec.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Browser/IPTCFieldsBox.h"
#include "Source_GTK/Framework/SKThemedViews.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "TestSupport.h"
#include "tests/support/ProgramServiceOverride.h"

namespace {

class IPTCDialogWindowTest : public sktest::GtkReady, public testing::Test {
 protected:
  void SetUp() override {
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    CPreferences::GetPreferences();
    CIPTCStationeryLists::InitializeIPTCStationeryLists();
  }
  void TearDown() override { CIPTCStationeryLists::SaveAndRelease(); }

  // Opens the window over `dialog`, runs `action` once it shows, then closes it.
  void Run(IPTCDialogWindow& window, std::function<void(Gtk::Window&)> action) {
    ASSERT_TRUE(window.Loaded());
    sktest::WhenModal([&](Gtk::Window& shown) {
      sktest::PumpEvents(50);
      action(shown);
      window.EndDialog(1);
    });
    EXPECT_EQ(window.RunModal(), 1);
  }
  static bool Mapped(Gtk::Widget* w) { return w && w->is_visible() && w->get_mapped(); }
  // The photo's record read deeply, as the dialogs get it; null on any failure.
  static KIVImageInfoRec* OpenPhoto(const std::string& photo) {
    KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
    uint32_t type = 0;
    KIVImageInfoRec* info = nullptr;
    if (KIVGetType(&prefs, photo.c_str(), &type, false, true) != kKIVOK ||
        KIVGetDescription(&prefs, photo.c_str(), type, &info) != kKIVOK || KIVGetImageInfo(&prefs, info, 1) != kKIVOK) {
      if (info) KIVCloseImage(&info);
      return nullptr;
    }
    return info;
  }
};

TEST_F(IPTCDialogWindowTest, OpensWithTheCaptionSelectedAndTabGoesRoundTheVisibleFields) {
  CIPTCHeadlessDialog dialog(SettingsStore::Current(), false);
  dialog.OnInitDialog();
  dialog.m_captionEdit.text = "A quiet harbour";
  dialog.m_headlineEdit.text = "Harbour";
  // Only three fields shown, in this order; Headline with 3 rows.
  IPTCFieldLayout layout = {CIPTCFieldInfo("Headline", "Title:", 3, 0, true, true),
                            CIPTCFieldInfo("Description/Caption", "", 0, 0, true, true),
                            CIPTCFieldInfo("City", "", 0, 0, true, true)};
  for (const IPTCDialogFieldRow& row : IPTCDialogFieldTable())
    if (row.identifier != std::string("Headline") && row.identifier != std::string("Description/Caption") &&
        row.identifier != std::string("City"))
      layout.emplace_back(row.identifier, "", 0, 0, true, false);
  for (int n = 1; n <= 20; ++n) layout.emplace_back("Group Label " + std::to_string(n), "", 0, 0, true, false);
  SaveCustomizedIPTCLayout(layout, kCustomizedIPTCInfoSettings);

  IPTCDialogWindow window(dialog, false);
  Run(window, [&](Gtk::Window& shown) {
    EXPECT_EQ(shown.get_title(), "IPTC Info");
    SKTextView* caption = window.TextViewOf(dialog.m_captionEdit);
    SKTextView* headline = window.TextViewOf(dialog.m_headlineEdit);
    SKTextView* city = window.TextViewOf(dialog.m_cityEdit);
    ASSERT_TRUE(caption && headline && city);
    // Under load the first focus and its selection come after the first pumps.
    Gtk::TextIter start, end;
    sktest::PumpUntil([&] { return shown.get_focus() == caption && caption->get_buffer()->get_selection_bounds(start, end); }, 10);
    EXPECT_EQ(shown.get_focus(), caption);
    EXPECT_TRUE(caption->get_buffer()->get_selection_bounds(start, end));
    EXPECT_EQ(caption->get_buffer()->get_text(start, end), "A quiet harbour");
    EXPECT_EQ(headline->get_buffer()->get_text(), "Harbour");
    // Another program's window comes to the front and goes: the caption keeps its
    // selection (only a move of the focus inside the window shows a field's beginning).
    for (bool in : {true, false, true}) {
      sktest::SendWindowFocus(shown, in);
      EXPECT_EQ(shown.has_toplevel_focus(), in);
      Gtk::TextIter kept, keptEnd;
      EXPECT_TRUE(caption->get_buffer()->get_selection_bounds(kept, keptEnd)) << in;
      EXPECT_EQ(caption->get_buffer()->get_text(kept, keptEnd), "A quiet harbour") << in;
    }
    // Laid out top to bottom in the layout's order; the hidden fields are not shown.
    int hx = 0, hy = 0, cx = 0, cy = 0, tx = 0, ty = 0;
    auto* box = dynamic_cast<Gtk::Widget*>(headline->get_parent()->get_parent());
    ASSERT_NE(box, nullptr);
    headline->translate_coordinates(*box, 0, 0, hx, hy);
    caption->translate_coordinates(*box, 0, 0, cx, cy);
    city->translate_coordinates(*box, 0, 0, tx, ty);
    EXPECT_LT(hy, cy);
    EXPECT_LT(cy, ty);
    EXPECT_EQ(headline->get_parent()->get_allocated_height(), 3 * 18 + 4 + 1);
    EXPECT_FALSE(Mapped(window.TextViewOf(dialog.m_keywordsEdit)));
    // Tab: caption → City → Headline (the loop closed) → caption; Shift-Tab back.
    sktest::PressKey(shown, GDK_KEY_Tab);
    EXPECT_EQ(shown.get_focus(), city);
    sktest::PressKey(shown, GDK_KEY_Tab);
    EXPECT_EQ(shown.get_focus(), headline);
    EXPECT_TRUE(headline->get_buffer()->get_has_selection());
    sktest::PressKey(shown, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    EXPECT_EQ(shown.get_focus(), city);
    // A single-line field takes no Return.
    sktest::PressKey(shown, GDK_KEY_Return);
    EXPECT_EQ(city->get_buffer()->get_text(), "");
    EXPECT_EQ(dialog.m_cityEdit.text, "");
  });
}

TEST_F(IPTCDialogWindowTest, APickListChoiceGoesIntoItsFieldAndEditsReachTheDialog) {
  CIPTCHeadlessDialog dialog(SettingsStore::Current(), false);
  dialog.OnInitDialog();
  CIPTCStationeryLists::AddToList("Bob", "CAT_PERSONS_SHOWN");
  CIPTCStationeryLists::AddToList("Zoe", "CAT_PERSONS_SHOWN");
  IPTCDialogWindow window(dialog, false);
  Run(window, [&](Gtk::Window&) {
    SKTextView* persons = window.TextViewOf(dialog.m_personsShownEdit);
    ASSERT_NE(persons, nullptr);
    persons->grab_focus();
    persons->SetStringValue("Ann");  // as typed
    EXPECT_EQ(dialog.m_personsShownEdit.text, "Ann");
    EXPECT_EQ(window.FocusedField(), &dialog.m_personsShownEdit);
    PopupMenuButton* popup = window.PopupButton(IPTCPopupControlID(37, 0));
    ASSERT_NE(popup, nullptr);
    popup->Button().set_active(true);  // the click: the menu is rebuilt and shown
    sktest::PumpEvents(50);
    Gtk::MenuItem* bob = nullptr;
    for (Gtk::Widget* child : popup->Menu().get_children())
      if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_label() == "Bob") bob = item;
    ASSERT_NE(bob, nullptr);
    bob->activate();
    popup->Menu().popdown();
    sktest::PumpEvents(20);
    EXPECT_EQ(dialog.m_personsShownEdit.text, "Ann, Bob");
    EXPECT_EQ(persons->get_buffer()->get_text(), "Ann, Bob");
    // Pasting goes to the focused field's selection.
    persons->SelectText();
    window.Popups().PasteText("Carl");
    EXPECT_EQ(dialog.m_personsShownEdit.text, "Carl");
  });
}

TEST_F(IPTCDialogWindowTest, AMisspeltCaptionWordGetsTheSpellCheckersMark) {
  ASSERT_TRUE(IPTCDialogWindow::CaptionSpellCheckingAvailable()) << "no spelling dictionary (hunspell-en-us)";
  CIPTCHeadlessDialog dialog(SettingsStore::Current(), false);
  dialog.OnInitDialog();
  dialog.m_captionEdit.text = "The boats at dawnn";
  IPTCDialogWindow window(dialog, false);
  Run(window, [&](Gtk::Window&) {
    SKTextView* caption = window.TextViewOf(dialog.m_captionEdit);
    ASSERT_NE(caption, nullptr);
    sktest::PumpEvents(300);
    Glib::RefPtr<Gtk::TextBuffer> buffer = caption->get_buffer();
    // gspell marks misspelt words with an unnamed underlining tag.
    std::vector<GtkTextTag*> error;
    gtk_text_tag_table_foreach(
        buffer->get_tag_table()->gobj(),
        [](GtkTextTag* tag, gpointer data) {
          PangoUnderline underline = PANGO_UNDERLINE_NONE;
          g_object_get(tag, "underline", &underline, nullptr);
          gchar* name = nullptr;
          g_object_get(tag, "name", &name, nullptr);
          const bool named = name != nullptr;
          g_free(name);
          if (!named && underline != PANGO_UNDERLINE_NONE) static_cast<std::vector<GtkTextTag*>*>(data)->push_back(tag);
        },
        &error);
    GspellTextBuffer* gspellBuffer = gspell_text_buffer_get_from_gtk_text_buffer(buffer->gobj());
    GspellChecker* checker = gspell_text_buffer_get_spell_checker(gspellBuffer);
    ASSERT_NE(checker, nullptr);
    const GspellLanguage* language = gspell_checker_get_language(checker);
    EXPECT_TRUE(gspell_text_view_get_inline_spell_checking(gspell_text_view_get_from_gtk_text_view(caption->gobj())));
    EXPECT_FALSE(gspell_checker_check_word(checker, "dawnn", -1, nullptr))
        << (language ? gspell_language_get_code(language) : "no language");
    ASSERT_EQ(error.size(), 1u);
    Gtk::TextIter misspelt = buffer->get_iter_at_offset(15), word = buffer->get_iter_at_offset(5);
    EXPECT_TRUE(gtk_text_iter_has_tag(misspelt.gobj(), error[0]));
    EXPECT_FALSE(gtk_text_iter_has_tag(word.gobj(), error[0]));
  });
}

TEST_F(IPTCDialogWindowTest, ThePadIsTitledAndKeepsItsWidth) {
  CIPTCHeadlessDialog dialog(SettingsStore::Current(), true);
  dialog.OnInitDialog();
  IPTCDialogWindow window(dialog, true);
  Run(window, [&](Gtk::Window& shown) {
    EXPECT_EQ(shown.get_title(), "IPTC Stationery Pad");
    shown.resize(1400, 300);
    sktest::PumpEvents(200);
    int width = 0, height = 0;
    shown.get_size(width, height);
    EXPECT_EQ(width, 963);
    EXPECT_GE(height, 400);
    // The second column starts at 482.
    SKTextView* city = window.TextViewOf(dialog.m_cityEdit);
    ASSERT_NE(city, nullptr);
    int x = 0, y = 0;
    Gtk::Widget* outer = window.OuterOf(dialog.m_cityEdit);
    ASSERT_NE(outer, nullptr);
    outer->translate_coordinates(*outer->get_parent(), 0, 0, x, y);
    EXPECT_EQ(x, 482);
    // A one-line field is a text view made into a themed text field: the frame, the
    // clip inset 3 by 2, the field's behaviour.
    auto* frame = dynamic_cast<SKTextViewFrame*>(outer);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(city->get_parent()->get_parent(), frame);
    EXPECT_EQ(frame->XInset(), 3);
    EXPECT_EQ(frame->YInset(), 2);
    EXPECT_TRUE(city->IsFieldEditor());
  });
}

TEST_F(IPTCDialogWindowTest, ACaptionThatIsNotUTF8IsKeptByAnUneditedSave) {
  const std::string source = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
  ASSERT_FALSE(source.empty()) << sktest::LastMissingTestData();
  const std::string dir = sktest::MakeTempDir("latin1");
  const std::string photo = dir + "/latin1.jpg", before = dir + "/before.jpg";
  std::filesystem::copy_file(source, photo);
  std::filesystem::permissions(photo, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  // Latin-1 bytes in a record that says UTF-8.
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:CodedCharacterSet=UTF8",
                         "-IPTC:Caption-Abstract=Caf\xe9 cr\xe8me", photo})
                .exitCode,
            0);
  std::filesystem::copy_file(photo, before);
  ASSERT_EQ(KIVInit(), kKIVOK);
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  KIVImageInfoRec* info = OpenPhoto(photo);
  ASSERT_NE(info, nullptr);
  // Opened, shown repaired, saved without an edit: nothing counts as changed.
  for (const bool edit : {false, true}) {
    IPTCRec record;
    ASSERT_EQ(KIVLoadIPTCForImage(&prefs, info, &record, false), kKIVOK);
    CIPTCHeadlessDialog dialog(SettingsStore::Current(), false);
    dialog.OnInitDialog();
    dialog.SetFieldsFromRecord(&record, 0);
    EXPECT_EQ(dialog.m_captionEdit.text, "Caf\xe9 cr\xe8me");
    IPTCDialogWindow window(dialog, false);
    Run(window, [&](Gtk::Window&) {
      SKTextView* caption = window.TextViewOf(dialog.m_captionEdit);
      ASSERT_NE(caption, nullptr);
      EXPECT_EQ(caption->StringValue(), "Caf? cr?me");
      if (edit) caption->SetStringValue("Hello");
    });
    EXPECT_EQ(window.UserEdited(dialog.m_captionEdit), edit);
    bool changed = false, second = false;
    dialog.GetFieldsIntoRecord(&record, changed, second);
    EXPECT_EQ(changed, edit);
    if (changed) {
      EXPECT_EQ(KIVSaveIPTCForImage(&prefs, info, &record, true, true), kKIVOK);
      EXPECT_EQ(sktest::Run({"exiftool", "-s3", "-IPTC:Caption-Abstract", photo}).out, "Hello\n");
    } else {
      EXPECT_EQ(sktest::Run({"cmp", photo, before}).exitCode, 0);
    }
  }
  KIVCloseImage(&info);
  KIVTerminate();
}

// exiftool's IIM fields beside a packet that holds only the headline: the window
// shows both, the caption from the IIM block and the headline from the packet.
TEST_F(IPTCDialogWindowTest, ShowsTheIIMFieldsExiftoolWroteBesideAnXMPPacket) {
  const std::string photo = sktest::CopyTestData("jpeg/exif/Canon_EOS_350D.jpg", "both.jpg");
  ASSERT_FALSE(photo.empty()) << sktest::LastMissingTestData();
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-charset", "iptc=UTF8",
                         "-IPTC:CodedCharacterSet=UTF8", "-IPTC:Caption-Abstract=Élan at the Café",
                         "-IPTC:City=Zürich", "-XMP-photoshop:Headline=Dawn patrol", photo})
                .exitCode,
            0);
  ASSERT_EQ(KIVInit(), kKIVOK);
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  KIVImageInfoRec* info = OpenPhoto(photo);
  ASSERT_NE(info, nullptr);
  IPTCRec record;
  ASSERT_EQ(KIVLoadIPTCForImage(&prefs, info, &record, false), kKIVOK);
  CIPTCHeadlessDialog dialog(SettingsStore::Current(), false);
  dialog.OnInitDialog();
  dialog.SetFieldsFromRecord(&record, 0);
  IPTCDialogWindow window(dialog, false);
  Run(window, [&](Gtk::Window&) {
    SKTextView* caption = window.TextViewOf(dialog.m_captionEdit);
    SKTextView* headline = window.TextViewOf(dialog.m_headlineEdit);
    ASSERT_TRUE(caption && headline);
    EXPECT_EQ(caption->StringValue(), "Élan at the Café");
    EXPECT_EQ(headline->StringValue(), "Dawn patrol");
  });
  EXPECT_EQ(dialog.m_cityEdit.text, "Zürich");
  KIVCloseImage(&info);
  KIVTerminate();
}

}  // namespace
