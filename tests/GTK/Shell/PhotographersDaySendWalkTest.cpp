// The rest of a photographer's day in the real window: photos ingested from a camera
// card through the Ingest dialog (the card pulled before the last files), a search
// of the open folders for a caption and for a word no photo has, a photo renamed in
// place with F2 and the rename taken back with Undo, a crop dragged in the preview
// and saved, two photos saved as 1024-pixel JPEGs into a chosen folder, a rename
// and then a colour class of which Ctrl+Z takes back the class, and after a
// restart Ctrl+Page Down and Up step through the tabs and the digit keys still rate
// while the status line speaks of the front tab.
// Pointer and keys come through the X server (xdotool); exiftool and ImageMagick's
// identify read the files back.
#include <gtest/gtest.h>
#include <gtkmm/filechooserdialog.h>

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "Cache/CCachedImageServices.h"
#include "Document/VTSpotlightQuery.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppFolders.h"
#include "Foundation/PathUtils.h"
#include "Ingest/IngestCopyThread.h"
#include "Ingest/IngestFileCopy.h"
#include "KIV/KIVMetadataLoad.h"
#include "Records/KIVPrefs.h"
#include "Search/SKMetadataQuery.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesSaveAs.h"
#include "Source_GTK/Browser/TasksView.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Ingest/IngestDialogController.h"
#include "Source_GTK/Ingest/IngestTaskListBox.h"
#include "Source_GTK/Output/PhotoOutputInstall.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Source_GTK/Search/RuleCriteriaController.h"
#include "Source_GTK/Search/SearchPanelController.h"
#include "Source_GTK/Shell/ShellBrowserAdapter.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/MessageBoxTestSupport.h"
#include "tests/support/PhotographersDaySupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ProgramWalkFixture.h"
#include "tests/support/WaitedInput.h"
#include "tests/support/IPTCLoadSupport.h"
#include "SettingsStoreSupport.h"

namespace {

namespace fs = std::filesystem;
using sktest::WaitFor;
using namespace sktest::day;

// The program's copies, as a card gives them: pulled out of its reader just before
// the copy of one number.
class PulledCard : public IngestCopyServices {
 public:
  bool WriteWorkCopy(KIVPrefs* prefs, const CopyFile::Request& request, const std::string& work,
                     bool& sameBytes) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (++copies == pullAt) fs::rename(card, card + ".pulled");
    }
    return IngestCopyServices::WriteWorkCopy(prefs, request, work, sameBytes);
  }
  std::mutex mutex;
  int copies = 0;
  int pullAt = 0;
  std::string card;
};

// A widget of a window built from a layout file, by its id.
template <typename T>
T* ById(Gtk::Widget* root, const std::string& id) {
  if (!root) return nullptr;
  const char* name = gtk_buildable_get_name(GTK_BUILDABLE(root->gobj()));
  if (name && id == name)
    if (auto* hit = dynamic_cast<T*>(root)) return hit;
  if (auto* container = dynamic_cast<Gtk::Container*>(root))
    for (Gtk::Widget* child : container->get_children())
      if (T* found = ById<T>(child, id)) return found;
  return nullptr;
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (fs::is_directory(folder))
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file() && !IngestCopyServices::IsWorkFileName(e.path().filename().string()))
        names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// "W H" of the image as ImageMagick reads its pixels.
std::pair<int, int> PixelSize(const std::string& path) {
  const std::string out = sktest::Run({"identify", "-format", "%w %h", path}).out;
  int w = 0, h = 0;
  if (std::sscanf(out.c_str(), "%d %d", &w, &h) != 2) return {0, 0};
  return {w, h};
}

