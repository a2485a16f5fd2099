// Panning a zoomed photo beyond the plain drag, as a user does it: space-drag and
// Alt-drag in the crop tool (a plain drag crops), Alt+arrows, the wheel set to pan,
// two previews scrolling in step; pinch and swipe; and the pointer's cursor
// following the tool, the zoom and the keys held. Keys and the pointer come through
// the X server (xdotool). xdotool cannot make touchpad gestures, so pinch and swipe
// are real GDK touchpad events put on the display's event queue for the preview's
// window, in the phases and with the values a touchpad gives them (a swipe's deltas
// come with its updates; its end carries none).
#include <gtest/gtest.h>

#include <gdk/gdk.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Foundation/ThreadedWorker.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "PreviewGuiFixture.h"
#include "Source_GTK/Preview/PreviewCursors.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/SettingsStoreSupport.h"

namespace {

using sktest::FindProgram;
using sktest::WaitFor;
using Strings = std::vector<std::string>;

using sktest::XdotoolQuick;
using sktest::Send;

PreviewWindowController& Preview() { return PreviewWindowController::SharedPreviewWindowController(); }

// The cursor GDK has on the view's window (null: the arrow), by the program's name.
std::string CursorName(COneUpPreview& view) {
  GdkCursor* shown = view.get_window() ? gdk_window_get_cursor(view.get_window()->gobj()) : nullptr;
  if (!shown) return "arrow";
  const std::pair<const char*, Glib::RefPtr<Gdk::Cursor>> cursors[] = {
      {"crop", SKCursors::CropCursor()},        {"move crop", SKCursors::MoveCropCursor()},
      {"rotate crop", SKCursors::RotateCropCursor()}, {"size crop", SKCursors::SizeCropCursor()},
      {"grab hand", SKCursors::GrabHandCursor()}};
  for (const auto& [name, cursor] : cursors)
    if (cursor && cursor->gobj() == shown) return name;
  return "another cursor";
}

std::string Offset(COneUpPreview& view) {
  return std::to_string(view.DisplayOffset()[0]) + "," + std::to_string(view.DisplayOffset()[1]);
}

// A touchpad gesture event as GDK makes it from the device, on the display's queue
// for the view's window (GDK delivers it as any other event).
void PutGesture(COneUpPreview& view, GdkEventType type, GdkTouchpadGesturePhase phase, double x, double y,
                double scaleOrDx, double dy = 0) {
  GdkEvent* event = gdk_event_new(type);
  GdkWindow* window = view.get_window()->gobj();
  int ox = 0, oy = 0;
  gdk_window_get_origin(window, &ox, &oy);
  // Both kinds carry the window, phase, fingers and place in fields of one name.
  auto place = [&](auto& e, int fingers) {
    e.window = GDK_WINDOW(g_object_ref(window));
    e.phase = phase;
    e.time = GDK_CURRENT_TIME;
    e.n_fingers = fingers;
    e.x = x, e.y = y, e.x_root = ox + x, e.y_root = oy + y;
  };
  if (type == GDK_TOUCHPAD_PINCH) {
    place(event->touchpad_pinch, 2);
    event->touchpad_pinch.scale = scaleOrDx;
  } else {
    place(event->touchpad_swipe, 3);
    event->touchpad_swipe.dx = scaleOrDx, event->touchpad_swipe.dy = dy;
  }
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  gdk_event_set_device(event, pointer);
  gdk_event_set_source_device(event, pointer);
  gdk_event_put(event);
  gdk_event_free(event);
  sktest::PumpEvents(50);
}

// A pinch at the view's point: begin, one update at the scale, end.
void Pinch(COneUpPreview& view, double x, double y, double scale) {
  PutGesture(view, GDK_TOUCHPAD_PINCH, GDK_TOUCHPAD_GESTURE_PHASE_BEGIN, x, y, 1.0);
  PutGesture(view, GDK_TOUCHPAD_PINCH, GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, x, y, scale);
  PutGesture(view, GDK_TOUCHPAD_PINCH, GDK_TOUCHPAD_GESTURE_PHASE_END, x, y, scale);
}

// A three-finger swipe across the view by dx, in four updates.
void Swipe(COneUpPreview& view, double dx) {
  const double x = view.get_allocated_width() / 2.0, y = view.get_allocated_height() / 2.0;
  PutGesture(view, GDK_TOUCHPAD_SWIPE, GDK_TOUCHPAD_GESTURE_PHASE_BEGIN, x, y, 0);
  for (int i = 1; i <= 4; ++i)
    PutGesture(view, GDK_TOUCHPAD_SWIPE, GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, x + dx * i / 4, y, dx / 4);
  PutGesture(view, GDK_TOUCHPAD_SWIPE, GDK_TOUCHPAD_GESTURE_PHASE_END, x + dx, y, 0);
}

}  // namespace

