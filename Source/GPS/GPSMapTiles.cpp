/*
 * Answers the map pages' tile requests from a disk cache or a tile server. GPSTileService::Request
 * packs the address and cache settings into a Job and queues it; a pool thread runs Answer, and
 * the result goes back through the default main context to the caller's callback. Answer prefers a
 * cached tile that is still fresh, then asks the server, revalidating an expired tile where it
 * can, and falls back on the expired one if that fails. GPSTileCache keeps one file per address
 * and removes the least recently used when over its limit. Counters and the record of an
 * unreachable server are shared between the workers under the service's mutex.
 */
#include "GPS/GPSMapTiles.h"

#include <curl/curl.h>
#include <dirent.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "GPS/GPSSetupSettings.h"

namespace {

// Used when a server sends neither a usable max-age nor an Expires header.
constexpr int64_t kDefaultFreshSeconds = 7 * 24 * 3600;
constexpr int64_t kServerRestSeconds = 30;
// First line of a cache file. A file that starts otherwise does not parse, so changing this text
// makes Find delete the existing files as they are asked for.
constexpr char kCacheMagic[] = "SKTILE 1\n";

int64_t Now() { return int64_t(std::time(nullptr)); }

std::string Lower(std::string text) {
  // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
  // be.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trimmed(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

// A run of decimal digits as a count of seconds, capped at ten years; nothing for
// anything else.
std::optional<int64_t> Seconds(const std::string& text) {
  const std::string t = Trimmed(text);
  // Eighteen digits are the most that fit an int64_t whatever they are, so the loop below cannot
  // overflow.
  if (t.empty() || t.size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char c : t) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return std::min<int64_t>(value, int64_t(3650) * 24 * 3600);
}

// curl_getdate reports failure as -1, which becomes "no date" here, so callers can tell a missing
// or unreadable header from a time.
std::optional<int64_t> HTTPDate(const std::string& text) {
  const std::string t = Trimmed(text);
  if (t.empty()) return std::nullopt;
  const time_t value = curl_getdate(t.c_str(), nullptr);
  if (value == time_t(-1)) return std::nullopt;
  return int64_t(value);
}

// Both pool threads may make their first request at the same moment; call_once lets one of them
// initialise the library while the other waits.
void CurlInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The result of one transfer. code tells whether the transfer itself worked and status what the
// server said: a 404 arrives with code CURLE_OK.
struct Fetched {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string error, body, contentType, cacheControl, expires, date, age, etag, lastModified;
};

// libcurl calls this with the body piece by piece. Returning fewer bytes than were offered makes
// it abort the transfer with a write error, which is how the limit of 8 MiB takes effect.
size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  auto* f = static_cast<Fetched*>(user);
  // A tile is small; a server that sends more is not sending a tile.
  if (f->body.size() + size * count > 8u << 20) return 0;
  f->body.append(data, size * count);
  return size * count;
}

size_t CollectHeader(char* data, size_t size, size_t count, void* user) {
  auto* f = static_cast<Fetched*>(user);
  // libcurl hands over one header line at a time without a terminating NUL, so the length has to
  // come from the arguments.
  const std::string line(data, size * count);
  const size_t colon = line.find(':');
  if (line.rfind("HTTP/", 0) == 0) {  // a new response (after a redirect): start again
    f->cacheControl.clear(), f->expires.clear(), f->date.clear(), f->age.clear(), f->etag.clear(),
        f->lastModified.clear();
  } else if (colon != std::string::npos) {
    const std::string name = Lower(Trimmed(line.substr(0, colon)));
    const std::string value = Trimmed(line.substr(colon + 1));
    // Cache-Control may be sent in several lines; they are joined into one comma-separated list,
    // the form GPSTileFreshnessFromHeaders splits.
    if (name == "cache-control") f->cacheControl += (f->cacheControl.empty() ? "" : ", ") + value;
    else if (name == "expires") f->expires = value;
    else if (name == "date") f->date = value;
    else if (name == "age") f->age = value;
    else if (name == "etag") f->etag = value;
    else if (name == "last-modified") f->lastModified = value;
    else if (name == "content-type") f->contentType = value;
  }
  return size * count;
}

// Runs one blocking GET on the calling thread. With an etag or a modification date the request is
// conditional, and the server may answer 304 without a body; with both empty it is a plain
// request.
Fetched Fetch(const std::string& address, const std::string& etag, const std::string& lastModified) {
  Fetched f;
  CurlInit();
  CURL* curl = curl_easy_init();
  if (!curl) {
    f.code = CURLE_FAILED_INIT;
    f.error = "the network library could not start";
    return f;
  }
  char errorText[CURL_ERROR_SIZE] = "";
  curl_slist* headers = nullptr;
  if (!etag.empty()) headers = curl_slist_append(headers, ("If-None-Match: " + etag).c_str());
  if (!lastModified.empty()) headers = curl_slist_append(headers, ("If-Modified-Since: " + lastModified).c_str());
  const std::string agent = GPSTileUserAgent();
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  // A template or a redirect that names another scheme, such as a local file, is refused by the
  // library.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
  // Without this libcurl may use signals for timeouts while resolving names, which does not work
  // in a program with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  // The library keeps the pointer, not a copy, so the list must not be freed before the transfer
  // has ended.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &f);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &f);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  f.code = curl_easy_perform(curl);
  // Must be read before the handle is cleaned up. It stays 0 when no response arrived.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &f.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (f.code != CURLE_OK) {
    // The buffer holds the detailed message but can be empty, in which case the general text for
    // the code is used.
    f.error = errorText[0] ? errorText : curl_easy_strerror(f.code);
    // "… after 4 ms: …": the time says nothing to the user.
    const size_t after = f.error.find(" after ");
    // " after " has seven characters, so the digits must run from there exactly to " ms". "port 80
    // after 4 ms: refused" becomes "port 80: refused"; a message with other words in between stays
    // whole.
    const size_t ms = after == std::string::npos ? after : f.error.find(" ms", after);
    if (ms != std::string::npos && f.error.find_first_not_of("0123456789", after + 7) == ms)
      f.error.erase(after, ms + 3 - after);
  }
  return f;
}

