#include "Cache/CCachedImageServices.h"

#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Metadata/VariablesSeams.h"

namespace {

// Without the {variable} engine's full expansion, a few passes of the installed
// hooks give the same text for templates without nested codes.
constexpr int kExpansionPasses = 8;

CCachedImageServices gNullServices;
void (*gTransferStatusClearer)(uint32_t) = nullptr;
CCachedImageServices* gServices = &gNullServices;

}  // namespace

bool CCachedImageServices::GetUniqueName(const std::string& folder, std::string& name) {
  if (!DiskUtils::PathExists(PathUtils::AppendPathComponent(folder, name))) return true;
  const std::string extension = PathUtils::GetExtension(name);
  const std::string base = extension.empty() ? name : PathUtils::RemoveExtension(name);
  for (int counter = 1; counter <= 99; ++counter) {
    std::string candidate = base + "-" + std::to_string(counter);
    if (!extension.empty()) candidate += "." + extension;
    if (!DiskUtils::PathExists(PathUtils::AppendPathComponent(folder, candidate))) {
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
