// The background of the map pages: map tiles fetched from a tile server with the
// program's own User-Agent, kept in a cache in the disk-cache folder (within a size
// limit, honouring the server's expiry) and handed to the pages under an address
// scheme of the program's own, so that the pages never reach the network themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

// OpenStreetMap's standard tiles; "GPSMapTileServer" replaces it.
inline constexpr char kGPSDefaultTileServer[] = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
inline constexpr char kGPSDefaultTileAttribution[] = "\u00a9 OpenStreetMap contributors";
// The scheme the pages ask for tiles under: "skarda-tile://tile/{z}/{x}/{y}".
inline constexpr char kGPSTileScheme[] = "skarda-tile";
inline constexpr char kGPSTilePageTemplate[] = "skarda-tile://tile/{z}/{x}/{y}";

// "GPSMapTileServer", or the default when it is empty.
std::string GPSTileServerTemplate();
// "GPSMapTileAttribution", or OpenStreetMap's attribution when it is empty.
std::string GPSTileAttribution();
// "Skarda/5.0.0.0 (build N (id))": the program's name and version, as tile servers ask.
std::string GPSTileUserAgent();
// The template with {z}, {x}, {y} (and {s} as "a") filled in.
std::string GPSTileAddress(const std::string& templ, int z, int x, int y);
// The zoom and tile numbers of a page's "skarda-tile://tile/Z/X/Y"; false for any
// other address or numbers outside the zoom's grid (zoom 0..22).
bool ParseGPSTileRequest(const std::string& uri, int& z, int& x, int& y);
// The host of an address, for messages ("tile.openstreetmap.org").
std::string GPSTileHost(const std::string& address);

// How long a fetched tile stays fresh, from its response headers (all texts as
// received, "" when absent): Cache-Control max-age (less Age), else Expires less
// Date, else a week; "no-store" keeps it out of the cache; "no-cache" stores it
// but asks again each time.
struct GPSTileFreshness {
  bool store = true;
  int64_t expires = 0;  // seconds since the epoch
};
GPSTileFreshness GPSTileFreshnessFromHeaders(const std::string& cacheControl, const std::string& expires,
                                             const std::string& date, const std::string& age, int64_t now);

// One cached tile. Its Cache-Control and Expires as the server sent them, so that
// an answer "not modified" without them freshens the tile by the stored ones.
struct GPSTileEntry {
  std::string address, contentType, etag, lastModified, body;
  int64_t expires = 0;
  std::string cacheControl = {}, expiresHeader = {};
};
// A cache file's bytes back to its entry; nothing when they are not one.
std::optional<GPSTileEntry> ParseGPSTileCacheFile(const std::string& bytes);
std::string GPSTileCacheFileBytes(const GPSTileEntry& entry);

// The tiles on disk, one file per tile address; a tile read is marked as used, and
// the least recently used go first when the folder grows past its limit. Any thread.
class GPSTileCache {
 public:
  GPSTileCache(std::string folder, uint64_t limitBytes);
  std::optional<GPSTileEntry> Find(const std::string& address);
  bool Store(const GPSTileEntry& entry);
  uint64_t SizeOnDisk();
  const std::string& Folder() const { return m_folder; }

 private:
  std::string PathFor(const std::string& address) const;
  void TrimLocked();

  std::mutex m_mutex;
  std::string m_folder;
  uint64_t m_limit;
  std::optional<uint64_t> m_size;
};

// The cache folder: "MapTiles/" in the disk-cache folder in use.
std::string GPSTileCacheFolder();
// "GPSMapTileCacheMB" megabytes, 100 by default, at least 1.
uint64_t GPSTileCacheLimit();

// The answer for one tile.
struct GPSTileAnswer {
  bool ok = false;
  bool fromNetwork = false;
  std::string body, contentType;
  // When !ok: why, in words, naming the server.
  std::string problem;
};

// Tiles for the pages: the cache first, then the server (two connections at most);
// a stale tile is served when the server cannot be reached. After a failed
// connection the server is left alone for half a minute. Answers come on the main
// thread; never destroyed.
class GPSTileService {
 public:
  using Done = std::function<void(const GPSTileAnswer&)>;
  static GPSTileService& Shared();
  void Request(int z, int x, int y, Done done);
  // Addresses fetched from a server so far (tests).
  unsigned FetchCount() const;
  // Tiles answered from the cache without asking a server (tests).
  unsigned CacheAnswerCount() const;
  // Forgets that a server was unreachable (tests start again).
  void ForgetFailures();

 private:
  GPSTileService();
  struct Job;
  static void Work(void* job, void* self);
  GPSTileAnswer Answer(const std::string& address, const std::string& folder, uint64_t limit);

  void* m_pool = nullptr;
  mutable std::mutex m_mutex;
  unsigned m_fetches = 0, m_cacheAnswers = 0;
  std::string m_downServer, m_downProblem;
  int64_t m_downUntil = 0;
};
