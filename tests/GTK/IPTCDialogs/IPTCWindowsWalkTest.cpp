// Walks IPTC Info and the Stationery Pad as a user does: a folder open in the
// browser window, "I" on the selected photo opens IPTC Info on its caption, typing
// and Ctrl+N save it and move on, the close box with changes asks; the pad from the
// Image menu ticks the rows typed into, OK keeps it and the menu's Apply IPTC
// Stationery writes it into the selected photos. exiftool reads the files back.
// The pad's Load, Save, snapshot, Clear (right-click: the chooser), User/Client
// Variables and Variables buttons, a city from its pop-up, Location Shown rows
// reordered; a snapshot of IPTC Info saved and loaded back; Edit > Select by Date
// Range… picks the photo whose capture date lies in the range. Alt held turns OK
// into Eval; Play and Stop sound a photo's voice note.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtkmm/clipboard.h>
#include <gtkmm/treeview.h>
#include <string>
#include <vector>

#include "tests/support/GuiWalkSupport.h"
#include "Document/CSKDoc.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "IPTCDialogs/CIPTCInfo.h"
#include "IPTCDialogs/CIPTCInfoControls.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Foundation/AppUtilsCommon.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Source_GTK/Browser/SelectDateRangeDialogController.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/CDateTimeCtrl.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CHeaderStatic.h"
#include "Source_GTK/Framework/CMultiColumnTextTable.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "tests/support/FakeChoosers.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogFrameButtons.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Settings/PreferencesAutocomplete.h"
#include "Source_GTK/Framework/SKEditServices.h"
#include "Source_GTK/VariablesDialogs/EditServicesInstall.h"
#include "Variables/Autocomplete.h"
#include "Variables/CSequence.h"
#include "Variables/CodeReplacement.h"
#include "Variables/VariablesInstall.h"
#include "Foundation/AsyncOpenALSoundPlayer.h"
#include "tests/support/AutocompleteTestSupport.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/MessageBoxTestSupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/IPTCWindowsFixture.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/SnapshotTestSupport.h"
#include "tests/support/TestSupport.h"

// From gdk/gdkx.h, which cannot come after the glibmm headers (Xlib's macros).
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

using sktest::WaitFor;

std::string ExifCaption(const std::string& path, const char* tag = "-IPTC:Caption-Abstract") {
  sktest::RunResult r = sktest::Run({"exiftool", "-s3", tag, path});
  return r.out;
}

void ChooseSnapshot(IPTCDialogWindow& window, const std::string& title) {
  ASSERT_NE(window.FrameButtons(), nullptr);
  sktest::ChooseSnapshot(window.FrameButtons()->SnapshotWidget(), title);
}

// The texts of the mapped section headers under `widget`.
void HeaderTexts(Gtk::Widget* widget, std::vector<std::string>& texts) {
  if (auto* header = dynamic_cast<HeaderStatic*>(widget); header && header->get_mapped() && header->staticWnd()) {
    std::string text;
    header->staticWnd()->GetWindowText(text);
    texts.push_back(text);
  }
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children()) HeaderTexts(child, texts);
}

std::string XPath(const std::string& expression, const std::string& file) {
  sktest::RunResult r = sktest::Run({"xmllint", "--xpath", expression, file});
  while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r.out;
}

Gtk::TreeView* FindTreeView(Gtk::Widget* widget) {
  if (auto* tree = dynamic_cast<Gtk::TreeView*>(widget)) return tree;
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children())
      if (Gtk::TreeView* tree = FindTreeView(child)) return tree;
  return nullptr;
}

// The word-completion list open over `owner` (a pop-up list window), else null.
Gtk::TreeView* OpenCompletionList(Gtk::Window& owner) {
  for (Gtk::Window* w : Gtk::Window::list_toplevels())
    if (w->get_visible() && w->get_window_type() == Gtk::WINDOW_POPUP && w->get_transient_for() == &owner)
      if (Gtk::TreeView* list = FindTreeView(w)) return list;
  return nullptr;
}

std::vector<std::string> ListRows(Gtk::TreeView* list, std::string* chosen) {
  std::vector<std::string> rows;
  Glib::RefPtr<Gtk::TreeModel> model = list->get_model();
  for (const Gtk::TreeRow& row : model->children()) {
    Glib::ustring word;
    row.get_value(0, word);
    rows.push_back(word);
    if (chosen && list->get_selection()->is_selected(row)) *chosen = word;
  }
  return rows;
}

}  // namespace

class IPTCWindowsWalkTest : public sktest::IPTCWindowsFixture {
 protected:
  void TearDown() override {
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    IPTCWindowsFixture::TearDown();
  }

  // Copies the two sample photos (the first with a voice note beside it when
  // `withSound`), opens their folder and waits for both cells.
  bool OpenFolder(bool withSound = false, const std::function<void()>& prepare = {}) {
    const std::string nikon = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
    const std::string pentax = sktest::TestDataPath("jpeg/exif/Pentax_istD.jpg");
    if (nikon.empty() || pentax.empty()) return false;
    folder = sktest::MakeTempDir("walk");
    first = folder + "/Nikon_D90.jpg";
    second = folder + "/Pentax_istD.jpg";
    std::filesystem::copy_file(nikon, first);
    std::filesystem::copy_file(pentax, second);
    sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=Harbour at dawn", first});
    if (withSound) sktest::WriteFile(folder + "/Nikon_D90.wav", sktest::SilentWav(60));
    if (prepare) prepare();
    doc = controller.NewDocumentFromPath(folder, nullptr);
    if (!doc) return false;
    window = GetShellBrowserSeam().KeyContactSheetWindow();
    sheet = window ? window->selectedContactSheetView() : nullptr;
    return sheet && WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 2; });
  }

  // Presses "I" in the browser, as a user opens IPTC Info on the selected photo, and
  // runs `action` while its window is up; false when it never showed.
  bool RunInfo(const std::function<void(Gtk::Window&, IPTCDialogWindow&, CIPTCInfo&)>& action) {
    bool shown = false;
    sktest::WhenModal(
        [&](Gtk::Window& info) {
          shown = true;
          IPTCDialogWindow* current = IPTCDialogWindow::Current();
          ASSERT_NE(current, nullptr);
          action(info, *current, dynamic_cast<CIPTCInfo&>(current->Dialog()));
        },
        60000);
    sktest::PressKey(*window, GDK_KEY_i);
    return shown;
  }

  // The first photo alone selected and the grid the key window's focus, so that
  // "I" opens IPTC Info on it.
  bool FocusOnFirstPhoto() {
    sheet->Grid().SelectNone();
    sheet->Grid().SelectRangeFromThrough(0, 0);
    if (!sktest::MakeKeyWindow(*window)) return false;
    sheet->SetFocus();
    sktest::PumpEvents();
    return true;
  }

  std::string folder, first, second;
};

