// The news-agency loader over arbitrary bytes, both as the archive (read with the
// default password) and as the XML document: a load either fails or leaves a tree
// whose every term hangs under an authority and whose every path is shorter than
// the depth guard allows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzScratch.h"
#include "NewsAgency/QWCustomData.h"

namespace {

void CheckTree(QWCustom& db) {
  QWPathList all;
  db.root()->find("", false, all);
  for (const QWPath& path : all) {
    if (path.size() >= 50) __builtin_trap();
    for (size_t i = 2; i < path.size(); ++i)
      if (path[i]->isField()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  QWCustom db;
  if (db.LoadFromXML(bytes)) CheckTree(db);
  const std::string& path = skfuzz::ScratchPath("qw_custom_data", ".zip", nullptr);
  if (!skfuzz::WriteScratch(path, data, size)) return 0;
  std::string text;
  if (QWCustom::ReadDataFile(path, "mulbiron", text)) {
    QWCustom fromArchive;
    if (fromArchive.LoadFromXML(text)) CheckTree(fromArchive);
  } else if (!text.empty()) {
    __builtin_trap();
  }
  return 0;
}
