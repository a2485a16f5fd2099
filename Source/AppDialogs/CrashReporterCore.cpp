/*
 * Finds the newest crash report, decides whether the user should be asked about it, and builds and
 * posts the form that carries it. CheckForRecentCrash lists the folder, lets NewestCrashLogName
 * pick a file and Decide compare its time with the stored one, and records the outcome at once.
 * The text from ReadCrashLog and FindLastSKLogExcerpt can then pass through ReportFields and
 * ReportBody to SendCrashReport. The crash date and the e-mail address share one key file, which
 * is loaded, changed and saved whole on each update without a lock.
 */
#include "AppDialogs/CrashReporterCore.h"

#include <curl/curl.h>
#include <dirent.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Foundation/AppFolders.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsTable.h"

namespace CrashReporter {

namespace {

// Must match the start of the report file names, or NewestCrashLogName finds nothing.
constexpr char kProduct[] = "Skarda";
constexpr char kGroup[] = "CrashReporter";
constexpr char kLastCrashDateKey[] = "SK_LastCrashDate";
constexpr char kEmailKey[] = "SKCrashReporterEmailAddress";

// Whole seconds only, so two changes within one second compare as equal. stat follows links, which
// lets "/proc/self/exe" give the time of the program file itself.
std::optional<int64_t> ModificationDate(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<int64_t>(st.st_mtim.tv_sec);
}

// The key file, loaded (empty when missing or unreadable).
GKeyFile* LoadSettings() {
  // The caller owns the result and must free it. Load errors are ignored so that a first run
  // starts from an empty file; comments are kept because the file is written back whole.
  GKeyFile* file = g_key_file_new();
  g_key_file_load_from_file(file, SettingsFilePath().c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
  return file;
}

void SaveSettings(GKeyFile* file) {
  // Saving does not create missing folders, so the folder is made first. A failed save is only
  // logged, and callers carry on.
  MakeFolderPath(GetPreferencesFolder());
  GError* error = nullptr;
  if (!g_key_file_save_to_file(file, SettingsFilePath().c_str(), &error)) {
    SKLog("crash reporter: cannot save %s: %s", SettingsFilePath().c_str(), error ? error->message : "");
    g_clear_error(&error);
  }
}

std::optional<int64_t> StoredLastCrashDate(GKeyFile* file) {
  GError* error = nullptr;
  const gint64 value = g_key_file_get_int64(file, kGroup, kLastCrashDateKey, &error);
  // The error tells a missing or malformed number apart from a stored 0, which the return value
  // alone cannot.
  if (error) {
    g_error_free(error);
    return std::nullopt;
  }
  return static_cast<int64_t>(value);
}

// libcurl calls this once per chunk, with data that has no closing zero. Returning anything but
// the full byte count would abort the transfer.
size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// The global setup must run once before the library is used; call_once also makes a second thread
// wait until it is finished.
void GlobalCurlInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string CrashLogFolder() { return std::string(g_get_user_state_dir()) + "/Skarda/CrashReporter"; }

// The file name is appended directly, so the preferences folder must end in a slash.
std::string SettingsFilePath() { return GetPreferencesFolder() + "CrashReporter.ini"; }

// Sorts its own copy in descending order of the current locale and takes the first name that
// starts with the product name and is longer than it. The names "." and ".." fail that test.
std::optional<std::string> NewestCrashLogName(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return std::strcoll(a.c_str(), b.c_str()) > 0; });
  const size_t length = std::strlen(kProduct);
  for (const std::string& name : names)
    if (name.size() > length && name.compare(0, length, kProduct) == 0) return name;
  return std::nullopt;
}

// The crash time is stored even when nothing is offered. With last 100, crash 150 and program 120
// the report is offered, and the stored 150 prevents a second offer. With the program at 200 it
// was replaced after the crash, so nothing is offered. Without any report the stored date is
// cleared.
Decision Decide(std::optional<int64_t> last, std::optional<int64_t> crash, std::optional<int64_t> exe) {
  Decision decision;
  decision.store = crash;
  if (last && (!crash || *crash <= *last)) return decision;
  if (!crash) return decision;
  if (exe && *crash < *exe) return decision;
  decision.offer = true;
  return decision;
}

// Has a side effect: the date is saved before the path is returned, so a second call for the same
// report gives "". A folder that cannot be opened also gives "", but leaves the settings
// untouched.
std::string CheckForRecentCrash(const std::string& folder, const std::string& executable) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return "";
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  const std::optional<std::string> newest = NewestCrashLogName(names);
  const std::string path = newest ? folder + "/" + *newest : std::string();
  const std::optional<int64_t> crash = newest ? ModificationDate(path) : std::nullopt;
  const std::optional<int64_t> exe = ModificationDate(executable.empty() ? "/proc/self/exe" : executable);

  GKeyFile* file = LoadSettings();
  const Decision decision = Decide(StoredLastCrashDate(file), crash, exe);
  if (decision.store)
    g_key_file_set_int64(file, kGroup, kLastCrashDateKey, *decision.store);
  else
    g_key_file_remove_key(file, kGroup, kLastCrashDateKey, nullptr);
  SaveSettings(file);
  g_key_file_free(file);
  return decision.offer ? path : std::string();
}

std::optional<std::string> ReadCrashLog(const std::string& path) {
  std::string text;
  if (!ReadFileToString(path, text) || text.empty() || !IsValidUTF8(text)) return std::nullopt;
  return text;
}

