// The application's small dialogs as a user reaches them: the crash reporter at
// start-up, the cache question at quit, Custom… in the sort pop-up, and the Skarda
// menu's Editors for File Types… and Check for Updates….
// GIO keeps the MIME tables it reads for the application chooser until exit; when a
// case adds applications after an earlier one had the tables read (the icon loader
// guesses content types), GIO reads them again and drops the old ones unfreed.
#define SK_TEST_LSAN_SUPPRESSIONS \
  "leak:g_content_type_from_mime_type\nleak:g_app_info_get_all_for_type\nleak:g_content_type_guess\n"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "AppDialogs/ApplicationMapping.h"
#include "AppDialogs/CrashReporterCore.h"
#include "AppDialogs/CustomSorts.h"
#include "AppDialogs/UpdateCheck.h"
#include "Foundation/AppFolders.h"
#include "Scripting/RubyBridge.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SnapshotNameDialog.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Source_GTK/Shell/CustomSortDialog.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "tests/AppDialogs/LocalHTTPServer.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/SnapshotTestSupport.h"

namespace fs = std::filesystem;

namespace {

// These cases open a dialog through the menu, pop-up or service call that leads to it, and work
// its widgets from a hook given to WhenModal. The opening call runs the dialog's own loop and
// returns only once it is closed, so each hook is set up beforehand and the results are checked
// afterwards. Dialogs opened from within a dialog get a nested hook, again set before the click.
// This helper searches depth first, the root included, and returns the first widget of the type
// that satisfies the match, or null.
template <typename T>
T* FindWidget(Gtk::Widget* root, const std::function<bool(T&)>& match = [](T&) { return true; }) {
  if (auto* widget = dynamic_cast<T*>(root))
    if (match(*widget)) return widget;
  if (auto* container = dynamic_cast<Gtk::Container*>(root))
    for (Gtk::Widget* child : container->get_children())
      if (T* found = FindWidget<T>(child, match)) return found;
  return nullptr;
}

Gtk::CheckButton* CheckNamed(Gtk::Window& window, const std::string& label) {
  return FindWidget<Gtk::CheckButton>(&window, [&](Gtk::CheckButton& b) { return b.get_label() == label; });
}

std::pair<int, int> PositionOf(Gtk::Window& window) {
  int x = 0, y = 0;
  window.get_position(x, y);
  return {x, y};
}

// Picks the application of that desktop id in the toolkit's application chooser once
// it shows (it runs a loop of its own, not one of our modal sessions).
void WhenAppChooserShowsPick(const std::string& desktopId) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The timer outlives this function, so the lambda holds copies of the id and deadline. It polls
  // every 20 ms; returning true keeps it going and false ends it.
  Glib::signal_timeout().connect(
      [=] {
        for (Gtk::Window* window : sktest::VisibleWindows()) {
          if (!GTK_IS_APP_CHOOSER_DIALOG(window->gobj())) continue;
          Gtk::TreeView* list = FindWidget<Gtk::TreeView>(window);
          GtkTreeModel* model = list ? gtk_tree_view_get_model(list->gobj()) : nullptr;
          GtkTreeIter row;
          // Other lists hold other things in their first column, so the type is checked before a
          // value is read as an application.
          const bool listed = model && gtk_tree_model_get_column_type(model, 0) == G_TYPE_APP_INFO;
          for (bool valid = listed && gtk_tree_model_get_iter_first(model, &row); valid;
               valid = gtk_tree_model_iter_next(model, &row)) {
            GAppInfo* info = nullptr;
            gtk_tree_model_get(model, &row, 0, &info, -1);
            // The id string belongs to the application object, so it is compared before the
            // reference is dropped. The model hands out a reference of its own, which must be
            // released for every row, matching or not.
            const bool match = info && desktopId == g_app_info_get_id(info);
            if (info) g_object_unref(info);
            if (!match) continue;
            // The row is selected first because the OK response makes the chooser take whatever is
            // selected at that moment.
            gtk_tree_selection_select_iter(gtk_tree_view_get_selection(list->gobj()), &row);
            gtk_dialog_response(GTK_DIALOG(window->gobj()), GTK_RESPONSE_OK);
            return false;
          }
          // The list may still be filling, so a missing row is an error only after the deadline.
          // Cancelling then closes the chooser, without which its loop would never return to the
          // test.
          if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << desktopId << " is not offered";
            gtk_dialog_response(GTK_DIALOG(window->gobj()), GTK_RESPONSE_CANCEL);
            return false;
          }
        }
        if (std::chrono::steady_clock::now() > deadline) {
          ADD_FAILURE() << "no application chooser showed up";
          return false;
        }
        return true;
      },
      20);
}

}  // namespace

