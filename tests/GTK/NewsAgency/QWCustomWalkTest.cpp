// Walks the news-agency form of IPTC Info as a user does: with the features on and
// a database made by Info-ZIP, "I" opens the QW form, Custom... opens the authority
// browser, finding "harb" selects Subject > Places > Harbor, Add and Save put it in
// the photo's list, Lookup on the caption's "Harb" puts the term in, the held button
// underlines it, OK writes the photo; exiftool reads the term back from the XMP.
// A write-in the agency's data now holds is put to the user at the database's load
// as its list of places; Lookup's Write-in button adds a term to an authority. Both
// write-in dialogs reopen where they were left, and answer Return and Escape.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "NewsAgency/QWCustomData.h"
#include "NewsAgency/QWForms.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesApplication.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/IPTCDialogs/ClassicIPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindows.h"
#include "Source_GTK/NewsAgency/QWCustomWindows.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Variables/CSequence.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

using sktest::WaitFor;

namespace {
// A window that should have closed (within a while, on a loaded machine) fails
// the test instead of hanging it.
void EndIfStillOpen(Gtk::Window& window) {
  if (WaitFor([&] { return !SKModal::IsRunningFor(&window); }, 20)) return;
  ADD_FAILURE() << window.get_title() << " is still open";
  SKModal::Abort(&window);
}

// Clicks the middle of the widget with the real pointer, moved and clicked by one
// xdotool run (a synced move onto the point where the pointer already is would wait
// for nothing).
// `settleMs` 0 where the caller waits on what the click does.
void ClickWithPointer(Gtk::Widget& widget, int settleMs = 300) {
  int x = 0, y = 0;
  ASSERT_TRUE(sktest::ScreenPointOf(widget, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y));
  sktest::Xdotool({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.1", "click", "1"}, settleMs);
}

// Gives the window the keyboard focus and presses the key on the real keyboard.
// A window just shown may not be on the screen yet, and the focus cannot go to it
// before; the focus is asked for again until the window has it.
void PressKeyIn(Gtk::Window& window, const std::string& key, int settleMs = 300) {
  const bool focused = WaitFor(
      [&] {
        if (window.is_active()) return true;
        const sktest::RunResult r = sktest::Xdotool({"windowfocus", sktest::XidOf(window)}, 100);
        if (r.exitCode != 0) std::cerr << "windowfocus: " << r.err;
        return window.is_active();
      },
      20);
  EXPECT_TRUE(focused) << window.get_title() << " has no focus";
  sktest::Xdotool({"key", key}, settleMs);
}

// Calls `action` once the innermost modal window has that title (another modal window,
// such as the progress window of a load, may come first).
void WhenModalTitled(const std::string& title, std::function<void(Gtk::Window&)> action,
                     std::source_location where = std::source_location::current()) {
  sktest::NoteStep("WhenModalTitled (a modal window of that title that its action answers)", where);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto pending = std::make_shared<std::function<void(Gtk::Window&)>>(std::move(action));
  Glib::signal_timeout().connect(
      [=] {
        Gtk::Window* window = SKModal::InnermostWindow();
        if (window && window->get_visible() && window->get_title() == title) {
          (*pending)(*window);
          return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
          ADD_FAILURE() << "no window " << title;
          SKModal::AbortInnermost();
          return false;
        }
        return true;
      },
      10);
}
}  // namespace

class QWCustomWalkTest : public sktest::ShellBrowserFixture, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    IPTCDialogsWindowsInstall();
    sktest::SetProgramService(&ProgramServices::iptcDialogWindows, &IPTCDialogGtkWindows());
    InstallNewsAgencyWindows();
    sktest::SetProgramService(&ProgramServices::writeIns, &QWWriteInWindows());
    CPreferences::GetPreferences();
    CIPTCStationeryLists::InitializeIPTCStationeryLists();
    CSequence::InitGlobalSequence();
  }
  void TearDown() override {
    QWCustom::SaveWriteInsAndRelease();
    CIPTCStationeryLists::SaveAndRelease();
    ShellBrowserFixture::TearDown();
  }
  // The fixture database as the current data file, with the features on; with
  // `editable` false its authority takes no write-ins.
  bool InstallFixtureData(bool editable = true) {
    const std::string data = sktest::MakeTempDir("qwdata");
    std::string xml = sktest::ReadFile(sktest::FixturePath("qw/data.xml"));
    const std::string on = "IsEditable=\"true\"";
    if (!editable && xml.find(on) != std::string::npos) xml.replace(xml.find(on), on.size(), "IsEditable=\"false\"");
    sktest::WriteFile(data + "/data.xml", xml);
    if (sktest::Run({"zip", "-q", "-j", "-P", "mulbiron", data + "/qw.zip", data + "/data.xml"}).exitCode != 0)
      return false;
    GetApplicationSettings().qwCustomDataPath = data + "/qw.zip";
    GetApplicationSettings().qwCustomFeaturesEnabled = true;
    return true;
  }
  // A sheet of one photo copy with the features on over the fixture database; the
  // sheet has the keyboard focus. Null when the sheet did not come up. With
  // `startUp`, the database and the write-ins are loaded by the program's start-up step.
  ContactSheetWindow* OpenOnePhoto(std::string& photo, bool startUp = false) {
    const std::string nikon = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
    const std::string folder = sktest::MakeTempDir("qwwalk");
    photo = folder + "/Nikon_D90.jpg";
    std::filesystem::copy_file(nikon, photo);
    if (!InstallFixtureData()) return nullptr;
    if (startUp ? !GetShellServices().LoadNewsAgencyData() : !QWCustom::GetQWCustom()) return nullptr;
    if (!controller.NewDocumentFromPath(folder, nullptr)) return nullptr;
    ContactSheetWindow* window = GetShellBrowserSeam().KeyContactSheetWindow();
    CContactSheetView* sheet = window ? window->selectedContactSheetView() : nullptr;
    if (!sheet || !WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 1; })) return nullptr;
    sheet->Grid().SelectRangeFromThrough(0, 0);
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window->gobj()));
    if (!gdkWindow) return nullptr;
    sktest::Run(
        {"timeout", "20", "xdotool", "windowfocus", "--sync", std::to_string(gdk_x11_window_get_xid(gdkWindow))});
    if (!WaitFor([&] { return window->is_active(); })) return nullptr;
    sheet->SetFocus();
    sktest::PumpEvents();
    return window;
  }
};

