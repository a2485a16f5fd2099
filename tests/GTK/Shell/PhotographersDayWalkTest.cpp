// A photographer's first day in the real window, from the card's folder to
// captioned and sent photos: open the folder, sort by capture time, rate, tag and
// colour-class with keys, preview and zoom, caption in IPTC Info (and No, reached
// with Tab, at its question keeps the photo), a Stationery Pad with variables over
// ten photos, a contact sheet printed to a PDF file, a web gallery of the picked
// photos that leaves out and names the one it cannot draw, photos another
// program adds that show on coming back to the front and at Refresh, and two
// preferences that hold after a restart. Pointer and keys come
// through the X server (xdotool); exiftool reads the files back. Each step is one
// function over the fixture, so that more steps of the day can be put in between.
// The leak checker takes stacks by the frame pointers (the walk builds many large
// windows): what GLib and GIO keep to the end (quarks, the content-type tables the
// print dialog's file chooser reads) is then named by their libraries. Under load a
// few dozen bytes that GLib's allocator handed out inside those libraries are still
// held at exit, with a stack that ends at g_malloc (the libraries keep no frame
// pointers); every dialog of the day has a walk of its own with the full check.
#define SK_TEST_ASAN_OPTIONS ":fast_unwind_on_malloc=1"
#define SK_TEST_LSAN_SUPPRESSIONS                                                                             \
  "leak:g_quark_from_static_string\nleak:g_quark_from_string\nleak:g_intern_static_string\nleak:libgio-2.0.so\n" \
  "leak:g_malloc\n"
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/notebook.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AppDialogs/UpdateCheck.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppServiceSeams.h"
#include "IPTCDialogs/CIPTCInfo.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/VTKeyValueDB.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindows.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Source_GTK/Print/PrintSettingsDialogController.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/PhotographersDaySupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ProgramWalkFixture.h"
#include "tests/support/TemplateUploadTestSupport.h"
#include "tests/support/TestSupport.h"

// Last: its macros would rename words of the headers above.
#include "tests/support/OtherProgramWindow.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using sktest::WaitFor;
using namespace sktest::day;

// The day's folder: what a card holds after a shoot, picked from the test data by
// what expected.tsv says of each file.
struct CardFile {
  const char* source;  // under the test data
  bool photo;          // a JPEG that every step may write
};
const CardFile kCard[] = {
    {"jpeg/exif/Kodak_DC240_exif-org.jpg", true},   // 1999, orientation 1
    {"jpeg/exif/Ricoh_RDC-5300.jpg", true},         // 2000
    {"jpeg/exif/Olympus_C960_exif-org.jpg", true},  // 2000
    {"jpeg/exif/Nikon_E950_exif-org.jpg", true},    // 2001
    {"jpeg/exif/Fujifilm_DX-10_exif-org.jpg", true},
    {"jpeg/exif/JVC_GR-DV2000.jpg", true},
    {"jpeg/exif/Canon_PowerShot_A85.jpg", true},      // orientation 8
    {"jpeg/exif/KonicaMinolta_DiMAGE_Z3.jpg", true},
    {"jpeg/exif/Canon_EOS_1000D.jpg", true},          // orientation 6
    {"jpeg/exif/Olympus_E-P3.jpg", true},
    {"jpeg/orientation/landscape_3.jpg", false},      // orientation 3, no capture time
    {"raw/canon/Canon_EOS_D30.crw", false},           // a whole raw file
    {"raw/nikon/Nikon_D70_stub.nef", false},
    {"video/small_video.mp4", false},                 // a movie
    {"tiff/Canon_5D3_iptc_icc_xmp.tif", false},       // a TIFF with IPTC and XMP
    {"damaged/broken1.jpg", false},                   // a damaged JPEG
};
constexpr size_t kCardSize = sizeof kCard / sizeof kCard[0];

std::string Base(const std::string& path) { return fs::path(path).filename().string(); }

std::string Exif(const std::string& path, const std::string& tag) {
  return sktest::ExiftoolValue(path, tag, {"-charset", "iptc=UTF8"});
}

