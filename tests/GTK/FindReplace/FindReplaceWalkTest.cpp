// Find and Find and Replace walked as a user does, from a browser window on a folder
// of photos whose captions exiftool wrote: Edit > Find and Replace… shows the panel,
// Tab hops between its two texts, Replace rewrites the captions (exiftool reads them
// back) and reports; Edit > Find… selects the photos that now hold the new word.
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/label.h>
#include <gtkmm/menubar.h>
#include <gtkmm/textview.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CameraCardVolume.h"
#include "Document/SKDocAccess.h"
#include "Foundation/XMLDocument.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "FindReplace/FindFieldRows.h"
#include "FindReplace/FindMatching.h"
#include "IPTCDialogs/CustomizedIPTCLayout.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesFind.h"
#include "Settings/PreferencesGeneral.h"
#include "Source_GTK/FindReplace/ClassicFindPanels.h"
#include "Source_GTK/FindReplace/CustomFindPanels.h"
#include "Source_GTK/Framework/CLabeledMultiColumnCheckboxTable.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

namespace fs = std::filesystem;

// Walks the widget tree depth first and adds each label's text with a line break. Labels inside
// buttons come along too, so callers search the text for a phrase and do not compare the whole. A
// null widget adds nothing, because both casts then give null.
void Labels(Gtk::Widget* widget, std::string& out) {
  if (auto* label = dynamic_cast<Gtk::Label*>(widget)) out += label->get_text().raw() + "\n";
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children()) Labels(child, out);
}