std::string Problem(const std::string& address, const std::string& reason) {
  return "Map tiles could not be loaded from " + GPSTileHost(address) + " (" + reason +
         "). The map shows the positions on a plain background.";
}

}  // namespace

std::string GPSTileServerTemplate() {
  const std::string value = StoredGPSSetupSettings().tileServer;
  return value.empty() ? kGPSDefaultTileServer : value;
}

std::string GPSTileAttribution() {
  const std::string value = StoredGPSSetupSettings().tileAttribution;
  return value.empty() ? kGPSDefaultTileAttribution : value;
}

std::string GPSTileUserAgent() {
  std::string version = SKGetVersionLine();  // "Skarda version 5.0.0.0 build N (id)\n"
  while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) version.pop_back();
  const std::string prefix = "Skarda version ";
  if (version.rfind(prefix, 0) == 0) version.erase(0, prefix.size());
  // Splits at the first space: "1.2 build 3" gives the number "1.2" and the comment "(build 3)".
  // Without a space the whole text is the number and no parentheses follow.
  const size_t space = version.find(' ');
  const std::string number = version.substr(0, space);
  const std::string build = space == std::string::npos ? "" : version.substr(space + 1);
  return "Skarda/" + number + (build.empty() ? "" : " (" + build + ")");
}

// Replaces {z}, {x}, {y} and {s}, the last by the fixed subdomain "a". "{z}/{x}/{y}.png" with 3, 4
// and 2 gives "3/4/2.png". Braces around anything else are copied as they stand.
std::string GPSTileAddress(const std::string& templ, int z, int x, int y) {
  std::string out;
  for (size_t i = 0; i < templ.size(); ++i) {
    if (templ[i] == '{' && i + 2 < templ.size() && templ[i + 2] == '}') {
      const char key = templ[i + 1];
      if (key == 'z' || key == 'x' || key == 'y' || key == 's') {
        out += key == 'z' ? std::to_string(z) : key == 'x' ? std::to_string(x) : key == 'y' ? std::to_string(y) : "a";
        i += 2;
        continue;
      }
    }
    out += templ[i];
  }
  return out;
}