int PdfPages(const std::string& pdf) {
  const std::string info = sktest::Run({"pdfinfo", pdf}).out;
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

class PhotographersDayWalk : public sktest::ProgramWalkFixture {
 protected:
  // What the program's start-up installs for the commands of the day.
  PhotographersDayWalk()
      : ProgramWalkFixture({.programs = {"xdotool", "exiftool", "pdfinfo"},
                            .display = true,
                            .iptcWindows = true,
                            .preview = true}) {}
  void SetUp() override {
    ProgramWalkFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(sktest::StartTemplateUploads(), "");
    // The timer commits the settings as the program's does, so another start reads them.
    sktest::SetProgramService(&ProgramServices::timerHooks, &UpdateCheck::ApplicationTimerHooks());
    StartApplicationTimer();
    MakeCard();
  }
  void TearDown() override {
    PrintSettingsDialogController::SetExportFileName("");
    sktest::StopTemplateUploads();
    ProgramWalkFixture::TearDown();
    if (m_restarted > 0) {
      kill(m_restarted, SIGTERM);
      int status = 0;
      if (!sktest::WaitUntil([&] { return waitpid(m_restarted, &status, WNOHANG) == m_restarted; }, 60)) {
        kill(m_restarted, SIGKILL);
        waitpid(m_restarted, &status, 0);
      }
    }
  }

  // A scratch copy of the card's files; the originals are only read.
  void MakeCard() {
    folder = sktest::MakeTempDir("day") + "/Shoot";
    fs::create_directories(folder);
    for (const CardFile& f : kCard) {
      const std::string source = sktest::TestDataPath(f.source);
      if (source.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
      const std::string copy = folder + "/" + Base(f.source);
      fs::copy_file(source, copy);
      fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
      if (f.photo) photos.push_back(copy);
    }
    for (const sktest::ExpectedRow& row : sktest::ExpectedTable())
      if (row.dateTimeOriginal != "-" && row.dateTimeOriginal.rfind("0000", 0) != 0)
        captureTimes[Base(row.file)] = row.dateTimeOriginal;
  }

  std::string NameOfVisibleCell(uint32_t visible) {
    return Base(doc->ItemPathToFile(sheet->VisibleCellToDocumentCell(visible)));
  }
  uint32_t VisibleCellOf(const std::string& name) {
    for (uint32_t v = 0; v < sheet->GetNumItems(); ++v)
      if (NameOfVisibleCell(v) == name) return v;
    return UINT32_MAX;
  }
  // Clicks the cell with the real pointer (Ctrl held when `add`).
  void ClickCell(uint32_t visible, bool add = false) {
    sheet->MakeCellVisible(visible);
    sktest::PumpEvents(50);
    _UnsRect cell;
    sheet->DrawingRectForCell(&cell, visible);
    int originX = 0, originY = 0;
    sheet->DrawingArea().get_window()->get_origin(originX, originY);
    const std::string x = std::to_string(originX + (cell.left + cell.right) / 2);
    const std::string y = std::to_string(originY + (cell.top + cell.bottom) / 2);
    sktest::Xdotool({"mousemove", "--sync", x, y}, 50);
    if (add) {
      sktest::Xdotool({"keydown", "ctrl", "click", "1", "keyup", "ctrl"});
    } else {
      sktest::Xdotool({"click", "1"});
    }
  }
  std::string Status() { return window->statusText().get_text(); }

  // ---- The steps of the day ----
 public:
  void OpenTheFolder();
  void SortByCaptureTime();
  void RateTagAndClassWithKeys();
  void PreviewAndZoom();
  void CaptionInIPTCInfo();
  void NoAtTheSaveQuestionKeepsThePhoto();
  void StationeryPadOverTenPhotos();
  void PrintAContactSheetToPDF();
  void ExportAWebGallery();
  void NewPhotosShowOnComingBackAndOnRefresh();
  void PreferencesHoldAfterARestart();

 protected:
  std::string folder;
  std::vector<std::string> photos;  // the JPEGs every step may write
  std::map<std::string, std::string> captureTimes;
  pid_t m_restarted = -1;
};

// 1. The program opens the card's folder: a browser window named after it shows
// every file.
void PhotographersDayWalk::OpenTheFolder() {
  ASSERT_TRUE(controller.ApplicationOpenFile(folder));
  ASSERT_TRUE(WaitFor([&] { return (window = GetShellBrowserSeam().KeyContactSheetWindow()) != nullptr; }, 60));
  ASSERT_TRUE(WaitFor([&] { return (sheet = window->selectedContactSheetView()) != nullptr; }, 30));
  doc = window->selectedDocument();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == kCardSize; }, 90))
      << sheet->GetNumItems();
  EXPECT_TRUE(WaitFor([&] { return window->get_title().find("Shoot") != std::string::npos; }, 10))
      << window->get_title();
  FocusBrowser();
}

// 2. The sort pop-up's Capture Time puts the dated photos in the order they were taken.
void PhotographersDayWalk::SortByCaptureTime() {
  Gtk::ComboBoxText* popup = window->sortPopup();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(ChooseInPopup(*popup, "Capture Time")) << popup->get_active_text();
  std::vector<std::string> seen;
  auto inOrder = [&] {
    if (sheet->IsBusy()) return false;
    seen.clear();
    std::string last;
    for (uint32_t v = 0; v < sheet->GetNumItems(); ++v) {
      const std::string name = NameOfVisibleCell(v);
      auto t = captureTimes.find(name);
      if (t == captureTimes.end()) continue;
      seen.push_back(name + " " + t->second);
      if (t->second < last) return false;
      last = t->second;
    }
    return seen.size() >= 12;
  };
  std::string shown;
  EXPECT_TRUE(WaitFor(inOrder, 60)) << [&] {
    for (const std::string& s : seen) shown += s + "\n";
    return shown;
  }();
  FocusBrowser();
}