class PhotographersDaySendWalk : public sktest::ProgramWalkFixture, protected sktest::OwnSettings {
 protected:
  // What the program's start-up installs for the commands of the day.
  PhotographersDaySendWalk()
      : ProgramWalkFixture({.programs = {"xdotool", "exiftool", "identify"},
                            .display = true,
                            .diskCache = true,
                            .preview = true,
                            .ingest = true}) {}
  void SetUp() override {
    ProgramWalkFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    InstallPhotoOutput();
    sktest::SetProgramService(&ProgramServices::navigatorCopySelection, &PhotoDropCopySeam());
    InstallMetadataSearch();
    InstallSearchPanel(OpenSearchQueryInDocument);
    sktest::SetProgramService(&ProgramServices::navigatorPanes, &SearchPanelPaneServices());
    SetLoadIPTCForImageFunction(&sktest::LoadIPTCOfFile);
    GetSaveAsSettings() = SaveAsSettings();
    GetSaveAsSettings().openDestination = false;
    sktest::SetProgramService(&ProgramServices::messageBox, &m_boxes);
    StartApplicationTimer();
    root = sktest::MakeTempDir("daysend");
    shoot = root + "/Shoot";
    card = root + "/card";
    dest = root + "/Ingested";
    fs::create_directories(shoot);
    for (const char* name : {"Nikon_E950_exif-org.jpg", "Olympus_E-P3.jpg", "Canon_EOS_1000D.jpg"}) {
      const std::string source = sktest::TestDataPath(std::string("jpeg/exif/") + name);
      if (source.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
      fs::copy_file(source, shoot + "/" + name);
      fs::permissions(shoot + "/" + name, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    }
  }
  void TearDown() override {
    IngestCopyThread::WaitForAllThreads();
    CCachedImageSetServices(&GetIngestCopyServices());
    SearchPanelController::DestroyShared();
    StopProgramParts();
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    ShellBrowserFixture::TearDown();
    SetVTSpotlightQueryFactory(nullptr);
  }

 public:
  void OpenTheShoot();
  void IngestFromACard();
  void SearchTheOpenFolders();
  void RenameInPlaceAndUndo();
  void RenameThenClassAndUndoTheClass();
  void CropInThePreview();
  void SaveTwoPhotosAs1024PixelJPEGs();
  void DigitsRateAfterARestart();

 protected:
  std::string Photo(const char* name) { return shoot + "/" + name; }
  uint32_t VisibleCellOf(const std::string& name) {
    for (uint32_t v = 0; v < sheet->GetNumItems(); ++v)
      if (doc->ItemName(sheet->VisibleCellToDocumentCell(v)) == name) return v;
    return UINT32_MAX;
  }
  void ClickCell(uint32_t visible, bool add = false) {
    // A busy sheet (reading the folder again, after a rename or a write) takes no click.
    ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy(); }, 60));
    sheet->MakeCellVisible(visible);
    sktest::PumpEvents(50);
    const SKIntRect t = sheet->ThumbRectForCell(visible, 60, 60);
    ASSERT_TRUE(sktest::MovePointerTo(sheet->DrawingArea(), (t.left + t.right) / 2, (t.top + t.bottom) / 2, 50));
    if (add) sktest::Xdotool({"keydown", "ctrl", "click", "1", "keyup", "ctrl"}, 0);
    else sktest::Xdotool({"click", "1"}, 0);
  }
  void SelectOnly(const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); ++i) {
      const uint32_t v = VisibleCellOf(names[i]);
      ASSERT_NE(v, UINT32_MAX) << names[i];
      ClickCell(v, i > 0);
    }
    // The named photos and no other: a count alone is met by the selection before
    // the clicks.
    auto selected = [&] {
      if (sheet->NumItemsSelected() != names.size()) return false;
      for (const std::string& name : names)
        if (!(doc->ItemSelection(sheet->VisibleCellToDocumentCell(VisibleCellOf(name))) & 1)) return false;
      return true;
    };
    ASSERT_TRUE(WaitFor(selected, 10))
        << sheet->NumItemsSelected() << " selected, the first "
        << (sheet->FirstSelectedCell() == kNoCell ? std::string("none") : doc->ItemName(sheet->FirstSelectedCell()));
  }
  // Opens the folder as the program's start-up does with a folder named on its
  // command line; the window and its front sheet once every photo is in.
  void OpenFolder(const std::string& folder, size_t items) {
    ASSERT_TRUE(controller.ApplicationOpenFile(folder));
    ASSERT_TRUE(WaitFor(
        [&] {
          window = GetShellBrowserSeam().KeyContactSheetWindow();
          sheet = window ? window->selectedContactSheetView() : nullptr;
          doc = sheet ? sheet->Document() : nullptr;
          return doc && PathUtils::AddTrailingSlash(doc->GetPaths().empty() ? "" : doc->GetPaths()[0]) ==
                            PathUtils::AddTrailingSlash(folder) &&
                 !sheet->IsBusy() && sheet->GetNumItems() == items;
        },
        90))
        << folder;
  }
  void SetToggle(Gtk::Window& dialog, const char* id, bool on) {
    auto* toggle = ById<Gtk::ToggleButton>(&dialog, id);
    ASSERT_NE(toggle, nullptr) << id;
    if (toggle->get_active() != on) sktest::ClickThenWait(*toggle);
    ASSERT_TRUE(WaitFor([&] { return toggle->get_active() == on; }, 5)) << id;
  }
  void TypeInto(Gtk::Window& dialog, const char* id, const std::string& text) {
    auto* entry = ById<Gtk::Entry>(&dialog, id);
    ASSERT_NE(entry, nullptr) << id;
    sktest::ClickThenWait(*entry);
    ASSERT_TRUE(WaitFor([&] { return entry->has_focus(); }, 5)) << id;
    sktest::Xdotool({"key", "ctrl+a", "BackSpace"}, 0);
    if (!text.empty()) {
      ASSERT_TRUE(TypeText(text));
    }
    ASSERT_TRUE(WaitFor([&] { return entry->get_text() == text; }, 10)) << id << ": " << entry->get_text();
  }
  // Photos > Save Photos As… on the selection; `fill` sets the dialog, then Save.
  void SaveAs(const std::function<void(Gtk::Window&)>& fill) {
    bool shown = false;
    sktest::WhenModal([&](Gtk::Window& dialog) {
      shown = true;
      sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(dialog)}, 0);
      fill(dialog);
      auto* save = ById<Gtk::Button>(&dialog, "tag_1");
      if (HasFatalFailure() || !save) {
        ADD_FAILURE() << "the Save As dialog was not filled";
        SKModal::AbortInnermost();
        return;
      }
      sktest::ClickThenWait(*save);
      EXPECT_TRUE(WaitFor([&] { return !dialog.get_visible() || !m_boxes.asked.empty(); }, 90));
      if (dialog.get_visible()) sktest::ClickButton(dialog, "Cancel");
    });
    ASSERT_TRUE(ChooseFromMenuBar(*window, "Photos", "Save Photos As…"));
    EXPECT_TRUE(WaitFor([&] { return shown && SKModal::Depth() == 0; }, 120));
    EXPECT_EQ(m_boxes.asked, std::vector<std::string>{});
  }
  CSKDoc* DocumentNamed(const std::string& name) {
    for (CSKDoc* d : controller.Documents())
      if (d->DisplayName() == name) return d;
    return nullptr;
  }

  std::string root, shoot, card, dest;
  double cropWidth = 0, cropHeight = 0;  // the stored crop, as parts of the photo

 private:
  sktest::AnsweringBoxes m_boxes;
};

