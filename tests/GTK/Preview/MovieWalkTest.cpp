// A movie in the preview as a user meets it: a folder holding an ffmpeg-made clip
// in the browser, Space opens the preview, the movie shows its first frame with
// the time code; Space plays and pauses, Ctrl+Alt+Left and Ctrl+Right move and
// step, ":" stores the poster frame that `sktool item-state` reads back, the same
// movie shown again resumes, a held Space does not toggle again, the crop tool
// works on the picture once its size is known, and a double-click on the margin
// closes the preview. Keys and the pointer come through the X server (xdotool).
// GStreamer's many names grow GLib's quark table once more during the walk; GLib
// drops the block it outgrew (see GtkTestSupport.h).
#define SK_TEST_LSAN_SUPPRESSIONS "leak:g_intern_static_string\nleak:g_quark_from_static_string\nleak:g_quark_from_string\n"
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <gdk/gdk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <glibmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "PreviewGuiFixture.h"
#include "AppDialogs/UpdateCheck.h"
#include "Browser/ContactSheetCommandServices.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppServiceSeams.h"
#include "Foundation/AppTimerWork.h"
#include "KIV/KIVBitmapBase.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesSaveAs.h"
#include "Source_GTK/Output/PhotoOutputInstall.h"
#include "tests/support/ProgramServiceOverride.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Preview/MovieView.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"
#include "SettingsStoreSupport.h"

extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace {

using Strings = std::vector<std::string>;
constexpr uint64_t kSecond = 1000000000;

using sktest::XdotoolQuick;
using sktest::Send;
using sktest::FindProgram;
using sktest::WaitFor;
using sktest::XidOf;

// Runs a program while the main loop goes on, as it would in the running program:
// sktool waits on the settings store, which the application timer commits.
sktest::RunResult RunPumping(const Strings& arguments, int seconds = 60) {
  sktest::RunResult result;
  std::vector<gchar*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<gchar*>(a.c_str()));
  argv.push_back(nullptr);
  GPid pid = 0;
  int out = -1;
  GError* error = nullptr;
  if (!g_spawn_async_with_pipes(nullptr, argv.data(), nullptr, GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL),
                                nullptr, nullptr, &pid, nullptr, &out, nullptr, &error)) {
    result.err = error ? error->message : "spawn failed";
    if (error) g_error_free(error);
    return result;
  }
  fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
  auto drain = [&] {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(out, buffer, sizeof buffer)) > 0) result.out.append(buffer, size_t(n));
  };
  int status = 0;
  const bool ended = WaitFor([&] {
    drain();
    return waitpid(pid, &status, WNOHANG) == pid;
  }, seconds);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    result.err = "timed out";
  } else {
    drain();
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(out);
  g_spawn_close_pid(pid);
  return result;
}

// A key press as the X server would hand it to the focused view.
GdkEventKey KeyEvent(guint keyval) {
  GdkEventKey e{};
  e.type = GDK_KEY_PRESS;
  e.keyval = keyval;
  return e;
}

}  // namespace

class MovieWalkTest : public PreviewGuiFixture, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    PreviewGuiFixture::SetUp();
    MoviePlayer::SetAudioSinkName("fakesink");
    // As at start-up: the timer commits the settings that sktool opens too.
    sktest::SetProgramService(&ProgramServices::timerHooks, &UpdateCheck::ApplicationTimerHooks());
  }

  void OpenPreview() {
    m_folder = sktest::MakeTempDir("Movies");
    m_clip = m_folder + "/clip.mov";
    const sktest::RunResult made = sktest::Run({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
                                                "testsrc=d=3:s=320x240:r=30", "-c:v", "mjpeg", m_clip});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    OpenPreviewOn(m_folder, "Preview for clip.mov");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitFor([&] { return Movie().Player().Frame() != nullptr; }, 30));
  }
  COneUpPreview& View() { return PreviewWindowController::SharedPreviewWindowController().Container().OneUpViewA(); }
  SKVideoView& Movie() { return View().MovieView(); }
  bool At(uint64_t ns) {
    return WaitFor([&] { return Movie().Player().FrameIsCurrent() && Movie().Player().Position() == ns; }, 20);
  }
  // Moves the pointer to a point of the view, through the X server.
  int PointerTo(double vx, double vy) {
    int x = 0, y = 0;
    View().translate_coordinates(*View().get_toplevel(), int(vx), int(vy), x, y);
    return XdotoolQuick({"mousemove", "--window", XidOf(View()), std::to_string(x), std::to_string(y)}).exitCode;
  }
  std::string PosterLine() {
    const sktest::RunResult r = RunPumping({sktest::SktoolPath(), "item-state", m_clip});
    const size_t at = r.out.find("posterTime: ");
    return at == std::string::npos ? r.out + r.err : r.out.substr(at, r.out.find('\n', at) - at);
  }

  std::string m_clip;
};

