// Opens IPTC Info, the Stationery Pad, the keywords dialog (from the Keywords
// pop-up) and the Variables palette (from the Variables... button) as a user does,
// at their default size and at the smallest size each window allows, and checks
// what is on screen region by region: no control's allocation lies over another's,
// IPTC Info's fields take the window's width, and every region of the screenshot
// shows what the window draws there. The palette stays up while the pointer and
// the keys are on it, Escape closes it and a field taking the focus leaves it closed.
#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "IPTCDialogs/CIPTCInfo.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "IPTCDialogs/IPTCPickListCommands.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Browser/IPTCFieldsBox.h"
#include "Source_GTK/Framework/CPopupMenuButton.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Source_GTK/IPTCDialogs/CustomClearIPTCFieldsDialogController.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindows.h"
#include "Source_GTK/IPTCDialogs/PickListEditorInstall.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramWalkFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using sktest::WaitFor;

// A control on screen: its rectangle in the window and a name for the messages.
struct Placed {
  Gtk::Widget* widget = nullptr;
  Gdk::Rectangle rect;
  std::string name;
};

std::string NameOf(Gtk::Widget& widget) {
  std::string name = G_OBJECT_TYPE_NAME(widget.gobj());
  std::string text;
  if (auto* button = dynamic_cast<Gtk::Button*>(&widget)) text = button->get_label();
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) text = label->get_text();
  if (auto* entry = dynamic_cast<Gtk::Entry*>(&widget)) text = entry->get_text();
  return text.empty() ? name : name + " \"" + text + "\"";
}

bool Intersect(const Gdk::Rectangle& a, const Gdk::Rectangle& b, Gdk::Rectangle& out) {
  const int left = std::max(a.get_x(), b.get_x()), top = std::max(a.get_y(), b.get_y());
  const int right = std::min(a.get_x() + a.get_width(), b.get_x() + b.get_width());
  const int bottom = std::min(a.get_y() + a.get_height(), b.get_y() + b.get_height());
  if (right <= left || bottom <= top) return false;
  out = Gdk::Rectangle(left, top, right - left, bottom - top);
  return true;
}

// Boxes that only arrange their children; everything else is one control.
bool ArrangesOnly(Gtk::Widget& widget) {
  if (dynamic_cast<Gtk::ScrolledWindow*>(&widget)) {
    auto* child = dynamic_cast<Gtk::Bin&>(widget).get_child();
    return dynamic_cast<Gtk::Viewport*>(child) != nullptr;
  }
  if (dynamic_cast<Gtk::Button*>(&widget) || dynamic_cast<Gtk::ComboBox*>(&widget) ||
      dynamic_cast<Gtk::SpinButton*>(&widget) || dynamic_cast<Gtk::TreeView*>(&widget) ||
      dynamic_cast<Gtk::TextView*>(&widget) || dynamic_cast<Gtk::Entry*>(&widget))
    return false;
  if (std::string(G_OBJECT_TYPE_NAME(widget.gobj())) == "gtkmm__GtkFrame" ||
      std::string(G_OBJECT_TYPE_NAME(widget.gobj())).find("TextViewFrame") != std::string::npos)
    return false;
  return dynamic_cast<Gtk::Container*>(&widget) != nullptr;
}

// The mapped controls under `widget`, each clipped to the scrolled windows it lies in.
void CollectControls(Gtk::Widget& widget, Gtk::Window& top, const Gdk::Rectangle& clip, std::vector<Placed>& out) {
  if (!widget.get_mapped() || widget.get_allocated_width() <= 1 || widget.get_allocated_height() <= 1) return;
  int x = 0, y = 0;
  if (!widget.translate_coordinates(top, 0, 0, x, y)) return;
  Gdk::Rectangle rect(x, y, widget.get_allocated_width(), widget.get_allocated_height());
  Gdk::Rectangle visible;
  if (!Intersect(rect, clip, visible)) return;
  if (!ArrangesOnly(widget)) {
    out.push_back({&widget, visible, NameOf(widget)});
    return;
  }
  const Gdk::Rectangle inner = dynamic_cast<Gtk::ScrolledWindow*>(&widget) ? visible : clip;
  for (Gtk::Widget* child : dynamic_cast<Gtk::Container&>(widget).get_children())
    CollectControls(*child, top, inner, out);
}

std::vector<Placed> Controls(Gtk::Window& window) {
  std::vector<Placed> out;
  const Gdk::Rectangle all(0, 0, window.get_allocated_width(), window.get_allocated_height());
  if (Gtk::Widget* child = window.get_child()) CollectControls(*child, window, all, out);
  return out;
}

std::string Describe(const Gdk::Rectangle& r) {
  std::ostringstream s;
  s << r.get_width() << "x" << r.get_height() << "+" << r.get_x() << "+" << r.get_y();
  return s.str();
}

