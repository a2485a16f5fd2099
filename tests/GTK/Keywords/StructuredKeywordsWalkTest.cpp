// Walks the structured keywords windows as a user does: Image > Controlled
// Vocabulary opens the panel over the user's vocabulary; find, a click, Home, a
// refused rename and Apply Path into the selected photos (exiftool reads them); the
// Stationery Pad's Keywords pop-up opens the modal window, whose OK hands the
// collection back and whose Cancel and close box each end the run once; deleting
// in the modal window reloads the open panel.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "IPTCDialogs/IPTCPickListCommands.h"
#include "Keywords/ControlledVocabularyDataModel.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/PreferencesStructuredKeywords.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKBridging.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindows.h"
#include "Source_GTK/Keywords/StructuredKeywordsWindow.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Variables/CSequence.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Drives the structured keywords panel, the modal window over a keywords field, and their choosers
// and help window through real GTK widgets. The fixture points the settings at a small temporary
// vocabulary file and replaces message boxes and the beeper with recorders, so a test can tell
// what the user would have been asked or refused. A modal window blocks the call that opens it, so
// its handler is registered with WhenModal beforehand and does its checks while that call is
// running. Results are read from the widgets, from the vocabulary file on disk and, for photos,
// from exiftool.
class QuietBoxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int, int) override {
    asked.push_back(text);
    return 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> asked;
};

// Pumps GTK events between checks, because the awaited state comes from the main loop and a plain
// sleep would hold it up. The condition is tested before the deadline, so one that already holds
// returns at once; false means the time ran out.
bool WaitFor(const std::function<bool()>& done, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    sktest::PumpEvents(20);
  }
  return true;
}

// Reads the rows from the column's model in display order. A column that does not exist gives the
// same empty list as a column without rows.
std::vector<std::string> ColumnTexts(CSKColumnBrowser& browser, int column) {
  std::vector<std::string> out;
  ColumnMatrix* matrix = browser.Browser()->matrixInColumn(column);
  if (!matrix) return out;
  for (const Gtk::TreeRow& row : matrix->Store()->children())
    out.push_back(Glib::ustring(row[ColumnMatrix::GetColumns().text]));
  return out;
}

// -s3 prints bare values and -sep joins the items of a list tag with ", ". The trailing newline is
// kept, so expected strings must end in "\n".
std::string Exif(const std::string& path, const char* tag) {
  return sktest::Run({"exiftool", "-s3", "-sep", ", ", tag, path}).out;
}

// Depth-first search that returns the first tree view found, or null when there is none under the
// widget.
Gtk::TreeView* FindTreeView(Gtk::Widget* root) {
  if (auto* view = dynamic_cast<Gtk::TreeView*>(root)) return view;
  auto* container = dynamic_cast<Gtk::Container*>(root);
  if (!container) return nullptr;
  for (Gtk::Widget* child : container->get_children())
    if (Gtk::TreeView* view = FindTreeView(child)) return view;
  return nullptr;
}

// Set by the observer that SetUp installs when a modal keywords window comes up. The object does
// not outlive its run, so tests use it only inside the modal handler and reset it to null once the
// run has returned.
ModalStructuredKeywords* gModal = nullptr;

// Answers every file chooser with `file` and records the folder it opened in.
class RecordingChooser : public DiskUtils::ChooserPanels {
 public:
  bool ChooseDirectory(std::string&, const std::string&, const std::string&, bool) override { return false; }
  bool ChooseFile(std::string& out, const std::string& start, const std::string& title,
                  const std::vector<std::string>*, bool) override {
    // An empty start folder is recorded as "title @" with nothing after it, which is how the tests
    // recognise a chooser that has no remembered folder yet.
    opened.push_back(title + " @" + start);
    out = file;
    // An empty `file` acts as the user cancelling; SaveFile treats `saveTo` the same way.
    return !file.empty();
  }
  bool ChooseFiles(std::vector<std::string>&, const std::string&, const std::string&, const std::vector<std::string>*,
                   bool) override {
    return false;
  }
  bool SaveFile(std::string& out, const std::string& start, const std::string&, const std::string& title,
                const std::vector<std::string>*) override {
    opened.push_back(title + " @" + start);
    out = saveTo;
    return !saveTo.empty();
  }
  std::string file, saveTo;
  std::vector<std::string> opened;
};

