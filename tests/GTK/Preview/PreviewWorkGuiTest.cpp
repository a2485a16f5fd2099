// More of working in the preview as a user does, through the X server: Delete asks,
// moves the strip on and puts the file in the desktop trash (Alt skips the
// question); the right-click menu offers what the photo allows and its Rating item
// writes the file; the panes open as stored, and Restore and full view act on the
// split views; the sheet's "Remove Crops from selected items" clears the crops;
// the menu leaves out what an EPS or a BMP cannot take.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <atkmm/object.h>
#include <gtkmm/box.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubar.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/paned.h>

#include "Document/CSKDoc.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCSnapshots.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesNative.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "PreviewGuiFixture.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::WaitFor;
using sktest::XidOf;

using sktest::XdotoolQuick;
using sktest::Send;

// Answers every question with OK and records its text; the modal loops still run.
class AnsweringAlerts : public AfxMessageBoxSeam {
 public:
  explicit AnsweringAlerts(AfxMessageBoxSeam& inner) : m_inner(inner) {}
  int AfxMessageBox(const std::string& text, int, int) override {
    texts.push_back(text);
    return 1;
  }
  int DoModal(WindowHandle& dialog) override { return m_inner.DoModal(dialog); }
  bool IsModalRunLoop() override { return m_inner.IsModalRunLoop(); }
  bool IsEventTrackingRunLoop() override { return m_inner.IsEventTrackingRunLoop(); }
  std::vector<std::string> texts;

 private:
  AfxMessageBoxSeam& m_inner;
};

// An item's text: its label, or for items drawn with a picture their accessible name.
std::string TextOf(Gtk::MenuItem& item) {
  const std::string label = item.get_label();
  return label.empty() ? std::string(item.get_accessible()->get_name()) : label;
}

// The item of that text among the menu's children, or null.
Gtk::MenuItem* MenuItemLabelled(Gtk::Menu& menu, const std::string& label) {
  for (Gtk::Widget* child : menu.get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && TextOf(*item) == label) return item;
  return nullptr;
}

std::vector<std::string> Labels(Gtk::Menu& menu) {
  std::vector<std::string> out;
  for (Gtk::Widget* child : menu.get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) out.push_back(TextOf(*item));
  return out;
}

// Pops the menu down however the test leaves, so that its grab does not hold the keyboard.
struct PopdownOnExit {
  Gtk::Menu* menu;
  ~PopdownOnExit() {
    if (menu) menu->popdown();
    sktest::PumpEvents(50);
  }
};

bool Contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

class PreviewWorkGuiTest : public PreviewGuiFixture {
 protected:
  void SetUp() override {
    PreviewGuiFixture::SetUp();
    m_previousAlerts = &GetAfxMessageBoxSeam();
    m_alerts = std::make_unique<AnsweringAlerts>(*m_previousAlerts);
    sktest::SetProgramService(&ProgramServices::messageBox, m_alerts.get());
  }
  void TearDown() override {
    PreviewGuiFixture::TearDown();
    sktest::SetProgramService(&ProgramServices::messageBox, m_previousAlerts);
  }
  AfxMessageBoxSeam* m_previousAlerts = nullptr;
  std::unique_ptr<AnsweringAlerts> m_alerts;
};

