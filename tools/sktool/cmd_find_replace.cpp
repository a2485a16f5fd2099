// sktool find and find-replace: the Find and Find and Replace panels with custom
// fields over every photo of a folder, without a window. find prints the names of
// the matching photos; find-replace changes the files and prints the report.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Cache/SKCache.h"
#include "FindReplace/FindMatching.h"
#include "FindReplace/FindRuns.h"
#include "FolderSession.h"
#include "KIV/KIV.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"

namespace {

// Every "--field ID"; none means every searchable field.
bool Fields(const sktool::Args& args, std::set<std::string>& fields) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--field") continue;
    // A --field with nothing after it is an error, and the caller answers it with the usage text.
    if (i + 1 >= args.size()) return false;
    // The increment steps over the ID, so it is not examined as an option itself. The set drops an
    // ID given twice.
    fields.insert(args[++i]);
  }
  // The table of searchable fields ends with an empty string, which stops the loop.
  if (fields.empty())
    for (int i = 0; *SearchableIPTCFields[i]; ++i) fields.insert(SearchableIPTCFields[i]);
  return true;
}

// The folder as a document with every photo in the sheet, in name order.
bool OpenFolder(sktool::FolderSession& session, std::string folder, std::string& error) {
  // An empty name means the current folder. With the slash added below it becomes "./", and
  // "photos" becomes "photos/".
  if (folder.empty()) folder = ".";
  if (folder.back() != '/') folder += '/';
  if (int status = KIVInit()) {
    error = "the image library did not start: " + KIVStatusText(status);
    return false;
  }
  // Recorded only after KIVInit succeeded, so the session knows that the library is running even
  // if a later step here fails.
  session.kivStarted = true;
  SKCache::GetCache();
  session.document = std::make_unique<CSKDoc>(SettingsStore::Current());
  if (!session.document->SetDocumentPath(folder)) {
    error = "cannot open the folder " + folder;
    return false;
  }
  CSKDoc* document = session.document.get();
  std::vector<uint32_t> ids = document->GetDocumentIDs();
  // Sorting the IDs by item name fixes the order of the sheet, which is the order the runs are
  // given the photos in.
  std::sort(ids.begin(), ids.end(),
            [document](uint32_t a, uint32_t b) { return document->ItemName(a) < document->ItemName(b); });
  // ShowSelected is given a vector of unsigned long, so the 32-bit IDs are copied into one.
  session.sheet.ShowSelected(document, std::vector<unsigned long>(ids.begin(), ids.end()));
  return true;
}

}  // namespace

// Fills a CustomFindRequest from the options, opens the folder into a session and runs the search
// over its sheet. Matches are cell IDs, which the session's document turns back into names, so the
// session must live until they are printed.
SKTOOL_COMMAND(CmdFind, "find", "FOLDER --text T [--all-words] [--case] [--filenames] [--field ID]...") {
  // --text and --field take values, which must not be counted as a second folder.
  const sktool::Args positional = sktool::Positional(args, {"--text", "--field"});
  CustomFindRequest request;
  if (positional.size() != 1 || !sktool::Option(args, "--text", request.findText) || !Fields(args, request.fields))
    return sktool::Fail("usage: find FOLDER --text T [--all-words] [--case] [--filenames] [--field ID]...");
  request.findType = sktool::Flag(args, "--all-words") ? 1 : 0;
  request.caseSensitive = sktool::Flag(args, "--case");
  request.findFilenames = sktool::Flag(args, "--filenames");
  request.findInWhat = 1;
  sktool::FolderSession session;
  std::string error;
  if (!OpenFolder(session, positional[0], error)) return sktool::Fail(error);
  // Messages of the run go to stdout with a "message: " prefix, which sets them apart from the
  // photo names.
  const CustomFindResult result =
      RunCustomFind(session.sheet.Ref(), request, [](const std::string& text) { std::printf("message: %s\n", text.c_str()); });
  for (uint32_t cell : result.matches) std::printf("%s\n", session.document->ItemName(cell).c_str());
  // Finding nothing is not a failure: the exit status is 0 whenever the search ran and returned
  // code 0.
  return result.ran && result.code == 0 ? 0 : 1;
}

// Takes the same path as CmdFind but runs the replacement, whose outcome comes back as one report
// text instead of a list of cells.
SKTOOL_COMMAND(CmdFindReplace, "find-replace",
               "FOLDER --find A --replace B [--case] [--filenames] [--field ID]...") {
  const sktool::Args positional = sktool::Positional(args, {"--find", "--replace", "--field"});
  CustomReplaceRequest request;
  if (positional.size() != 1 || !sktool::Option(args, "--find", request.findText) ||
      !sktool::Option(args, "--replace", request.replaceText) || !Fields(args, request.fields))
    return sktool::Fail("usage: find-replace FOLDER --find A --replace B [--case] [--filenames] [--field ID]...");
  request.caseSensitive = sktool::Flag(args, "--case");
  // With --filenames alone the IPTC data is left out, although Fields has then filled in every
  // searchable field. Adding --field ID, or dropping --filenames, brings the data in.
  request.findFilenames = sktool::Flag(args, "--filenames");
  // File names alone unless a field is named.
  request.findIPTCData = !request.findFilenames || std::find(args.begin(), args.end(), "--field") != args.end();
  request.findInWhat = 1;
  sktool::FolderSession session;
  std::string error;
  if (!OpenFolder(session, positional[0], error)) return sktool::Fail(error);
  // Messages are dropped here; what the user sees is the report printed below.
  const CustomReplaceResult result = RunCustomFindReplace(session.sheet.Ref(), request, [](const std::string&) {});
  // When the run did not take place, the report holds the reason and goes to stderr.
  if (!result.ran) {
    std::fprintf(stderr, "sktool: %s\n", result.report.c_str());
    return 1;
  }
  std::printf("%s\n", result.report.c_str());
  // A run that was stopped or left incomplete still prints its report but exits with 1.
  return result.code == 0 && !result.stopped && !result.incomplete ? 0 : 1;
}
