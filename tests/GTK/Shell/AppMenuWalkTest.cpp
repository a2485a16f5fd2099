// The application menu's commands as a user meets them: Window > Bring All to
// Front raises the program's windows over another program's, the help pages link
// only to pages that exist and name the menus' keys, the droplets folder's programs
// are listed and get the selected photos as arguments, Open With lists each
// editor once, and a modal window turns every command off.
#include <gtest/gtest.h>
#include <gtkmm/accellabel.h>
#include <gtkmm/menubar.h>
#include <gtkmm/separatormenuitem.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "Foundation/AppFolders.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesApplication.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Shell/HelpBookWindow.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Variables/CSequence.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

namespace {

using sktest::WaitFor;
using sktest::Xdotool;

// A path that cannot be opened gives an empty string and no failure here, so a missing page or log
// shows up in the caller's checks on the text.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of its statement, so the text is on disk before the mode
// is set. Linux refuses to run a file that is still open for writing.
void WriteExecutable(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
  chmod(path.c_str(), 0755);
}

// A program that writes each of its arguments on a line of `out`.
std::string ArgumentLogger(const std::string& out) {
  // The arguments go to a ".part" file that is then renamed, so once `out` exists it is complete,
  // and the tests can wait for its existence alone. Quoting "$a" keeps an argument with spaces on
  // one line. The path stands in single quotes in the script, so `out` must not contain one.
  return "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + ".part'\nmv '" + out + ".part' '" +
         out + "'\n";
}

// A final newline adds no empty entry: "a\nb\n" gives two lines, and empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The program windows' stacking, top first, as the X server holds it.
std::vector<std::string> StackTopFirst() {
  sktest::RunResult r = sktest::Run({"xwininfo", "-root", "-children"});
  std::vector<std::string> ids;
  // Only indented lines that begin with a hexadecimal id count as windows; the heading lines about
  // the root window do not match.
  static const std::regex line(R"(^\s+(0x[0-9a-f]+) )");
  for (const std::string& text : Lines(r.out)) {
    std::smatch m;
    // xwininfo prints ids in hexadecimal and xdotool in decimal, so they are turned to decimal
    // text to be compared as strings: 0x1a00007 becomes "27262983".
    if (std::regex_search(text, m, line)) ids.push_back(std::to_string(std::stoul(m[1], nullptr, 16)));
  }
  return ids;
}

// A smaller index means nearer the top. A window that is not in the list gives -1, which is below
// every real index, so a caller must rule it out before it reads "smaller" as "above".
int StackIndex(const std::vector<std::string>& stack, const std::string& id) {
  for (size_t i = 0; i < stack.size(); ++i)
    if (stack[i] == id) return int(i);
  return -1;
}

// The base fixture supplies the controller and the app; this one adds the services behind the
// grid's context menus and ends what a case leaves running. The program holds a pointer to the
// `menus` member, so it is registered only between SetUp and TearDown.
class AppMenuWalkTest : public sktest::ShellBrowserFixture, protected sktest::OwnSettings {
 protected:
  // The grid's context menus list the editors and droplets, as start-up sets them.
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    // Both builders capture the fixture and call the app only when a context menu asks for its
    // items, so a list reflects the settings at that moment.
    menus.buildOpenWithMenu = [this](std::function<void(int)> action) {
      return app.BuildOpenWithContextMenu(std::move(action));
    };
    menus.buildDropletsMenu = [this](std::function<void(const std::string&)> action) {
      return app.BuildDropletsContextMenu(std::move(action));
    };
    sktest::SetProgramService(&ProgramServices::contactSheetMenus, &menus);
  }
  void TearDown() override {
    // The pointer is withdrawn first, because `menus` is destroyed with the fixture.
    sktest::SetProgramService(&ProgramServices::contactSheetMenus, nullptr);
    // The id stays 0 in cases that start no other program, and kill with 0 would signal this
    // test's whole process group.
    if (m_other > 0) kill(m_other, SIGTERM);
    if (HelpBookWindow* help = HelpBookWindow::Existing()) help->hide();
    ShellBrowserFixture::TearDown();
  }
  GPid m_other = 0;
  ContactSheetContextMenuServices menus;
};