// Each case opens a folder of three captioned photos, drives the panels through the Edit menu and
// reads the outcome from the sheet's selection, the stored settings or the files. A repeating
// timer answers message boxes meanwhile and keeps their texts in m_shown, so a case can wait for a
// report and then check its words.
class FindReplaceWalkTest : public sktest::ShellBrowserFixture, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    // The panels and what they remember start as in a new installation.
    DeleteCustomFindPanels();
    DeleteClassicFindPanels();
    // The settings are global to the process, so a search text, scope or field list from an
    // earlier case would otherwise show up in the new panels and change which photos match.
    GetFindSettings() = FindSettings();
    CPreferences::GetPreferences()->SetStringArray("IPTCFindFields", {});
    CPreferences::GetPreferences()->SetStringArray("IPTCFindAndReplaceFields", {});
    InstallFindReplacePanels({});
    // Every box that shows is read and answered OK; the progress windows end alone.
    m_boxes = Glib::signal_timeout().connect(
        [this] {
          Gtk::Window* window = SKModal::InnermostWindow();
          // A window without an OK button, such as a progress window, is left alone. Only the
          // innermost modal window is looked at, so stacked boxes are answered from the top down,
          // one per tick.
          if (window && window->get_visible() && sktest::FindButton(window, "OK")) {
            std::string text;
            Labels(window, text);
            // The text is stored before the click, because the click closes the box and its labels
            // may be gone afterwards.
            m_shown.push_back(text);
            sktest::ClickButton(*window, "OK");
          }
          // Returning true keeps the timeout running for the next box; false would remove it after
          // the first tick.
          return true;
        },
        20);
  }
  void TearDown() override {
    // The panels outlive the browser windows: they go with the case that made them.
    DeleteCustomFindPanels();
    DeleteClassicFindPanels();
    // Pending events run while the box timer is still connected, so a box that opens late is still
    // answered. The timer's lambda holds this, so it has to be disconnected before the fixture
    // goes away.
    sktest::PumpEvents();
    m_boxes.disconnect();
    ShellBrowserFixture::TearDown();
  }
  // Builds the folder and opens it in a browser window. The result is null when the test photo is
  // missing, the document or window does not open, or the three items are not listed within 60
  // seconds. Callers tell the first case from the others by LastMissingTestData.
  CContactSheetView* OpenFolder() {
    m_folder = sktest::MakeTempDir("findwalk") + "/photos";
    fs::create_directories(m_folder);
    const char* captions[] = {"leeks and onions", "carrots", "more leeks"};
    for (int i = 0; i < 3; ++i) {
      const std::string source = sktest::TestDataPath("jpeg/exif/Canon_EOS_1000D.jpg");
      if (source.empty()) return nullptr;
      const std::string path = m_folder + "/IMG_000" + std::to_string(i + 1) + ".jpg";
      fs::copy_file(source, path);
      // An EXPECT is used because a fatal assertion cannot stand in a function that returns a
      // value. Photo i gets captions[i] and the number i + 1, so IMG_0002.jpg holds "carrots".
      EXPECT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", std::string("-IPTC:Caption-Abstract=") + captions[i],
                             path})
                    .exitCode,
                0);
    }
    m_doc = controller.NewDocumentFromPath(m_folder, nullptr);
    if (!m_doc) return nullptr;
    m_window = GetShellBrowserSeam().KeyContactSheetWindow();
    CContactSheetView* sheet = m_window ? m_window->selectedContactSheetView() : nullptr;
    // The item count alone is not enough: the sheet must also have finished its work before a case
    // selects or searches.
    if (!sheet || !sktest::PumpUntil([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 3; }, 60)) return nullptr;
    return sheet;
  }
  // Activates an Edit menu item by its title. The find items act as toggles: choosing one while
  // its panel is open hides the panel. A failed assertion returns from this helper but not from
  // the test, so callers check for the panel themselves.
  void Choose(const std::string& title) {
    Gtk::MenuBar* bar = sktest::FindMenuBar(m_window);
    ASSERT_NE(bar, nullptr);
    Gtk::Menu* edit = sktest::OpenMenu(*bar, "Edit");
    ASSERT_NE(edit, nullptr);
    Gtk::MenuItem* item = sktest::FindMenuItem(*edit, title);
    ASSERT_NE(item, nullptr) << title;
    // The opened menu is closed first, so that it no longer holds the input when the item's action
    // shows or hides a panel.
    bar->cancel();
    item->activate();
    sktest::PumpEvents(50);
  }
  // Replace in the panel's window: the report and the captions exiftool reads back.
  void ReplaceLeeksByBeans(Gtk::Window& window) {
    // The caller has to set the texts, the scope and the fields before this, and m_shown must
    // still be empty, since an older box would satisfy the first half of the wait. One "leeks"
    // each in photos 1 and 3 gives 2 occurrences in 2 photos.
    sktest::ClickButton(window, "Replace");
    ASSERT_TRUE(sktest::PumpUntil([&] { return !m_shown.empty() && SKModal::Depth() == 0; }, 60));
    EXPECT_NE(m_shown.back().find("Replaced 2 occurrences in 2 photos."), std::string::npos) << m_shown.back();
    EXPECT_EQ(sktest::ExiftoolValue(m_folder + "/IMG_0001.jpg", "IPTC:Caption-Abstract"), "beans and onions");
    EXPECT_EQ(sktest::ExiftoolValue(m_folder + "/IMG_0002.jpg", "IPTC:Caption-Abstract"), "carrots");
    EXPECT_EQ(sktest::ExiftoolValue(m_folder + "/IMG_0003.jpg", "IPTC:Caption-Abstract"), "more beans");
  }
  // The sheet counts cells as they are shown, while selection and names go by document cell, hence
  // the conversion. The names are sorted, so the comparisons do not depend on the sheet's sort
  // order.
  std::vector<std::string> SelectedNames(CContactSheetView* sheet) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < sheet->GetNumItems(); ++i) {
      const uint32_t cell = sheet->VisibleCellToDocumentCell(i);
      if (SKDoc_IsItemSelected(m_doc, cell)) names.push_back(m_doc->ItemName(cell));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string m_folder;
  CSKDoc* m_doc = nullptr;
  ContactSheetWindow* m_window = nullptr;
  sigc::connection m_boxes;
  // The text of each answered box, oldest first; back() is the latest report.
  std::vector<std::string> m_shown;
};

