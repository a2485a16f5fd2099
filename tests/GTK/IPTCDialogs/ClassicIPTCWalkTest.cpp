// Walks the classic IPTC Info as a user does, with "UseClassicIPTC" on: "I" on the
// selected photo opens the fixed window on its caption, Tab runs the classic cycle,
// the country code keeps three letters, a right-click on Clear opens the chooser,
// and OK writes what was typed (exiftool reads it back). In military mode the same
// key opens the military window, whose Tab leaves Copyright out. From the Photos
// menu, Convert IPTC Text Encodings re-encodes a Mac Roman caption as UTF-8.
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/menubar.h>
#include <gtkmm/textview.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "Browser/ContactSheetCommandServices.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/ClassicClearIPTCFieldsDialog.h"
#include "IPTCDialogs/ClassicIPTCDialogs.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/XMPNamespaces.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesAutocomplete.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Source_GTK/BatchTools/BatchToolWindow.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/CThumbnailControl.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CPopupMenuButton.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/IPTCDialogs/ClassicClearIPTCFieldsWindow.h"
#include "Source_GTK/IPTCDialogs/ClassicIPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogFrameButtons.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindows.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/VariablesDialogs/EditServicesInstall.h"
#include "Variables/CSequence.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/MessageBoxTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/SnapshotTestSupport.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

using sktest::WaitFor;

// The entry `title` of a pop-up's menu, or null.
Gtk::MenuItem* FindInMenu(Gtk::Menu& menu, const std::string& title) {
  // The label must equal `title` in full, so an entry such as Add "Bergen" is found only with its
  // quotes. A child that is not a menu item is passed over, and the first match wins.
  for (Gtk::Widget* child : menu.get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_label() == title) return item;
  // Null means "not in this menu". The callers check for it themselves, some of them only after
  // the menu has been closed.
  return nullptr;
}

// A failed ASSERT here returns from this helper only, so the calling handler runs on and its next
// check of the title or the field shows the failure too.
void ChooseSnapshot(ClassicIPTCDialogWindow& window, const std::string& title) {
  ASSERT_NE(window.FrameButtons(), nullptr);
  sktest::ChooseSnapshot(window.FrameButtons()->SnapshotWidget(), title);
}

// Each test opens a folder with one photo, sets the preferences that pick the form, queues a
// handler with WhenModal and only then triggers the window. The trigger does not return before the
// window has closed, so a handler queued after it would come too late. Checks on the open window
// belong in the handler, and checks on what was stored come after the trigger.
class ClassicIPTCWalkTest : public sktest::ShellBrowserFixture, protected sktest::OwnSettings {
 protected:
  // The base fixture comes first, then the dialogs, the lists and the sequence that the windows
  // work with. Message boxes are replaced by `boxes`, whose answers keep a question from halting
  // the walk, and beeps are counted instead of sounded.
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    IPTCDialogsWindowsInstall();
    sktest::SetProgramService(&ProgramServices::iptcDialogWindows, &IPTCDialogGtkWindows());
    CPreferences::GetPreferences();
    CIPTCStationeryLists::InitializeIPTCStationeryLists();
    CSequence::InitGlobalSequence();
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
    SKSetBeeper([this] { ++beeps; });
  }
  void TearDown() override {
    // The beeper holds `this` and the message box service points at a member, so both are taken
    // out while the fixture still exists. The lists filled in SetUp are released before the base
    // fixture goes down.
    SKSetBeeper(nullptr);
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    CIPTCStationeryLists::SaveAndRelease();
    ShellBrowserFixture::TearDown();
  }
  // On true, `doc`, `window` and `sheet` are set and the one photo is selected, which the key and
  // the menu commands act on. False can mean that the test photo is missing, but also that the
  // document did not open or that the sheet did not settle in time.
  bool OpenFolder() {
    const std::string nikon = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
    if (nikon.empty()) return false;
    folder = sktest::MakeTempDir("classicwalk");
    photo = folder + "/Nikon_D90.jpg";
    std::filesystem::copy_file(nikon, photo);
    // The caption is written before the folder is opened, so the sheet meets the file in its final
    // state. -overwrite_original keeps exiftool from leaving a backup copy beside the photo. The
    // exit code is not looked at here; the tests that run without exiftool do not read the
    // caption.
    sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=Harbour at dawn", photo});
    doc = controller.NewDocumentFromPath(folder, nullptr);
    if (!doc) return false;
    window = GetShellBrowserSeam().KeyContactSheetWindow();
    sheet = window ? window->selectedContactSheetView() : nullptr;
    // Both conditions are needed: a sheet that has not begun to read the folder may be idle too,
    // but it does not have its one item yet.
    if (!sheet || !WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 1; })) return false;
    sheet->SelectAll();
    sktest::PumpEvents();
    return true;
  }
  // "I" in the grid, as the user presses it.
  void PressI() {
    // The key goes to the widget with the focus in the active window, so the window is made active
    // first and the grid focused after it. The call returns when the window opened by the key has
    // closed. If the window cannot be made active, no key is sent and the caller's check of
    // `shown` fails.
    ASSERT_TRUE(sktest::MakeKeyWindow(*window));
    sheet->SetFocus();
    sktest::PumpEvents();
    sktest::PressKey(*window, GDK_KEY_i);
  }

  // Every box, question or note, answered OK.
  sktest::AnsweringBoxes boxes{1};
  // A running total for the whole test, not reset between steps: the checks on the country code
  // expect 0, then 1, then 2.
  int beeps = 0;
  std::string folder, photo;
  // These stay null until OpenFolder has set them. The fixture only borrows them and deletes none.
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = nullptr;
};

