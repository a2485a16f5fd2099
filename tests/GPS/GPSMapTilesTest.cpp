/*
 * Follows a map tile from a page's request to the answer: the request is parsed, the server's
 * address filled in, the reply's headers turned into an expiry time, and the tile kept in a cache
 * file. The pure functions and the cache are tested alone, with a fixed time or a temporary
 * folder. The service tests then run the whole path against servers on this machine, counting the
 * requests that arrive to tell a cached answer from a fetched one. The service is shared by the
 * process and takes its server from the preferences, so each of those tests starts from reset
 * preferences and sets the server before asking.
 */
#include "GPS/GPSMapTiles.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "GPS/GPSMapBridge.h"
#include "Settings/CPreferences.h"
#include "tests/GPS/StubTileServer.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/PrefsTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The same moment as Tue, 14 Nov 2023 22:13:20 GMT in the header cases below.
constexpr int64_t kNow = 1700000000;
// How long a tile stays fresh when its headers give no usable lifetime.
constexpr int64_t kWeek = 7 * 24 * 3600;

// An empty string stands for a header that was not sent. Age is taken off max-age, so 600 with Age
// 100 leaves 500, and 60 with Age 100 stops at 0 instead of going negative. Without max-age the
// lifetime is Expires minus Date, here one day or 86400 s. The no-store directive clears only the
// store flag; the lifetime is still worked out.
TEST(GPSMapTiles, FreshnessFollowsTheServersHeaders) {
  struct Case {
    const char *cacheControl, *expires, *date, *age;
    bool store;
    int64_t freshFor;
  } cases[] = {
      {"max-age=600", "", "", "", true, 600},
      {"public, Max-Age=600", "", "", "", true, 600},
      {"max-age=\"600\"", "", "", "", true, 600},
      {"max-age=600", "", "", "100", true, 500},
      {"max-age=60", "", "", "100", true, 0},
      {"max-age=600, no-store", "", "", "", false, 600},
      {"no-cache", "", "", "", true, 0},
      {"max-age=600", "Tue, 14 Nov 2023 22:13:20 GMT", "", "", true, 600},  // max-age wins
      {"", "Wed, 15 Nov 2023 22:13:20 GMT", "Tue, 14 Nov 2023 22:13:20 GMT", "", true, 86400},
      {"", "Tue, 14 Nov 2023 22:13:20 GMT", "Wed, 15 Nov 2023 22:13:20 GMT", "", true, 0},
      {"", "0", "", "", true, 0},  // not a date: already expired
      {"max-age=abc", "", "", "", true, kWeek},
      {"", "", "", "", true, kWeek},
      {"max-age=99999999999999999999", "", "", "", true, kWeek},  // not a number we take
  };
  for (const Case& c : cases) {
    const GPSTileFreshness f = GPSTileFreshnessFromHeaders(c.cacheControl, c.expires, c.date, c.age, kNow);
    EXPECT_EQ(f.store, c.store) << c.cacheControl << " | " << c.expires;
    EXPECT_EQ(f.expires - kNow, c.freshFor) << c.cacheControl << " | " << c.expires;
  }
}

TEST(GPSMapTiles, TileAddressesAndPageRequests) {
  EXPECT_EQ(GPSTileAddress(kGPSDefaultTileServer, 3, 4, 5), "https://tile.openstreetmap.org/3/4/5.png");
  // {s} becomes the letter a, and a placeholder that is not known stays as it is.
  EXPECT_EQ(GPSTileAddress("http://{s}.t.example/{z}-{x}-{y}{q}", 1, 0, 1), "http://a.t.example/1-0-1{q}");
  EXPECT_EQ(GPSTileHost("https://tile.openstreetmap.org/3/4/5.png"), "tile.openstreetmap.org");
  // User name and password are left out of the host, which ends up in messages; the port stays.
  EXPECT_EQ(GPSTileHost("http://u:p@127.0.0.1:99/a"), "127.0.0.1:99");
  // Zoom 3 has 8 by 8 tiles, so 7 is the last column and row, and 8 is refused. Zoom 23 is refused
  // even for tile 0/0.
  struct Case {
    const char* uri;
    bool ok;
    int z, x, y;
  } cases[] = {
      {"skarda-tile://tile/0/0/0", true, 0, 0, 0},
      {"skarda-tile://tile/3/7/7", true, 3, 7, 7},
      {"skarda-tile://tile/3/7/7?x=1", true, 3, 7, 7},
      {"skarda-tile://tile/3/8/7", false, 0, 0, 0},  // outside the zoom's grid
      {"skarda-tile://tile/23/0/0", false, 0, 0, 0},
      {"skarda-tile://tile/3/-1/0", false, 0, 0, 0},
      {"skarda-tile://tile/3/1", false, 0, 0, 0},
      {"skarda-tile://tile/3/1/2/4", false, 0, 0, 0},
      {"skarda-tile://tile//1/2", false, 0, 0, 0},
      {"skarda-tile://other/1/0/0", false, 0, 0, 0},
      {"http://tile/1/0/0", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // No valid request gives -1, so a number the parser did not write shows up in the comparison.
    int z = -1, x = -1, y = -1;
    EXPECT_EQ(ParseGPSTileRequest(c.uri, z, x, y), c.ok) << c.uri;
    if (c.ok) {
      EXPECT_EQ(std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y),
                std::to_string(c.z) + "/" + std::to_string(c.x) + "/" + std::to_string(c.y));
    }
  }
  // Name and version, as tile servers' usage policies ask.
  EXPECT_EQ(GPSTileUserAgent().rfind("Skarda/5.0", 0), 0u) << GPSTileUserAgent();
}

