// File > Live Ingest walked as a user does: from a browser window the menu opens
// the "Live Ingest" dialog; a watched folder is typed and added, two destinations
// and the "{seqn}" renaming are set, Start begins the task; photos dropped into
// the folder afterwards arrive in both destinations with the same numbers, until
// the task is stopped.
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Ingest/IngestFileCopy.h"
#include "Ingest/IngestDialog.h"
#include "Ingest/IngestTasks.h"
#include "Ingest/SilentIngestTasksUI.h"
#include "KIV/KIVMetadataLoad.h"
#include "Scripting/LiveIngest.h"
#include "Scripting/RubyBridge.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Scripting/LiveIngestDialog.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "Variables/VariablesInstall.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using QuietUI = SilentIngestTasksUI;

int LoadIPTC(KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record, int) {
  return KIVLoadIPTCForImage(prefs, info, record, false);
}

std::set<std::string> Files(const std::string& root) {
  std::set<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::directory_iterator(root))
    if (e.is_regular_file() && !IngestCopyServices::IsWorkFileName(e.path().filename().string()))
      out.insert(e.path().filename().string());
  return out;
}

template <typename T>
void Collect(Gtk::Widget* widget, std::vector<T*>& out) {
  if (auto* hit = dynamic_cast<T*>(widget)) out.push_back(hit);
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children()) Collect(child, out);
}

class LiveIngestWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    MakeFolderPath(GetDiskCacheFolder());
    SKLibUtils::SetDiskCachePath(GetDiskCacheFolder());
    ASSERT_EQ(RubyBridge::StartAndVerify(), "");
    VariablesInstall();
    SetLoadIPTCForImageFunction(&LoadIPTC);
    CIngestDialog::Initialize();
    CIngestTasksDialog::SetUI(&ui);
    InstallScriptedDialogs();
    CSequence::InitGlobalSequence();
    CSequence::SetSequence(nullptr, "", 1, 3);
  }
  void TearDown() override {
    LiveIngestCopyThread::WaitForAllThreads();
    CIngestTasksDialog::DestroyTasksDialog();
    CIngestTasksDialog::SetUI(nullptr);
    terminate_ruby_bridge();
    ShellBrowserFixture::TearDown();
  }
  static uint32_t OnlyTask() {
    IngestTaskRow row;
    for (uint32_t id = 1000; id < 1100; ++id)
      if (CIngestTasksDialog::GetTaskRow(id, row)) return id;
    return 0;
  }
  QuietUI ui;
};

TEST_F(LiveIngestWalkTest, StartCopiesArrivingPhotosToBothDestinations) {
  const std::string root = sktest::MakeTempDir("live");
  const std::string sheetFolder = root + "/sheet", watched = root + "/card", a = root + "/a", b = root + "/b";
  for (const std::string& folder : {sheetFolder, watched, a, b}) fs::create_directories(folder);
  const std::string jpeg = sktest::ReadFile(sktest::FixturePath("jpeg/small.jpg"));
  ASSERT_GT(jpeg.size(), 100u);

  ASSERT_NE(controller.NewDocumentFromPath(sheetFolder, nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  Gtk::Menu* file = sktest::OpenMenu(*bar, "File");
  ASSERT_NE(file, nullptr);
  Gtk::MenuItem* item = sktest::FindMenuItem(*file, "Live Ingest…");
  ASSERT_NE(item, nullptr);
  bar->cancel();

  std::string title, listed;
  size_t entryCount = 0;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    title = dialog.get_title();
    std::vector<Gtk::Entry*> entries;
    Collect(&dialog, entries);
    entryCount = entries.size();
    if (entries.size() < 4) {
      SKModal::AbortInnermost();
      return;
    }
    // Watched folder, destination, second destination, renaming, in that order.
    entries[0]->set_text(watched);
    sktest::ClickButton(dialog, "Add");
    sktest::PumpEvents(50);
    std::vector<Gtk::Label*> labels;
    Collect(&dialog, labels);
    for (Gtk::Label* label : labels) listed += label->get_text() + "|";
    entries[1]->set_text(a);
    entries[2]->set_text(b);
    std::vector<Gtk::CheckButton*> checks;
    Collect(&dialog, checks);
    for (Gtk::CheckButton* check : checks)
      if (check->get_label() == "Rename files:") check->set_active(true);
    entries[3]->set_text("{seqn}");
    sktest::ClickButton(dialog, "Start");
  });
  item->activate();
  EXPECT_EQ(title, "Live Ingest");
  ASSERT_GE(entryCount, 4u);
  EXPECT_EQ(SKModal::Depth(), 0);
  const uint32_t task = OnlyTask();
  ASSERT_NE(task, 0u) << "no task started; the dialog listed: " << listed;

  for (int i = 1; i <= 3; ++i) {
    sktest::WriteFile(watched + "/p" + std::to_string(i) + ".jpg", jpeg);
    sktest::PumpEvents(400);
  }
  const bool copied = sktest::PumpUntil(
      [&] {
        CIngestTasksDialog::TimerStep();
        return Files(a).size() == 3 && Files(b).size() == 3;
      },
      60);
  EXPECT_TRUE(copied) << CIngestTasksDialog::GetTaskMessages(task);
  EXPECT_EQ(Files(a), Files(b));
  ASSERT_FALSE(Files(a).empty());
  EXPECT_EQ(Files(a).begin()->rfind("001.", 0), 0u) << *Files(a).begin();
  // The sources stay.
  EXPECT_EQ(Files(watched).size(), 3u);

  CIngestTasksDialog::CancelTask(task);
  EXPECT_TRUE(sktest::PumpUntil(
      [&] {
        CIngestTasksDialog::TimerStep();
        return CIngestTasksDialog::IsTaskDone(task);
      },
      60));
  EXPECT_EQ(CIngestTasksDialog::GetTaskErrorCount(task), 0) << CIngestTasksDialog::GetTaskMessages(task);
}

}  // namespace
