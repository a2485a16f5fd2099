/*
 * Builds the relative path of an ingest's subfolder from a date, a typed template or both, and
 * tests whether one folder lies inside another. A template is split into literal and variable
 * tokens that together give back the whole text. Literals are cleaned first; variables are then
 * expanded with the image's record and made legal, and the joined path is tidied. Cleaning has to
 * come before expansion, because afterwards nothing marks which text came from a variable.
 */
#include "Ingest/IngestFolderNames.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <regex>
#include <vector>

#include "Foundation/PathUtils.h"
#include "KIV/KIV.h"
#include "KIV/KIVCaptureDates.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/KIVThumbnails.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Variables/CSequence.h"
#include "Variables/CodeReplacement.h"
#include "Variables/ExpandVariables.h"

namespace {

const std::regex& SeparatorRuns() {
  static const std::regex re(R"((\\|/){2,})");
  return re;
}

// Group 1 keeps the slash while the spaces round it go: "a / b" becomes "a/b".
const std::regex& SpacedSeparator() {
  static const std::regex re(R"(\s*([/\\])\s*)");
  return re;
}

// Literal runs, code-replacement tokens (D...D), variables in braces, leftovers.
// Compiled once per delimiter: the dialog cleans its fields at every change.
const std::regex& TokenPattern(char delimiter) {
  // Guards the table while a slot is filled. A filled slot is not replaced, so the returned
  // reference stays valid after the lock is released.
  static std::mutex lock;
  static std::unique_ptr<std::regex> patterns[256];
  std::lock_guard<std::mutex> hold(lock);
  std::unique_ptr<std::regex>& pattern = patterns[static_cast<unsigned char>(delimiter)];
  if (!pattern) {
    // As a hex escape, a delimiter with a meaning in patterns stands for itself: '|' becomes \x7c.
    // The pattern's last alternative picks up a lone brace or delimiter, so no character is lost.
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(delimiter));
    const std::string d = hex;
    pattern = std::make_unique<std::regex>("([^{" + d + "]+|" + d + "[^" + d + "]*" + d + R"(|\{[^{}]*\}|[{)" + d +
                                           "])");
  }
  return *pattern;
}

// With '=' as the delimiter, "a{b}=c=" gives "a", "{b}" and "=c=".
std::vector<std::string> Tokens(const std::string& text, char delimiter) {
  std::vector<std::string> out;
  const std::regex& re = TokenPattern(delimiter);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
  return out;
}

// "{}" and a doubled delimiter have nothing inside and count as literal text.
bool IsVariableToken(const std::string& token, char delimiter) {
  if (token.size() <= 2) return false;
  return (token.front() == '{' && token.back() == '}') || (token.front() == delimiter && token.back() == delimiter);
}

// "a:b\c" becomes "a-b/c". Without the cast, the bytes of UTF-8 letters would be negative where
// char is signed and be replaced as control characters.
void CleanLiteral(std::string& piece, char replacement) {
  for (char& c : piece) {
    if (static_cast<unsigned char>(c) < 32 || c == ':')
      c = replacement;
    else if (c == '\\')
      c = '/';
  }
}

std::string Trim(const std::string& text) {
  const char* ws = " \t\r\n\f\v";
  const size_t first = text.find_first_not_of(ws);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(ws) - first + 1);
}

// Expanded values may hold "." or ".." components; they become "-".
std::string NeutraliseDotComponents(const std::string& path) {
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    std::string component = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (component == "." || component == "..") component = "-";
    out += component;
    if (slash == std::string::npos) break;
    out += '/';
    start = slash + 1;
  }
  return out;
}

// Stops at the first non-digit and wraps at 65536: "007" gives 7, "70000" gives 4464. Masking at
// each step keeps the sum within 32 bits.
uint16_t LeadingNumber(const std::string& text) {
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = (value * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFFu;
  }
  return static_cast<uint16_t>(value & 0xFFFFu);
}

// Owns its record and disposes of it at the end of the scope. A holder must not be copied, or the
// record would be disposed of twice.
struct RecordHolder {
  IPTCRec* rec = nullptr;
  ~RecordHolder() {
    if (rec) IPTCDisposeRecord(&rec);
  }
};

}  // namespace

void ApplyToLiteralParts(IngestLiteralCleaner clean, std::string& text) {
  const char delimiter = CodeReplacement::GetDelimiter();
  std::string out;
  for (std::string token : Tokens(text, delimiter)) {
    if (!IsVariableToken(token, delimiter)) clean(token, '-');
    out += token;
  }
  text = out;
}