// 3. Keys on a selected photo: T tags it, 2 gives colour class 2, Ctrl+Alt+4 four
// stars; the next photo (Right) gets 5. The files say so to exiftool.
void PhotographersDayWalk::RateTagAndClassWithKeys() {
  const uint32_t first = VisibleCellOf(Base(photos[0]));
  ASSERT_NE(first, UINT32_MAX);
  ClickCell(first);
  ASSERT_TRUE(WaitFor([&] { return sheet->NumItemsSelected() == 1; }, 10));
  EXPECT_EQ(Status().find("1 of 16 items selected"), 0u) << Status();
  const uint32_t firstCell = sheet->VisibleCellToDocumentCell(first);
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  sktest::Xdotool({"key", "t"});
  sktest::Xdotool({"key", "2"});
  sktest::Xdotool({"key", "ctrl+alt+4"});
  EXPECT_TRUE(WaitFor(
      [&] {
        return !sheet->IsBusy() && doc->ItemTag(firstCell, prefs) && doc->ItemColorClass(firstCell, prefs) == 2 &&
               doc->ItemRating(firstCell, prefs) == 4;
      },
      30));
  EXPECT_TRUE(WaitFor([&] { return Exif(photos[0], "XMP:Rating") == "4"; }, 30)) << Exif(photos[0], "XMP:Rating");
  EXPECT_EQ(Exif(photos[0], "XMP-skarda:ColorClass"), "2");
  EXPECT_EQ(Exif(photos[0], "XMP-skarda:Tagged"), "True");
  // Right moves to the next cell, a digit classes it.
  sktest::Xdotool({"key", "Right"});
  ASSERT_TRUE(WaitFor([&] { return sheet->NumItemsSelected() == 1 && sheet->FirstSelectedCell() != firstCell; }, 10));
  const std::string second = doc->ItemPathToFile(sheet->FirstSelectedCell());
  sktest::Xdotool({"key", "5"});
  EXPECT_TRUE(WaitFor([&] { return Exif(second, "XMP-skarda:ColorClass") == "5"; }, 30))
      << Base(second) << ": " << Exif(second, "XMP-skarda:ColorClass");
  EXPECT_EQ(Exif(second, "XMP:Rating"), "");
}

// 4. Space opens the preview on the selected photo; z zooms ("ZOOM" in the title);
// Escape brings the browser back.
void PhotographersDayWalk::PreviewAndZoom() {
  const uint32_t first = VisibleCellOf(Base(photos[0]));
  ClickCell(first);
  ASSERT_TRUE(WaitFor([&] { return sheet->NumItemsSelected() == 1; }, 10));
  sktest::Xdotool({"key", "space"});
  PreviewWindowController* preview = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        preview = PreviewWindowController::Exists() ? &PreviewWindowController::SharedPreviewWindowController() : nullptr;
        return preview && preview->GetWindow() && preview->GetWindow()->get_mapped();
      },
      60));
  Gtk::Window& shown = *preview->GetWindow();
  EXPECT_TRUE(WaitFor([&] { return shown.get_title().find("Preview for " + Base(photos[0])) == 0; }, 30))
      << shown.get_title();
  sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(shown)});
  sktest::Xdotool({"key", "z"});
  EXPECT_TRUE(WaitFor([&] { return shown.get_title().find("% ZOOM") != std::string::npos; }, 30)) << shown.get_title();
  EXPECT_TRUE(preview->ZoomState().on);
  sktest::Xdotool({"key", "Escape"});
  EXPECT_TRUE(WaitFor([&] { return !shown.get_mapped(); }, 30)) << "the preview stays open after Escape";
  FocusBrowser();
}

