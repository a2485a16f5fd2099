// The vocabulary file reader over arbitrary bytes: a text is refused or read, and a
// read tree written out reads back as the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Keywords/ControlledVocabularyDataModel.h"

namespace {

bool AnyLineStartsWithMark(const std::string& text) {
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    const size_t name = text.find_first_not_of('\t', at);
    if (name != std::string::npos && text.compare(name, 3, "\xEF\xBB\xBF") == 0) return true;
    if (text.find('\n', at) == std::string::npos) break;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!IsLoadableVocabularyText(bytes, false)) return 0;
  CVNode root("root", -1);
  ControlledVocabularyDataModel::ParseVocabularyText(&root, bytes);
  std::string written;
  root.AppendText(written);
  // A first keyword starting with "RVLB" reads as the Quillet binary's mark, which
  // the reader refuses by design (the refused file is kept aside, never lost).
  if (written.compare(0, 4, "RVLB") == 0) return 0;
  if (!IsLoadableVocabularyText(written, false)) __builtin_trap();
  // A name that starts with the byte-order mark loses it on the file's first line.
  if (AnyLineStartsWithMark(written)) return 0;
  CVNode again("root", -1);
  ControlledVocabularyDataModel::ParseVocabularyText(&again, written);
  std::string rewritten;
  again.AppendText(rewritten);
  if (rewritten != written) __builtin_trap();
  std::vector<CVNode*> found;
  root.Find("a", false, found);
  for (const CVNode* node : found)
    if (node->IsRoot() || node->GetPath().empty()) __builtin_trap();
  return 0;
}
