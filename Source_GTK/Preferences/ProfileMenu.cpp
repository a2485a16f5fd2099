/*
 * Scans folders for ICC profiles with Little CMS and turns them into menu items, each identified
 * by its name and a 16-byte digest. BuildProfileMenu takes the folders in the order given, reads
 * their files into memory, keeps the display and input RGB profiles that have a description, and
 * then adds the built-in profiles. Known() is asked before an item is added, so the earlier find
 * wins and the built-ins have to come last.
 */
#include "Source_GTK/Preferences/ProfileMenu.h"

#include <glib.h>
#include <lcms2.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Foundation/MD5.h"
#include "KIV/KIVICCProfiles.h"

namespace {

// 64 MiB, or 67108864 bytes; the limit also keeps a profile's size within the 32 bits Little CMS
// takes.
constexpr size_t kMaxProfileBytes = 64u << 20;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(g_ascii_tolower(c));
  return s;
}

// Sizes here are in bytes and count the terminator: a five-letter description gives 24 with a
// 4-byte wchar_t, hence six characters, cut back to five. The ASCII form is the fallback when the
// wide one is empty, and an empty result makes the caller drop the profile.
std::string Description(cmsHPROFILE profile) {
  const cmsUInt32Number wide = cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
  if (wide > sizeof(wchar_t)) {
    std::wstring text(wide / sizeof(wchar_t), L'\0');
    cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", text.data(), wide);
    text.resize(wcsnlen(text.c_str(), text.size()));
    std::string out;
    for (wchar_t c : text) {
      char buffer[8];
      const gint n = g_unichar_to_utf8(static_cast<gunichar>(c), buffer);
      out.append(buffer, static_cast<size_t>(n));
    }
    if (!out.empty()) return out;
  }
  const cmsUInt32Number ascii = cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", nullptr, 0);
  if (ascii <= 1) return std::string();
  std::string text(ascii, '\0');
  cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text.data(), ascii);
  text.resize(strnlen(text.c_str(), text.size()));
  return text;
}

bool ReadWhole(const std::string& path, std::string& bytes) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxProfileBytes || size < 128) return false;
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A file that did not open has its fail bit set, so neither test holds.
  return in.good() || in.eof();
}

// A null digest compares names alone, which is how a built-in gives way to whatever is already
// listed under its name.
bool Known(const std::vector<ICCProfileItemForEmbedding>& items, const std::string& name, const uint8_t* digest) {
  const std::string lower = Lower(name);
  for (const auto& item : items)
    if (Lower(item.name) == lower && (!digest || std::memcmp(item.digest, digest, 16) == 0)) return true;
  return false;
}

}  // namespace

std::vector<std::string> ProfileMenuFolders() {
  std::vector<std::string> folders = {"/usr/share/color/icc", "/usr/local/share/color/icc",
                                      std::string(g_get_user_data_dir()) + "/icc"};
  if (const char* home = g_get_home_dir()) folders.push_back(std::string(home) + "/.color/icc");
  return folders;
}

std::vector<ICCProfileItemForEmbedding> BuildProfileMenu(const std::vector<std::string>& folders) {
  std::vector<ICCProfileItemForEmbedding> items;
  for (const std::string& folder : folders) {
    std::error_code ec;
    std::vector<std::string> files;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(it->path().string());
    // Directory order is unspecified; sorting makes the choice among duplicates the same on each
    // run.
    std::sort(files.begin(), files.end());
    for (const std::string& path : files) {
      std::string bytes;
      if (!ReadWhole(path, bytes)) continue;
      cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
      if (!profile) continue;
      const cmsProfileClassSignature kind = cmsGetDeviceClass(profile);
      const bool wanted = (kind == cmsSigDisplayClass || kind == cmsSigInputClass) &&
                          cmsGetColorSpace(profile) == cmsSigRgbData;
      ICCProfileItemForEmbedding item;
      item.path = path;
      item.name = wanted ? Description(profile) : std::string();
      cmsGetHeaderProfileID(profile, item.digest);
      // Closed ahead of the checks below, so a rejected profile does not leak its handle.
      cmsCloseProfile(profile);
      if (item.name.empty()) continue;
      static const uint8_t zero[16] = {};
      if (std::memcmp(item.digest, zero, 16) == 0) {
        MD5Context context;
        MD5Init(&context);
        MD5Update(&context, bytes.data(), bytes.size());
        MD5Final(item.digest, &context);
      }
      if (Known(items, item.name, item.digest)) continue;
      items.push_back(item);
    }
  }
  for (int entry = 0; entry < 4; ++entry) {
    uint32_t length = 0;
    const uint8_t* data = KIVGetBuiltInProfileEntry(entry, &length, nullptr);
    const std::string name = KIVGetBuiltInProfileName(entry);
    if (!data || !length || name.empty() || Known(items, name, nullptr)) continue;
    ICCProfileItemForEmbedding item;
    item.path = std::to_string(entry + 2);
    item.name = name;
    // Entries 0 to 3 become origins 2 to 5, since 1 marks an installed profile.
    item.origin = static_cast<uint8_t>(entry + 2);
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, data, length);
    MD5Final(item.digest, &context);
    items.push_back(item);
  }
  // Stable, so profiles of equal name but different digest stay in the order they were found.
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.name < b.name; });
  return items;
}
