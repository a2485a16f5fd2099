// The template dialogs walked as a user does, in a browser window over two
// selected photos: File > FTP As… opens "Upload Photos" with the FTP template;
// anonymous login to a loopback pyftpdlib and Upload send both photos; the
// repeat-last-upload shortcut sends them again without a dialog; Upload… and its
// Accounts… list the account used; two queues to slow servers finish while Upload…
// stays open; File > Upload to PhotoShelter… sends both photos to a loopback stand-in
// of the service; Cancel in a running queue's window stops it. File > Export Web
// Gallery… opens "Export Web Gallery"; a folder and Export write the "Basic" pages
// and their images, leaving out a photo it cannot draw and naming it at the end. Skarda > Preferences… > Export… and Import… carry a template's
// settings and accounts, never a password.
// The walks build large dialogs, and taking every allocation's stack the slow way
// cost most of their time: here the leak checker takes it by the frame pointers.
// Such stacks end inside the libraries that have none, so what the process keeps
// to its end is named there: GLib's quarks, and the state of OpenSSL, which only
// the interpreter's https client loads (the program itself does not link it).
#define SK_TEST_ASAN_OPTIONS ":fast_unwind_on_malloc=1"
#define SK_TEST_LSAN_SUPPRESSIONS \
  "leak:g_quark_from_static_string\nleak:g_quark_from_string\nleak:g_intern_static_string\nleak:libcrypto.so.3\n"
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include "Browser/ContactSheetCommandServices.h"
#include "Cache/CCachedImageServices.h"
#include "Document/BackgroundTaskList.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppFolders.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DesktopKeyring.h"
#include "Foundation/ThreadedWorker.h"
#include "IPTCDialogs/CIPTCInfo.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Ingest/IngestFileCopy.h"
#include "Scripting/DynDialogQueries.h"
#include "Scripting/RubyBridge.h"
#include "Scripting/RubyContext.h"
#include "Scripting/TemplateUploadSpec.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/PreferencesAccessibility.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindows.h"
#include "Source_GTK/Preferences/SettingsTransferModules.h"
#include "Source_GTK/Scripting/LiveIngestDialog.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Source_GTK/Upload/FTPProgressDialogController.h"
#include "Source_GTK/Upload/TemplateUploadWindows.h"
#include "Upload/FTPQueue.h"
#include "Variables/CSequence.h"
#include "Variables/VariablesInstall.h"
#include "tests/Upload/FtpTestServer.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/KeyringTestSupport.h"
#include "tests/support/PhotographersDaySupport.h"
#include "tests/support/SecretServiceSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TemplateUploadTestSupport.h"

namespace {

namespace fs = std::filesystem;

template <typename T>
void Collect(Gtk::Widget* widget, std::vector<T*>& out) {
  if (auto* hit = dynamic_cast<T*>(widget)) out.push_back(hit);
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children()) Collect(child, out);
}

// The keyboard as the test holds it.
struct FakeKeys : AppNativeSeam {
  uint16_t word = 0;
  uint16_t ReadModifierWord() override { return word; }
};

// Records every message; a question is answered No.
struct RecordedBoxes : AfxMessageBoxSeam {
  int AfxMessageBox(const std::string& text, int flags, int) override {
    asked.push_back(text);
    return (flags & 0xF) == 0 ? 1 : 7;
  }
  int DoModal(WindowHandle& dialog) override { return RunDialogModal(dialog); }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> asked;
};

size_t FileCount(const std::string& folder) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

class TemplateUploadWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    // The templates' passwords go to a keyring of the case's own, as on a desktop.
    if (const std::string missing = sktest::SecretService::MissingProgram(); !missing.empty())
      SK_MISSING("the program " << missing);
    keyring.emplace(sktest::SecretService::Mode::kUnlocked);
    ASSERT_TRUE(keyring->ok()) << keyring->error();
    ASSERT_EQ(sktest::StartTemplateUploads(), "");
  }
  void TearDown() override {
    sktest::StopTemplateUploads();
    ShellBrowserFixture::TearDown();
    CCachedImageSetServices(nullptr);
    keyring.reset();
  }
  CContactSheetView* OpenTwo(const std::string& tag) {
    sheet = OpenPhotoCopies({"Canon_PowerShot_A85.jpg", "Casio_EX-Z3.jpg"}, tag, folder, doc, window);
    return sheet;
  }
  // File > FTP As…: the FTP template's dialog, anonymous to the loopback port, Upload.
  // Answers the dialog's title and counts its text fields; `inside` runs while it is open.
  std::string FTPAs(int port, size_t& entries, const std::function<void()>& inside = {}) {
    std::string title;
    sktest::WhenModal([&](Gtk::Window& dialog) {
      title = dialog.get_title();
      if (inside) inside();
      std::vector<Gtk::Entry*> edits;
      Collect(&dialog, edits);
      entries = edits.size();
      if (edits.size() < 2) {
        SKModal::AbortInnermost();
        return;
      }
      // Server and port are the template's first fields.
      edits[0]->set_text("127.0.0.1");
      edits[1]->set_text(std::to_string(port));
      std::vector<Gtk::CheckButton*> checks;
      Collect(&dialog, checks);
      for (Gtk::CheckButton* check : checks)
        if (check->get_label() == "Log in anonymously") check->set_active(true);
      sktest::ClickButton(dialog, "Upload");
    });
    ChooseMenuItem(window, "File", "FTP As…");
    return title;
  }
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = nullptr;
  std::optional<sktest::SecretService> keyring;
  std::string WalkUploadToPhotoShelter(const std::string& tag, std::vector<std::string>& asked);
};