// Every pair of controls whose allocations share pixels, one a line.
std::string Overlaps(Gtk::Window& window) {
  const std::vector<Placed> controls = Controls(window);
  std::string found;
  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j) {
      Gdk::Rectangle both;
      if (!Intersect(controls[i].rect, controls[j].rect, both)) continue;
      found += controls[i].name + " " + Describe(controls[i].rect) + " lies over " + controls[j].name + " " +
               Describe(controls[j].rect) + "\n";
    }
  return found;
}

// The window's pixels as the X server shows them against what GTK draws, compared
// region by region (every control, and tiles of 48 pixels over the rest): the
// regions whose pixels differ.
std::string UnpaintedRegions(Gtk::Window& window) {
  // Draws the window has queued reach the screen first.
  gdk_display_sync(gdk_display_get_default());
  sktest::PumpEvents(100);
  const int width = window.get_allocated_width(), height = window.get_allocated_height();
  int ox = 0, oy = 0;
  window.get_window()->get_origin(ox, oy);
  Glib::RefPtr<Gdk::Pixbuf> shot =
      Gdk::Pixbuf::create(Gdk::Screen::get_default()->get_root_window(), ox, oy, width, height);
  if (!shot) return "no screenshot";
  Cairo::RefPtr<Cairo::ImageSurface> drawn = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
  {
    Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create(drawn);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
  }
  drawn->flush();
  auto differs = [&](const Gdk::Rectangle& r) {
    int different = 0;
    const int channels = shot->get_n_channels();
    for (int y = r.get_y(); y < r.get_y() + r.get_height(); ++y)
      for (int x = r.get_x(); x < r.get_x() + r.get_width(); ++x) {
        const guint8* s = shot->get_pixels() + y * shot->get_rowstride() + x * channels;
        const unsigned char* d = drawn->get_data() + y * drawn->get_stride() + x * 4;
        // Cairo's RGB24 is B, G, R in memory on this little-endian machine.
        if (std::abs(s[0] - d[2]) > 24 || std::abs(s[1] - d[1]) > 24 || std::abs(s[2] - d[0]) > 24) ++different;
      }
    // A caret or a focus ring may differ; a region left unpainted differs throughout.
    return different * 10 > r.get_width() * r.get_height();
  };
  std::vector<std::pair<Gdk::Rectangle, std::string>> regions;
  for (const Placed& control : Controls(window)) regions.emplace_back(control.rect, control.name);
  for (int y = 0; y < height; y += 48)
    for (int x = 0; x < width; x += 48)
      regions.emplace_back(Gdk::Rectangle(x, y, std::min(48, width - x), std::min(48, height - y)), "the window");
  std::string found;
  for (const auto& [rect, name] : regions)
    if (differs(rect)) found += name + " " + Describe(rect) + " is not painted as drawn\n";
  return found;
}

// The window at the smallest size it allows (its content's minimum and its hints).
void ShrinkToSmallest(Gtk::Window& window) {
  window.resize(1, 1);
  int minimumHeight = 0, naturalHeight = 0, minimumWidth = 0, naturalWidth = 0;
  window.get_preferred_width(minimumWidth, naturalWidth);
  window.get_preferred_height(minimumHeight, naturalHeight);
  WaitFor(
      [&] {
        return window.get_allocated_width() <= std::max(minimumWidth, 1) + 40 &&
               window.get_allocated_height() <= std::max(minimumHeight, 400) + 40;
      },
      10);
  sktest::PumpEvents(200);
}

// Both checks, with the size the window has in the message.
void ExpectLaidOut(Gtk::Window& window, const std::string& when) {
  const std::string size = std::to_string(window.get_allocated_width()) + "x" +
                           std::to_string(window.get_allocated_height());
  EXPECT_EQ(Overlaps(window), "") << window.get_title() << " " << when << " (" << size << ")";
  EXPECT_EQ(UnpaintedRegions(window), "") << window.get_title() << " " << when << " (" << size << ")";
}

// Gives the window the X keyboard focus, as clicking into it does.
bool Focus(Gtk::Window& window) {
  const std::string id = sktest::XidOf(window);
  return !id.empty() && sktest::Xdotool({"windowfocus", "--sync", id}, 0).exitCode == 0 &&
         WaitFor([&] { return window.is_active(); }, 10);
}

// The X focus on the root window, as when the window that had it went away and no
// window manager gives it to another: the keys then go where the pointer is.
void FocusFollowsPointer() {
  const std::string root = std::to_string(gdk_x11_window_get_xid(gdk_get_default_root_window()));
  sktest::Xdotool({"windowfocus", root});
}

Gtk::Window* PaletteWindow() {
  VariablesPaletteController* palette = VariablesPaletteController::Shared();
  return palette ? palette->GetWindow() : nullptr;
}