// 5. I opens IPTC Info on the photo; a caption in several scripts and two
// keywords typed, OK saves them into the file's IPTC and XMP.
void PhotographersDayWalk::CaptionInIPTCInfo() {
  const std::string photo = photos[1];
  const std::string caption = "Zürich – Ünïcödé 東京";
  ClickCell(VisibleCellOf(Base(photo)));
  ASSERT_TRUE(WaitFor([&] { return sheet->NumItemsSelected() == 1; }, 10));
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& info) {
    shown = true;
    IPTCDialogWindow* w = IPTCDialogWindow::Current();
    ASSERT_NE(w, nullptr);
    auto& dialog = dynamic_cast<CIPTCInfo&>(w->Dialog());
    EXPECT_TRUE(WaitFor([&] { return info.get_title() == "IPTC Info for " + Base(photo); })) << info.get_title();
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(info)});
    SKTextView* captionView = w->TextViewOf(dialog.m_captionEdit);
    SKTextView* keywordsView = w->TextViewOf(dialog.m_keywordsEdit);
    ASSERT_TRUE(captionView && keywordsView);
    sktest::ClickWidget(*captionView);
    ASSERT_TRUE(WaitFor([&] { return captionView->has_focus(); }, 10));
    ASSERT_TRUE(TypeIntoView(*captionView, caption)) << captionView->get_buffer()->get_text();
    EXPECT_TRUE(WaitFor([&] { return captionView->get_buffer()->get_text() == caption; }, 20))
        << captionView->get_buffer()->get_text();
    sktest::ClickWidget(*keywordsView);
    ASSERT_TRUE(WaitFor([&] { return keywordsView->has_focus(); }, 10));
    ASSERT_TRUE(TypeIntoView(*keywordsView, "Limmat, Brücke")) << keywordsView->get_buffer()->get_text();
    EXPECT_TRUE(WaitFor([&] { return keywordsView->get_buffer()->get_text() == "Limmat, Brücke"; }, 20))
        << keywordsView->get_buffer()->get_text();
    Gtk::Button* ok = sktest::FindButton(&info, "OK");
    ASSERT_NE(ok, nullptr);
    sktest::ClickWidget(*ok);
  });
  sktest::Xdotool({"key", "i"});
  EXPECT_TRUE(shown);
  EXPECT_EQ(SKModal::Depth(), 0);
  EXPECT_TRUE(WaitFor([&] { return Exif(photo, "IPTC:Caption-Abstract") == caption; }, 30))
      << Exif(photo, "IPTC:Caption-Abstract");
  EXPECT_EQ(Exif(photo, "XMP-dc:Description"), caption);
  EXPECT_EQ(sktest::ExiftoolValues(photo, {"IPTC:Keywords"}, {"-charset", "iptc=UTF8", "-sep", "|"}), "Limmat|Brücke\n");
  EXPECT_EQ(sktest::ExiftoolValues(photo, {"XMP-dc:Subject"}, {"-sep", "|"}), "Limmat|Brücke\n");
  FocusBrowser();
}

// 5b. I again on the captioned photo, the caption typed over and Escape: at "save
// your changes?" Tab puts the focus ring on No and Return leaves the photo as it
// was, to the byte and in exiftool's reading.
void PhotographersDayWalk::NoAtTheSaveQuestionKeepsThePhoto() {
  const std::string photo = photos[1];
  const std::string bytes = sktest::ReadFile(photo);
  const std::vector<std::string> dump{"exiftool", "-j", "-a", "-G1", "-n", "-struct", "-x", "System:all", photo};
  const std::string before = sktest::Run(dump).out;
  ClickCell(VisibleCellOf(Base(photo)));
  ASSERT_TRUE(WaitFor([&] { return sheet->NumItemsSelected() == 1; }, 10));
  bool shown = false;
  std::string asked;
  sktest::WhenModal([&](Gtk::Window& info) {
    shown = true;
    IPTCDialogWindow* w = IPTCDialogWindow::Current();
    ASSERT_NE(w, nullptr);
    SKTextView* captionView = w->TextViewOf(dynamic_cast<CIPTCInfo&>(w->Dialog()).m_captionEdit);
    ASSERT_NE(captionView, nullptr);
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(info)});
    sktest::ClickWidget(*captionView);
    ASSERT_TRUE(WaitFor([&] { return captionView->has_focus(); }, 10));
    sktest::Xdotool({"key", "ctrl+a", "BackSpace"}, 50);
    ASSERT_TRUE(WaitFor([&] { return captionView->get_buffer()->get_text().empty(); }, 10));
    ASSERT_TRUE(TypeIntoView(*captionView, "Gulls over the weir")) << captionView->get_buffer()->get_text();
    sktest::WhenModal([&](Gtk::Window& box) { asked = AnswerWithKeys(box, "No", "Return"); }, 60000, 2);
    sktest::Xdotool({"key", "Escape"}, 100);
    EXPECT_TRUE(WaitFor([&] { return !info.get_visible(); }, 20)) << "No left IPTC Info open";
  });
  sktest::Xdotool({"key", "i"});
  EXPECT_TRUE(shown);
  EXPECT_TRUE(WaitFor([&] { return SKModal::Depth() == 0 && IPTCDialogWindow::Current() == nullptr; }, 30));
  EXPECT_EQ(asked, "Changes have been made.  Do you want to save your changes?");
  sktest::PumpEvents(500);
  EXPECT_EQ(sktest::Run(dump).out, before);
  EXPECT_TRUE(sktest::ReadFile(photo) == bytes) << "No wrote into " << photo;
  FocusBrowser();
}