TEST_F(TemplateUploadWalkTest, FTPAsUploadsTheSelectionAndTheShortcutRepeatsIt) {
  if (!ftptest::HavePyftpdlib()) SK_MISSING("python3-pyftpdlib");
  if (!OpenTwo("tplwalk")) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  const std::string root = sktest::MakeTempDir("tplwalkroot");
  ftptest::PyFtpServer server(root, {"--anonymous"});
  ASSERT_TRUE(server.ok());

  size_t entries = 0;
  bool busy = false;
  uint32_t pause = 0;
  const std::string title = FTPAs(server.port(), entries, [&] {
    busy = AppUtils::IsBusy();
    pause = doc->SpotlightSearchPauseState();
  });
  EXPECT_EQ(title, "Upload Photos");
  ASSERT_GE(entries, 2u);
  EXPECT_EQ(SKModal::Depth(), 0);
  // Busy, and the live search paused, only while the dialog was open.
  EXPECT_TRUE(busy);
  EXPECT_EQ(pause, 1u);
  EXPECT_FALSE(AppUtils::IsBusy());
  EXPECT_EQ(doc->SpotlightSearchPauseState(), 0u);
  // A file shows on the server before all of it has come.
  const auto whole = [&](const char* name) {
    return fs::exists(root + "/" + name) && sktest::ReadFile(root + "/" + name) == sktest::ReadFile(folder + "/" + name);
  };
  EXPECT_TRUE(sktest::WaitFor(
      [&] { return FileCount(root) == 2 && whole("Canon_PowerShot_A85.jpg") && whole("Casio_EX-Z3.jpg"); }, 60));
  for (const char* name : {"Canon_PowerShot_A85.jpg", "Casio_EX-Z3.jpg"})
    EXPECT_EQ(sktest::ReadFile(root + "/" + name), sktest::ReadFile(folder + "/" + name)) << name;

  // The shortcut: no dialog; the server keeps both copies under new names.
  bool opened = false;
  sktest::WhenModal(
      [&](Gtk::Window& dialog) {
        opened = dialog.get_title() == "Upload Photos";
        if (opened) SKModal::AbortInnermost();
      },
      3000);
  TemplateUploadWindows::RunUploadDialog(sheet->Handle(), 0xFFFFFFFFu, true, false, "FTP");
  EXPECT_TRUE(sktest::WaitFor([&] { return FileCount(root) == 4; }, 60));
  EXPECT_FALSE(opened);

  // IPTC Info on the first photo: Save, Upload and Next sends that photo with
  // the last settings, no dialog; with Option held it opens the settings only.
  IPTCDialogsInstall();
  sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
  IPTCDialogsWindowsInstall();
  sktest::SetProgramService(&ProgramServices::iptcDialogWindows, &IPTCDialogGtkWindows());
  CPreferences::GetPreferences();
  CIPTCStationeryLists::InitializeIPTCStationeryLists();
  CSequence::InitGlobalSequence();
  GetAccessibilitySettings().enableSaveUploadAndNextButton = true;
  FakeKeys keys;
  sktest::SetProgramService(&ProgramServices::native, &keys);
  RecordedBoxes boxes;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  sheet->Grid().SelectNone();
  sheet->Grid().SelectRangeFromThrough(0, 0);
  std::string infoTitle, optionsTitle, uploadLabel;
  bool editedOnly = false;
  sktest::WhenModal([&](Gtk::Window& info) {
    infoTitle = info.get_title();
    IPTCDialogWindow* current = IPTCDialogWindow::Current();
    if (!current) {
      SKModal::AbortInnermost();
      return;
    }
    auto& dialog = dynamic_cast<CIPTCInfo&>(current->Dialog());
    // One watcher over the windows that come up: the preparation's progress is let
    // be, the upload dialog must wait for the Option key.
    bool optionHeld = false, unexpected = false;
    std::function<void(Gtk::Window&)> watch = [&](Gtk::Window& shown) {
      if (shown.get_title() != "Upload Photos") {
        sktest::WhenModal(watch, 120000, 2);  // asked again until that window has gone
        return;
      }
      unexpected = !optionHeld;
      optionsTitle = shown.get_title();
      std::vector<Gtk::Button*> buttons;
      Collect(&shown, buttons);
      auto labelled = [&](const char* label) {
        return std::any_of(buttons.begin(), buttons.end(), [&](Gtk::Button* b) { return b->get_label() == label; });
      };
      editedOnly = labelled("Save") && !labelled("Upload");
      sktest::ClickButton(shown, "Cancel");
    };
    sktest::WhenModal(watch, 120000, 2);
    uploadLabel = dialog.m_saveUploadAndAdvanceButton.title;
    sktest::ClickButton(info, uploadLabel);
    EXPECT_TRUE(sktest::WaitFor([&] { return FileCount(root) == 5; }, 60)) << FileCount(root);
    EXPECT_FALSE(unexpected);
    keys.word = AppUtils::kOptionKeyBit;
    optionHeld = true;
    EXPECT_TRUE(sktest::WaitFor([&] { return dialog.m_saveUploadAndAdvanceButton.title == "Upload Options"; }, 20));
    sktest::ClickButton(info, "Upload Options");
    keys.word = 0;
    sktest::ClickButton(info, "Cancel");
  });
  // What the grid's I key runs (the key itself needs the X focus).
  ContactSheetItemViewer viewer(sheet);
  GetContactSheetCommandServices().RunIPTCInfo(sheet->Handle(), sheet->FirstSelectedCell(), &viewer);
  sktest::SetProgramService(&ProgramServices::native, nullptr);
  sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
  CIPTCStationeryLists::SaveAndRelease();
  EXPECT_EQ(infoTitle.rfind("IPTC Info", 0), 0u) << infoTitle;
  EXPECT_FALSE(uploadLabel.empty());
  EXPECT_EQ(optionsTitle, "Upload Photos");
  EXPECT_TRUE(editedOnly);
  EXPECT_EQ(SKModal::Depth(), 0);
  EXPECT_TRUE(sktest::WaitFor([&] { return FileCount(root) == 5; }, 60));

  // The account editor lists the account the upload used; Cancel sends nothing.
  std::string editor, listed;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    sktest::WhenModal(
        [&](Gtk::Window& accounts) {
          editor = accounts.get_title();
          std::vector<Gtk::TreeView*> lists;
          Collect(&accounts, lists);
          for (Gtk::TreeView* list : lists)
            for (const Gtk::TreeRow& row : list->get_model()->children()) {
              Glib::ustring text;
              row.get_value(0, text);
              listed += text + "|";
            }
          sktest::ClickButton(accounts, "Done");
        },
        60000, 2);
    sktest::ClickButton(dialog, "Accounts…");
    sktest::ClickButton(dialog, "Cancel");
  });
  ChooseMenuItem(window, "File", "Upload…");
  EXPECT_EQ(editor, "Accounts");
  EXPECT_NE(listed.find("anonymous@127.0.0.1|"), std::string::npos) << listed;
  EXPECT_EQ(SKModal::Depth(), 0);
  sktest::PumpEvents(200);
  EXPECT_EQ(FileCount(root), 5u);

}