TEST_F(QWCustomWalkTest, TheBrowserFindsHarbAndOKWritesItIntoThePhoto) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("zip");
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg"));
  std::string photo;
  ContactSheetWindow* window = OpenOnePhoto(photo);
  ASSERT_NE(window, nullptr);

  const std::string term = "Subject|Harbor|00000000000000000000000000000003";
  bool browsed = false, shown = false;
  sktest::WhenModal(
      [&](Gtk::Window& info) {
        shown = true;
        IPTCDialogWindow* current = IPTCDialogWindow::Current();
        ASSERT_NE(current, nullptr);
        auto* form = dynamic_cast<CIPTCInfoQW*>(&current->Dialog());
        ASSERT_NE(form, nullptr) << "IPTC Info did not open in its news-agency form";
        sktest::WhenModal(
            [&](Gtk::Window& browserWindow) {
              browsed = true;
              QWCustomBrowserWindow* browser = QWCustomBrowserWindow::Current();
              ASSERT_NE(browser, nullptr);
              EXPECT_FALSE(browser->m_findButton.get_sensitive());
              browser->m_findField.set_text("harb");
              EXPECT_TRUE(browser->m_findButton.get_sensitive());
              browser->m_findButton.clicked();
              EXPECT_EQ(browser->m_findStatus.get_text(), "found one item");
              EXPECT_EQ(QWCustom::GetPathText(browser->SelectionPath()), "Subject:Places:Harbor");
              // The placeholder is left out of the path shown.
              EXPECT_EQ(browser->m_pathText.get_text(), "Subject:Harbor");
              EXPECT_EQ(browser->m_notes.get_buffer()->get_text(), "Type: Port\nBroader: Coast");
              ASSERT_TRUE(browser->m_addButton.get_sensitive());
              browser->m_addButton.clicked();
              browser->m_addButton.clicked();  // a second Add adds nothing
              EXPECT_EQ(browser->Collection(), (IPTCQWCustomList{term}));
              EXPECT_TRUE(browser->m_clearButton.get_sensitive());
              sktest::ClickButton(browserWindow, "Save");
              EndIfStillOpen(browserWindow);
            },
            30000, 2);
        sktest::ClickButton(info, "Custom...");
        EXPECT_TRUE(browsed);
        EXPECT_EQ(form->qw.list, (IPTCQWCustomList{term}));

        // Lookup takes the word before the caret; the chosen term replaces it.
        SKTextView* caption = current->TextViewOf(form->m_captionEdit);
        ASSERT_NE(caption, nullptr);
        auto buffer = caption->get_buffer();
        buffer->set_text("Harb view");
        buffer->place_cursor(buffer->get_iter_at_offset(4));
        bool looked = false;
        sktest::WhenModal(
            [&](Gtk::Window& lookup) {
              looked = true;
              sktest::ClickButton(lookup, "Select");
              EndIfStillOpen(lookup);
            },
            30000, 2);
        sktest::ClickButton(info, "Lookup");
        EXPECT_TRUE(looked);
        EXPECT_EQ(buffer->get_text(), "Harbor view");
        EXPECT_EQ(form->qw.list, (IPTCQWCustomList{term}));
        EXPECT_EQ(GetApplicationSettings().qwCustomRecentLookups.back(), term);

        // Held down, the button underlines the list's terms and locks the caption.
        Gtk::Button* hold = sktest::FindButton(&info, "Show Terms");
        ASSERT_NE(hold, nullptr);
        g_signal_emit_by_name(hold->gobj(), "pressed");
        auto tag = buffer->get_tag_table()->lookup("qwUnderline");
        ASSERT_TRUE(tag);
        EXPECT_TRUE(buffer->begin().has_tag(tag));
        EXPECT_FALSE(buffer->get_iter_at_offset(7).has_tag(tag));
        EXPECT_FALSE(caption->get_editable());
        g_signal_emit_by_name(hold->gobj(), "released");
        EXPECT_FALSE(buffer->begin().has_tag(tag));
        EXPECT_TRUE(caption->get_editable());
        sktest::ClickButton(info, "OK");
      },
      60000);
  sktest::PressKey(*window, GDK_KEY_i);
  EXPECT_TRUE(shown);
  EXPECT_EQ(IPTCDialogWindow::Current(), nullptr);
  const sktest::RunResult xmp = sktest::Run({"exiftool", "-s", "-XMP:all", photo});
  EXPECT_NE(xmp.out.find("Subject"), std::string::npos) << xmp.out;
  EXPECT_NE(xmp.out.find("Harbor|00000000000000000000000000000003"), std::string::npos) << xmp.out;
}