// Two browser windows are covered by a window of another process, and then the command is given
// from the first. The stacking is read from the X server, not from GTK, since GTK knows nothing of
// the other program's place in it.
TEST_F(AppMenuWalkTest, BringAllToFrontRaisesEveryProgramWindowOverAnotherProgram) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("xwininfo");
  SK_SKIP_WITHOUT_PROGRAM("xmessage");
  const std::string photos = sktest::MakeTempDir("front");
  ASSERT_NE(controller.NewDocumentFromPath(photos, nullptr), nullptr);
  ContactSheetWindow* first = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(sktest::MoveWindowTo(*first, 0, 0));
  ASSERT_TRUE(sktest::ClickMenuPath(*first, {"File", "New Window"}));
  ContactSheetWindow* second = nullptr;
  // The first window can still be the key one just after the click, so the wait is for a different
  // window that is also mapped.
  ASSERT_TRUE(WaitFor([&] {
    second = GetShellBrowserSeam().KeyContactSheetWindow();
    return second && second != first && second->get_mapped();
  }, 30));
  // The other window spans x 100 to 1000 and y 250 to 750, so this window's left edge at 420 falls
  // within its width.
  EXPECT_TRUE(sktest::MoveWindowTo(*second, 420, 0));
  sktest::PumpEvents(200);

  // Another program's window over the lower parts of both.
  std::vector<std::string> argv{sktest::FindProgram("xmessage"), "-name", "otherprogram", "-geometry",
                                "900x500+100+250", "another program"};
  // GLib wants a null-terminated array of plain pointers. They point into the strings of `argv`,
  // which must stay alive and unchanged until the spawn call returns.
  std::vector<gchar*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  // The flags do not ask for a PATH search, so the first argument has to be the program's path,
  // hence FindProgram above. They do not keep the child for the caller to reap either, so no child
  // watch is needed; the id is kept for TearDown.
  ASSERT_TRUE(g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr, &m_other,
                            nullptr));
  std::string otherId;
  // The starting position has to be proved: if the other window never lay above both, the check
  // after the command would pass without the command doing anything. A browser window missing from
  // the list gives -1 and fails the comparison.
  ASSERT_TRUE(WaitFor([&] {
    sktest::RunResult r = sktest::Run({sktest::FindProgram("xdotool"), "search", "--classname", "otherprogram"});
    std::vector<std::string> found = Lines(r.out);
    if (found.empty()) return false;
    otherId = found.back();
    const std::vector<std::string> stack = StackTopFirst();
    const int other = StackIndex(stack, otherId);
    return other >= 0 && other < StackIndex(stack, sktest::XidOf(*first)) &&
           other < StackIndex(stack, sktest::XidOf(*second));
  }, 20)) << "the other program's window did not come over the program's";

  ASSERT_TRUE(sktest::ClickMenuPath(*first, {"Window", "Bring All to Front"}));
  // All three indices are checked for -1, since a missing browser window would otherwise count as
  // being above the other program's.
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<std::string> stack = StackTopFirst();
    const int other = StackIndex(stack, otherId);
    const int a = StackIndex(stack, sktest::XidOf(*first)), b = StackIndex(stack, sktest::XidOf(*second));
    return other >= 0 && a >= 0 && b >= 0 && a < other && b < other;
  }, 10)) << "both browser windows are above the other program's";
  // The window the command came from stays on top.
  const std::vector<std::string> stack = StackTopFirst();
  EXPECT_LT(StackIndex(stack, sktest::XidOf(*first)), StackIndex(stack, sktest::XidOf(*second)));
}