TEST(GPSMapTiles, CacheFilesReadBackAndDamagedOnesAreRefused) {
  // The body holds an empty line and a NUL, and the length 9 is given so that neither cuts it
  // short. The file's own header ends at an empty line too, so reading back must stop at the first
  // one only.
  GPSTileEntry e{"https://t.example/1/0/0.png", "image/png", "\"v1\"", "", std::string("\x89PNG\n\n\0x", 9), kNow};
  const std::string bytes = GPSTileCacheFileBytes(e);
  const std::optional<GPSTileEntry> back = ParseGPSTileCacheFile(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->address, e.address);
  EXPECT_EQ(back->etag, e.etag);
  EXPECT_EQ(back->body, e.body);
  EXPECT_EQ(back->expires, kNow);
  // The server's freshness headers come back as they were kept.
  e.cacheControl = "no-cache, max-age=5";
  e.expiresHeader = "Thu, 01 Dec 1994 16:00:00 GMT";
  const std::optional<GPSTileEntry> kept = ParseGPSTileCacheFile(GPSTileCacheFileBytes(e));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->cacheControl, e.cacheControl);
  EXPECT_EQ(kept->expiresHeader, e.expiresHeader);
  // A line break in a server's header cannot end the header early.
  e.etag = "a\n\nb";
  EXPECT_EQ(ParseGPSTileCacheFile(GPSTileCacheFileBytes(e))->etag, "ab");
  // Up to and including the first empty line, which leaves a file without a body.
  const std::string header = bytes.substr(0, bytes.find("\n\n") + 2);
  // Refused in turn: an empty file, one cut off after 20 bytes, a header with no body, another
  // format number in the first eight bytes, and an expiry time with a letter after its digits.
  for (const std::string& bad : {std::string(), bytes.substr(0, 20), header, std::string("SKTILE 2") + bytes.substr(8),
                                 bytes.substr(0, bytes.find("expires")) + "expires 12x\n" +
                                     bytes.substr(bytes.find("type"))})
    EXPECT_FALSE(ParseGPSTileCacheFile(bad)) << bad;
}