TEST_F(FindReplaceWalkTest, ReplaceFromTheEditMenuThenFindTheNewWord) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  CContactSheetView* sheet = OpenFolder();
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);

  Choose("Find and Replace…");
  CustomFindPanelBase* panel = GetCustomFindPanel(true);
  ASSERT_NE(panel, nullptr);
  Gtk::Window* window = panel->GetWindow();
  ASSERT_TRUE(window->get_visible());
  EXPECT_EQ(window->get_title(), "Find and Replace");
  // One row per field the IPTC Info layout shows and enables.
  const size_t rows = BuildFindFieldRows(GetFindLayout(), true, {}).size();
  // The bounds catch a layout that yields far too few or too many rows. The comparison with the
  // table alone would pass if both were empty.
  EXPECT_GT(rows, 40u);
  EXPECT_LT(rows, 56u) << "the layout hides the Getty fields";
  EXPECT_EQ(panel->m_checkListTable->numItems(), rows);

  panel->m_findEdit->get_buffer()->set_text("leeks");
  panel->m_replaceEdit->get_buffer()->set_text("beans");
  // Tab and Shift+Tab hop between the texts with the text selected.
  panel->m_findEdit->grab_focus();
  sktest::PressKey(*window, GDK_KEY_Tab);
  EXPECT_TRUE(panel->m_replaceEdit->has_focus());
  Gtk::TextIter start, end;
  // This returns false when no text is selected, so it proves that Tab selected the text and did
  // not just move the focus.
  EXPECT_TRUE(panel->m_replaceEdit->get_buffer()->get_selection_bounds(start, end));
  EXPECT_EQ(panel->m_replaceEdit->get_buffer()->get_text(start, end).raw(), "beans");
  // GDK reports Shift+Tab as ISO_Left_Tab, not as Tab with a modifier, so the test sends that key.
  sktest::PressKey(*window, GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  EXPECT_TRUE(panel->m_findEdit->has_focus());
  EXPECT_EQ(panel->m_findEdit->get_buffer()->get_text().raw(), "leeks");

  // No selection: the panel offers "All photos"; "Selected photos" makes Replace wait.
  EXPECT_EQ(panel->m_findInWhatCombo->get_active_row_number(), 1);
  EXPECT_TRUE(panel->m_findDoFindButton->get_sensitive());
  // Row 0 is "Selected photos" and row 1 is "All photos". Nothing is selected yet, so row 0 leaves
  // nothing to search and the button goes insensitive.
  panel->m_findInWhatCombo->set_active(0);
  EXPECT_FALSE(panel->m_findDoFindButton->get_sensitive());
  panel->m_findInWhatCombo->set_active(1);
  panel->m_selectionHandlingCombo->set_active(2);
  ASSERT_TRUE(panel->m_findDoFindButton->get_sensitive());
  ReplaceLeeksByBeans(*window);
  // With row 2 of the selection handling, the photos that were changed end up selected: 1 and 3,
  // but not 2.
  EXPECT_EQ(SelectedNames(sheet), (std::vector<std::string>{"IMG_0001.jpg", "IMG_0003.jpg"}));
  // The second choice of the item closes the panel, which leaves its window position in the
  // preferences.
  Choose("Find and Replace…");
  EXPECT_FALSE(window->get_visible());
  EXPECT_NE(CPreferences::GetPreferences()->GetString("CustomFindAndReplaceDialog_Position", ""), "");

  // Find: "carrots" over all photos selects the one photo that holds it.
  Choose("Find…");
  CustomFindPanelBase* find = GetCustomFindPanel(false);
  ASSERT_NE(find, nullptr);
  ASSERT_TRUE(find->GetWindow()->get_visible());
  find->m_findEdit->get_buffer()->set_text("carrots");
  find->m_findInWhatCombo->set_active(1);
  sktest::ClickButton(*find->GetWindow(), "Find");
  ASSERT_TRUE(sktest::PumpUntil([&] { return SKModal::Depth() == 0; }, 60));
  sktest::PumpEvents(50);
  // Photos 1 and 3 were selected by the replace, so finding just photo 2 here shows that Find
  // replaces the selection and does not add to it.
  EXPECT_EQ(SelectedNames(sheet), std::vector<std::string>{"IMG_0002.jpg"});
  EXPECT_EQ(sheet->NumItemsSelected(), 1u);

  // A snapshot of the panel brings its controls back.
  XMLDocument snapshot;
  ASSERT_TRUE(find->SaveSnapshot(snapshot, 0));
  // The text and the ticks are changed after the snapshot, so the old values can only come back
  // from LoadSnapshot.
  find->m_findEdit->get_buffer()->set_text("changed");
  find->SetAllFieldChecks(false);
  find->LoadSnapshot(snapshot, 0);
  EXPECT_EQ(find->m_findEdit->get_buffer()->get_text().raw(), "carrots");
  EXPECT_EQ(find->GetState().fields.size(), BuildFindFieldRows(GetFindLayout(), false, {}).size());
  EXPECT_EQ(find->m_findInWhatCombo->get_active_row_number(), 1);
}