// Every page of the help is reachable from its index, and every link of a page
// leads to a page or a part of the help that exists.
TEST_F(AppMenuWalkTest, TheHelpPagesLinkOnlyToPagesThatExist) {
  const std::string index = HelpBookWindow::IndexPath();
  ASSERT_FALSE(index.empty()) << "no help/index.html among the resources";
  const std::filesystem::path folder = std::filesystem::path(index).parent_path();
  // The index starts out as linked, because nothing requires it to link to itself.
  std::set<std::string> pages, linked{"index.html"};
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".html") pages.insert(entry.path().filename().string());
  // The first group is the file part of the address and the second the fragment: "keys.html#tools"
  // gives "keys.html", and "#top" gives an empty target. Matching `link` elements too means that a
  // page's style sheets have to exist as well.
  static const std::regex link(R"re(<(?:a|link)\s[^>]*href="([^"#]*)(#[^"]*)?")re");
  for (const std::string& page : pages) {
    const std::string text = ReadText((folder / page).string());
    EXPECT_NE(text.find("<title>"), std::string::npos) << page;
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
      const std::string target = (*it)[1];
      // Addresses that begin with "http" lie outside the help folder, and an empty target stays on
      // the same page, so neither names a file to look for.
      if (target.rfind("http", 0) == 0 || target.empty()) continue;
      EXPECT_TRUE(std::filesystem::exists(folder / target)) << page << " links to " << target;
      // Only links in the index itself are collected, so a page that is linked just from another
      // page fails the last check.
      if (page == "index.html") linked.insert(target);
    }
  }
  for (const std::string& page : pages) EXPECT_TRUE(linked.count(page)) << page << " is not in the index";
}

