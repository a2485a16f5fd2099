// Reads arbitrary bytes as a Save As snapshot, applies it, stores it as settings and
// writes it back.
#include <cstdint>
#include <string>

#include "Foundation/XMLDocument.h"
#include "Output/SaveAsDialog.h"
#include "Settings/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  XMLDocument document;
  if (!document.LoadFromString(text)) return 0;
  SettingsStore store;
  CSaveAsDialog dialog(store, nullptr, {}, -1);
  dialog.OnInitDialog();
  dialog.LoadSnapshot(document);
  dialog.UpdateQualityReadout(1);
  dialog.OnUnitsChanged(1 - dialog.controls.boxUnits);
  dialog.controls.applyStationeryPad = false;
  dialog.SaveChanges(nullptr);
  XMLDocument out;
  if (!dialog.SaveSnapshot(out)) __builtin_trap();
  CSaveAsDialog again(store, nullptr, {}, -1);
  if (!again.LoadSnapshot(out)) __builtin_trap();
  return 0;
}
