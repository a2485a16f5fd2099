// What the item record needs of code that is not in the image library yet, or lives
// in folders this one does not link: the library's preview-extraction and profile-id
// entry points, the photo-output copy layer, the {variable} engine's sequence and
// label expansion, and the upload queues. The null form answers "cannot" (library
// calls give 1, copies fail); label expansion goes through the metadata folder's
// variables hooks. Each slot is replaced by the real call once its code is linked here.
//
// Threads: install on the main thread before items are used; the calls may then run
// on any thread that uses items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSequence;
class IPTCRec;
class KIVImageInfoRec;
class KIVPrefs;

// The arguments of one file copy of the photo-output layer.
struct CCachedImageCopyRequest {
  std::string sourcePath;
  std::string destinationFolder;
  KIVImageInfoRec* sourceRecord = nullptr;  // may be null: copied as a plain file
  CSequence* sequence = nullptr;
  std::string renameTemplate;
  bool rename = false;
  bool applyStationery = false;
  IPTCRec* stationery = nullptr;
  bool option1 = false;
  bool moveInsteadOfCopy = false;
  bool option3 = false;
  std::vector<std::string> companionExtensions;
  void* observer = nullptr;
};

class CCachedImageServices {
 public:
  virtual ~CCachedImageServices() = default;

  // ---- Image library (status codes of KIVStatus.h) ----
  virtual int CanExtractPreview(KIVPrefs*, KIVImageInfoRec*, bool* out) {
    if (out) *out = false;
    return 1;
  }
  virtual int ExtractPreview(KIVPrefs*, KIVImageInfoRec*, const std::string& /*targetPath*/,
                             bool /*copyIPTCAndXMP*/, bool /*embedICC*/, bool /*preserveImagePrefs*/,
                             bool /*preserveEXIF*/) {
    return 1;
  }
  // 32 hex digits identifying the image's colour profile.
  virtual int GetSourceProfileID(KIVPrefs*, KIVImageInfoRec*, std::string& /*out*/, bool /*recordIsDeep*/) {
    return 1;
  }

  // ---- Photo output ----
  // Copies or moves one file; true with the name given in `newName` (in: the name to use when not empty).
  virtual bool FileCopyEx(KIVPrefs*, const CCachedImageCopyRequest&, std::string& /*newName*/) { return false; }
  // Why this thread's last FileCopyEx failed, in words; empty when it did not say.
  virtual std::string LastCopyFailure() { return std::string(); }
  // Makes the name unique in the folder by the "RenameResolutionStyle" rule (a
  // letter A..Z or a counter up to 99 before the extension); false when no free
  // name is found.
  virtual bool GetUniqueName(const std::string& folder, std::string& name);
  // The rule itself: the name, and the name with each companion extension, must be
  // free; a final name is never pre-numbered (styles 2 and 4 act as 1 and 3).
  // A non-empty `reserved` list (full paths) stands in for the disk; a dangling link
  // counts as taken, and a name longer than the folder's file-name limit is never
  // answered.
  static bool MakeUniqueName(const std::string& folder, std::string& name,
                             const std::vector<std::string>& companionExtensions, bool final, int style,
                             const std::vector<std::string>& reserved = {});
  // The longest file name the folder's file system takes, in bytes (255 when unknown).
  static size_t MaxNameBytes(const std::string& folder);

  // ---- Variables ----
  // The global sequence copied into `target` (nothing reserved).
  virtual void CopyGlobalSequence(CSequence* /*target*/) {}
  virtual void SetGlobalSequence(const std::string& /*prefix*/, uint32_t /*number*/, uint16_t /*width*/) {}
  virtual bool StationeryHasSequenceVariable() { return false; }
  virtual bool HasSequenceVariable(const std::string& text);
  // Expands the template's variables for the photo (global sequence, never advancing).
  virtual void ExpandVariablesForImage(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, std::string& text);

  // ---- Upload ----
  // Through the clearer the upload queues install (nothing without one).
  virtual void ClearItemTransferStatus(uint32_t itemID);
};

// Installs the upload queues' clearing of an item's transfer status (null: none).
void CCachedImageSetTransferStatusClearer(void (*clearer)(uint32_t itemID));

// The installed services, or the null ones.
CCachedImageServices& CCachedImageGetServices();
// Installs services (not owned; null restores the null ones).
void CCachedImageSetServices(CCachedImageServices* services);