TEST_F(IPTCWindowsWalkTest, TheIKeyOpensIPTCInfoWhoseNextKeySavesAndMovesOn) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  sktest::ScriptedBoxes boxes;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  sktest::NamedSnapshots names;
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(FocusOnFirstPhoto());

  EXPECT_TRUE(RunInfo([&](Gtk::Window& info, IPTCDialogWindow& w, CIPTCInfo& dialog) {
    IPTCDialogWindow* current = &w;
    // Titled with the photo's name once on screen.
    EXPECT_TRUE(WaitFor([&] { return info.get_title() == "IPTC Info for Nikon_D90.jpg"; })) << info.get_title();
    ASSERT_TRUE(WaitFor([&] { return info.get_focus() == current->TextViewOf(dialog.m_captionEdit); }));
    SKTextView* caption = current->TextViewOf(dialog.m_captionEdit);
    EXPECT_EQ(caption->get_buffer()->get_text(), "Harbour at dawn");
    EXPECT_TRUE(caption->get_buffer()->get_has_selection());
    // The navigation buttons follow the dialog: nothing before the first photo.
    Gtk::Button* previous = sktest::FindButton(&info, "Previous");
    Gtk::Button* next = sktest::FindButton(&info, "Next");
    ASSERT_TRUE(previous && next);
    EXPECT_FALSE(previous->get_sensitive());
    EXPECT_TRUE(next->get_sensitive());

    sktest::PressKey(info, GDK_KEY_End);
    sktest::TypeKeys(info, ", calm");
    EXPECT_EQ(dialog.m_captionEdit.text, "Harbour at dawn, calm");
    // The date row: "Current Date" locks the pickers, "Date Created" gives them back.
    Gtk::ComboBoxText* dateMode = current->ComboOf(dialog.m_dateCombo);
    SKDatePicker* date = current->DateOf(dialog.m_dateControl);
    ASSERT_TRUE(dateMode && date);
    EXPECT_TRUE(date->get_sensitive());
    dateMode->set_active(1);
    EXPECT_FALSE(date->get_sensitive());
    dateMode->set_active(0);
    EXPECT_TRUE(date->get_sensitive());
    sktest::PressKey(info, GDK_KEY_n, GDK_CONTROL_MASK);
    EXPECT_EQ(info.get_title(), "IPTC Info for Pentax_istD.jpg");
    EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
    EXPECT_EQ(ExifCaption(first), "Harbour at dawn, calm\n");
    EXPECT_TRUE(previous->get_sensitive());

    // Ctrl+B saves without asking and goes back; a key without Ctrl is typed.
    caption->SelectText();
    sktest::TypeKeys(info, "Gull n");
    EXPECT_EQ(info.get_title(), "IPTC Info for Pentax_istD.jpg");
    sktest::PressKey(info, GDK_KEY_b, GDK_CONTROL_MASK);
    EXPECT_EQ(info.get_title(), "IPTC Info for Nikon_D90.jpg");
    EXPECT_TRUE(boxes.asked.empty());
    EXPECT_EQ(ExifCaption(second), "Gull n\n");
    // Ctrl+Shift+N with changes asks first; not saving leaves the file alone.
    caption->SelectText();
    sktest::TypeKeys(info, "Lost");
    sktest::PressKey(info, GDK_KEY_N, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    EXPECT_EQ(info.get_title(), "IPTC Info for Pentax_istD.jpg");
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0], "Changes have been made.  Do you want to save your changes?");
    EXPECT_EQ(ExifCaption(first), "Harbour at dawn, calm\n");

    // The lightning button keeps Info's fields as a snapshot, whose apply flags
    // mark the fields that hold text; loading it puts them back after a change.
    names.name = "info";
    const std::string snapshot = AppUtils::GetPreferencesFolderPath() + "IPTCDialogSettings/info.snap";
    // A repeated run finds the last run's snapshot, whose "replace it?" would be one
    // question more.
    std::filesystem::remove(snapshot);
    ChooseSnapshot(*current, "Save...");
    ASSERT_TRUE(std::filesystem::exists(snapshot));
    EXPECT_NE(XPath("string(/IPTCSettings/ApplyFlags)", snapshot).find('1'), std::string::npos);
    caption->SelectText();
    sktest::TypeKeys(info, "Skua");
    ChooseSnapshot(*current, "info");
    EXPECT_EQ(caption->get_buffer()->get_text(), "Gull n");

    // The close box with changes asks; Cancel keeps the window, No closes it unsaved.
    caption->SelectText();
    sktest::TypeKeys(info, "Tern");
    info.close();
    sktest::PumpEvents();
    EXPECT_EQ(boxes.asked.size(), 2u);
    EXPECT_TRUE(info.get_visible());
    boxes.answers = {7};
    info.close();
  }));
  EXPECT_EQ(IPTCDialogWindow::Current(), nullptr);
  EXPECT_EQ(boxes.asked.size(), 3u);
  EXPECT_EQ(ExifCaption(second), "Gull n\n");
  EXPECT_EQ(ExifCaption(first), "Harbour at dawn, calm\n");
}

