// The map's tile cache across a real restart of the program: the program started on
// a folder with a photo that has a position, a tile server on 127.0.0.1 set as the
// map's tile server, the map opened from the photo's context menu as a user opens
// it; its tiles are fetched, drawn and kept in the cache folder; Ctrl+Q; started
// again, the same map shows the kept tiles: a fresh tile is not asked for again and
// one that must be checked is asked for with its ETag and answered "not modified",
// never fetched whole. The server's tiles of the second start are of another colour,
// so that a tile fetched again would show on screen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <source_location>
#include <string>
#include <vector>

#include "tests/support/LaunchSupport.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/SolidTile.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using sktest::SolidTile;
using Where = std::source_location;

// Each helper below takes the walk's line and notes its waits and programs at it, so
// that a watchdog names the step of the walk (which start, which action) it sat in.

// xdotool with these arguments, at most 20 s: "windowfocus --sync" would wait for
// ever for a window that never takes the focus.
sktest::RunResult Xdotool(std::vector<std::string> arguments, const Where& where) {
  arguments.insert(arguments.begin(), {"timeout", "20", "xdotool"});
  return sktest::Run(arguments, "", where);
}

// Tiles of even columns must be checked with the server each time they are shown
// ("no-cache" with an ETag); those of odd columns are fresh for a day. A request
// that names the tile's ETag is answered "not modified"; any other gets the tile.
class CountingTileServer {
 public:
  struct Asked {
    std::string path, ifNoneMatch;
    int status = 0;
  };
  static constexpr char kETag[] = "\"v1\"";
  explicit CountingTileServer(std::string tile)
      : m_tile(std::move(tile)), m_server([this](const sktest::HTTPRequest& r) { return Answer(r); }, 2) {}
  std::string Template() const { return m_server.Origin() + "/{z}/{x}/{y}.png"; }
  void SetTile(std::string tile) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tile = std::move(tile);
  }
  std::vector<Asked> Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_asked;
  }
  // Whether the tile "/Z/X/Y.png" is one to be checked each time.
  static bool MustCheck(const std::string& path) {
    const size_t a = path.find('/', 1), b = path.find('/', a + 1);
    if (a == std::string::npos || b == std::string::npos) return false;
    return std::atoi(path.substr(a + 1, b - a - 1).c_str()) % 2 == 0;
  }

 private:
  std::string Answer(const sktest::HTTPRequest& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string& path = request.path;
    const bool tile = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    Asked asked{path, request.Header("If-None-Match"), 0};
    std::string reply;
    const std::string headers = std::string("ETag: ") + kETag + "\r\n" +
                                (MustCheck(path) ? "Cache-Control: no-cache\r\n" : "Cache-Control: max-age=86400\r\n");
    if (!tile) {
      asked.status = 404;
      reply = sktest::HTTPReply("404 Not Found", "", "");
    } else if (asked.ifNoneMatch == kETag) {
      asked.status = 304;
      // No body may follow a 304: the reply ends after its headers.
      reply = "HTTP/1.1 304 Not Modified\r\n" + headers + "Connection: close\r\n\r\n";
    } else {
      asked.status = 200;
      reply = sktest::HTTPReply("200 OK", "Content-Type: image/png\r\n" + headers, m_tile);
    }
    m_asked.push_back(asked);
    return reply;
  }

  std::mutex m_mutex;
  std::string m_tile;
  std::vector<Asked> m_asked;
  sktest::LoopbackHTTPServer m_server;  // last: it ends first, before what it answers from
};

// A window's pixels as the screen shows them (0xRRGGBB each), from a screenshot.
struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Shot TakeShot(const std::string& window, const Where& where) {
  Shot shot;
  const std::string folder = sktest::MakeTempDir("shot"), file = folder + "/window.png";
  if (sktest::Run({"timeout", "20", "import", "-window", window, "png24:" + file}, "", where).exitCode == 0) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(image);
      shot.width = cairo_image_surface_get_width(image), shot.height = cairo_image_surface_get_height(image);
      const int stride = cairo_image_surface_get_stride(image);
      const unsigned char* data = cairo_image_surface_get_data(image);
      for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
          shot.pixels.push_back(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xffffff);
    }
    cairo_surface_destroy(image);
  }
  fs::remove_all(folder);
  return shot;
}