bool PaletteVisible() {
  Gtk::Window* window = PaletteWindow();
  return window && window->get_mapped();
}

}  // namespace

class DialogLayoutWalkTest : public sktest::ProgramWalkFixture {
 protected:
  // As start-up does: the fields' pop-ups open the keywords dialog.
  DialogLayoutWalkTest() : ProgramWalkFixture({.iptcWindows = true, .pickListDialogs = true}) {}
  void SetUp() override {
    ProgramWalkFixture::SetUp();
    // The caret does not blink between the screenshot and the drawing.
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
  }
  void TearDown() override {
    if (VariablesPaletteController* palette = VariablesPaletteController::Shared()) palette->WindowShouldClose();
    ProgramWalkFixture::TearDown();
  }

  bool OpenFolder() {
    const std::string nikon = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
    if (nikon.empty()) return false;
    folder = sktest::MakeTempDir("layout");
    std::filesystem::copy_file(nikon, folder + "/Nikon_D90.jpg");
    doc = controller.NewDocumentFromPath(folder, nullptr);
    if (!doc) return false;
    window = GetShellBrowserSeam().KeyContactSheetWindow();
    sheet = window ? window->selectedContactSheetView() : nullptr;
    if (!sheet || !WaitFor([&] { return !sheet->IsBusy() && sheet->GetNumItems() == 1; })) return false;
    sheet->Grid().SelectNone();
    sheet->Grid().SelectRangeFromThrough(0, 0);
    if (!Focus(*window)) return false;
    sheet->SetFocus();
    sktest::PumpEvents();
    return true;
  }

  // "I" on the selected photo, then `action` while IPTC Info is up; OK closes it.
  bool RunInfo(const std::function<void(Gtk::Window&, IPTCDialogWindow&, CIPTCInfo&)>& action) {
    bool shown = false;
    sktest::WhenModal([&](Gtk::Window& info) {
      shown = true;
      IPTCDialogWindow* current = IPTCDialogWindow::Current();
      ASSERT_NE(current, nullptr);
      EXPECT_TRUE(WaitFor([&] { return info.get_mapped() && info.get_title() == "IPTC Info for Nikon_D90.jpg"; }));
      sktest::PumpEvents(200);
      action(info, *current, dynamic_cast<CIPTCInfo&>(current->Dialog()));
      current->EndDialog(2);
    });
    sktest::PressKey(*window, GDK_KEY_i);
    return shown;
  }

  std::string folder;
};

TEST_F(DialogLayoutWalkTest, IPTCInfoFillsItsWindowWithNothingOverAnother) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  EXPECT_TRUE(RunInfo([&](Gtk::Window& info, IPTCDialogWindow& w, CIPTCInfo& dialog) {
    for (const char* when : {"at its default size", "at its smallest size"}) {
      if (std::string(when) == "at its smallest size") ShrinkToSmallest(info);
      SKTextView* caption = w.TextViewOf(dialog.m_captionEdit);
      ASSERT_NE(caption, nullptr);
      // The caption box reaches across the window, short of its pop-up button.
      ASSERT_TRUE(WaitFor(
          [&] {
            sktest::PumpEvents(50);
            return caption->get_allocated_width() * 10 >= info.get_allocated_width() * 8;
          },
          10))
          << "caption " << caption->get_allocated_width() << " wide in a window " << info.get_allocated_width()
          << " wide " << when;
      // Some of the fields show, however small the window.
      EXPECT_TRUE(caption->get_mapped()) << when;
      EXPECT_GE(caption->get_allocated_height(), 40) << when;
      ExpectLaidOut(info, when);
    }
  }));
}

TEST_F(DialogLayoutWalkTest, TheStationeryPadShowsEveryControlClearOfTheOthers) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  Gtk::MenuItem* padItem = sktest::MenuBarItem(window, "Image", "IPTC Stationery Pad…");
  ASSERT_NE(padItem, nullptr);
  bool shown = false;
  sktest::WhenModal([&](Gtk::Window& pad) {
    shown = true;
    IPTCDialogWindow* current = IPTCDialogWindow::Current();
    ASSERT_NE(current, nullptr);
    ASSERT_TRUE(WaitFor([&] { return pad.get_mapped(); }));
    sktest::PumpEvents(200);
    auto& stationery = dynamic_cast<CIPTCStationeryPad&>(current->Dialog());
    // Every date mode: the pickers show in some, and lie over nothing in any.
    Gtk::ComboBoxText* dateMode = current->ComboOf(stationery.m_dateCombo);
    ASSERT_NE(dateMode, nullptr);
    for (int mode = 0; mode < 4; ++mode) {
      dateMode->set_active(mode);
      sktest::PumpEvents(100);
      ExpectLaidOut(pad, "at its default size, date mode " + std::to_string(mode));
    }
    ShrinkToSmallest(pad);
    ExpectLaidOut(pad, "at its smallest size");
    current->EndDialog(2);
  });
  padItem->activate();
  EXPECT_TRUE(shown);
}