// Each case starts without stored preferences, in a settings store of its own.
class PreviewPanAndCursorGuiTest : public PreviewGuiFixture, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    sktest::StartWithoutPreferences();
    PreviewGuiFixture::SetUp();
    if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
    SK_SKIP_WITHOUT_DISPLAY();
  }
  void TearDown() override {
    // The window lives on between walks: leave it in one-up mode without zoom or tool.
    if (PreviewWindowController::Exists() && Preview().Model().IsOpen()) {
      if (Preview().Model().Container().PreviewMode() != 0) Preview().RunCommand(PreviewCommand::kOneUp);
      if (Preview().ZoomState().on) Preview().RunCommand(PreviewCommand::kToggleZoom);
      if (Preview().PrimaryView().CurrentTool() != 0) Preview().RunCommand(PreviewCommand::kToggleCropTool);
    }
    PreviewGuiFixture::TearDown();
  }

  // Zoom on at the panel's factor, or off; the "z" key as the user turns it.
  void Zoom(bool on, double factor = 1.0) {
    if (on && Preview().ZoomState().factor != factor) Preview().AdjustZoomTo(factor);
    if (Preview().ZoomState().on != on) {
      ASSERT_EQ(Send({"key", "z"}).exitCode, 0);
    }
    ASSERT_TRUE(WaitFor(
        [&] { return Preview().ZoomState().on == on && (!on || Preview().ZoomState().factor == factor); }, 30));
  }
  // The crop tool on (1) or off (0) with the "c" key.
  void Tool(COneUpPreview& view, int tool) {
    if (view.CurrentTool() != tool) {
      ASSERT_EQ(Send({"key", "c"}).exitCode, 0);
    }
    ASSERT_TRUE(WaitFor([&] { return view.CurrentTool() == tool; }, 30));
  }
  // The xdotool words that put the real pointer on the view's point.
  static Strings At(Gtk::Widget& view, int x, int y) {
    int sx = 0, sy = 0;
    EXPECT_TRUE(sktest::ScreenPointOf(view, x, y, sx, sy));
    return {"mousemove", std::to_string(sx), std::to_string(sy)};
  }
  // A real drag with the left button from the view's point by (dx, dy), in four
  // steps, `held` ("space", "alt" or "") down throughout.
  static void Drag(Gtk::Widget& view, int x, int y, int dx, int dy, const std::string& held = "") {
    ASSERT_EQ(XdotoolQuick(At(view, x, y)).exitCode, 0);
    if (!held.empty()) {
      ASSERT_EQ(XdotoolQuick({"keydown", held}).exitCode, 0);
    }
    ASSERT_EQ(XdotoolQuick({"mousedown", "1"}).exitCode, 0);
    for (int step = 1; step <= 4; ++step) {
      ASSERT_EQ(XdotoolQuick(At(view, x + dx * step / 4, y + dy * step / 4)).exitCode, 0);
    }
    ASSERT_EQ(XdotoolQuick({"mouseup", "1"}).exitCode, 0);
    if (!held.empty()) {
      ASSERT_EQ(XdotoolQuick({"keyup", held}).exitCode, 0);
    }
  }
  // The preview on a copy of the sample photo, its size known, zoom on or off, the
  // tool given; null when a step did not come.
  COneUpPreview* OpenOnePhoto(bool zoomOn, int tool) {
    OpenPreview();
    if (HasFatalFailure()) return nullptr;
    COneUpPreview& view = Preview().Container().OneUpViewA();
    WaitForTheRenderSize(m_cell);
    Zoom(false);
    // At the factor 1, zoomed by Ctrl+click on the view's centre, which shows the
    // photo's centre there.
    if (zoomOn && !HasFatalFailure()) {
      Zoom(true, 1.0);
      Zoom(false);
      EXPECT_EQ(XdotoolQuick(At(view, view.get_allocated_width() / 2, view.get_allocated_height() / 2)).exitCode, 0);
      EXPECT_EQ(Send({"keydown", "ctrl", "click", "1", "keyup", "ctrl"}).exitCode, 0);
      EXPECT_TRUE(WaitFor([&] { return Preview().ZoomState().on; }, 30));
      if (!Preview().ZoomState().on) return nullptr;
    }
    Tool(view, tool);
    return HasFatalFailure() ? nullptr : &view;
  }
  // The preview on copies of two sample photos, at the first.
  void OpenTwoPhotos(const std::string& tag) {
    std::string folder;
    SamplePhotos(tag, {"Casio_EX-Z3.jpg", "Olympus_E-P3.jpg"}, folder);
    OpenPreviewOn(folder, 2, "Casio_EX-Z3.jpg");
  }
  // The real pointer onto the view's middle from a place beside the previews (the
  // side panels), so that the view sees it enter, and a little further in.
  void Enter(COneUpPreview& view) {
    Gtk::Widget& beside = Preview().Controls().SynchCheckbox();
    ASSERT_EQ(XdotoolQuick(At(beside, 2, 2)).exitCode, 0);
    const int cx = view.get_allocated_width() / 2, cy = view.get_allocated_height() / 2;
    ASSERT_EQ(XdotoolQuick(At(view, cx, cy)).exitCode, 0);
    ASSERT_EQ(XdotoolQuick(At(view, cx + 7, cy)).exitCode, 0);
  }
  // Alt+Right, or Alt+Left where the zoomed photo has no room to the right (with
  // Shift, 50 points): the keys and the move of the offset they give.
  static std::pair<std::string, int> AltArrowWithRoom(COneUpPreview& view, bool shift) {
    int32_t maxH = 0, maxV = 0;
    view.MaxZoomDisplayOffset(&maxH, &maxV);
    const int step = shift ? 50 : 10;
    const bool right = view.DisplayOffset()[0] + step <= maxH;
    return {std::string(shift ? "alt+shift+" : "alt+") + (right ? "Right" : "Left"), right ? step : -step};
  }
  // Two previews side by side, each on its own photo placed at its size, the second selected.
  void ShowTwoUp() {
    PreviewGuiFixture::ShowTwoUp();
    if (HasFatalFailure()) return;
    WaitForTheRenderSize(Preview().Container().OneUpViewA().PreviewItem());
    WaitForTheRenderSize(Preview().Container().OneUpViewB().PreviewItem());
  }
  // Waits for the photo's size, which places the image in the view.
  void WaitForTheRenderSize(uint32_t cell) {
    int32_t w = 0, h = 0;
    KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
    ASSERT_TRUE(WaitFor([&] { return m_doc->ItemMaxRenderImageSize(cell, &w, &h, true, true, prefs) && w > 0; }, 30));
  }
};

