// File > Live Ingest walked as a user does: from a browser window the menu opens
// the "Live Ingest" dialog; a watched folder is typed and added, two destinations
// and the "{seqn}" renaming are set, Start begins the task; photos dropped into
// the folder afterwards arrive in both destinations with the same numbers, until
// the task is stopped. With the real pointer and keys: the dialog's own sequence,
// a named folder, the watched folder's sub-folders, contact sheets and the log of
// each copy; a folder another ingest is busy with is refused.
#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Ingest/IngestDialog.h"
#include "Ingest/IngestFileCopy.h"
#include "Ingest/IngestTasks.h"
#include "Ingest/SilentIngestTasksUI.h"
#include "KIV/KIVMetadataLoad.h"
#include "Scripting/LiveIngest.h"
#include "Scripting/RubyBridge.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Scripting/LiveIngestDialog.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/MessageBoxTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ScriptedDialogTestSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/IPTCLoadSupport.h"

namespace {

namespace fs = std::filesystem;

// The interpreter starts once per process: it cannot be started again after it ended.
[[maybe_unused]] const testing::Environment* const kBridge =
    testing::AddGlobalTestEnvironment(new sktest::DialogBridgeEnvironment);

using QuietUI = SilentIngestTasksUI;

// Looks at one folder only, without going down, so a copy in a sub-folder counts only when that
// sub-folder is passed. A folder that does not exist yet gives an empty set, which lets a test
// poll a destination before the first copy has created it.
std::set<std::string> Files(const std::string& root) {
  std::set<std::string> out;
  if (!fs::exists(root)) return out;
  // Names that IsWorkFileName accepts are left out, so the counts the tests wait for are not
  // reached by such files.
  for (const auto& e : fs::directory_iterator(root))
    if (e.is_regular_file() && !IngestCopyServices::IsWorkFileName(e.path().filename().string()))
      out.insert(e.path().filename().string());
  return out;
}

// Walks depth first and takes a widget before its children, so `out` keeps the order of the
// containers' children; the Field indexes depend on that order. The dynamic_cast also takes
// derived types: a search for Gtk::Button finds check buttons as well. A null widget fails both
// casts and adds nothing.
template <typename T>
void Collect(Gtk::Widget* widget, std::vector<T*>& out) {
  if (auto* hit = dynamic_cast<T*>(widget)) out.push_back(hit);
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children()) Collect(child, out);
}

// The label must match in full, including the "…" or ":" at its end, and the first match in
// Collect's order wins. Callers have to expect nullptr for a label the window does not have.
template <typename T>
T* WithLabel(Gtk::Widget& root, const std::string& label) {
  std::vector<T*> all;
  Collect(&root, all);
  for (T* one : all)
    if (one->get_label() == label) return one;
  return nullptr;
}

// The dialog's fields in the order the user meets them.
enum Field { kWatched, kDestination, kSecondDestination, kFolderName, kRename, kFieldCount };