TEST_F(DialogLayoutWalkTest, TheKeywordsDialogFromTheKeywordsPopupPaintsAllOfItself) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  EXPECT_TRUE(RunInfo([&](Gtk::Window& info, IPTCDialogWindow& w, CIPTCInfo&) {
    PopupMenuButton* keywords = w.PopupButton(IPTCPopupControlID(11, 0));
    ASSERT_NE(keywords, nullptr);
    IPTCFieldsBox::MakeViewVisible(&keywords->Button());
    sktest::PumpEvents(200);
    bool opened = false;
    sktest::WhenModal(
        [&](Gtk::Window& dialog) {
          opened = true;
          EXPECT_EQ(dialog.get_title(), "IPTC Keywords");
          ASSERT_TRUE(WaitFor([&] { return dialog.get_mapped(); }));
          sktest::PumpEvents(200);
          ExpectLaidOut(dialog, "at its default size");
          ShrinkToSmallest(dialog);
          ExpectLaidOut(dialog, "at its smallest size");
          SKModal::AbortInnermost();
        },
        60000, 2);
    sktest::ClickWidget(keywords->Button(), 1, 0);
    ASSERT_TRUE(WaitFor([&] { return keywords->Menu().get_mapped(); }, 10));
    Gtk::MenuItem* edit = sktest::FindMenuItem(keywords->Menu(), "Edit Keywords...");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(WaitFor([&] { return edit->get_mapped() && edit->get_allocated_height() > 1; }, 10));
    sktest::PumpEvents(200);
    sktest::ClickWidget(*edit, 1, 0);
    EXPECT_TRUE(WaitFor([&] { return opened; }, 20));
    (void)info;
  }));
}

TEST_F(DialogLayoutWalkTest, ThePaletteOpensWhenAskedAndStaysClosedWhenClosed) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  ASSERT_TRUE(OpenFolder()) << sktest::LastMissingTestData();
  EXPECT_TRUE(RunInfo([&](Gtk::Window& info, IPTCDialogWindow& w, CIPTCInfo& dialog) {
    SKTextView* caption = w.TextViewOf(dialog.m_captionEdit);
    Gtk::Button* variables = sktest::FindButton(&info, "Variables...");
    ASSERT_TRUE(caption && variables);
    ASSERT_TRUE(Focus(info));
    // Focusing fields opens nothing.
    sktest::ClickWidget(*caption);
    EXPECT_FALSE(PaletteVisible());

    sktest::ClickWidget(*variables, 1, 0);
    ASSERT_TRUE(WaitFor([] { return PaletteVisible(); }, 10));
    Gtk::Window& palette = *PaletteWindow();
    EXPECT_TRUE(sktest::MoveWindowTo(palette, info.get_allocated_width() + 20, 0));
    ExpectLaidOut(palette, "at its default size");

    // With the keys following the pointer, the pointer and a key on the palette
    // leave it up: the program has not gone to the background.
    FocusFollowsPointer();
    // The X server sends the key to the window under the pointer it has: no pause.
    sktest::MovePointerTo(palette, palette.get_allocated_width() / 2, 60, 0);
    sktest::Xdotool({"key", "shift"}, 0);
    ASSERT_TRUE(WaitFor([&] { return palette.is_active() || !info.is_active(); }, 10));
    EXPECT_FALSE(WaitFor([] { return !PaletteVisible(); }, 2)) << "the palette hid under the pointer";
    EXPECT_TRUE(VariablesPaletteController::IsShown());

    // Escape on it closes it, and it stays closed when a field gets the focus.
    sktest::Xdotool({"key", "Escape"}, 0);
    ASSERT_TRUE(WaitFor([] { return !PaletteVisible(); }, 10));
    EXPECT_FALSE(VariablesPaletteController::IsShown());
    EXPECT_TRUE(SKModal::InnermostWindow() == &info) << "Escape on the palette closed IPTC Info";
    sktest::MovePointerTo(*caption, 20, 10, 50);
    sktest::Xdotool({"click", "1"}, 0);
    ASSERT_TRUE(WaitFor([&] { return info.is_active() && info.get_focus() == caption; }, 10));
    EXPECT_FALSE(WaitFor([] { return PaletteVisible(); }, 2)) << "the palette came back with the field's focus";

    // The button opens it again, and the smallest palette still lays out.
    sktest::ClickWidget(*variables, 1, 0);
    ASSERT_TRUE(WaitFor([] { return PaletteVisible(); }, 10));
    ShrinkToSmallest(palette);
    ExpectLaidOut(palette, "at its smallest size");
  }));
}
