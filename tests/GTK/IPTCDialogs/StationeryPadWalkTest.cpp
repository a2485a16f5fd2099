// The IPTC Stationery Pad as a user closes it and sets its date: Ctrl+Shift+I in
// the browser opens it; Escape on a pad nobody touched closes it without a word,
// whatever it was opened on; after typing or a changed date popup, Escape asks
// whether to save, and Yes stores the pad, No closes it as it was stored, Cancel
// keeps it open with the typing. The date popup's four modes show the date picker
// as they say: the date below (shown, editable), today's date (shown, greyed), the
// capture and file dates (no picker at all). Keys and pointer come through the X
// server (xdotool); the question is the program's real message box.
#include <gtest/gtest.h>

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "IPTCDialogs/CIPTCInfoControls.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/XMPNamespaces.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/CDateTimeCtrl.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Variables/CSequence.h"
#include "Variables/VariablesInstall.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/PhotographersDaySupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/IPTCWindowsFixture.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::WaitFor;

constexpr char kStoredPadKey[] = "IPTCStationeryPadXMP";

KIVPrefs* Prefs() { return &KIVPrefs::GetGlobalKIVPrefs(); }

std::string StoredPadText() { return CPreferences::GetPreferences()->GetString(kStoredPadKey, "<none>"); }

IPTCRec StoredPad() {
  IPTCRec pad;
  IPTC_XMP_Utils::LoadStationeryPad(Prefs(), &pad);
  return pad;
}

// The question of a message box: its longest label (the others are its buttons').
std::string BoxQuestion(Gtk::Window& box) {
  std::vector<Gtk::Label*> labels;
  sktest::CollectWidgets(&box, labels);
  std::string words;
  for (Gtk::Label* label : labels)
    if (label->get_text().size() > words.size()) words = label->get_text();
  return words;
}

// Scrolls the pad's fields with the mouse wheel until the widget lies inside the
// visible part of its scroller, as a user brings a field into view.
bool WheelIntoView(Gtk::Widget& widget) {
  Gtk::ScrolledWindow* scroller = nullptr;
  for (Gtk::Widget* up = widget.get_parent(); up && !scroller; up = up->get_parent())
    scroller = dynamic_cast<Gtk::ScrolledWindow*>(up);
  if (!scroller) return false;
  auto inView = [&] {
    int x = 0, y = 0;
    if (!widget.translate_coordinates(*scroller, 0, 0, x, y)) return false;
    return y >= 0 && y + widget.get_allocated_height() <= scroller->get_allocated_height();
  };
  for (int turn = 0; turn < 200 && !inView(); ++turn) {
    int x = 0, y = 0;
    widget.translate_coordinates(*scroller, 0, 0, x, y);
    const double before = scroller->get_vadjustment()->get_value();
    if (!sktest::MovePointerTo(*scroller, scroller->get_allocated_width() / 2, scroller->get_allocated_height() / 2,
                               20))
      return false;
    sktest::Xdotool({"click", y < 0 ? "4" : "5"}, 20);
    WaitFor([&] { return scroller->get_vadjustment()->get_value() != before; }, 2);
  }
  return inView();
}

}  // namespace

