// Reads arbitrary bytes as an Ingest dialog snapshot, applies it and writes it back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/XMLDocument.h"
#include "Ingest/IngestDialog.h"
#include "Settings/CPreferences.h"

namespace {

// No volumes: the rescans after a mode switch stay off the mount table.
class NoVolumes : public IngestVolumeService {
 public:
  void GetVolumes(std::vector<DiskUtils::VolInfo>&) override {}
  bool GetVolInfo(const std::string&, DiskUtils::VolInfo&) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NoVolumes volumes;
  SetIngestVolumeService(&volumes);
  const std::string text(reinterpret_cast<const char*>(data), size);
  XMLDocument document;
  if (!document.LoadFromString(text)) return 0;
  std::unique_ptr<CPreferences> prefs(CPreferences::CreateXMLPreferences());
  CIngestDialog dialog(nullptr, prefs.get());
  dialog.ApplySnapshot(document);
  dialog.UpdateControls();
  const std::string state = dialog.SerializeState();
  CIngestDialog again(nullptr, prefs.get());
  again.RestoreState(state);
  if (again.SerializeState() != state) __builtin_trap();
  XMLDocument out;
  if (!out.NewDocument() || !dialog.CreateSnapshot(out)) __builtin_trap();
  return 0;
}