TEST_F(IPTCWindowsWalkTest, ThePadFromTheMenuTicksWhatIsTypedAndItsApplyWritesTheSelection) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  sheet->SelectAll();
  sktest::PumpEvents();
  Gtk::MenuItem* applyItem = sktest::MenuBarItem(window, "Image", "Apply IPTC Stationery");
  ASSERT_NE(applyItem, nullptr);

  RunPad(window, [&](Gtk::Window& padWindow, IPTCDialogWindow& w, CIPTCStationeryPad& pad) {
    IPTCDialogWindow* current = &w;
    EXPECT_EQ(padWindow.get_title(), "IPTC Stationery Pad");
    // The date row stays inside its column (450 wide, the second starts at 482).
    SKDatePicker* datePicker = current->DateOf(pad.m_dateControl);
    ASSERT_NE(datePicker, nullptr);
    Gtk::Widget* fixed = datePicker->get_parent();
    int pickerX = 0, pickerY = 0;
    datePicker->translate_coordinates(*fixed, 0, 0, pickerX, pickerY);
    const int column = pickerX >= 482 ? 482 : 0;
    EXPECT_LE(pickerX + datePicker->get_allocated_width(), column + 450)
        << pickerX << " + " << datePicker->get_allocated_width();
    Gtk::CheckButton* headlineBox = current->CheckOf(*pad.ApplyBox("Headline"));
    Gtk::CheckButton* urgencyBox = current->CheckOf(*pad.ApplyBox("Urgency"));
    ASSERT_TRUE(headlineBox && urgencyBox);
    EXPECT_FALSE(headlineBox->get_active());
    // Typing ticks the row; clearing the text again does not untick it.
    SKTextView* headline = current->TextViewOf(pad.m_headlineEdit);
    ASSERT_NE(headline, nullptr);
    headline->grab_focus();
    sktest::TypeKeys(padWindow, "Xa");
    EXPECT_TRUE(headlineBox->get_active());
    sktest::PressKey(padWindow, GDK_KEY_BackSpace);
    sktest::PressKey(padWindow, GDK_KEY_BackSpace);
    EXPECT_TRUE(headlineBox->get_active());
    sktest::TypeKeys(padWindow, "Regatta");
    // A choice in a pop-up ticks its row too.
    Gtk::ComboBoxText* urgency = current->ComboOf(pad.m_urgencyCombobox);
    ASSERT_NE(urgency, nullptr);
    urgency->set_active(2);
    EXPECT_TRUE(urgencyBox->get_active());
    // The colour class's evaluate field shows only with its evaluate choice.
    SKTextView* eval = current->TextViewOf(pad.m_colorClassEval);
    ASSERT_NE(eval, nullptr);
    Gtk::Widget* evalFrame = current->OuterOf(pad.m_colorClassEval);
    ASSERT_NE(evalFrame, nullptr);
    EXPECT_TRUE(eval->is_ancestor(*evalFrame));
    EXPECT_FALSE(evalFrame->get_visible());
    current->ComboOf(pad.m_colorClassCombo)->set_active(static_cast<int>(pad.m_colorClassCombo.items.size()) - 1);
    EXPECT_TRUE(evalFrame->get_visible());
    // Typing into an evaluate field ticks its row.
    Gtk::CheckButton* colourBox = current->CheckOf(*pad.ApplyBox("Color Class"));
    ASSERT_NE(colourBox, nullptr);
    colourBox->set_active(false);
    eval->grab_focus();
    sktest::TypeKeys(padWindow, "3");
    EXPECT_TRUE(colourBox->get_active());
    colourBox->set_active(false);
    // Only City's box has a red title.
    auto* cityTitle = dynamic_cast<Gtk::Label*>(current->CheckOf(*pad.ApplyBox("City"))->get_child());
    ASSERT_NE(cityTitle, nullptr);
    EXPECT_NE(std::string(gtk_label_get_label(cityTitle->gobj())).find("foreground"), std::string::npos);
    auto* headlineTitle = dynamic_cast<Gtk::Label*>(headlineBox->get_child());
    ASSERT_NE(headlineTitle, nullptr);
    EXPECT_EQ(std::string(gtk_label_get_label(headlineTitle->gobj())).find("foreground"), std::string::npos);
    sktest::ClickButton(padWindow, "OK");
  });

  applyItem->activate();
  EXPECT_TRUE(WaitFor([&] { return ExifCaption(first, "-IPTC:Headline") == "Regatta\n" &&
                                   ExifCaption(second, "-IPTC:Headline") == "Regatta\n"; }))
      << ExifCaption(first, "-IPTC:Headline") << ExifCaption(second, "-IPTC:Headline");
  EXPECT_EQ(ExifCaption(first, "-IPTC:Urgency"), "3\n");
  // Only ticked rows are applied: the caption stays the photo's own.
  EXPECT_EQ(ExifCaption(first), "Harbour at dawn\n");
}


