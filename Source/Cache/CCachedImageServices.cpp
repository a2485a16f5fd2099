/*
 * Finds free file names, expands template text and clears transfer statuses for the code that
 * works on items. Callers reach it through one global pointer that starts at a built-in default
 * object and returns to it when null is installed, so they always get a usable reference. Each
 * candidate name passes through one test against the running batch and the disk, or against the
 * caller's reserved list alone. The installed pointers are plain globals with no lock.
 */
#include "Cache/CCachedImageServices.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "Foundation/DiskUtils.h"
#include "Foundation/DurableBatch.h"
#include "Foundation/PathUtils.h"
#include "Metadata/VariableBraces.h"
#include "Settings/PreferencesFileHandling.h"
#include "Variables/ExpandVariables.h"

namespace {

// Without the {variable} engine's full expansion, a few passes of the installed
// hooks give the same text for templates without nested codes.
constexpr int kExpansionPasses = 8;

// Taken on disk means any entry, a dangling link too.
bool Taken(const std::string& path, const std::vector<std::string>& reserved) {
  // A reserved list replaces both the batch's queue and the disk; neither is looked at.
  if (!reserved.empty()) return std::find(reserved.begin(), reserved.end(), path) != reserved.end();
  // A name a batch has queued for a copy is taken as well.
  if (DurableBatch* batch = DurableBatch::Current(); batch && batch->IsQueued(path)) return true;
  struct stat st {};
  // lstat looks at the link itself; stat would fail on a dangling link and call the name free.
  return ::lstat(path.c_str(), &st) == 0;
}

// Extensions come without their dot: for "a/IMG_1.CR2" and "xmp", "a/IMG_1.xmp" must be free too.
bool IsNameTaken(const std::string& path, const std::vector<std::string>& reserved,
                 const std::vector<std::string>& companionExtensions) {
  if (Taken(path, reserved)) return true;
  for (const std::string& extension : companionExtensions)
    if (Taken(PathUtils::RemoveExtension(path) + "." + extension, reserved)) return true;
  return false;
}

CCachedImageServices gNullServices;
void (*gTransferStatusClearer)(uint32_t) = nullptr;
CCachedImageServices* gServices = &gNullServices;

}  // namespace

// Asked as a name that is not final, so under styles 2 and 4 even a free "IMG.jpg" comes back
// numbered, as "IMG1.jpg" or "IMG01.jpg".
bool CCachedImageServices::GetUniqueName(const std::string& folder, std::string& name) {
  return MakeUniqueName(folder, name, {}, false, GetFileHandlingSettings().renameResolutionStyle);
}

size_t CCachedImageServices::MaxNameBytes(const std::string& folder) {
  // The limit of the nearest folder that exists: one question of its file system
  // (what pathconf asks) instead of a stat and then that question.
  auto ask = [&folder]() -> size_t {
    std::string path = folder.empty() ? std::string(".") : folder;
    struct statfs fs {};
    for (int up = 0; up < 64; ++up) {
      if (::statfs(path.c_str(), &fs) == 0) return fs.f_namelen > 0 ? static_cast<size_t>(fs.f_namelen) : 255;
      // "/" and "." have nothing above them, so the climb ends and 255 is answered.
      if (path.size() <= 1) break;
      path = PathUtils::GetParentPath(path);
    }
    return 255;
  };
  // The copies of a batch ask once per destination folder.
  if (DurableBatch* batch = DurableBatch::Current()) return batch->NameLimit(folder, ask);
  return ask();
}

// On false the caller's name is unchanged, since it is written only when a free candidate is
// found.
bool CCachedImageServices::MakeUniqueName(const std::string& folder, std::string& name,
                                          const std::vector<std::string>& companionExtensions, bool final, int style,
                                          const std::vector<std::string>& reserved) {
  if (style < 0 || style > 4) style = 1;
  const bool twoDigits = style == 3 || style == 4;
  const bool preInsert = !final && (style == 2 || style == 4);
  // With a reserved list the disk is not asked for its limit either.
  const size_t limit = reserved.empty() ? MaxNameBytes(folder) : 255;
  auto counterText = [&](int n) {
    char text[8];
    std::snprintf(text, sizeof text, twoDigits ? "%02d" : "%d", n);
    return std::string(text);
  };
  auto freeName = [&](const std::string& candidate) {
    // A name over the limit counts as taken, so the search goes on and may end without a name. The
    // limit is in bytes, not characters.
    return candidate.size() <= limit &&
           !IsNameTaken(PathUtils::AppendPathComponent(folder, candidate), reserved, companionExtensions);
  };

  std::string candidate = name;
  const size_t dot = candidate.rfind('.');
  // A dot in first place starts a hidden name, not an extension, so ".profile" gets its counter at
  // the end.
  size_t insertAt = (dot != std::string::npos && dot > 0) ? dot : candidate.size();
  size_t counterLength = 0;
  if (preInsert) {
    const std::string first = counterText(1);
    candidate.insert(insertAt, first);
    counterLength = first.size();
  }
  // A name the disk cannot hold is rewritten once, then tested again.
  if (!DiskUtils::IsRepresentableName(candidate)) {
    PathUtils::MakeLegalHFSFileName(candidate, '-');
    if (!DiskUtils::IsRepresentableName(candidate)) return false;
  }
  if (freeName(candidate)) {
    name = candidate;
    return true;
  }
  if (style == 0) {
    // One place is opened and then overwritten, giving "IMGA.jpg", "IMGB.jpg" and so on up to Z.
    candidate.insert(candidate.begin() + static_cast<std::ptrdiff_t>(insertAt), 'A');
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      candidate[insertAt] = letter;
      if (freeName(candidate)) {
        name = candidate;
        return true;
      }
    }
    return false;
  }
  for (int counter = 1; counter <= 99; ++counter) {
    const std::string text = counterText(counter);
    // Replaces the last counter instead of adding to it: the length is 0 when none is there yet,
    // and grows when 9 becomes 10 in the styles without a leading zero.
    candidate.replace(insertAt, counterLength, text);
    counterLength = text.size();
    if (freeName(candidate)) {
      name = candidate;
      return true;
    }
  }
  return false;
}

bool CCachedImageServices::HasSequenceVariable(const std::string& text) { return ::HasSequenceVariable(text); }

void CCachedImageServices::ExpandVariablesForImage(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc,
                                                   std::string& text) {
  for (int pass = 0; pass < kExpansionPasses; ++pass) {
    if (!ExpandVariablesInText(prefs, nullptr, rec, iptc, text, iptc != nullptr, false, false)) break;
  }
  // Only after the last pass, or an unescaped brace would be taken for a variable by the next one.
  UnescapeVariableBraces(text);
}

void CCachedImageServices::ClearItemTransferStatus(uint32_t itemID) {
  if (gTransferStatusClearer) gTransferStatusClearer(itemID);
}

void CCachedImageSetTransferStatusClearer(void (*clearer)(uint32_t)) { gTransferStatusClearer = clearer; }

CCachedImageServices& CCachedImageGetServices() { return *gServices; }

void CCachedImageSetServices(CCachedImageServices* services) { gServices = services ? services : &gNullServices; }
