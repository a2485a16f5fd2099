#include "Cache/CCachedImageServices.h"

#include <cstdio>

#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Metadata/VariablesSeams.h"
#include "Settings/PreferencesFileHandling.h"

namespace {

// Without the {variable} engine's full expansion, a few passes of the installed
// hooks give the same text for templates without nested codes.
constexpr int kExpansionPasses = 8;

CCachedImageServices gNullServices;
void (*gTransferStatusClearer)(uint32_t) = nullptr;
CCachedImageServices* gServices = &gNullServices;

}  // namespace

bool CCachedImageServices::GetUniqueName(const std::string& folder, std::string& name) {
  return MakeUniqueName(folder, name, {}, false, GetFileHandlingSettings().renameResolutionStyle);
}

bool CCachedImageServices::MakeUniqueName(const std::string& folder, std::string& name,
                                          const std::vector<std::string>& companionExtensions, bool final,
                                          int style) {
  if (style < 0 || style > 4) style = 1;
  const bool twoDigits = style == 3 || style == 4;
  const bool preInsert = !final && (style == 2 || style == 4);
  auto taken = [&](const std::string& candidate) {
    const std::string path = PathUtils::AppendPathComponent(folder, candidate);
    if (DiskUtils::PathExists(path)) return true;
    for (const std::string& extension : companionExtensions)
      if (DiskUtils::PathExists(PathUtils::RemoveExtension(path) + "." + extension)) return true;
    return false;
  };
  auto counterText = [&](int n) {
    char text[8];
    std::snprintf(text, sizeof text, twoDigits ? "%02d" : "%d", n);
    return std::string(text);
  };

  std::string candidate = name;
  const size_t dot = candidate.rfind('.');
  size_t insertAt = (dot != std::string::npos && dot > 0) ? dot : candidate.size();
  size_t counterLength = 0;
  if (preInsert) {
    const std::string first = counterText(1);
    candidate.insert(insertAt, first);
    counterLength = first.size();
  }
  if (!DiskUtils::IsRepresentableName(candidate)) {
    PathUtils::MakeLegalHFSFileName(candidate, '-');
    if (!DiskUtils::IsRepresentableName(candidate)) return false;
  }
  if (!taken(candidate)) {
    name = candidate;
    return true;
  }
  if (style == 0) {
    candidate.insert(candidate.begin() + static_cast<std::ptrdiff_t>(insertAt), 'A');
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      candidate[insertAt] = letter;
      if (!taken(candidate)) {
        name = candidate;
        return true;
      }
    }
    return false;
  }
  for (int counter = 1; counter <= 99; ++counter) {
    const std::string text = counterText(counter);
    candidate.replace(insertAt, counterLength, text);
    counterLength = text.size();
    if (!taken(candidate)) {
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
  UnescapeVariableBraces(text);
}

void CCachedImageServices::ClearItemTransferStatus(uint32_t itemID) {
  if (gTransferStatusClearer) gTransferStatusClearer(itemID);
}

void CCachedImageSetTransferStatusClearer(void (*clearer)(uint32_t)) { gTransferStatusClearer = clearer; }

CCachedImageServices& CCachedImageGetServices() { return *gServices; }

void CCachedImageSetServices(CCachedImageServices* services) { gServices = services ? services : &gNullServices; }
