// The upload road in the running program's pieces: start-up clears the work
// folder, the preparation queues five photos for a real FTP server, the queue opens
// its window "Upload:<server>" (found by xdotool), skinned and with a corner above
// each list's scroller, which lists five status lines and offers "Close"; the quit
// check sees pending transfers and the quit stops every queue and deletes the work
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtkmm/scrollbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "Cache/CCachedImageServices.h"
#include "Cache/SKCache.h"
#include "Document/BackgroundTaskList.h"
#include "Document/CSKDoc.h"
#include "Document/CSKDocCacheOneDocument.h"
#include "Foundation/AppFolders.h"
#include "Ingest/IngestFileCopy.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"
#include "Source_GTK/Framework/SKThemedViews.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Source_GTK/Upload/FTPProgressDialogController.h"
#include "Upload/FTPAsDialog.h"
#include "Upload/FTPQueue.h"
#include "Upload/FTPStructs.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/Upload/FtpTestServer.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramServiceOverride.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own folders for the server and the photos. The cache, the document holder and
// the image services are shared by the whole process, so TearDown has to undo what SetUp
// registered.
class UploadWindowTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void SetUp() override {
    if (!ftptest::HavePyftpdlib()) SK_MISSING("python3-pyftpdlib");
    SK_SKIP_WITHOUT_PROGRAM("xdotool");
    ASSERT_EQ(KIVInit(), 0);
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    CCachedImageSetServices(&GetIngestCopyServices());
    SKLibUtils::SetDiskCachePath(GetDiskCacheFolder());
    SKCacheSetDocuments(&m_documents);
    SKCache::GetCache();
    m_root = sktest::MakeTempDir("root");
    // The trailing slash lets the tests append a file name directly. m_root has none, so paths
    // below it add "/" themselves.
    m_photos = sktest::MakeTempDir("photos") + "/";
  }
  // The order matters: the queues stop first while the document and the cache still exist, and
  // pumping events lets their windows react. The holder's raw pointer is cleared before the
  // document is freed, and the cache shuts down before its document source and image services are
  // taken away.
  void TearDown() override {
    GetShellServices().TerminateAllTransferQueues();
    sktest::PumpEvents(50);
    m_documents.doc = nullptr;
    m_doc.reset();
    SKCache::ShutdownCache();
    SKCacheSetDocuments(nullptr);
    CCachedImageSetServices(nullptr);
  }

  // The port is part of the display name, and the window title is built from that name: port 2121
  // gives "Upload:loopback 2121". The host is the loopback address, so no transfer leaves the
  // machine.
  std::shared_ptr<FTPAsInfo> Destination(const std::string& port) {
    auto info = std::make_shared<FTPAsInfo>();
    info->m_connection.m_kind = 0;
    info->m_connection.m_host = "127.0.0.1";
    info->m_connection.m_port = port;
    info->m_connection.m_user = "u";
    info->m_connection.m_password = "secret";
    info->m_display_name = "loopback " + port;
    info->m_log_type = "FTP";
    return info;
  }

  // The holder only borrows the document through a raw pointer, while m_doc owns it. A test that
  // replaces m_doc must set m_documents.doc again.
  CSKDocCacheOneDocument m_documents;
  std::unique_ptr<CSKDoc> m_doc;
  std::string m_root, m_photos;
};