// Accounts… in the upload dialog, clicked with the pointer, opens the template's
// account editor over the dialog; closing it leaves the upload dialog open.
TEST_F(TemplateUploadWalkTest, AccountsOpensTheAccountEditorOverTheUploadDialog) {
  if (!OpenTwo("tplaccounts")) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  std::string uploadTitle, editorTitle;
  bool uploadStayed = false;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    uploadTitle = dialog.get_title();
    Gtk::Button* accounts = sktest::FindButton(&dialog, "Accounts…");
    if (!accounts) {
      SKModal::AbortInnermost();
      return;
    }
    sktest::WhenModal(
        [&](Gtk::Window& editor) {
          editorTitle = editor.get_title();
          SKModal::AbortInnermost();
        },
        30000, 2);
    sktest::ClickWidget(*accounts, 1, 0);
    sktest::WaitFor([&] { return !editorTitle.empty() && SKModal::Depth() == 1; }, 30);
    uploadStayed = dialog.get_visible() && SKModal::Depth() == 1;
    SKModal::AbortInnermost();
  });
  ChooseMenuItem(window, "File", "FTP As…");
  EXPECT_EQ(uploadTitle, "Upload Photos");
  EXPECT_EQ(editorTitle, "Accounts");
  EXPECT_TRUE(uploadStayed);
  EXPECT_EQ(SKModal::Depth(), 0);
}