// The rows of the first tree view under the widget.
std::vector<std::string> ListRows(Gtk::Widget* root) {
  std::vector<Gtk::TreeView*> views;
  sktest::CollectWidgets(root, views);
  std::vector<std::string> rows;
  if (views.empty()) return rows;
  for (const auto& row : views.front()->get_model()->children()) {
    Glib::ustring text;
    row.get_value(0, text);
    rows.push_back(text);
  }
  return rows;
}

TEST_F(QWCustomWalkTest, TheWriteInDialogsAskAboutAKnownTermAndAddANewOne) {
  SK_SKIP_WITHOUT_PROGRAM("zip");
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg"));
  const std::string subject = "00000000000000000000000000000001";
  // The user's write-ins hold "Harbor", which the agency's data has since added.
  sktest::WriteFile(QWCustom::WriteInsPath(), subject + "|Harbor|" + kQWNullId + "\n" + subject + "|Quay|" +
                                                  kQWNullId + "\n");
  GetApplicationSettings().qwCustomWriteInsAlreadyChecked = false;
  std::vector<std::string> places;
  std::string asked;
  bool listFocused = false, firstSelected = false;
  WhenModalTitled("Write-in Exists", [&](Gtk::Window& exists) {
    asked = exists.get_title();
    places = ListRows(&exists);
    std::vector<Gtk::TreeView*> views;
    sktest::CollectWidgets(&exists, views);
    if (!views.empty()) {
      listFocused = exists.get_focus() == views.front();
      firstSelected = views.front()->get_selection()->count_selected_rows() == 1 &&
                      views.front()->get_selection()->is_selected(Gtk::TreeModel::Path("0"));
    }
    EXPECT_TRUE(sktest::MoveWindowTo(exists, 150, 120));
    Gtk::Button* remove = sktest::FindButton(&exists, "Remove");
    ASSERT_NE(remove, nullptr);
    ClickWithPointer(*remove, 0);
    EndIfStillOpen(exists);
  });
  std::string photo;
  ContactSheetWindow* window = OpenOnePhoto(photo, true);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(asked, "Write-in Exists");
  EXPECT_EQ(places, (std::vector<std::string>{"Harbor (Subject:Places:Harbor)"}));
  EXPECT_TRUE(listFocused);
  EXPECT_TRUE(firstSelected);
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("QWWriteInExistsDialog_Position", ""), "150, 120");
  // Remove dropped the write-in; the other one stays.
  std::vector<std::string> writeIns;
  for (const auto& w : QWCustom::GetQWCustom()->FindAuthority(subject)->writeIns()) writeIns.push_back(w->getName());
  EXPECT_EQ(writeIns, (std::vector<std::string>{"Quay"}));

  // IPTC Info > Lookup on "Pier" finds nothing; Write-in adds it to Subject, and the
  // lookup then lists it.
  std::string warning, authority;
  std::vector<std::string> before, after;
  int reopenedX = -1, reopenedY = -1;
  std::vector<std::string> afterReturn;
  bool cancelledAddsNothing = false, escapedAddsNothing = false, saveAsked = false;
  const std::string bytes = sktest::ReadFile(photo);
  sktest::WhenModal(
      [&](Gtk::Window& info) {
        IPTCDialogWindow* current = IPTCDialogWindow::Current();
        ASSERT_NE(current, nullptr);
        auto* form = dynamic_cast<CIPTCInfoQW*>(&current->Dialog());
        ASSERT_NE(form, nullptr);
        SKTextView* caption = current->TextViewOf(form->m_captionEdit);
        ASSERT_NE(caption, nullptr);
        caption->get_buffer()->set_text("Pier");
        caption->get_buffer()->place_cursor(caption->get_buffer()->end());
        sktest::WhenModal(
            [&](Gtk::Window& lookup) {
              before = ListRows(&lookup);
              Gtk::Button* writeIn = sktest::FindButton(&lookup, "Write-in");
              ASSERT_NE(writeIn, nullptr);
              sktest::WhenModal(
                  [&](Gtk::Window& add) {
                    std::vector<Gtk::Label*> labels;
                    sktest::CollectWidgets(&add, labels);
                    for (Gtk::Label* label : labels)
                      if (label->get_name() == "writeInWarningStatic") warning = label->get_text();
                    std::vector<Gtk::ComboBoxText*> combos;
                    sktest::CollectWidgets(&add, combos);
                    if (!combos.empty()) authority = combos.front()->get_active_text();
                    EXPECT_TRUE(sktest::MoveWindowTo(add, 200, 140));
                    Gtk::Button* addButton = sktest::FindButton(&add, "Add");
                    ASSERT_NE(addButton, nullptr);
                    ClickWithPointer(*addButton, 0);
                    EndIfStillOpen(add);
                  },
                  30000, 3);
              ClickWithPointer(*writeIn);
              after = ListRows(&lookup);
              // Opened again, it stands where it was left; Cancel adds nothing.
              sktest::WhenModal(
                  [&](Gtk::Window& add) {
                    add.get_position(reopenedX, reopenedY);
                    Gtk::Button* cancel = sktest::FindButton(&add, "Cancel");
                    ASSERT_NE(cancel, nullptr);
                    ClickWithPointer(*cancel, 0);
                    EndIfStillOpen(add);
                  },
                  30000, 3);
              ClickWithPointer(*writeIn);
              cancelledAddsNothing = ListRows(&lookup) == after;
              // Escape closes it as Cancel does; Return presses Add.
              sktest::WhenModal(
                  [&](Gtk::Window& add) {
                    PressKeyIn(add, "Escape", 0);
                    EndIfStillOpen(add);
                  },
                  30000, 3);
              ClickWithPointer(*writeIn);
              escapedAddsNothing = ListRows(&lookup) == after;
              std::vector<Gtk::Entry*> edits;
              sktest::CollectWidgets(&lookup, edits);
              ASSERT_FALSE(edits.empty());
              edits.front()->set_text("Jetty");
              sktest::WhenModal(
                  [&](Gtk::Window& add) {
                    PressKeyIn(add, "Return", 0);
                    EndIfStillOpen(add);
                  },
                  30000, 3);
              ClickWithPointer(*writeIn);
              afterReturn = ListRows(&lookup);
              sktest::ClickButton(lookup, "Cancel");
              EndIfStillOpen(lookup);
            },
            30000, 2);
        Gtk::Button* lookupButton = sktest::FindButton(&info, "Lookup");
        ASSERT_NE(lookupButton, nullptr);
        ClickWithPointer(*lookupButton);
        // The caption was edited, so Cancel asks whether to save it: No leaves the photo.
        sktest::WhenModal(
            [&](Gtk::Window& question) {
              std::vector<Gtk::Label*> labels;
              sktest::CollectWidgets(&question, labels);
              for (Gtk::Label* label : labels)
                if (label->get_text().find("Changes have been made") != Glib::ustring::npos) saveAsked = true;
              Gtk::Button* no = sktest::FindButton(&question, "No");
              ASSERT_NE(no, nullptr);
              ClickWithPointer(*no, 0);
              EndIfStillOpen(question);
            },
            30000, 2);
        Gtk::Button* cancel = sktest::FindButton(&info, "Cancel");
        ASSERT_NE(cancel, nullptr);
        ClickWithPointer(*cancel, 0);
        EndIfStillOpen(info);
      },
      60000);
  sktest::PressKey(*window, GDK_KEY_i);
  EXPECT_TRUE(before.empty());
  EXPECT_EQ(warning, "Add \"Pier\" as a write-in to:");
  EXPECT_EQ(authority, "Subject");
  EXPECT_EQ(after, (std::vector<std::string>{"Pier (Subject:Pier)"}));
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("QWAddWriteInDialog_Position", ""), "200, 140");
  EXPECT_EQ(std::make_pair(reopenedX, reopenedY), std::make_pair(200, 140));
  EXPECT_TRUE(cancelledAddsNothing);
  EXPECT_TRUE(escapedAddsNothing);
  EXPECT_EQ(afterReturn, (std::vector<std::string>{"Jetty (Subject:Jetty)"}));
  EXPECT_TRUE(saveAsked);
  EXPECT_EQ(IPTCDialogWindow::Current(), nullptr);
  EXPECT_TRUE(sktest::ReadFile(photo) == bytes) << "the photo was rewritten";
  writeIns.clear();
  for (const auto& w : QWCustom::GetQWCustom()->FindAuthority(subject)->writeIns()) writeIns.push_back(w->getName());
  EXPECT_EQ(writeIns, (std::vector<std::string>{"Quay", "Pier", "Jetty"}));
}

