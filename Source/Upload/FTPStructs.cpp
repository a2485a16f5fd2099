/*
 * Fills in the parts of the upload records that need more than plain fields. A destination takes
 * over the global sequence settings when it is built and owns its stationery record; files share
 * the destination by pointer, so the record lives until the last holder lets go. SaveBackup keeps
 * a copy of a file's prepared form when that destination asks for it. The RC4 functions work in
 * order: the key schedule fills a state, then crypting consumes it, which is how a legacy setting
 * becomes text again.
 */
#include "Upload/FTPStructs.h"

#include <utility>

#include "Cache/CCachedImageServices.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"

namespace {

// The key the legacy settings were obscured with: 28 bytes, no terminator.
constexpr char kConnectionSettingsKey[] = "Un chien joue dans la ferme.";
constexpr size_t kConnectionSettingsKeyLength = sizeof(kConnectionSettingsKey) - 1;
static_assert(kConnectionSettingsKeyLength == 28);

}  // namespace

std::string FTPConnectionInfo::GetPassword() const { return m_anonymous ? kAnonymousPassword : m_password; }

// ---- FTPAsInfo ----

FTPAsInfo::FTPAsInfo() {
  CSequence sequence;
  CSequence::CopyGlobalSequence(&sequence, 0);
  m_sequence_prefix = sequence.prefix;
  m_sequence_width = static_cast<int16_t>(sequence.width);
}

FTPAsInfo::~FTPAsInfo() {
  if (m_stationery_record) IPTCDisposeRecord(&m_stationery_record);
}

bool FTPAsInfo::LoadStationeryPad(KIVPrefs* prefs) {
  if (m_stationery_record) return true;
  m_stationery_record = IPTCNewRecord();
  if (!m_stationery_record) return false;
  return IPTC_XMP_Utils::LoadStationeryPad(prefs, m_stationery_record);
}

// ---- FTPFile ----

FTPFile::FTPFile(uint32_t itemID, int32_t sequenceNumber, std::string originalPath, std::string localPath,
                 std::string saveFolder, std::string remoteName, std::string remoteFolder, std::string metadataText,
                 std::shared_ptr<FTPAsInfo> destination, uint32_t ifExistsStyle, bool sendAsIs)
    : m_item_id(itemID),
      m_sequence_number(sequenceNumber),
      m_original_path(std::move(originalPath)),
      m_local_path(std::move(localPath)),
      m_remote_name(std::move(remoteName)),
      m_remote_folder(std::move(remoteFolder)),
      m_metadata_text(std::move(metadataText)),
      m_save_folder(std::move(saveFolder)),
      m_destination(std::move(destination)),
      m_if_exists_style(ifExistsStyle),
      m_send_as_is(sendAsIs) {}

void FTPFile::SaveBackup() {
  if (!m_destination || !m_destination->m_save_transmitted) return;
  // The expansion works on a copy, so m_save_folder keeps its variables unexpanded.
  std::string folder = m_save_folder;
  KIVPrefs prefs = KIVPrefs::GetGlobalKIVPrefs();
  ExpandVariablesForFile(&prefs, m_local_path, folder);
  if (!DiskUtils::CreateDirectoryPath(folder)) return;
  // The remote name may come from metadata: only its last component names the copy,
  // so it cannot climb out of the save folder.
  std::string name = PathUtils::GetLastPathComponent(m_remote_name);
  // An empty or dot name would mean the folder itself or its parent, so no copy is made.
  if (name.empty() || name == "." || name == "..") return;
  // Runs after the folder has been created and may change the name, so that a copy saved earlier
  // is not overwritten.
  if (!CCachedImageGetServices().GetUniqueName(folder, name)) return;
  const std::string destination = PathUtils::AppendPathComponent(folder, name);
  if (SKLogIsActiveFor(SKDebug::FTPIMAGEPROCESSING_LOGGING))
    SKLog("FTPFile::SaveBackup: copying file '%s' to '%s'", m_local_path.c_str(), destination.c_str());
  DiskUtils::FileCopyWithAttrs(m_local_path, destination);
}

// ---- RC4 ----

void RC4SetKey(const uint8_t* key, size_t length, RC4State& state) {
  for (int n = 0; n < 256; ++n) state.s[n] = static_cast<uint8_t>(n);
  state.i = 0;
  state.j = 0;
  // Without a key the table stays in counting order; returning here also avoids the modulo by zero
  // below.
  if (!key || length == 0) return;
  uint8_t j = 0;
  for (int n = 0; n < 256; ++n) {
    // The key repeats over the 256 steps: with 28 bytes, step 30 uses key[2]. The cast wraps j,
    // keeping it a valid index from 0 to 255.
    j = static_cast<uint8_t>(j + state.s[n] + key[n % length]);
    std::swap(state.s[n], state.s[j]);
  }
}

void RC4Crypt(std::string& text, RC4State& state) {
  uint8_t i = state.i;
  uint8_t j = state.j;
  for (char& c : text) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + state.s[i]);
    std::swap(state.s[i], state.s[j]);
    c = static_cast<char>(static_cast<uint8_t>(c) ^ state.s[static_cast<uint8_t>(state.s[i] + state.s[j])]);
  }
  state.i = i;
  state.j = j;
}

std::string RevealLegacyConnectionSetting(const std::string& obscured) {
  RC4State state;
  RC4SetKey(reinterpret_cast<const uint8_t*>(kConnectionSettingsKey), kConnectionSettingsKeyLength, state);
  std::string text = obscured;
  // RC4 is its own inverse, so the pass that obscured the text also reveals it. Each call starts
  // from a fresh state, so settings can be revealed in any order.
  RC4Crypt(text, state);
  return text;
}