TEST_F(TemplateUploadWalkTest, TwoTemplateQueuesSendBesideAnOpenUploadDialog) {
  if (!ftptest::HavePyftpdlib()) SK_MISSING("python3-pyftpdlib");
  if (!OpenTwo("tpltwo")) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  // Slow servers (150 KB/s) that take no photo before the Upload dialog is open:
  // the queues are still sending when it opens, however long the dialogs take.
  const std::string roots[] = {sktest::MakeTempDir("tpltwoA"), sktest::MakeTempDir("tpltwoB")};
  const std::string gate = sktest::MakeTempDir("tpltwogate") + "/open";
  ftptest::PyFtpServer first(roots[0], {"--anonymous", "--read-limit", "150000", "--hold-stor", gate});
  ftptest::PyFtpServer second(roots[1], {"--anonymous", "--read-limit", "150000", "--hold-stor", gate});
  ASSERT_TRUE(first.ok() && second.ok());
  size_t entries = 0;
  EXPECT_EQ(FTPAs(first.port(), entries), "Upload Photos");
  EXPECT_EQ(FTPAs(second.port(), entries), "Upload Photos");
  EXPECT_EQ(FileTransferQueue::RegisteredQueues().size(), 2u);

  auto sent = [&](const std::string& root) {
    for (const char* name : {"Canon_PowerShot_A85.jpg", "Casio_EX-Z3.jpg"})
      if (!fs::exists(root + "/" + name) || sktest::ReadFile(root + "/" + name) != sktest::ReadFile(folder + "/" + name))
        return false;
    return true;
  };
  bool pendingAtOpen = false, bothSent = false;
  std::string title;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    title = dialog.get_title();
    pendingAtOpen = FileTransferQueue::AnyTransfersPending();
    sktest::WriteFile(gate, "");
    // Both queues finish while the dialog stays open.
    bothSent = sktest::WaitFor([&] { return sent(roots[0]) && sent(roots[1]) && !FileTransferQueue::AnyTransfersPending(); },
                               120);
    sktest::ClickButton(dialog, "Cancel");
  });
  ChooseMenuItem(window, "File", "Upload…");
  EXPECT_EQ(title, "Upload Photos");
  EXPECT_TRUE(pendingAtOpen);
  EXPECT_TRUE(bothSent);
  EXPECT_EQ(SKModal::Depth(), 0);
  for (const std::string& root : roots) EXPECT_EQ(FileCount(root), 2u) << root;
}

// File > Upload to PhotoShelter… filled as a user: the account, the key, the gallery
// and the address of the loopback stand-in of the service; both photos arrive byte
// for byte and the queue ends. Answers the boxes shown and the account's name.
std::string TemplateUploadWalkTest::WalkUploadToPhotoShelter(const std::string& tag, std::vector<std::string>& asked) {
  if (!OpenTwo(tag)) {
    ADD_FAILURE() << "camera test file " << sktest::LastMissingTestData();
    return "";
  }
  const std::string record = sktest::MakeTempDir(tag + "record") + "/requests.jsonl";
  const std::string store = sktest::MakeTempDir(tag + "store");
  ftptest::FixtureServerProcess service({"/usr/bin/python3", sktest::FixturePath("photoshelter/service.py"),
                                         "--record", record, "--store", store});
  EXPECT_TRUE(service.ok());
  if (!service.ok()) return "";
  RecordedBoxes boxes;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  std::string title;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    title = dialog.get_title();
    std::vector<Gtk::Entry*> all, edits;
    Collect(&dialog, all);
    // The other templates' pages are there too, hidden.
    std::copy_if(all.begin(), all.end(), std::back_inserter(edits), [](Gtk::Entry* e) { return e->get_mapped(); });
    if (edits.size() < 5) {
      SKModal::AbortInnermost();
      return;
    }
    // The template's fields in its order: e-mail, password, API key, gallery, address.
    const std::string values[] = {"me@example.com", "secret", "K3Y", "G0001",
                                  "http://127.0.0.1:" + std::to_string(service.port())};
    for (size_t i = 0; i < 5; ++i) edits[i]->set_text(values[i]);
    sktest::ClickButton(dialog, "Upload");
  });
  ChooseMenuItem(window, "File", "Upload to PhotoShelter…");
  sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
  asked = boxes.asked;
  EXPECT_EQ(title, "Upload Photos");
  EXPECT_EQ(SKModal::Depth(), 0);
  const char* const names[] = {"Canon_PowerShot_A85.jpg", "Casio_EX-Z3.jpg"};
  EXPECT_TRUE(sktest::WaitFor([&] { return fs::exists(store + "/G0001") && FileCount(store + "/G0001") == 2; }, 60));
  EXPECT_TRUE(sktest::WaitFor([&] { return !FileTransferQueue::AnyTransfersPending(); }, 60));
  const std::string requests = fs::exists(record) ? sktest::ReadFile(record) : "";
  for (const char* name : names) {
    EXPECT_EQ(sktest::ReadFile(store + "/G0001/" + name), sktest::ReadFile(folder + "/" + name)) << name;
    const std::string md5 = sktest::Run({"md5sum", folder + "/" + name}).out.substr(0, 32);
    EXPECT_NE(requests.find("\"md5\": \"" + md5 + "\""), std::string::npos) << name << ": " << requests;
  }
  EXPECT_NE(requests.find("/psapi/v3/mem/authenticate"), std::string::npos) << requests;
  return "me@example.com@http://127.0.0.1:" + std::to_string(service.port());
}

