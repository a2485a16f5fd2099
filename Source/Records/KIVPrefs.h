// The snapshot of the user's image-handling settings that every image-library entry
// point takes first and hands to the format modules; the library never reads a
// setting itself.
//
// Threads: the global instance is written only on the main thread
// (UpdateGlobalKIVPrefs) and read there directly; work on other threads builds or
// copies its own snapshot when it starts.
#pragma once

#include <cstdint>
#include <string>

class SettingsStore;

class KIVPrefs {
 public:
  // A snapshot of the current settings (the defaults until the settings storage
  // installs its source).
  KIVPrefs();
  // A snapshot of the given store's settings.
  explicit KIVPrefs(SettingsStore& store);
  KIVPrefs(const KIVPrefs& other);
  KIVPrefs& operator=(const KIVPrefs& other) = default;
  virtual ~KIVPrefs() = default;

  // The snapshot of the given store (made from its settings on first use); code that
  // takes its store through its constructor reads this one.
  static KIVPrefs& Of(SettingsStore& store);
  // The current store's snapshot.
  static KIVPrefs& GetGlobalKIVPrefs();
  // Copies the current settings into the global instance. Main thread only.
  static void UpdateGlobalKIVPrefs();
  // Makes the setting "DefaultIccProfile" the library's default profile.
  static void SetDefaultICCProfileFromPreferences();

  int16_t resolutionUnit = 1;          // 1 pixels per inch, 2 per centimetre
  int16_t jpegResolution = 200;
  int16_t saveAsResolutionUnit = 1;
  int16_t saveAsResolution = 200;
  // Transparent pixels are flattened onto white (a new file made of the pixels), not
  // onto the checkerboard the views show them on.
  bool flattenOntoWhite = false;
  // The resolution above was chosen for the new file: it replaces the one the
  // photo's carried EXIF states.
  bool saveAsResolutionReplacesPhotos = false;
  bool addPhotoshopResolution = true;
  bool embedICCProfilesDuringCopy = false;
  bool preserveExif = true;
  int16_t iptcLineEndings = 0;
  bool readFirstIPTCRecordIfMultiple = false;
  int16_t saveEditsInMetadata = 2;
  bool alwaysUpdateXMPLabel = false;
  bool allowRawModification = true;
  bool standardIPTCBeforeXMP = false;
  uint16_t rawReadOrder[3] = {3, 2, 1};
  bool standardAddIPTC = true;
  bool standardAddEmbeddedXMP = true;
  bool rawAddIPTC = false;
  bool rawAddXMP = false;
  bool rawDontUpdateEmbedded = false;
  bool rawAddXMPSidecar = true;
  bool rawUpdateXMPSidecarIfIPTC = true;
  std::string iptcReadEncoding = "MACROMAN";
  // Off where the user named the encoding of the text to read: no guess overrides it.
  bool iptcGuessReadEncoding = true;
  // IIM is written as UTF-8 (marked by 1:90) unless the user picks an older form.
  std::string iptcWriteEncoding = "UTF-8";
  // No setting: a save that is to change the IIM block alone (a re-encoding of its
  // text) sets it. No XMP packet or sidecar is then made or changed, and the EXIF
  // texts stay as they are.
  bool saveIIMOnly = false;
};

// The settings variables KIVPrefs copies. The settings storage implements this and
// installs it once its preferences are loaded; without one the defaults apply.
class KIVPrefsSource {
 public:
  virtual ~KIVPrefsSource() = default;
  // Copies the store's loaded settings into the snapshot, field by field.
  virtual void Fill(KIVPrefs& prefs, SettingsStore& store) = 0;
  virtual std::string GetDefaultIccProfile() = 0;
  virtual void SetDefaultIccProfile(const std::string& value) = 0;
};

// Installs the settings source (null removes it). Main thread, before other threads
// take snapshots.
void KIVSetPrefsSource(KIVPrefsSource* source);

// A stored read order that is not a permutation of 1, 2, 3 becomes 3, 2, 1.
void KIVValidateRawReadOrder(uint16_t order[3]);

// How "DefaultIccProfile" reads: empty (becomes "0"), a built-in index, or a path.
struct KIVDefaultProfileChoice {
  bool wasEmpty = false;
  std::string path;   // empty for a built-in profile
  int index = 0;
};
KIVDefaultProfileChoice KIVParseDefaultIccProfileSetting(const std::string& value);

// The colour code installs how a default profile is set (path or empty, index).
using KIVSetDefaultICCProfileFn = int (*)(const char* path, int index);
void KIVSetDefaultICCProfileHandler(KIVSetDefaultICCProfileFn fn);