bool ParseGPSTileRequest(const std::string& uri, int& z, int& x, int& y) {
  const std::string prefix = std::string(kGPSTileScheme) + "://tile/";
  if (uri.rfind(prefix, 0) != 0) return false;
  std::string rest = uri.substr(prefix.size());
  const size_t query = rest.find_first_of("?#");
  if (query != std::string::npos) rest.resize(query);
  int values[3];
  size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    const size_t end = k < 2 ? rest.find('/', pos) : rest.size();
    // At most eight digits a part keeps the int below from overflowing. Two slashes are required;
    // a third would fall into the last part and fail the digit test.
    if (end == std::string::npos || end == pos || end - pos > 8) return false;
    int v = 0;
    for (size_t i = pos; i < end; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
      v = v * 10 + (rest[i] - '0');
    }
    values[k] = v;
    pos = end + 1;
  }
  z = values[0], x = values[1], y = values[2];
  if (z > 22) return false;
  // A zoom level has 2^z tiles a side: at zoom 0 just 0/0 is valid, at zoom 3 the numbers run from
  // 0 to 7. The bound on z above must come first, as it keeps the shift within range.
  const int64_t side = int64_t(1) << z;
  return x < side && y < side;
}

std::string GPSTileHost(const std::string& address) {
  size_t start = address.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  const size_t end = address.find_first_of("/?#", start);
  std::string host = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // Anything up to the last "@" is a login; it is cut off so that it does not appear in messages
  // to the user. A port stays.
  const size_t at = host.rfind('@');
  if (at != std::string::npos) host.erase(0, at + 1);
  return host.empty() ? address : host;
}

// Works out until when a tile may be used without asking again. In order of precedence: no-cache,
// max-age, Expires, the default. no-store affects just the store flag, so a time is computed for
// it too.
GPSTileFreshness GPSTileFreshnessFromHeaders(const std::string& cacheControl, const std::string& expires,
                                             const std::string& date, const std::string& age, int64_t now) {
  GPSTileFreshness f;
  std::optional<int64_t> maxAge;
  bool noCache = false;
  size_t pos = 0;
  const std::string cc = Lower(cacheControl);
  // The comparison includes the end, so an empty header passes through once as an empty item that
  // matches nothing.
  while (pos <= cc.size()) {
    size_t comma = cc.find(',', pos);
    if (comma == std::string::npos) comma = cc.size();
    const std::string item = Trimmed(cc.substr(pos, comma - pos));
    const size_t eq = item.find('=');
    const std::string name = Trimmed(item.substr(0, eq));
    std::string value = eq == std::string::npos ? "" : Trimmed(item.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (name == "no-store") f.store = false;
    else if (name == "no-cache") noCache = true;
    else if (name == "max-age" && !maxAge) maxAge = Seconds(value);
    pos = comma + 1;
  }
  const int64_t already = Seconds(age).value_or(0);
  if (noCache) {
    f.expires = now;
  } else if (maxAge) {
    // Time already spent in caches on the way counts against the lifetime: max-age=3600 with an
    // Age of 600 leaves 3000 seconds. The maximum keeps an overdue tile from expiring before now.
    f.expires = now + std::max<int64_t>(0, *maxAge - already);
  } else if (const auto until = HTTPDate(expires)) {
    // The lifetime is the distance between the server's own two dates, so a local clock that runs
    // wrong does not stretch or shorten it. Without a Date header the local time stands in.
    const int64_t served = HTTPDate(date).value_or(now);
    f.expires = now + std::max<int64_t>(0, *until - served - already);
  } else if (!Trimmed(expires).empty()) {
    f.expires = now;  // an Expires that is not a date means already expired
  } else {
    f.expires = now + kDefaultFreshSeconds;
  }
  return f;
}

// Reads the layout GPSTileCacheFileBytes writes: the magic line, "key value" lines, an empty line,
// then the raw tile. The two must change together, because an unknown key rejects the whole file.
std::optional<GPSTileEntry> ParseGPSTileCacheFile(const std::string& bytes) {
  const size_t magic = sizeof kCacheMagic - 1;
  if (bytes.compare(0, magic, kCacheMagic) != 0) return std::nullopt;
  const size_t end = bytes.find("\n\n", magic);
  if (end == std::string::npos) return std::nullopt;
  GPSTileEntry e;
  bool haveAddress = false, haveExpires = false;
  size_t pos = magic;
  // end is the newline that closes the last header line, so that line is still read and the empty
  // one after it is not.
  while (pos < end + 1) {
    const size_t nl = bytes.find('\n', pos);
    const std::string line = bytes.substr(pos, nl - pos);
    pos = nl + 1;
    const size_t space = line.find(' ');
    // The writer puts a space after the key even when the value is empty, so a line without one is
    // damage.
    if (space == std::string::npos) return std::nullopt;
    const std::string key = line.substr(0, space), value = line.substr(space + 1);
    if (key == "address") e.address = value, haveAddress = !value.empty();
    else if (key == "type") e.contentType = value;
    else if (key == "etag") e.etag = value;
    else if (key == "modified") e.lastModified = value;
    else if (key == "control") e.cacheControl = value;
    else if (key == "until") e.expiresHeader = value;
    else if (key == "expires") {
      // Digits only and at most eighteen, so strtoll can neither fail nor overflow.
      if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
      e.expires = std::strtoll(value.c_str(), nullptr, 10);
      haveExpires = true;
    } else {
      return std::nullopt;
    }
  }
  if (!haveAddress || !haveExpires) return std::nullopt;
  e.body = bytes.substr(end + 2);
  if (e.body.empty()) return std::nullopt;
  return e;
}

std::string GPSTileCacheFileBytes(const GPSTileEntry& e) {
  // Header values are single lines: a line break from a server would end the header.
  auto line = [](const char* key, std::string value) {
    value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == '\n'; }), value.end());
    return std::string(key) + " " + value + "\n";
  };
  return std::string(kCacheMagic) + line("address", e.address) + line("expires", std::to_string(e.expires)) +
         line("type", e.contentType) + line("etag", e.etag) + line("modified", e.lastModified) +
         line("control", e.cacheControl) + line("until", e.expiresHeader) + "\n" + e.body;
}