// Tabs give the depth, {} marks a synonym of the entry above it and [] a category. Synonyms join a
// path and categories are left out: Dog sits under Animals > Breeds, but its path reads "Animals,
// Beasts, Dog, Canine". "Dogs" is there so that a loose search for "dog" finds two entries.
const char kVocabulary[] = "Animals\n\t{Beasts}\n\t[Breeds]\n\t\tDog\n\t\t\t{Canine}\n\tCat\nDogs\n";

}  // namespace

class StructuredKeywordsWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    IPTCDialogsWindowsInstall();
    sktest::SetProgramService(&ProgramServices::iptcDialogWindows, &IPTCDialogGtkWindows());
    CPreferences::GetPreferences();
    CIPTCStationeryLists::InitializeIPTCStationeryLists();
    CSequence::InitGlobalSequence();
    // As the start-up does.
    static const IPTCPickListDialogServices dialogs{nullptr, nullptr, &RunStructuredKeywordsOverField};
    // The service is handed over by address, which is why the table is static and outlives this
    // function.
    sktest::SetProgramService(&ProgramServices::iptcPickListDialogs, &dialogs);
    vocabulary = sktest::MakeTempDir("vocab") + "/StructuredKeywords_UTF-8.txt";
    sktest::WriteFile(vocabulary, kVocabulary);
    // Settings are global to the process, so they are reset before the path is set; otherwise
    // folders, positions or check boxes from an earlier test could carry over.
    GetStructuredKeywordsSettings() = StructuredKeywordsSettings();
    GetStructuredKeywordsSettings().vocabularyFilePath = vocabulary;
    SetModalStructuredKeywordsObserver([](ModalStructuredKeywords& modal) { gModal = &modal; });
    // The beeper captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    SKSetBeeper([this] { ++beeps; });
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  }
  void TearDown() override {
    // Releases the vocabulary while the services and settings installed by SetUp are still in
    // place; the base fixture is taken down last.
    GetShellServices().SaveAndReleaseVocabulary();
    SetModalStructuredKeywordsObserver(nullptr);
    SKSetBeeper(nullptr);
    // `boxes` is a member, so the program must let go of its address before the fixture is gone.
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    CIPTCStationeryLists::SaveAndRelease();
    ShellBrowserFixture::TearDown();
  }

  // Copies two photos into a fresh folder and opens it as a sheet. False means missing test data,
  // no document or sheet, or a sheet that did not settle in time.
  bool OpenFolder() {
    const std::string nikon = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
    const std::string pentax = sktest::TestDataPath("jpeg/exif/Pentax_istD.jpg");
    if (nikon.empty() || pentax.empty()) return false;
    folder = sktest::MakeTempDir("walk");
    first = folder + "/Nikon_D90.jpg";
    second = folder + "/Pentax_istD.jpg";
    std::filesystem::copy_file(nikon, first);
    std::filesystem::copy_file(pentax, second);
    // Only the first photo starts with a keyword, so appending to existing keywords and filling an
    // empty field can be told apart later.
    sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Keywords=Cat", first});
    doc = controller.NewDocumentFromPath(folder, nullptr);
    if (!doc) return false;
    window = GetShellBrowserSeam().KeyContactSheetWindow();
    sheet = window ? window->selectedContactSheetView() : nullptr;
    // The folder is read while events run, so the sheet is ready only when it is idle and shows
    // both photos.
    return sheet && WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 2; });
  }

  // Opens the Image menu to reach the item, then closes it again. The item is returned without
  // being activated, so a caller can keep it and fire it later, even more than once.
  Gtk::MenuItem* ImageMenuItem(const std::string& title) {
    Gtk::MenuBar* bar = sktest::FindMenuBar(window);
    if (!bar) return nullptr;
    Gtk::Menu* image = sktest::OpenMenu(*bar, "Image");
    Gtk::MenuItem* item = image ? sktest::FindMenuItem(*image, title) : nullptr;
    bar->cancel();
    return item;
  }

  // The "Structured Keywords..." entry of the pad's Keywords pop-up.
  Gtk::MenuItem* StructuredKeywordsEntry(IPTCDialogWindow& pad) {
    // Rows without a pop-up button are skipped. WillPopupMenu is called before the menu is
    // searched, as it would be ahead of a real pop-up.
    for (int row = 0; row < 120; ++row) {
      PopupMenuButton* button = pad.PopupButton(IPTCPopupControlID(row, 0));
      if (!button) continue;
      button->WillPopupMenu();
      if (Gtk::MenuItem* item = sktest::FindMenuItem(button->Menu(), "Structured Keywords...")) return item;
    }
    return nullptr;
  }

  std::string vocabulary, folder, first, second;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = nullptr;
  QuietBoxes boxes;
  int beeps = 0;
};