// The pixels within 12 of the colour in each channel.
long CountColour(const Shot& shot, uint32_t rgb) {
  long n = 0;
  for (uint32_t px : shot.pixels) {
    bool near = true;
    for (int shift : {16, 8, 0}) near = near && std::abs(int(px >> shift & 0xff) - int(rgb >> shift & 0xff)) <= 12;
    n += near;
  }
  return n;
}

// The middle of the photo's thumbnail in the grid: the program's own parts are grey
// but for small marks (the colour-label filter), so the tallest band of rows that
// hold many coloured pixels is the one photo's picture. False while none is drawn.
bool ThumbnailMiddle(const Shot& shot, int& x, int& y) {
  auto coloured = [](uint32_t px) {
    const int r = int(px >> 16 & 0xff), g = int(px >> 8 & 0xff), b = int(px & 0xff);
    return std::max({r, g, b}) - std::min({r, g, b}) > 40;
  };
  int bestTop = -1, bestRows = 0, top = -1;
  for (int row = 0; row <= shot.height; ++row) {
    int count = 0;
    for (int col = 0; row < shot.height && col < shot.width; ++col) count += coloured(shot.At(col, row));
    if (count >= 40) {
      if (top < 0) top = row;
      continue;
    }
    if (top >= 0 && row - top > bestRows) bestTop = top, bestRows = row - top;
    top = -1;
  }
  if (bestRows < 40) return false;
  long sum = 0, count = 0;
  for (int row = bestTop; row < bestTop + bestRows; ++row)
    for (int col = 0; col < shot.width; ++col)
      if (coloured(shot.At(col, row))) sum += col, ++count;
  x = int(sum / count);
  y = bestTop + bestRows / 2;
  return true;
}

std::string WindowNamed(pid_t pid, const std::string& title, int seconds, const Where& where) {
  const sktest::RunResult found =
      sktest::Run({"timeout", std::to_string(seconds), "xdotool", "search", "--sync", "--all", "--onlyvisible",
                   "--pid", std::to_string(pid), "--name", "^" + title + "$"},
                  "", where);
  return found.exitCode == 0 ? found.out.substr(0, found.out.find('\n')) : "";
}

class MapTileCacheLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    SK_SKIP_WITHOUT_PROGRAM("xdotool");
    SK_SKIP_WITHOUT_PROGRAM("import");
    program = sktest::BesideTest("Skarda");
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << "Skarda is not built beside the test: " << program;
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "run GUI tests under xvfb-run";
    // The map pages run WebKit's engine in the program: its own tables are not ours.
    log = sktest::PrepareWatchedStart("leak:libjavascriptcoregtk-4.1.so\nleak:libwebkit2gtk-4.1.so\n");
    // Its threads' dynamic TLS blocks crash the leak checker at exit when it follows
    // them ("Tracer caught signal 11").
    setenv("ASAN_OPTIONS", "fast_unwind_on_malloc=0:intercept_tls_get_addr=0", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
  }
  void Prefs(const std::vector<std::string>& set) {
    std::vector<std::string> argv{sktest::SktoolPath(), "prefs"};
    argv.insert(argv.end(), set.begin(), set.end());
    argv.push_back("--flush");
    const sktest::RunResult r = sktest::Run(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  std::string LogSince(size_t from) {
    const std::string text = sktest::ReadFile(log);
    return from < text.size() ? text.substr(from) : "";
  }
  // The browser window of the running program once it shows the folder.
  std::string BrowserWindow(sktest::SpawnedProgram& running, size_t logFrom, const Where& where = Where::current()) {
    EXPECT_TRUE(sktest::WaitUntil(
        [&] { return LogSince(logFrom).find("browser: tab for '" + folder) != std::string::npos; }, 90, where))
        << LogSince(logFrom);
    return running.Window(where);
  }
  // Right-clicks the photo's thumbnail where the screen shows it and chooses the
  // menu's last item, "Show map"; the map window, "" when it did not come up.
  std::string ShowMap(sktest::SpawnedProgram& running, const std::string& window,
                      const Where& where = Where::current()) {
    int x = 0, y = 0;
    EXPECT_TRUE(sktest::WaitUntil([&] { return ThumbnailMiddle(TakeShot(window, where), x, y); }, 60, where))
        << "the photo's thumbnail was not drawn";
    // A loaded machine may take the keys before the menu has all its items or its
    // grab: the menu is then closed and asked for again, at most three times.
    for (int attempt = 0; attempt < 3; ++attempt) {
      Xdotool({"windowfocus", "--sync", window}, where);
      const size_t before = Visible(running.pid, where).size();
      // Without --sync, which waits 15 s for nothing when the pointer is already
      // there (the second start's); the server takes the move before the click.
      Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "sleep", "0.1", "click", "3"},
              where);
      std::string menu;
      EXPECT_TRUE(sktest::WaitUntil(
          [&] {
            const std::vector<std::string> now = Visible(running.pid, where);
            if (now.size() <= before) return false;
            menu = now.back();
            return true;
          },
          20, where))
          << "no menu came up on the photo";
      // Its size settled: every item is in it.
      std::string size;
      sktest::WaitUntil(
          [&] {
            const std::string now = Xdotool({"getwindowgeometry", menu}, where).out;
            const bool settled = !now.empty() && now == size;
            size = now;
            return settled;
          },
          10, where);
      // Up from a menu without a selection goes to its last item.
      Xdotool({"key", "--clearmodifiers", "Up"}, where);
      Xdotool({"key", "--clearmodifiers", "Return"}, where);
      const std::string map = WindowNamed(running.pid, "GPS Map", 30, where);
      if (!map.empty()) return map;
      Xdotool({"key", "--clearmodifiers", "Escape"}, where);
    }
    return "";
  }
  // The visible windows of the program (its menus among them).
  static std::vector<std::string> Visible(pid_t pid, const Where& where) {
    const std::string out = Xdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(pid), ""}, where).out;
    std::vector<std::string> ids;
    for (size_t pos = 0; pos < out.size();) {
      const size_t nl = out.find('\n', pos);
      ids.push_back(out.substr(pos, nl - pos));
      pos = nl == std::string::npos ? out.size() : nl + 1;
    }
    return ids;
  }
  // Ctrl+Q typed in `window`, which has the focus.
  void Quit(sktest::SpawnedProgram& running, const std::string& window, const Where& where = Where::current()) {
    Xdotool({"windowfocus", "--sync", window}, where);
    Xdotool({"key", "--clearmodifiers", "ctrl+q"}, where);
    EXPECT_EQ(running.Wait(60, where), 0) << "Ctrl+Q did not end the program";
  }
  // The tiles kept in the cache folder.
  static size_t KeptTiles() {
    const std::string cache = std::string(getenv("XDG_CACHE_HOME")) + "/Skarda/MapTiles";
    size_t n = 0;
    std::error_code error;
    for (const auto& f : fs::directory_iterator(cache, error)) n += f.path().extension() == ".tile";
    return n;
  }
  std::string program, log, folder;
  sktest::WithoutSessionBus noBus;
};

constexpr uint32_t kMagenta = 0xff00ff, kGreen = 0x00ff00;