TEST_F(IPTCWindowsWalkTest, ThePadsFileSnapshotAndClearButtonsWorkInItsWindow) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("xmllint");
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  const std::string files = sktest::MakeTempDir("padfiles");
  const std::string in = files + "/in.xmp", out = files + "/out.xmp";
  sktest::Run({"exiftool", "-q", "-XMP-dc:Subject=a", "-XMP-dc:Subject=b", "-XMP-photoshop:City=Lyon",
               "-XMP-dc:Description=Hi", in});
  ASSERT_TRUE(std::filesystem::exists(in));
  // Clear empties City and unticks its box; everything else stays.
  ClearIPTCClearFields(true);
  AddIPTCClearField("City", true);
  ClearIPTCClearApplyCheckboxes(true);
  AddIPTCClearApplyCheckbox("City", true);
  sktest::QueuedChoosers choosers;
  sktest::NamedSnapshots names;
  sktest::ScriptedBoxes boxes;
  boxes.runDialogs = true;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  const std::string snapshot = AppUtils::GetPreferencesFolderPath() + "IPTCDialogSettings/walk.snap";
  std::filesystem::remove(snapshot);

  CIPTCStationeryLists::ClearList("CAT_CITIES");
  CIPTCStationeryLists::AddToList("Bern", "CAT_CITIES");
  CIPTCStationeryLists::AddToList("Paris", "CAT_CITIES");

  RunPad(window, [&](Gtk::Window& padWindow, IPTCDialogWindow& w, CIPTCStationeryPad& pad) {
    // City's pop-up offers its pick list, filled as it opens; a choice fills and ticks the row.
    PopupMenuButton* cities = w.PopupButton(IPTCPopupControlID(1, 0));
    ASSERT_NE(cities, nullptr);
    cities->Button().set_active(true);
    sktest::PumpEvents(50);
    Gtk::MenuItem* paris = sktest::FindMenuItem(cities->Menu(), "Paris");
    EXPECT_NE(sktest::FindMenuItem(cities->Menu(), "Bern"), nullptr);
    cities->Menu().popdown();
    ASSERT_NE(paris, nullptr);
    paris->activate();
    sktest::PumpEvents(20);
    EXPECT_EQ(sktest::ShownText(w, pad.m_cityEdit), "Paris");
    EXPECT_TRUE(w.CheckOf(*pad.ApplyBox("City"))->get_active());

    // Load... reads exiftool's file as stationery: its fields filled and ticked,
    // the other boxes as they were.
    const bool headlineTicked = w.CheckOf(*pad.ApplyBox("Headline"))->get_active();
    choosers.answers = {in};
    sktest::ClickButton(padWindow, "Load...");
    EXPECT_EQ(choosers.titles.back(), "Choose a file:");
    EXPECT_EQ(sktest::ShownText(w, pad.m_cityEdit), "Lyon");
    EXPECT_EQ(sktest::ShownText(w, pad.m_keywordsEdit), "a, b");
    EXPECT_EQ(sktest::ShownText(w, pad.m_captionEdit), "Hi");
    Gtk::CheckButton* cityBox = w.CheckOf(*pad.ApplyBox("City"));
    ASSERT_NE(cityBox, nullptr);
    EXPECT_TRUE(cityBox->get_active());
    EXPECT_EQ(w.CheckOf(*pad.ApplyBox("Headline"))->get_active(), headlineTicked);

    // Save... writes what exiftool reads back as it was.
    choosers.answers = {out};
    sktest::ClickButton(padWindow, "Save...");
    ASSERT_FALSE(choosers.defaultNames.empty());
    EXPECT_EQ(choosers.defaultNames.back(), "SK_Metadata.XMP");
    ASSERT_TRUE(std::filesystem::exists(out));
    const std::vector<std::string> tags = {"exiftool", "-s3", "-XMP-dc:Description", "-XMP-dc:Subject",
                                           "-XMP-photoshop:City"};
    std::vector<std::string> readIn = tags, readOut = tags;
    readIn.push_back(in);
    readOut.push_back(out);
    EXPECT_EQ(sktest::Run(readOut).out, sktest::Run(readIn).out);
    EXPECT_EQ(sktest::Run(readOut).out, "Hi\na, b\nLyon\n");

    // The layout's groups stand under section headers.
    std::vector<std::string> headers;
    HeaderTexts(&padWindow, headers);
    EXPECT_NE(std::find(headers.begin(), headers.end(), "Locations Taken and Shown"), headers.end());

    // Copy to Location Shown appends the parts of Location Created as a row of the
    // table; a row dropped above another moves there, a cell edit reaches the field.
    SKTextView* locationCity = w.TextViewOf(pad.m_locationCityEdit);
    ASSERT_NE(locationCity, nullptr);
    locationCity->grab_focus();
    sktest::TypeKeys(padWindow, "Nice");
    sktest::ClickButton(padWindow, "Copy to Location Shown");
    locationCity->SelectText();
    sktest::TypeKeys(padWindow, "Arles");
    sktest::ClickButton(padWindow, "Copy to Location Shown");
    auto* shownTable = dynamic_cast<MultiColumnTextTable*>(w.TableViewOf(pad.m_locationShownTable));
    ASSERT_NE(shownTable, nullptr);
    ASSERT_EQ(shownTable->numItems(), 2u);
    EXPECT_EQ(shownTable->get_column(1)->get_title(), "City");
    EXPECT_EQ(shownTable->items()[1][1], "Arles");
    EXPECT_TRUE(shownTable->acceptDrop(shownTable->writeRowsWithIndexes({1}), shownTable, 0));
    ASSERT_EQ(pad.m_locationShownTable.rows.size(), 2u);
    EXPECT_EQ(pad.m_locationShownTable.rows[0][1], "Arles");
    EXPECT_EQ(pad.m_locationShownTable.rows[1][1], "Nice");
    auto* cell = dynamic_cast<Gtk::CellRendererText*>(shownTable->get_column(0)->get_first_cell());
    ASSERT_NE(cell, nullptr);
    g_signal_emit_by_name(cell->gobj(), "edited", "1", "Old Town");
    EXPECT_EQ(pad.m_locationShownTable.rows[1][0], "Old Town");

    // The lightning button saves a snapshot in the dialogs' shared folder.
    names.name = "walk";
    ChooseSnapshot(w, "Save...");
    ASSERT_TRUE(std::filesystem::exists(snapshot));
    EXPECT_EQ(XPath("name(/*)", snapshot), "IPTCSettings");
    EXPECT_EQ(XPath("string-length(/IPTCSettings/ApplyFlags)", snapshot), "128");

    // Clear empties the Clear set only and unticks what its apply set names.
    sktest::ClickButton(padWindow, "Clear");
    EXPECT_EQ(sktest::ShownText(w, pad.m_cityEdit), "");
    EXPECT_FALSE(cityBox->get_active());
    EXPECT_EQ(sktest::ShownText(w, pad.m_keywordsEdit), "a, b");

    // A right-click on Clear opens the chooser and clears nothing.
    Gtk::Button* clear = sktest::FindButton(&padWindow, "Clear");
    ASSERT_NE(clear, nullptr);
    bool chooser = false;
    sktest::WhenModal(
        [&](Gtk::Window& c) {
          chooser = true;
          sktest::ClickButton(c, "Cancel");
        },
        30000, 2);
    ASSERT_TRUE(sktest::MakeKeyWindow(padWindow));
    int x = 0, y = 0, originX = 0, originY = 0;
    clear->translate_coordinates(padWindow, clear->get_allocated_width() / 2, clear->get_allocated_height() / 2, x, y);
    padWindow.get_window()->get_origin(originX, originY);
    sktest::Xdotool({"mousemove", "--sync", std::to_string(originX + x), std::to_string(originY + y)}, 50);
    sktest::Xdotool({"click", "3"}, 0);
    EXPECT_TRUE(WaitFor([&] { return chooser; }, 30));
    EXPECT_TRUE(chooser);
    EXPECT_EQ(sktest::ShownText(w, pad.m_keywordsEdit), "a, b");

    // The saved snapshot brings the City and its box back.
    ChooseSnapshot(w, "walk");
    EXPECT_EQ(sktest::ShownText(w, pad.m_cityEdit), "Lyon");
    EXPECT_TRUE(cityBox->get_active());
    EXPECT_EQ(shownTable->numItems(), 2u);
    EXPECT_NE(padWindow.get_title().raw().find("walk"), std::string::npos) << padWindow.get_title();

    // Job... opens the user, client and job variables; Variables... shows the palette.
    std::string jobTitle;
    sktest::WhenModal(
        [&](Gtk::Window& job) {
          jobTitle = job.get_title();
          sktest::ClickButton(job, "Cancel");
        },
        30000, 2);
    sktest::ClickButton(padWindow, "Job...");
    EXPECT_EQ(jobTitle, "User/Client Variables");
    sktest::ClickButton(padWindow, "Variables...");
    VariablesPaletteController* palette = VariablesPaletteController::Shared();
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(palette->GetWindow(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return palette->GetWindow()->get_visible(); }, 10));
    // A double-click on a variable inserts its code into the field being typed in,
    // which keeps the focus.
    SKTextView* headline = w.TextViewOf(pad.m_headlineEdit);
    ASSERT_NE(headline, nullptr);
    headline->grab_focus();
    headline->SelectText();
    int row = -1;
    for (int i = 0; i < palette->numberOfRowsInTableView(); ++i)
      if (palette->objectValueForRow(i) == "aperture, f") row = i;
    ASSERT_GE(row, 0);
    Gtk::TreeView& variables = *palette->VariablesTable();
    Gtk::TreeModel::Path path;
    path.push_back(row);
    variables.get_selection()->select(path);
    variables.row_activated(path, *variables.get_column(0));
    EXPECT_TRUE(WaitFor([&] { return pad.m_headlineEdit.text == "{aperture}"; }, 10)) << pad.m_headlineEdit.text;
    EXPECT_EQ(padWindow.get_focus(), headline);
    EXPECT_TRUE(w.CheckOf(*pad.ApplyBox("Headline"))->get_active());
    palette->GetWindow()->hide();
    sktest::ClickButton(padWindow, "OK");
  });
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
}

