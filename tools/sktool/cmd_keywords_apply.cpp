// sktool keywords-apply: the keywords panel's Apply over a headless document of
// the photos' folder, all photos selected, the worker's steps run in turn.
#include <cstdio>
#include <string>
#include <vector>

#include "Document/SKDocAccess.h"
#include "IPTCDialogs/KeywordsWorker.h"
#include "FolderSession.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"

// Writes one keywords text into several photos of a folder, either added to their keywords or in
// place of them. The files are opened as a folder session, the cells of its sheet become the
// worker's selection, and the worker is stepped on this thread until it reports that it is done.
// Success prints nothing and returns 0; otherwise the worker's failure message is printed and the
// status is 1.
SKTOOL_COMMAND(cmd_keywords_apply, "keywords-apply",
               "keywords-apply --add|--replace TEXT FILE...  -- writes the keywords text into the photos (one "
               "folder), added to or replacing their keywords; prints how many could not be updated") {
  const bool add = sktool::Flag(args, "--add");
  const bool replace = sktool::Flag(args, "--replace");
  // Equal flags mean that both or neither were given, so this one comparison refuses both cases.
  if (add == replace) return sktool::Fail("keywords-apply needs exactly one of --add TEXT and --replace TEXT");
  std::string text;
  if (!sktool::Option(args, add ? "--add" : "--replace", text))
    return sktool::Fail(std::string(add ? "--add" : "--replace") + " needs the keywords text");
  const sktool::Args files = sktool::Positional(args, {"--add", "--replace"});
  if (files.empty()) return sktool::Fail("keywords-apply needs at least one FILE");
  sktool::FolderSession session;
  std::string error;
  if (!session.Open(files, error)) return sktool::Fail(error);
  const std::vector<unsigned long> shown = session.sheet.Cells();
  const std::vector<uint32_t> cells(shown.begin(), shown.end());
  KeywordsWorker worker(SettingsStore::Current(), session.document.get(), cells, text, add);
  std::string message;
  while (!worker.IsDone()) {
    worker.GetProgressMessage(message);
    worker.DoWork();
  }
  // Observers are told once, after the last step, when the document has its final state.
  SKDoc_UpdateAllObservers(session.document.get());
  const std::string failures = worker.FailureMessage();
  if (failures.empty()) return 0;
  std::printf("%s\n", failures.c_str());
  return 1;
}