TEST_F(PreviewWorkGuiTest, DeleteAsksMovesTheStripOnAndTrashesTheFileAltSkipsTheQuestion) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  std::string folder;
  const std::vector<std::string> photos = SamplePhotos("Delete", {"Casio_EX-Z3.jpg", "Olympus_E-P3.jpg"}, folder);
  CPreferences::GetPreferences()->SetBool("NeverWarnWhenDeleting", false);
  CPreferences::GetPreferences()->SetBool("MoveDeletedToRecycleBin", true);
  OpenPreviewOn(folder, 2, "Casio_EX-Z3.jpg");
  if (HasFatalFailure()) return;
  const std::string trash = std::string(getenv("XDG_DATA_HOME")) + "/Trash/files/";
  ASSERT_EQ(XdotoolQuick({"key", "Delete"}).exitCode, 0);
  std::string title;
  EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find("Preview for Olympus_E-P3.jpg (") == 0; }, 30))
      << title;
  ASSERT_EQ(m_alerts->texts.size(), 1u);
  EXPECT_EQ(m_alerts->texts[0], "Are you sure you want to move the selected item to the Trash?");
  EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(photos[0]); }, 30));
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(trash + "Casio_EX-Z3.jpg"); }, 30));
  // The trashed file is the photo, whole.
  EXPECT_EQ(sktest::ExiftoolValue(trash + "Casio_EX-Z3.jpg", "EXIF:Model"), "EX-Z3");
  // Alt+Delete asks nothing; the last photo leaves an empty preview.
  ASSERT_EQ(Send({"keydown", "alt", "key", "Delete", "keyup", "alt"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(trash + "Olympus_E-P3.jpg"); }, 30));
  EXPECT_FALSE(std::filesystem::exists(photos[1]));
  EXPECT_EQ(m_alerts->texts.size(), 1u);
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  EXPECT_TRUE(WaitFor([&] { return preview.Container().OneUpViewA().PreviewItem() == kPreviewNoCell; }, 30));
}

TEST_F(PreviewWorkGuiTest, TheRightClickMenuOffersWhatAJPEGAllowsAndRatingWritesTheFile) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  std::string folder;
  const std::string photo = SamplePhotos("Menu", {"Casio_EX-Z3.jpg"}, folder).front();
  OpenPreviewOn(folder, 1, "Casio_EX-Z3.jpg");
  if (HasFatalFailure()) return;
  COneUpPreview& view = PreviewWindowController::SharedPreviewWindowController().Container().OneUpViewA();
  ClickIn(view, view.get_allocated_width() / 2, view.get_allocated_height() / 2, 3);
  ASSERT_TRUE(WaitFor([&] { return view.ShownContextMenu() && view.ShownContextMenu()->get_visible(); }, 30));
  Gtk::Menu& menu = *view.ShownContextMenu();
  PopdownOnExit popdown{&menu};
  const std::vector<std::string> labels = Labels(menu);
  // A JPEG can be rated, cropped, captioned, geotagged and turned.
  for (const char* wanted : {"Image Info", "Color Class", "Rating", "Crop", "Edit photo caption...",
                             "Rotate photo CCW", "Rotate photo CW", "Delete photo", "Set GPS Coordinates...",
                             "Save photo as...", "Upload..."})
    EXPECT_TRUE(Contains(labels, wanted)) << wanted;
  // One preview: nothing to mirror.
  EXPECT_FALSE(Contains(labels, "Mirror photo in other preview"));
  Gtk::MenuItem* crop = MenuItemLabelled(menu, "Crop");
  ASSERT_TRUE(crop && crop->get_submenu());
  EXPECT_NE(MenuItemLabelled(*crop->get_submenu(), "Settings..."), nullptr);
  // Without a crop there is nothing to copy or remove.
  EXPECT_EQ(MenuItemLabelled(*crop->get_submenu(), "Remove"), nullptr);
  Gtk::MenuItem* rating = MenuItemLabelled(menu, "Rating");
  ASSERT_TRUE(rating && rating->get_submenu());
  Gtk::MenuItem* three = MenuItemLabelled(*rating->get_submenu(), "Three Stars");
  ASSERT_NE(three, nullptr) << ::testing::PrintToString(Labels(*rating->get_submenu()));
  menu.popdown();
  three->activate();
  std::string value;
  EXPECT_TRUE(WaitFor([&] { return (value = sktest::ExiftoolValue(photo, "XMP:Rating")) == "3"; }, 30)) << value;
}