TEST_F(IPTCWindowsWalkTest, SelectByDateRangeFromTheEditMenuPicksThePhotoTakenInTheRange) {
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  sktest::ScriptedBoxes boxes;
  boxes.runDialogs = true;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  sheet->Grid().SelectNone();
  Gtk::MenuItem* byDate = sktest::MenuBarItem(window, "Edit", "Select by Date Range…");
  ASSERT_NE(byDate, nullptr);
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    shown = true;
    using D = SelectDateRangeDialog;
    auto* capture = dynamic_cast<Gtk::CheckButton*>(SKFindWidgetWithTag(&dialog, D::kCaptureDateCheckboxID));
    auto* period = dynamic_cast<Gtk::ComboBoxText*>(SKFindWidgetWithTag(&dialog, D::kDateStyleComboboxID));
    auto* start = dynamic_cast<SKDatePicker*>(SKFindWidgetWithTag(&dialog, D::kStartDateCtrlID));
    auto* end = dynamic_cast<SKDatePicker*>(SKFindWidgetWithTag(&dialog, D::kEndDateCtrlID));
    ASSERT_TRUE(capture && period && start && end);
    capture->set_active(true);
    period->set_active(3);
    ASSERT_TRUE(start->get_visible() && end->get_visible());
    // The start picked in its calendar (months from 0), the end typed into its fields.
    ASSERT_NE(start->Calendar(), nullptr);
    start->Calendar()->select_month(3, 2011);
    start->Calendar()->select_day(1);
    end->Fields()[0]->set_value(2011);
    end->Fields()[1]->set_value(4);
    end->Fields()[2]->set_value(30);
    sktest::ClickButton(dialog, "OK");
  });
  byDate->activate();
  ASSERT_TRUE(shown);
  // The Nikon was taken on 25 April 2011, the Pentax in 2004.
  EXPECT_TRUE(WaitFor([&] { return sheet->NumItemsSelected() == 1; }, 20)) << sheet->NumItemsSelected();
  const uint32_t selected = sheet->FirstSelectedCell();
  ASSERT_NE(selected, kNoCell);
  EXPECT_EQ(doc->ItemName(selected), "Nikon_D90.jpg");
}

// A snapshot saved in IPTC Info carries its fields into the pad (the folder is one
// for both): the pad shows them ticked, and both titles take the snapshot's name.
// Job opens the user, client and job variables; Variables shows the palette.
TEST_F(IPTCWindowsWalkTest, ASnapshotOfIPTCInfoLoadsIntoThePadWhoseJobAndVariablesButtonsOpenTheirWindows) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  sktest::AnsweringBoxes boxes;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  sktest::NamedSnapshots names;
  names.name = "harbour";
  // A repeated run finds the last run's snapshot, whose "replace it?" would ask again.
  std::filesystem::remove(AppUtils::GetPreferencesFolderPath() + "IPTCDialogSettings/harbour.snap");
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(FocusOnFirstPhoto());
  const std::string before = sktest::Run({"exiftool", "-s", "-IPTC:all", first}).out;

  ASSERT_TRUE(RunInfo([&](Gtk::Window& info, IPTCDialogWindow& w, CIPTCInfo& dialog) {
    IPTCDialogWindow* current = &w;
    ASSERT_TRUE(WaitFor([&] { return info.get_title() == "IPTC Info for Nikon_D90.jpg"; }));
    SKTextView* headline = current->TextViewOf(dialog.m_headlineEdit);
    ASSERT_NE(headline, nullptr);
    headline->grab_focus();
    sktest::TypeKeys(info, "Gulls");
    ChooseSnapshot(*current, "Save...");
    EXPECT_EQ(info.get_title(), "IPTC Info for Nikon_D90.jpg : harbour");
    // The next tick keeps the snapshot's name in the title.
    sktest::PumpEvents(250);
    EXPECT_EQ(info.get_title(), "IPTC Info for Nikon_D90.jpg : harbour");
    sktest::ClickButton(info, "Cancel");
  }));
  // Cancel wrote nothing.
  EXPECT_EQ(sktest::Run({"exiftool", "-s", "-IPTC:all", first}).out, before);

  bool jobShown = false;
  RunPad(window, [&](Gtk::Window& padWindow, IPTCDialogWindow& w, CIPTCStationeryPad& pad) {
    IPTCDialogWindow* current = &w;
    ChooseSnapshot(*current, "harbour");
    EXPECT_EQ(padWindow.get_title(), "IPTC Stationery Pad : harbour");
    EXPECT_EQ(current->TextViewOf(pad.m_headlineEdit)->get_buffer()->get_text(), "Gulls");
    EXPECT_EQ(current->TextViewOf(pad.m_captionEdit)->get_buffer()->get_text(), "Harbour at dawn");
    EXPECT_TRUE(current->CheckOf(*pad.ApplyBox("Headline"))->get_active());
    EXPECT_TRUE(current->CheckOf(*pad.ApplyBox("Description/Caption"))->get_active());
    EXPECT_FALSE(current->CheckOf(*pad.ApplyBox("City"))->get_active());

    sktest::WhenModal(
        [&](Gtk::Window& job) {
          jobShown = true;
          EXPECT_EQ(job.get_title(), "User/Client Variables");
          sktest::ClickButton(job, "Cancel");
        },
        30000, 2);
    current->FrameButtons()->JobWidget()->clicked();
    EXPECT_TRUE(jobShown);
    current->FrameButtons()->VariablesWidget()->clicked();
    EXPECT_TRUE(WaitFor([] { return VariablesPaletteController::IsShown(); }));
    sktest::ClickButton(padWindow, "Cancel");
  });
  if (VariablesPaletteController* palette = VariablesPaletteController::Shared())
    if (palette->GetWindow()) palette->GetWindow()->hide();
}

// Copy takes the photo's fields, Paste puts them into the next photo, whose OK
// writes them; the pad's Apply to Selected writes its ticked rows into every
// selected photo behind the progress window. exiftool reads the files.
TEST_F(IPTCWindowsWalkTest, CopyAndPasteCarryTheFieldsOnAndThePadAppliesToTheSelection) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  sktest::AnsweringBoxes boxes;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(FocusOnFirstPhoto());

  ASSERT_TRUE(RunInfo([&](Gtk::Window& info, IPTCDialogWindow& w, CIPTCInfo& dialog) {
    IPTCDialogWindow* current = &w;
    ASSERT_TRUE(WaitFor([&] { return info.get_title() == "IPTC Info for Nikon_D90.jpg"; }));
    sktest::ClickButton(info, "Copy");
    sktest::ClickButton(info, "Next");
    EXPECT_EQ(info.get_title(), "IPTC Info for Pentax_istD.jpg");
    SKTextView* caption = current->TextViewOf(dialog.m_captionEdit);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->get_buffer()->get_text(), "");
    Gtk::Button* paste = sktest::FindButton(&info, "Paste");
    ASSERT_NE(paste, nullptr);
    EXPECT_TRUE(paste->get_sensitive());
    paste->clicked();
    sktest::PumpEvents(20);
    EXPECT_EQ(caption->get_buffer()->get_text(), "Harbour at dawn");
    sktest::ClickButton(info, "OK");
  }));
  EXPECT_EQ(ExifCaption(second), "Harbour at dawn\n");
  EXPECT_EQ(ExifCaption(first), "Harbour at dawn\n");

  sheet->SelectAll();
  sktest::PumpEvents();
  RunPad(window, [&](Gtk::Window& padWindow, IPTCDialogWindow& w, CIPTCStationeryPad& pad) {
    IPTCDialogWindow* current = &w;
    SKTextView* headline = current->TextViewOf(pad.m_headlineEdit);
    ASSERT_NE(headline, nullptr);
    // An earlier walk may have left the pad's caption ticked; only the headline goes out here.
    current->CheckOf(*pad.ApplyBox("Description/Caption"))->set_active(false);
    headline->grab_focus();
    headline->SelectText();
    sktest::TypeKeys(padWindow, "Ferry");
    EXPECT_TRUE(current->CheckOf(*pad.ApplyBox("Headline"))->get_active());
    Gtk::Button* apply = sktest::FindButton(&padWindow, pad.m_applyToSelectedButton.title);
    ASSERT_NE(apply, nullptr) << pad.m_applyToSelectedButton.title;
    EXPECT_TRUE(apply->get_sensitive());
    apply->clicked();
  });
  EXPECT_TRUE(WaitFor([&] { return ExifCaption(first, "-IPTC:Headline") == "Ferry\n" &&
                                   ExifCaption(second, "-IPTC:Headline") == "Ferry\n"; }))
      << ExifCaption(first, "-IPTC:Headline") << ExifCaption(second, "-IPTC:Headline");
  EXPECT_EQ(ExifCaption(second), "Harbour at dawn\n");
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
}