// In the crop tool with zoom on, a drag with space or Alt held moves the photo
// with the pointer and crops nothing; a plain drag crops and leaves the photo where
// it is.
TEST_F(PreviewPanAndCursorGuiTest, InTheCropToolSpaceDragAndAltDragPanWhileAPlainDragCrops) {
  COneUpPreview* shown = OpenOnePhoto(true, 1);
  if (!shown) return;
  COneUpPreview& view = *shown;
  const int cx = view.get_allocated_width() / 2, cy = view.get_allocated_height() / 2;
  const struct {
    const char* held;
    bool pans;
  } cases[] = {{"space", true}, {"alt", true}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("held: ") + c.held);
    const int32_t h0 = view.DisplayOffset()[0], v0 = view.DisplayOffset()[1];
    Drag(view, cx, cy, -80, -60, c.held);
    if (HasFatalFailure()) return;
    sktest::PumpEvents(200);
    EXPECT_FALSE(view.CropTool().InCropLoop());
    EXPECT_FALSE(AppUtils::IsBusy());
    if (c.pans) {
      EXPECT_TRUE(WaitFor([&] { return view.DisplayOffset()[0] == h0 + 80 && view.DisplayOffset()[1] == v0 + 60; }, 10))
          << h0 << "," << v0 << " to " << Offset(view);
      EXPECT_FALSE(view.ItemHasCrop());
    } else {
      EXPECT_TRUE(WaitFor([&] { return view.ItemHasCrop(); }, 10));
      EXPECT_EQ(view.DisplayOffset()[0], h0);
      EXPECT_EQ(view.DisplayOffset()[1], v0);
    }
  }
}