GPSTileCache::GPSTileCache(std::string folder, uint64_t limitBytes) : m_folder(std::move(folder)), m_limit(limitBytes) {
  if (!m_folder.empty() && m_folder.back() != '/') m_folder += '/';
}

// The SHA-1 of the address gives a name of fixed length without slashes or query characters,
// whatever the server template contains.
std::string GPSTileCache::PathFor(const std::string& address) const {
  gchar* sum = g_compute_checksum_for_string(G_CHECKSUM_SHA1, address.c_str(), -1);
  const std::string path = m_folder + sum + ".tile";
  g_free(sum);
  return path;
}

std::optional<GPSTileEntry> GPSTileCache::Find(const std::string& address) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const std::string path = PathFor(address);
  gchar* data = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &data, &length, nullptr)) return std::nullopt;
  std::optional<GPSTileEntry> e = ParseGPSTileCacheFile(std::string(data, length));
  g_free(data);
  // The stored address is compared as well, so a file under the right name but for another address
  // is not served.
  if (!e || e->address != address) {
    g_unlink(path.c_str());  // damaged or another address's: fetched again
    // The size of the deleted file is not at hand, so the total is forgotten and counted again
    // when next needed.
    m_size.reset();
    return std::nullopt;
  }
  utime(path.c_str(), nullptr);  // used now: the last to go
  return e;
}

bool GPSTileCache::Store(const GPSTileEntry& entry) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!MakeFolderPath(m_folder)) return false;
  const std::string path = PathFor(entry.address);
  const std::string bytes = GPSTileCacheFileBytes(entry);
  struct stat st;
  // The size of the file about to be replaced is taken before the write; afterwards it could not
  // be subtracted from the total.
  const uint64_t before = stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
  GError* error = nullptr;
  // Written to a temporary file and renamed: a reader never sees half a tile.
  if (!g_file_set_contents(path.c_str(), bytes.data(), gssize(bytes.size()), &error)) {
    SKLog("map tiles: cannot keep a tile in %s: %s", m_folder.c_str(), error ? error->message : "");
    g_clear_error(&error);
    return false;
  }
  // An unknown total stays unknown here, and TrimLocked then counts the folder with the new file
  // already in it. The minimum keeps the unsigned difference from wrapping below zero.
  if (m_size) *m_size = *m_size - std::min(*m_size, before) + bytes.size();
  TrimLocked();
  return true;
}