// Returns what follows the last line made of exactly 80 asterisks. In "a\n", the banner line and
// "b\n", the match is at 2, the character before it is a line feed, and the text from 83 on is
// "b\n". A banner at the very end gives an empty excerpt, which is not the same as unset.
std::optional<std::string> LogExcerpt(const std::string& text) {
  const std::string banner(80, '*');
  size_t from = text.size();
  while (from != std::string::npos && from > 0) {
    const size_t at = text.rfind(banner + "\n", from - 1);
    if (at == std::string::npos) break;
    // A whole line: at the start of the text or after a line feed.
    if (at == 0 || text[at - 1] == '\n') return text.substr(at + banner.size() + 1);
    // The next search starts one character before this rejected match, so the loop always moves
    // backwards and ends.
    from = at;
  }
  return std::nullopt;
}

// Each failure, from an unreadable log to a missing banner, gives the same fixed text, so callers
// always have something to put in the report.
std::string FindLastSKLogExcerpt(const std::string& diskCacheFolder) {
  std::string folder = diskCacheFolder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  std::string text;
  if (!ReadFileToString(folder + "SK.log", text) || text.empty() || !IsValidUTF8(text)) return kSKLogNotFound;
  return LogExcerpt(text).value_or(kSKLogNotFound);
}

std::string StoredEmailAddress() {
  GKeyFile* file = LoadSettings();
  // Null when the key is missing, otherwise an allocated string that is freed below; g_free
  // accepts null.
  gchar* value = g_key_file_get_string(file, kGroup, kEmailKey, nullptr);
  std::string address = value ? value : "";
  g_free(value);
  g_key_file_free(file);
  return address;
}

void StoreEmailAddress(const std::string& address) {
  // The existing file is loaded first so that saving the address does not lose the stored crash
  // date.
  GKeyFile* file = LoadSettings();
  g_key_file_set_string(file, kGroup, kEmailKey, address.c_str());
  SaveSettings(file);
  g_key_file_free(file);
}

// Works byte by byte, so "a b/é" in UTF-8 becomes "a+b%2f%c3%a9". The unsigned loop variable keeps
// the digit index within 0 to 15 for bytes above 0x7F.
std::string FormEncode(const std::string& value) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  // Three output characters per byte is the worst case, so the string never has to grow.
  out.reserve(value.size() * 3);
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

Fields ReportFields(const std::string& crashLog, const std::string& excerpt, const std::string& description,
                    const std::string& email) {
  return {{"crashLog", crashLog},
          {"crashExcerptOfSKLog", excerpt},
          {"crashDescription", description},
          {"emailAddress", email},
          {"buildVersion", SKGetBuildText()}};
}

std::string ReportBody(const Fields& fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    // Only the value is encoded, so field names must not contain characters with a meaning in a
    // form, such as "&" or "=".
    body += name + "=" + FormEncode(value);
  }
  return body;
}

namespace {

// Set up outside the program: read, never written.
struct CrashReportEndpoint {
  std::string serverAddress;
};
constexpr SettingRow<CrashReportEndpoint> kCrashReportRows[] = {
    {"CrashReportServerAddress", SettingKind::String, kDefaultServerAddress, &CrashReportEndpoint::serverAddress,
     kSettingReadOnly},
};
static_assert(SettingRowsAgree(kCrashReportRows), "a row's member or default is not of its kind");

}  // namespace

std::string ServerAddress(CPreferences* p) {
  return SettingsRows::LoadedRows(kCrashReportRows, p).serverAddress;
}

std::string ServerAddress() { return ServerAddress(CPreferences::GetPreferences()); }

bool IsAllowedServerAddress(const std::string& address) {
  // A prefix test that minds case. The scheme alone is 8 characters long and is refused for want
  // of a host.
  if (address.rfind("https://", 0) == 0) return address.size() > 8;
  if (address.rfind("http://", 0) != 0) return false;
  // Plain HTTP only to this machine: the report carries paths and names.
  const std::string rest = address.substr(7);
  for (const char* host : {"127.0.0.1", "localhost", "[::1]"}) {
    const size_t n = std::strlen(host);
    // The host must end where the name does: "localhost:8080" and "localhost/x" match,
    // "localhosts" does not.
    if (rest.compare(0, n, host) == 0 && (rest.size() == n || rest[n] == ':' || rest[n] == '/')) return true;
  }
  return false;
}

// Blocks the calling thread until the transfer ends or times out. Failures come back as text in
// the result.
SendResult SendCrashReport(const std::string& serverAddress, const std::string& body, long timeoutSeconds) {
  SendResult result;
  std::string address = serverAddress;
  while (!address.empty() && address.back() == '/') address.pop_back();
  if (!IsAllowedServerAddress(address)) {
    result.error = "The crash report server address must be an https:// address.";
    return result;
  }
  GlobalCurlInit();
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.error = "The network library could not start.";
    return result;
  }
  const std::string url = address + kReportPath;
  std::string reply;
  // libcurl writes into this buffer during the transfer, so it must live as long as the handle. It
  // starts empty so that the error branch can tell whether a detailed message arrived.
  char errorText[CURL_ERROR_SIZE] = "";
  curl_slist* headers = curl_slist_append(nullptr, "X-Skarda-Bug-Report: SK 4");
  // An empty value removes the header libcurl may add to larger posts, which would make it wait
  // for the server's go-ahead before sending the body.
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which would be a problem in a program with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // libcurl keeps only the pointer, so body must stay unchanged until the transfer is over. The
  // explicit size on the next line spares it from looking for a closing zero.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // Limits the whole transfer, connecting included; 0 would mean no limit.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  const CURLcode code = curl_easy_perform(curl);
  // The handle refers to this list without copying it, so it can be freed only after the transfer.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) {
    result.error = errorText[0] ? errorText : curl_easy_strerror(code);
    return result;
  }
  // Success needs a completed transfer and some reply text. An empty reply leaves ok as it was and
  // sets no error message.
  result.ok = !reply.empty();
  return result;
}

}  // namespace CrashReporter