// With zoom on, Alt+arrows pan by 10 points and by 50 with Shift; the arrows alone
// leave the offset alone.
TEST_F(PreviewPanAndCursorGuiTest, AltArrowsPanTheZoomedPhotoTenPointsOrFiftyWithShift) {
  COneUpPreview* shown = OpenOnePhoto(true, 0);
  if (!shown) return;
  COneUpPreview& view = *shown;
  const struct {
    const char* keys;
    int dh, dv;
  } cases[] = {{"alt+Right", 10, 0},       {"alt+Left", -10, 0},   {"alt+Down", 0, 10},  {"alt+Up", 0, -10},
               {"alt+shift+Right", 50, 0}, {"alt+shift+Up", 0, -50}, {"Right", 0, 0},     {"Down", 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    const int32_t h0 = view.DisplayOffset()[0], v0 = view.DisplayOffset()[1];
    ASSERT_EQ(Send({"key", c.keys}).exitCode, 0);
    EXPECT_TRUE(WaitFor(
        [&] { return view.DisplayOffset()[0] == h0 + c.dh && view.DisplayOffset()[1] == v0 + c.dv; }, 5))
        << h0 << "," << v0 << " to " << Offset(view);
  }
}

// With the wheel set to pan, a zoomed photo moves by the wheel (ten times as far
// with Shift) and Alt+wheel zooms in when turned down and out when turned up.
TEST_F(PreviewPanAndCursorGuiTest, TheWheelSetToPanMovesTheZoomedPhotoAndWithAltZooms) {
  CPreferences::GetPreferences()->SetInt("ZoomStyleScrollWheel", 2);
  COneUpPreview* shown = OpenOnePhoto(true, 0);
  if (!shown) return;
  COneUpPreview& view = *shown;
  const struct {
    const char* held;
    const char* button;  // 4 up, 5 down
    int dv;
    double factor;
  } cases[] = {
      {"", "5", -5, 1.0}, {"", "4", 5, 1.0}, {"shift", "5", -50, 1.0}, {"alt", "5", 0, 2.0}, {"alt", "4", 0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.held) + " " + c.button);
    const int32_t h0 = view.DisplayOffset()[0], v0 = view.DisplayOffset()[1];
    Strings words;
    if (*c.held) words = {"keydown", c.held};
    words.insert(words.end(), {"click", c.button});
    if (*c.held) words.insert(words.end(), {"keyup", c.held});
    ASSERT_EQ(Send(words).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return Preview().ZoomState().factor == c.factor; }, 5)) << Preview().ZoomState().factor;
    if (c.dv != 0) {
      EXPECT_TRUE(WaitFor([&] { return view.DisplayOffset()[1] == v0 + c.dv; }, 5)) << v0 << " to " << Offset(view);
      EXPECT_EQ(view.DisplayOffset()[0], h0);
    }
  }
}

// Side by side with zoom on and "Synchronized scrolling" on, a drag in one preview
// and Alt+arrows move both by the same amount; pushed against the edge, both stop
// where the preview with more room meets its limit. Off again, only one moves.
TEST_F(PreviewPanAndCursorGuiTest, TwoPreviewsSideBySideScrollInStep) {
  OpenTwoPhotos("InStep");
  if (HasFatalFailure()) return;
  COneUpPreview& a = Preview().Container().OneUpViewA();
  COneUpPreview& b = Preview().Container().OneUpViewB();
  ShowTwoUp();
  if (HasFatalFailure()) return;
  Zoom(true);
  if (HasFatalFailure()) return;
  // "l" turns scrolling in step on.
  ASSERT_EQ(Send({"key", "l"}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return Preview().ZoomState().synch; }, 30));
  EXPECT_TRUE(Preview().Controls().SynchCheckbox().get_active());

  const int32_t a0 = a.DisplayOffset()[0], av0 = a.DisplayOffset()[1];
  const int32_t b0 = b.DisplayOffset()[0], bv0 = b.DisplayOffset()[1];
  Drag(a, a.get_allocated_width() / 2, a.get_allocated_height() / 2, -40, -30);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(WaitFor([&] { return a.DisplayOffset()[0] == a0 + 40 && a.DisplayOffset()[1] == av0 + 30; }, 10))
      << Offset(a);
  EXPECT_EQ(b.DisplayOffset()[0], b0 + 40) << Offset(b);
  EXPECT_EQ(b.DisplayOffset()[1], bv0 + 30) << Offset(b);

  // Alt+Shift+Right, again and again, until nothing moves.
  const int32_t apart = a.DisplayOffset()[0] - b.DisplayOffset()[0];
  for (int i = 0; i < 80; ++i) {
    const int32_t before = a.DisplayOffset()[0];
    ASSERT_EQ(XdotoolQuick({"key", "alt+shift+Right"}).exitCode, 0);
    sktest::PumpEvents(50);
    ASSERT_EQ(a.DisplayOffset()[0] - b.DisplayOffset()[0], apart) << "press " << i;
    if (a.DisplayOffset()[0] == before) break;
  }
  int32_t maxA = 0, maxB = 0, unused = 0;
  a.MaxZoomDisplayOffset(&maxA, &unused);
  b.MaxZoomDisplayOffset(&maxB, &unused);
  const int32_t roomA = maxA - a.DisplayOffset()[0], roomB = maxB - b.DisplayOffset()[0];
  EXPECT_EQ(std::max(roomA, roomB), 0) << "A " << Offset(a) << " of " << maxA << ", B " << Offset(b) << " of " << maxB;

  // Off again: Alt+Left moves the selected preview alone.
  ASSERT_EQ(Send({"key", "l"}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return !Preview().ZoomState().synch; }, 30));
  const int32_t aNow = a.DisplayOffset()[0], bNow = b.DisplayOffset()[0];
  ASSERT_EQ(Send({"key", "alt+Left"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return a.DisplayOffset()[0] == aNow - 10; }, 10)) << Offset(a);
  EXPECT_EQ(b.DisplayOffset()[0], bNow);
}

