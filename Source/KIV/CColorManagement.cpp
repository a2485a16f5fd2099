/*
 * Gives displays numeric profile IDs backed by open lcms2 profiles and converts copies of bitmaps
 * with them. A screen point or display ID leads to a profile ID, the ID leads to a profile or
 * colour space, and the bitmap makers copy first, then transform the copy in place through
 * KIVTranslateBitmapBits. The singleton, the profile source and the ID maps share one recursive
 * mutex, because locked methods call each other. The source has to be installed before the
 * singleton is first asked for, since the constructor reads the main display's profile at once.
 */
#include "KIV/CColorManagement.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVICCProfiles.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"

namespace {

// Made at program start: it guards the singleton as well as its maps.
std::recursive_mutex gMutex;
CColorManagement* gInstance = nullptr;
KIVDisplayProfileSource* gSource = nullptr;

constexpr int kParamError = -50;
constexpr uint32_t kOwnIntent = 0xFFFFFFFFu;

unsigned long Hex(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

std::string Description(cmsHPROFILE profile) {
  if (!profile) return std::string();
  // The first call has no buffer and yields the size needed, terminator included; the second fills
  // the text, which is then cut at its first NUL.
  cmsUInt32Number n = cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", nullptr, 0);
  if (n == 0) return std::string();
  std::string text(n, '\0');
  cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text.data(), n);
  const size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return text;
}

// The lcms2 pixel type of a bitmap's 32-bit layout, from where its channels lie.
bool PixelType(const KIVBitmapBase* bitmap, cmsUInt32Number* type) {
  if (!bitmap->pixels || bitmap->pixelStride != 4 || bitmap->depth != 32) return false;
  const ptrdiff_t first = bitmap->firstChannel - bitmap->pixels;
  // firstChannel points at red and channelStep leads on to green and blue. Red at byte 2 with step
  // -1 puts green at 1 and blue at 0, which is B G R X in memory.
  if (first == 2 && bitmap->channelStep == -1) *type = TYPE_BGRA_8;        // B G R X
  else if (first == 1 && bitmap->channelStep == 1) *type = TYPE_ARGB_8;    // X R G B
  else if (first == 0 && bitmap->channelStep == 1) *type = TYPE_RGBA_8;    // R G B X
  else if (first == 3 && bitmap->channelStep == -1) *type = TYPE_ABGR_8;   // X B G R
  else return false;
  return true;
}

}  // namespace

void KIVSetDisplayProfileSource(KIVDisplayProfileSource* source) {
  std::lock_guard<std::recursive_mutex> hold(gMutex);
  // The pointer is borrowed and is not deleted here, so the source must outlive its use. Profiles
  // that are already cached stay until DisplayProfilesChanged runs.
  gSource = source;
}

KIVDisplayProfileSource* KIVGetDisplayProfileSource() {
  std::lock_guard<std::recursive_mutex> hold(gMutex);
  return gSource;
}

int KIVTranslateBitmapBits(KIVBitmapBase* bitmap, cmsHPROFILE source, cmsHPROFILE destination, uint32_t intent) {
  // The profiles are checked before the bitmap, so a missing profile is an error even for an empty
  // bitmap, while an empty bitmap with both profiles counts as done.
  if (!source) {
    SKLog("KIVMacBitmap::TranslateBitmapBits() error, no source profile");
    return kParamError;
  }
  if (!destination) {
    SKLog("KIVMacBitmap::TranslateBitmapBits() error, no destination profile");
    return kParamError;
  }
  if (!bitmap || !bitmap->pixels || bitmap->width <= 0 || bitmap->height <= 0) return kKIVOK;
  cmsUInt32Number type = 0;
  if (!PixelType(bitmap, &type)) {
    SKLog("KIVMacBitmap::TranslateBitmapBits() error, unsupported pixel layout");
    return kKIVBadArgument;
  }
  if (intent == kOwnIntent) intent = cmsGetHeaderRenderingIntent(source);
  // The fourth byte of each pixel is left as it is: no alpha is copied or made.
  cmsHTRANSFORM transform = cmsCreateTransform(source, type, destination, type, intent, cmsFLAGS_HIGHRESPRECALC);
  // The pixel type is RGB on both sides, so a profile for another colour space, such as CMYK or
  // grey, makes lcms2 refuse the transform.
  if (!transform) {
    SKLog("KIVMacBitmap::TranslateBitmapBits() error, the profiles could not be joined");
    return kKIVBadArgument;
  }
  // Input and output are the same buffer with the same stride, so padding at the row ends is
  // skipped: with width 3 and rowBytes 16, 12 bytes of each row are converted and 4 are left
  // alone. The two zeros are plane strides, which chunky pixels do not need.
  cmsDoTransformLineStride(transform, bitmap->pixels, bitmap->pixels, cmsUInt32Number(bitmap->width),
                           cmsUInt32Number(bitmap->height), cmsUInt32Number(bitmap->rowBytes),
                           cmsUInt32Number(bitmap->rowBytes), 0, 0);
  cmsDeleteTransform(transform);
  return kKIVOK;
}