TEST_F(StructuredKeywordsWalkTest, ThePanelFindsEditsAndAppliesAPathToTheSelectedPhotos) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  // Apply Path works on the selected photos of the focused document, so the sheet needs both a
  // selection and the focus before the panel opens.
  sheet->SelectAll();
  sheet->SetFocus();
  sktest::PumpEvents();
  ASSERT_NE(GetFocusedDocumentAccessor(), nullptr);
  Gtk::MenuItem* item = ImageMenuItem("Controlled Vocabulary");
  ASSERT_NE(item, nullptr);
  item->activate();
  sktest::PumpEvents();
  ControlledVocabularyKeywordsPanel* panel = ControlledVocabularyKeywordsPanel::Existing();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->Window().get_visible());
  // The panel wears the program's colours.
  EXPECT_TRUE(panel->Window().get_style_context()->has_class("sk-skin-window"));
  CSKColumnBrowser& browser = panel->Browser();
  EXPECT_EQ(ColumnTexts(browser, 0), (std::vector<std::string>{"Animals", "Dogs"}));

  // Find: one byte does nothing, an exact word selects its entry.
  panel->FindField().set_text("d");
  EXPECT_FALSE(panel->FindButton().get_sensitive());
  // The match ignores case but takes whole words: "dog" finds "Dog" and not "Dogs", hence one
  // item.
  panel->FindField().set_text("dog");
  ASSERT_TRUE(panel->FindButton().get_sensitive());
  panel->FindButton().clicked();
  sktest::PumpEvents();
  EXPECT_EQ(panel->FindStatusLabel().get_text(), "found one item");
  EXPECT_EQ(ColumnTexts(browser, 2), (std::vector<std::string>{"Dog"}));
  // The path runs Animals with its synonym Beasts, then Dog with its synonym Canine; the category
  // Breeds between them is dropped.
  EXPECT_EQ(panel->PathLabel().get_text(), "Animals, Beasts, Dog, Canine");
  // Two found entries open the list of found entries; the pick is selected.
  panel->ExactCheckbox().set_active(false);
  // With exact matching off, "dog" also matches "Dogs", so two entries are found. The flag proves
  // that the list really opened, since a handler that did not run would report nothing itself.
  bool listed = false;
  sktest::WhenModal(
      [&](Gtk::Window& list) {
        listed = true;
        ASSERT_EQ(&list, StructuredKeywordsFindResultsWindow());
        Gtk::TreeView* view = FindTreeView(&list);
        ASSERT_NE(view, nullptr);
        std::vector<std::string> lines;
        for (const Gtk::TreeRow& row : view->get_model()->children()) {
          Glib::ustring text;
          row.get_value(0, text);
          lines.push_back(text);
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"Animals:Breeds:Dog", "Dogs"}));
        // Row "1" is the second line, "Dogs", so the panel starts at item 2 of 2.
        view->get_selection()->select(Gtk::TreePath("1"));
        sktest::ClickButton(list, "Select");
      },
      30000);
  panel->FindButton().clicked();
  ASSERT_TRUE(listed);
  EXPECT_EQ(panel->FindStatusLabel().get_text(), "found 2 items");
  EXPECT_EQ(panel->PathLabel().get_text(), "Dogs");
  ASSERT_TRUE(panel->NextPreviousEnabled());
  // Next from item 2 wraps round to item 1; Previous then wraps from 1 back to 2, and once more
  // gives 1. This leaves Dog selected, which the separator and Apply Path steps below rely on.
  panel->NextButton().clicked();
  EXPECT_EQ(panel->FindStatusLabel().get_text(), "1 of 2 items");
  EXPECT_EQ(panel->PathLabel().get_text(), "Animals, Beasts, Dog, Canine");
  panel->PreviousButton().clicked();
  EXPECT_EQ(panel->FindStatusLabel().get_text(), "2 of 2 items");
  panel->PreviousButton().clicked();
  EXPECT_EQ(panel->FindStatusLabel().get_text(), "1 of 2 items");
  panel->ExactCheckbox().set_active(true);

  // The bar separator keeps the path one keyword.
  panel->SeparatorCheckbox().set_active(true);
  EXPECT_EQ(panel->PathLabel().get_text(), "Animals | Beasts | Dog | Canine");
  // Turned off again before applying, or the whole path would go into the photos as a single
  // keyword.
  panel->SeparatorCheckbox().set_active(false);

  // Apply Path into both photos, appending to their keywords.
  panel->AppendCheckbox().set_active(true);
  ASSERT_TRUE(sktest::FindButton(&panel->Window(), "Apply Path"));
  sktest::ClickButton(panel->Window(), "Apply Path");
  // Applying can still have a modal window up when the click returns; the photos are read only
  // after the last one has closed.
  ASSERT_TRUE(WaitFor([&] { return SKModal::Depth() == 0; }));
  doc->FlushIPTCRecords();
  // "Cat" stays in front because Append is on; the second photo had no keywords and receives just
  // the path.
  EXPECT_EQ(Exif(first, "-IPTC:Keywords"), "Cat, Animals, Beasts, Dog, Canine\n");
  EXPECT_EQ(Exif(second, "-IPTC:Keywords"), "Animals, Beasts, Dog, Canine\n");

  // Home returns to the first column.
  ASSERT_GT(browser.Browser()->lastColumn(), 0);
  browser.Browser()->matrixInColumn(0)->grab_focus();
  sktest::PressKey(panel->Window(), GDK_KEY_Home);
  EXPECT_EQ(browser.Browser()->lastColumn(), 0);

  // A rename to "[Cat]" would come back as a category: refused with a beep.
  browser.SelectRowInColumn(0, 0);
  // Selecting the row from code is followed by the panel's own click handler, which brings the
  // panel up to date as a user's click would.
  panel->OnItemClicked();
  const std::vector<std::string> animals = ColumnTexts(browser, 1);
  ASSERT_EQ(animals, (std::vector<std::string>{"Beasts", "Breeds", "Cat"}));
  // The numbers are row, then column: row 2 of column 1 is "Cat" in the list just checked.
  panel->OnContextMenuCommand(StructuredKeywordsWindow::kRename, 2, 1);
  // The edit field does not open within the command itself, so the test waits for it before
  // typing.
  ASSERT_TRUE(WaitFor([&] { return browser.InternalDelegate()->IsRenaming(); }));
  browser.InternalDelegate()->RenameField().set_text("[Cat]");
  browser.InternalDelegate()->controlTextDidEndEditing(ColumnBrowserInternalDelegate::kReturnTextMovement);
  sktest::PumpEvents();
  // One beep for the refused name; the count must still be 1 after the good name below.
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(ColumnTexts(browser, 1), animals);
  // A good name is taken and written when the panel goes away.
  panel->OnContextMenuCommand(StructuredKeywordsWindow::kRename, 2, 1);
  ASSERT_TRUE(WaitFor([&] { return browser.InternalDelegate()->IsRenaming(); }));
  browser.InternalDelegate()->RenameField().set_text("Kitten");
  browser.InternalDelegate()->controlTextDidEndEditing(ColumnBrowserInternalDelegate::kReturnTextMovement);
  sktest::PumpEvents();
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(ColumnTexts(browser, 1), (std::vector<std::string>{"Beasts", "Breeds", "Kitten"}));
  item->activate();  // the menu command again hides it
  EXPECT_FALSE(panel->Window().get_visible());
  // Read after the panel is hidden, which is when the edit is saved. Only "Cat" has changed; the
  // braces, brackets and tabs come back as they were.
  EXPECT_EQ(sktest::ReadFile(vocabulary),
            "Animals\n\t{Beasts}\n\t[Breeds]\n\t\tDog\n\t\t\t{Canine}\n\tKitten\nDogs\n");
  // front() is evaluated only when the check fails, and then the list is not empty.
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
}