// The keys go to the preview under the pointer: entering a preview gives it the
// keyboard, so Alt+arrows pan that one, and leaves the selection where it was;
// a click selects. With one photo the pointer takes the keys back from a control of
// the side panels that a click gave them to.
TEST_F(PreviewPanAndCursorGuiTest, ThePointerGivesTheKeysToThePreviewUnderItAndAClickSelectsIt) {
  OpenTwoPhotos("Keys");
  if (HasFatalFailure()) return;
  COneUpPreview& a = Preview().Container().OneUpViewA();
  COneUpPreview& b = Preview().Container().OneUpViewB();
  WaitForTheRenderSize(a.PreviewItem());
  Zoom(true);
  if (HasFatalFailure()) return;
  // A click in the info text gives it the keyboard.
  Gtk::TextView& info = Preview().Controls().InfoTextView();
  ASSERT_TRUE(info.get_mapped());
  ClickIn(info, 6, 6, 1);
  ASSERT_TRUE(WaitFor([&] { return info.has_focus(); }, 10));
  Enter(a);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(WaitFor([&] { return a.has_focus(); }, 10));
  int32_t h0 = a.DisplayOffset()[0];
  auto [keys, dh] = AltArrowWithRoom(a, false);
  ASSERT_EQ(Send({"key", keys}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return a.DisplayOffset()[0] == h0 + dh; }, 5)) << h0 << " to " << Offset(a);

  ShowTwoUp();
  if (HasFatalFailure()) return;
  PreviewContainerModel& container = Preview().Model().Container();
  const struct {
    COneUpPreview* under;
    COneUpPreview* other;
    bool shift;
  } cases[] = {{&a, &b, false}, {&b, &a, false}, {&a, &b, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.under == &a ? "A" : "B") + (c.shift ? " with Shift" : ""));
    Enter(*c.under);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(WaitFor([&] { return c.under->has_focus(); }, 10));
    EXPECT_EQ(&container.SelectedPreview(), &b);
    h0 = c.under->DisplayOffset()[0];
    const int32_t otherH = c.other->DisplayOffset()[0];
    std::tie(keys, dh) = AltArrowWithRoom(*c.under, c.shift);
    ASSERT_EQ(Send({"key", keys}).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return c.under->DisplayOffset()[0] == h0 + dh; }, 5))
        << keys << ": " << h0 << " to " << Offset(*c.under);
    EXPECT_EQ(c.other->DisplayOffset()[0], otherH);
  }
  // The window's own keys act on the selected preview's photo wherever the pointer is.
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  ASSERT_EQ(Send({"key", "3"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return m_doc->ItemColorClass(b.PreviewItem(), prefs) == 3; }, 10));
  EXPECT_NE(m_doc->ItemColorClass(a.PreviewItem(), prefs), 3);
  // A click on the preview under the pointer selects it.
  ASSERT_EQ(Send({"click", "1"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return &container.SelectedPreview() == &a; }, 10));
}