// 0. The day's folder of photos is open in a browser window.
void PhotographersDaySendWalk::OpenTheShoot() {
  sktest::NoteStep("open the day's folder", std::source_location::current());
  OpenFolder(shoot, 3);
  if (HasFatalFailure()) return;
  FocusBrowser();
}

// 1. File > Ingest… with a camera card made by sktool as the source: the card is
// pulled out before the fifth copy. The tasks pane says how many of the files were
// copied, and those files are in the destination with the card's names.
void PhotographersDaySendWalk::IngestFromACard() {
  sktest::NoteStep("ingest from a card", std::source_location::current());
  ASSERT_EQ(sktest::Run({sktest::SktoolPath(), "make-card", card, "6"}).exitCode, 0);
  // On the card: six JPEGs and the raw twin of the fifth.
  const size_t onCard = 7;
  // The dialog's settings as the user left them: the card as the one source folder,
  // copied flat, no sheet opened for it. No destination is remembered: the user
  // chooses an existing folder in the dialog.
  fs::create_directories(dest);
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetInt("IngestDisks", 0);
  prefs->SetInt("IngestFolders", 1);
  prefs->SetStringArray("IngestUserFolders", {card});
  prefs->DeleteValue("IngestPrimaryDestPath");
  prefs->SetInt("IngestCopyPhotos", 0);
  prefs->SetInt("IngestSourceDirStructure", 0);
  prefs->SetInt("IngestOpenContactSheetsCombo", 2);
  prefs->SetInt("IngestIncremental", 0);
  prefs->SetInt("IngestRenameCheck", 0);
  prefs->SetInt("IngestApplyIPTCStationeryPad", 0);
  prefs->SetInt("IngestSecondaryDestPathEnabled", 0);
  PulledCard copies;
  copies.card = card;
  copies.pullAt = 5;
  CCachedImageSetServices(&copies);
  bool clicked = false;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    EXPECT_EQ(dialog.get_title(), "Ingest");
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(dialog)}, 0);
    Gtk::Button* ingest = sktest::FindButton(&dialog, "Ingest");
    // The primary destination's Choose… comes first.
    Gtk::Button* choose = sktest::FindButton(&dialog, "Choose…");
    if (!ingest || !choose) {
      ADD_FAILURE() << "no Ingest or Choose… button";
      SKModal::AbortInnermost();
      return;
    }
    // Choose…: the folder panel (the program's own, or the navigation agent's when
    // the preferences run it apart: either way a second modal session) opens on a
    // folder, not on "Recent", where a typed folder can be neither opened nor chosen;
    // the destination's path typed into its location field, Return.
    bool panelClosed = false;
    sktest::WhenModal(
        [&](Gtk::Window&) {
          std::string panel;
          if (!WaitFor([&] {
                panel = sktest::Xdotool({"search", "--onlyvisible", "--name", "^Choose a destination directory:$"}, 0).out;
                return !panel.empty();
              }, 20)) {
            ADD_FAILURE() << "no folder panel showed";
            SKModal::AbortInnermost();
            return;
          }
          panel = panel.substr(0, panel.find('\n'));
          sktest::Xdotool({"windowfocus", "--sync", panel}, 0);
          sktest::Xdotool({"key", "ctrl+l"});
          EXPECT_TRUE(TypeText(dest));
          sktest::Xdotool({"key", "Return"}, 0);
          panelClosed = WaitFor([&] {
            return sktest::Xdotool({"search", "--onlyvisible", "--name", "^Choose a destination directory:$"}, 0)
                .out.empty();
          }, 20);
          if (!panelClosed) {
            ADD_FAILURE() << "the folder panel stays open: the typed folder was not chosen";
            sktest::Xdotool({"key", "--window", panel, "Escape"});
          }
        },
        30000, 2);
    sktest::ClickThenWait(*choose);
    if (!WaitFor([&] { return panelClosed && SKModal::Depth() == 1; }, 40)) {
      ADD_FAILURE() << "no folder was chosen";
      SKModal::AbortInnermost();
      return;
    }
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(dialog)}, 0);
    // Ingest clicked with the pointer: the focus is on Choose…, where Return would
    // open the panel again.
    if (!WaitFor([&] { return ingest->get_mapped() && ingest->is_sensitive(); }, 10)) {
      ADD_FAILURE() << "the Ingest button cannot be clicked";
      SKModal::AbortInnermost();
      return;
    }
    sktest::ClickThenWait(*ingest);
    clicked = WaitFor([&] { return !dialog.get_visible() || !m_boxes.asked.empty(); }, 30);
    if (dialog.get_visible()) {
      ADD_FAILURE() << "the Ingest dialog stays open";
      SKModal::AbortInnermost();
    }
  });
  ASSERT_TRUE(ChooseFromMenuBar(*window, "File", "Ingest…"));
  EXPECT_TRUE(WaitFor([&] { return clicked && SKModal::Depth() == 0; }, 60));
  // The dialog started the ingest without a word of refusal.
  EXPECT_EQ(m_boxes.asked, std::vector<std::string>{});
  auto paneText = [&] {
    TaskRow* row = window->tasksBox().tasksView().RowView(0);
    return row ? row->info().text : std::string();
  };
  EXPECT_TRUE(WaitFor([&] { return paneText().rfind("Ingest ended", 0) == 0; }, 120)) << paneText();
  IngestCopyThread::WaitForAllThreads();
  CCachedImageSetServices(&GetIngestCopyServices());
  const std::vector<std::string> copied = NamesIn(dest);
  EXPECT_EQ(copied, (std::vector<std::string>{"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0004.JPG"}));
  EXPECT_EQ(paneText(), "Ingest ended: " + std::to_string(copied.size()) + " of " + std::to_string(onCard) +
                            " files copied, " + std::to_string(onCard - copied.size()) + " not copied (1 error)");
  // Each copy is its card file byte for byte.
  for (const std::string& name : copied)
    EXPECT_EQ(sktest::ReadFile(dest + "/" + name), sktest::ReadFile(card + ".pulled/DCIM/100CAMRA/" + name)) << name;
  FocusBrowser();
}