// Side by side, the right-click menu of the preview that is not selected acts on
// its photo and leaves the selection where it was: "Mirror photo in other
// preview" shows that photo in the selected one, and its Rating rates that photo.
TEST_F(PreviewWorkGuiTest, TheRightClickMenuOfThePreviewNotSelectedActsOnItsPhotoAndSelectsNothing) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  std::string folder;
  const std::vector<std::string> photos = SamplePhotos("TwoMenus", {"Casio_EX-Z3.jpg", "Olympus_E-P3.jpg"}, folder);
  OpenPreviewOn(folder, 2, "Casio_EX-Z3.jpg");
  if (HasFatalFailure()) return;
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  COneUpPreview& a = preview.Container().OneUpViewA();
  COneUpPreview& b = preview.Container().OneUpViewB();
  PreviewContainerModel& container = preview.Model().Container();
  ShowTwoUp();
  if (HasFatalFailure()) return;
  const uint32_t first = a.PreviewItem();
  auto popUp = [&]() -> Gtk::Menu* {
    Gtk::Menu* before = a.ShownContextMenu();
    ClickIn(a, a.get_allocated_width() / 2, a.get_allocated_height() / 2, 3);
    WaitFor([&] { return a.ShownContextMenu() != before && a.ShownContextMenu()->get_visible(); }, 30);
    return a.ShownContextMenu() != before ? a.ShownContextMenu() : nullptr;
  };
  const std::string secondRating = sktest::ExiftoolValue(photos[1], "XMP:Rating");
  Gtk::Menu* menu = popUp();
  ASSERT_NE(menu, nullptr);
  {
    PopdownOnExit popdown{menu};
    EXPECT_EQ(&container.SelectedPreview(), &b);
    Gtk::MenuItem* rating = MenuItemLabelled(*menu, "Rating");
    ASSERT_TRUE(rating && rating->get_submenu());
    Gtk::MenuItem* four = MenuItemLabelled(*rating->get_submenu(), "Four Stars");
    ASSERT_NE(four, nullptr);
    menu->popdown();
    four->activate();
  }
  std::string value;
  EXPECT_TRUE(WaitFor([&] { return (value = sktest::ExiftoolValue(photos[0], "XMP:Rating")) == "4"; }, 30)) << value;
  EXPECT_EQ(sktest::ExiftoolValue(photos[1], "XMP:Rating"), secondRating);
  EXPECT_EQ(&container.SelectedPreview(), &b);

  menu = popUp();
  ASSERT_NE(menu, nullptr);
  PopdownOnExit popdown{menu};
  Gtk::MenuItem* mirror = MenuItemLabelled(*menu, "Mirror photo in other preview");
  ASSERT_NE(mirror, nullptr) << ::testing::PrintToString(Labels(*menu));
  menu->popdown();
  mirror->activate();
  EXPECT_TRUE(WaitFor([&] { return b.PreviewItem() == first; }, 10)) << b.PreviewItem();
  EXPECT_EQ(a.PreviewItem(), first);
  EXPECT_EQ(&container.SelectedPreview(), &b);
  preview.RunCommand(PreviewCommand::kOneUp);
}