class SmallDialogsWalkTest : public sktest::ShellBrowserFixture {
 protected:
  // Gives null when the window, the menu bar, the menu or the item is missing, so a caller has to
  // check the result before activating it.
  Gtk::MenuItem* SkardaItem(const std::string& title) {
    ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
    if (!window) return nullptr;
    Gtk::MenuBar* bar = sktest::FindMenuBar(window);
    Gtk::MenuItem* skarda = bar ? sktest::FindMenuItem(*bar, "Skarda") : nullptr;
    return skarda && skarda->get_submenu() ? sktest::FindMenuItem(*skarda->get_submenu(), title) : nullptr;
  }
};

TEST_F(SmallDialogsWalkTest, StartUpOffersANewCrashLogAndSendsIt) {
  if (!sktest::HaveProgram("python3")) SK_MISSING("python3");
  sktest::LocalHTTPServer server(200, "ok");
  ASSERT_GT(server.Port(), 0);
  CPreferences::GetPreferences()->SetString("CrashReportServerAddress", server.URL());
  fs::create_directories(CrashReporter::CrashLogFolder());
  sktest::WriteFile(CrashReporter::CrashLogFolder() + "/Skarda_2099-01-01-000000.crash", "signal 11\n");
  // A line of 80 asterisks precedes each run in the log. With two runs in the file, only the text
  // after the last banner, "last run", should go into the report.
  const std::string banner(80, '*');
  SKLibUtils::SetDiskCachePath(sktest::MakeTempDir("diskcache"));
  sktest::WriteFile(SKLibUtils::GetDiskCachePath() + "/SK.log", banner + "\nold run\n" + banner + "\nlast run\n");
  std::string shown;
  // The hook is in place before CheckForRecentCrash, which blocks in the reporter's loop until
  // Send closes it.
  sktest::WhenModal([&](Gtk::Window& window) {
    EXPECT_TRUE(sktest::MoveWindowTo(window, 120, 70));
    Gtk::Entry* email = FindWidget<Gtk::Entry>(&window);
    ASSERT_NE(email, nullptr);
    email->set_text("a@example.org");
    if (auto* description = FindWidget<Gtk::TextView>(&window)) description->get_buffer()->set_text("it quit");
    // The click on "Show What Is Sent…" blocks until the sheet is closed, so the hook that reads
    // and closes it comes first.
    sktest::WhenModal(
        [&](Gtk::Window& sheet) {
          if (auto* view = FindWidget<Gtk::TextView>(&sheet)) shown = view->get_buffer()->get_text();
          sktest::ClickButton(sheet, "Close");
        },
        30000, 2);
    sktest::ClickButton(window, "Show What Is Sent…");
    sktest::ClickButton(window, "Send");
  });
  GetShellServices().CheckForRecentCrash();  // the start-up step
  EXPECT_EQ(SKModal::Depth(), 0);
  // Each name is expected on a line of its own with the value below. The build is checked by its
  // first word only, since its number changes.
  for (const char* field : {"crashLog:\nsignal 11", "crashExcerptOfSKLog:\nlast run", "crashDescription:\nit quit",
                            "emailAddress:\na@example.org", "buildVersion:\nbuild "})
    EXPECT_NE(shown.find(field), std::string::npos) << field << " in\n" << shown;
  // The sheet showed what would be sent; these queries check what the server really received.
  EXPECT_EQ(server.Query("r['fields']['crashExcerptOfSKLog']"), "last run\n");
  EXPECT_EQ(server.Query("r['fields']['emailAddress']"), "a@example.org");
  EXPECT_EQ(CrashReporter::StoredEmailAddress(), "a@example.org");
  // The saved frame starts with the position. What follows it is left out of the comparison, as
  // the size depends on fonts and theme.
  EXPECT_EQ(sktest::SavedWindowFrame("BuiltInCrashReporter").rfind("120 70 ", 0), 0u);
  // The next start offers the same log no more.
  EXPECT_EQ(CrashReporter::CheckForRecentCrash(), "");
}