// 2. A caption just written to a photo of the open folder; Ctrl+Shift+F, the word
// typed, Search: a sheet with that photo. A word no photo has: a sheet that says
// which folders it searched.
void PhotographersDaySendWalk::SearchTheOpenFolders() {
  sktest::NoteStep("search the open folders", std::source_location::current());
  const std::string photo = Photo("Olympus_E-P3.jpg");
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-IPTC:Caption-Abstract=Kingfisher at the weir",
                         "-XMP-dc:Description=Kingfisher at the weir", photo})
                .exitCode,
            0);
  CPreferences::GetPreferences()->DeleteValue("SearchScopeFolders");
  const std::string scope = std::string(g_get_home_dir()) + " and " + shoot;
  struct Case {
    const char* word;
    size_t found;
  };
  for (const Case& c : {Case{"Kingfisher", 1}, Case{"Zyzzyva", 0}}) {
    SCOPED_TRACE(c.word);
    const std::vector<CSKDoc*> before = controller.Documents();
    FocusBrowser();
    sktest::Xdotool({"key", "ctrl+shift+f"}, 0);
    ASSERT_TRUE(WaitFor([] { return SearchPanelController::SharedIfAny() &&
                                    SearchPanelController::SharedIfAny()->Window().get_visible(); }, 10));
    SearchPanelController& panel = *SearchPanelController::SharedIfAny();
    EXPECT_EQ(panel.ScopeLabel().get_text().raw(), "With no folder limit, the search looks in " + scope + ".");
    RuleCriteriaController& rule = *panel.Rules()[0];
    ASSERT_EQ(rule.CriteriaButton().get_label(), "Caption");
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(panel.Window())}, 0);
    sktest::ClickThenWait(rule.StringValueEntry());
    ASSERT_TRUE(WaitFor([&] { return rule.StringValueEntry().has_focus(); }, 5));
    sktest::Xdotool({"key", "ctrl+a"}, 0);
    ASSERT_TRUE(TypeText(c.word));
    ASSERT_TRUE(WaitFor([&] { return rule.StringValueEntry().get_text() == c.word; }, 5));
    const std::string name = std::string(c.word) + " today";
    sktest::ClickThenWait(panel.NameField());
    ASSERT_TRUE(WaitFor([&] { return panel.NameField().has_focus(); }, 5));
    sktest::Xdotool({"key", "ctrl+a"}, 0);
    ASSERT_TRUE(TypeText(name));
    ASSERT_TRUE(WaitFor([&] { return panel.NameField().get_text() == name; }, 5));
    Gtk::Button* search = sktest::FindButton(&panel.Window(), "Search");
    ASSERT_NE(search, nullptr);
    sktest::ClickThenWait(*search);
    CSKDoc* found = nullptr;
    CContactSheetView* results = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
          found = DocumentNamed(name);
          if (!found || std::find(before.begin(), before.end(), found) != before.end()) return false;
          ContactSheetWindow* key = GetShellBrowserSeam().KeyContactSheetWindow();
          results = key ? key->selectedContactSheetView() : nullptr;
          return results && results->Document() == found && !results->SearchInProgress() &&
                 found->SpotlightSearchQuery() && !found->SpotlightSearchQuery()->SearchedFolders().empty() &&
                 found->NumItems() == c.found;
        },
        60));
    if (c.found) {
      // The sheet's first cell, as the user sees it (a document's cells need not start at 0).
      EXPECT_EQ(found->ItemPathToFile(results->VisibleCellToDocumentCell(0)), photo);
    }
    EXPECT_EQ(results->NoMatchesMessage(), c.found ? "" : "No photos in " + scope + " match this search.");
    // The results go as they came: the tab closed from the File menu.
    ContactSheetWindow* key = GetShellBrowserSeam().KeyContactSheetWindow();
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(ChooseFromMenuBar(*key, "File", key == window ? "Close Tab" : "Close Window"));
    ASSERT_TRUE(WaitFor([&] { return !DocumentNamed(name); }, 30));
    ASSERT_TRUE(WaitFor([&] { return window->selectedContactSheetView() == sheet; }, 10));
  }
  FocusBrowser();
}