class StationeryPadWalkTest : public sktest::IPTCWindowsFixture {
 protected:
  void SetUp() override {
    if (!sktest::HaveProgram("xdotool")) SK_MISSING("the program xdotool");
    SK_SKIP_WITHOUT_DISPLAY();
    IPTCWindowsFixture::SetUp();
    const std::string nikon = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
    if (nikon.empty()) SK_MISSING("camera test file " << sktest::LastMissingTestData());
    folder = sktest::MakeTempDir("padwalk");
    std::filesystem::copy_file(nikon, folder + "/Nikon_D90.jpg");
    doc = controller.NewDocumentFromPath(folder, nullptr);
    ASSERT_NE(doc, nullptr);
    window = GetShellBrowserSeam().KeyContactSheetWindow();
    sheet = window ? window->selectedContactSheetView() : nullptr;
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 1; }));
  }
  void TearDown() override {
    m_watch.disconnect();
    m_questions.disconnect();
    IPTCWindowsFixture::TearDown();
  }

  // Answers every question box that shows (a modal window above the pad) with the
  // button `answer`, clicked with the pointer; notes its words.
  void AnswerQuestionsWith(const std::string& answer) {
    m_questions.disconnect();
    // The next box may take the memory of the one answered last.
    m_answered = nullptr;
    m_questions = Glib::signal_timeout().connect(
        [this, answer] {
          Gtk::Window* box = SKModal::InnermostWindow();
          if (SKModal::Depth() < 2) m_answered = nullptr;
          if (!box || SKModal::Depth() < 2 || !box->get_visible() || box == m_answered) return true;
          Gtk::Button* button = sktest::FindButton(box, answer);
          if (!button || !button->get_mapped()) return true;
          m_answered = box;
          asked.push_back(BoxQuestion(*box));
          sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*box)}, 50);
          // The caller waits on what the answer does.
          sktest::ClickWidget(*button, 1, 0);
          return true;
        },
        20);
  }

  // Ctrl+Shift+I in the browser opens the pad; `action` runs while it is up, the
  // pad's window holding the keyboard focus. False when the pad never showed or
  // stayed open after the action.
  bool WithPad(const std::function<void(Gtk::Window&, IPTCDialogWindow&, CIPTCStationeryPad&)>& action) {
    // A pad or question still open a minute and a half on fails the case and closes.
    sktest::RestartWatchdog();
    m_watch.disconnect();
    m_watch = WatchModalWindows(90);
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}, 0);
    if (!WaitFor([&] { return window->is_active(); }, 10)) return false;
    bool shown = false;
    sktest::WhenModal([&](Gtk::Window& padWindow) {
      shown = true;
      IPTCDialogWindow* current = IPTCDialogWindow::Current();
      ASSERT_NE(current, nullptr);
      sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(padWindow)}, 0);
      ASSERT_TRUE(WaitFor([&] { return padWindow.is_active(); }, 10));
      action(padWindow, *current, dynamic_cast<CIPTCStationeryPad&>(current->Dialog()));
      if (padWindow.get_visible()) {
        ADD_FAILURE() << "the pad stayed open";
        SKModal::AbortInnermost();
      }
    });
    sktest::Xdotool({"key", "ctrl+shift+i"}, 0);
    return WaitFor([&] { return shown && SKModal::Depth() == 0; }, 90);
  }

  // Escape in the pad; true when its window went away, false when it stays after a
  // question was answered (or nothing happened within the wait).
  bool EscapeCloses(Gtk::Window& padWindow) {
    const size_t before = asked.size();
    sktest::Xdotool({"key", "Escape"}, 0);
    WaitFor([&] { return !padWindow.get_visible() || (asked.size() > before && SKModal::Depth() == 1); }, 20);
    return !padWindow.get_visible();
  }

  // Clicks into the field's view and types the text with the keyboard.
  void TypeInto(IPTCDialogWindow& w, const CIPTCEditField& field, const std::string& text) {
    SKTextView* view = w.TextViewOf(field);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WheelIntoView(*view));
    sktest::ClickWidget(*view, 1, 0);
    ASSERT_TRUE(WaitFor([&] { return view->has_focus(); }, 10));
    ASSERT_TRUE(sktest::day::TypeIntoView(*view, text));
  }

  std::vector<std::string> asked;
  std::string folder;

 private:
  sigc::connection m_watch, m_questions;
  Gtk::Window* m_answered = nullptr;
};

// What the pad was opened on; each pad closed untouched with Escape.
struct StoredPadCase {
  const char* name;
  std::optional<int> dateMode;  // none: no pad was ever stored
  bool withHeadline;
};