// ---- The instance ----

CColorManagement* CColorManagement::GetColorManagement() {
  // The constructor takes this mutex again through GetProfileForMainDisplay; a plain mutex would
  // deadlock here.
  std::lock_guard<std::recursive_mutex> hold(gMutex);
  if (!gInstance) gInstance = new CColorManagement();
  return gInstance;
}

// Profiles and colour spaces obtained from the instance are invalid afterwards. The source and the
// listeners survive, and a new instance counts its profile IDs from 1000 again, so IDs must not be
// kept across this call.
void CColorManagement::Shutdown() {
  std::lock_guard<std::recursive_mutex> hold(gMutex);
  delete gInstance;
  gInstance = nullptr;
}

namespace {
// The list is not covered by gMutex, so registration has to be over before another thread can
// report a change.
std::vector<void (*)()>& ChangeListeners() {
  static std::vector<void (*)()> listeners;
  return listeners;
}
}  // namespace

void CColorManagement::AddDisplayProfilesChangedListener(void (*listener)()) {
  std::vector<void (*)()>& listeners = ChangeListeners();
  if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
    listeners.push_back(listener);
}

void CColorManagement::DisplayProfilesChanged() {
  {
    std::lock_guard<std::recursive_mutex> hold(gMutex);
    if (gInstance) {
      // Only the display-to-ID map is emptied. If displays 1 and 2 held 1000 and 1001, the next
      // one asked for gets 1002, while 1000 and 1001 still find their old profiles in m_profiles.
      gInstance->m_displaysToProfiles.clear();
      // Conversions use the main profile as target without holding the lock, so closing it here
      // could free it in the middle of a transform.
      gInstance->m_retiredMainProfiles.push_back(gInstance->m_mainDisplayProfile);
      gInstance->m_mainDisplayProfile = gInstance->GetProfileForMainDisplay();
      // The struct is updated in place: pointers that GetDisplayColorSpace returned earlier for ID
      // 0 stay valid and now show the new profile.
      gInstance->m_mainDisplayColorSpace.profile = gInstance->m_mainDisplayProfile;
    }
  }
  for (void (*listener)() : ChangeListeners()) listener();
}

CColorManagement::CColorManagement() {
  m_mainDisplayProfile = GetProfileForMainDisplay();
  m_mainDisplayColorSpace.profile = m_mainDisplayProfile;
  m_mainDisplayColorSpace.profileID = 0;
}

CColorManagement::~CColorManagement() {
  std::lock_guard<std::recursive_mutex> hold(gMutex);
  // An open handle sits in exactly one of the main profile, the retired list or m_profiles, so it
  // is closed once. Colour spaces merely borrow handles and are just dropped.
  CloseProfile(m_mainDisplayProfile);
  m_mainDisplayProfile = nullptr;
  for (cmsHPROFILE retired : m_retiredMainProfiles) CloseProfile(retired);
  m_retiredMainProfiles.clear();
  m_mainDisplayColorSpace = KIVDisplayColorSpace();
  for (auto& entry : m_profiles) CloseProfile(entry.second);
  m_profiles.clear();
  m_colorSpaces.clear();
}

cmsHPROFILE CColorManagement::ReadDisplayProfile(uint32_t displayID) {
  cmsHPROFILE profile = nullptr;
  std::vector<uint8_t> bytes;
  if (gSource && gSource->GetDisplayProfile(displayID, bytes) && !bytes.empty()) {
    // lcms2 reads from its own copy of the memory, so the local buffer may go when this method
    // returns.
    profile = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    if (!profile) SKLog("CColorManagement: the profile of display 0x%lx cannot be read; using sRGB", (unsigned long)displayID);
  }
  return profile ? profile : OpenBuiltInProfile(kKIVProfileSRGB);
}

cmsHPROFILE CColorManagement::GetProfileForMainDisplay() {
  std::lock_guard<std::recursive_mutex> hold(gMutex);
  const uint32_t displayID = gSource ? gSource->GetMainDisplayID() : 0;
  cmsHPROFILE profile = ReadDisplayProfile(displayID);
  SKLogIf(SKDebug::COLOR_MANAGEMENT_LOGGING,
          "CColorManagement::GetProfileForMainDisplay() loaded profile 0x%lx for display 0x%lx", Hex(profile),
          (unsigned long)displayID);
  return profile;
}

cmsHPROFILE CColorManagement::GetProfileForID(uint32_t profileID) {
  std::lock_guard<std::recursive_mutex> hold(gMutex);
  auto it = m_profiles.find(profileID);
  return it == m_profiles.end() ? nullptr : it->second;
}