TEST_F(MovieWalkTest, PlayStepPosterFrameAndClose) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("ffmpeg");
  SK_SKIP_WITHOUT_DISPLAY();
  OpenPreview();
  if (HasFatalFailure()) return;
  SKVideoView& movie = Movie();
  EXPECT_TRUE(movie.IsShown());
  EXPECT_EQ(movie.GetMovieTimeString(), "00:00:00.00");
  EXPECT_TRUE(movie.ProgressTimerRunning());
  EXPECT_EQ(PosterLine(), "posterTime: 0/0");

  // Space plays, Space again stops later on.
  ASSERT_EQ(Send({"key", "space"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return movie.IsPlaying(); }, 10));
  EXPECT_TRUE(WaitFor([&] { return movie.Player().Position() > kSecond / 2; }, 20));
  ASSERT_EQ(Send({"key", "space"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return !movie.IsPlaying(); }, 10));
  // ":" keeps the frame shown as the poster frame, in the file's metadata.
  sktest::PumpEvents(200);
  const KIVMovieTime shown = movie.CurrentTime();
  ASSERT_EQ(XdotoolQuick({"key", "colon"}).exitCode, 0);
  sktest::PumpEvents(300);
  EXPECT_EQ(shown.scale, 600);
  EXPECT_GT(shown.value, 0);
  EXPECT_EQ(PosterLine(), "posterTime: " + std::to_string(shown.value) + "/600");

  // Ctrl+Alt+Left at 0.2 s goes to 0, never below; Ctrl+Right is one frame on.
  movie.Player().Seek(kSecond / 5);
  ASSERT_TRUE(At(kSecond / 5));
  ASSERT_EQ(XdotoolQuick({"key", "ctrl+alt+Left"}).exitCode, 0);
  EXPECT_TRUE(At(0)) << movie.Player().Position();
  ASSERT_EQ(XdotoolQuick({"key", "ctrl+Right"}).exitCode, 0);
  EXPECT_TRUE(At(kSecond / 30)) << movie.Player().Position();
  EXPECT_EQ(movie.GetMovieTimeString(), "00:00:00.04");
  // ";" goes back to the poster frame.
  ASSERT_EQ(Send({"key", "semicolon"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return movie.CurrentTime().value == shown.value; }, 20)) << movie.CurrentTime().value;

  // Shown again while loaded, the movie resumes where it stopped.
  movie.Player().Seek(kSecond);
  ASSERT_TRUE(At(kSecond));
  movie.StopPlayingMovie();
  View().SetPreviewItem(m_cell);
  sktest::PumpEvents(300);
  EXPECT_TRUE(At(kSecond));
  EXPECT_TRUE(movie.ProgressTimerRunning());

  // A held Space repeats its press without a release: only the first toggles.
  GdkEventKey space = KeyEvent(GDK_KEY_space);
  EXPECT_TRUE(View().HandleKeyPress(&space));
  EXPECT_TRUE(movie.IsPlaying());
  EXPECT_FALSE(View().HandleKeyPress(&space));
  EXPECT_FALSE(View().HandleKeyPress(&space));
  EXPECT_TRUE(movie.IsPlaying());
  movie.StopPlayingMovie();

  // The crop tool: a drag over the picture stores a crop; the strip never crops.
  ASSERT_EQ(Send({"key", "c"}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return View().CurrentTool() == 1; }, 20));
  const MovieRect picture = movie.Geometry().MovieBounds();
  ASSERT_FALSE(picture.IsEmpty());
  auto move = [&](double vx, double vy) { return PointerTo(vx, vy); };
  const MovieRect strip = movie.Geometry().ControllerBounds();
  ASSERT_EQ(move(strip.x + strip.w / 2, strip.y + 8), 0);
  ASSERT_EQ(XdotoolQuick({"click", "1"}).exitCode, 0);
  EXPECT_FALSE(View().ItemHasCrop());
  ASSERT_EQ(move(picture.x + 20, picture.y + 20), 0);
  ASSERT_EQ(Send({"mousedown", "1"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return View().CropTool().InCropLoop(); }, 20));
  ASSERT_EQ(move(picture.x + 100, picture.y + 80), 0);
  ASSERT_EQ(move(picture.x + 200, picture.y + 150), 0);
  ASSERT_EQ(Send({"mouseup", "1"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([&] { return View().ItemHasCrop(); }, 20));
  EXPECT_TRUE(View().CropBox().IsVisible());
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  ASSERT_TRUE(m_doc->ItemNormalizedCrop(m_cell, true, &KIVPrefs::GetGlobalKIVPrefs(), &crop));
  EXPECT_NEAR(crop.left, 20.0 / picture.w, 0.02);
  ASSERT_EQ(XdotoolQuick({"key", "c"}).exitCode, 0);

  // A double-click on the picture keeps the preview; on the margin it closes.
  ASSERT_EQ(move(picture.x + 150, picture.y + 100), 0);
  ASSERT_EQ(XdotoolQuick({"click", "--repeat", "2", "--delay", "80", "1"}).exitCode, 0);
  sktest::PumpEvents(300);
  EXPECT_TRUE(PreviewWindowController::SharedPreviewWindowController().GetWindow()->is_visible());
  ASSERT_EQ(move(20, 60), 0);
  ASSERT_EQ(Send({"click", "--repeat", "2", "--delay", "80", "1"}).exitCode, 0);
  EXPECT_TRUE(WaitFor([] {
    return !PreviewWindowController::Exists() ||
           !PreviewWindowController::SharedPreviewWindowController().GetWindow()->is_visible();
  }, 20));
}

// The movie's context menu, from the right button over the picture: its entries
// name videos, the poster entries wait for a paused movie, Save video frame as
// stops playback and saves the frame shown through the Save As dialog without
// choosing a poster frame, and Set as Poster Frame stores the time shown.
TEST_F(MovieWalkTest, ContextMenuNamesVideosAndSavesTheFrameShown) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("ffmpeg");
  SK_SKIP_WITHOUT_DISPLAY();
  CPreferences::GetPreferences();
  GetSaveAsSettings() = SaveAsSettings();
  GetSaveAsSettings().destinationType = 1;
  GetSaveAsSettings().createSubfolderPath = "saved";
  GetSaveAsSettings().openDestination = false;
  InstallPhotoOutput();
  sktest::SetProgramService(&ProgramServices::navigatorCopySelection, &PhotoDropCopySeam());
  OpenPreview();
  if (HasFatalFailure()) return;
  SKVideoView& movie = Movie();
  auto popUp = [&]() -> Gtk::Menu* {
    if (Gtk::Menu* old = View().ShownContextMenu()) old->popdown();
    const MovieRect picture = movie.Geometry().MovieBounds();
    if (PointerTo(picture.x + picture.w / 2, picture.y + picture.h / 2) != 0) return nullptr;
    Gtk::Menu* before = View().ShownContextMenu();
    if (XdotoolQuick({"click", "3"}).exitCode != 0) return nullptr;
    Gtk::Menu* menu = nullptr;
    WaitFor([&] { return (menu = View().ShownContextMenu()) && menu != before && menu->get_mapped(); }, 20);
    return menu && menu->get_mapped() ? menu : nullptr;
  };
  auto entry = [](Gtk::Menu& menu, const std::string& title) -> Gtk::MenuItem* {
    for (Gtk::Widget* child : menu.get_children())
      if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_label() == title) return item;
    return nullptr;
  };

  ASSERT_EQ(Send({"key", "space"}).exitCode, 0);
  ASSERT_TRUE(WaitFor([&] { return movie.IsPlaying(); }, 10));
  Gtk::Menu* menu = popUp();
  ASSERT_NE(menu, nullptr);
  Strings titles;
  for (Gtk::Widget* child : menu->get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) titles.push_back(item->get_label());
  const Strings inOrder{"Color Class",  "Rating",          "Set as Poster Frame", "Go to Poster Frame",
                        "Edit video",   "Edit video caption...", "Rename video...", "Copy video...",
                        "Delete video", "Save video frame as...", "FTP As...", "Upload..."};
  auto at = titles.begin();
  for (const std::string& title : inOrder) {
    at = std::find(at, titles.end(), title);
    EXPECT_NE(at, titles.end()) << title;
  }
  for (const std::string& title : titles) EXPECT_EQ(title.find("photo"), std::string::npos) << title;
  EXPECT_FALSE(entry(*menu, "Set as Poster Frame")->get_sensitive());
  EXPECT_FALSE(entry(*menu, "Go to Poster Frame")->get_sensitive());

  // Save video frame as: playback stops, the dialog saves the frame shown.
  std::string dialog;
  sktest::WhenModal([&](Gtk::Window& window) {
    dialog = window.get_title();
    sktest::ClickButton(window, "Save");
  });
  menu->popdown();
  entry(*menu, "Save video frame as...")->activate();
  EXPECT_EQ(dialog, "Save As");
  EXPECT_FALSE(movie.IsPlaying());
  Strings written;
  if (std::filesystem::is_directory(m_folder + "/saved"))
    for (const auto& file : std::filesystem::directory_iterator(m_folder + "/saved")) written.push_back(file.path().filename());
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(sktest::ReadFile(m_folder + "/saved/" + written[0]).substr(0, 2), "\xFF\xD8") << written[0];
  EXPECT_EQ(PosterLine(), "posterTime: 0/0");

  // Paused, the poster entries work.
  menu = popUp();
  ASSERT_NE(menu, nullptr);
  Gtk::MenuItem* set = entry(*menu, "Set as Poster Frame");
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(set->get_sensitive());
  menu->popdown();
  const KIVMovieTime shown = movie.CurrentTime();
  EXPECT_GT(shown.value, 0);
  set->activate();
  EXPECT_EQ(PosterLine(), "posterTime: " + std::to_string(shown.value) + "/600");
}