TEST_F(UploadWindowTest, FivePhotosOpenTheQueuesWindowWhichEndsWithClose) {
  const char* names[] = {"Apple_iPhone_6.jpg", "Asahi_Pentax_Optio_430.jpg", "Canon_PowerShot_A85.jpg",
                         "Casio_EX-Z3.jpg", "Canon_EOS_350D.jpg"};
  for (const char* name : names) {
    const std::string source = sktest::TestDataPath(std::string("jpeg/exif/") + name);
    if (source.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
    fs::copy_file(source, m_photos + name);
  }
  // Start-up: leftovers of an earlier run go.
  const std::string work = CFTPAsDialog::UploadWorkFolder();
  // A leftover session folder is planted first, since otherwise the check that the work folder is
  // gone could pass without any cleaning.
  fs::create_directories(work + "/FTPSession_1_1");
  GetShellServices().CleanupLeftoverUploadFiles();
  EXPECT_FALSE(fs::exists(work));

  // The server writes into m_root, where the uploaded files are compared later. It is a local of
  // the test, so it ends before TearDown runs.
  ftptest::PyFtpServer server(m_root);
  ASSERT_TRUE(server.ok());
  m_doc = std::make_unique<CSKDoc>(SettingsStore::Current());
  ASSERT_TRUE(m_doc->SetDocumentPath(m_photos));
  m_documents.doc = m_doc.get();
  FTPAsOptions options;
  auto info = Destination(std::to_string(server.port()));
  ASSERT_EQ(CFTPAsDialog::PrepareAndQueueFiles(SettingsStore::Current(), nullptr, m_doc.get(), m_doc->GetDocumentIDs(),
                                               options, info),
            0);
  // This has to be an ASSERT, because the next line takes element 0.
  ASSERT_EQ(OpenFTPProgressWindows().size(), 1u);
  FTPProgressDialogController* window = OpenFTPProgressWindows()[0];

  // Waits for both the "Close" label and the fifth status row, as either may come first. On a
  // timeout the loop simply ends, and the checks below report the values reached.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline &&
         !(window->GetCancelLabel() == "Close" && window->Logic().StatusRowCount() == 5))
    sktest::PumpEvents(20);
  EXPECT_EQ(window->Logic().StatusRowCount(), 5u);
  EXPECT_EQ(window->GetCancelLabel(), "Close");
  EXPECT_EQ(window->GetWindow()->get_title(), "Upload:loopback " + info->m_connection.m_port);
  const sktest::RunResult found =
      sktest::Run({"xdotool", "search", "--onlyvisible", "--name", "Upload:loopback " + info->m_connection.m_port});
  EXPECT_EQ(found.exitCode, 0) << found.err;
  EXPECT_FALSE(found.out.empty());
  // Compares whole file contents, so a cut or altered upload fails even if the window reports
  // success.
  for (const char* name : names) EXPECT_EQ(sktest::ReadFile(m_root + "/" + name), sktest::ReadFile(m_photos + name));

  // The window is skinned; its status log is read only: a click on a line shows nothing chosen.
  EXPECT_TRUE(window->GetWindow()->get_style_context()->has_class("sk-skin-window"));
  Gtk::TreeView& log = window->StatusList();
  EXPECT_NE(dynamic_cast<NoHilightTableView*>(&log), nullptr);
  Gdk::Rectangle cell;
  // The cell area comes in the coordinates of the list's inner window, which leaves out the
  // header. It is converted first to the widget and then to the top-level window, because xdotool
  // moves the pointer relative to that window. The point lies 6 pixels inside the right edge at
  // half height: a cell at 0,0 of 200 by 20 gives 194,10.
  log.get_cell_area(Gtk::TreePath("0"), *log.get_column(0), cell);
  int lx = 0, ly = 0, tx = 0, ty = 0;
  log.convert_bin_window_to_widget_coords(cell.get_x() + cell.get_width() - 6, cell.get_y() + cell.get_height() / 2,
                                          lx, ly);
  ASSERT_TRUE(log.translate_coordinates(*window->GetWindow(), lx, ly, tx, ty));
  // The row as shown once the window settled, the pointer over it.
  sktest::Xdotool({"mousemove", "--window", sktest::XidOf(*window->GetWindow()), std::to_string(tx),
                   std::to_string(ty)});
  // Settled means that two readings 150 ms apart agree. The start value -2 is no colour value, so
  // the first reading cannot match and at least two are taken.
  int before = -2;
  sktest::PumpUntil([&] {
    const int now = sktest::ShownGreen(log, lx, ly);
    if (now == before) return true;
    before = now;
    sktest::PumpEvents(150);
    return false;
  }, 10);
  // The click lands on the same point, with the pointer already there for the first reading. Any
  // hover colour is thus in both readings, and a difference can only come from the click.
  sktest::Xdotool({"mousemove", "--window", sktest::XidOf(*window->GetWindow()), std::to_string(tx),
                   std::to_string(ty), "click", "1"});
  sktest::PumpEvents(200);
  EXPECT_EQ(log.get_selection()->count_selected_rows(), 0);
  EXPECT_EQ(sktest::ShownGreen(log, lx, ly), before) << "at " << lx << "," << ly;
  std::vector<SKTaskInfo> tasks;
  SKTasks::GetTasks(&tasks);
  ASSERT_FALSE(tasks.empty());
  EXPECT_EQ(tasks[0].text, "Transfer complete.");
  EXPECT_EQ(tasks[0].statusColor, kSKTaskColorFinished);

  // Skinned, and both lists carry the corner of the light look.
  EXPECT_TRUE(window->GetWindow()->get_style_context()->has_class("sk-skin-window"));
  auto* queueList = dynamic_cast<Gtk::TreeView*>(window->GetOutlet("ftpQueueList"));
  Gtk::TreeView* statusList = &window->StatusList();
  ASSERT_TRUE(queueList && statusList);
  for (Gtk::TreeView* list : {queueList, statusList}) {
    ASSERT_NE(SKTableCornerView::Of(*list), nullptr);
    EXPECT_EQ(SKTableCornerView::Of(*list)->ThemeKey(), "gradientTheme");
  }
  // A long log shows its scroller, with the corner above it as high as the header.
  for (int i = 0; i < 80; ++i) window->AppendStatusRow("line " + std::to_string(i));
  SKTableCornerView* corner = SKTableCornerView::Of(*statusList);
  ASSERT_TRUE(sktest::PumpUntil([&] { return corner->get_visible() && corner->get_allocated_height() > 1; }, 20));
  sktest::PumpEvents(100);
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(statusList->get_parent());
  ASSERT_NE(scroller, nullptr);
  Gtk::Scrollbar* bar = scroller->get_vscrollbar();
  Gtk::Window& frame = *window->GetWindow();
  // Both origins are translated into the same window so that they can be compared. A corner at y
  // 100 with a height of 24 needs the bar to begin at 124, with no gap or overlap.
  int cornerX = 0, cornerY = 0, barX = 0, barY = 0;
  ASSERT_TRUE(corner->translate_coordinates(frame, 0, 0, cornerX, cornerY));
  ASSERT_TRUE(bar->translate_coordinates(frame, 0, 0, barX, barY));
  EXPECT_EQ(cornerX, barX);
  EXPECT_EQ(cornerY + corner->get_allocated_height(), barY);
  EXPECT_EQ(corner->get_allocated_width(), bar->get_allocated_width());
  EXPECT_EQ(corner->get_allocated_height(), statusList->get_column(0)->get_button()->get_allocated_height());
  const auto drawn = sktest::DrawnWidget(*corner);
  // Samples the corner's top and bottom pixel rows, which shows a gradient that darkens downwards.
  // The tolerance of 2 accepts 240 to 244 at the top and 207 to 211 at the bottom.
  EXPECT_NEAR(sktest::DrawnChannel(drawn, 1, 0, 1), 242, 2);
  EXPECT_NEAR(sktest::DrawnChannel(drawn, 1, corner->get_allocated_height() - 1, 1), 209, 2);

  // The window keeps its corner and size under its own name.
  EXPECT_TRUE(sktest::MoveWindowTo(*window->GetWindow(), 73, 81));
  int width = 0, height = 0;
  window->GetWindow()->get_size(width, height);

  // Close removes the window and its task and lets the queue go.
  sktest::ClickButton(*window->GetWindow(), "Close");
  sktest::PumpEvents(50);
  EXPECT_TRUE(OpenFTPProgressWindows().empty());
  EXPECT_TRUE(FileTransferQueue::RegisteredQueues().empty());
  // The vector still holds the entries fetched earlier, so the check for empty also needs GetTasks
  // to replace the old contents.
  SKTasks::GetTasks(&tasks);
  EXPECT_TRUE(tasks.empty());
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("FTPProgress_Position", ""), "73, 81");
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("FTPProgress_Size", ""),
            std::to_string(width) + ", " + std::to_string(height));
  // rfind with position 0 tests only the start of the text. The space after 81 keeps a value such
  // as "73 810" from matching.
  EXPECT_EQ(sktest::SavedWindowFrame("FTPProgressDialog").rfind("73 81 ", 0), 0u)
      << sktest::SavedWindowFrame("FTPProgressDialog");
}