// 6. Ten photos selected with Ctrl-clicks; Ctrl+Shift+I opens the pad, a headline
// with variables and OK keep it; Image > Apply IPTC Stationery writes each photo
// its own expansion.
void PhotographersDayWalk::StationeryPadOverTenPhotos() {
  ClickCell(VisibleCellOf(Base(photos[0])));
  for (size_t i = 1; i < photos.size(); ++i) ClickCell(VisibleCellOf(Base(photos[i])), true);
  ASSERT_TRUE(WaitFor([&] { return sheet->NumItemsSelected() == photos.size(); }, 10)) << sheet->NumItemsSelected();
  EXPECT_EQ(Status().find("10 of 16 items selected"), 0u) << Status();
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& padWindow) {
    shown = true;
    EXPECT_EQ(padWindow.get_title(), "IPTC Stationery Pad");
    IPTCDialogWindow* w = IPTCDialogWindow::Current();
    ASSERT_NE(w, nullptr);
    auto& pad = dynamic_cast<CIPTCStationeryPad&>(w->Dialog());
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(padWindow)});
    SKTextView* headline = w->TextViewOf(pad.m_headlineEdit);
    ASSERT_NE(headline, nullptr);
    sktest::ClickWidget(*headline);
    ASSERT_TRUE(WaitFor([&] { return headline->has_focus(); }, 10));
    ASSERT_TRUE(TypeText("Day one: {filename}"));
    EXPECT_TRUE(WaitFor([&] { return headline->get_buffer()->get_text() == "Day one: {filename}"; }, 20))
        << headline->get_buffer()->get_text();
    Gtk::CheckButton* tick = w->CheckOf(*pad.ApplyBox("Headline"));
    ASSERT_NE(tick, nullptr);
    EXPECT_TRUE(tick->get_active());
    Gtk::Button* ok = sktest::FindButton(&padWindow, "OK");
    ASSERT_NE(ok, nullptr);
    sktest::ClickWidget(*ok);
  });
  sktest::Xdotool({"key", "ctrl+shift+i"});
  EXPECT_TRUE(shown);
  EXPECT_EQ(SKModal::Depth(), 0);
  ASSERT_TRUE(ChooseFromMenuBar(*window, "Image", "Apply IPTC Stationery"));
  for (const std::string& photo : photos) {
    const std::string want = "Day one: " + Base(photo);
    EXPECT_TRUE(WaitFor([&] { return Exif(photo, "IPTC:Headline") == want; }, 60))
        << Base(photo) << ": " << Exif(photo, "IPTC:Headline");
    EXPECT_EQ(Exif(photo, "XMP-photoshop:Headline"), want) << Base(photo);
  }
  // The caption typed into IPTC Info stays: the pad wrote only its ticked row.
  EXPECT_EQ(Exif(photos[1], "IPTC:Caption-Abstract"), "Zürich – Ünïcödé 東京");
  FocusBrowser();
}

// 7. File > Print… with the ten photos selected, Print, and in the print dialog the
// file printer: the PDF file is there and has pages.
void PhotographersDayWalk::PrintAContactSheetToPDF() {
  const std::string pdf = sktest::MakeTempDir("day-print") + "/contact sheet.pdf";
  bool printDialog = false;
  // GTK's print dialog: the file printer, the file's name, Print.
  WhenWindow([](Gtk::Window& w) { return std::string(G_OBJECT_TYPE_NAME(w.gobj())) == "GtkPrintUnixDialog"; },
             [&](Gtk::Window& dialog) {
               printDialog = true;
               bool printed = false;
               [&] {
               sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(dialog)});
               Gtk::TreeView* printers = nullptr;
               int fileRow = -1;
               ASSERT_TRUE(WaitFor(
                   [&] {
                     std::vector<Gtk::TreeView*> lists;
                     sktest::CollectWidgets(&dialog, lists);
                     for (Gtk::TreeView* list : lists) {
                       int row = 0;
                       for (const Gtk::TreeRow& r : list->get_model()->children()) {
                         Glib::ustring name;
                         r.get_value(1, name);
                         if (name == "Print to File") {
                           printers = list;
                           fileRow = row;
                         }
                         ++row;
                       }
                     }
                     return printers != nullptr;
                   },
                   30));
               ASSERT_TRUE(sktest::ClickTreeRow(*printers, fileRow, 1));
               // The file printer's File button opens a chooser: the whole path, Return.
               Gtk::Button* file = nullptr;
               ASSERT_TRUE(WaitFor(
                   [&] {
                     file = Find<Gtk::Button>(&dialog, [](Gtk::Button& b) {
                       return b.get_mapped() && b.get_label().find(".pdf") != Glib::ustring::npos;
                     });
                     return file != nullptr;
                   },
                   20));
               bool chosen = false;
               WhenWindow([](Gtk::Window& w) { return std::string(G_OBJECT_TYPE_NAME(w.gobj())) == "GtkFileChooserDialog"; },
                          [&](Gtk::Window& chooser) {
                            sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(chooser)});
                            sktest::Xdotool({"key", "ctrl+a"});
                            chosen = TypeText(pdf) && XdotoolWhileRunning({"key", "Return"});
                          },
                          30);
               sktest::ClickWidget(*file);
               // The button shows the end of the chosen path: the new file's, not one
               // printed to before.
               auto showsTheNewFile = [&] {
                 std::string shown = file->get_label();
                 if (shown.rfind("...", 0) == 0) shown.erase(0, 3);
                 return shown.size() > 4 && pdf.size() >= shown.size() &&
                        pdf.compare(pdf.size() - shown.size(), shown.size(), shown) == 0;
               };
               ASSERT_TRUE(WaitFor([&] { return chosen && showsTheNewFile(); }, 30))
                   << file->get_label() << " (chosen " << pdf << ")";
               Gtk::Button* print = Find<Gtk::Button>(&dialog, [](Gtk::Button& b) {
                 return b.get_mapped() && (b.get_label() == "_Print" || b.get_label() == "Print");
               });
               ASSERT_NE(print, nullptr);
               sktest::ClickWidget(*print);
               printed = true;
               }();
               if (!printed) {
                 std::vector<Gtk::Entry*> entries;
                 sktest::CollectWidgets(&dialog, entries);
                 for (Gtk::Entry* e : entries)
                   ADD_FAILURE() << "entry '" << e->get_text() << "' mapped " << e->get_mapped();
                 sktest::Run({"import", "-window", "root", "/tmp/daywalk-print.png"});
                 gtk_dialog_response(GTK_DIALOG(dialog.gobj()), GTK_RESPONSE_CANCEL);
               }
             },
             120);
  // The program's own print window: the contact sheet tab, then Print.
  ASSERT_TRUE(ChooseFromMenuBar(*window, "File", "Print…"));
  PrintSettingsDialogController* settings = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (settings = PrintSettingsDialogController::Current()) != nullptr; }, 30));
  auto* tabs = dynamic_cast<Gtk::Notebook*>(settings->Outlet("tabView"));
  auto* printButton = dynamic_cast<Gtk::Button*>(settings->Outlet("printButton"));
  ASSERT_TRUE(tabs && printButton);
  EXPECT_EQ(tabs->get_current_page(), 0) << "the contact sheet tab comes first";
  ASSERT_TRUE(WaitFor([&] { return printButton->get_mapped() && printButton->get_sensitive(); }, 20));
  sktest::ClickWidget(*printButton);
  EXPECT_TRUE(WaitFor([&] { return printDialog && fs::exists(pdf) && PdfPages(pdf) >= 1; }, 120))
      << "no PDF at " << pdf;
  EXPECT_TRUE(WaitFor([] { return PrintSettingsDialogController::LiveCount() == 0; }, 60));
  EXPECT_GE(PdfPages(pdf), 1);
  FocusBrowser();
}