TEST_F(ClassicIPTCWalkTest, TheIKeyOpensTheClassicFormWhoseOKWritesTheFields) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  GetAccessibilitySettings().useClassicIPTC = true;
  bool shown = false;
  // `shown` tells a handler that ran from a window that never opened; without it the test could
  // pass with none of the handler's checks made. An ASSERT that fails in the handler leaves the
  // handler, not the test.
  sktest::WhenModal([&](Gtk::Window& info) {
    shown = true;
    ClassicIPTCDialogWindow* current = ClassicIPTCDialogWindow::Current();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->PositionName(), "IPTCClassicInfo");
    EXPECT_EQ(info.get_title(), "IPTC Info for Nikon_D90.jpg");
    // The cast gives null both for a field the form does not have and for one of another widget
    // type, so the ASSERT below covers both.
    auto* caption = dynamic_cast<Gtk::TextView*>(current->FieldWidget("m_captionEdit"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->get_buffer()->get_text(), "Harbour at dawn");
    // The focus may reach the caption only after the window is up, so it is waited for and not
    // read once.
    ASSERT_TRUE(WaitFor([&] { return info.get_focus() == caption; }));

    // Tab from Source comes round to the caption; Shift-Tab goes back.
    Gtk::Widget* source = current->FieldWidget("m_sourceEdit");
    source->grab_focus();
    sktest::PressKey(info, GDK_KEY_Tab);
    EXPECT_EQ(info.get_focus(), caption);
    // X delivers Shift-Tab as the key ISO_Left_Tab with Shift held, not as Tab, so that is what is
    // sent here.
    sktest::PressKey(info, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
    EXPECT_EQ(info.get_focus(), source);

    // The country code: u, s gives US quietly; u, 1, s gives US with a beep; a
    // pasted four-letter text keeps three.
    auto* code = dynamic_cast<Gtk::Entry*>(current->FieldWidget(kClassicCountryCodeID));
    ASSERT_NE(code, nullptr);
    code->grab_focus();
    sktest::TypeKeys(info, "us");
    EXPECT_EQ(code->get_text(), "US");
    EXPECT_EQ(beeps, 0);
    // Emptying the field must not beep: the total after "u1s" is 1, which is the refused digit
    // alone.
    code->set_text("");
    sktest::TypeKeys(info, "u1s");
    EXPECT_EQ(code->get_text(), "US");
    EXPECT_EQ(beeps, 1);
    // set_text puts in the whole text at once, as a paste does, and so passes by the checks on
    // single keys. "fran" loses its fourth letter, is put in capitals and beeps once, which makes
    // 2. The FRA left here is the code that exiftool finds after OK.
    code->set_text("fran");
    EXPECT_EQ(code->get_text(), "FRA");
    EXPECT_EQ(beeps, 2);

    // A right-click on Clear opens the chooser for IPTC Info: Time enabled, the
    // apply-clear boxes not; Cancel leaves the tables alone.
    const IPTCXMPGroupSettings before = GetIPTCXMPGroupSettings();
    bool chooserShown = false;
    // This second handler is queued while the first is still running, because the chooser opens on
    // top of the IPTC window and must be answered before the click below returns.
    sktest::WhenModal(
        [&](Gtk::Window& chooser) {
          chooserShown = true;
          ClassicClearIPTCFieldsWindow* open = ClassicClearIPTCFieldsWindow::Current();
          ASSERT_NE(open, nullptr);
          EXPECT_TRUE(open->ClearBox(CClearIPTCFieldsDialog::kTimeEntry)->get_sensitive());
          EXPECT_FALSE(open->ApplyClearBox(14)->get_sensitive());
          // Clear None acts on the boxes of the open chooser. The comparison after it closes
          // checks that Cancel stored nothing of this in the settings.
          sktest::ClickButton(chooser, "Clear None");
          EXPECT_FALSE(open->ClearBox(14)->get_active());
          sktest::ClickButton(chooser, "Cancel");
        },
        20000, 2);
    Gtk::Button* clear = sktest::FindButton(&info, "Clear");
    ASSERT_NE(clear, nullptr);
    // The right-click is built by hand and given straight to the button. gtk_widget_event runs the
    // button's handlers before it returns, the chooser included, so `chooserShown` can be checked
    // right after it.
    GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
    press->button.button = 3;
    // gdk_event_free drops a reference on the event's window. Without the extra one taken here,
    // the button's GdkWindow would lose a reference that belongs to GTK.
    press->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(clear->gobj()))));
    gtk_widget_event(GTK_WIDGET(clear->gobj()), press);
    gdk_event_free(press);
    EXPECT_TRUE(chooserShown);
    EXPECT_EQ(0, std::memcmp(before.infoClearFlags, GetIPTCXMPGroupSettings().infoClearFlags,
                             sizeof before.infoClearFlags));

    auto* city = dynamic_cast<Gtk::Entry*>(current->FieldWidget("m_cityEdit"));
    ASSERT_NE(city, nullptr);
    city->grab_focus();
    sktest::TypeKeys(info, "Lyon");
    caption->grab_focus();
    // The buffer is emptied first so that the typed word replaces "Harbour at dawn" and does not
    // join it.
    caption->get_buffer()->set_text("");
    sktest::TypeKeys(info, "Quay");
    sktest::ClickButton(info, "OK");
  });
  PressI();
  EXPECT_TRUE(shown);
  EXPECT_EQ(ClassicIPTCDialogWindow::Current(), nullptr);
  // exiftool ends its output with a newline, so the expected texts carry one.
  EXPECT_EQ(sktest::ExiftoolTag(photo, "-IPTC:Caption-Abstract"), "Quay\n");
  EXPECT_EQ(sktest::ExiftoolTag(photo, "-IPTC:City"), "Lyon\n");
  EXPECT_EQ(sktest::ExiftoolTag(photo, "-IPTC:Country-PrimaryLocationCode"), "FRA\n");
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
}

