#include "Foundation/KIVDefaults.h"

#include <atomic>

namespace {
KIVNormalizedCrop& DefaultCrop() {
  static KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  return crop;
}
std::atomic<bool> s_hasDefaultCrop{false};

// The record exists before main, so readers on other threads never race its creation.
[[maybe_unused]] const bool s_made = (DefaultCrop(), true);
}  // namespace

KIVNormalizedCrop::KIVNormalizedCrop() : KIVNormalizedCrop(DefaultCrop()) {}

KIVNormalizedCrop KIVNormalizedCrop::Identity() { return KIVNormalizedCrop(IdentityTag{}); }

void SetDefaultNormalizedCrop(const KIVNormalizedCrop& crop) {
  DefaultCrop() = crop;
  s_hasDefaultCrop = true;
}

bool HasDefaultNormalizedCrop() { return s_hasDefaultCrop; }

KIVNormalizedCrop GetDefaultNormalizedCrop() { return DefaultCrop(); }