TEST_F(StructuredKeywordsWalkTest, TheModalWindowOverTheKeywordsFieldEndsOnceAndReloadsThePanel) {
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  // Both menu items are fetched before anything modal runs; the panel stays open behind the pad so
  // that its reload can be watched.
  Gtk::MenuItem* vocabularyItem = ImageMenuItem("Controlled Vocabulary");
  Gtk::MenuItem* padItem = ImageMenuItem("IPTC Stationery Pad…");
  ASSERT_TRUE(vocabularyItem && padItem);
  vocabularyItem->activate();
  ControlledVocabularyKeywordsPanel* panel = ControlledVocabularyKeywordsPanel::Existing();
  ASSERT_TRUE(panel && panel->Window().get_visible());
  ASSERT_EQ(ColumnTexts(panel->Browser(), 0), (std::vector<std::string>{"Animals", "Dogs"}));

  // An ASSERT inside a handler leaves only that handler, so this flag, set at its end, shows that
  // the whole walk was done.
  bool walked = false;
  sktest::WhenModal(
      [&](Gtk::Window& padWindow) {
        IPTCDialogWindow* current = IPTCDialogWindow::Current();
        ASSERT_NE(current, nullptr);
        auto& pad = dynamic_cast<CIPTCStationeryPad&>(current->Dialog());
        SKTextView* keywords = current->TextViewOf(pad.m_keywordsEdit);
        ASSERT_NE(keywords, nullptr);
        keywords->get_buffer()->set_text("Cat, Dog");
        Gtk::MenuItem* entry = StructuredKeywordsEntry(*current);
        ASSERT_NE(entry, nullptr);

        // OK: the path joins the collection and comes back into the field.
        sktest::WhenModal(
            [&](Gtk::Window& modalWindow) {
              ASSERT_NE(gModal, nullptr);
              ASSERT_EQ(&gModal->Window(), &modalWindow);
              // The modal window starts its collection from the text of the field it was opened
              // over.
              EXPECT_EQ(gModal->CollectionView().get_buffer()->get_text(), "Cat, Dog");
              CSKColumnBrowser& browser = gModal->Browser();
              browser.SelectRowInColumn(0, 0);
              gModal->OnItemClicked();
              sktest::ClickButton(modalWindow, "Add Path");
              // Animals has the synonym Beasts, so adding its path appends two keywords to the
              // collection.
              EXPECT_EQ(gModal->CollectionView().get_buffer()->get_text(), "Cat, Dog, Animals, Beasts");
              // Deleting "Dogs" here reloads the panel's columns (no stale rows).
              gModal->OnContextMenuCommand(StructuredKeywordsWindow::kDelete, 1, 0);
              sktest::PumpEvents();
              EXPECT_EQ(ColumnTexts(gModal->Browser(), 0), (std::vector<std::string>{"Animals"}));
              EXPECT_EQ(ColumnTexts(panel->Browser(), 0), (std::vector<std::string>{"Animals"}));
              sktest::ClickButton(modalWindow, "OK");
            },
            30000, 2);
        // Runs the modal window to its end before returning, so the field can be checked straight
        // afterwards. The 2 passed above is the modal depth waited for: the pad is the first level
        // and this window the second.
        entry->activate();
        gModal = nullptr;  // released after its run
        EXPECT_EQ(keywords->get_buffer()->get_text(), "Cat, Dog, Animals, Beasts");

        // Cancel and the close box leave the field alone, each ending the run once.
        for (const char* how : {"Cancel", "close box"}) {
          int ends = 0;
          sktest::WhenModal(
              [&](Gtk::Window& modalWindow) {
                ASSERT_NE(gModal, nullptr);
                sktest::ClickButton(modalWindow, "Add Path");  // nothing selected: nothing added
                // The collection is altered first, so a Cancel or close that still handed it back
                // would show up in the field.
                gModal->CollectionView().get_buffer()->set_text("Changed");
                if (std::string(how) == "Cancel")
                  sktest::ClickButton(modalWindow, "Cancel");
                else
                  modalWindow.close();
                // Pending events are run before counting, so that a second end triggered by the
                // closing window would be included.
                sktest::PumpEvents();
                // Has to be read inside the handler, because the window object is released once
                // the run is over.
                ends = gModal->EndCount();
              },
              30000, 2);
          entry->activate();
          gModal = nullptr;
          EXPECT_EQ(ends, 1) << how;
          EXPECT_EQ(keywords->get_buffer()->get_text(), "Cat, Dog, Animals, Beasts") << how;
        }
        walked = true;
        sktest::ClickButton(padWindow, "Cancel");
      },
      60000);
  // Blocks until the pad is closed; all the steps in the handler above happen during this call.
  padItem->activate();
  EXPECT_TRUE(walked);
  // The deletion of "Dogs" has reached the file even though the pad itself was cancelled. "Cat" is
  // still here because this test starts from a fresh vocabulary.
  EXPECT_EQ(sktest::ReadFile(vocabulary), "Animals\n\t{Beasts}\n\t[Breeds]\n\t\tDog\n\t\t\t{Canine}\n\tCat\n");
}