// At the start-up's load the question about a write-in the agency's data now holds
// is answered by its buttons and by the keys: Remove and Return drop the write-in,
// Keep and Escape keep it; each time it reopens where the user left it.
TEST_F(QWCustomWalkTest, TheWriteInExistsQuestionAnswersByButtonAndKey) {
  SK_SKIP_WITHOUT_PROGRAM("zip");
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(InstallFixtureData());
  const std::string subject = "00000000000000000000000000000001";
  struct Case {
    const char* answer;  // a button's title, or a key
    bool isKey;
    std::vector<std::string> writeInsAfter;
  };
  const Case cases[] = {
      {"Keep", false, {"Harbor", "Quay"}},
      {"Remove", false, {"Quay"}},
      {"Return", true, {"Quay"}},
      {"Escape", true, {"Harbor", "Quay"}},
  };
  // Where the previous question was left (none before the first).
  int leftX = -1, leftY = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    QWCustom::SaveWriteInsAndRelease();
    sktest::WriteFile(QWCustom::WriteInsPath(), subject + "|Harbor|" + kQWNullId + "\r\n" + subject + "|Quay|" +
                                                    kQWNullId + "\r\n");
    GetApplicationSettings().qwCustomWriteInsAlreadyChecked = false;
    int shownX = -1, shownY = -1;
    const int placeX = 110 + 20 * int(&c - cases), placeY = 80 + 10 * int(&c - cases);
    std::vector<std::string> places;
    WhenModalTitled("Write-in Exists", [&](Gtk::Window& exists) {
      places = ListRows(&exists);
      exists.get_position(shownX, shownY);
      // The next case finds it where this one left it.
      EXPECT_TRUE(sktest::MoveWindowTo(exists, placeX, placeY));
      if (c.isKey) {
        PressKeyIn(exists, c.answer, 0);
      } else {
        Gtk::Button* button = sktest::FindButton(&exists, c.answer);
        ASSERT_NE(button, nullptr);
        ClickWithPointer(*button, 0);
      }
      EndIfStillOpen(exists);
    });
    ASSERT_TRUE(GetShellServices().LoadNewsAgencyData());
    EXPECT_EQ(places, (std::vector<std::string>{"Harbor (Subject:Places:Harbor)"}));
    if (leftX != -1) {
      EXPECT_EQ(std::make_pair(shownX, shownY), std::make_pair(leftX, leftY));
    }
    leftX = placeX;
    leftY = placeY;
    std::vector<std::string> writeIns;
    for (const auto& w : QWCustom::GetQWCustom()->FindAuthority(subject)->writeIns()) writeIns.push_back(w->getName());
    EXPECT_EQ(writeIns, c.writeInsAfter);
    EXPECT_TRUE(GetApplicationSettings().qwCustomWriteInsAlreadyChecked);
  }
}

