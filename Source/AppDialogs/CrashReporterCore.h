// The built-in crash reporter's portable half: which crash log of ours the start-up
// offers, what goes into the report and how it is sent. The crash handler writes the
// logs (Foundation/CrashSignals.h). Main thread, except SendCrashReport (any thread).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CPreferences;

namespace CrashReporter {

inline constexpr char kSKLogNotFound[] = "SK.log not found.";
inline constexpr char kReportPath[] = "/cgi-bin/maccrashreport.cgi";
inline constexpr char kDefaultServerAddress[] = "https://www.vantrell.com";

// "$XDG_STATE_HOME/Skarda/CrashReporter" (default ~/.local/state/...).
std::string CrashLogFolder();
// The key file of the two stored values: "<preferences>/CrashReporter.ini".
std::string SettingsFilePath();

// The newest crash log's name among `names`: sorted descending by the locale's
// collation, the first that starts with "Skarda" (case-sensitive) and is longer.
std::optional<std::string> NewestCrashLogName(std::vector<std::string> names);

struct Decision {
  bool offer = false;
  std::optional<int64_t> store;  // the new SK_LastCrashDate; none removes the key
};
// L the stored date, C the newest log's date, A the executable's date.
Decision Decide(std::optional<int64_t> lastStored, std::optional<int64_t> crashDate, std::optional<int64_t> exeDate);

// Scans the folder, stores the decision's date and answers the log to offer ("" for
// none). The folder and executable default to the real ones.
std::string CheckForRecentCrash(const std::string& folder = CrashLogFolder(), const std::string& executable = "");

// The crash log's text when it reads as non-empty UTF-8.
std::optional<std::string> ReadCrashLog(const std::string& path);
// The text after the last line of 80 "*" (the banner of each run); none without one.
std::optional<std::string> LogExcerpt(const std::string& logText);
// The excerpt of "<disk cache>/SK.log", or kSKLogNotFound.
std::string FindLastSKLogExcerpt(const std::string& diskCacheFolder);

std::string StoredEmailAddress();
void StoreEmailAddress(const std::string& address);

// The form encoding of one value: letters, digits, "-" and "_" stay, space is "+",
// every other byte "%xx" in lower case.
std::string FormEncode(const std::string& value);
using Fields = std::vector<std::pair<std::string, std::string>>;
// crashLog, crashExcerptOfSKLog, crashDescription, emailAddress, buildVersion.
Fields ReportFields(const std::string& crashLog, const std::string& excerpt, const std::string& description,
                    const std::string& email);
std::string ReportBody(const Fields& fields);

// The endpoint: the server address `preferences` hold (set up outside the program),
// else kDefaultServerAddress; without an argument, the program's preferences'.
std::string ServerAddress(CPreferences* preferences);
std::string ServerAddress();
// "https://..." or an "http://" address of this machine; the rest is refused.
bool IsAllowedServerAddress(const std::string& address);

struct SendResult {
  bool ok = false;
  std::string error;  // the transfer's error text; "" for an empty reply
};
// POSTs the body to <address>/cgi-bin/maccrashreport.cgi with "X-Skarda-Bug-Report:
// SK 4"; ok when the reply's body is not empty.
SendResult SendCrashReport(const std::string& serverAddress, const std::string& body, long timeoutSeconds = 120);

}  // namespace CrashReporter
