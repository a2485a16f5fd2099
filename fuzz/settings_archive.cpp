// Fuzz target of the settings archive reader: the zip directory, "prefs.xml", the
// catalog, the categories it offers and every member read under the size bound.
#include <cstdint>
#include <string>

#include "FuzzScratch.h"
#include "Settings/SettingsArchive.h"
#include "Settings/SettingsTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = skfuzz::ScratchPath("settings_archive", ".skx", nullptr);
  if (!skfuzz::WriteScratch(path, data, size)) return 0;
  SettingsArchiveReader reader;
  if (reader.Open(path) != SettingsArchiveReader::OpenResult::Ok) return 0;
  for (bool military : {false, true}) ListImportRows(reader, military);
  std::string bytes;
  for (const auto& member : reader.Members()) {
    IsAllowedSettingsMemberPath(member.second);
    reader.ReadEntry(member.first, bytes);
  }
  return 0;
}