// The pointer's cursor follows only while the preview window is active and the
// photo's view has the keys. Over the photo of an inactive window the cursor stays
// the arrow; when the window becomes active again the photo under the pointer shows
// the tool's cursor without a move. Side by side the window gives the keys to the
// selected preview as it becomes active, so the other one under the pointer keeps
// the arrow until the pointer enters it again.
TEST_F(PreviewPanAndCursorGuiTest, TheCursorFollowsOnlyWhileTheWindowIsActiveAndThePhotoHasTheKeys) {
  OpenTwoPhotos("Active");
  if (HasFatalFailure()) return;
  COneUpPreview& a = Preview().Container().OneUpViewA();
  COneUpPreview& b = Preview().Container().OneUpViewB();
  Gtk::Window& previewWindow = *Preview().GetWindow();
  WaitForTheRenderSize(a.PreviewItem());
  Tool(a, 1);
  if (HasFatalFailure()) return;
  // Another window of the program, beside the preview window.
  int px = 0, py = 0, pw = 0, ph = 0;
  previewWindow.get_position(px, py);
  previewWindow.get_size(pw, ph);
  Gtk::Window other;
  other.set_title("Another window");
  other.set_default_size(120, 60);
  other.move(px + pw + 20 <= 1480 ? px + pw + 20 : 20, py + ph + 20 <= 1120 ? py + ph + 20 : 1120);
  other.show();
  ASSERT_TRUE(WaitFor([&] { return other.get_mapped(); }, 10));
  auto activate = [&](Gtk::Window& window) {
    ASSERT_EQ(XdotoolQuick({"windowfocus", "--sync", sktest::XidOf(window)}).exitCode, 0);
    ASSERT_TRUE(WaitFor([&] { return window.is_active(); }, 30));
  };
  auto shows = [&](COneUpPreview& view, const std::string& name) {
    std::string now;
    EXPECT_TRUE(WaitFor([&] { return (now = CursorName(view)) == name; }, 5)) << "wanted " << name << ", shows " << now;
  };
  // The pointer over the photo of an inactive window, moved a little there.
  auto overPhotoOfInactiveWindow = [&](COneUpPreview& view) {
    Enter(view);
    if (HasFatalFailure()) return;
    shows(view, "crop");
    ASSERT_EQ(XdotoolQuick(At(other, 30, 30)).exitCode, 0);
    shows(view, "arrow");
    activate(other);
    if (HasFatalFailure()) return;
    const int cx = view.get_allocated_width() / 2, cy = view.get_allocated_height() / 2;
    ASSERT_EQ(XdotoolQuick(At(view, cx, cy)).exitCode, 0);
    ASSERT_EQ(XdotoolQuick(At(view, cx + 9, cy + 3)).exitCode, 0);
    sktest::PumpEvents(300);
    EXPECT_EQ(CursorName(view), "arrow");
  };

  overPhotoOfInactiveWindow(a);
  if (HasFatalFailure()) return;
  activate(previewWindow);
  if (HasFatalFailure()) return;
  shows(a, "crop");

  ShowTwoUp();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitFor([&] { return b.CurrentTool() == 1; }, 10));
  overPhotoOfInactiveWindow(a);
  if (HasFatalFailure()) return;
  activate(previewWindow);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(WaitFor([&] { return b.has_focus(); }, 10));
  sktest::PumpEvents(300);
  EXPECT_EQ(CursorName(a), "arrow");
  ASSERT_EQ(XdotoolQuick(At(a, a.get_allocated_width() / 2 - 9, a.get_allocated_height() / 2)).exitCode, 0);
  sktest::PumpEvents(300);
  EXPECT_EQ(CursorName(a), "arrow");
  // Into the other preview and back: each shows the tool's cursor as it takes the keys.
  ASSERT_EQ(XdotoolQuick(At(b, b.get_allocated_width() / 2, b.get_allocated_height() / 2)).exitCode, 0);
  shows(b, "crop");
  ASSERT_EQ(XdotoolQuick(At(a, a.get_allocated_width() / 2, a.get_allocated_height() / 2)).exitCode, 0);
  shows(a, "crop");
  EXPECT_TRUE(a.has_focus());
}