// The account's password goes to the keyring, where the keyring's own tool reads it;
// nothing is asked.
TEST_F(TemplateUploadWalkTest, UploadToPhotoShelterSendsTheSelectionToTheService) {
  for (const char* name : {"jpeg/exif/Canon_PowerShot_A85.jpg", "jpeg/exif/Casio_EX-Z3.jpg"})
    if (sktest::TestDataPath(name).empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  std::vector<std::string> asked;
  const std::string account = WalkUploadToPhotoShelter("tplps", asked);
  EXPECT_TRUE(asked.empty()) << asked.front();
  const sktest::RunResult stored =
      sktest::Run({"secret-tool", "lookup", "template", "PhotoShelter", "connection", account});
  EXPECT_EQ(stored.exitCode, 0) << stored.err;
  EXPECT_EQ(stored.out, "secret");
}

// A fresh desktop's keyring asks for a new keyring's password, and nobody answers:
// the upload goes all the same once the bound has passed (the prompt taken down),
// and one box says the password is kept until Skarda quits. The case's own guard
// ends a prompt that would hold the walk forever.
TEST_F(TemplateUploadWalkTest, UploadToPhotoShelterThroughAKeyringNobodyAnswersKeepsThePasswordForTheRun) {
  for (const char* name : {"jpeg/exif/Canon_PowerShot_A85.jpg", "jpeg/exif/Casio_EX-Z3.jpg"})
    if (sktest::TestDataPath(name).empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  keyring.reset();
  keyring.emplace(sktest::SecretService::Mode::kPrompting);
  ASSERT_TRUE(keyring->ok()) << keyring->error();
  const KeyringWaits waits{std::chrono::seconds(3)};
  sktest::SetProgramService(&ProgramServices::keyringWaits, &waits);
  std::vector<std::string> asked;
  std::string account;
  {
    sktest::PromptGuard guard(*keyring, std::chrono::seconds(30));
    account = WalkUploadToPhotoShelter("tplpsprompt", asked);
    guard.Stop();
    EXPECT_FALSE(guard.expired()) << "the upload waited on the keyring's prompt until the guard took it down";
    EXPECT_TRUE(guard.sawPrompt()) << "the keyring showed no prompt";
  }
  sktest::SetProgramService(&ProgramServices::keyringWaits, nullptr);
  EXPECT_EQ(asked, (std::vector<std::string>{DesktopKeyring::KeptUntilQuitText(DesktopKeyring::Answer::kNoAnswer)}));
  std::string kept;
  EXPECT_TRUE(DynDialogSecretLookup("PhotoShelter", account, kept));
  EXPECT_EQ(kept, "secret");
  EXPECT_NE(sktest::Run({"secret-tool", "lookup", "template", "PhotoShelter", "connection", account}).exitCode, 0);
}

// An FTP template upload to a slow server, stopped in its queue window: Cancel, and
// Yes to the question, end the queue while the first photo is on its way.
TEST_F(TemplateUploadWalkTest, CancelInTheQueueWindowStopsARunningUpload) {
  if (!ftptest::HavePyftpdlib()) SK_MISSING("python3-pyftpdlib");
  if (!OpenTwo("tplstop")) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  const std::string root = sktest::MakeTempDir("tplstoproot");
  ftptest::PyFtpServer server(root, {"--anonymous", "--read-limit", "100000"});
  ASSERT_TRUE(server.ok());
  // Start-up lets new queues open their windows.
  GetShellServices().CleanupLeftoverUploadFiles();
  size_t entries = 0;
  EXPECT_EQ(FTPAs(server.port(), entries), "Upload Photos");
  ASSERT_TRUE(sktest::PumpUntil([] { return !OpenFTPProgressWindows().empty(); }, 30));
  FTPProgressDialogController* queue = OpenFTPProgressWindows()[0];
  // Part of the first photo has reached the server.
  auto arrived = [&] {
    size_t bytes = 0;
    for (const auto& e : fs::directory_iterator(root)) bytes += e.is_regular_file() ? e.file_size() : 0;
    return bytes;
  };
  ASSERT_TRUE(sktest::PumpUntil([&] { return arrived() > 100000; }, 60)) << arrived();
  // The window asks first; Yes.
  std::vector<std::string> asked;
  sktest::WhenModal([&](Gtk::Window& box) {
    std::vector<Gtk::Label*> labels;
    Collect(&box, labels);
    for (Gtk::Label* text : labels)
      if (!text->get_text().empty()) asked.push_back(text->get_text());
    sktest::ClickButton(box, "Yes");
  });
  EXPECT_EQ(queue->GetCancelLabel(), "Cancel");
  sktest::ClickButton(*queue->GetWindow(), "Cancel");
  EXPECT_NE(std::find(asked.begin(), asked.end(), "This transmission is still in progress.  Abort?"), asked.end())
      << asked.size();
  // The queue ends; the window offers Close and says it was stopped.
  EXPECT_TRUE(sktest::PumpUntil([&] { return queue->GetCancelLabel() == "Close"; }, 60));
  EXPECT_FALSE(FileTransferQueue::AnyTransfersPending());
  std::vector<SKTaskInfo> tasks;
  SKTasks::GetTasks(&tasks);
  ASSERT_FALSE(tasks.empty());
  EXPECT_EQ(tasks[0].text, "Terminated.");
  EXPECT_EQ(tasks[0].statusColor, kSKTaskColorFailed);
  // The abort sends nothing more: the part already sent stays as the server took
  // it, and the second photo never goes.
  const std::string commands = server.commands();
  EXPECT_EQ(commands.find("DELE"), std::string::npos) << commands;
  EXPECT_EQ(commands.find("STOR"), commands.rfind("STOR")) << commands;
  ASSERT_TRUE(fs::exists(root + "/Canon_PowerShot_A85.jpg"));
  EXPECT_LT(fs::file_size(root + "/Canon_PowerShot_A85.jpg"), fs::file_size(folder + "/Canon_PowerShot_A85.jpg"));
  sktest::ClickButton(*queue->GetWindow(), "Close");
  sktest::PumpEvents(50);
  EXPECT_TRUE(OpenFTPProgressWindows().empty());
}

TEST_F(TemplateUploadWalkTest, PairedSheetsAskWhichFileGoesAndTheWindowMenuShowsAPutAwayQueue) {
  if (!OpenTwo("tplpairs")) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  GetShellServices().CleanupLeftoverUploadFiles();
  // A sheet that shows RAW+JPEG pairs as one photo: the dialog asks which file goes.
  doc->SetCombinesRawPlusJPEG(true);
  sktest::PumpEvents(200);
  std::vector<std::string> labels;
  auto noteLabels = [&] {
    std::vector<Gtk::Label*> found;
    Collect(SKModal::InnermostWindow(), found);
    for (Gtk::Label* label : found) labels.push_back(label->get_text());
  };
  size_t entries = 0;
  // Port 1 is closed: the queue keeps trying and its files stay waiting.
  EXPECT_EQ(FTPAs(1, entries, noteLabels), "Upload Photos");
  EXPECT_NE(std::find(labels.begin(), labels.end(), "RAW+JPEG pairs:"), labels.end());
  auto upload = LastUploadSettings::ForTemplate("FTP");
  ASSERT_NE(upload, nullptr);
  EXPECT_EQ(upload->settings.fetch("combined_raw_jpeg_upload_setting").getstr(), "RAW");
  ASSERT_TRUE(sktest::PumpUntil([] { return !OpenFTPProgressWindows().empty(); }, 30));
  FTPProgressDialogController* queue = OpenFTPProgressWindows()[0];
  Gtk::Window& queueWindow = *queue->GetWindow();
  ASSERT_TRUE(sktest::PumpUntil([&] { return queueWindow.get_visible(); }, 10));
  EXPECT_EQ(queue->GetCancelLabel(), "Cancel");

  // The close box puts the window away without asking and without stopping the queue.
  GdkEvent* close = gdk_event_new(GDK_DELETE);
  close->any.window = GDK_WINDOW(g_object_ref(queueWindow.get_window()->gobj()));
  close->any.send_event = TRUE;
  gtk_main_do_event(close);
  gdk_event_free(close);
  sktest::PumpEvents(100);
  EXPECT_FALSE(queueWindow.get_visible());
  EXPECT_TRUE(FileTransferQueue::AnyTransfersPending());
  ASSERT_EQ(OpenFTPProgressWindows().size(), 1u);

  // Window > Upload:… shows it again.
  const std::string title = queue->WindowTitle();
  EXPECT_EQ(title.rfind("Upload:", 0), 0u) << title;
  ChooseMenuItem(window, "Window", title);
  EXPECT_TRUE(sktest::PumpUntil([&] { return queueWindow.get_visible(); }, 10));

  // Unpaired, the dialog does not ask.
  doc->SetCombinesRawPlusJPEG(false);
  sktest::PumpEvents(200);
  labels.clear();
  sktest::WhenModal([&](Gtk::Window& dialog) {
    noteLabels();
    sktest::ClickButton(dialog, "Cancel");
  });
  ChooseMenuItem(window, "File", "FTP As…");
  EXPECT_FALSE(labels.empty());
  EXPECT_EQ(std::find(labels.begin(), labels.end(), "RAW+JPEG pairs:"), labels.end());
  GetShellServices().TerminateAllTransferQueues();
}

TEST_F(TemplateUploadWalkTest, ExportWebGalleryWritesTheBasicGallery) {
  if (!OpenTwo("tplgallery")) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  const std::string out = sktest::MakeTempDir("tplgalleryout") + "/web";
  std::string title;
  bool busy = false;
  uint32_t pause = 0;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    title = dialog.get_title();
    busy = AppUtils::IsBusy();
    pause = doc->SpotlightSearchPauseState();
    std::vector<Gtk::Entry*> edits;
    Collect(&dialog, edits);
    if (edits.empty()) {
      SKModal::AbortInnermost();
      return;
    }
    edits.back()->set_text(out);  // the folder field is the last one
    sktest::ClickButton(dialog, "Export");
  });
  ChooseMenuItem(window, "File", "Export Web Gallery…");
  EXPECT_EQ(title, "Export Web Gallery");
  EXPECT_EQ(SKModal::Depth(), 0);
  EXPECT_TRUE(busy);
  EXPECT_EQ(pause, 1u);
  EXPECT_FALSE(AppUtils::IsBusy());
  EXPECT_EQ(doc->SpotlightSearchPauseState(), 0u);
  EXPECT_TRUE(fs::exists(out + "/index.html"));
  for (const char* name : {"image0001.jpg", "image0002.jpg", "thumb0001.jpg", "photo0002.html"})
    EXPECT_TRUE(fs::exists(out + "/" + name)) << name;
}