uint64_t GPSTileCache::SizeOnDisk() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Forgetting the total forces a count from the disk. The same call trims, so the answer is the
  // size after any removal.
  m_size.reset();
  TrimLocked();
  return m_size.value_or(0);
}

// The caller holds m_mutex. While the total is known and within the limit, the folder is not read
// at all; otherwise files and total come from the same listing, so the list is filled whenever
// something has to go.
void GPSTileCache::TrimLocked() {
  struct File {
    std::string path;
    uint64_t size;
    int64_t used;
  };
  std::vector<File> files;
  if (!m_size || *m_size > m_limit) {
    uint64_t total = 0;
    if (DIR* dir = opendir(m_folder.c_str())) {
      while (dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        if (name.size() < 6 || name.compare(name.size() - 5, 5, ".tile") != 0) continue;
        struct stat st;
        const std::string path = m_folder + name;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        files.push_back({path, uint64_t(st.st_size), int64_t(st.st_mtime)});
        total += uint64_t(st.st_size);
      }
      closedir(dir);
    }
    m_size = total;
  }
  if (*m_size <= m_limit) return;
  // Down to nine tenths, so that the next tiles do not trim again at once.
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.used < b.used; });
  // Dividing first avoids an overflow for very large limits; 1048576 gives 104857 * 9 = 943713.
  const uint64_t target = m_limit / 10 * 9;
  for (const File& f : files) {
    if (*m_size <= target) break;
    // Only a file that was really removed lowers the total, so one that cannot be deleted does not
    // end the loop too soon.
    if (g_unlink(f.path.c_str()) == 0) *m_size -= std::min(*m_size, f.size);
  }
}

std::string GPSTileCacheFolder() {
  std::string base = SKLibUtils::GetDiskCachePath();
  if (base.empty()) base = GetDiskCacheFolder();
  if (!base.empty() && base.back() != '/') base += '/';
  return base + "MapTiles/";
}

uint64_t GPSTileCacheLimit() {
  const int mb = StoredGPSSetupSettings().tileCacheMB;
  // The setting counts units of 1048576 bytes. Zero and negative values are raised to 1, which
  // also keeps the conversion to unsigned from producing a huge limit.
  return uint64_t(std::max(mb, 1)) << 20;
}

// Carries one request through the threads. Request fills in the input, the worker the answer, and
// the main context callback reads and frees it; one of them holds it at a time, so its fields need
// no lock.
struct GPSTileService::Job {
  std::string address, folder;
  uint64_t limit = 0;
  Done done;
  GPSTileAnswer answer;
};

GPSTileService& GPSTileService::Shared() {
  // Never deleted, so a pool thread still busy when the program ends does not meet a destroyed
  // service.
  static GPSTileService* service = new GPSTileService;
  return *service;
}

GPSTileService::GPSTileService() {
  // Two connections at most, as the public tile servers ask.
  m_pool = g_thread_pool_new(reinterpret_cast<GFunc>(&GPSTileService::Work), this, 2, FALSE, nullptr);
}

unsigned GPSTileService::FetchCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_fetches;
}

unsigned GPSTileService::CacheAnswerCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_cacheAnswers;
}

// Ends the waiting time at once, so the next request tries the server again. The stored message
// may stay, since it is read only while a host and an end time match.
void GPSTileService::ForgetFailures() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_downServer.clear();
  m_downUntil = 0;
}

void GPSTileService::Request(int z, int x, int y, Done done) {
  // Address, folder and limit are settled on the caller's thread. A change of settings therefore
  // affects later requests, not those already in the queue.
  auto* job = new Job;
  job->address = GPSTileAddress(GPSTileServerTemplate(), z, x, y);
  job->folder = GPSTileCacheFolder();
  job->limit = GPSTileCacheLimit();
  job->done = std::move(done);
  g_thread_pool_push(static_cast<GThreadPool*>(m_pool), job, nullptr);
}