// 8. The ten photos picked with Ctrl-clicks, a damaged JPEG the program draws what
// it can of and a raw file cut short that it cannot draw at all, then File > Export
// Web Gallery… with the "Basic" template into a new folder: the gallery is whole
// (its index page links each photo's page and thumbnail, each page shows its image
// and names its photo, every image a JPEG, nothing else in the folder), the
// message at the end names the raw file and why it was left out, and every photo
// is as it was, to the byte and in exiftool's full reading.
void PhotographersDayWalk::ExportAWebGallery() {
  const std::string undrawable = "Nikon_D70_stub.nef";
  std::vector<std::string> drawable = photos;
  drawable.push_back(folder + "/broken1.jpg");
  std::vector<std::string> picked = drawable;
  picked.push_back(folder + "/" + undrawable);
  std::vector<std::string> dump{"exiftool", "-j",          "-a", "-G1", "-n", "-struct", "-x", "System:FileAccessDate",
                                "-x",       "System:FileInodeChangeDate"};
  dump.insert(dump.end(), picked.begin(), picked.end());
  const std::string before = sktest::Run(dump).out;
  ASSERT_NE(before.find("broken1.jpg"), std::string::npos) << before;
  std::vector<std::string> bytes;
  for (const std::string& photo : picked) bytes.push_back(sktest::ReadFile(photo));

  ClickCell(VisibleCellOf(Base(picked[0])));
  for (size_t i = 1; i < picked.size(); ++i) ClickCell(VisibleCellOf(Base(picked[i])), true);
  ASSERT_TRUE(WaitFor([&] { return sheet->NumItemsSelected() == picked.size(); }, 10)) << sheet->NumItemsSelected();
  const std::string out = sktest::MakeTempDir("day-web") + "/gallery";
  bool shown = false;
  // The message at the end, in a box of its own once the dialog is gone.
  std::string told;
  WhenWindow([](Gtk::Window& w) { return dynamic_cast<Gtk::MessageDialog*>(&w) != nullptr; },
             [&](Gtk::Window& box) { told = AnswerWithKeys(box, "", "Return"); },
             120);
  sktest::WhenModal([&](Gtk::Window& dialog) {
    shown = true;
    EXPECT_EQ(dialog.get_title(), "Export Web Gallery");
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(dialog)});
    // The template pop-up shows Basic.
    Gtk::ComboBoxText* templates = Find<Gtk::ComboBoxText>(&dialog, [](Gtk::ComboBoxText& c) {
      for (const Gtk::TreeRow& r : c.get_model()->children()) {
        Glib::ustring text;
        r.get_value(0, text);
        if (text == "Basic") return true;
      }
      return false;
    });
    ASSERT_NE(templates, nullptr);
    if (templates->get_active_text() != "Basic") {
      ASSERT_TRUE(ChooseInPopup(*templates, "Basic"));
    }
    std::vector<Gtk::Entry*> edits;
    sktest::CollectWidgets(&dialog, edits);
    ASSERT_FALSE(edits.empty());
    Gtk::Entry* where = edits.back();  // the folder field is the last one
    sktest::ClickWidget(*where);
    sktest::Xdotool({"key", "ctrl+a"});
    ASSERT_TRUE(TypeText(out));
    ASSERT_TRUE(WaitFor([&] { return where->get_text() == out; }, 10)) << where->get_text();
    Gtk::Button* exportButton = sktest::FindButton(&dialog, "Export");
    ASSERT_NE(exportButton, nullptr);
    sktest::ClickWidget(*exportButton);
  });
  ASSERT_TRUE(ChooseFromMenuBar(*window, "File", "Export Web Gallery…"));
  EXPECT_TRUE(WaitFor([&] { return shown && !told.empty() && SKModal::Depth() == 0; }, 120)) << told;

  // The message: how many of the picked were left out, which and why.
  const std::string leftOut =
      "1 of 12 photos could not be put in the gallery: " + undrawable + ": the program cannot draw this photo: ";
  EXPECT_EQ(told.rfind(leftOut, 0), 0u) << told;
  for (const std::string& photo : drawable) EXPECT_EQ(told.find(Base(photo)), std::string::npos) << told;

  // The gallery: one index page (twenty thumbnails to a page), and for each photo
  // its page, its image and its thumbnail, each linked; nothing else.
  std::set<std::string> files;
  if (fs::is_directory(out))
    for (const auto& e : fs::directory_iterator(out)) files.insert(e.path().filename().string());
  std::set<std::string> wanted{"index.html"};
  const std::string index = sktest::ReadFile(out + "/index.html");
  std::set<std::string> named;
  for (size_t n = 1; n <= drawable.size(); ++n) {
    char page[32], image[32], thumb[32];
    std::snprintf(page, sizeof page, "photo%04zu.html", n);
    std::snprintf(image, sizeof image, "image%04zu.jpg", n);
    std::snprintf(thumb, sizeof thumb, "thumb%04zu.jpg", n);
    wanted.insert({page, image, thumb});
    EXPECT_NE(index.find(std::string("href=\"") + page + "\""), std::string::npos) << page;
    EXPECT_NE(index.find(std::string("src=\"") + thumb + "\""), std::string::npos) << thumb;
    const std::string text = sktest::ReadFile(out + "/" + page);
    EXPECT_NE(text.find(std::string("src=\"") + image + "\""), std::string::npos) << page;
    const size_t alt = text.find("alt=\"");
    if (alt != std::string::npos) named.insert(text.substr(alt + 5, text.find('"', alt + 5) - alt - 5));
  }
  EXPECT_EQ(files, wanted);
  std::set<std::string> drawn;
  for (const std::string& photo : drawable) drawn.insert(Base(photo));
  EXPECT_EQ(named, drawn) << "the photos' pages name other photos";
  const std::string types = sktest::Run({"exiftool", "-q", "-s3", "-FileType", "-ext", "jpg", out}).out;
  EXPECT_EQ(std::count(types.begin(), types.end(), '\n'), static_cast<long>(2 * drawable.size())) << types;
  EXPECT_EQ(types.find_first_not_of("JPEG\n"), std::string::npos) << types;

  // The photos, drawn or not, are as they were.
  EXPECT_EQ(sktest::Run(dump).out, before);
  for (size_t i = 0; i < picked.size(); ++i)
    EXPECT_TRUE(sktest::ReadFile(picked[i]) == bytes[i]) << "the gallery wrote into " << picked[i];
  FocusBrowser();
}