// Drives the Live Ingest dialog from a browser window and follows the tasks it starts. The tasks'
// UI and the message boxes are replaced by members of the fixture, so no box needs a user: `boxes`
// answers it and keeps its text in `asked`. The static helpers click and type with xdotool and
// wait for the effect in the widget. Their ASSERT_ checks leave the helper alone, not the test
// that called it, though the failure is recorded.
class LiveIngestWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    // Each case starts from a dialog that remembers nothing.
    fs::remove_all(GetPreferencesFolder() + "/liveingest");
    // The same folder is later read for liveingest.log, so it has to exist and be the disk cache
    // path before a task writes there.
    MakeFolderPath(GetDiskCacheFolder());
    SKLibUtils::SetDiskCachePath(GetDiskCacheFolder());
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    SetLoadIPTCForImageFunction(&sktest::LoadIPTCOfFile);
    CIngestDialog::Initialize();
    CIngestTasksDialog::SetUI(&ui);
    InstallScriptedDialogs();
    CSequence::InitGlobalSequence();
    // Number 1 with 3 digits and no prefix reads "001", the value the own-sequence test expects to
    // find unchanged at its end.
    CSequence::SetSequence(nullptr, "", 1, 3);
    LiveIngestDialog::Initialize();
    // From here on each message box goes to `boxes`, which answers 1 unless a test sets another
    // answer.
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  }
  void TearDown() override {
    // `boxes` and `ui` belong to the fixture and die with it, so the services that hold their
    // addresses are set back to null here and below. The copy threads are waited for before the
    // dialog and the tasks are taken down, and the base class goes last, as it was set up first.
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    LiveIngestCopyThread::WaitForAllThreads();
    LiveIngestDialog::Terminate();
    CIngestTasksDialog::DestroyTasksDialog();
    CIngestTasksDialog::SetUI(nullptr);
    ShellBrowserFixture::TearDown();
  }
  // Tries the ids 1000 to 1099 and returns the first that has a row. 0 is outside that range and
  // so can mean that no task was started; with several tasks the lowest id is returned.
  static uint32_t OnlyTask() {
    IngestTaskRow row;
    for (uint32_t id = 1000; id < 1100; ++id)
      if (CIngestTasksDialog::GetTaskRow(id, row)) return id;
    return 0;
  }
  // Clicks the middle of the widget with the real pointer, without a fixed pause
  // after each step: every caller waits for what the click does.
  static void Click(Gtk::Widget& widget) {
    int x = 0, y = 0;
    // The point is worked out from the widget's present allocation, so the widget must be on the
    // screen when this is called.
    ASSERT_TRUE(sktest::ScreenPointOf(widget, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y));
    // --sync returns once the pointer has moved; without it the click could land at the old place.
    sktest::Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}, 0);
    sktest::Xdotool({"click", "1"}, 0);
  }
  // Opens the menu bar's `menu` and clicks its item `title` with the real pointer.
  static void ClickMenuItem(ContactSheetWindow& window, const std::string& menu, const std::string& title) {
    Gtk::MenuBar* bar = sktest::FindMenuBar(&window);
    ASSERT_NE(bar, nullptr);
    Gtk::MenuItem* top = sktest::FindMenuItem(*bar, menu);
    ASSERT_TRUE(top && top->get_submenu()) << menu;
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(window)}, 100).exitCode, 0);
    Gtk::MenuItem* item = nullptr;
    // The menu is clicked open again when a loaded machine lost the click.
    bool ready = false;
    for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
      // Only a closed menu is clicked: a second click on an open one would close it again.
      if (!top->get_submenu()->get_mapped()) Click(*top);
      ready = sktest::WaitFor(
          [&] {
            // Looked up again at each poll. `item` keeps the last result for the click after the
            // loop, and the item must be mapped by then, because an item of a closed menu has no
            // place on the screen.
            item = sktest::FindMenuItem(*top->get_submenu(), title);
            return item && item->get_sensitive() && item->get_mapped();
          },
          10);
    }
    ASSERT_TRUE(ready) << menu << " > " << title;
    Click(*item);
  }
  // The dialog's text fields, or fewer when it has not all of them.
  static std::vector<Gtk::Entry*> Fields(Gtk::Window& dialog) {
    // The position in this list is the Field value, for example fields[kRename] is the fifth
    // entry. A new text field in the dialog shifts the ones after it, and the enum has to follow;
    // callers compare the size with kFieldCount before they index.
    std::vector<Gtk::Entry*> entries;
    Collect(&dialog, entries);
    return entries;
  }
  // Clicks into the field, clears it with the keys and types the text.
  static void TypeInto(Gtk::Entry& entry, const std::string& text) {
    Click(entry);
    // Keys go to whatever has the focus, so ctrl+a and BackSpace must not be sent before the click
    // has moved it here.
    ASSERT_TRUE(sktest::WaitFor([&] { return entry.has_focus(); }, 10));
    sktest::Xdotool({"key", "ctrl+a", "BackSpace"}, 0);
    // The keys travel through the X server and arrive later. Waiting for the empty field keeps the
    // old text from mixing with the new.
    ASSERT_TRUE(sktest::WaitFor([&] { return entry.get_text().empty(); }, 10)) << entry.get_text();
    // An empty text stops at the cleared field; the refusal cases use this to leave a field blank.
    if (!text.empty()) sktest::Xdotool({"type", "--delay", "10", text}, 0);
    ASSERT_TRUE(sktest::WaitFor([&] { return entry.get_text() == text; }, 10)) << entry.get_text();
  }
  static void ClickCheck(Gtk::Window& dialog, const std::string& label) {
    auto* check = WithLabel<Gtk::CheckButton>(dialog, label);
    ASSERT_NE(check, nullptr) << label;
    // The click toggles, it does not set: a box that is already on goes off and still passes. A
    // caller that needs it on has to know its state or look first.
    const bool was = check->get_active();
    Click(*check);
    ASSERT_TRUE(sktest::WaitFor([&] { return check->get_active() != was; }, 10)) << label;
  }
  static void ClickLabelled(Gtk::Window& dialog, const std::string& label) {
    auto* button = WithLabel<Gtk::Button>(dialog, label);
    ASSERT_NE(button, nullptr) << label;
    // A click on an insensitive button does nothing, and the test would fail only later, at a wait
    // that says less.
    ASSERT_TRUE(button->get_sensitive()) << label;
    Click(*button);
  }
  // The text of the dialog's first label that starts with `start`, "" when none.
  static std::string LabelStarting(Gtk::Window& dialog, const std::string& start) {
    std::vector<Gtk::Label*> labels;
    Collect(&dialog, labels);
    // rfind with position 0 can match only at the start, so this is a prefix test. The whole text
    // comes back, prefix included, as in "Sequence: 001".
    for (Gtk::Label* label : labels)
      if (label->get_text().rfind(start, 0) == 0) return label->get_text();
    return "";
  }
  QuietUI ui;
  sktest::AnsweringBoxes boxes{1};
};

