/*
 * Collects the ICC profiles a print can be matched to and finds a stored path among them. Each
 * listing rebuilds the folder list from the environment, walks every folder with its sub-folders
 * and lets lcms2 decide which files are profiles. Candidates then pass the class filter, get a
 * digest and are dropped if already listed, before the final sort. Nothing is cached, so each
 * listing opens the files again.
 */
#include "Print/PrintProfiles.h"

#include <lcms2.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Foundation/MD5.h"
#include "Foundation/StringUtils.h"

namespace {

// Empty parts are dropped, so "/a::/b:" gives just "/a" and "/b", and empty text gives an empty
// list.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t colon = text.find(':', start);
    const std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!part.empty()) parts.push_back(part);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return parts;
}

// Unset and empty variables both come back as "", so a caller that must tell them apart has to ask
// getenv itself.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool FileDigest(const std::string& path, uint8_t digest[16]) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  MD5Context ctx;
  MD5Init(&ctx);
  char buffer[65536];
  while (in) {
    in.read(buffer, sizeof buffer);
    // The last read usually comes up short and fails the stream, yet its bytes still count, so
    // gcount is tested and not the stream.
    if (in.gcount() > 0) MD5Update(&ctx, buffer, static_cast<size_t>(in.gcount()));
  }
  MD5Final(digest, &ctx);
  return true;
}

// lcms2 gives the description as wide characters (UCS-4 here).
std::string Description(cmsHPROFILE profile) {
  const cmsUInt32Number bytes = cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
  if (bytes == 0) return "";
  // The first call gave the size in bytes; the extra element keeps a terminating zero at the end
  // whatever the second call writes.
  std::wstring wide(bytes / sizeof(wchar_t) + 1, L'\0');
  cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", wide.data(),
                    static_cast<cmsUInt32Number>(wide.size() * sizeof(wchar_t)));
  std::string text;
  for (wchar_t wc : wide) {
    const uint32_t c = static_cast<uint32_t>(wc);
    if (c == 0) break;
    // Surrogates and values past Unicode are not characters.
    if ((c >= 0xD800 && c < 0xE000) || c >= 0x110000) continue;
    AppendUTF8(text, c);
  }
  return text;
}

}  // namespace

std::vector<std::string> PrintProfileFolders() {
  const std::string overrideList = Env("SKARDA_ICC_FOLDERS");
  // Tests for presence, not for text: a variable that is set but empty gives no folders at all
  // instead of the defaults.
  if (std::getenv("SKARDA_ICC_FOLDERS")) return Split(overrideList);
  std::vector<std::string> folders;
  const std::string home = Env("HOME");
  std::string dataHome = Env("XDG_DATA_HOME");
  if (dataHome.empty() && !home.empty()) dataHome = home + "/.local/share";
  if (!dataHome.empty()) folders.push_back(dataHome + "/icc");
  if (!home.empty()) folders.push_back(home + "/.color/icc");
  std::string dataDirs = Env("XDG_DATA_DIRS");
  if (dataDirs.empty()) dataDirs = "/usr/local/share:/usr/share";
  for (const std::string& dir : Split(dataDirs)) folders.push_back(dir + "/color/icc");
  return folders;
}

std::vector<ICCProfileItemForMatching> ListPrintProfiles(bool allClasses) {
  std::vector<ICCProfileItemForMatching> list;
  for (const std::string& folder : PrintProfileFolders()) {
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                     ec);
    // A folder that is missing or cannot be opened sets ec and is skipped; an error while stepping
    // ends this folder only.
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const std::string path = it->path().string();
      cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
      if (!profile) continue;
      ICCProfileItemForMatching item;
      item.path = path;
      const bool wanted = allClasses || cmsGetDeviceClass(profile) == cmsSigOutputClass;
      item.name = Description(profile);
      cmsGetHeaderProfileID(profile, item.digest);
      // Closed before the filters below, so a skipped profile does not leak its handle.
      cmsCloseProfile(profile);
      if (!wanted || item.name.empty()) continue;
      static const uint8_t kZero[16] = {};
      if (std::memcmp(item.digest, kZero, 16) == 0 && !FileDigest(path, item.digest)) continue;
      // The first copy found wins, so folder order decides which path is kept. Profiles that share
      // a name but differ in digest both stay.
      const bool duplicate = std::any_of(list.begin(), list.end(), [&](const ICCProfileItemForMatching& other) {
        return strcasecmp(other.name.c_str(), item.name.c_str()) == 0 &&
               std::memcmp(other.digest, item.digest, 16) == 0;
      });
      if (!duplicate) list.push_back(std::move(item));
    }
  }
  // Ties keep a fixed order so the pop-up does not depend on directory order.
  std::sort(list.begin(), list.end(), [](const ICCProfileItemForMatching& a, const ICCProfileItemForMatching& b) {
    return a.name != b.name ? a.name < b.name : a.path < b.path;
  });
  return list;
}

// Paths are compared byte for byte, and the result is a position in this very list, so it has to
// be looked up again after a new listing.
int ProfilePopupIndex(const std::vector<ICCProfileItemForMatching>& profiles, const std::string& chosenPath) {
  if (chosenPath.empty()) return 0;
  for (size_t i = 0; i < profiles.size(); ++i)
    if (profiles[i].path == chosenPath) return static_cast<int>(i) + 1;
  return -1;
}