TEST_F(MapTileCacheLaunch, TheNextStartShowsTheKeptTilesAndChecksOnlyThoseThatMustBeChecked) {
  const std::string photo = sktest::CopyTestData("jpeg/gps/Nikon_Coolpix_P6000_DSCN0010.jpg", "DSCN0010.jpg");
  SK_SKIP_WITHOUT_TESTDATA(photo);
  folder = fs::path(photo).parent_path().string();
  CountingTileServer server(SolidTile(1, 0, 1));
  Prefs({"set-bool", "AskOnQuit", "false"});
  Prefs({"set-str", "GPSMapTileServer", server.Template()});

  // First start: the tiles come from the server, are drawn and kept.
  std::set<std::string> fetched;
  long drawn = 0;
  {
    sktest::SpawnedProgram running({program, folder});
    const std::string window = BrowserWindow(running, 0);
    ASSERT_FALSE(window.empty());
    const std::string map = ShowMap(running, window);
    ASSERT_FALSE(map.empty()) << "Show map did not open the map window";
    // Drawn: the map's tiles fill more than its 420 x 320 at the least, and two
    // screenshots in a row show as many of their pixels.
    long before = -1;
    EXPECT_TRUE(sktest::WaitUntil(
        [&] {
          const long now = CountColour(TakeShot(map, Where::current()), kMagenta);
          const bool steady = now > 420 * 320 && now == before;
          before = drawn = now;
          return steady;
        },
        60))
        << drawn << " tile pixels on screen";
    // Kept as they came, before the program ends.
    std::set<std::string> drawnPaths;
    for (const CountingTileServer::Asked& a : server.Requests()) drawnPaths.insert(a.path);
    EXPECT_GE(KeptTiles(), drawnPaths.size());
    // The map in front, as the user left it.
    Quit(running, map);
  }
  // Each tile fetched whole once; a tile that must be checked and is shown again
  // within this start is checked with its ETag.
  for (const CountingTileServer::Asked& a : server.Requests()) {
    EXPECT_EQ(a.status, fetched.count(a.path) ? 304 : 200) << a.path;
    fetched.insert(a.path);
  }
  ASSERT_TRUE(std::any_of(fetched.begin(), fetched.end(), CountingTileServer::MustCheck));
  ASSERT_FALSE(std::all_of(fetched.begin(), fetched.end(), CountingTileServer::MustCheck));
  EXPECT_EQ(KeptTiles(), fetched.size());

  // Second start: the server would now send green tiles.
  sktest::RestartWatchdog();
  server.SetTile(SolidTile(0, 1, 0));
  const size_t firstRequests = server.Requests().size();
  const size_t logFrom = sktest::ReadFile(log).size();
  sktest::SpawnedProgram running({program, folder});
  const std::string window = BrowserWindow(running, logFrom);
  ASSERT_FALSE(window.empty());
  const std::string map = ShowMap(running, window);
  ASSERT_FALSE(map.empty()) << "Show map did not open the map window";
  // As many as the first time, but for a few pixels of the marker's edge.
  const long most = drawn * 99 / 100;
  long shown = 0;
  EXPECT_TRUE(sktest::WaitUntil(
      [&] { return (shown = CountColour(TakeShot(map, Where::current()), kMagenta)) >= most; }, 60))
      << shown << " kept tile pixels on screen, " << drawn << " the first time";
  // Each tile that must be checked was asked for once with its ETag by then.
  auto checked = [&] {
    std::set<std::string> asked;
    const std::vector<CountingTileServer::Asked> all = server.Requests();
    for (size_t i = firstRequests; i < all.size(); ++i) asked.insert(all[i].path);
    return size_t(std::count_if(fetched.begin(), fetched.end(), CountingTileServer::MustCheck)) ==
           size_t(std::count_if(asked.begin(), asked.end(), [&](const std::string& p) {
             return fetched.count(p) && CountingTileServer::MustCheck(p);
           }));
  };
  EXPECT_TRUE(sktest::WaitUntil(checked, 30)) << "a kept tile that must be checked was not asked for";
  const std::vector<CountingTileServer::Asked> all = server.Requests();
  for (size_t i = firstRequests; i < all.size(); ++i) {
    const CountingTileServer::Asked& a = all[i];
    EXPECT_TRUE(fetched.count(a.path)) << a.path << ": a tile the first start did not show";
    EXPECT_TRUE(CountingTileServer::MustCheck(a.path)) << a.path << ": a fresh kept tile was asked for again";
    EXPECT_EQ(a.ifNoneMatch, CountingTileServer::kETag) << a.path << ": not asked for with its ETag";
    EXPECT_EQ(a.status, 304) << a.path << ": fetched whole";
  }
  const Shot last = TakeShot(map, Where::current());
  EXPECT_EQ(CountColour(last, kGreen), 0) << "a tile fetched again shows";
  EXPECT_GE(CountColour(last, kMagenta), most);
  EXPECT_EQ(LogSince(logFrom).find("map: "), std::string::npos) << LogSince(logFrom);
  EXPECT_EQ(KeptTiles(), fetched.size());
  Quit(running, window);
}

}  // namespace