// Sets the widgets and activates the menu item from code instead of using the pointer, so this
// case runs without xdotool.
TEST_F(LiveIngestWalkTest, StartCopiesArrivingPhotosToBothDestinations) {
  const std::string root = sktest::MakeTempDir("live");
  const std::string sheetFolder = root + "/sheet", watched = root + "/card", a = root + "/a", b = root + "/b";
  for (const std::string& folder : {sheetFolder, watched, a, b}) fs::create_directories(folder);
  const std::string jpeg = sktest::ReadFile(sktest::FixturePath("jpeg/small.jpg"));
  // An empty or cut-off fixture would otherwise be copied as if it were a photo.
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
  // The menu was opened only to find the item. It is closed again before the dialog comes up, and
  // the item is activated from code further down.
  bar->cancel();

  std::string title, listed;
  size_t entryCount = 0;
  // Registered before the item is activated, because activate() returns only when the dialog has
  // ended. The lambda fills the locals above by reference, and the checks after activate() read
  // them.
  sktest::WhenModal([&](Gtk::Window& dialog) {
    title = dialog.get_title();
    std::vector<Gtk::Entry*> entries;
    Collect(&dialog, entries);
    entryCount = entries.size();
    if (entries.size() < kFieldCount) {
      // Ends the dialog rather than indexing past the end of `entries`; the check of entryCount
      // after the dialog then reports the failure.
      SKModal::AbortInnermost();
      return;
    }
    // Watched folder, destination, second destination, renaming.
    entries[kWatched]->set_text(watched);
    sktest::ClickButton(dialog, "Add");
    sktest::PumpEvents(50);
    // The labels' texts are gathered only for the failure message, to show what the dialog listed
    // after Add.
    std::vector<Gtk::Label*> labels;
    Collect(&dialog, labels);
    for (Gtk::Label* label : labels) listed += label->get_text() + "|";
    entries[kDestination]->set_text(a);
    entries[kSecondDestination]->set_text(b);
    std::vector<Gtk::CheckButton*> checks;
    Collect(&dialog, checks);
    for (Gtk::CheckButton* check : checks)
      if (check->get_label() == "Rename files:") check->set_active(true);
    entries[kRename]->set_text("{seqn}");
    sktest::ClickButton(dialog, "Start");
  });
  item->activate();
  EXPECT_EQ(title, "Live Ingest");
  ASSERT_GE(entryCount, size_t{kFieldCount});
  EXPECT_EQ(SKModal::Depth(), 0);
  const uint32_t task = OnlyTask();
  ASSERT_NE(task, 0u) << "no task started; the dialog listed: " << listed;

  // The photos are written once the task runs, one at a time with the events pumped in between, so
  // they arrive as new files and not as one batch.
  for (int i = 1; i <= 3; ++i) {
    sktest::WriteFile(watched + "/p" + std::to_string(i) + ".jpg", jpeg);
    sktest::PumpEvents(400);
  }
  const bool copied = sktest::PumpUntil(
      [&] {
        // The poll also moves the tasks on: each round calls TimerStep before it counts the files.
        CIngestTasksDialog::TimerStep();
        return Files(a).size() == 3 && Files(b).size() == 3;
      },
      60);
  EXPECT_TRUE(copied) << CIngestTasksDialog::GetTaskMessages(task);
  // Equal sets of names mean that each photo got the same number in both destinations; counting
  // alone would not show it.
  EXPECT_EQ(Files(a), Files(b));
  // Needed before the next line, which dereferences begin(). The set is sorted, so begin() is the
  // lowest name, the one numbered 001.
  ASSERT_FALSE(Files(a).empty());
  EXPECT_EQ(Files(a).begin()->rfind("001.", 0), 0u) << *Files(a).begin();
  // The sources stay.
  EXPECT_EQ(Files(watched).size(), 3u);

  // Cancelling does not finish the task at once, so it is stepped until it reports done. Only then
  // is the error count final, and a cancelled task is expected to have none.
  CIngestTasksDialog::CancelTask(task);
  EXPECT_TRUE(sktest::PumpUntil(
      [&] {
        CIngestTasksDialog::TimerStep();
        return CIngestTasksDialog::IsTaskDone(task);
      },
      60));
  EXPECT_EQ(CIngestTasksDialog::GetTaskErrorCount(task), 0) << CIngestTasksDialog::GetTaskMessages(task);
}