// A photo whose Date Created has no time, as other programs write it: IPTC Info
// shows the date and an empty time, and a caption typed and OK write no time.
TEST_F(IPTCWindowsWalkTest, ADateWithoutATimeShowsNoTimeAndAnEditWritesNone) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder(false, [&] {
    sktest::Run({"exiftool", "-q", "-overwrite_original", "-all=", "-XMP-photoshop:DateCreated=2009:06:24", first});
  })) << sktest::LastMissingTestData();
  sktest::AnsweringBoxes boxes;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(FocusOnFirstPhoto());
  ASSERT_TRUE(RunInfo([&](Gtk::Window& info, IPTCDialogWindow& w, CIPTCInfo& dialog) {
    ASSERT_TRUE(WaitFor([&] { return info.get_title() == "IPTC Info for Nikon_D90.jpg"; }));
    SKDatePicker* date = w.DateOf(dialog.m_dateControl);
    SKDatePicker* time = w.DateOf(dialog.m_timeControl);
    ASSERT_TRUE(date && time);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    date->GetDateValue(y, mo, d, h, mi, se);
    EXPECT_EQ(std::to_string(y) + "-" + std::to_string(mo) + "-" + std::to_string(d), "2009-6-24");
    EXPECT_FALSE(date->IsBlank());
    EXPECT_TRUE(time->IsBlank());
    for (Gtk::SpinButton* field : time->Fields()) EXPECT_EQ(field->get_text(), "");
    ASSERT_TRUE(WaitFor([&] { return info.get_focus() == w.TextViewOf(dialog.m_captionEdit); }));
    sktest::TypeKeys(info, "Dated");
    EXPECT_EQ(dialog.m_captionEdit.text, "Dated");
    EXPECT_TRUE(time->IsBlank());
    sktest::ClickButton(info, "OK");
  }));
  EXPECT_EQ(ExifCaption(first), "Dated\n");
  EXPECT_EQ(ExifCaption(first, "-XMP-photoshop:DateCreated"), "2009:06:24\n");
  EXPECT_EQ(ExifCaption(first, "-IPTC:TimeCreated"), "");
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
}

// A photo whose XMP packet does not parse: OK in IPTC Info and the pad's Apply to
// Selected each say in their box that the photo was left unchanged and why, and the
// file keeps every byte.
TEST_F(IPTCWindowsWalkTest, APhotoWhoseXMPDoesNotParseIsLeftUnchangedAndTheBoxSaysWhy) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder(false, [&] {
    // The same property twice: the XMP toolkit refuses the packet.
    const std::string packet = folder + "/packet.bin";
    sktest::WriteFile(packet,
                      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                      "rdf:about='' xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' photoshop:Credit='A'>"
                      "<photoshop:Credit>B</photoshop:Credit></rdf:Description></rdf:RDF></x:xmpmeta>"
                      "<?xpacket end='w'?>");
    sktest::Run({"exiftool", "-q", "-overwrite_original", "-XMP<=" + packet, first});
    std::filesystem::remove(packet);
  })) << sktest::LastMissingTestData();
  const std::string bytes = sktest::ReadFile(first), secondBytes = sktest::ReadFile(second);
  const std::string why = "\"Nikon_D90.jpg\" was left unchanged: its XMP packet does not parse";
  sktest::ScriptedBoxes boxes;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(FocusOnFirstPhoto());

  ASSERT_TRUE(RunInfo([&](Gtk::Window& info, IPTCDialogWindow& w, CIPTCInfo& dialog) {
    ASSERT_TRUE(WaitFor([&] { return info.get_title() == "IPTC Info for Nikon_D90.jpg"; }));
    SKTextView* caption = w.TextViewOf(dialog.m_captionEdit);
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(WaitFor([&] { return info.get_focus() == caption; }));
    caption->SelectText();
    sktest::TypeKeys(info, "Gull");
    sktest::ClickButton(info, "OK");
    sktest::PumpEvents();
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].rfind("Error: Unable to save IPTC info.\n" + why, 0), 0u) << boxes.asked[0];
    // Not saved: the window stays up with the edit, and closing asks about it.
    EXPECT_TRUE(info.get_visible());
    EXPECT_EQ(caption->get_buffer()->get_text(), "Gull");
    boxes.answers = {7};
    info.close();
  }));
  EXPECT_EQ(IPTCDialogWindow::Current(), nullptr);
  EXPECT_TRUE(sktest::ReadFile(first) == bytes) << "IPTC Info changed the file";

  sheet->SelectAll();
  sktest::PumpEvents();
  boxes.asked.clear();
  RunPad(window, [&](Gtk::Window& padWindow, IPTCDialogWindow& w, CIPTCStationeryPad& pad) {
    SKTextView* headline = w.TextViewOf(pad.m_headlineEdit);
    ASSERT_NE(headline, nullptr);
    headline->grab_focus();
    headline->SelectText();
    sktest::TypeKeys(padWindow, "Ferry");
    Gtk::Button* apply = sktest::FindButton(&padWindow, pad.m_applyToSelectedButton.title);
    ASSERT_NE(apply, nullptr) << pad.m_applyToSelectedButton.title;
    apply->clicked();
  });
  ASSERT_TRUE(WaitFor([&] { return !boxes.asked.empty(); }));
  // The photo it stopped at, then the one it did not reach, each named.
  EXPECT_EQ(boxes.asked[0], "There were errors during the apply to selected operation.\n" + why +
                                ", so its IPTC and XMP cannot both be updated.\n\"Pentax_istD.jpg\" was left "
                                "unchanged: the apply stopped at the error before it.");
  EXPECT_TRUE(sktest::ReadFile(first) == bytes) << "the pad changed the file";
  EXPECT_TRUE(sktest::ReadFile(second) == secondBytes) << "the pad wrote a photo it says it did not reach";
}