// What a file type cannot take is left out: an EPS (shown through its TIFF
// preview) can be neither cropped, rated, classed, captioned, geotagged nor turned;
// a BMP can be cropped, rated and turned but takes no caption or GPS.
TEST_F(PreviewWorkGuiTest, TheRightClickMenuLeavesOutWhatTheFileTypeCannotTake) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  const std::string bmp = sktest::TestDataPath("bmp/hopper.bmp");
  SK_SKIP_WITHOUT_TESTDATA(bmp);
  const std::string folder = sktest::MakeTempDir("Types");
  std::filesystem::copy_file(sktest::FixturePath("eps/rgb-preview.eps"), folder + "/A.eps");
  std::filesystem::copy_file(bmp, folder + "/B.bmp");
  OpenPreviewOn(folder, 2, "A.eps");
  if (HasFatalFailure()) return;
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  COneUpPreview& view = preview.Container().OneUpViewA();
  auto rightClickLabels = [&] {
    ClickIn(view, view.get_allocated_width() / 2, view.get_allocated_height() / 2, 3);
    std::vector<std::string> labels;
    if (!WaitFor([&] { return view.ShownContextMenu() && view.ShownContextMenu()->get_visible(); }, 30)) return labels;
    PopdownOnExit popdown{view.ShownContextMenu()};
    return Labels(*view.ShownContextMenu());
  };
  const struct {
    const char* name;
    std::vector<const char*> offered, leftOut;
  } rows[] = {
      {"A.eps",
       {"Delete photo", "Save photo as...", "FTP As..."},
       {"Crop", "Color Class", "Rating", "Edit photo caption...", "Set GPS Coordinates...", "Rotate photo CCW",
        "Rotate photo CW"}},
      {"B.bmp",
       {"Image Info", "Crop", "Rating", "Color Class", "Rotate photo CCW", "Rotate photo CW"},
       {"Edit photo caption...", "Set GPS Coordinates..."}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string title;
    ASSERT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(std::string("Preview for ") + row.name) == 0; },
                        30))
        << title;
    const std::vector<std::string> labels = rightClickLabels();
    ASSERT_FALSE(labels.empty()) << "no menu";
    for (const char* wanted : row.offered) EXPECT_TRUE(Contains(labels, wanted)) << wanted;
    for (const char* absent : row.leftOut) EXPECT_FALSE(Contains(labels, absent)) << absent;
    // On to the next photo, as the user does.
    ASSERT_EQ(XdotoolQuick({"key", "Right"}).exitCode, 0);
  }
}

TEST_F(PreviewWorkGuiTest, RestoreAndFullViewActOnTheSplitViewsAndCloseStoresTheSizes) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  std::string folder;
  SamplePhotos("Panes", {"Casio_EX-Z3.jpg"}, folder);
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetBool("PreviewThumbsOrientVertical", true);
  OpenPreviewOn(folder, 1, "Casio_EX-Z3.jpg");
  if (HasFatalFailure()) return;
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  auto* strip = dynamic_cast<Gtk::Paned*>(preview.GetOutlet("viewsGallerySplitter"));
  auto* controls = dynamic_cast<Gtk::Paned*>(preview.GetOutlet("viewsControlsSplitter"));
  ASSERT_TRUE(strip && controls);
  auto sidePanels = [&] { return SecondPaneSize(*controls); };
  // "r" restores the standard panes: the strip 157 wide beside, the side panels 288.
  ASSERT_EQ(Send({"key", "r"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return strip->get_position() == 157; }, 30)) << strip->get_position();
  EXPECT_TRUE(WaitFor([&] { return sidePanels() == 288; }, 30)) << sidePanels();
  // Really that wide: nothing the panes show reaches past them.
  EXPECT_EQ(controls->get_child2()->get_allocated_width(), 288);
  EXPECT_EQ(PaneOverhang(*controls), 0);
  EXPECT_EQ(PaneOverhang(*strip, false), 0);
  EXPECT_FALSE(preview.Panes().State().thumbsCollapsed);
  // "f" hides the strip and the side panels; a second "f" brings them back as they were.
  ASSERT_EQ(Send({"key", "f"}).exitCode, 0);
  EXPECT_TRUE(WaitFor(
      [&] { return strip->get_position() == 0 && controls->get_position() == controls->property_max_position(); }, 30))
      << strip->get_position() << " " << controls->get_position() << " of " << controls->property_max_position();
  EXPECT_TRUE(preview.Panes().State().thumbsCollapsed);
  ASSERT_EQ(Send({"key", "f"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return strip->get_position() == 157; }, 30)) << strip->get_position();
  EXPECT_TRUE(WaitFor([&] { return sidePanels() == 288; }, 30)) << sidePanels();
  EXPECT_EQ(PaneOverhang(*controls), 0);
  // Closing stores the shown sizes.
  preview.PerformClose();
  sktest::PumpEvents(200);
  EXPECT_EQ(prefs->GetDouble("PreviewContainerHeight", 0), 157);
  EXPECT_EQ(prefs->GetDouble("PreviewContainerWidth", 0), 288);
}