// With no authority that takes write-ins, the add dialog offers none and Add stays
// off, so only Cancel ends it, which answers false and adds nothing.
TEST_F(QWCustomWalkTest, WithoutAnEditableAuthorityOnlyCancelEndsTheAddDialog) {
  SK_SKIP_WITHOUT_PROGRAM("zip");
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(InstallFixtureData(false));
  QWCustom* db = QWCustom::GetQWCustom();
  ASSERT_NE(db, nullptr);
  int offered = -1;
  bool addOn = true;
  WhenModalTitled("Add Write-in", [&](Gtk::Window& add) {
    std::vector<Gtk::ComboBoxText*> combos;
    sktest::CollectWidgets(&add, combos);
    if (!combos.empty()) offered = gtk_tree_model_iter_n_children(GTK_TREE_MODEL(combos.front()->get_model()->gobj()), nullptr);
    Gtk::Button* addButton = sktest::FindButton(&add, "Add");
    ASSERT_NE(addButton, nullptr);
    addOn = addButton->get_sensitive();
    // Return presses nothing while Add is off.
    PressKeyIn(add, "Return");
    EXPECT_TRUE(SKModal::IsRunningFor(&add)) << "Return ended the dialog with Add off";
    Gtk::Button* cancel = sktest::FindButton(&add, "Cancel");
    ASSERT_NE(cancel, nullptr);
    ClickWithPointer(*cancel, 0);
    EndIfStillOpen(add);
  });
  EXPECT_FALSE(RunAddWriteInDialog("Pier"));
  EXPECT_EQ(offered, 0);
  EXPECT_FALSE(addOn);
  EXPECT_TRUE(db->FindAuthority("00000000000000000000000000000001")->writeIns().empty());
}