// The keys page names every key the menu bar shows, with the item it belongs to.
TEST_F(AppMenuWalkTest, TheKeysPageListsEveryKeyOfTheMenus) {
  const std::string photos = sktest::MakeTempDir("keyspage");
  ASSERT_NE(controller.NewDocumentFromPath(photos, nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  const std::string index = HelpBookWindow::IndexPath();
  ASSERT_FALSE(index.empty());
  const std::string keys = ReadText(std::filesystem::path(index).parent_path().string() + "/keys.html");
  // The page is cut into table rows, so that a key and a menu path match only when they stand in
  // the same row. Searching on from `at + 1` moves past the row just found.
  std::vector<std::string> rows;
  for (size_t at = keys.find("<tr>"); at != std::string::npos; at = keys.find("<tr>", at + 1))
    rows.push_back(keys.substr(at, keys.find("</tr>", at) - at));
  auto unmnemonic = [](std::string title) {
    title.erase(std::remove(title.begin(), title.end(), '_'), title.end());
    return title;
  };
  // Counts the items that had a key, so that the case cannot pass because the walk found no keys
  // at all.
  int checked = 0;
  // A std::function, because the walk calls itself for submenus. `parent` is the title of the
  // nearest menu only, not the whole path, and is empty for the menu bar.
  std::function<void(Gtk::MenuShell&, const std::string&)> visit = [&](Gtk::MenuShell& shell,
                                                                       const std::string& parent) {
    for (Gtk::Widget* child : shell.get_children()) {
      auto* item = dynamic_cast<Gtk::MenuItem*>(child);
      if (!item) continue;
      // An item built around a widget of its own can have an empty label; its accessible name
      // stands in then. Otherwise the mnemonic underscores go, so "_Refresh Droplets" becomes
      // "Refresh Droplets".
      const std::string title = item->get_label().empty() ? std::string(item->get_accessible()->get_name())
                                                          : unmnemonic(item->get_label());
      if (Gtk::Menu* sub = item->get_submenu()) {
        visit(*sub, title);
        continue;
      }
      // The key can be set directly on the item's accelerator label or come from an accelerator
      // group. The label is asked first, and the closures are searched only while `key` is still
      // 0.
      std::vector<Gtk::AccelLabel*> labels;
      sktest::CollectWidgets(item, labels);
      guint key = 0;
      Gdk::ModifierType mods{};
      if (!labels.empty()) labels[0]->get_accel(key, mods);
      GList* closures = gtk_widget_list_accel_closures(GTK_WIDGET(item->gobj()));
      for (GList* l = closures; l && !key; l = l->next) {
        auto* closure = static_cast<GClosure*>(l->data);
        GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
        // The lambda captures nothing, so it can serve as a C callback; the closure to look for
        // reaches it through the data pointer.
        GtkAccelKey* found = group ? gtk_accel_group_find(
                                         group, [](GtkAccelKey*, GClosure* c, gpointer d) -> gboolean { return c == d; },
                                         closure)
                                   : nullptr;
        // Accelerators that GTK does not display are passed over, so a hidden second key need not
        // be on the page.
        if (found && (found->accel_flags & GTK_ACCEL_VISIBLE)) {
          key = found->accel_key;
          mods = static_cast<Gdk::ModifierType>(found->accel_mods);
        }
      }
      // Only the list belongs to the caller; the closures in it still belong to GTK.
      g_list_free(closures);
      if (!key) continue;
      // GTK's own label text is compared, so the page must spell keys as the menus show them. The
      // string is newly allocated and freed after it is copied.
      gchar* shown = gtk_accelerator_get_label(key, static_cast<GdkModifierType>(mods));
      const std::string kbd = std::string("<kbd>") + shown + "</kbd>";
      g_free(shown);
      ++checked;
      // A row counts when it holds the key and either ends a path with this item's title or passes
      // through its parent menu. With the parent "Send to Droplet", a row with "&gt; Send to
      // Droplet &gt;" would do.
      bool listed = false;
      for (const std::string& row : rows)
        if (row.find(kbd) != std::string::npos &&
            (row.find("&gt; " + title + "<") != std::string::npos || row.find("&gt; " + parent + " &gt;") != std::string::npos))
          listed = true;
      EXPECT_TRUE(listed) << kbd << " " << parent << " > " << title;
    }
  };
  visit(*bar, "");
  EXPECT_GT(checked, 20);
}

TEST_F(AppMenuWalkTest, DropletsAreTheFoldersProgramsAndGetTheSelectedPhotosAsArguments) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const std::string base = sktest::MakeTempDir("droplets");
  const std::string droplets = base + "/My Droplets";
  // The folder gets two entries that must be listed, an executable and a desktop entry, and two
  // that must not: a plain document and a program inside a subfolder. The viewer lies outside the
  // folder, so it is reached only through its desktop entry.
  std::filesystem::create_directories(droplets + "/A Folder");
  const std::string outA = base + "/a.txt", outB = base + "/b.txt";
  WriteExecutable(droplets + "/Log Args", ArgumentLogger(outA));
  WriteExecutable(base + "/viewer", ArgumentLogger(outB));
  std::ofstream(droplets + "/Web Viewer.desktop")
      << "[Desktop Entry]\nType=Application\nName=Web Viewer\nExec=\"" << base << "/viewer\" %F\n";
  std::ofstream(droplets + "/notes.txt") << "a plain document\n";
  WriteExecutable(droplets + "/A Folder/Inside", ArgumentLogger(base + "/inside.txt"));
  // The stored preference and the settings in use both get the path before the app is told of the
  // change.
  CPreferences::GetPreferences()->SetString("DropletsPath", droplets);
  GetApplicationSettings().dropletsPath = droplets;
  app.PreferencesChanged();

  std::set<std::string> titles;
  // Each entry becomes "title=file name", which shows that a desktop entry goes by its Name while
  // its file name keeps the extension. The set makes the order irrelevant.
  for (const auto& [title, name] : VORIzu::ListDroplets(droplets)) titles.insert(title + "=" + name);
  EXPECT_EQ(titles, (std::set<std::string>{"Log Args=Log Args", "Web Viewer=Web Viewer.desktop"}));

  // Photos whose names a shell would split or expand.
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = OpenPhotoCopies({"Nikon_D90.jpg"}, "dropletphotos", folder, doc, window);
  ASSERT_NE(sheet, nullptr) << sktest::LastMissingTestData();
  sheet->Grid().SelectNone();
  const std::string odd = folder + "/it's $(date) a.jpg";
  std::filesystem::rename(folder + "/Nikon_D90.jpg", odd);
  std::filesystem::copy_file(odd, folder + "/second photo.jpg");
  // The files were renamed and copied behind the document's back. Exactly two items must remain: a
  // third would mean that the old name was still listed.
  doc->Rescan(true);
  ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 2; }, 60));
  sheet->SelectAll();
  sktest::PumpEvents();

  // The submenu keeps Refresh Droplets and its separator however often it is rebuilt.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(sktest::ClickMenuPath(*window, {"Image", "Send to Droplet", "Refresh Droplets"}));
  ASSERT_TRUE(sktest::ClickMenuPath(*window, {"Image", "Send to Droplet", "Log Args"}));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(outA); }, 30)) << "the droplet did not run";
  std::vector<std::string> got = Lines(ReadText(outA));
  // The order of the arguments is not part of the check. Both paths share a folder, so "it's…"
  // sorts before "second…", as in the expected list.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{odd, folder + "/second photo.jpg"}));

  Gtk::Menu* menu = sktest::OpenMenu(*sktest::FindMenuBar(window), "Image", "Send to Droplet");
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> items;
  for (Gtk::Widget* child : menu->get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child))
      items.push_back(dynamic_cast<Gtk::SeparatorMenuItem*>(item) ? "-" : item->get_label());
  sktest::FindMenuBar(window)->cancel();
  // The first two entries keep their places, which checks that Refresh Droplets and the separator
  // lead the menu; only the programs after them are sorted. A rebuild that repeated either one
  // would add an entry and fail the comparison.
  std::sort(items.begin() + 2, items.end());
  EXPECT_EQ(items, (std::vector<std::string>{"_Refresh Droplets", "-", "Log Args", "Web Viewer"}));

  // The context menu's droplet on one photo: a desktop entry gets the file.
  sheet->Grid().SelectNone();
  sktest::PumpEvents();
  _UnsRect cell;
  sheet->DrawingRectForCell(&cell, 0);
  // The position in the grid need not equal the position in the document, so the photo under the
  // click is translated before its path is looked up.
  const uint32_t first = sheet->VisibleCellToDocumentCell(0);
  ASSERT_TRUE(sktest::ClickAt(sheet->DrawingArea(), (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2, 3));
  Gtk::Menu* context = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (context = sktest::MappedMenuOf(sheet->DrawingArea())) != nullptr; }, 10));
  Gtk::MenuItem* send = sktest::FindMenuItem(*context, "Send photo to Droplet");
  ASSERT_NE(send, nullptr);
  // Resting the pointer on the item opens its submenu without a click; the submenu's items can be
  // used only once it is mapped.
  sktest::MovePointerTo(*send, send->get_allocated_width() / 2, send->get_allocated_height() / 2);
  ASSERT_TRUE(WaitFor([&] { return send->get_submenu() && send->get_submenu()->get_mapped(); }, 10));
  Gtk::MenuItem* viewer = sktest::FindMenuItem(*send->get_submenu(), "Web Viewer");
  ASSERT_NE(viewer, nullptr);
  sktest::PumpEvents(100);
  sktest::ClickWidget(*viewer);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(outB); }, 30)) << "the desktop entry did not run";
  // The sheet holds two photos, so a single line also shows that only the clicked one was sent.
  EXPECT_EQ(Lines(ReadText(outB)), (std::vector<std::string>{doc->ItemPathToFile(first)}));
}