// 8b. Another program puts a photo into the folder: it shows once the program
// comes back to the front after the other program had the keyboard; one more
// shows at View > Refresh.
void PhotographersDayWalk::NewPhotosShowOnComingBackAndOnRefresh() {
  const std::string source = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
  if (source.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  const size_t before = sheet->GetNumItems();
  auto shows = [&](const std::string& name, size_t items) {
    return WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == items && VisibleCellOf(name) != UINT32_MAX; },
                   30);
  };
  app.WatchProgramActivity();
  FocusBrowser();
  fs::copy_file(source, folder + "/From the phone.jpg");
  sktest::PumpEvents(300);
  EXPECT_EQ(sheet->GetNumItems(), before) << "the sheet read the folder again by itself";
  {
    sktest::OtherProgramWindow other;
    ASSERT_NE(other.display, nullptr);
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", other.Id()}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return !app.IsProgramActive(); }, 20)) << "the program did not lose the front";
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return app.IsProgramActive(); }, 20)) << "the program did not come back to the front";
  }
  EXPECT_TRUE(shows("From the phone.jpg", before + 1)) << sheet->GetNumItems() << " items";
  app.StopWatchingProgramActivity();
  fs::copy_file(source, folder + "/From the tablet.jpg");
  sktest::PumpEvents(300);
  FocusBrowser();
  ASSERT_TRUE(ChooseFromMenuBar(*window, "View", "Refresh"));
  EXPECT_TRUE(shows("From the tablet.jpg", before + 2)) << sheet->GetNumItems() << " items";
  FocusBrowser();
}

