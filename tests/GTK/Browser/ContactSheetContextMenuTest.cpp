#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "Browser/ContactSheetViewBridges.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

class MenuSheet : public CContactSheetView {
 public:
  void SetViewType(int32_t type) { m_curViewType = type; }
};

std::vector<std::string> Titles(Gtk::Menu& menu) {
  std::vector<std::string> titles;
  for (Gtk::Widget* child : menu.get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) titles.push_back(CContactSheetView::MenuItemTitle(*item));
  return titles;
}

Gtk::MenuItem* Find(Gtk::Menu& menu, const std::string& title) {
  for (Gtk::Widget* child : menu.get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child))
      if (CContactSheetView::MenuItemTitle(*item) == title) return item;
  return nullptr;
}

class ContactSheetContextMenuTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    CSKDocSetHost(&host);
    GetIPTCXMPGroupSettings().rawPlusJpegMetadataHandling = 0;
  }
  void TearDown() override {
    sheet.reset();
    doc.reset();
    CSKDocSetHost(nullptr);
    SKCache::ShutdownCache();
  }
  bool Bind() {
    folder = sktest::MakeTempDir("ctxmenu") + "/";
    for (int i = 0; i < 3; ++i) {
      const std::string from = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
      if (from.empty() || !std::filesystem::exists(from)) return false;
      std::filesystem::copy_file(from, folder + "p" + std::to_string(i) + ".jpg");
    }
    doc = std::make_unique<CSKDoc>();
    EXPECT_TRUE(doc->SetDocumentPath(folder));
    sheet = std::make_unique<MenuSheet>();
    sheet->SetFrameSize(3 * 204 + 10, 700);
    sheet->SetDocument(doc.get());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sheet->IsBusy() && std::chrono::steady_clock::now() < deadline) sktest::PumpEvents(10);
    EXPECT_EQ(sheet->GetNumItems(), 3u);
    return true;
  }
  void Select(std::initializer_list<uint32_t> visibles) {
    for (uint32_t v = 0; v < 3; ++v) doc->SetItemSelection(sheet->VisibleCellToDocumentCell(v), 0);
    for (uint32_t v : visibles) doc->SetItemSelection(sheet->VisibleCellToDocumentCell(v), 1);
    sheet->SetNumItemsSelected(sheet->CalcNumItemsSelected());
  }
  // The centre of the thumbnail of visible cell v.
  std::pair<double, double> CellCentre(uint32_t v) {
    _UnsRect r;
    sheet->DrawingRectForCell(&r, v);
    return {(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0 + 10};
  }

  ContactSheetDispatchingHost host;
  std::string folder;
  std::unique_ptr<CSKDoc> doc;
  std::unique_ptr<MenuSheet> sheet;
};

TEST_F(ContactSheetContextMenuTest, ClickOnACellVersusOutside) {
  if (!Bind()) GTEST_SKIP() << "camera test files not present";
  EXPECT_EQ(sheet->MenuForEvent(-5, 10), nullptr);
  EXPECT_EQ(sheet->ContextDocumentCell(), kNoCell);

  Select({0, 1});
  auto [x, y] = CellCentre(0);
  std::unique_ptr<Gtk::Menu> menu = sheet->MenuForEvent(x, y);
  ASSERT_TRUE(menu);
  EXPECT_EQ(sheet->ContextDocumentCell(), sheet->VisibleCellToDocumentCell(0));
  std::vector<std::string> titles = Titles(*menu);
  for (const char* expected : {"Color Class", "Rating", "Apply IPTC Stationery", "Edit photo", "Edit photos",
                               "Rename photos...", "Delete photos", "FTP Photos As...", "Reveal in Finder"})
    EXPECT_NE(std::find(titles.begin(), titles.end(), expected), titles.end()) << expected;
  EXPECT_EQ(std::find(titles.begin(), titles.end(), "Rename photo..."), titles.end());
  EXPECT_EQ(titles.back() == "Reveal in Finder" || titles.back() == "Show map", true);
  Gtk::MenuItem* color = Find(*menu, "Color Class");
  ASSERT_TRUE(color && color->get_submenu());
  std::vector<std::string> colorTitles = Titles(*color->get_submenu());
  ASSERT_EQ(colorTitles.size(), 11u);  // 8 classes, None, a separator, Select similar
  EXPECT_EQ(colorTitles[8], "None");
  EXPECT_EQ(colorTitles[10], "Select similar");
  EXPECT_TRUE(Find(*menu, "Edit photo")->get_sensitive());

  // An unselected photo while others are selected: the single-photo items.
  auto [x2, y2] = CellCentre(2);
  menu = sheet->MenuForEvent(x2, y2);
  ASSERT_TRUE(menu);
  titles = Titles(*menu);
  EXPECT_NE(std::find(titles.begin(), titles.end(), "Rename photo..."), titles.end());
  EXPECT_NE(std::find(titles.begin(), titles.end(), "FTP As..."), titles.end());
  EXPECT_EQ(std::find(titles.begin(), titles.end(), "Edit photos"), titles.end());
}