TEST_F(SmallDialogsWalkTest, QuitAfterACacheChangeDeletesTheOldCacheAndMovesIngest) {
  const std::string root = sktest::MakeTempDir("caches");
  fs::create_directories(root + "/old/cache");
  fs::create_directories(root + "/old/ingest");
  sktest::WriteFile(root + "/old/cache/a", "thumb");
  sktest::WriteFile(root + "/old/ingest/b", "record");
  // The new folder is already the current one when the dialog runs; the old one reaches it only as
  // the argument.
  SKLibUtils::SetDiskCachePath(root + "/new");
  sktest::WhenModal([&](Gtk::Window& window) {
    Gtk::RadioButton* drop = FindWidget<Gtk::RadioButton>(
        &window, [](Gtk::RadioButton& r) { return r.get_label() == "Delete the old cache"; });
    ASSERT_NE(drop, nullptr);
    drop->set_active(true);
    sktest::ClickButton(window, "OK");
  });
  GetShellServices().RunDiskCacheChangedDialog(root + "/old/");  // as the quit does
  // The two old folders fare differently: the cache is deleted as chosen, while the ingest records
  // move to the new place.
  EXPECT_FALSE(fs::exists(root + "/old/cache"));
  EXPECT_EQ(sktest::ReadFile(root + "/new/ingest/b"), "record");
  // Cancel puts the old folder back.
  SKLibUtils::SetDiskCachePath(root + "/other");
  sktest::WhenModal([&](Gtk::Window& window) { sktest::ClickButton(window, "Cancel"); });
  // The path restored is the argument itself, so the trailing slash is expected in the comparison
  // too.
  GetShellServices().RunDiskCacheChangedDialog(root + "/old/");
  EXPECT_EQ(SKLibUtils::GetDiskCachePath(), root + "/old/");
}