// Escape with real keys on a panel's window closes it, as the close box does.
void PressEscapeIn(Gtk::Window& window) {
  // The key goes through the X server, so the window has to be mapped before it can take the
  // focus, and GTK must have noticed the focus before Escape is sent. Otherwise the key could land
  // in another window.
  ASSERT_TRUE(sktest::WaitFor([&] { return window.get_mapped(); }, 20));
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(window)}, 0).exitCode, 0);
  ASSERT_TRUE(sktest::WaitFor([&] { return window.has_toplevel_focus(); }, 20));
  sktest::Xdotool({"key", "Escape"}, 0);
  EXPECT_TRUE(sktest::WaitFor([&] { return !window.get_visible(); }, 20)) << window.get_title() << " stayed open";
}

// A first Find with nothing selected searches all photos (the stored choice is the
// selection); Return in the classic panel's text runs Find, and Escape closes every
// find panel.
TEST_F(FindReplaceWalkTest, WithNothingSelectedFindLooksInAllPhotosAndEscapeCloses) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  CContactSheetView* sheet = OpenFolder();
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  ASSERT_EQ(sheet->NumItemsSelected(), 0u);
  // The stored scope 0 means the selected photos, yet the panel must show "All photos" because
  // nothing is selected. Running Find then stores 1.
  ASSERT_EQ(GetFindSettings().findWhat, 0);

  Choose("Find…");
  CustomFindPanelBase* find = GetCustomFindPanel(false);
  ASSERT_NE(find, nullptr);
  Gtk::Window& window = *find->GetWindow();
  ASSERT_TRUE(window.get_visible());
  EXPECT_EQ(find->m_findInWhatCombo->get_active_text(), "All photos");
  EXPECT_TRUE(find->m_findDoFindButton->get_sensitive());
  EXPECT_EQ(window.get_default_widget(), find->m_findDoFindButton);
  find->m_findEdit->get_buffer()->set_text("leeks");
  sktest::ClickWidget(*find->m_findDoFindButton, 1, 0);
  ASSERT_TRUE(sktest::PumpUntil([&] { return SKModal::Depth() == 0 && sheet->NumItemsSelected() == 2; }, 60));
  EXPECT_EQ(SelectedNames(sheet), (std::vector<std::string>{"IMG_0001.jpg", "IMG_0003.jpg"}));
  EXPECT_EQ(GetFindSettings().findWhat, 1);
  PressEscapeIn(window);

  // With photos selected, the panel shows the choice the user made.
  find->m_findInWhatCombo->set_active(0);
  // The scope was changed while the panel was hidden. Photos 1 and 3 are still selected from the
  // search, so the panel keeps "Selected photos" this time and does not switch to all.
  Choose("Find…");
  ASSERT_TRUE(window.get_visible());
  EXPECT_EQ(find->m_findInWhatCombo->get_active_text(), "Selected photos");
  PressEscapeIn(window);

  Choose("Find and Replace…");
  CustomFindPanelBase* replace = GetCustomFindPanel(true);
  ASSERT_NE(replace, nullptr);
  PressEscapeIn(*replace->GetWindow());

  // The classic panel: Return in the find text runs Find.
  sheet->Grid().SelectNone();
  // The cleared selection has to be processed before the classic panel opens, because the panel
  // picks its scope by whether photos are selected.
  sktest::PumpEvents(50);
  GetAccessibilitySettings().useClassicIPTC = true;
  Choose("Find…");
  ClassicFindPanelController* classic = GetClassicFindPanel(false);
  ASSERT_NE(classic, nullptr);
  Gtk::Window& classicWindow = *classic->GetWindow();
  ASSERT_TRUE(classicWindow.get_visible());
  EXPECT_EQ(classic->Panel()->m_findInWhatCombo->get_active_row_number(), 1);
  classic->Panel()->m_findEdit->set_text("carrots");
  // Return is sent as a real key to the window, so the find text needs the focus for the key to
  // reach it.
  classic->Panel()->m_findEdit->grab_focus();
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(classicWindow)}, 0).exitCode, 0);
  ASSERT_TRUE(sktest::WaitFor([&] { return classicWindow.has_toplevel_focus(); }, 20));
  sktest::Xdotool({"key", "Return"}, 0);
  ASSERT_TRUE(sktest::PumpUntil([&] { return SKModal::Depth() == 0 && sheet->NumItemsSelected() == 1; }, 60));
  EXPECT_EQ(SelectedNames(sheet), std::vector<std::string>{"IMG_0002.jpg"});
  PressEscapeIn(classicWindow);
}