// The dialog numbers with its own sequence, set in the Set Sequence dialog it
// opens; the copies go into the named folder and keep the watched folder's
// sub-folders; their folders are handed on to open as contact sheets and each copy
// is written into liveingest.log. The program's global sequence stays as it was.
TEST_F(LiveIngestWalkTest, OwnSequenceNamedFolderSubfoldersSheetsAndLogReachTheCopies) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const std::string root = sktest::MakeTempDir("live walk");
  const std::string sheetFolder = root + "/sheet", watched = root + "/card", a = root + "/dest";
  for (const std::string& folder : {sheetFolder, watched, a}) fs::create_directories(folder);
  const std::string jpeg = sktest::ReadFile(sktest::FixturePath("jpeg/small.jpg"));
  ASSERT_NE(controller.NewDocumentFromPath(sheetFolder, nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);

  std::string sequenceBefore, sequenceAfter, preview, title;
  // Each flag starts as the opposite of what is expected, so the checks fail if the dialog's
  // handler never ran.
  bool sequenceButtonBefore = true, sequenceButtonAfter = false, closed = false;
  sktest::WhenModal([&](Gtk::Window& dialog) {
    title = dialog.get_title();
    std::vector<Gtk::Entry*> fields = Fields(dialog);
    if (fields.size() < kFieldCount) {
      ADD_FAILURE() << "the dialog has " << fields.size() << " fields";
      SKModal::AbortInnermost();
      return;
    }
    ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(dialog)}, 100).exitCode, 0);
    TypeInto(*fields[kWatched], watched);
    ClickLabelled(dialog, "Add");
    // Add empties the field when it has taken the folder, so this wait shows that the click
    // worked.
    ASSERT_TRUE(sktest::WaitFor([&] { return fields[kWatched]->get_text().empty(); }, 10));
    TypeInto(*fields[kDestination], a);
    ClickCheck(dialog, "Into a folder named:");
    TypeInto(*fields[kFolderName], "shoot");
    // The result of the wait is not checked here. The label is read afterwards and compared at the
    // end of the test, so a failure shows the text that really stood there.
    sktest::WaitFor([&] { return LabelStarting(dialog, "Copies go into: ") == "Copies go into: " + a + "/shoot"; },
                    10);
    preview = LabelStarting(dialog, "Copies go into: ");
    ClickCheck(dialog, "Keep the sub-folders of the watched folders");
    ClickCheck(dialog, "Open the folders of the copies as contact sheets");
    ClickCheck(dialog, "Write each copy into the log liveingest.log");
    // Read while renaming is still off: the button is expected to be usable only once a name with
    // {seqn} is set.
    sequenceButtonBefore = WithLabel<Gtk::Button>(dialog, "Set Sequence…")->get_sensitive();
    ClickCheck(dialog, "Rename files:");
    TypeInto(*fields[kRename], "live-{seqn}");
    sktest::WaitFor([&] { return WithLabel<Gtk::Button>(dialog, "Set Sequence…")->get_sensitive(); }, 10);
    sequenceButtonAfter = WithLabel<Gtk::Button>(dialog, "Set Sequence…")->get_sensitive();
    sequenceBefore = LabelStarting(dialog, "Sequence: ");
    // Registered before the button is clicked, as the Set Sequence dialog opens on top of this one
    // and its handler must be waiting already.
    sktest::WhenModal(
        [&](Gtk::Window& sequence) {
          ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(sequence)}, 100).exitCode, 0);
          sktest::Xdotool({"key", "ctrl+a", "BackSpace"});
          sktest::Xdotool({"type", "--delay", "10", "A050"}, 300);
          ClickLabelled(sequence, "OK");
        },
        60000, 2);
    // The second dialog is worked while this handler waits below; the label changes to A050 once
    // its OK has been taken.
    ClickLabelled(dialog, "Set Sequence…");
    sktest::WaitFor([&] { return LabelStarting(dialog, "Sequence: ") == "Sequence: A050"; }, 30);
    sequenceAfter = LabelStarting(dialog, "Sequence: ");
    ClickLabelled(dialog, "Start");
    closed = sktest::WaitFor([&] { return !dialog.get_visible(); }, 30);
  });
  ClickMenuItem(*window, "File", "Live Ingest…");
  ASSERT_TRUE(sktest::WaitFor([&] { return SKModal::Depth() == 0; }, 120));
  EXPECT_EQ(title, "Live Ingest");
  EXPECT_EQ(preview, "Copies go into: " + a + "/shoot");
  EXPECT_FALSE(sequenceButtonBefore) << "nothing numbers yet";
  EXPECT_TRUE(sequenceButtonAfter);
  EXPECT_EQ(sequenceBefore, "Sequence: 001");
  EXPECT_EQ(sequenceAfter, "Sequence: A050");
  EXPECT_TRUE(closed);
  EXPECT_EQ(boxes.asked, std::vector<std::string>{});
  const uint32_t task = OnlyTask();
  ASSERT_NE(task, 0u);

  // Made after the task has started, so the task has to notice sub-folders that appear later, not
  // just those present at Start.
  fs::create_directories(watched + "/DCIM/100CANON");
  for (int i = 1; i <= 2; ++i) {
    sktest::WriteFile(watched + "/DCIM/100CANON/p" + std::to_string(i) + ".jpg", jpeg);
    // The second photo arrives after the first has gone, so the numbers follow the order.
    const std::string into = a + "/shoot/DCIM/100CANON";
    ASSERT_TRUE(sktest::WaitFor(
        [&] {
          CIngestTasksDialog::TimerStep();
          return Files(into).size() == static_cast<size_t>(i);
        },
        60))
        << CIngestTasksDialog::GetTaskMessages(task);
  }
  const std::string into = a + "/shoot/DCIM/100CANON";
  // The sequence set as A050 gives the prefix A, the number 50 and three digits: p1.jpg becomes
  // live-A050.JPG and p2.jpg becomes live-A051.JPG. The extension is expected in capitals although
  // the sources have it in small letters.
  EXPECT_EQ(Files(into), (std::set<std::string>{"live-A050.JPG", "live-A051.JPG"}));
  EXPECT_EQ(sktest::ReadFile(into + "/live-A050.JPG"), jpeg);
  const std::string log = sktest::ReadFile(GetDiskCacheFolder() + "/liveingest.log");
  EXPECT_NE(log.find("LIVEINGEST: OK, Copied '" + into + "/live-A050.JPG'"), std::string::npos) << log;
  EXPECT_NE(log.find("LIVEINGEST: OK, Copied '" + into + "/live-A051.JPG'"), std::string::npos) << log;
  bool opened = false;
  // A prefix test, so the folder counts with or without a slash at its end.
  for (const std::string& folder : CIngestTasksDialog::GetOpenedFolders(task))
    opened = opened || folder.rfind(into, 0) == 0;
  EXPECT_TRUE(opened) << "the copies' folder is not handed on to open";
  // The dialog's sequence is its own: kept for the next time, the global one untouched.
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "001");
  // SetUp removes this folder, so the file comes from this run. It still holds the 50 typed in the
  // dialog, although 50 and 51 have been used by now.
  const std::string kept = sktest::ReadFile(GetPreferencesFolder() + "/liveingest/sequence.yml");
  EXPECT_NE(kept.find("number: 50"), std::string::npos) << kept;
  EXPECT_NE(kept.find("prefix: A"), std::string::npos) << kept;

  CIngestTasksDialog::CancelTask(task);
  EXPECT_TRUE(sktest::WaitFor(
      [&] {
        CIngestTasksDialog::TimerStep();
        return CIngestTasksDialog::IsTaskDone(task);
      },
      60));
  EXPECT_EQ(CIngestTasksDialog::GetTaskErrorCount(task), 0) << CIngestTasksDialog::GetTaskMessages(task);
}