TEST_F(AppMenuWalkTest, OpenWithListsEachEditorOnceUnderItsNameAndOpensThePhotoInIt) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  // Two photo types are given the same editor, the situation in which a list built type by type
  // could name it twice.
  uint32_t typeA = 0, typeB = 0;
  ASSERT_EQ(KIVGetNthType(1, &typeA), 0);
  ASSERT_EQ(KIVGetNthType(2, &typeB), 0);
  const std::string base = sktest::MakeTempDir("openwith");
  const std::string editor = base + "/Photo Tool.app", out = base + "/opened.txt";
  WriteExecutable(editor, ArgumentLogger(out));
  CPreferences* prefs = CPreferences::GetPreferences();
  const std::string oldA = prefs->GetApplicationForType(typeA), oldB = prefs->GetApplicationForType(typeB);
  prefs->SetApplicationForType(typeA, editor);
  prefs->SetApplicationForType(typeB, editor);
  // Only this editor's entries are kept, since the machine's other editors may be listed too. The
  // name comes without the ".app" of the file.
  std::vector<std::pair<std::string, int>> listed;
  for (const auto& entry : VORIzu::ListOpenWithApplications())
    if (entry.first == "Photo Tool") listed.push_back(entry);
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, int>>{{"Photo Tool", 1}}));

  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = OpenPhotoCopies({"Nikon_D90.jpg"}, "openwithphotos", folder, doc, window);
  ASSERT_NE(sheet, nullptr) << sktest::LastMissingTestData();
  sheet->Grid().SelectNone();
  ASSERT_TRUE(Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode == 0);
  _UnsRect cell;
  sheet->DrawingRectForCell(&cell, 0);
  ASSERT_TRUE(sktest::ClickAt(sheet->DrawingArea(), (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2, 3));
  Gtk::Menu* context = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (context = sktest::MappedMenuOf(sheet->DrawingArea())) != nullptr; }, 10));
  Gtk::MenuItem* openWith = sktest::FindMenuItem(*context, "Edit photo with");
  ASSERT_NE(openWith, nullptr);
  sktest::MovePointerTo(*openWith, openWith->get_allocated_width() / 2, openWith->get_allocated_height() / 2);
  ASSERT_TRUE(WaitFor([&] { return openWith->get_submenu() && openWith->get_submenu()->get_mapped(); }, 10));
  // The items are counted rather than searched for, because a search would stop at the first and
  // miss a duplicate.
  int named = 0;
  Gtk::MenuItem* tool = nullptr;
  for (Gtk::Widget* child : openWith->get_submenu()->get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_label() == "Photo Tool") {
      ++named;
      tool = item;
    }
  EXPECT_EQ(named, 1);
  ASSERT_NE(tool, nullptr);
  sktest::PumpEvents(100);
  sktest::ClickWidget(*tool);
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(out); }, 30)) << "the editor did not start";
  EXPECT_EQ(Lines(ReadText(out)), (std::vector<std::string>{doc->ItemPathToFile(sheet->VisibleCellToDocumentCell(0))}));
  prefs->SetApplicationForType(typeA, oldA);
  prefs->SetApplicationForType(typeB, oldB);
}