// As a user does it, with the real keyboard and pointer: Ctrl+A selects two JPEGs
// and a raw the program cannot read, File > Export Web Gallery…, a folder typed,
// Export. The gallery holds the two JPEGs, whole, and the message at the end names
// the raw and why, as Save As names the photos it could not save.
TEST_F(TemplateUploadWalkTest, ExportWebGalleryLeavesOutAPhotoItCannotDrawAndNamesIt) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  sheet = OpenPhotoCopies({"Canon_PowerShot_A85.jpg", "testdata2/damaged/raf_header_only.raf", "Casio_EX-Z3.jpg"},
                          "tplgalskip", folder, doc, window);
  if (!sheet) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  RecordedBoxes boxes;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  sheet->Grid().SelectNone();
  ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);
  ASSERT_TRUE(sktest::WaitFor([&] { return window->is_active(); }, 10));
  sheet->SetFocus();
  sktest::PumpEvents();
  sktest::Xdotool({"key", "ctrl+a"});
  ASSERT_TRUE(sktest::WaitFor([&] { return sheet->Grid().CalcNumItemsSelected() == 3; }, 10));

  const std::string out = sktest::MakeTempDir("tplgalskipout") + "/web";
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    shown = true;
    EXPECT_EQ(dialog.get_title(), "Export Web Gallery");
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(dialog)});
    std::vector<Gtk::Entry*> edits;
    Collect(&dialog, edits);
    ASSERT_FALSE(edits.empty());
    Gtk::Entry* where = edits.back();  // the folder field is the last one
    sktest::ClickWidget(*where);
    sktest::Xdotool({"key", "ctrl+a"});
    ASSERT_TRUE(sktest::day::TypeText(out));
    ASSERT_TRUE(sktest::WaitFor([&] { return where->get_text() == out; }, 10)) << where->get_text();
    Gtk::Button* exportButton = sktest::FindButton(&dialog, "Export");
    ASSERT_NE(exportButton, nullptr);
    sktest::ClickWidget(*exportButton);
  });
  ASSERT_TRUE(sktest::day::ChooseFromMenuBar(*window, "File", "Export Web Gallery…"));
  EXPECT_TRUE(sktest::WaitFor([&] { return shown && SKModal::Depth() == 0; }, 60));
  ASSERT_TRUE(sktest::WaitFor([&] { return fs::exists(out + "/index.html"); }, 60)) << out;
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(out)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"image0001.jpg", "image0002.jpg", "index.html", "photo0001.html",
                                          "photo0002.html", "thumb0001.jpg", "thumb0002.jpg"}));
  const std::string index = sktest::ReadFile(out + "/index.html");
  EXPECT_NE(index.find("Canon_PowerShot_A85.jpg"), std::string::npos);
  EXPECT_NE(index.find("Casio_EX-Z3.jpg"), std::string::npos);
  EXPECT_EQ(index.find("raf_header_only"), std::string::npos);
  ASSERT_FALSE(boxes.asked.empty());
  EXPECT_EQ(boxes.asked.back(),
            "1 of 3 photos could not be put in the gallery:\nraf_header_only.raf: the program cannot read this file.");
}