// A watched folder that another ingest is copying from is refused in words that
// name it, and no task starts; a destination inside the watched folder too.
TEST_F(LiveIngestWalkTest, StartRefusesABusyFolderAndADestinationInsideTheWatchedFolder) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const std::string root = sktest::MakeTempDir("live refuse");
  const std::string sheetFolder = root + "/sheet", watched = root + "/card", a = root + "/dest";
  for (const std::string& folder : {sheetFolder, watched, a}) fs::create_directories(folder);
  ASSERT_NE(controller.NewDocumentFromPath(sheetFolder, nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  // `words` is the start of the expected message, not all of it. No case clicks Add: a folder that
  // is merely typed counts as watched at Start, which is why {watched, ""} gets as far as the
  // missing destination. The folder "/gone" is never created.
  const struct {
    std::string watched, destination;
    bool busy;
    std::string words;
  } cases[] = {
      {watched, a, true, "The folder " + watched + " is being ingested already."},
      {watched, watched + "/copies", false,
       "The destination " + watched + "/copies lies inside the watched folder " + watched + ":"},
      {"", a, false, "Add at least one folder to watch."},
      {watched, "", false, "Choose a destination folder."},
      {root + "/gone", a, false, "The watched folder " + root + "/gone does not exist."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    // The path is marked busy before the dialog opens and freed after it has closed, because the
    // next case watches the same folder and must be refused for its destination instead.
    if (c.busy) CIngestDialog::AddBusyPaths({watched});
    // `asked` grows with each box, so it is emptied for the count of exactly one below.
    boxes.asked.clear();
    bool stillOpen = false;
    sktest::WhenModal([&](Gtk::Window& dialog) {
      std::vector<Gtk::Entry*> fields = Fields(dialog);
      ASSERT_GE(fields.size(), size_t{kFieldCount});
      ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(dialog)}, 100).exitCode, 0);
      TypeInto(*fields[kWatched], c.watched);
      TypeInto(*fields[kDestination], c.destination);
      ClickLabelled(dialog, "Start");
      sktest::WaitFor([&] { return !boxes.asked.empty(); }, 30);
      // Read before Cancel is clicked, since that closes the dialog whatever the refusal did.
      stillOpen = dialog.get_visible();
      ClickLabelled(dialog, "Cancel");
    });
    ClickMenuItem(*window, "File", "Live Ingest…");
    ASSERT_TRUE(sktest::WaitFor([&] { return SKModal::Depth() == 0; }, 60));
    if (c.busy) CIngestDialog::RemoveBusyPaths({watched});
    // One box for each Start: the dialog stops at the first reason and does not go on to list
    // others.
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].rfind(c.words, 0), 0u) << boxes.asked[0];
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(OnlyTask(), 0u);
  }
}