void GPSTileService::Work(void* data, void* self) {
  auto* job = static_cast<Job*>(data);
  auto* service = static_cast<GPSTileService*>(self);
  job->answer = service->Answer(job->address, job->folder, job->limit);
  // Ownership passes to the callback, which frees the job once done has returned. The job must not
  // be touched after this call, as the main loop may already have deleted it.
  g_main_context_invoke(
      nullptr,
      [](gpointer p) -> gboolean {
        std::unique_ptr<Job> done(static_cast<Job*>(p));
        if (done->done) done->done(done->answer);
        return G_SOURCE_REMOVE;
      },
      job);
}

// Runs on a pool thread and may block for the length of a transfer. ok and problem are
// independent: an expired tile served because the server failed has both, so a caller can show the
// tile and still report the trouble.
GPSTileAnswer GPSTileService::Answer(const std::string& address, const std::string& folder, uint64_t limit) {
  GPSTileAnswer a;
  GPSTileCache cache(folder, limit);
  const int64_t now = Now();
  std::optional<GPSTileEntry> cached = cache.Find(address);
  if (cached && cached->expires > now) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_cacheAnswers;
    }
    a.ok = true;
    a.body = std::move(cached->body);
    a.contentType = cached->contentType;
    return a;
  }
  const std::string host = GPSTileHost(address);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // While a server rests, the earlier message is repeated and no connection is tried, so a map
    // full of tiles does not wait for a timeout on each. One host is remembered at a time.
    if (m_downServer == host && now < m_downUntil) {
      a.problem = m_downProblem;
    }
  }
  Fetched f;
  if (a.problem.empty()) {
    f = Fetch(address, cached ? cached->etag : "", cached ? cached->lastModified : "");
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_fetches;
    }
    if (f.code != CURLE_OK) {
      a.problem = Problem(address, f.error);
      // Only a server that cannot be reached is left alone; an odd tile is not.
      if (f.code == CURLE_COULDNT_CONNECT || f.code == CURLE_COULDNT_RESOLVE_HOST ||
          f.code == CURLE_OPERATION_TIMEDOUT || f.code == CURLE_COULDNT_RESOLVE_PROXY) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_downServer = host;
        m_downProblem = a.problem;
        m_downUntil = now + kServerRestSeconds;
      }
    } else if (f.status == 304 && cached) {
      // The answer's headers replace the stored ones it carries; the others stay.
      GPSTileEntry e = *cached;
      if (!f.cacheControl.empty()) e.cacheControl = f.cacheControl;
      if (!f.expires.empty()) e.expiresHeader = f.expires;
      if (!f.etag.empty()) e.etag = f.etag;
      if (!f.lastModified.empty()) e.lastModified = f.lastModified;
      const GPSTileFreshness fresh = GPSTileFreshnessFromHeaders(e.cacheControl, e.expiresHeader, f.date, f.age, now);
      e.expires = fresh.expires;
      cache.Store(e);
      a.ok = true;
      a.fromNetwork = true;
      a.body = std::move(cached->body);
      a.contentType = cached->contentType;
      return a;
    } else if (f.status != 200 || f.body.empty()) {
      a.problem = Problem(address, f.status == 200 ? "the server sent an empty tile"
                                                   : StringPrintf("the server answered with status %ld", f.status));
    } else {
      const GPSTileFreshness fresh = GPSTileFreshnessFromHeaders(f.cacheControl, f.expires, f.date, f.age, now);
      // A tile marked no-store is still shown, but no copy is kept, so the next request for it
      // goes to the server again.
      if (fresh.store) {
        GPSTileEntry e;
        e.address = address;
        e.contentType = f.contentType;
        e.etag = f.etag;
        e.lastModified = f.lastModified;
        e.expires = fresh.expires;
        e.body = f.body;
        e.cacheControl = f.cacheControl;
        e.expiresHeader = f.expires;
        // The result is not checked: a tile that could not be written to disk is delivered all the
        // same.
        cache.Store(e);
      }
      a.ok = true;
      a.fromNetwork = true;
      a.body = std::move(f.body);
      a.contentType = f.contentType;
      return a;
    }
  }
  // An old tile beats none while the server cannot give a new one.
  if (cached) {
    a.ok = true;
    a.body = std::move(cached->body);
    a.contentType = cached->contentType;
  }
  return a;
}