void CleanFolderNameTemplate(std::string& text) { ApplyToLiteralParts(CleanLiteral, text); }

// Dated and named together give a path like "20240305/Name"; neither gives an empty one. Without
// expand, variables stay in the text as typed.
std::string BuildIngestSubfolderAt(KIVPrefs* prefs, bool dated, bool named, const std::string& suffix,
                                   const std::string& folderNameTemplate, bool expand,
                                   const IngestVariableContext& context, time_t now) {
  std::string result;
  if (dated) {
    struct tm local {};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", &local);
    result = PathUtils::AppendPathComponent(result, date);
  }
  if (!named) return result;

  std::string text = folderNameTemplate;
  CleanFolderNameTemplate(text);
  if (!text.empty() && text[0] == '.') text[0] = '-';
  // Has to happen before expansion: runs typed in the template shrink to one slash here, while
  // runs that appear later stand for an empty component and become "default".
  text = std::regex_replace(text, SeparatorRuns(), "/");

  if (expand) {
    CSequence* sequence = context.sequence;
    // The suffix "007" passes the number 7 and the length 3.
    CSequence::SetIngestSequence(sequence, LeadingNumber(suffix), static_cast<uint16_t>(suffix.size()));

    RecordHolder record;
    KIVImageInfoRec* info = context.imageInfo;
    if (info) {
      bool notProxy = false, haveIPTC = false;
      record.rec = IPTCNewRecord();
      if (record.rec) {
        if (KIVIsNotProxy(info, &notProxy) == 0 && notProxy && KIVHaveIPTC(prefs, info, false, &haveIPTC) == 0 &&
            haveIPTC) {
          KIVLoadIPTCForImage(prefs, info, record.rec, true);
        } else {
          // The file's creation time is no date of the photo.
          if (KIVCaptureDateIsStated(info))
            IPTCSetDateCreated(record.rec, info->captureDate);
          else
            IPTCClearDateCreated(record.rec);
        }
        if (context.applyStationery) {
          // Must live until the pad is applied, since pad may point to its record. A stationery
          // from the context is used as it is and not disposed of here.
          RecordHolder loaded;
          IPTCRec* pad = context.stationery;
          if (!pad) {
            loaded.rec = IPTCNewRecord();
            if (loaded.rec && IPTC_XMP_Utils::LoadStationeryPad(prefs, loaded.rec)) pad = loaded.rec;
          }
          if (pad) ApplyIPTCStationeryPad(prefs, pad, record.rec, info, sequence, 2, 1, 1);
        }
      }
    }

    const char delimiter = CodeReplacement::GetDelimiter();
    std::string joined;
    for (std::string token : Tokens(text, delimiter)) {
      if (IsVariableToken(token, delimiter)) {
        ExpandVariablesForImage(prefs, sequence, info, record.rec, false, false, false, false, nullptr, false, token);
        PathUtils::MakeLegalPath(token, '-');
      }
      joined += token;
    }
    // Spaces go first so that blank components show up as runs: "a/ /b" becomes "a//b" and then
    // "a/default/b".
    joined = Trim(std::regex_replace(joined, SpacedSeparator(), "$1"));
    text = std::regex_replace(joined, SeparatorRuns(), "/default/");
    // Done on the joined text, because a literal "." and a value "." can form ".." together.
    text = NeutraliseDotComponents(text);
  }
  return PathUtils::AppendPathComponent(result, text);
}

std::string BuildIngestSubfolder(KIVPrefs* prefs, bool dated, bool named, const std::string& suffix,
                                 const std::string& folderNameTemplate, bool expand,
                                 const IngestVariableContext& context) {
  return BuildIngestSubfolderAt(prefs, dated, named, suffix, folderNameTemplate, expand, context, time(nullptr));
}

// Compares the paths as text, component by component, without following links on disk. "/a/b"
// holds itself and "/a/b/c" but not "/a/bc".
bool IsInsideDestination(const std::string& destination, const std::string& folder) {
  auto components = [](const std::string& path) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= path.size()) {
      const size_t slash = path.find('/', start);
      const std::string c = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      // A ".." with nothing left to remove is dropped.
      if (c == "..") {
        if (!out.empty()) out.pop_back();
      } else if (!c.empty() && c != ".") {
        out.push_back(c);
      }
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return out;
  };
  const std::vector<std::string> d = components(destination), f = components(folder);
  // Also keeps f[i] within range in the loop below.
  if (f.size() < d.size()) return false;
  for (size_t i = 0; i < d.size(); ++i)
    if (d[i] != f[i]) return false;
  return true;
}