// A second task numbering with {seqn} while one runs is asked about first: Cancel
// leaves the dialog open and starts nothing, OK starts it.
TEST_F(LiveIngestWalkTest, ASecondTaskNumberingWithTheSequenceIsAskedAboutFirst) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const std::string root = sktest::MakeTempDir("live twice");
  const std::string sheetFolder = root + "/sheet";
  for (const std::string& folder : {sheetFolder, root + "/card1", root + "/card2", root + "/dest1", root + "/dest2"})
    fs::create_directories(folder);
  ASSERT_NE(controller.NewDocumentFromPath(sheetFolder, nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  // Like OnlyTask, but it returns each id found, in rising order, so the steps can compare counts.
  auto tasks = [] {
    std::vector<uint32_t> ids;
    IngestTaskRow row;
    for (uint32_t id = 1000; id < 1100; ++id)
      if (CIngestTasksDialog::GetTaskRow(id, row)) ids.push_back(id);
    return ids;
  };
  const std::string question = "Another live ingest is already numbering its copies with {seqn}.";
  // Answer 1 is OK and 2 is Cancel. The count of tasks goes from 0 to 1 with card 1, stays 1 when
  // the question is cancelled, and becomes 2 when card 2 is tried again and the question is
  // accepted.
  const struct {
    int card;
    int answer;  // of the question; 0: none asked
    bool starts;
  } steps[] = {{1, 0, true}, {2, 2, false}, {2, 1, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE("card " + std::to_string(step.card) + ", answer " + std::to_string(step.answer));
    const std::string card = root + "/card" + std::to_string(step.card);
    boxes.asked.clear();
    boxes.answer = step.answer;
    // Counted anew for each step, as the tasks of earlier steps go on running; that is also what
    // makes the question come up.
    const size_t before = tasks().size();
    bool stillOpen = false;
    sktest::WhenModal([&](Gtk::Window& dialog) {
      std::vector<Gtk::Entry*> fields = Fields(dialog);
      ASSERT_GE(fields.size(), size_t{kFieldCount});
      ASSERT_EQ(sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(dialog)}, 100).exitCode, 0);
      // The dialog remembers the folders watched before: each taken off the list
      // with the pointer (row, Remove).
      std::vector<Gtk::TreeView*> lists;
      Collect(&dialog, lists);
      ASSERT_EQ(lists.size(), 1u);
      // A list without a model counts as empty.
      auto rows = [&] { return lists[0]->get_model() ? lists[0]->get_model()->children().size() : 0u; };
      // The top row is removed each time. The wait for left - 1 rows keeps the next click from
      // hitting a row that is about to go.
      for (size_t left = rows(); left > 0; --left) {
        ASSERT_TRUE(sktest::ClickTreeRow(*lists[0], 0, 1));
        ClickLabelled(dialog, "Remove");
        ASSERT_TRUE(sktest::WaitFor([&] { return rows() == left - 1; }, 10));
      }
      TypeInto(*fields[kWatched], card);
      TypeInto(*fields[kDestination], root + "/dest" + std::to_string(step.card));
      // The tick may be remembered from the step before, and ClickCheck toggles, so it is clicked
      // only when it is off.
      if (auto* rename = WithLabel<Gtk::CheckButton>(dialog, "Rename files:"); rename && !rename->get_active())
        ClickCheck(dialog, "Rename files:");
      TypeInto(*fields[kRename], "{seqn}");
      ClickLabelled(dialog, "Start");
      // Started: the dialog closes; cancelled: the question was asked, and it stays.
      sktest::WaitFor([&] { return step.starts ? !dialog.get_visible() : !boxes.asked.empty(); }, 30);
      // Gives a dialog that is closing after the question the time to do so, so stillOpen does not
      // report it as open too early.
      sktest::PumpEvents(50);
      stillOpen = dialog.get_visible();
      // After a successful Start there is nothing left to cancel; otherwise the dialog has to be
      // closed, or the wait for depth 0 would fail.
      if (stillOpen) ClickLabelled(dialog, "Cancel");
    });
    ClickMenuItem(*window, "File", "Live Ingest…");
    ASSERT_TRUE(sktest::WaitFor([&] { return SKModal::Depth() == 0; }, 60));
    if (step.answer == 0) {
      EXPECT_EQ(boxes.asked, std::vector<std::string>{});
    } else {
      ASSERT_EQ(boxes.asked.size(), 1u);
      EXPECT_EQ(boxes.asked[0].rfind(question, 0), 0u) << boxes.asked[0];
    }
    EXPECT_EQ(stillOpen, !step.starts);
    EXPECT_EQ(tasks().size(), before + (step.starts ? 1 : 0));
  }
  // Both running tasks are stopped and stepped until done, before TearDown waits for the copy
  // threads.
  for (uint32_t id : tasks()) CIngestTasksDialog::CancelTask(id);
  EXPECT_TRUE(sktest::PumpUntil(
      [&] {
        CIngestTasksDialog::TimerStep();
        for (uint32_t id : tasks())
          if (!CIngestTasksDialog::IsTaskDone(id)) return false;
        return true;
      },
      60));
}

}  // namespace