// Both preferences are on, so the position name shows which of them wins. Cancel ends the walk, as
// nothing is to be written here.
TEST_F(ClassicIPTCWalkTest, MilitaryModeOpensTheMilitaryFormAheadOfTheClassicOne) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  GetAccessibilitySettings().useClassicIPTC = true;
  GetGeneralSettings().militaryMode = true;
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& info) {
    shown = true;
    ClassicIPTCDialogWindow* current = ClassicIPTCDialogWindow::Current();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->PositionName(), "IPTCInfoMil");
    // FieldWidget returns null for a field that the form does not have, which is how the two
    // left-out fields are told.
    EXPECT_EQ(current->FieldWidget("m_copyrightEdit"), nullptr);
    EXPECT_EQ(current->FieldWidget("m_editStatusEdit"), nullptr);
    Gtk::Widget* reference = current->FieldWidget("m_transmissionReferenceEdit");
    reference->grab_focus();
    sktest::PressKey(info, GDK_KEY_Tab);
    EXPECT_EQ(info.get_focus(), current->FieldWidget("m_cityEdit"));
    sktest::ClickButton(info, "Cancel");
  });
  PressI();
  EXPECT_TRUE(shown);
}

TEST_F(ClassicIPTCWalkTest, ConvertIPTCTextEncodingsFromThePhotosMenu) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  // Caption bytes 43 61 66 8E: "Café" in Mac Roman, without a 1:90 marker.
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-charset", "iptc=MacRoman",
                         "-IPTC:Caption-Abstract=Café", photo})
                .exitCode,
            0);
  // The sheet notices the rewritten file; select it again once it has.
  sktest::PumpEvents(500);
  // The sheet was idle with one item before the file was rewritten, so this wait alone could pass
  // before the change is noticed; the pause above gives the sheet time to start.
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 1; }));
  SKDoc_FlushIPTCRecords(doc);
  sheet->SelectAll();
  sktest::PumpEvents();
  // Input and output start out the same, a conversion that would change nothing. This is the state
  // in which Convert must be disabled until another output is chosen.
  GetApplicationSettings().convertIPTCInputEncoding = "MACROMAN";
  GetApplicationSettings().convertIPTCOutputEncoding = "MACROMAN";
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    shown = true;
    EXPECT_EQ(dialog.get_title(), "Convert IPTC Text Encodings");
    Gtk::Button* convert = sktest::FindButton(&dialog, "Convert");
    ASSERT_NE(convert, nullptr);
    EXPECT_FALSE(convert->get_sensitive());  // Mac Roman to Mac Roman
    BatchToolWindowController* tool = GetRunningBatchToolWindow();
    ASSERT_NE(tool, nullptr);
    auto* output = dynamic_cast<Gtk::ComboBoxText*>(tool->GetOutlet("m_outputEncodingCombo"));
    ASSERT_NE(output, nullptr);
    // set_active sends the combo's changed signal, as a choice by the user does, and that lets the
    // window enable Convert.
    output->set_active(0);  // Unicode
    sktest::PumpEvents();
    EXPECT_TRUE(convert->get_sensitive());
    convert->clicked();
  });
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  Gtk::Menu* photos = sktest::OpenMenu(*bar, "Photos");
  ASSERT_NE(photos, nullptr);
  Gtk::MenuItem* item = sktest::FindMenuItem(*photos, "Convert IPTC Text Encodings…");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->get_sensitive());
  // The menu is closed before the command runs, so that no open menu holds the input while the
  // dialog is up. activate() then returns only when the dialog has ended, and the depth of 0 below
  // checks that no modal window is left.
  bar->cancel();
  item->activate();
  EXPECT_TRUE(shown);
  EXPECT_EQ(SKModal::Depth(), 0);
  // The text and the marker are checked together: byte 8E must have become the UTF-8 pair C3 A9,
  // and the record must say that it is UTF-8, or other readers would take the two bytes for two
  // letters.
  EXPECT_EQ(sktest::ExiftoolTag(photo, "-IPTC:Caption-Abstract"), "Café\n");
  EXPECT_EQ(sktest::ExiftoolTag(photo, "-IPTC:CodedCharacterSet"), "UTF8\n");
  EXPECT_EQ(GetApplicationSettings().convertIPTCOutputEncoding, "UTF-8");
}