TEST_F(SmallDialogsWalkTest, CustomInTheSortPopupEditsAndAppliesACustomSort) {
  // A snapshot an earlier run of this case saved would make the save ask to replace it.
  fs::remove(GetPreferencesFolder() + "CustomSortSettings/iso.snap");
  // The sort pop-up belongs to a browser window, so a folder has to be open first.
  ASSERT_NE(controller.NewDocumentFromPath(sktest::MakeTempDir("photos"), nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_TRUE(window && window->sortPopup());
  sktest::WhenModal([&](Gtk::Window& dialog) {
    auto named = [&](const char* name) {
      return FindWidget<Gtk::Widget>(&dialog, [&](Gtk::Widget& w) { return w.get_name() == name; });
    };
    auto* position = dynamic_cast<Gtk::ComboBoxText*>(named("positionCombo"));
    // A cast gives null both for a widget that is missing and for one of another type, so the
    // single check below covers both.
    std::vector<Gtk::Entry*> entries = {dynamic_cast<Gtk::Entry*>(named("sortName")),
                                        dynamic_cast<Gtk::Entry*>(named("primarySort")),
                                        dynamic_cast<Gtk::Entry*>(named("secondarySort"))};
    ASSERT_TRUE(position && entries[0] && entries[1] && entries[2]);
    std::vector<Gtk::ComboBoxText*> combos = {position};
    // Rows count from 0 while their labels count from 1: row 2 reads "3: …" and row 4 reads "5:
    // …".
    combos[0]->set_active(2);  // custom sort 3
    entries[0]->set_text("By ISO");
    entries[1]->set_text("{iso}");
    entries[2]->set_text("");
    combos[0]->set_active(4);  // switching keeps the edit in its working copy
    EXPECT_EQ(combos[0]->get_active_text(), "5: Sort by {sound}");
    // Going back to row 2 reloads the fields from the working copy, so the name proves the edit
    // survived the switch.
    combos[0]->set_active(2);
    EXPECT_EQ(entries[0]->get_text(), "By ISO");
    EXPECT_EQ(combos[0]->get_active_text(), "3: By ISO");

    // A snapshot holds the visible sort; applying it changes the fields back.
    auto* snapshot = dynamic_cast<Gtk::Button*>(named("snapshotButton"));
    ASSERT_NE(snapshot, nullptr);
    // Saving asks for a name in a dialog above this one, so its hook is set before the menu entry
    // is chosen.
    sktest::WhenModal(
        [](Gtk::Window& name) {
          auto* entry = dynamic_cast<Gtk::Entry*>(SKFindWidgetWithTag(&name, CSnapshotNameDialog::kNameEditID));
          ASSERT_NE(entry, nullptr);
          entry->set_text("iso");
          sktest::ClickButton(name, "OK");
        },
        30000, 2);
    sktest::ChooseSnapshot(snapshot, "Save...");
    // The field is changed after saving, so that "{iso}" coming back can only be the snapshot's
    // doing.
    entries[1]->set_text("{lens}");
    sktest::ChooseSnapshot(snapshot, "iso");
    EXPECT_EQ(entries[1]->get_text(), "{iso}");
    EXPECT_EQ(entries[0]->get_text(), "By ISO");

    sktest::ClickButton(dialog, "Variables…");
    EXPECT_TRUE(VariablesPaletteController::IsShown());
    // The palette is a window apart from the dialog; it is hidden again before the dialog is moved
    // and confirmed.
    if (VariablesPaletteController* palette = VariablesPaletteController::Shared()) palette->GetWindow()->hide();
    EXPECT_TRUE(sktest::MoveWindowTo(dialog, 150, 110));
    sktest::ClickButton(dialog, "OK");
  });
  // Custom sorts take the rows from kSortByFirstCustom on, so adding their count gives the row
  // just after the last of them. Changing the row opens the dialog, and this call returns when it
  // is closed.
  window->sortPopup()->set_active(kSortByFirstCustom + kCustomSortCount);  // "Custom…"
  // The sheet takes the new sort once the loop has run the dialog's answer through.
  sktest::PumpUntil([&] { return window->selectedContactSheetView()->SortType() == kSortByFirstCustom + 2; }, 20);
  EXPECT_TRUE(fs::exists(GetPreferencesFolder() + "CustomSortSettings/iso.snap"));
  // Index 2 is the third custom sort, the one edited above. The sort type and the pop-up's row use
  // the same numbering, hence kSortByFirstCustom + 2 in the checks of both.
  EXPECT_EQ(GetContactSheetSettings().customSorts[2].name, "By ISO");
  EXPECT_EQ(GetContactSheetSettings().customSorts[2].primary, "{iso}");
  EXPECT_EQ(CurrentCustomSortPosition(), 2);
  EXPECT_EQ(window->selectedContactSheetView()->SortType(), kSortByFirstCustom + 2);
  EXPECT_EQ(window->sortPopup()->get_active_row_number(), kSortByFirstCustom + 2);

  // The next opening shows the window where it was left.
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("CustomSort_Position", ""), "150, 110");
  EXPECT_NE(sktest::SavedWindowFrame("CustomSortDialog"), "");
  // The starting value matches no expected position, so a hook that never ran makes the last check
  // fail.
  std::pair<int, int> reopened{-1, -1};
  sktest::WhenModal([&](Gtk::Window& dialog) {
    // The window manager may move the window some time after it shows. The position is read once
    // more after the wait, so a failure reports where the window really was.
    sktest::WaitFor([&] { return PositionOf(dialog) == std::make_pair(150, 110); }, 5);
    reopened = PositionOf(dialog);
    sktest::ClickButton(dialog, "Cancel");
  });
  // After OK the pop-up went back to the chosen sort's row. That makes this a change of row again;
  // setting the row already active would signal nothing.
  window->sortPopup()->set_active(kSortByFirstCustom + kCustomSortCount);
  sktest::PumpEvents(50);
  EXPECT_EQ(reopened, std::make_pair(150, 110));
}

TEST_F(SmallDialogsWalkTest, EditorsForFileTypesChoosesAnEditorAndUsesTheDefault) {
  // An installed editor for JPEG photos, as the application chooser lists them.
  const std::string applications = std::string(g_get_user_data_dir()) + "/applications";
  fs::create_directories(applications);
  const std::string chosen = applications + "/skarda-walk-editor.desktop";
  sktest::WriteFile(chosen, "[Desktop Entry]\nType=Application\nName=Walk Editor\nExec=true %f\nMimeType=image/jpeg;\n");
  // GIO looks up the applications for a type in this cache, so the desktop file alone might not be
  // offered for JPEG.
  sktest::WriteFile(applications + "/mimeinfo.cache", "[MIME Cache]\nimage/jpeg=skarda-walk-editor.desktop;\n");
  // The system notices a new folder of applications within a few seconds.
  ASSERT_TRUE(sktest::WaitFor(
      [] {
        GList* apps = g_app_info_get_all_for_type("image/jpeg");
        bool listed = false;
        for (GList* a = apps; a; a = a->next)
          listed = listed || std::string(g_app_info_get_id(G_APP_INFO(a->data))) == "skarda-walk-editor.desktop";
        g_list_free_full(apps, g_object_unref);
        return listed;
      },
      20));
  ASSERT_NE(controller.NewDocumentFromPath(sktest::MakeTempDir("photos"), nullptr), nullptr);
  Gtk::MenuItem* item = SkardaItem("Editors for File Types…");
  ASSERT_NE(item, nullptr);
  CPreferences* prefs = CPreferences::GetPreferences();
  const uint32_t slot0 = GetCustomEditorTypeCode(0);
  const std::string editor = sktest::MakeTempDir("apps") + "/darkroom.desktop";  // NOLINT
  sktest::WriteFile(editor, "[Desktop Entry]\n");
  // The slot starts with an editor of its own, so that "Use Default" has something to clear.
  prefs->SetApplicationForType(slot0, editor);
  std::string before, after, picked, pickedRow;
  sktest::WhenModal([&](Gtk::Window& window) {
    Gtk::TreeView* list = FindWidget<Gtk::TreeView>(&window);
    ASSERT_NE(list, nullptr);
    const int rows = static_cast<int>(list->get_model()->children().size());
    Gtk::TreePath path;
    // Counting back from the end finds the first custom slot however many file types are listed
    // above it: with 25 rows the index is 15, the first of the last ten.
    path.push_back(rows - 10);  // Custom editor #1
    list->get_selection()->select(path);
    // The label is found by the path it shows now and kept by pointer, since its text changes with
    // the clicks below. If it is missing, the strings stay empty and the checks after the dialog
    // fail.
    Gtk::Label* full = FindWidget<Gtk::Label>(&window, [&](Gtk::Label& l) { return l.get_text() == editor; });
    before = full ? std::string(full->get_text()) : "";
    sktest::ClickButton(window, "Use Default");
    if (full) after = full->get_text();

    // The chooser runs inside the click on "Choose…", so the timer that answers it has to be
    // started first. Once the click returns, the label and the row already show the choice.
    WhenAppChooserShowsPick("skarda-walk-editor.desktop");
    sktest::ClickButton(window, "Choose…");
    if (full) picked = full->get_text();
    Gtk::TreeIter selected = list->get_selection()->get_selected();
    if (selected) {
      Glib::ustring text;
      selected->get_value(0, text);
      pickedRow = text;
    }
    EXPECT_TRUE(sktest::MoveWindowTo(window, 170, 130));
    sktest::ClickButton(window, "OK");
  });
  item->activate();
  EXPECT_EQ(before, editor);
  EXPECT_EQ(after, "Using default editor");
  EXPECT_EQ(picked, chosen);
  EXPECT_EQ(pickedRow, "Custom editor #1 : skarda-walk-editor.desktop");
  EXPECT_EQ(prefs->GetApplicationForType(slot0), chosen);
  EXPECT_EQ(sktest::SavedWindowFrame("ApplicationMappingDialog").rfind("170 130 ", 0), 0u);
}

TEST_F(SmallDialogsWalkTest, CheckForUpdatesStoresTheChoiceAndCheckNowReportsAfterClosing) {
  if (!sktest::HaveProgram("python3")) SK_MISSING("python3");
  // A proxy set in the environment could take the request away from the local server. The
  // variables stay unset for the rest of the process.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
  ASSERT_NE(controller.NewDocumentFromPath(sktest::MakeTempDir("photos"), nullptr), nullptr);
  Gtk::MenuItem* item = SkardaItem("Check for Updates…");
  ASSERT_NE(item, nullptr);
  // The value 1 makes the box come up ticked. Clearing it and pressing OK stores 4, which the
  // second opening shows as row 3 of the disabled combo box, rows counting from 0.
  GetApplicationSettings().updateCheck2 = 1;
  sktest::WhenModal([&](Gtk::Window& window) {
    Gtk::CheckButton* automatic = CheckNamed(window, "Check for updates automatically");
    ASSERT_NE(automatic, nullptr);
    EXPECT_TRUE(automatic->get_active());
    automatic->set_active(false);
    EXPECT_TRUE(sktest::MoveWindowTo(window, 130, 100));
    sktest::ClickButton(window, "OK");
  });
  item->activate();
  EXPECT_EQ(GetApplicationSettings().updateCheck2, 4);
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("CheckForUpdatesDialog_Position", ""), "130, 100");
  EXPECT_NE(sktest::SavedWindowFrame("SoftwareUpdateDialog"), "");

  sktest::LocalHTTPServer server(200, "nothing new");
  ASSERT_GT(server.Port(), 0);
  // The request is a script of the interpreter, which the start-up runs. It cannot
  // start again in a process once it stopped: it stays up, as in the program, until exit.
  ASSERT_EQ(RubyBridge::StartAndVerify(), "");
  // Being static, the registration happens once even if the case is repeated in one process.
  // atexit returns 0 on success.
  static const bool stopsAtExit = std::atexit(terminate_ruby_bridge) == 0;
  EXPECT_TRUE(stopsAtExit);
  CPreferences* prefs = CPreferences::GetPreferences();
  // These preferences lead the check to the local server, whose port is known only after it has
  // started.
  prefs->SetString("UpdateServerHost", "localhost");
  prefs->SetString("UpdateServerScheme", "http");
  prefs->SetInt("UpdateServerPort", server.Port());
  bool comboOff = false;
  sktest::WhenModal([&](Gtk::Window& window) {
    Gtk::ComboBoxText* combo = FindWidget<Gtk::ComboBoxText>(&window);
    comboOff = combo && !combo->get_sensitive() && combo->get_active_row_number() == 3;
    sktest::ClickButton(window, "Check Now");
  });
  item->activate();
  EXPECT_TRUE(comboOff);
  // The check goes on after its window has closed, so the case waits for the end before asking for
  // the result.
  ASSERT_TRUE(sktest::WaitFor([] { return UpdateCheck::UpdateChecker::IsFinished(); }, 60));
  std::string message;
  // ReportResult opens the message box and blocks, so the hook that reads the text and presses OK
  // is set first.
  sktest::WhenModal([&](Gtk::Window& box) {
    if (auto* label = FindWidget<Gtk::Label>(
            &box, [](Gtk::Label& l) { return l.get_text().find("up to date") != Glib::ustring::npos; }))
      message = label->get_text();
    sktest::ClickButton(box, "OK");
  });
  UpdateCheck::UpdateChecker::ReportResult();  // the application timer's tick
  EXPECT_EQ(message, "Update check complete: your Skarda application is up to date.");
  EXPECT_EQ(server.Requests().size(), 1u);
}