// Answers every file chooser with the test's path.
struct ArchivePanels : DiskUtils::ChooserPanels {
  std::string path;
  bool ChooseDirectory(std::string&, const std::string&, const std::string&, bool) override { return false; }
  bool ChooseFile(std::string& out, const std::string&, const std::string&, const std::vector<std::string>*,
                  bool) override {
    out = path;
    return true;
  }
  bool ChooseFiles(std::vector<std::string>&, const std::string&, const std::string&,
                   const std::vector<std::string>*, bool) override {
    return false;
  }
  bool SaveFile(std::string& out, const std::string&, const std::string&, const std::string&,
                const std::vector<std::string>*) override {
    out = path;
    return true;
  }
};

std::string Eval(const std::string& code) {
  RubyContext context;
  context.EvalAsync(code);
  return context.WaitResult().getstr();
}

// In the category window: chooses only the rows that start with `prefix` and
// answers their titles; OK closes it.
std::vector<std::string> ChooseRows(Gtk::Window& window, const std::string& prefix) {
  std::vector<Gtk::TreeView*> lists;
  Collect(&window, lists);
  std::vector<std::string> chosen;
  if (lists.empty()) return chosen;
  Gtk::TreeView* list = lists.front();
  list->get_selection()->unselect_all();
  for (const Gtk::TreeRow& row : list->get_model()->children()) {
    Glib::ustring text;
    row.get_value(0, text);
    if (text.compare(0, prefix.size(), prefix) != 0) continue;
    chosen.push_back(text);
    list->get_selection()->select(row);
  }
  sktest::ClickButton(window, "OK");
  return chosen;
}