// 3. F2 on the selected photo opens its name field; a new name and Return rename the
// file; Edit > Undo gives it its name back.
void PhotographersDaySendWalk::RenameInPlaceAndUndo() {
  sktest::NoteStep("rename in place and undo", std::source_location::current());
  SelectOnly({"Nikon_E950_exif-org.jpg"});
  if (HasFatalFailure()) return;
  const uint32_t visible = VisibleCellOf("Nikon_E950_exif-org.jpg");
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  sktest::Xdotool({"key", "F2"}, 0);
  ASSERT_TRUE(WaitFor(
      [&] {
        InlineRenameTextField* field = sheet->RenameTextField();
        return field && field->get_mapped() && field->has_focus() &&
               sheet->RenameDocumentCell() == sheet->VisibleCellToDocumentCell(visible);
      },
      10));
  EXPECT_EQ(sheet->RenameTextField()->get_text(), "Nikon_E950_exif-org");
  sktest::Xdotool({"key", "ctrl+a"}, 0);
  ASSERT_TRUE(TypeText("Weir at dawn"));
  ASSERT_TRUE(WaitFor([&] { return sheet->RenameTextField()->get_text() == "Weir at dawn"; }, 10));
  sktest::Xdotool({"key", "Return"}, 0);
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && fs::exists(shoot + "/Weir at dawn.JPG"); }, 20));
  EXPECT_FALSE(fs::exists(Photo("Nikon_E950_exif-org.jpg")));
  EXPECT_TRUE(sheet->DrawingArea().has_focus());
  // The item names what it takes back.
  ASSERT_TRUE(ChooseFromMenuBar(*window, "Edit", "Undo Rename"));
  EXPECT_TRUE(WaitFor([&] { return fs::exists(Photo("Nikon_E950_exif-org.jpg")); }, 20));
  EXPECT_FALSE(fs::exists(shoot + "/Weir at dawn.JPG"));
  EXPECT_TRUE(WaitFor([&] { return VisibleCellOf("Nikon_E950_exif-org.jpg") != UINT32_MAX; }, 20));
  // Nothing more to take back: the menu shows Undo off.
  Gtk::Menu* edit = sktest::OpenMenu(*bar, "Edit");
  ASSERT_NE(edit, nullptr);
  Gtk::MenuItem* undo = sktest::FindMenuItem(*edit, "Undo");
  ASSERT_NE(undo, nullptr);
  EXPECT_FALSE(undo->get_sensitive());
  bar->cancel();
  FocusBrowser();
}