// The encoding pop-up reads the photo again in the chosen encoding; with edits it
// asks first, and No keeps both the edits and the encoding. Nothing is written.
TEST_F(IPTCWindowsWalkTest, TheEncodingPopUpReadsThePhotoAgainAndAsksFirstWhenThereAreEdits) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  // The caption's bytes are 43 61 66 8E: "Café" in Mac Roman, "CafŽ" in Windows Latin 1.
  sktest::Run({"exiftool", "-q", "-overwrite_original", "-charset", "iptc=MacRoman", "-IPTC:Caption-Abstract=Café",
               first});
  const std::string bytes = sktest::ReadFile(first);
  sktest::AnsweringBoxes boxes;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(FocusOnFirstPhoto());

  ASSERT_TRUE(RunInfo([&](Gtk::Window& info, IPTCDialogWindow& w, CIPTCInfo& dialog) {
    IPTCDialogWindow* current = &w;
    SKTextView* caption = current->TextViewOf(dialog.m_captionEdit);
    Gtk::ComboBoxText* encoding = current->ComboOf(dialog.m_encodingCombo);
    ASSERT_TRUE(caption && encoding);
    EXPECT_EQ(caption->get_buffer()->get_text(), "Café");
    auto indexOf = [&](const std::string& label) {
      for (size_t i = 0; i < dialog.m_encodingCombo.items.size(); ++i)
        if (dialog.m_encodingCombo.items[i] == label) return static_cast<int>(i);
      return -1;
    };
    const int macRoman = indexOf("Western (Mac Roman)"), windowsLatin = indexOf("Western (Windows-1252)");
    ASSERT_GE(macRoman, 0);
    ASSERT_GE(windowsLatin, 0);
    EXPECT_EQ(encoding->get_active_row_number(), macRoman);
    // The menu names the default as this desktop's editors do.
    EXPECT_EQ(encoding->get_active_text(), "Western (Mac Roman)");

    encoding->set_active(windowsLatin);
    sktest::PumpEvents(20);
    EXPECT_EQ(caption->get_buffer()->get_text(), "CafŽ");
    // Unedited: read again without asking.
    EXPECT_EQ(std::count(boxes.asked.begin(), boxes.asked.end(), std::string(kIPTCReloadQuestion)), 0);

    caption->grab_focus();
    caption->SelectText();
    sktest::TypeKeys(info, "Quay");
    encoding->set_active(macRoman);
    sktest::PumpEvents(20);
    EXPECT_EQ(std::count(boxes.asked.begin(), boxes.asked.end(), std::string(kIPTCReloadQuestion)), 1);
    EXPECT_EQ(encoding->get_active_row_number(), windowsLatin);
    EXPECT_EQ(caption->get_buffer()->get_text(), "Quay");
    // Cancel with the edits: "Changes have been made", answered No.
    sktest::ClickButton(info, "Cancel");
  }));
  EXPECT_EQ(boxes.asked.back(), "Changes have been made.  Do you want to save your changes?");
  EXPECT_TRUE(sktest::ReadFile(first) == bytes) << "the photo was rewritten";
}

// A user in IPTC Info: a code typed into the caption is replaced at once; a partial
// word opens the completion list, which Down browses without touching the word,
// Right closes without inserting and Return inserts from; a two-line paste becomes
// one line in a one-line field and stays two in the caption; Ctrl+Z undoes the
// paste. Real keys through the X server (xdotool), as a user types them.
TEST_F(IPTCWindowsWalkTest, InfoFieldsReplaceCodesCompleteWordsPastePlainAndUndo) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const std::string codes = sktest::TempRoot() + "/codes.txt";
  sktest::WriteFile(codes, "ny\tNew York\n");
  CodeReplacement::Clear();
  CodeReplacement::LoadCodeFile(codes);
  CodeReplacement::SetDelimiter('\\');
  AutocompleteSettings& autocomplete = sktest::CompleteFromWords("Harbourside\nHarbinger\nOslo\n");
  InstallEditServices();
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  sktest::ScriptedBoxes boxes;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  ASSERT_TRUE(FocusOnFirstPhoto());

  EXPECT_TRUE(RunInfo([&](Gtk::Window& info, IPTCDialogWindow& w, CIPTCInfo& dialog) {
    IPTCDialogWindow* current = &w;
    SKTextView* caption = current->TextViewOf(dialog.m_captionEdit);
    ASSERT_TRUE(WaitFor([&] { return info.get_focus() == caption; }));
    ASSERT_TRUE(sktest::MakeKeyWindow(info));
    Glib::RefPtr<Gtk::TextBuffer> buffer = caption->get_buffer();
    auto caret = [&] { return buffer->get_iter_at_mark(buffer->get_insert()).get_offset(); };

    // The selected caption is typed over; the closing backslash replaces the code.
    sktest::Xdotool({"type", "--delay", "40", "\\ny\\"}, 0);
    EXPECT_TRUE(WaitFor([&] { return buffer->get_text() == "New York"; }, 20)) << buffer->get_text();
    EXPECT_EQ(caret(), 8);
    EXPECT_EQ(dialog.m_captionEdit.text, "New York");

    // Completion: the list opens for "Ha" and typing goes on into the caption.
    sktest::Xdotool({"type", "--delay", "40", " Ha"}, 0);
    ASSERT_TRUE(WaitFor([&] { return OpenCompletionList(info) != nullptr; }, 20));
    sktest::Xdotool({"type", "--delay", "40", "r"}, 0);
    const std::vector<std::string> harWords{"Harbinger", "Harbourside"};
    WaitFor([&] {
      Gtk::TreeView* open = OpenCompletionList(info);
      return buffer->get_text() == "New York Har" && open && ListRows(open, nullptr) == harWords;
    }, 20);
    EXPECT_EQ(buffer->get_text(), "New York Har");
    Gtk::TreeView* list = OpenCompletionList(info);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ListRows(list, nullptr), harWords);
    // Down browses: a word is chosen, the typed word stays.
    std::string chosenBefore;
    ListRows(list, &chosenBefore);
    sktest::Xdotool({"key", "Down"}, 0);
    std::string chosen;
    WaitFor([&] {
      chosen.clear();
      ListRows(list, &chosen);
      return chosen != chosenBefore;
    }, 20);
    EXPECT_EQ(chosen, "Harbinger");
    EXPECT_EQ(buffer->get_text(), "New York Har");
    // Right ends completion without inserting.
    sktest::Xdotool({"key", "Right"}, 0);
    EXPECT_TRUE(WaitFor([&] { return OpenCompletionList(info) == nullptr; }, 20));
    EXPECT_EQ(buffer->get_text(), "New York Har");
    EXPECT_EQ(caret(), 12);
    // Typing on opens it again; Down Down and Return insert the second word.
    sktest::Xdotool({"type", "--delay", "40", "b"}, 0);
    ASSERT_TRUE(WaitFor([&] { return OpenCompletionList(info) != nullptr; }, 20));
    sktest::Xdotool({"key", "Down", "Down", "Return"}, 0);
    EXPECT_TRUE(WaitFor([&] { return buffer->get_text() == "New York Harbourside"; }, 20)) << buffer->get_text();
    EXPECT_EQ(OpenCompletionList(info), nullptr);
    EXPECT_EQ(caret(), 20);

    // A paste of two lines: kept in the caption, one line in the one-line City.
    Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text("Pier 4\nWest quay");
    sktest::Xdotool({"key", "ctrl+v"}, 0);
    EXPECT_TRUE(WaitFor([&] { return buffer->get_text() == "New York HarboursidePier 4\nWest quay"; }, 20))
        << buffer->get_text();
    // Ctrl+Z takes the paste back as one step.
    sktest::Xdotool({"key", "ctrl+z"}, 0);
    EXPECT_TRUE(WaitFor([&] { return buffer->get_text() == "New York Harbourside"; }, 20)) << buffer->get_text();
    SKTextView* city = current->TextViewOf(dialog.m_cityEdit);
    ASSERT_NE(city, nullptr);
    city->grab_focus();
    city->SelectText();
    sktest::Xdotool({"key", "ctrl+v"}, 0);
    EXPECT_TRUE(WaitFor([&] { return city->get_buffer()->get_text() == "Pier 4 West quay"; }, 20))
        << city->get_buffer()->get_text();
    EXPECT_EQ(dialog.m_cityEdit.text, "Pier 4 West quay");
    boxes.answers = {7};  // do not save
    info.close();
  }));
  EXPECT_EQ(IPTCDialogWindow::Current(), nullptr);
  autocomplete = AutocompleteSettings();
  AutocompleteSettingsDialog::RebuildWordList();
  GetEditServices() = SKEditServices();
  CodeReplacement::Clear();
}