// A pinch out zooms in about the pinched point: from the fitted photo the scale's
// change is added to the fitted scale, at 1.0 and above ten times faster; a pinch in
// zooms out again.
TEST_F(PreviewPanAndCursorGuiTest, APinchZoomsAboutThePinchedPoint) {
  COneUpPreview* shown = OpenOnePhoto(false, 0);
  if (!shown) return;
  COneUpPreview& view = *shown;
  const int qx = view.get_allocated_width() / 4, qy = view.get_allocated_height() / 4;
  // Fitted the photo is shown below 0.5 of its size, so +0.75 comes nearest to 1.
  const std::string fitted = PreviewTitle(100);
  Pinch(view, qx, qy, 1.75);
  std::string title;
  EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(" ZOOM") != std::string::npos; }, 30))
      << fitted << " then " << title;
  EXPECT_EQ(Preview().ZoomState().factor, 1.0) << fitted;
  // The pinched point, up and left of the centre, moves towards it.
  EXPECT_LT(view.DisplayOffset()[0], 0) << Offset(view);
  EXPECT_LT(view.DisplayOffset()[1], 0) << Offset(view);
  // From 1.0 a change of 0.1 is a whole step: 2; a pinch in brings 1 back.
  Pinch(view, qx, qy, 1.1);
  EXPECT_TRUE(WaitFor([&] { return Preview().ZoomState().factor == 2.0; }, 10)) << Preview().ZoomState().factor;
  Pinch(view, qx, qy, 0.9);
  EXPECT_TRUE(WaitFor([&] { return Preview().ZoomState().factor == 1.0; }, 10)) << Preview().ZoomState().factor;
  EXPECT_TRUE(Preview().ZoomState().on);
}

// A swipe to the left shows the next photo, to the right the one before.
TEST_F(PreviewPanAndCursorGuiTest, ASwipeStepsThroughThePhotos) {
  OpenTwoPhotos("Swipe");
  if (HasFatalFailure()) return;
  COneUpPreview& view = Preview().Container().OneUpViewA();
  std::string title;
  Swipe(view, -200);
  EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(" (2 of 2)") != std::string::npos; }, 30))
      << title;
  Swipe(view, 200);
  EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(" (1 of 2)") != std::string::npos; }, 30))
      << title;
}

// Side by side, a swipe on the preview that is not selected selects it and steps
// its photo, and the strip follows; the other preview keeps its photo.
TEST_F(PreviewPanAndCursorGuiTest, ASwipeOnThePreviewThatIsNotSelectedSelectsItAndStepsItsPhoto) {
  OpenTwoPhotos("SwipeTwoUp");
  if (HasFatalFailure()) return;
  COneUpPreview& a = Preview().Container().OneUpViewA();
  COneUpPreview& b = Preview().Container().OneUpViewB();
  ShowTwoUp();
  if (HasFatalFailure()) return;
  PreviewContainerModel& container = Preview().Model().Container();
  const uint32_t first = a.PreviewItem(), second = b.PreviewItem();
  const struct {
    COneUpPreview* swiped;
    COneUpPreview* other;
    double dx;
    uint32_t shows, otherShows;
    const char* strip;
  } cases[] = {{&a, &b, -200, second, second, " (2 of 2)"},
               {&a, &b, 200, first, second, " (1 of 2)"},
               {&b, &a, 200, first, first, " (1 of 2)"},
               {&b, &a, -200, second, first, " (2 of 2)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.swiped == &a ? "A " : "B ") + std::to_string(c.dx));
    Enter(*c.swiped);
    if (HasFatalFailure()) return;
    Swipe(*c.swiped, c.dx);
    EXPECT_TRUE(WaitFor([&] { return &container.SelectedPreview() == c.swiped && c.swiped->PreviewItem() == c.shows; }, 10))
        << (&container.SelectedPreview() == &a ? "A" : "B") << " selected, showing " << c.swiped->PreviewItem();
    EXPECT_EQ(c.other->PreviewItem(), c.otherShows);
    std::string title;
    EXPECT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(c.strip) != std::string::npos; }, 30)) << title;
  }
}