// With UseClassicIPTC on, "I" opens the classic window in its news-agency form: the
// browser (with its help window) adds the term and OK writes it into the photo.
TEST_F(QWCustomWalkTest, TheClassicFormCarriesTheListIntoThePhoto) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("zip");
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg"));
  GetAccessibilitySettings().useClassicIPTC = true;
  std::string photo;
  ContactSheetWindow* window = OpenOnePhoto(photo);
  ASSERT_NE(window, nullptr);
  const std::string term = "Subject|Harbor|00000000000000000000000000000003";
  bool shown = false, helped = false;
  sktest::WhenModal(
      [&](Gtk::Window& info) {
        shown = true;
        ClassicIPTCDialogWindow* classic = ClassicIPTCDialogWindow::Current();
        ASSERT_NE(classic, nullptr) << "IPTC Info did not open in its classic window";
        auto* form = dynamic_cast<CIPTCClassicInfoQW*>(&classic->Dialog());
        ASSERT_NE(form, nullptr) << "the classic window is not the news-agency form";
        Gtk::Button* remove = sktest::FindButton(&info, "Remove");
        ASSERT_NE(remove, nullptr);
        EXPECT_FALSE(remove->get_sensitive());
        sktest::WhenModal(
            [&](Gtk::Window& browserWindow) {
              QWCustomBrowserWindow* browser = QWCustomBrowserWindow::Current();
              ASSERT_NE(browser, nullptr);
              sktest::WhenModal(
                  [&](Gtk::Window& help) {
                    helped = help.get_title() == "QW Custom Fields Help";
                    sktest::ClickButton(help, "Close");
                  },
                  30000, 3);
              sktest::ClickButton(browserWindow, "Help");
              browser->m_findField.set_text("harb");
              browser->m_findButton.clicked();
              browser->m_addButton.clicked();
              sktest::ClickButton(browserWindow, "Save");
              EndIfStillOpen(browserWindow);
            },
            30000, 2);
        sktest::ClickButton(info, "Custom...");
        EXPECT_EQ(form->qw.list, (IPTCQWCustomList{term}));
        sktest::ClickButton(info, "OK");
      },
      60000);
  sktest::PressKey(*window, GDK_KEY_i);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(helped);
  EXPECT_EQ(ClassicIPTCDialogWindow::Current(), nullptr);
  const sktest::RunResult xmp = sktest::Run({"exiftool", "-s", "-XMP:all", photo});
  EXPECT_NE(xmp.out.find("Harbor|00000000000000000000000000000003"), std::string::npos) << xmp.out;
}