TEST_F(StationeryPadWalkTest, EscapeClosesAnUntouchedPadWithoutAQuestion) {
  if (IsSkipped() || HasFatalFailure()) return;
  const StoredPadCase cases[] = {
      {"never stored", std::nullopt, false},
      {"stored with a headline and its own date", 0, true},
      {"stored on today's date", 1, true},
      {"stored on the capture date", 2, false},
      {"stored on the file date", 3, true},
  };
  for (const StoredPadCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPreferences::GetPreferences()->DeleteValue(kStoredPadKey);
    if (c.dateMode) {
      IPTCRec pad;
      if (c.withHeadline) {
        pad.headline = "Harbour at dawn";
        IPTCSetFieldFlag(&pad, 1, kIPTCHeadline, 0);
      }
      VTDateTime date;
      date.year = 2021;
      date.month = 6;
      date.day = 5;
      IPTCSetDateCreatedDateOnly(&pad, date);
      pad.applyDateType = static_cast<uint16_t>(*c.dateMode);
      ASSERT_TRUE(IPTC_XMP_Utils::SaveStationeryPad(Prefs(), &pad));
    }
    const std::string stored = StoredPadText();
    asked.clear();
    AnswerQuestionsWith("No");
    ASSERT_TRUE(WithPad([&](Gtk::Window& padWindow, IPTCDialogWindow& w, CIPTCStationeryPad& pad) {
      EXPECT_EQ(padWindow.get_title(), "IPTC Stationery Pad");
      if (c.withHeadline) {
        EXPECT_EQ(sktest::ShownText(w, pad.m_headlineEdit), "Harbour at dawn");
      }
      EXPECT_TRUE(EscapeCloses(padWindow));
    }));
    EXPECT_EQ(asked, std::vector<std::string>{});
    EXPECT_EQ(StoredPadText(), stored);
  }
}

// A pad typed into, closed with Escape, the question answered with each button.
struct AnswerCase {
  const char* answer;
  bool closes;
  bool stores;
};

TEST_F(StationeryPadWalkTest, EscapeOnATypedPadAsksAndEachAnswerDoesWhatItSays) {
  if (IsSkipped() || HasFatalFailure()) return;
  const AnswerCase cases[] = {
      {"Yes", true, true},
      {"No", true, false},
      {"Cancel", false, false},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.answer);
    CPreferences::GetPreferences()->DeleteValue(kStoredPadKey);
    const std::string stored = StoredPadText();
    asked.clear();
    AnswerQuestionsWith(c.answer);
    ASSERT_TRUE(WithPad([&](Gtk::Window& padWindow, IPTCDialogWindow& w, CIPTCStationeryPad& pad) {
      TypeInto(w, pad.m_headlineEdit, "Weir");
      if (HasFatalFailure()) return;
      EXPECT_EQ(EscapeCloses(padWindow), c.closes);
      if (!c.closes) {
        // Still open with what was typed; closing it again asks again, and No closes.
        EXPECT_EQ(sktest::ShownText(w, pad.m_headlineEdit), "Weir");
        AnswerQuestionsWith("No");
        // Back in the pad, as the user clicks into it (no window manager hands the
        // focus back when the question goes).
        sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(padWindow)}, 0);
        ASSERT_TRUE(WaitFor([&] { return padWindow.is_active(); }, 10));
        EXPECT_TRUE(EscapeCloses(padWindow));
      }
    }));
    const std::vector<std::string> question(c.closes ? 1 : 2, kIPTCChangesQuestion);
    EXPECT_EQ(asked, question);
    if (c.stores) {
      const IPTCRec saved = StoredPad();
      EXPECT_EQ(saved.headline, "Weir");
      EXPECT_TRUE(IPTCGetFieldFlag(&saved, kIPTCHeadline, 0));
    } else {
      EXPECT_EQ(StoredPadText(), stored);
    }
  }
}

// The date popup's modes and the picker as the user sees it.
struct DateModeCase {
  const char* choice;
  bool shown;
  bool editable;
};