// The pointer over the photo shows the arrow, or the grab hand while zoomed; in the
// crop tool the crop cursor as soon as the tool comes, the grab hand while zoomed
// with space or Alt held (Alt without a move of the mouse), and the arrow over the
// tag box.
TEST_F(PreviewPanAndCursorGuiTest, TheCursorFollowsTheToolTheZoomAndTheKeysHeld) {
  COneUpPreview* shown = OpenOnePhoto(false, 0);
  if (!shown) return;
  COneUpPreview& view = *shown;
  const int cx = view.get_allocated_width() / 2, cy = view.get_allocated_height() / 2;
  int wiggle = 0;
  // The pointer moved a little within the photo's middle, so that the view sees a move.
  auto hover = [&] { ASSERT_EQ(XdotoolQuick(At(view, cx + (++wiggle % 2) * 7, cy)).exitCode, 0); };
  auto shows = [&](const std::string& name) {
    std::string now;
    EXPECT_TRUE(WaitFor([&] { return (now = CursorName(view)) == name; }, 5)) << "wanted " << name << ", shows " << now;
  };

  hover();
  shows("arrow");
  // Unzoomed no timer follows the keys: the tool's cursor comes at once with the
  // key, and Alt is no hand.
  Tool(view, 1);
  shows("crop");
  ASSERT_EQ(XdotoolQuick({"keydown", "alt"}).exitCode, 0);
  sktest::PumpEvents(300);
  EXPECT_EQ(CursorName(view), "crop");
  ASSERT_EQ(XdotoolQuick({"keyup", "alt"}).exitCode, 0);
  Tool(view, 0);
  shows("arrow");

  Zoom(true);
  hover();
  shows("grab hand");
  Tool(view, 1);
  shows("crop");
  // Space shows the hand at once, Alt by the cursor timer; both give the crop cursor back.
  for (const char* key : {"space", "alt"}) {
    SCOPED_TRACE(key);
    ASSERT_EQ(XdotoolQuick({"keydown", key}).exitCode, 0);
    shows("grab hand");
    ASSERT_EQ(XdotoolQuick({"keyup", key}).exitCode, 0);
    shows("crop");
  }
  // The tag box keeps the arrow.
  const OverlayRect tag = view.WidgetGeometry().TagBoxRect();
  ASSERT_FALSE(tag.IsEmpty());
  ASSERT_EQ(XdotoolQuick(At(view, (tag.left + tag.right) / 2, (tag.top + tag.bottom) / 2)).exitCode, 0);
  shows("arrow");
}

// Over a crop box the cursor names the part under the pointer: inside it moves the
// box, on a corner it sizes it, just inside a corner it turns it.
TEST_F(PreviewPanAndCursorGuiTest, OverTheCropBoxTheCursorNamesThePartUnderThePointer) {
  COneUpPreview* shown = OpenOnePhoto(false, 1);
  if (!shown) return;
  COneUpPreview& view = *shown;
  const int vw = view.get_allocated_width(), vh = view.get_allocated_height();
  Drag(view, vw * 3 / 10, vh * 3 / 10, vw * 4 / 10, vh * 4 / 10);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitFor([&] { return view.ItemHasCrop() && view.CropBox().IsVisible(); }, 10));
  // The box's corners in the view, from the stored crop over the image's place.
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  ASSERT_TRUE(m_doc->ItemNormalizedCrop(m_cell, true, &KIVPrefs::GetGlobalKIVPrefs(), &crop));
  int32_t w = 0, h = 0;
  ASSERT_TRUE(m_doc->ItemMaxRenderImageSize(m_cell, &w, &h, true, true, &KIVPrefs::GetGlobalKIVPrefs()));
  KIVRect r;
  ASSERT_TRUE(view.Geometry().GetScaledImageRect(w, h, 0, &r));
  const double rw = r.right - r.left, rh = r.bottom - r.top;
  const int left = int(r.left + crop.left * rw), top = int(r.top + crop.top * rh);
  const int right = int(r.left + crop.right * rw), bottom = int(r.top + crop.bottom * rh);
  ASSERT_GT(right - left, 100);
  ASSERT_GT(bottom - top, 100);
  const struct {
    int x, y;
    const char* cursor;
  } cases[] = {{(left + right) / 2, (top + bottom) / 2, "move crop"},
               {left + 1, top + 1, "size crop"},
               {right - 1, bottom - 1, "size crop"},
               {left + 20, top + 20, "rotate crop"},
               {(left + right) / 2, (top + bottom) / 2 + 3, "move crop"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    ASSERT_EQ(XdotoolQuick(At(view, c.x, c.y)).exitCode, 0);
    std::string now;
    EXPECT_TRUE(WaitFor([&] { return (now = CursorName(view)) == c.cursor; }, 5)) << now;
  }
}