// The panel and the help window open where they were left; each vocabulary chooser
// opens in the folder it last used, Load and Import each their own.
TEST_F(StructuredKeywordsWalkTest, WindowsOpenWhereTheyWereLeftAndEachChooserKeepsItsFolder) {
  RecordingChooser chooser;
  DiskUtils::SetChooserPanels(&chooser);
  const std::string imports = sktest::MakeTempDir("imports");
  chooser.file = imports + "/more.txt";
  sktest::WriteFile(chooser.file, "Plants\n\tFern\n");
  const std::string exports = sktest::MakeTempDir("exports");
  chooser.saveTo = exports + "/Export_UTF-8.txt";

  // This call is a toggle: it shows the panel when it is hidden and hides it when it is visible,
  // as the later calls here rely on.
  ControlledVocabularyKeywordsPanel::runControlledVocabularyKeyworder();
  ControlledVocabularyKeywordsPanel* panel = ControlledVocabularyKeywordsPanel::Existing();
  ASSERT_NE(panel, nullptr);
  Gtk::Window& panelWindow = panel->Window();
  ASSERT_TRUE(WaitFor([&] { return panelWindow.get_mapped(); }));
  // The first import starts with no folder and the second in the one just used. Load then starts
  // with none again, although Import has one by now, which shows that the two are remembered
  // apart.
  sktest::ClickButton(panelWindow, "Import...");
  sktest::ClickButton(panelWindow, "Import...");
  sktest::ClickButton(panelWindow, "Load...");
  sktest::ClickButton(panelWindow, "Save...");
  sktest::ClickButton(panelWindow, "Save...");
  const std::vector<std::string> expected = {
      "Choose a file to import: @", "Choose a file to import: @" + imports + "/", "Choose a file to load: @",
      "Choose a filename to export into: @", "Choose a filename to export into: @" + exports + "/"};
  EXPECT_EQ(chooser.opened, expected);
  // "Fern" exists only in the file that was imported and loaded, so finding it in the export shows
  // that the entries went through the panel and out again.
  EXPECT_NE(sktest::ReadFile(chooser.saveTo).find("Fern"), std::string::npos);

  // Moved, closed and made anew (as at the next start), the panel comes back there.
  panelWindow.move(137, 91);
  // The window manager carries out a move later, so the position is polled until it arrives.
  // Closing earlier could store the old place.
  EXPECT_TRUE(WaitFor([&] {
    int x = 0, y = 0;
    panelWindow.get_position(x, y);
    return x == 137 && y == 91;
  }));
  ControlledVocabularyKeywordsPanel::runControlledVocabularyKeyworder();
  EXPECT_FALSE(panelWindow.get_visible());
  // Ends the first panel, and `panelWindow` with it; from here on the window is reached through
  // the newly fetched `panel`.
  ControlledVocabularyKeywordsPanel::Release();
  ControlledVocabularyKeywordsPanel::runControlledVocabularyKeyworder();
  panel = ControlledVocabularyKeywordsPanel::Existing();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(WaitFor([&] { return panel->Window().get_mapped(); }));
  int x = 0, y = 0;
  panel->Window().get_position(x, y);
  EXPECT_EQ(x, 137);
  EXPECT_EQ(y, 91);

  // The first run moves the help window to 211, 77 and closes it; the second only checks that it
  // opens there.
  for (int run = 0; run < 2; ++run) {
    bool shown = false;
    sktest::WhenModal(
        [&](Gtk::Window& help) {
          shown = true;
          EXPECT_EQ(help.get_title(), "Structured Keywords Help");
          int hx = 0, hy = 0;
          help.get_position(hx, hy);
          if (run == 0) {
            help.move(211, 77);
            WaitFor([&] {
              help.get_position(hx, hy);
              return hx == 211 && hy == 77;
            });
          } else {
            EXPECT_EQ(hx, 211);
            EXPECT_EQ(hy, 77);
          }
          sktest::ClickButton(help, "Close");
        },
        30000);
    sktest::ClickButton(panel->Window(), "Help");
    EXPECT_TRUE(shown);
  }
  ControlledVocabularyKeywordsPanel::runControlledVocabularyKeyworder();
  // The chooser is a local of this test, so the program must stop pointing at it before the test
  // returns.
  DiskUtils::SetChooserPanels(nullptr);
}