TEST_F(TemplateUploadWalkTest, PreferencesExportAndImportCarryTheTemplateAccountsWithoutPasswords) {
  for (const char* program : {"unzip", "xmllint"}) SK_SKIP_WITHOUT_PROGRAM(program);
  IPTCDialogsInstall();
  sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
  CIPTCStationeryLists::InitializeIPTCStationeryLists();
  RecordedBoxes boxes;
  ArchivePanels panels;
  sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  // The settings archive's modules, as the start-up hands them over (the fixture restores).
  sktest::SetProgramService(&ProgramServices::settingsTransfer, &SettingsTransferModules());
  DiskUtils::SetChooserPanels(&panels);
  ASSERT_NE(controller.NewDocumentFromPath(sktest::MakeTempDir("tplprefs"), nullptr), nullptr);
  ContactSheetWindow* browser = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(browser, nullptr);

  // What the upload dialog keeps for the FTP template: its settings, an account and
  // the account's password in the secret store.
  const std::string prefs = GetPreferencesFolder();
  const std::string lit = ruby_string_literal(prefs);
  Eval("SK::TemplateSettings.new(:upload, 'FTP', " + lit + ").save({'ftp_server' => 'example.net'}); "
       "SK::TemplateAccounts.new('FTP', " + lit + ").remember('me@example.net', "
       "{'ftp_server' => 'example.net', 'ftp_username' => 'me'}); nil");
  ASSERT_TRUE(DynDialogSecretStore("FTP", "me@example.net", "hunter2-secret"));
  EXPECT_EQ(sktest::Run({"secret-tool", "lookup", "template", "FTP", "connection", "me@example.net"}).out,
            "hunter2-secret");

  const std::string archive = sktest::MakeTempDir("tplprefsarchive") + "/a.skx";
  panels.path = archive;
  std::vector<std::string> exported;
  sktest::WhenModal([&](Gtk::Window& window) {
    sktest::WhenModal([&](Gtk::Window& exportWindow) { exported = ChooseRows(exportWindow, "Uploader Template:"); });
    sktest::ClickButton(window, "Export…");
  });
  ChooseMenuItem(browser, "Skarda", "Preferences…");
  EXPECT_EQ(exported, (std::vector<std::string>{"Uploader Template:FTP:Settings",
                                                "Uploader Template:FTP:Connection:me@example.net"}));
  EXPECT_EQ(SKModal::Depth(), 0);
  const sktest::RunResult xml = sktest::Run({"unzip", "-p", archive, "prefs.xml"});
  ASSERT_EQ(xml.exitCode, 0) << xml.err;
  EXPECT_NE(xml.out.find("UploaderConnection_0"), std::string::npos) << xml.out;
  const sktest::RunResult all = sktest::Run({"unzip", "-p", archive});
  EXPECT_EQ(all.out.find("hunter2"), std::string::npos);
  EXPECT_EQ(all.out.find("68756E74657232"), std::string::npos);  // nor in the hex of the account data

  // Gone locally, then imported (replace mode asks nothing).
  fs::remove_all(prefs + "upload-accounts");
  fs::remove_all(prefs + "upload-templates");
  std::vector<std::string> imported;
  sktest::WhenModal([&](Gtk::Window& window) {
    sktest::WhenModal([&](Gtk::Window& importWindow) {
      std::vector<Gtk::CheckButton*> checks;
      Collect(&importWindow, checks);
      for (Gtk::CheckButton* check : checks)
        if (check->get_name() == "DoMergeOnImport") check->set_active(false);
      imported = ChooseRows(importWindow, "Uploader Template:");
    });
    sktest::ClickButton(window, "Import…");
  });
  ChooseMenuItem(browser, "Skarda", "Preferences…");
  EXPECT_EQ(imported, exported);
  EXPECT_EQ(SKModal::Depth(), 0);
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_EQ(Eval("SK::TemplateAccounts.new('FTP', " + lit + ").all.inspect"),
            "{\"me@example.net\"=>{\"ftp_server\"=>\"example.net\", \"ftp_username\"=>\"me\"}}");
  EXPECT_EQ(Eval("SK::TemplateSettings.new(:upload, 'FTP', " + lit + ").load['ftp_server']"), "example.net");
  sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
  DiskUtils::SetChooserPanels(nullptr);
  CIPTCStationeryLists::SaveAndRelease();
}

}  // namespace