TEST_F(ContactSheetContextMenuTest, BusySheetOffersNothing) {
  if (!Bind()) GTEST_SKIP() << "camera test files not present";
  Select({0});
  sheet->SetModalOperationInProgress(kContactSheetBusyBatchEdit);
  auto [x, y] = CellCentre(0);
  EXPECT_EQ(sheet->MenuForEvent(x, y), nullptr);
  for (const char* action : {"runRenamePhotos", "viewAll", "runFTPAs", "selectAll", "setGPSHome"})
    EXPECT_FALSE(sheet->ValidateMenuItem(action, nullptr)) << action;
  GdkEventKey key{};
  key.type = GDK_KEY_PRESS;
  key.state = GDK_CONTROL_MASK;
  key.hardware_keycode = 39;  // S
  key.keyval = GDK_KEY_s;
  EXPECT_FALSE(sheet->PerformKeyEquivalent(&key));
  sheet->SetModalOperationInProgress(0);
}

TEST_F(ContactSheetContextMenuTest, ValidationFollowsSelectionAndViewMode) {
  if (!Bind()) GTEST_SKIP() << "camera test files not present";
  struct Row {
    const char* action;
    bool withoutSelection;
    bool withOne;
  };
  const Row rows[] = {
      {"runRenamePhotos", false, true},  {"rotatePhotosCW", false, true}, {"setColorClass3", false, true},
      {"takeIPTCSnapshot", false, true}, {"selectAll", true, true},       {"selectTagged", true, true},
      {"runFTPAs", true, true},          {"saveSelection", false, true},  {"rememberFolders", false, false},
      {"burnSelectedPhotosToDisc", false, false}, {"showFindPanel", true, true},
  };
  Select({});
  for (const Row& row : rows) EXPECT_EQ(sheet->ValidateMenuItem(row.action, nullptr), row.withoutSelection) << row.action;
  Select({1});
  for (const Row& row : rows) EXPECT_EQ(sheet->ValidateMenuItem(row.action, nullptr), row.withOne) << row.action;
  Select({0, 1, 2});
  EXPECT_FALSE(sheet->ValidateMenuItem("selectAll", nullptr));
  EXPECT_FALSE(sheet->ValidateMenuItem("takeIPTCSnapshot", nullptr));

  const char* views[] = {"viewAll", "viewSelected", "viewTagged", "viewUntagged"};
  for (int type = 0; type < 4; ++type) {
    sheet->SetViewType(type);
    for (int i = 0; i < 4; ++i) {
      bool checked = !(i == type);
      EXPECT_TRUE(sheet->ValidateMenuItem(views[i], &checked));
      EXPECT_EQ(checked, i == type) << views[i] << " in mode " << type;
    }
  }
}

TEST_F(ContactSheetContextMenuTest, KeyEquivalentsAreHandledEvenWithoutSelection) {
  if (!Bind()) GTEST_SKIP() << "camera test files not present";
  Select({});
  GdkEventKey key{};
  key.type = GDK_KEY_PRESS;
  key.state = GDK_CONTROL_MASK;
  key.hardware_keycode = 58;  // M: rename, only with a selection, but consumed
  key.keyval = GDK_KEY_m;
  EXPECT_TRUE(sheet->PerformKeyEquivalent(&key));
  key.state = GDK_CONTROL_MASK | GDK_SHIFT_MASK;  // Shift makes it another command
  EXPECT_FALSE(sheet->PerformKeyEquivalent(&key));
  key.state = GDK_CONTROL_MASK;
  key.hardware_keycode = 26;  // E needs Option
  key.keyval = GDK_KEY_e;
  EXPECT_FALSE(sheet->PerformKeyEquivalent(&key));
  key.state = GDK_CONTROL_MASK | GDK_SHIFT_MASK;
  key.hardware_keycode = 72;  // F6 with Command+Shift is not handled
  key.keyval = GDK_KEY_F6;
  EXPECT_FALSE(sheet->PerformKeyEquivalent(&key));
}

}  // namespace