// Phone movies recorded upright are stored on their side with the turn in the
// track's matrix. Three such clips, each blue on its left half as coded and red on
// its right, in the browser: the cell's thumbnail and the preview's picture are
// the turned picture, portrait for a quarter turn, with the blue half where the
// turn puts it.
TEST_F(MovieWalkTest, MoviesRecordedTurnedShowUprightInTheCellAndThePlayer) {
  if (FindProgram("xdotool").empty()) SK_MISSING("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("ffmpeg");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_DISPLAY();
  struct Case {
    const char* name;
    const char* rotation;  // clockwise, as exiftool writes the matrix
    bool portrait;
    double blueX, blueY, redX, redY;  // fractions of the shown picture
  } cases[] = {
      {"r090.mov", "90", true, 0.5, 0.25, 0.5, 0.75},
      {"r180.mov", "180", false, 0.75, 0.5, 0.25, 0.5},
      {"r270.mov", "270", true, 0.5, 0.75, 0.5, 0.25},
  };
  m_folder = sktest::MakeTempDir("Turned");
  for (const Case& c : cases) {
    const std::string path = m_folder + "/" + c.name;
    const sktest::RunResult made = sktest::Run(
        {"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i",
         "color=c=red:s=160x96:r=10:d=2,drawbox=x=0:y=0:w=80:h=96:color=blue:t=fill", "-c:v", "mjpeg", path});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const sktest::RunResult turned =
        sktest::Run({"exiftool", "-q", "-overwrite_original", std::string("-Rotation=") + c.rotation, path});
    ASSERT_EQ(turned.exitCode, 0) << turned.err;
  }
  OpenPreviewOn(m_folder, 3, cases[0].name);
  if (HasFatalFailure()) return;
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  auto blueAt = [](int r, int g, int b) { return b > 150 && r < 100 && g < 100; };
  auto redAt = [](int r, int g, int b) { return r > 150 && b < 100 && g < 100; };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    if (i > 0) {
      ASSERT_EQ(XdotoolQuick({"key", "Right"}).exitCode, 0);
      std::string title;
      ASSERT_TRUE(WaitFor([&] { return (title = PreviewTitle(100)).find(std::string("Preview for ") + c.name) == 0; },
                          30))
          << title;
    }
    const uint32_t cell = PreviewWindowController::SharedPreviewWindowController().Model().Container().PreviewItem();
    // The cell's thumbnail, made from the movie's poster frame.
    KIVBitmapBasePtr thumb;
    ASSERT_TRUE(WaitFor([&] {
      thumb = m_doc->ItemThumbnailBitmap(cell, 160, 4, prefs, 0);
      return thumb && thumb->pixels && !(thumb->flags & kKIVBitmapIsReduced) && thumb->width > 32;
    }, 30));
    EXPECT_EQ(thumb->height > thumb->width, c.portrait) << thumb->width << "x" << thumb->height;
    auto thumbRGB = [&](double fx, double fy, int rgb[3]) {
      const int32_t x = int32_t(fx * thumb->width), y = int32_t(fy * thumb->height);
      const uint8_t* p = thumb->firstChannel + ptrdiff_t(y) * thumb->rowBytes + ptrdiff_t(x) * thumb->pixelStride;
      for (int k = 0; k < 3; ++k) rgb[k] = p[k * thumb->channelStep];
    };
    int rgb[3];
    thumbRGB(c.blueX, c.blueY, rgb);
    EXPECT_TRUE(blueAt(rgb[0], rgb[1], rgb[2])) << "thumbnail " << rgb[0] << "," << rgb[1] << "," << rgb[2];
    thumbRGB(c.redX, c.redY, rgb);
    EXPECT_TRUE(redAt(rgb[0], rgb[1], rgb[2])) << "thumbnail " << rgb[0] << "," << rgb[1] << "," << rgb[2];

    // The player's picture, as the window shows it.
    ASSERT_TRUE(WaitFor([&] { return Movie().Item() == cell && Movie().Player().Frame() != nullptr; }, 30));
    EXPECT_EQ(Movie().Player().NaturalHeight() > Movie().Player().NaturalWidth(), c.portrait);
    sktest::PumpEvents(100);
    const MovieRect picture = Movie().Geometry().MovieBounds();
    ASSERT_FALSE(picture.IsEmpty());
    EXPECT_EQ(picture.h > picture.w, c.portrait) << picture.w << "x" << picture.h;
    auto shown = [&](double fx, double fy, int out[3]) {
      for (int k = 0; k < 3; ++k)
        out[k] = sktest::ShownChannel(View(), int(picture.x + fx * picture.w), int(picture.y + fy * picture.h), k);
    };
    EXPECT_TRUE(WaitFor([&] {
      shown(c.blueX, c.blueY, rgb);
      return blueAt(rgb[0], rgb[1], rgb[2]);
    }, 10)) << "shown " << rgb[0] << "," << rgb[1] << "," << rgb[2];
    shown(c.redX, c.redY, rgb);
    EXPECT_TRUE(redAt(rgb[0], rgb[1], rgb[2])) << "shown " << rgb[0] << "," << rgb[1] << "," << rgb[2];
    // Playing keeps the picture turned.
    ASSERT_EQ(Send({"key", "space"}).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return Movie().Player().Position() > kSecond / 2; }, 20));
    Movie().StopPlayingMovie();
    EXPECT_EQ(Movie().Player().NaturalHeight() > Movie().Player().NaturalWidth(), c.portrait);
    EXPECT_TRUE(WaitFor([&] {
      shown(c.blueX, c.blueY, rgb);
      return blueAt(rgb[0], rgb[1], rgb[2]);
    }, 10)) << "playing " << rgb[0] << "," << rgb[1] << "," << rgb[2];
  }
}