// A field the IPTC Info layout hides has no row in either panel; one it disables
// shows in Find only. The panels read the user's layout each time they show.
TEST_F(FindReplaceWalkTest, TheLayoutDecidesTheRows) {
  CContactSheetView* sheet = OpenFolder();
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  IPTCFieldLayout layout;
  LoadCustomizedIPTCLayout(layout, kCustomizedIPTCInfoSettings);
  // This copy is written back after the loop, so the last part can show the hidden row returning.
  IPTCFieldLayout original = layout;
  for (CIPTCFieldInfo& info : layout) {
    if (info.identifier == "Headline") info.visible = false;
    // Credit is disabled but stays visible, so it should appear in Find and not in Find and
    // Replace. The new label also shows that the rows take their text from the layout.
    if (info.identifier == "Credit") {
      info.enabled = false;
      info.label = "Credit line:";
    }
  }
  SaveCustomizedIPTCLayout(layout, kCustomizedIPTCInfoSettings);
  auto labels = [](CustomFindPanelBase* panel) {
    std::vector<std::string> out;
    for (const auto& item : panel->m_checkListTable->items()) out.push_back(item.label);
    return out;
  };
  auto has = [](const std::vector<std::string>& list, const char* label) {
    return std::find(list.begin(), list.end(), label) != list.end();
  };
  for (const char* title : {"Find…", "Find and Replace…"}) {
    // A panel an earlier walk left open is put away first.
    if (CustomFindPanelBase* open = GetCustomFindPanel(std::string(title) != "Find…"))
      if (open->GetWindow()->get_visible()) open->Toggle();
    // The panel has to be closed at this point, since the menu item would otherwise hide it. The
    // same choice at the end of the loop puts it away again.
    Choose(title);
    CustomFindPanelBase* panel = GetCustomFindPanel(std::string(title) != "Find…");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->GetWindow()->get_visible());
    const std::vector<std::string> rows = labels(panel);
    EXPECT_FALSE(has(rows, "Headline:")) << title;
    EXPECT_EQ(has(rows, "Credit line:"), !panel->IsReplacePanel()) << title;
    EXPECT_TRUE(has(rows, "Description/Caption:")) << title;
    Choose(title);
  }
  SaveCustomizedIPTCLayout(original, kCustomizedIPTCInfoSettings);
  // Shown again, the rows follow the layout back.
  Choose("Find…");
  EXPECT_TRUE(has(labels(GetCustomFindPanel(false)), "Headline:"));
  Choose("Find…");
}