TEST_F(StationeryPadWalkTest, TheDatePopupShowsGreysOrHidesThePicker) {
  if (IsSkipped() || HasFatalFailure()) return;
  IPTCRec stored;
  VTDateTime date;
  date.year = 2021;
  date.month = 6;
  date.day = 5;
  IPTCSetDateCreatedDateOnly(&stored, date);
  ASSERT_TRUE(IPTC_XMP_Utils::SaveStationeryPad(Prefs(), &stored));
  const std::string before = StoredPadText();
  VTDateTime today;
  today.SetToToday();
  const DateModeCase cases[] = {
      {"Use Date Below", true, true},
      {"Use Today's Date", true, false},
      {"Use Capture Date", false, false},
      {"Use File Date", false, false},
      {"Use Date Below", true, true},
  };
  AnswerQuestionsWith("No");
  ASSERT_TRUE(WithPad([&](Gtk::Window& padWindow, IPTCDialogWindow& w, CIPTCStationeryPad& pad) {
    Gtk::ComboBoxText* popup = w.ComboOf(pad.m_dateCombo);
    SKDatePicker* picker = w.DateOf(pad.m_dateControl);
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(WheelIntoView(*popup));
    auto pickerDate = [&] {
      int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
      picker->GetDateValue(y, mo, d, h, mi, s);
      return std::to_string(y) + "-" + std::to_string(mo) + "-" + std::to_string(d);
    };
    EXPECT_EQ(pickerDate(), "2021-6-5");
    for (const DateModeCase& c : cases) {
      SCOPED_TRACE(c.choice);
      ASSERT_TRUE(sktest::day::ChooseInPopup(*popup, c.choice));
      EXPECT_TRUE(WaitFor([&] { return picker->get_mapped() == c.shown; }, 10)) << "mapped " << picker->get_mapped();
      EXPECT_EQ(picker->get_visible(), c.shown);
      if (c.shown) {
        EXPECT_EQ(picker->is_sensitive(), c.editable);
      }
      if (std::string(c.choice) == "Use Today's Date") {
        EXPECT_EQ(pickerDate(), std::to_string(today.year) + "-" + std::to_string(today.month) + "-" +
                                    std::to_string(today.day));
      } else if (c.shown) {
        EXPECT_EQ(pickerDate(), "2021-6-5");
      }
      if (const char* shot = getenv("SK_PAD_SCREENSHOTS"))
        sktest::Run({"import", "-window", "root", std::string(shot) + "/" + std::to_string(&c - cases) + ".png"});
    }
    // The popup changed and ticked the Date box: Escape asks, No leaves the stored pad.
    EXPECT_TRUE(EscapeCloses(padWindow));
  }));
  EXPECT_EQ(asked, std::vector<std::string>{kIPTCChangesQuestion});
  EXPECT_EQ(StoredPadText(), before);
}

// The pad's Seqn... button, clicked with the pointer, opens Set Sequence over the
// pad; its Cancel leaves the pad open and the number as it was.
TEST_F(StationeryPadWalkTest, TheSequenceButtonOpensSetSequenceOverThePad) {
  if (IsSkipped() || HasFatalFailure()) return;
  CSequence::SetGlobalSequenceString("042");
  std::string shownTitle;
  ASSERT_TRUE(WithPad([&](Gtk::Window& padWindow, IPTCDialogWindow&, CIPTCStationeryPad& pad) {
    Gtk::Button* seqn = sktest::FindButton(&padWindow, pad.m_sequenceButton.title);
    ASSERT_NE(seqn, nullptr);
    sktest::WhenModal(
        [&](Gtk::Window& sequence) {
          shownTitle = sequence.get_title();
          if (Gtk::Button* cancel = sktest::FindButton(&sequence, "Cancel"))
            sktest::ClickWidget(*cancel, 1, 0);
          else
            SKModal::AbortInnermost();
        },
        30000, 2);
    sktest::ClickWidget(*seqn, 1, 0);
    EXPECT_TRUE(WaitFor([&] { return !shownTitle.empty() && SKModal::Depth() == 1; }, 20));
    EXPECT_TRUE(padWindow.get_visible());
    EXPECT_TRUE(EscapeCloses(padWindow));
  }));
  EXPECT_EQ(shownTitle, "Set Sequence");
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "042");
}