TEST_F(PreviewWorkGuiTest, RemoveCropsFromSelectedItemsOnTheSheetClearsEveryCrop) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  std::string folder;
  const std::vector<std::string> photos = SamplePhotos("Crops", {"Casio_EX-Z3.jpg", "Olympus_E-P3.jpg"}, folder);
  OpenPreviewOn(folder, 2, "Casio_EX-Z3.jpg");
  if (HasFatalFailure()) return;
  PreviewWindowController::SharedPreviewWindowController().PerformClose();
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  crop.left = 0.1;
  crop.top = 0.1;
  crop.right = 0.9;
  crop.bottom = 0.9;
  for (uint32_t cell = 0; cell < 2; ++cell)
    ASSERT_TRUE(m_doc->SetItemNormalizedCrop(m_sheet->VisibleCellToDocumentCell(cell), false, prefs, &crop, true));
  for (const std::string& photo : photos)
    ASSERT_TRUE(WaitFor([&] { return sktest::ExiftoolValue(photo, "XMP-crs:HasCrop") == "True"; }, 30)) << photo;
  m_sheet->SelectAll();
  ASSERT_EQ(XdotoolQuick({"windowfocus", "--sync", XidOf(*m_window)}).exitCode, 0);
  _UnsRect r;
  m_sheet->DrawingRectForCell(&r, 0);
  ClickIn(m_sheet->DrawingArea(), int(r.left + r.right) / 2, int(r.top + r.bottom) / 2 + 10, 3);
  ASSERT_TRUE(WaitFor([&] { return m_sheet->ShownContextMenu() && m_sheet->ShownContextMenu()->get_visible(); }, 30));
  PopdownOnExit popdown{m_sheet->ShownContextMenu()};
  Gtk::MenuItem* cropMenu = MenuItemLabelled(*m_sheet->ShownContextMenu(), "Crop");
  ASSERT_TRUE(cropMenu && cropMenu->get_submenu());
  Gtk::MenuItem* remove = MenuItemLabelled(*cropMenu->get_submenu(), "Remove Crops from selected items");
  ASSERT_NE(remove, nullptr);
  m_sheet->ShownContextMenu()->popdown();
  remove->activate();
  for (const std::string& photo : photos)
    EXPECT_TRUE(WaitFor([&] { return sktest::ExiftoolValue(photo, "XMP-crs:HasCrop") != "True"; }, 60)) << photo;
  // The question was asked once, and no failure was reported.
  ASSERT_GE(m_alerts->texts.size(), 1u);
  EXPECT_EQ(m_alerts->texts.size(), 1u) << m_alerts->texts.back();
}

TEST_F(PreviewWorkGuiTest, TheSettingsCopyCarriesTheLayoutAndPanelKeysButNotTheTaskPane) {
  // The fixture installed the preview window, which registers its copy.
  std::unique_ptr<CPreferences> from(CPreferences::CreateXMLPreferences()), to(CPreferences::CreateXMLPreferences());
  from->SetBool("PreviewThumbsOrientVertical", false);
  from->SetDouble("PreviewContainerHeight", -150);
  from->SetInt("PreviewMode", 2);
  from->SetBool("PreviewWasInMaxView", true);
  from->SetDouble("PreviewTasksHeight", 99);
  from->SetInt("PreviewHistogramPanelExpanded", 0);
  ImportExportNativePreferences(from.get(), to.get());
  EXPECT_FALSE(to->GetBool("PreviewThumbsOrientVertical", true));
  EXPECT_EQ(to->GetDouble("PreviewContainerHeight", 0), -150);
  EXPECT_EQ(to->GetDouble("PreviewContainerWidth", 0), 288);
  EXPECT_EQ(to->GetInt("PreviewMode", 0), 2);
  EXPECT_TRUE(to->GetBool("PreviewWasInMaxView", false));
  EXPECT_EQ(to->GetInt("PreviewHistogramPanelExpanded", 1), 0);
  EXPECT_EQ(to->GetDouble("PreviewTasksHeight", -1), -1);
}

