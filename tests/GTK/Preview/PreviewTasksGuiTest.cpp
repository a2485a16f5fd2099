// The preview window's background-task pane, walked as a user does: a right-click
// on the photo, FTP As… and Upload to a loopback FTP server; the upload's row
// shows in the preview's pane and in the browser window's; the queue's window,
// put away, comes back at a real double-click on the row in the preview.
// The upload runs in the scripting interpreter, whose objects the leak checker
// does not see (GtkTestSupport.h); what OpenSSL allocates for it is known by the
// interpreter's frames further up, which only the slow unwinder reaches.
#define SK_TEST_ASAN_OPTIONS ":fast_unwind_on_malloc=0"
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Cache/CCachedImageServices.h"
#include "Foundation/AppFolders.h"
#include "Ingest/IngestFileCopy.h"
#include "Scripting/RubyBridge.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Scripting/LiveIngestDialog.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Source_GTK/Upload/FTPProgressDialogController.h"
#include "Source_GTK/Upload/TemplateUploadWindows.h"
#include "Variables/VariablesInstall.h"
#include "PreviewGuiFixture.h"
#include "tests/Upload/FtpTestServer.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/TemplateUploadTestSupport.h"

namespace {

namespace fs = std::filesystem;
using sktest::WaitFor;
using sktest::XidOf;

}  // namespace

class PreviewTasksGuiTest : public PreviewGuiFixture {
 protected:
  void SetUp() override {
    PreviewGuiFixture::SetUp();
    ASSERT_EQ(sktest::StartTemplateUploads(), "");
    // As at start-up: new queues open their windows.
    GetShellServices().CleanupLeftoverUploadFiles();
  }
  void TearDown() override {
    sktest::StopTemplateUploads();
    PreviewGuiFixture::TearDown();
    CCachedImageSetServices(nullptr);
  }
};

TEST_F(PreviewTasksGuiTest, AnUploadFromThePreviewShowsInBothTaskPanesAndItsRowBringsBackTheQueueWindow) {
  if (sktest::FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_DISPLAY();
  if (!ftptest::HavePyftpdlib()) SK_MISSING("python3-pyftpdlib");
  const std::string root = sktest::MakeTempDir("PreviewFtpRoot");
  ftptest::PyFtpServer server(root, {"--anonymous"});
  ASSERT_TRUE(server.ok());
  OpenPreview();
  if (HasFatalFailure()) return;
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  TasksView& previewTasks = preview.TasksPane().tasksView();
  TasksView& browserTasks = m_window->tasksBox().tasksView();
  EXPECT_EQ(previewTasks.RowCount(), 0);

  // Right-click ▸ FTP As… ▸ the template dialog, anonymous to the loopback server ▸ Upload.
  COneUpPreview& view = preview.Container().OneUpViewA();
  ClickIn(view, view.get_allocated_width() / 2, view.get_allocated_height() / 2, 3);
  ASSERT_TRUE(WaitFor([&] { return view.ShownContextMenu() && view.ShownContextMenu()->get_visible(); }, 30));
  Gtk::Menu& menu = *view.ShownContextMenu();
  Gtk::MenuItem* ftpAs = sktest::FindMenuItem(menu, "FTP As...");
  ASSERT_NE(ftpAs, nullptr);
  std::string title;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    title = dialog.get_title();
    std::vector<Gtk::Entry*> edits;
    sktest::CollectWidgets(&dialog, edits);
    if (edits.size() < 2) {
      SKModal::AbortInnermost();
      return;
    }
    edits[0]->set_text("127.0.0.1");
    edits[1]->set_text(std::to_string(server.port()));
    std::vector<Gtk::CheckButton*> checks;
    sktest::CollectWidgets(&dialog, checks);
    for (Gtk::CheckButton* check : checks)
      if (check->get_label() == "Log in anonymously") check->set_active(true);
    sktest::ClickButton(dialog, "Upload");
  });
  menu.popdown();
  ftpAs->activate();
  EXPECT_EQ(title, "Upload Photos");
  EXPECT_EQ(SKModal::Depth(), 0);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(root + "/Casio_EX-Z3.jpg"); }, 60));
  EXPECT_EQ(sktest::ReadFile(root + "/Casio_EX-Z3.jpg"), sktest::ReadFile(m_photo));

  // The upload's row in both panes, finished.
  ASSERT_TRUE(WaitFor([&] { return previewTasks.RowCount() == 1 && browserTasks.RowCount() == 1; }, 30))
      << previewTasks.RowCount() << " " << browserTasks.RowCount();
  EXPECT_TRUE(WaitFor([&] { return previewTasks.RowView(0)->info().statusColor == kSKTaskColorFinished; }, 60));
  EXPECT_EQ(previewTasks.RowView(0)->info().key, browserTasks.RowView(0)->info().key);
  ASSERT_EQ(OpenFTPProgressWindows().size(), 1u);
  Gtk::Window& queueWindow = *OpenFTPProgressWindows()[0]->GetWindow();

  // Put away, the queue's window comes back at a double-click on the row.
  queueWindow.hide();
  ASSERT_TRUE(WaitFor([&] { return !queueWindow.get_mapped(); }, 10));
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", XidOf(*preview.GetWindow())}, 100).exitCode, 0);
  TaskRow& row = *previewTasks.RowView(0);
  ClickIn(row, row.get_allocated_width() / 2, row.get_allocated_height() / 2, 1, 2);
  sktest::PumpEvents(300);
  EXPECT_TRUE(WaitFor([&] { return queueWindow.get_mapped(); }, 30)) << "the double-click did not reach the queue";
}