// 5b. F2 renames a photo, 7 gives another colour class 7; Edit's Undo now names
// the class and Ctrl+Z takes back the class, not the rename: the file has its old
// class again and the renamed photo keeps its name.
void PhotographersDaySendWalk::RenameThenClassAndUndoTheClass() {
  sktest::NoteStep("rename, then a colour class, and undo the class", std::source_location::current());
  SelectOnly({"Olympus_E-P3.jpg"});
  if (HasFatalFailure()) return;
  sktest::Xdotool({"key", "F2"}, 0);
  ASSERT_TRUE(WaitFor(
      [&] {
        InlineRenameTextField* field = sheet->RenameTextField();
        return field && field->get_mapped() && field->has_focus();
      },
      10));
  sktest::Xdotool({"key", "ctrl+a"}, 0);
  ASSERT_TRUE(TypeText("Harbour wall"));
  ASSERT_TRUE(WaitFor([&] { return sheet->RenameTextField()->get_text() == "Harbour wall"; }, 10));
  sktest::Xdotool({"key", "Return"}, 0);
  const std::string renamed = shoot + "/Harbour wall.JPG";
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && fs::exists(renamed); }, 20));
  FocusBrowser();
  SelectOnly({"Canon_EOS_1000D.jpg"});
  if (HasFatalFailure()) return;
  const std::string photo = Photo("Canon_EOS_1000D.jpg");
  // No class and class 0 are the same mark.
  auto colorClass = [&] {
    const std::string v = sktest::ExiftoolValue(photo, "XMP-skarda:ColorClass");
    return v.empty() ? std::string("0") : v;
  };
  const std::string before = colorClass();
  sktest::Xdotool({"key", "7"}, 0);
  ASSERT_TRUE(WaitFor([&] { return colorClass() == "7"; }, 30)) << colorClass();
  // The Edit menu names what Undo takes back.
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  Gtk::Menu* edit = sktest::OpenMenu(*bar, "Edit");
  ASSERT_NE(edit, nullptr);
  EXPECT_NE(sktest::FindMenuItem(*edit, "Undo Color Class"), nullptr) << "Edit has no item Undo Color Class";
  EXPECT_EQ(sktest::FindMenuItem(*edit, "Undo Rename"), nullptr);
  bar->cancel();
  FocusBrowser();
  sktest::Xdotool({"key", "ctrl+z"}, 0);
  EXPECT_TRUE(WaitFor([&] { return colorClass() == before; }, 30)) << colorClass() << " (was " << before << ")";
  sktest::PumpEvents(300);
  EXPECT_TRUE(fs::exists(renamed)) << "Ctrl+Z took back the rename";
  EXPECT_FALSE(fs::exists(Photo("Olympus_E-P3.jpg")));
  FocusBrowser();
}