TEST_F(AppMenuWalkTest, WhileAModalWindowIsUpEveryCommandIsOffButTheChecksFollowTheSettings) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  const std::string photos = sktest::MakeTempDir("modal");
  ASSERT_NE(controller.NewDocumentFromPath(photos, nullptr), nullptr);
  ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
  ASSERT_NE(window, nullptr);
  Gtk::MenuBar* bar = sktest::FindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  sigc::connection watchdog = WatchModalWindows(60);
  // Without this flag the wait below could succeed at once, since the modal depth is also 0 when
  // no window has opened.
  bool ran = false;
  // The handler is registered before the click that opens the window, as the window then has the
  // input until it closes. A failed ASSERT in here leaves only the handler, not the test.
  sktest::WhenModal([&](Gtk::Window& dialog) {
    ran = true;
    // The menus validate as they open: each command is off, each check mark shows its setting.
    for (const char* title : {"Skarda", "File", "Edit", "View", "Image", "Tools", "Window", "Help"}) {
      Gtk::Menu* menu = sktest::OpenMenu(*bar, title);
      ASSERT_NE(menu, nullptr) << title;
      for (Gtk::Widget* child : menu->get_children()) {
        auto* item = dynamic_cast<Gtk::MenuItem*>(child);
        // Submenu titles and separators are not commands, and check items, radio items among them,
        // may stay enabled, so none of these has to be off.
        if (!item || item->get_submenu() || dynamic_cast<Gtk::CheckMenuItem*>(item) ||
            dynamic_cast<Gtk::SeparatorMenuItem*>(item))
          continue;
        EXPECT_FALSE(item->get_sensitive()) << title << " > " << item->get_label();
      }
      if (std::string(title) == "View") {
        auto* tips = dynamic_cast<Gtk::CheckMenuItem*>(sktest::FindMenuItem(*menu, "Show Info Tooltips"));
        ASSERT_NE(tips, nullptr);
        EXPECT_EQ(tips->get_active(), GetProxySettings().contactSheetShowTooltips);
      }
      // Each menu is closed before the next one opens, and the last before the key press, which an
      // open menu would take for itself.
      bar->cancel();
    }
    // The keys of the commands do nothing either: Ctrl+N opens no sheet.
    const size_t sheets = controller.Documents().size();
    Xdotool({"key", "ctrl+n"});
    EXPECT_EQ(controller.Documents().size(), sheets);
    sktest::ClickButton(dialog, "Cancel");
  });
  ASSERT_TRUE(sktest::ClickMenuPath(*window, {"Tools", "Set Sequence…"}));
  EXPECT_TRUE(WaitFor([&] { return ran && SKModal::Depth() == 0; }, 30));
  watchdog.disconnect();
  // Once it is closed the commands are on again.
  Gtk::Menu* tools = sktest::OpenMenu(*bar, "Tools");
  ASSERT_NE(tools, nullptr);
  // The state is read after the menu has been opened again, because the items are validated on
  // opening.
  EXPECT_TRUE(sktest::FindMenuItem(*tools, "Set Sequence…")->get_sensitive());
  bar->cancel();
}

}  // namespace
