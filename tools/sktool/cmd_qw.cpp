// sktool qw-dump|qw-find: the news-agency database of an archive, as the sorted tree
// of authorities and terms with their ids, and the paths that find reaches.
#include <cstdio>
#include <string>

#include "NewsAgency/QWCustomData.h"
#include "Settings/CPreferences.h"
#include "Sktool.h"

namespace {

void DumpTree(const QWCustomItem* item, int level) {
  for (size_t i = 0; i < item->getChildCount(); ++i) {
    const QWCustomItem* c = item->getChild(i);
    std::printf("%*s%s  %s%s\n", level * 2, "", c->getName().c_str(), c->getId().c_str(),
                c->isPlaceholder() ? "  (placeholder)" : "");
    DumpTree(c, level + 1);
  }
}

}  // namespace

SKTOOL_COMMAND(cmd_qw_dump, "qw-dump", "qw-dump ARCHIVE  -- prints the sorted authorities and terms with their ids") {
  const sktool::Args pos = sktool::Positional(args);
  if (pos.size() != 1) return sktool::Fail("qw-dump needs one ARCHIVE");
  CPreferences::GetPreferences();
  std::string error;
  auto db = QWCustom::LoadDataFile(pos[0], error);
  if (!db) return sktool::Fail(error);
  DumpTree(db->root(), 0);
  return 0;
}

SKTOOL_COMMAND(cmd_qw_find, "qw-find", "qw-find ARCHIVE TEXT [--exact]  -- prints the found paths as A:T") {
  const sktool::Args pos = sktool::Positional(args);
  if (pos.size() != 2) return sktool::Fail("qw-find needs ARCHIVE and TEXT");
  CPreferences::GetPreferences();
  std::string error;
  auto db = QWCustom::LoadDataFile(pos[0], error);
  if (!db) return sktool::Fail(error);
  QWPathList results;
  const bool more = db->root()->find(pos[1], sktool::Flag(args, "--exact"), results);
  for (const QWPath& path : results) std::printf("%s\n", QWCustom::GetPathText(path).c_str());
  if (more) std::printf("%s\n", kQWTooManyFoundStatus);
  return 0;
}