// 4. Space opens the preview, c the crop tool; a drag stores the crop and Escape
// closes. Save As with Apply crop at the original size writes the cropped pixels.
void PhotographersDaySendWalk::CropInThePreview() {
  sktest::NoteStep("crop in the preview", std::source_location::current());
  const std::string name = "Olympus_E-P3.jpg";
  SelectOnly({name});
  if (HasFatalFailure()) return;
  const uint32_t cell = sheet->VisibleCellToDocumentCell(VisibleCellOf(name));
  sktest::Xdotool({"key", "space"}, 0);
  PreviewWindowController* preview = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        preview = PreviewWindowController::Exists() ? &PreviewWindowController::SharedPreviewWindowController() : nullptr;
        return preview && preview->GetWindow() && preview->GetWindow()->get_mapped();
      },
      60));
  Gtk::Window& shown = *preview->GetWindow();
  sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(shown)}, 0);
  COneUpPreview& view = preview->Container().OneUpViewA();
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  int32_t w = 0, h = 0;
  ASSERT_TRUE(WaitFor([&] { return doc->ItemMaxRenderImageSize(cell, &w, &h, true, true, prefs) && w > 0; }, 30));
  sktest::Xdotool({"key", "c"}, 0);
  ASSERT_TRUE(WaitFor([&] { return view.CurrentTool() == 1; }, 30));
  const int cx = view.get_allocated_width() / 2, cy = view.get_allocated_height() / 2;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  view.translate_coordinates(*view.get_toplevel(), cx - 80, cy - 60, x0, y0);
  view.translate_coordinates(*view.get_toplevel(), cx + 80, cy + 60, x1, y1);
  const std::string xid = sktest::XidOf(view);
  sktest::Xdotool({"mousemove", "--window", xid, std::to_string(x0), std::to_string(y0), "mousedown", "1"}, 100);
  ASSERT_TRUE(WaitFor([&] { return view.CropTool().InCropLoop(); }, 30));
  sktest::Xdotool({"mousemove", "--window", xid, std::to_string((x0 + x1) / 2), std::to_string((y0 + y1) / 2)}, 100);
  sktest::Xdotool({"mousemove", "--window", xid, std::to_string(x1), std::to_string(y1), "mouseup", "1"}, 0);
  ASSERT_TRUE(WaitFor([&] { return !view.CropTool().InCropLoop() && view.ItemHasCrop(); }, 30));
  EXPECT_TRUE(WaitFor([&] { return sktest::ExiftoolValue(Photo(name.c_str()), "XMP-crs:HasCrop") == "True"; }, 30));
  auto value = [&](const char* tag) { return std::atof(sktest::ExiftoolValue(Photo(name.c_str()), tag).c_str()); };
  cropWidth = value("XMP-crs:CropRight") - value("XMP-crs:CropLeft");
  cropHeight = value("XMP-crs:CropBottom") - value("XMP-crs:CropTop");
  EXPECT_GT(cropWidth, 0.05);
  EXPECT_LT(cropWidth, 0.95);
  sktest::Xdotool({"key", "Escape"}, 0);
  EXPECT_TRUE(WaitFor([&] { return !shown.get_mapped(); }, 30)) << "the preview stays open after Escape";
  FocusBrowser();
  SelectOnly({name});
  if (HasFatalFailure()) return;
  const std::string out = root + "/cropped";
  fs::create_directories(out);
  SaveAs([&](Gtk::Window& dialog) {
    SetToggle(dialog, "jpeg_radio", true);
    SetToggle(dialog, "crop_check", true);
    SetToggle(dialog, "scale_none_radio", true);
    SetToggle(dialog, "dest_folder_radio", true);
    TypeInto(dialog, "root_entry", out);
    TypeInto(dialog, "path_entry", "");
  });
  const std::string saved = out + "/Olympus_E-P3.JPG";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(saved); }, 60)) << out;
  const auto [sw, sh] = PixelSize(Photo(name.c_str()));
  const auto [cw, ch] = PixelSize(saved);
  EXPECT_NEAR(cw, sw * cropWidth, 3) << cw << " x " << ch << " of " << sw << " x " << sh;
  EXPECT_NEAR(ch, sh * cropHeight, 3) << cw << " x " << ch << " of " << sw << " x " << sh;
  FocusBrowser();
}

// 5. Two photos selected, Save As JPEG fitted into 1024 pixels into a folder typed
// in the dialog, the path beside it (labelled "Path:") left empty: both are there,
// 1024 pixels on their long side, with their camera and capture time.
void PhotographersDaySendWalk::SaveTwoPhotosAs1024PixelJPEGs() {
  sktest::NoteStep("save two photos as 1024-pixel JPEGs", std::source_location::current());
  const std::vector<std::string> names{"Canon_EOS_1000D.jpg", "Nikon_E950_exif-org.jpg"};
  SelectOnly(names);
  if (HasFatalFailure()) return;
  const std::string out = root + "/for the client";
  fs::create_directories(out);
  std::string pathLabel;
  SaveAs([&](Gtk::Window& dialog) {
    if (auto* label = ById<Gtk::Label>(&dialog, "path_label")) pathLabel = label->get_text();
    SetToggle(dialog, "jpeg_radio", true);
    SetToggle(dialog, "crop_check", false);
    SetToggle(dialog, "exif_check", true);
    SetToggle(dialog, "scale_box_radio", true);
    TypeInto(dialog, "box_entry", "1024");
    auto* units = ById<Gtk::ComboBoxText>(&dialog, "units_combo");
    ASSERT_NE(units, nullptr);
    if (units->get_active_text() != "pixels") {
      ASSERT_TRUE(ChooseInPopup(*units, "pixels"));
    }
    SetToggle(dialog, "dest_folder_radio", true);
    TypeInto(dialog, "root_entry", out);
    TypeInto(dialog, "path_entry", "");
  });
  EXPECT_EQ(pathLabel, "Path:");
  ASSERT_TRUE(WaitFor([&] { return NamesIn(out).size() == 2; }, 60));
  EXPECT_EQ(NamesIn(out), (std::vector<std::string>{"Canon_EOS_1000D.JPG", "Nikon_E950_exif-org.JPG"}));
  for (const std::string& name : names) {
    const std::string saved = out + "/" + fs::path(name).stem().string() + ".JPG";
    const auto [w, h] = PixelSize(saved);
    EXPECT_EQ(std::max(w, h), 1024) << saved << ": " << w << " x " << h;
    EXPECT_EQ(sktest::ExiftoolValue(saved, "FileType"), "JPEG");
    for (const char* tag : {"EXIF:Make", "EXIF:Model", "EXIF:DateTimeOriginal"})
      EXPECT_EQ(sktest::ExiftoolValue(saved, tag), sktest::ExiftoolValue(Photo(name.c_str()), tag)) << name << " " << tag;
  }
  FocusBrowser();
}