TEST_F(ClassicIPTCWalkTest, TheClassicPadFromTheImageMenuTicksWhatIsTypedAndKeepsTheColourClass) {
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  GetAccessibilitySettings().useClassicIPTC = true;
  // The pad is stored with a colour class before the window opens. The walk never touches that
  // value, so finding it again after OK shows that the classic form carries it through and does
  // not reset it.
  IPTCRec stored;
  stored.colorClassText = "3";
  stored.applyColorClass = true;
  ASSERT_TRUE(IPTC_XMP_Utils::SaveStationeryPad(&KIVPrefs::GetGlobalKIVPrefs(), &stored));
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& padWindow) {
    shown = true;
    ClassicIPTCDialogWindow* current = ClassicIPTCDialogWindow::Current();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->PositionName(), "IPTCClassicStationeryPad");
    EXPECT_EQ(padWindow.get_title(), "IPTC Stationery Pad");
    Gtk::CheckButton* cityBox = current->Box("m_cityCheckbox");
    Gtk::CheckButton* codeBox = current->Box("m_countryCodeCheckbox");
    Gtk::CheckButton* keywordsMerge = current->Box("m_addKeywordsCheck");
    ASSERT_TRUE(cityBox && codeBox && keywordsMerge);
    EXPECT_FALSE(cityBox->get_active());
    ASSERT_TRUE(WaitFor([&] { return padWindow.get_focus() == current->FieldWidget("m_cityEdit"); }));
    sktest::TypeKeys(padWindow, "Lyon");
    // Nothing ticks this box by hand: it was off a moment ago and typing in its field turned it
    // on. The country code gets the same check below.
    EXPECT_TRUE(cityBox->get_active());
    auto* code = dynamic_cast<Gtk::Entry*>(current->FieldWidget(kClassicCountryCodeID));
    ASSERT_NE(code, nullptr);
    code->grab_focus();
    sktest::TypeKeys(padWindow, "fr");
    EXPECT_TRUE(codeBox->get_active());
    // The merge box is set directly, with no keyword typed, so its flag must be kept for a field
    // that is empty.
    keywordsMerge->set_active(true);
    sktest::ClickButton(padWindow, "OK");
  });
  Gtk::MenuItem* padItem = sktest::MenuBarItem(window, "Image", "IPTC Stationery Pad…");
  ASSERT_NE(padItem, nullptr);
  padItem->activate();
  EXPECT_TRUE(shown);
  // A fresh record is loaded, so the checks below see what was stored and nothing left over from
  // `stored`.
  IPTCRec after;
  ASSERT_TRUE(IPTC_XMP_Utils::LoadStationeryPad(&KIVPrefs::GetGlobalKIVPrefs(), &after));
  std::string city, code;
  // The number holds the IIM record in its high byte and the data set in its low byte: 0x025A is
  // 2:90, the city, 0x0264 is 2:100, the country code, and 0x0219 is 2:25, the keywords.
  IPTCGetDataSet(&after, 0x025A, 0, true, city);
  IPTCGetDataSet(&after, 0x0264, 0, true, code);
  EXPECT_EQ(city, "Lyon");
  EXPECT_EQ(code, "FR");
  EXPECT_TRUE(IPTCGetFieldFlag(&after, 0x025A, 0));
  EXPECT_TRUE(IPTCGetFieldFlag(&after, 0x0264, 0));
  EXPECT_TRUE(IPTCGetMergeFlag(&after, 0x0219, 0));
  EXPECT_EQ(after.colorClassText, "3");
  EXPECT_TRUE(after.applyColorClass);
}