// 9. Ctrl+, opens Preferences: at start-up open the last contact sheet's folder,
// and the digit keys set ratings. OK, Ctrl+Q (Yes to its question): both are on
// disk, and the program started again without a folder opens the day's folder.
void PhotographersDayWalk::PreferencesHoldAfterARestart() {
  EXPECT_TRUE(ChoosePreferences({{"General", "StartupOperation", "Open the last contact sheet folder"},
                                 {"Accessibility", "SingleKeyShortcutsAreColorClassCentric", "Ratings"}}));
  FocusBrowser();
  // Quit (Ctrl+Q): the program asks first, Yes quits.
  EXPECT_TRUE(QuitAnsweringYes());
  // The program's main loop is the test's here: the windows go as its end takes them.
  CloseAllWindows();
  // The two choices are on disk for the next start.
  auto stored = [](const char* key) {
    // "type: int\nvalue: 4\n…"
    const std::string out = sktest::Run({sktest::SktoolPath(), "prefs", "get", key}).out;
    const size_t at = out.find("value: ");
    return at == std::string::npos ? std::string() : out.substr(at + 7, out.find('\n', at) - at - 7);
  };
  EXPECT_TRUE(WaitFor([&] { return stored("StartupOperation") == "4"; }, 30)) << stored("StartupOperation");
  EXPECT_TRUE(WaitFor([&] { return stored("SingleKeyShortcutsAreColorClassCentric") == "false" ||
                             stored("SingleKeyShortcutsAreColorClassCentric") == "0"; }, 30))
      << stored("SingleKeyShortcutsAreColorClassCentric");

  // The program again, as the user starts it from the desktop: no folder given.
  const std::string program = sktest::BesideTest("Skarda");
  ASSERT_TRUE(fs::exists(program)) << program;
  unsetenv("SKARDA_QUIT_AFTER_LAUNCH");
  std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
  // Ended by a signal below: its leaks are the launch tests' business.
  setenv("ASAN_OPTIONS", "detect_leaks=0:use_sigaltstack=0", 1);
  ASSERT_EQ(posix_spawn(&m_restarted, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  std::string browser;
  EXPECT_TRUE(WaitFor(
      [&] {
        sktest::RunResult r = sktest::Run({"timeout", "20", sktest::FindProgram("xdotool"), "search", "--onlyvisible",
                                           "--pid", std::to_string(m_restarted), "--name", "Shoot"});
        browser = r.exitCode == 0 ? r.out.substr(0, r.out.find('\n')) : "";
        return !browser.empty();
      },
      120))
      << "the restarted program did not open the last contact sheet's folder";

  // The session ends it: it quits without questions. The settings this process
  // holds in an open transaction are committed first, or the quitting program's
  // writes would wait for them.
  ASSERT_NE(CPreferences::GetPreferences()->GetStore(), nullptr);
  CPreferences::GetPreferences()->GetStore()->Flush(true);
  kill(m_restarted, SIGTERM);
  int status = 0;
  EXPECT_TRUE(sktest::WaitUntil([&] { return waitpid(m_restarted, &status, WNOHANG) == m_restarted; }, 60))
      << "the restarted program did not quit at SIGTERM";
  if (WIFEXITED(status) || WIFSIGNALED(status)) {
    m_restarted = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

}  // namespace

TEST_F(PhotographersDayWalk, FromTheCardToCaptionedAndSentPhotos) {
  if (IsSkipped() || HasFatalFailure()) return;
  for (auto step : {&PhotographersDayWalk::OpenTheFolder, &PhotographersDayWalk::SortByCaptureTime,
                    &PhotographersDayWalk::RateTagAndClassWithKeys, &PhotographersDayWalk::PreviewAndZoom,
                    &PhotographersDayWalk::CaptionInIPTCInfo, &PhotographersDayWalk::NoAtTheSaveQuestionKeepsThePhoto,
                    &PhotographersDayWalk::StationeryPadOverTenPhotos,
                    &PhotographersDayWalk::PrintAContactSheetToPDF, &PhotographersDayWalk::ExportAWebGallery,
                    &PhotographersDayWalk::NewPhotosShowOnComingBackAndOnRefresh,
                    &PhotographersDayWalk::PreferencesHoldAfterARestart}) {
    // A modal window still open two minutes into a step fails it and closes.
    WatchTheStep(120);
    (this->*step)();
    if (HasFatalFailure()) return;
  }
}