// With the classic IPTC dialogs, Edit > Find and Replace… and Find… open the
// panels with one box per field.
TEST_F(FindReplaceWalkTest, TheClassicPanelsReplaceAndFind) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  CContactSheetView* sheet = OpenFolder();
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  GetAccessibilitySettings().useClassicIPTC = true;

  Choose("Find and Replace…");
  ClassicFindPanelController* replace = GetClassicFindPanel(true);
  ASSERT_NE(replace, nullptr);
  ClassicFindDialogBase* panel = replace->Panel();
  Gtk::Window* window = replace->GetWindow();
  ASSERT_TRUE(window->get_visible());
  EXPECT_EQ(window->get_title(), "Find and Replace");
  int boxes = 0;
  // A null entry stands for a field that has no box in this panel, so the entries that are not
  // null are counted. Replace has 35 boxes here and Find has 36.
  for (Gtk::CheckButton* check : panel->m_fieldChecks) boxes += check != nullptr;
  EXPECT_EQ(boxes, 35);
  EXPECT_EQ(panel->m_fieldChecks[kClassicUrgencyBox], nullptr);

  sktest::ClickButton(*window, "None");
  EXPECT_FALSE(panel->m_findDoFindButton->get_sensitive());
  panel->m_fieldChecks[ClassicFindBoxIndex("FindCaptionCheck")]->set_active(true);
  panel->m_findInWhatCombo->set_active(1);
  // The country code waits for two three-letter texts.
  Gtk::CheckButton* countryCode = panel->m_fieldChecks[kClassicCountryCodeBox];
  panel->m_findEdit->set_text("lee");
  panel->m_replaceEdit->set_text("bea");
  EXPECT_TRUE(countryCode->get_sensitive());
  countryCode->set_active(true);
  // Five letters cannot be a three-letter code, so the box goes insensitive and loses its tick.
  // The panel remembers the tick and restores it when "lee" is back.
  panel->m_findEdit->set_text("leeks");
  EXPECT_FALSE(countryCode->get_sensitive());
  EXPECT_FALSE(countryCode->get_active());
  panel->m_findEdit->set_text("lee");
  EXPECT_TRUE(countryCode->get_active()) << "the wanted tick comes back";
  // Unticking by hand while the box is sensitive also drops the remembered tick, so the country
  // code takes no part in the replace.
  countryCode->set_active(false);
  panel->m_findEdit->set_text("leeks");
  panel->m_replaceEdit->set_text("beans");
  ASSERT_TRUE(panel->m_findDoFindButton->get_sensitive());
  ReplaceLeeksByBeans(*window);
  EXPECT_TRUE(SelectedNames(sheet).empty()) << "the selection stays as it was";
  EXPECT_EQ(panel->m_findProgressCtrl->get_fraction(), 0.0);
  EXPECT_EQ(GetFindSettings().replaceString, "beans");
  EXPECT_EQ(GetFindSettings().fieldFlags[14], 1);
  Choose("Find and Replace…");
  EXPECT_FALSE(window->get_visible());
  EXPECT_NE(CPreferences::GetPreferences()->GetString("FindAndReplaceDialog_Position", ""), "");
  // The custom panel may never have been made in this case, so a null pointer counts as not open.
  EXPECT_TRUE(!GetCustomFindPanel(true) || !GetCustomFindPanel(true)->GetWindow()->get_visible());

  // Find: "carrots" in the captions, then a file name.
  Choose("Find…");
  ClassicFindPanelController* find = GetClassicFindPanel(false);
  ASSERT_NE(find, nullptr);
  ASSERT_TRUE(find->GetWindow()->get_visible());
  ClassicFindDialogBase* findPanel = find->Panel();
  boxes = 0;
  for (Gtk::CheckButton* check : findPanel->m_fieldChecks) boxes += check != nullptr;
  EXPECT_EQ(boxes, 36);
  sktest::ClickButton(*find->GetWindow(), "All");
  findPanel->m_findEdit->set_text("carrots");
  findPanel->m_findInWhatCombo->set_active(1);
  findPanel->m_findIPTCDataCheck->set_active(true);
  sktest::ClickButton(*find->GetWindow(), "Find");
  sktest::PumpEvents(50);
  EXPECT_EQ(SelectedNames(sheet), std::vector<std::string>{"IMG_0002.jpg"});
  EXPECT_EQ(sheet->NumItemsSelected(), 1u);
  EXPECT_EQ(GetFindSettings().findString, "carrots");

  findPanel->m_findIPTCDataCheck->set_active(false);
  // Without the IPTC data the field boxes have no effect, and with file names off as well nothing
  // is left to search, so the button waits too.
  EXPECT_FALSE(findPanel->m_fieldChecks[0]->get_sensitive());
  EXPECT_FALSE(findPanel->m_findDoFindButton->get_sensitive());
  findPanel->m_findFilenamesCheck->set_active(true);
  // The lower-case text finds IMG_0003.jpg, so file names are matched without regard to case.
  findPanel->m_findEdit->set_text("img_0003");
  sktest::ClickButton(*find->GetWindow(), "Find");
  sktest::PumpEvents(50);
  EXPECT_EQ(SelectedNames(sheet), std::vector<std::string>{"IMG_0003.jpg"});

  // Selected photos as the scope: only the selection is searched.
  findPanel->m_findInWhatCombo->set_active(0);
  // "img" occurs in all three names, so a result of photo 3 alone proves that the search stayed
  // within the selection.
  findPanel->m_findEdit->set_text("img");
  sktest::ClickButton(*find->GetWindow(), "Find");
  sktest::PumpEvents(50);
  EXPECT_EQ(SelectedNames(sheet), std::vector<std::string>{"IMG_0003.jpg"});

  // The snapshot of the panel brings its boxes back.
  XMLDocument snapshot;
  ASSERT_TRUE(findPanel->SaveSnapshot(snapshot, 0));
  findPanel->SetAllFieldChecks(false);
  findPanel->m_findEdit->set_text("other");
  findPanel->LoadSnapshot(snapshot, 0);
  EXPECT_EQ(findPanel->m_findEdit->get_text().raw(), "img");
  // The All button ticked this box earlier and SetAllFieldChecks cleared it, so its tick comes
  // from the snapshot.
  EXPECT_TRUE(findPanel->m_fieldChecks[ClassicFindBoxIndex("FindContactZipCheck")]->get_active());
  Choose("Find…");
  EXPECT_NE(CPreferences::GetPreferences()->GetString("FindDialog_Position", ""), "");
}