TEST(GPSMapTiles, CacheOutlivesItsObjectAndKeepsToItsLimit) {
  const std::string folder = sktest::MakeTempDir("tiles") + "/MapTiles/";
  const std::string tile(1000, 't');
  {
    // Eight tiles of 1000 bytes fit within the limit, so none has to go yet. The block ends this
    // cache before the files' times are changed behind its back.
    GPSTileCache cache(folder, 10'000);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(cache.Store({"a" + std::to_string(i), "image/png", "", "", tile, kNow}));
  }
  // The oldest used go first; a tile read is used now.
  int64_t stamp = kNow;
  for (const auto& f : fs::directory_iterator(folder)) {
    // Every file gets its own time, in whatever order the folder lists them. Chance may make a0
    // the oldest, so only the read below is sure to save it.
    utimbuf t{stamp, stamp};
    utime(f.path().c_str(), &t);
    ++stamp;
  }
  GPSTileCache again(folder, 10'000);  // as at the next start
  // This read has to come before the new tiles are stored: it makes a0 the most recently used.
  ASSERT_TRUE(again.Find("a0"));
  // Twelve bodies would take 12,000 bytes against a limit of 10,000, so storing these four forces
  // older tiles out.
  for (int i = 8; i < 12; ++i) ASSERT_TRUE(again.Store({"a" + std::to_string(i), "", "", "", tile, kNow}));
  EXPECT_LE(again.SizeOnDisk(), 10'000u);
  EXPECT_TRUE(again.Find("a0"));
  EXPECT_TRUE(again.Find("a11"));
  int kept = 0;
  for (int i = 0; i < 12; ++i) kept += again.Find("a" + std::to_string(i)) ? 1 : 0;
  EXPECT_LT(kept, 12);
  // A damaged file is dropped and the tile fetched again.
  for (const auto& f : fs::directory_iterator(folder)) sktest::WriteFile(f.path().string(), "SKTILE 1\nbroken");
  EXPECT_FALSE(again.Find("a0"));
  EXPECT_FALSE(again.Find("a11"));
}

class GPSMapTileService : public ::testing::Test {
 protected:
  void SetUp() override {
    sktest::StartWithoutPreferences();
    // The service outlives each test, and a failure it remembers from one could change the answers
    // in the next.
    GPSTileService::Shared().ForgetFailures();
  }
  // Waits on the main context for the answer.
  static GPSTileAnswer Get(int z, int x, int y) {
    bool done = false;
    GPSTileAnswer got;
    // The answer is copied out, as the reference is good only during the call. If it comes before
    // Request returns, the loop below does not run at all.
    GPSTileService::Shared().Request(z, x, y, [&](const GPSTileAnswer& a) {
      got = a;
      done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
    // An ASSERT cannot be used here, because it returns without a value and this function has one
    // to give.
    EXPECT_TRUE(done);
    return got;
  }
};

TEST_F(GPSMapTileService, FetchesWithItsNameThenServesFromTheCache) {
  sktest::StubTileServer server("tile-bytes");
  CPreferences::GetPreferences()->SetString("GPSMapTileServer", server.Template());
  const GPSTileAnswer first = Get(2, 1, 3);
  EXPECT_TRUE(first.ok) << first.problem;
  EXPECT_TRUE(first.fromNetwork);
  EXPECT_EQ(first.body, "tile-bytes");
  EXPECT_EQ(first.contentType, "image/png");
  // Stops the test if no request arrived, since the next line reads the first entry.
  ASSERT_EQ(server.Paths(), std::vector<std::string>{"/2/1/3.png"});
  EXPECT_EQ(server.Agents()[0], GPSTileUserAgent());
  const GPSTileAnswer second = Get(2, 1, 3);
  EXPECT_TRUE(second.ok);
  EXPECT_FALSE(second.fromNetwork);
  EXPECT_EQ(second.body, "tile-bytes");
  EXPECT_EQ(server.Paths().size(), 1u);  // nothing asked again while fresh
  EXPECT_TRUE(fs::exists(GPSTileCacheFolder()));
}

TEST_F(GPSMapTileService, ExpiredTilesAreAskedForAgainAndKeptWhenTheServerIsGone) {
  // Kept outside the block because the server's host is still needed for the message after the
  // server is gone.
  std::string tmpl;
  {
    // With max-age=0 the tile is stored but already expired, so the second request has to reach
    // the server.
    sktest::StubTileServer server("old", "Cache-Control: max-age=0\r\nETag: \"v1\"\r\n");
    tmpl = server.Template();
    CPreferences::GetPreferences()->SetString("GPSMapTileServer", tmpl);
    EXPECT_EQ(Get(4, 2, 2).body, "old");
    EXPECT_EQ(Get(4, 2, 2).body, "old");
    EXPECT_EQ(server.Paths().size(), 2u);  // expired at once: asked again
  }
  // The server is gone: the old tile is still shown.
  const GPSTileAnswer stale = Get(4, 2, 2);
  // Counts as a success although the server could not be reached, because an expired copy is
  // better than an empty square.
  EXPECT_TRUE(stale.ok);
  EXPECT_EQ(stale.body, "old");
  // A tile never fetched: words naming the server.
  const GPSTileAnswer none = Get(4, 3, 3);
  EXPECT_FALSE(none.ok);
  EXPECT_NE(none.problem.find("Map tiles could not be loaded from " + GPSTileHost(tmpl)), std::string::npos)
      << none.problem;
  EXPECT_NE(none.problem.find("plain background"), std::string::npos) << none.problem;
}

TEST_F(GPSMapTileService, AnErrorStatusIsNamedAndNotCached) {
  sktest::StubTileServer server("x");
  // Cuts the four characters .png off the end of the template, so the stub is asked for a path it
  // answers with 404.
  CPreferences::GetPreferences()->SetString("GPSMapTileServer",
                                            server.Template().substr(0, server.Template().size() - 4));
  const GPSTileAnswer a = Get(1, 0, 0);
  EXPECT_FALSE(a.ok);
  EXPECT_NE(a.problem.find("status 404"), std::string::npos) << a.problem;
  Get(1, 0, 0);
  // Two requests arrived: the 404 was not stored, and it did not keep the service from asking
  // again.
  EXPECT_EQ(server.Paths().size(), 2u);
}

// A tile checked with the server and answered "not modified": the answer's headers
// replace those kept with the tile, and those it leaves out stay as the tile came.
TEST_F(GPSMapTileService, NotModifiedKeepsTheStoredHeadersItDoesNotRepeat) {
  // Each tile is requested three times. The first gets the 200, the second finds it expired and
  // gets the 304, and the third shows which headers the tile was left with. In the last case
  // max-age=86400 makes it fresh, so no third request arrives and the ETag is left empty.
  struct Case {
    const char* first;        // the 200's headers
    const char* notModified;  // the 304's
    bool thirdAsks;           // whether the tile is checked again after the 304
    const char* thirdETag;    // and with which ETag
  } cases[] = {
      // A tile to be checked each time stays one when the 304 does not say otherwise.
      {"Cache-Control: no-cache\r\nETag: \"v1\"\r\n", "ETag: \"v1\"\r\n", true, "\"v1\""},
      {"Expires: Thu, 01 Jan 1970 00:00:00 GMT\r\nETag: \"v1\"\r\n", "", true, "\"v1\""},
      // A new ETag in the 304 is the one asked with next.
      {"Cache-Control: max-age=0\r\nETag: \"v1\"\r\n", "ETag: \"v2\"\r\n", true, "\"v2\""},
      // The 304's own freshness replaces the stored one.
      {"Cache-Control: no-cache\r\nETag: \"v1\"\r\n", "Cache-Control: max-age=86400\r\n", false, ""},
  };
  int y = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.notModified);
    // The handler holds references to the mutex and the list, so both are declared before the
    // server and outlive it.
    std::mutex mutex;
    std::vector<std::string> asked;  // each request's If-None-Match
    sktest::LoopbackHTTPServer server([&](const sktest::HTTPRequest& r) {
      const std::string etag = r.Header("If-None-Match");
      {
        std::lock_guard<std::mutex> lock(mutex);
        asked.push_back(etag);
      }
      // A request without If-None-Match comes from a program with no stored copy and gets the
      // whole tile.
      if (etag.empty()) return sktest::HTTPReply("200 OK", std::string("Content-Type: image/png\r\n") + c.first, "tile");
      // A 304 carries no body, so the tile checked below can only come from the cache.
      return "HTTP/1.1 304 Not Modified\r\n" + std::string(c.notModified) + "Connection: close\r\n\r\n";
    });
    CPreferences::GetPreferences()->SetString("GPSMapTileServer", server.Origin() + "/{z}/{x}/{y}.png");
    // A row of its own for each case keeps one case's stored tile out of the next.
    ++y;
    for (int k = 0; k < 3; ++k) {
      const GPSTileAnswer a = Get(5, 1, y);
      EXPECT_TRUE(a.ok) << k << ": " << a.problem;
      EXPECT_EQ(a.body, "tile") << k;
    }
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(asked.size(), c.thirdAsks ? 3u : 2u);
    // Adds an empty entry when only two requests came, so that the third can be read and equals
    // the case's empty ETag.
    asked.resize(3);
    EXPECT_EQ(asked[0], "");
    EXPECT_EQ(asked[1], "\"v1\"");
    EXPECT_EQ(asked[2], c.thirdETag);
  }
}

TEST_F(GPSMapTileService, PagesAskTheProgramForTilesAndNameTheAttribution) {
  const std::string address = GPSMapPageAddress(kGPSPhotoMapPage);
  EXPECT_NE(address.find("?tiles=skarda-tile%3A%2F%2Ftile%2F%7Bz%7D%2F%7Bx%7D%2F%7By%7D&attribution="),
            std::string::npos)
      << address;
  EXPECT_NE(address.find("OpenStreetMap%20contributors"), std::string::npos) << address;
  // With no server in the preferences, the default one is used.
  EXPECT_EQ(GPSTileServerTemplate(), kGPSDefaultTileServer);
}

}  // namespace