TEST_F(PreviewWorkGuiTest, TheSnapshotSubmenuHasOnePasteThenOneEntryPerSnapshotAndPasteWritesTheFile) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  ASSERT_EQ(GetIPTCSnapshotCount(), 0u);
  // The snapshots live as long as the program: the case takes its own away, so
  // that a run repeated in the same process starts without them.
  struct ClearOnExit {
    ~ClearOnExit() { ClearIPTCSnapshotsForTesting(); }
  } clearOnExit;
  std::string folder;
  const std::string photo = SamplePhotos("Snapshots", {"Casio_EX-Z3.jpg"}, folder).front();
  OpenPreviewOn(folder, 1, "Casio_EX-Z3.jpg");
  if (HasFatalFailure()) return;
  COneUpPreview& view = PreviewWindowController::SharedPreviewWindowController().Container().OneUpViewA();
  auto snapshotMenu = [&]() -> Gtk::Menu* {
    ClickIn(view, view.get_allocated_width() / 2, view.get_allocated_height() / 2, 3);
    if (!WaitFor([&] { return view.ShownContextMenu() && view.ShownContextMenu()->get_visible(); }, 30)) return nullptr;
    Gtk::MenuItem* item = MenuItemLabelled(*view.ShownContextMenu(), "IPTC Snapshot");
    return item ? item->get_submenu() : nullptr;
  };
  IPTCRec first;
  first.headline = "First headline";
  AddIPTCSnapshot(&first);
  {
    Gtk::Menu* menu = snapshotMenu();
    PopdownOnExit popdown{view.ShownContextMenu()};
    ASSERT_NE(menu, nullptr);
    Gtk::MenuItem* paste = MenuItemLabelled(*menu, "Paste");
    ASSERT_NE(paste, nullptr);
    EXPECT_EQ(paste->get_submenu(), nullptr);
  }
  for (const char* headline : {"Second headline", "Third headline"}) {
    IPTCRec r;
    r.headline = headline;
    AddIPTCSnapshot(&r);
  }
  Gtk::Menu* menu = snapshotMenu();
  PopdownOnExit popdown{view.ShownContextMenu()};
  ASSERT_NE(menu, nullptr);
  Gtk::MenuItem* paste = MenuItemLabelled(*menu, "Paste");
  ASSERT_TRUE(paste && paste->get_submenu());
  const std::vector<std::string> titles = Labels(*paste->get_submenu());
  ASSERT_EQ(titles.size(), 3u) << ::testing::PrintToString(titles);
  // Newest first; the last one added was the third.
  Gtk::MenuItem* oldest = dynamic_cast<Gtk::MenuItem*>(paste->get_submenu()->get_children().back());
  ASSERT_NE(oldest, nullptr);
  const std::string dateBefore = sktest::ExiftoolValue(photo, "EXIF:DateTimeOriginal");
  view.ShownContextMenu()->popdown();
  oldest->activate();
  std::string headline;
  EXPECT_TRUE(WaitFor([&] { return (headline = sktest::ExiftoolValue(photo, "IPTC:Headline")) == "First headline"; }, 30))
      << headline;
  // The photo keeps its date.
  EXPECT_EQ(sktest::ExiftoolValue(photo, "EXIF:DateTimeOriginal"), dateBefore);
}