// The military forms open the classic panels as well, and leave their boxes alone.
TEST_F(FindReplaceWalkTest, MilitaryModeOpensTheClassicFindPanel) {
  CContactSheetView* sheet = OpenFolder();
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  // The military setting is enough to bring up the classic panel; this case does not set
  // useClassicIPTC.
  GetGeneralSettings().militaryMode = true;
  if (ClassicFindPanelController* open = GetClassicFindPanel(false))
    if (open->GetWindow()->get_visible()) open->Toggle();
  Choose("Find…");
  ClassicFindPanelController* find = GetClassicFindPanel(false);
  ASSERT_NE(find, nullptr);
  ASSERT_TRUE(find->GetWindow()->get_visible());
  ClassicFindDialogBase* panel = find->Panel();
  sktest::ClickButton(*find->GetWindow(), "None");
  Gtk::CheckButton* location = panel->m_fieldChecks[ClassicFindBoxIndex("FindLocationCheck")];
  // None has cleared the other field boxes, so the location box is the only one ticked when the
  // button is checked.
  location->set_active(true);
  panel->m_findInWhatCombo->set_active(1);
  panel->m_findFilenamesCheck->set_active(false);
  panel->m_findIPTCDataCheck->set_active(true);
  panel->m_findEdit->set_text("leeks");
  EXPECT_FALSE(panel->m_findDoFindButton->get_sensitive()) << "a military box alone searches nothing";
  sktest::ClickButton(*find->GetWindow(), "All");
  sktest::ClickButton(*find->GetWindow(), "None");
  EXPECT_TRUE(location->get_active()) << "All and None leave it alone";
  EXPECT_TRUE(!GetCustomFindPanel(false) || !GetCustomFindPanel(false)->GetWindow()->get_visible());
  Choose("Find…");
}

