// Reads arbitrary bytes as a print settings snapshot of either kind, applies it,
// checks the values stay within their controls and writes them back.
#include <cstdint>
#include <string>

#include "Foundation/XMLDocument.h"
#include "Print/PrintSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (int kind : {kPrintContactSheetSnapshot, kPrintProofsSnapshot}) {
    XMLDocument document;
    // Each kind parses the text afresh, so nothing the first load does to its document reaches the
    // second.
    if (!document.LoadFromString(text)) return 0;
    PrintSettingsValues values;
    LoadPrintSnapshot(document, kind, values);
    // The checks run whatever the load made of the input, so values it leaves untouched must be in
    // range too. Limits are inclusive: a resolution of 10 or 600 passes, 9 or 601 traps.
    if (values.resolution < 10 || values.resolution > 600) __builtin_trap();
    if (values.initialPage < 1 || values.initialPage > 10000) __builtin_trap();
    if (values.rows < 1 || values.rows > kPrintMaxRows || values.columns < 1 || values.columns > kPrintMaxColumns)
      __builtin_trap();
    if (values.titleLines < 0 || values.titleLines > kPrintMaxTitleLines || values.orientation > 2) __builtin_trap();
    if (values.renderSource < 0 || values.renderSource > 1 || values.rawQuality < 0 || values.rawQuality > 1)
      __builtin_trap();
    XMLDocument out;
    if (!out.NewDocument()) __builtin_trap();
    // Saved under the kind it was loaded as; the text only has to serialise and is not loaded
    // again.
    SavePrintSnapshot(values, kind, out);
    std::string saved;
    if (!out.SaveToString(saved)) __builtin_trap();
  }
  return 0;
}