// Alt held on the keyboard (the X server's own modifier state) turns OK into Eval,
// whose click shows the caption's variables expanded; released, the button is OK
// again. Cancel, not saving, writes nothing and leaves the sequence where it was.
TEST_F(IPTCWindowsWalkTest, AltTurnsOKIntoEvalWhichExpandsTheFieldsAndCancelKeepsTheSequence) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  CSequence::SetGlobalSequenceString("041");
  const std::string bytes = sktest::ReadFile(first);
  sktest::ScriptedBoxes boxes;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(FocusOnFirstPhoto());
  bool altDown = false;
  struct ReleaseAlt {
    bool& down;
    ~ReleaseAlt() {
      if (down) sktest::Xdotool({"keyup", "alt"});
    }
  } releaseAlt{altDown};

  EXPECT_TRUE(RunInfo([&](Gtk::Window& info, IPTCDialogWindow& w, CIPTCInfo& dialog) {
    SKTextView* caption = w.TextViewOf(dialog.m_captionEdit);
    ASSERT_TRUE(WaitFor([&] { return info.get_focus() == caption; }));
    ASSERT_TRUE(sktest::MakeKeyWindow(info));
    caption->SelectText();
    sktest::TypeKeys(info, "Shot {seqn}");
    EXPECT_EQ(dialog.m_captionEdit.text, "Shot {seqn}");
    Gtk::Button* ok = sktest::FindButton(&info, "OK");
    ASSERT_NE(ok, nullptr);

    ASSERT_EQ(sktest::Xdotool({"keydown", "alt"}, 0).exitCode, 0);
    altDown = true;
    EXPECT_TRUE(WaitFor([&] { return ok->get_label() == "Eval"; }, 10)) << ok->get_label();
    ok->clicked();
    sktest::PumpEvents(20);
    EXPECT_EQ(caption->get_buffer()->get_text(), "Shot 041");
    EXPECT_TRUE(info.get_visible());
    ASSERT_EQ(sktest::Xdotool({"keyup", "alt"}, 0).exitCode, 0);
    altDown = false;
    EXPECT_TRUE(WaitFor([&] { return ok->get_label() == "OK"; }, 10)) << ok->get_label();

    boxes.answers = {7};  // do not save
    sktest::ClickButton(info, "Cancel");
  }));
  EXPECT_EQ(IPTCDialogWindow::Current(), nullptr);
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back(), "Changes have been made.  Do you want to save your changes?");
  EXPECT_TRUE(sktest::ReadFile(first) == bytes) << "the photo was rewritten";
  EXPECT_EQ(ExifCaption(first), "Harbour at dawn\n");
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "041");
}

// Play plays the photo's companion .wav and offers Stop, which stops it; a photo
// without a sound has Play and Delete off. The sound file stays as it was.
TEST_F(IPTCWindowsWalkTest, PlayAndStopSoundTheCompanionWav) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  setenv("ALSOFT_DRIVERS", "null", 1);
  ASSERT_TRUE(AsyncSoundPlayer::initSoundPlayer());
  struct EndPlayer {
    ~EndPlayer() { AsyncSoundPlayer::terminateSoundPlayer(); }
  } endPlayer;
  ASSERT_TRUE(OpenFolder(true)) << sktest::LastMissingTestData();
  const std::string wav = folder + "/Nikon_D90.wav";
  const std::string sound = sktest::ReadFile(wav);
  sktest::ScriptedBoxes boxes;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(FocusOnFirstPhoto());

  EXPECT_TRUE(RunInfo([&](Gtk::Window& info, IPTCDialogWindow&, CIPTCInfo&) {
    ASSERT_TRUE(WaitFor([&] { return info.get_title() == "IPTC Info for Nikon_D90.jpg"; }));
    Gtk::Button* play = sktest::FindButton(&info, "Play");
    Gtk::Button* stop = sktest::FindButton(&info, "Stop");
    Gtk::Button* remove = sktest::FindButton(&info, "Delete");
    ASSERT_TRUE(play && stop && remove);
    EXPECT_TRUE(play->get_sensitive());
    EXPECT_TRUE(remove->get_sensitive());
    // Nothing plays yet: no Stop, also after the window's timer has looked.
    EXPECT_TRUE(WaitFor([&] { return !stop->get_sensitive(); }, 10));
    sktest::PumpEvents(300);
    EXPECT_FALSE(stop->get_sensitive());

    play->clicked();
    EXPECT_TRUE(WaitFor([] { return AsyncSoundPlayer::IsPlaying(); }, 10));
    EXPECT_TRUE(WaitFor([&] { return stop->get_sensitive(); }, 10));
    stop->clicked();
    EXPECT_FALSE(AsyncSoundPlayer::IsPlaying());
    EXPECT_TRUE(WaitFor([&] { return !stop->get_sensitive(); }, 10));

    sktest::ClickButton(info, "Next");
    EXPECT_EQ(info.get_title(), "IPTC Info for Pentax_istD.jpg");
    EXPECT_FALSE(play->get_sensitive());
    EXPECT_FALSE(remove->get_sensitive());
    EXPECT_FALSE(stop->get_sensitive());
    sktest::ClickButton(info, "Cancel");
  }));
  EXPECT_EQ(IPTCDialogWindow::Current(), nullptr);
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
  EXPECT_TRUE(sktest::ReadFile(wav) == sound) << "the sound file changed";
}