// 6. Preferences: the digit keys rate. The program quits (Ctrl+Q, Yes) and starts
// again over the day's folder and the ingested one, in two tabs: with a photo of
// the front tab selected, 1 to 5 set its rating in the file, and the status line
// counts the front tab's photos only.
void PhotographersDaySendWalk::DigitsRateAfterARestart() {
  sktest::NoteStep("digits rate after a restart", std::source_location::current());
  EXPECT_TRUE(ChoosePreferences({{"Accessibility", "SingleKeyShortcutsAreColorClassCentric", "Ratings"}}));
  FocusBrowser();
  EXPECT_TRUE(QuitAnsweringYes());
  CloseAllWindows();
  window = nullptr;
  sheet = nullptr;
  doc = nullptr;
  // What ends with the program goes; the next start reads the settings from disk.
  CPreferences::TerminatePreferences();
  CPreferences::GetPreferences();
  OpenFolder(shoot, 3);
  if (HasFatalFailure()) return;
  const size_t ingested = NamesIn(dest).size();
  OpenFolder(dest, ingested);
  if (HasFatalFailure()) return;
  ASSERT_EQ(window->contactSheetViews().size(), 2u) << "the second folder opens as a tab of the same window";
  FocusBrowser();
  const std::string all = "of " + std::to_string(ingested) + " items";
  EXPECT_TRUE(WaitFor([&] { return window->statusText().get_text().find("0 " + all) == 0; }, 20))
      << window->statusText().get_text();
  // Ctrl+Page Down and Ctrl+Page Up step through the tabs, as in a GTK notebook;
  // the status line follows the front tab.
  CContactSheetView* ingestedTab = sheet;
  sktest::Xdotool({"key", "ctrl+Page_Down"}, 0);
  EXPECT_TRUE(WaitFor(
      [&] {
        CContactSheetView* front = window->selectedContactSheetView();
        return front && front != ingestedTab && front->GetNumItems() == 3 &&
               window->statusText().get_text().find("0 of 3 items") == 0;
      },
      20))
      << window->statusText().get_text();
  sktest::Xdotool({"key", "ctrl+Page_Up"}, 0);
  EXPECT_TRUE(WaitFor(
      [&] {
        return window->selectedContactSheetView() == ingestedTab &&
               window->statusText().get_text().find("0 " + all) == 0;
      },
      20))
      << window->statusText().get_text();
  FocusBrowser();
  SelectOnly({"IMG_0004.JPG"});
  if (HasFatalFailure()) return;
  EXPECT_TRUE(WaitFor([&] { return window->statusText().get_text().find("1 " + all + " selected") == 0; }, 20))
      << window->statusText().get_text();
  const std::string photo = dest + "/IMG_0004.JPG";
  for (int stars = 1; stars <= 5; ++stars) {
    SCOPED_TRACE(stars);
    sktest::Xdotool({"key", std::to_string(stars)}, 0);
    EXPECT_TRUE(WaitFor([&] { return sktest::ExiftoolValue(photo, "XMP:Rating") == std::to_string(stars); }, 30))
        << sktest::ExiftoolValue(photo, "XMP:Rating");
  }
  // The digits rated and gave no colour class: the program's marks go together, class 0 among them.
  EXPECT_EQ(sktest::ExiftoolValue(photo, "XMP-skarda:ColorClass"), "0");
  EXPECT_EQ(sktest::ExiftoolValue(photo, "XMP:Label"), "");
  EXPECT_EQ(window->statusText().get_text(), sheet->StatusText());
  EXPECT_EQ(window->statusText().get_text().find("1 " + all + " selected"), 0u) << window->statusText().get_text();
}

}  // namespace

TEST_F(PhotographersDaySendWalk, FromTheCardToPhotosSentAndRatedAfterARestart) {
  if (IsSkipped() || HasFatalFailure()) return;
  for (auto step : {&PhotographersDaySendWalk::OpenTheShoot, &PhotographersDaySendWalk::IngestFromACard,
                    &PhotographersDaySendWalk::SearchTheOpenFolders, &PhotographersDaySendWalk::RenameInPlaceAndUndo,
                    &PhotographersDaySendWalk::CropInThePreview,
                    &PhotographersDaySendWalk::SaveTwoPhotosAs1024PixelJPEGs,
                    &PhotographersDaySendWalk::RenameThenClassAndUndoTheClass,
                    &PhotographersDaySendWalk::DigitsRateAfterARestart}) {
    // A modal window still open two minutes into a step fails it and closes.
    WatchTheStep(120);
    (this->*step)();
    if (HasFatalFailure()) return;
  }
}