const KIVDisplayColorSpace* CColorManagement::GetDisplayColorSpace(uint32_t profileID) {
  cmsHPROFILE profile = GetProfileForID(profileID);
  if (!profile) return &m_mainDisplayColorSpace;
  std::lock_guard<std::recursive_mutex> hold(gMutex);
  // The map holds pointers, and entries are not removed before the destructor, so the returned
  // address stays valid while other IDs are added.
  std::unique_ptr<KIVDisplayColorSpace>& space = m_colorSpaces[profileID];
  if (!space) {
    space = std::make_unique<KIVDisplayColorSpace>();
    space->profile = profile;
    space->profileID = profileID;
    SKLogIf(SKDebug::COLOR_MANAGEMENT_LOGGING, "CColorManagement::GetDisplayColorSpace(0x%lx) creating color space 0x%lx",
            (unsigned long)profileID, Hex(space.get()));
  }
  return space.get();
}

uint32_t CColorManagement::ProfileIDFromPoint(int32_t x, int32_t y) {
  uint32_t profileID = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(gMutex);
    // The 64-bit type keeps -1, a screen without a number, apart from the valid 32-bit display ID
    // 0xFFFFFFFF.
    int64_t displayID = -1;
    if (gSource && gSource->GetDisplayIDAtPoint(x, y, &displayID) && displayID != -1)
      profileID = GetCachedProfileIDForDisplayID(uint32_t(displayID));
  }
  if (profileID == 0)
    SKLogIf(SKDebug::COLOR_MANAGEMENT_LOGGING, "CColorManagement::ProfileIDFromPoint(%ld, %ld) maps to no profile!",
            long(x), long(y));
  return profileID;
}

uint32_t CColorManagement::GetCachedProfileIDForDisplayID(uint32_t displayID) {
  std::lock_guard<std::recursive_mutex> hold(gMutex);
  auto found = m_displaysToProfiles.find(displayID);
  if (found != m_displaysToProfiles.end() && found->second != 0) return found->second;

  const bool logging = SKLogIsActiveFor(SKDebug::COLOR_MANAGEMENT_LOGGING);
  if (logging) {
    SKLog("CColorManagement::GetCachedProfileIDForDisplayID() DisplayID:0x%lx maps to no profile ID.  Dumping map:",
          (unsigned long)displayID);
    for (const auto& entry : m_displaysToProfiles)
      SKLog("CColorManagement::GetCachedProfileIDForDisplayID() DisplayID:0x%lx maps to ProfileID:0x%lx",
            (unsigned long)entry.first, (unsigned long)entry.second);
  }
  // Numbers are not reused within an instance, so an ID kept by a bitmap cannot come to mean
  // another display's profile. Starting at 1000 also leaves 0 free for none.
  const uint32_t profileID = m_nextProfileID++;
  if (logging)
    SKLog("CColorManagement::GetCachedProfileIDForDisplayID() m_displaysToProfiles[0x%lx] = 0x%lx",
          (unsigned long)displayID, (unsigned long)profileID);
  m_displaysToProfiles[displayID] = profileID;
  cmsHPROFILE profile = ReadDisplayProfile(displayID);
  m_profiles[profileID] = profile;
  if (logging)
    SKLog("CColorManagement::GetCachedProfileIDForDisplayID() mapped DisplayID:0x%lx to ProfileID:0x%lx to profile '%s'",
          (unsigned long)displayID, (unsigned long)profileID, Description(profile).c_str());
  return profileID;
}

// ---- Converted copies ----

KIVMacBitmap* CColorManagement::CreateColorManagedBitmap(KIVPrefs*, const KIVMacBitmap* bitmap, KIVImageInfoRec* rec,
                                                         uint32_t profileID) {
  if (!bitmap) return nullptr;
  // The result of the conversion below is not looked at: if it fails, for example on an
  // unsupported pixel layout, the caller still gets this copy with its original pixels.
  auto* copy = new KIVMacBitmap(*bitmap);
  cmsHPROFILE target = GetProfileForID(profileID);
  if (!target) {
    target = m_mainDisplayProfile;
    SKLogIf(SKDebug::COLOR_MANAGEMENT_LOGGING, "CColorManagement::CreateColorManagedBitmap() using main monitor profile");
  }
  if (!target) return copy;

  // Embedded thumbnails are sRGB whatever profile the image itself carries.
  if (bitmap->flags & kKIVBitmapIsSRGB) {
    cmsHPROFILE source = OpenBuiltInProfile(kKIVProfileSRGB);
    if (source) KIVTranslateBitmapBits(copy, source, target, kOwnIntent);
    CloseProfile(source);
  } else {
    uint8_t* data = nullptr;
    bool owned = false;
    cmsHPROFILE source = OpenImageProfile(rec, &data, &owned);
    if (source) KIVTranslateBitmapBits(copy, source, target, kOwnIntent);
    // Must run even when source is null, because the profile bytes may have been loaded although
    // lcms2 could not open them.
    CloseImageProfile(source, data, owned);
  }
  return copy;
}