TEST_F(UploadWindowTest, QuitSeesPendingTransfersAndStopsEveryQueue) {
  const std::string source = sktest::TestDataPath("jpeg/exif/Casio_EX-Z3.jpg");
  if (source.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  fs::copy_file(source, m_photos + "Casio_EX-Z3.jpg");
  GetShellServices().CleanupLeftoverUploadFiles();
  m_doc = std::make_unique<CSKDoc>(SettingsStore::Current());
  ASSERT_TRUE(m_doc->SetDocumentPath(m_photos));
  m_documents.doc = m_doc.get();
  FTPAsOptions options;
  // A closed port: the agent keeps trying to connect.
  ASSERT_EQ(CFTPAsDialog::PrepareAndQueueFiles(SettingsStore::Current(), nullptr, m_doc.get(), m_doc->GetDocumentIDs(),
                                               options, Destination("1")),
            0);
  // Gives the agent time to start and fail to connect, so the transfer is checked as pending after
  // real attempts and not just after queueing.
  sktest::PumpEvents(200);
  EXPECT_TRUE(GetShellServices().AnyTransfersPending());
  ASSERT_EQ(OpenFTPProgressWindows().size(), 1u);
  // The label reads "Cancel" while a transfer is pending; the other test sees it turn to "Close"
  // once all is sent.
  EXPECT_EQ(OpenFTPProgressWindows()[0]->GetCancelLabel(), "Cancel");
  // TearDown makes this call again when no queue is left, so it must also work on an empty list.
  GetShellServices().TerminateAllTransferQueues();
  EXPECT_FALSE(GetShellServices().AnyTransfersPending());
  EXPECT_TRUE(FileTransferQueue::RegisteredQueues().empty());
  // Stopping the queues must also delete the work folder, even though the photo in it was never
  // sent.
  EXPECT_FALSE(fs::exists(CFTPAsDialog::UploadWorkFolder()));
}

}  // namespace
