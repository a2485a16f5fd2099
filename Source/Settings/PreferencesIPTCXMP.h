// The IPTC/XMP group: the remembered choices of the Clear IPTC Fields dialog, where
// RAW+JPEG metadata lives, the read order and write blocks of metadata, default
// encodings, line endings, the field separator, the IPTC Info date style and the
// last stationery file types; and the record the preferences window edits them
// through. Loaded, saved, filled and applied on the main thread; read from any
// thread.
#pragma once

#include <cstdint>
#include <string>

class CPreferences;

inline constexpr int kIPTCClearFlagCount = 40;

// The metadata read and write settings the image library snapshot copies whole.
struct MetadataIOSettings {
  bool standardIPTCBeforeXMP = false;
  // 1-3, each once; read by their low 16 bits.
  int32_t rawReadOrder[3] = {3, 2, 1};
  bool standardAddIPTC = true;
  bool standardAddEmbeddedXMP = true;
  bool rawAddIPTC = false;
  bool rawAddXMP = false;
  bool rawDontUpdateEmbedded = false;
  bool rawAddXMPSidecar = true;
  bool rawUpdateXMPSidecarIfIPTC = true;
  bool spare = false;  // no key sets it
  std::string readEncoding = "MACROMAN";
  std::string writeEncoding = "UTF-8";
};
MetadataIOSettings& GetMetadataIOSettings();

struct IPTCXMPGroupSettings {
  MetadataIOSettings io;
  int32_t infoClearFlags[kIPTCClearFlagCount];
  int32_t sPadClearFlags[kIPTCClearFlagCount];
  int32_t sPadApplyClearFlags[kIPTCClearFlagCount];
  // 1: a joined RAW+JPEG item's metadata lives in its companion.
  int32_t rawPlusJpegMetadataHandling = 0;
  bool spellCheckCaption = true;
  int32_t lineEndings = 0;
  int32_t readFirstIPTCRecordIfMultiple = 0;  // 0 or 1
  // A signed character.
  int32_t fieldSeparator = ',';
  int32_t infoDateFormat = 0;  // 0-3
  int32_t alwaysUseTodaysDate = 0;
  int32_t addStructuredKeywordsToXMPHierarchicalFieldOnly = 0;  // 0 or 1
  bool lastIPTCLoadTypeWasIPT = true;
  bool lastIPTCSaveTypeWasIPT = true;

  IPTCXMPGroupSettings();
};
IPTCXMPGroupSettings& GetIPTCXMPGroupSettings();

// Both do nothing while the application terminates. The load resets read orders
// that are not a permutation of 1, 2, 3 to 3, 2, 1 and clamps the date style.
void LoadIPTCXMPPreferences(CPreferences* preferences);
void SaveIPTCXMPPreferences(CPreferences* preferences);

// What the IPTC/XMP tab of the preferences window shows and edits.
struct IPTCXMPSettings {
  std::string readEncoding;
  std::string writeEncoding;
  unsigned char iptcBeforeXMP = 0;
  uint32_t rawReadOrder1 = 0;
  uint32_t rawReadOrder2 = 0;
  uint32_t rawReadOrder3 = 0;
  unsigned char addIPTC = 0;
  unsigned char addEmbeddedXMP = 0;
  unsigned char allowRawModification = 0;
  unsigned char rawAddIPTC = 0;
  unsigned char rawAddXMP = 0;
  unsigned char rawDontUpdateEmbedded = 0;
  unsigned char rawAddXMPSidecar = 0;
  unsigned char rawUpdateSidecarIfIPTC = 0;
  uint32_t lineEndings = 0;
  unsigned char spellCheckCaption = 0;
  unsigned char readFirstRecordIfSeveral = 0;
  unsigned char alwaysUseTodaysDate = 0;
  unsigned char structuredKeywordsToHierarchicalFieldOnly = 0;
  uint32_t rawPlusJpegMetadataHandling = 0;
  uint32_t fieldSeparator = 0;
  uint32_t dateFormat = 0;
};

// Copy between the record and the settings variables without validating; both do
// nothing while the application terminates.
void FillIPTCXMPSettings(IPTCXMPSettings& settings);
void ApplyIPTCXMPSettings(const IPTCXMPSettings& settings);