KIVMacBitmap* CColorManagement::CreateBitmapConvertedToBuiltInProfile(KIVPrefs*, const KIVMacBitmap* bitmap,
                                                                      KIVImageInfoRec* rec, int16_t kind) {
  if (!bitmap) return nullptr;
  auto* copy = new KIVMacBitmap(*bitmap);
  uint8_t* data = nullptr;
  bool owned = false;
  cmsHPROFILE source = OpenImageProfile(rec, &data, &owned);
  if (source) {
    // The target is opened only once the image is known to have a usable profile; without one the
    // plain copy is returned.
    cmsHPROFILE target = OpenBuiltInProfile(kind);
    if (target) KIVTranslateBitmapBits(copy, source, target, kOwnIntent);
    CloseProfile(target);
  }
  CloseImageProfile(source, data, owned);
  return copy;
}

KIVMacBitmap* CColorManagement::CreateBitmapConvertedToProfileFile(KIVPrefs*, const KIVMacBitmap* bitmap,
                                                                   KIVImageInfoRec* rec, const char* path) {
  if (!bitmap) return nullptr;
  auto* copy = new KIVMacBitmap(*bitmap);
  uint8_t* data = nullptr;
  bool owned = false;
  cmsHPROFILE source = OpenImageProfile(rec, &data, &owned);
  cmsHPROFILE target = OpenProfileFromPath(path);
  if (source && target) KIVTranslateBitmapBits(copy, source, target, kOwnIntent);
  CloseProfile(target);
  CloseImageProfile(source, data, owned);
  return copy;
}

// ---- Opening profiles ----

cmsHPROFILE CColorManagement::OpenBuiltInProfile(int16_t kind) {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  if (KIVGetBuiltInProfile(kind, &data, &length) != kKIVOK || !data) return nullptr;
  return cmsOpenProfileFromMem(data, length);
}

cmsHPROFILE CColorManagement::OpenImageProfile(KIVImageInfoRec* rec, uint8_t** data, bool* owned) {
  if (!data || !owned) return nullptr;
  *data = nullptr;
  *owned = false;
  uint32_t length = 0;
  // A null result does not mean there is nothing to release: bytes that load but do not open
  // remain in *data, so callers pass data and owned to CloseImageProfile in either case.
  if (KIVLoadICCProfile(&KIVPrefs::GetGlobalKIVPrefs(), rec, data, &length, owned, false) != kKIVOK || !*data)
    return nullptr;
  return cmsOpenProfileFromMem(*data, length);
}

void CColorManagement::CloseImageProfile(cmsHPROFILE profile, uint8_t* data, bool owned) {
  CloseProfile(profile);
  // An owned buffer has to come from malloc. It is released after the profile that was opened from
  // it.
  if (owned) std::free(data);
}

void CColorManagement::CloseProfile(cmsHPROFILE profile) {
  if (profile) cmsCloseProfile(profile);
}

cmsHPROFILE CColorManagement::OpenProfileFromPath(const char* path) {
  if (!path) return nullptr;
  const std::string location = std::string(path).substr(0, 256);
  return cmsOpenProfileFromFile(location.c_str(), "r");
}

bool KIVImageIsSRGB(KIVPrefs* prefs, KIVImageInfoRec* rec) {
  std::string profile;
  KIVGetProfileName(prefs, rec, profile, false);
  // The test goes by name, is case-sensitive and needs the trailing space: "sRGB IEC61966-2.1"
  // matches, a bare "sRGB" does not. An empty name counts as not sRGB.
  return profile.find("sRGB ") != std::string::npos;
}

bool KIVConvertBitmapToSRGB(KIVPrefs* prefs, std::unique_ptr<KIVMacBitmap>& bitmap, KIVImageInfoRec* rec,
                            bool* converted) {
  if (converted) *converted = false;
  if (KIVImageIsSRGB(prefs, rec)) return false;
  KIVMacBitmap* copy = nullptr;
  if (CColorManagement* cms = CColorManagement::GetColorManagement())
    copy = cms->CreateBitmapConvertedToBuiltInProfile(prefs, bitmap.get(), rec, 2);
  if (copy) {
    // Destroys the old bitmap, so pointers to it or its pixels are invalid from here on. An image
    // without a profile also gets here, with a copy whose pixels are unchanged, and *converted is
    // still set.
    bitmap.reset(copy);
    if (converted) *converted = true;
  }
  return true;
}