// On a camera card the library may not change (this runs as root too, where a
// read-only folder would not stop the write), Replace says the photo could not be
// saved and no caption changes: never a success over an unchanged file.
TEST_F(FindReplaceWalkTest, ReplaceOnAProtectedCardSaysNothingWasReplaced) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  CContactSheetView* sheet = OpenFolder();
  if (!sheet && !sktest::LastMissingTestData().empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  ASSERT_NE(sheet, nullptr);
  // The card is the parent of the photos folder, with its slash: "/tmp/x/photos" gives "/tmp/x/".
  // DCIM is made beside the photos.
  const std::string card = m_folder.substr(0, m_folder.rfind('/') + 1);
  fs::create_directory(card + "DCIM");
  sktest::CameraCard volume(card);
  // The card is installed after exiftool has written the captions, and it stays until the test
  // ends. Locals are destroyed in reverse order, so it is uninstalled before volume goes away.
  sktest::CameraCardInstalled installed(volume);
  const std::string before = sktest::ReadFile(m_folder + "/IMG_0001.jpg");

  Choose("Find and Replace…");
  CustomFindPanelBase* panel = GetCustomFindPanel(true);
  ASSERT_NE(panel, nullptr);
  Gtk::Window* window = panel->GetWindow();
  panel->m_findEdit->get_buffer()->set_text("leeks");
  panel->m_replaceEdit->get_buffer()->set_text("beans");
  panel->m_findInWhatCombo->set_active(1);
  panel->m_selectionHandlingCombo->set_active(2);
  ASSERT_TRUE(panel->m_findDoFindButton->get_sensitive());
  sktest::ClickButton(*window, "Replace");
  ASSERT_TRUE(sktest::PumpUntil([&] { return !m_shown.empty() && SKModal::Depth() == 0; }, 60));
  std::string all;
  // More than one box may have appeared, so all texts are joined: none may claim a replacement,
  // and one must report the failure.
  for (const std::string& text : m_shown) all += text;
  EXPECT_EQ(all.find("Replaced"), std::string::npos) << all;
  EXPECT_NE(all.find("could not be renamed or saved"), std::string::npos) << all;
  // Compared as a plain bool, so a failure does not print two whole JPEG files.
  EXPECT_TRUE(sktest::ReadFile(m_folder + "/IMG_0001.jpg") == before);
  EXPECT_EQ(sktest::ExiftoolValue(m_folder + "/IMG_0003.jpg", "IPTC:Caption-Abstract"), "more leeks");
}


}  // namespace