// Classic Info shows the photo and its sound buttons; the classic fields offer
// their pick lists, in the pop-up and while typing: choosing a city replaces the
// City field. A snapshot saved in classic IPTC Info loads into the classic pad, whose
// boxes follow the fields it fills; OK in Info writes the chosen city.
TEST_F(ClassicIPTCWalkTest, ClassicFieldsOfferTheirPickListsAndSnapshotsGoFromInfoToThePad) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  GetAccessibilitySettings().useClassicIPTC = true;
  // The city goes into the list before the window opens; both the completion and the pop-up are
  // expected to offer it.
  CIPTCStationeryLists::AddToList("Oslo", "CAT_CITIES");
  // The program's typing services, as its start-up installs them.
  InstallEditServices();
  // `completing` is a reference, so the lines below change the settings in use, while
  // `completingBefore` is a copy that is put back at the end of the test.
  AutocompleteSettings& completing = GetAutocompleteSettings();
  const AutocompleteSettings completingBefore = completing;
  completing.enabled = true;
  completing.keys = 0;
  completing.iptcFieldsOnly = true;
  // This supplies the name when "Save..." asks for one, so the snapshot is called "fjord" without
  // a dialog to answer.
  sktest::NamedSnapshots names;
  names.name = "fjord";
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& info) {
    shown = true;
    ClassicIPTCDialogWindow* current = ClassicIPTCDialogWindow::Current();
    ASSERT_NE(current, nullptr);
    auto* city = dynamic_cast<Gtk::Entry*>(current->FieldWidget("m_cityEdit"));
    ASSERT_NE(city, nullptr);
    // The photo's picture and the sound buttons; the photo has no sounds to stop.
    ASSERT_NE(current->Thumbnail(), nullptr);
    // The picture may arrive after the window has opened, so it is waited for.
    EXPECT_TRUE(WaitFor([&] { return current->Thumbnail()->Control().Bitmap() != nullptr; }, 30));
    Gtk::Button* stop = sktest::FindButton(&info, "Stop");
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->get_sensitive());
    // Typing offers the field's own pick list.
    city->grab_focus();
    sktest::TypeKeys(info, "Os");
    Glib::RefPtr<Gtk::EntryCompletion> completion = city->get_completion();
    EXPECT_TRUE(completion);
    std::vector<std::string> offered;
    // The EXPECT above does not stop the handler, so a missing completion must be kept from being
    // followed here. `offered` then stays empty and the comparison fails as well.
    if (completion)
      for (const Gtk::TreeRow& row : completion->get_model()->children()) {
        Glib::ustring word;
        row.get_value(0, word);
        offered.push_back(word);
      }
    // The whole list is compared, so a word from another field's list would fail this too.
    EXPECT_EQ(offered, std::vector<std::string>{"Oslo"});
    // "Bergen" is not in the list, so the pop-up has something to offer for adding, and choosing
    // Oslo has a text to replace.
    city->set_text("Bergen");
    // Every classic field has its pop-up beside it, the country code too.
    for (const char* id : {"m_captionEdit", "m_keywordsEdit", "m_sourceEdit", "m_countryCodeCombobox"})
      EXPECT_NE(current->PopupButtonOf(id), nullptr) << id;
    PopupMenuButton* popup = current->PopupButtonOf("m_cityEdit");
    ASSERT_NE(popup, nullptr);
    popup->Button().set_active(true);
    sktest::PumpEvents(50);
    // The item is looked up while the pop-up is open and activated after it has closed, so the
    // ASSERT between them cannot leave the menu standing open.
    Gtk::MenuItem* oslo = FindInMenu(popup->Menu(), "Oslo");
    EXPECT_NE(FindInMenu(popup->Menu(), "Add \"Bergen\""), nullptr);
    popup->Menu().popdown();
    ASSERT_NE(oslo, nullptr);
    oslo->activate();
    sktest::PumpEvents(20);
    EXPECT_EQ(city->get_text(), "Oslo");
    ChooseSnapshot(*current, "Save...");
    EXPECT_EQ(info.get_title(), "IPTC Info for Nikon_D90.jpg : fjord");
    // The title is read again a little later, because a change reported late by one of the fields
    // could take the snapshot's name off it.
    sktest::PumpEvents(250);
    EXPECT_EQ(info.get_title(), "IPTC Info for Nikon_D90.jpg : fjord");
    sktest::ClickButton(info, "OK");
  });
  PressI();
  ASSERT_TRUE(shown);
  EXPECT_EQ(sktest::ExiftoolTag(photo, "-IPTC:City"), "Oslo\n");
  // The caption was not edited in this walk, so OK must write it back as it was.
  EXPECT_EQ(sktest::ExiftoolTag(photo, "-IPTC:Caption-Abstract"), "Harbour at dawn\n");

  // The second half opens the pad on the same settings, where the snapshot saved from the Info
  // window must be on offer under its name.
  bool padShown = false;
  sktest::WhenModal([&](Gtk::Window& padWindow) {
    padShown = true;
    ClassicIPTCDialogWindow* current = ClassicIPTCDialogWindow::Current();
    ASSERT_NE(current, nullptr);
    ChooseSnapshot(*current, "fjord");
    EXPECT_EQ(padWindow.get_title(), "IPTC Stationery Pad : fjord");
    auto* city = dynamic_cast<Gtk::Entry*>(current->FieldWidget("m_cityEdit"));
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->get_text(), "Oslo");
    // The boxes follow what the snapshot holds: the city has Oslo and the caption has the text
    // from OpenFolder, so both are ticked, while Source was given no text and stays off.
    EXPECT_TRUE(current->Box("m_cityCheckbox")->get_active());
    EXPECT_TRUE(current->Box("m_captionCheckbox")->get_active());
    EXPECT_FALSE(current->Box("m_sourceCheckbox")->get_active());
    sktest::ClickButton(padWindow, "Cancel");
  });
  Gtk::MenuItem* padItem = sktest::MenuBarItem(window, "Image", "IPTC Stationery Pad…");
  ASSERT_NE(padItem, nullptr);
  padItem->activate();
  EXPECT_TRUE(padShown);
  completing = completingBefore;
}

}  // namespace
