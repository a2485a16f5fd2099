// Colour management of bitmaps for the displays they are drawn on: every display
// gets a profile ID (1000, 1001, ... in the order displays are first asked for; 0
// means none) with the display's profile, bitmaps carry the ID of the display they
// were prepared for, and copies of bitmaps are converted from the image's profile to
// a display, a built-in or a profile file's profile with lcms2.
//
// Where display profiles come from is the native layer's business: it installs a
// KIVDisplayProfileSource (the X11 _ICC_PROFILE atoms of the screens). Without one,
// and for a display whose profile cannot be had, the built-in sRGB profile serves.
//
// Threads: the instance is made on the main thread at start-up; profile-ID look-ups
// and the bitmap operations may be called from any thread (one recursive mutex
// guards the maps; conversions run outside it, on the caller's copy).
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class KIVBitmapBase;
class KIVImageInfoRec;
class KIVMacBitmap;
class KIVPrefs;

// The native layer's answers about screens and their profiles. Called under the
// colour management's mutex, from any thread.
class KIVDisplayProfileSource {
 public:
  virtual ~KIVDisplayProfileSource() = default;
  // The display ID of the main display.
  virtual uint32_t GetMainDisplayID() = 0;
  // The ID of the first screen whose frame holds the point (screen coordinates,
  // -1 for a screen without a number); false when no screen holds it.
  virtual bool GetDisplayIDAtPoint(int32_t x, int32_t y, int64_t* displayID) = 0;
  // The display's ICC profile bytes; false when it has none.
  virtual bool GetDisplayProfile(uint32_t displayID, std::vector<uint8_t>& bytes) = 0;
};

// Installs the source (null: no screens, sRGB for every display). Main thread,
// before the colour management is made.
void KIVSetDisplayProfileSource(KIVDisplayProfileSource* source);
KIVDisplayProfileSource* KIVGetDisplayProfileSource();

// What a bitmap's pixels are drawn as: the profile of a display (not owned).
struct KIVDisplayColorSpace {
  cmsHPROFILE profile = nullptr;
  uint32_t profileID = 0;
};

// Converts the bitmap's pixels in place from one profile to the other; intent
// 0xFFFFFFFF takes the source profile's own. 0; -50 when a profile is missing; 1 for
// a pixel layout other than 32-bit RGB or profiles lcms2 cannot join (pixels
// unchanged).
int KIVTranslateBitmapBits(KIVBitmapBase* bitmap, cmsHPROFILE source, cmsHPROFILE destination, uint32_t intent);

class CColorManagement {
 public:
  // The instance, made on first use.
  static CColorManagement* GetColorManagement();
  // Destroys the instance; a later GetColorManagement makes a new one.
  static void Shutdown();
  // The source's profiles changed: displays are read again on their next use (with
  // new profile IDs); the IDs handed out so far keep their profiles. Without an
  // instance only the listeners hear of it.
  static void DisplayProfilesChanged();
  // Called after every DisplayProfilesChanged, on its thread and outside the lock, so
  // that windows can draw again for the new profiles. Main thread, at start-up.
  static void AddDisplayProfilesChangedListener(void (*listener)());

  // Opens the main display's profile (the caller owns it); sRGB when the display
  // has none; null only when no profile can be opened.
  cmsHPROFILE GetProfileForMainDisplay();
  // The profile of a profile ID (owned here), or null.
  cmsHPROFILE GetProfileForID(uint32_t profileID);
  // The colour space of a profile ID; the main display's for 0 and unknown IDs.
  const KIVDisplayColorSpace* GetDisplayColorSpace(uint32_t profileID);
  // The profile ID of the screen holding the point; 0 for none.
  uint32_t ProfileIDFromPoint(int32_t x, int32_t y);
  // The display's profile ID, handed out (and its profile read) on the first ask.
  uint32_t GetCachedProfileIDForDisplayID(uint32_t displayID);

  // Copies of the bitmap, owned by the caller, converted from the image's profile
  // (built-in sRGB for bitmaps flagged sRGB, in the first) to the display of the
  // profile ID, to built-in kind 2..5, or to the profile in a file. A copy stays
  // unconverted when a profile is missing. Null for a null bitmap; throws
  // KIVException when the copy cannot be made. The prefs are not used: the image's
  // profile is read with the global KIVPrefs.
  KIVMacBitmap* CreateColorManagedBitmap(KIVPrefs* prefs, const KIVMacBitmap* bitmap, KIVImageInfoRec* rec,
                                         uint32_t profileID);
  KIVMacBitmap* CreateBitmapConvertedToBuiltInProfile(KIVPrefs* prefs, const KIVMacBitmap* bitmap,
                                                      KIVImageInfoRec* rec, int16_t kind);
  KIVMacBitmap* CreateBitmapConvertedToProfileFile(KIVPrefs* prefs, const KIVMacBitmap* bitmap,
                                                   KIVImageInfoRec* rec, const char* path);

  // Built-in kind 2..5 opened from memory, or null.
  static cmsHPROFILE OpenBuiltInProfile(int16_t kind);
  // The image's profile (KIVLoadICCProfile) opened from memory, or null; close it
  // with CloseImageProfile, which frees *data when *owned.
  static cmsHPROFILE OpenImageProfile(KIVImageInfoRec* rec, uint8_t** data, bool* owned);
  static void CloseImageProfile(cmsHPROFILE profile, uint8_t* data, bool owned);
  static void CloseProfile(cmsHPROFILE profile);
  // The profile file at the path (its first 256 bytes), or null.
  static cmsHPROFILE OpenProfileFromPath(const char* path);

  CColorManagement(const CColorManagement&) = delete;
  CColorManagement& operator=(const CColorManagement&) = delete;

 private:
  CColorManagement();
  ~CColorManagement();
  cmsHPROFILE ReadDisplayProfile(uint32_t displayID);

  std::vector<cmsHPROFILE> m_retiredMainProfiles;  // may still be drawn with; closed at the end
  cmsHPROFILE m_mainDisplayProfile = nullptr;
  KIVDisplayColorSpace m_mainDisplayColorSpace;
  std::map<uint32_t, cmsHPROFILE> m_profiles;
  std::map<uint32_t, uint32_t> m_displaysToProfiles;
  std::map<uint32_t, std::unique_ptr<KIVDisplayColorSpace>> m_colorSpaces;
  uint32_t m_nextProfileID = 1000;
};

// Whether the image's own profile is one of the sRGB profiles.
bool KIVImageIsSRGB(KIVPrefs* prefs, KIVImageInfoRec* rec);
// Output that asks for sRGB: unless the image already is sRGB, replaces the bitmap
// by a copy converted from the image's profile to the built-in sRGB (kind 2) and
// answers true (the output is then tagged sRGB). The bitmap stays as it was when no
// copy could be made; *converted says whether one was.
bool KIVConvertBitmapToSRGB(KIVPrefs* prefs, std::unique_ptr<KIVMacBitmap>& bitmap, KIVImageInfoRec* rec,
                            bool* converted = nullptr);
