// sktool burn-layout / burn-image: the disc layout of a folder's photos, disc after
// disc, and the first disc written into an image file through the burn path.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "FolderOpen.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Output/BurnPhotosToDisc.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"
#include "Variables/CSequence.h"
#include "SktoolPreferenceServices.h"

namespace {

// Keeps the libraries and preferences up for one command. The member initializer starts the
// libraries before the constructor body runs, and the caller has to check started. Declare it
// before the document: locals are destroyed in reverse order, so the document is gone before the
// destructor stops the libraries.
struct BurnSession {
  bool started = FolderOpenStartLibraries();
  BurnSession() {
    sktool::UseVariablesEngine();
    CSequence::InitGlobalSequence();
    SKCache::GetCache();
  }
  ~BurnSession() {
    FolderOpenStopLibraries();
    CPreferences::TerminatePreferences();
  }
};

// Opens the folder and fills cells sorted by item name, which makes the order of photos on the
// discs repeatable. On false, doc may still hold a document that was not opened.
bool OpenFolder(const std::string& folder, std::unique_ptr<CSKDoc>& doc, std::vector<uint32_t>& cells) {
  doc = std::make_unique<CSKDoc>(SettingsStore::Current());
  if (!DiskUtils::IsDirectory(folder) || !doc->SetDocumentPath(PathUtils::AddTrailingSlash(folder))) return false;
  cells = doc->GetDocumentIDs();
  std::sort(cells.begin(), cells.end(), [&](uint32_t a, uint32_t b) { return doc->ItemName(a) < doc->ItemName(b); });
  return true;
}

// Accepts only a complete decimal number from low to high, both included. Overflow is caught as
// well, since strtoll then returns the largest or smallest long long, outside the ranges used
// here. The value is written even when the result is false, so use it only after true.
bool ParseCount(const std::string& text, long long low, long long high, long long& value) {
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && end && !*end && value >= low && value <= high;
}

}  // namespace

SKTOOL_COMMAND(CmdBurnLayout, "burn-layout",
               "FOLDER --capacity BYTES [--levels N] [--raw-jpeg 0|1|2] [--sounds]: the burn layout, disc after disc") {
  const sktool::Args positional = sktool::Positional(args, {"--capacity", "--levels", "--raw-jpeg"});
  if (positional.size() != 1) return sktool::Fail("burn-layout needs one FOLDER");
  std::string text;
  long long capacity = 0, value = 0;
  if (!sktool::Option(args, "--capacity", text) || !ParseCount(text, 1, (1ll << 50), capacity))
    return sktool::Fail("--capacity must be a number of bytes");
  BurnOptions options;
  if (sktool::Option(args, "--levels", text)) {
    if (!ParseCount(text, 0, 64, value)) return sktool::Fail("--levels must be 0 to 64, not '" + text + "'");
    options.parentLevels = static_cast<int>(value);
  }
  if (sktool::Option(args, "--raw-jpeg", text)) {
    if (!ParseCount(text, 0, 2, value)) return sktool::Fail("--raw-jpeg must be 0, 1 or 2, not '" + text + "'");
    options.rawPlusJpegOption = static_cast<int>(value);
  }
  options.includeSoundFiles = sktool::Flag(args, "--sounds");
  BurnSession session;
  if (!session.started) return sktool::Fail("the image library did not start");
  std::unique_ptr<CSKDoc> doc;
  std::vector<uint32_t> cells;
  if (!OpenFolder(positional[0], doc, cells)) return sktool::Fail("cannot open the folder " + positional[0]);
  BurnDiscRun run(cells, std::make_unique<DocumentBurnSource>(doc.get(), KIVPrefs::Of(SettingsStore::Current())));
  DocumentBurnSource costs(doc.get(), KIVPrefs::Of(SettingsStore::Current()));
  // A second tree over the same cells, used only to add up sizes. Sharing the cell order is what
  // lets an index of the run be used in this tree.
  GenerateFileTree costTree(cells, costs, false);
  while (run.PhotosRemain()) {
    BurnFileTree tree;
    std::string message;
    // Taken before the layout, because the printed size covers the cells from here up to the index
    // after DiscBurned. With first 0 and a later index of 12, cells 0 to 11 are added up and the
    // next disc begins at 12.
    const uint32_t first = run.CellIndex();
    if (!run.LayoutDisc(static_cast<uint64_t>(capacity), options, tree, message)) {
      std::printf("%s\n", message.c_str());
      return 1;
    }
    // Nothing is written to a disc here; the call tells the run that this one is done, so that the
    // disc number printed below includes it.
    run.DiscBurned();
    uint64_t bytes = 0;
    for (uint32_t i = first; i < run.CellIndex(); ++i) {
      std::vector<std::string> paths;
      // Only the returned size is used; the collected paths are thrown away. The same options go
      // to the layout and to this sum, so both count sounds and raw+JPEG pairs by the same choice.
      bytes += costTree.CollectItemFiles(i, options.rawPlusJpegOption, options.includeSoundFiles, paths);
    }
    std::printf("disc %d: %llu bytes\n", run.DiscsBurned(), static_cast<unsigned long long>(bytes));
    for (const auto& [folder, files] : tree)
      for (const file_object_type& file : files) std::printf("  /%s%s\n", folder.c_str(), file.name.c_str());
  }
  return 0;
}

SKTOOL_COMMAND(CmdBurnImage, "burn-image",
               "FOLDER OUT.iso [--name TEMPLATE]: the first disc of the folder's photos written into an image file") {
  const sktool::Args positional = sktool::Positional(args, {"--name"});
  if (positional.size() != 2) return sktool::Fail("burn-image needs FOLDER and OUT.iso");
  std::string nameTemplate = "Photos";
  sktool::Option(args, "--name", nameTemplate);
  const std::string out = positional[1];
  if (DiskUtils::IsDirectory(out)) return sktool::Fail(out + " is a folder");
  BurnSession session;
  if (!session.started) return sktool::Fail("the image library did not start");
  std::unique_ptr<CSKDoc> doc;
  std::vector<uint32_t> cells;
  if (!OpenFolder(positional[0], doc, cells)) return sktool::Fail("cannot open the folder " + positional[0]);
  // This and the checks above come before the unlink below, so a folder that cannot be used leaves
  // an existing image file alone.
  if (cells.empty()) return sktool::Fail("the folder holds no photos");
  CSequence sequence;
  CSequence::ResetSequence(&sequence);
  // The disc name is built with this local sequence, which is handed to BuildDiscName in place of
  // the global one.
  CSequence::CopyGlobalSequence(&sequence, 0);
  const std::string discName = BuildDiscName(&KIVPrefs::Of(SettingsStore::Current()), nameTemplate, &sequence, true);
  // A new image each time: an old one would take the disc as a second session.
  ::unlink(out.c_str());
  BurnDiscRun run(cells, std::make_unique<DocumentBurnSource>(doc.get(), KIVPrefs::Of(SettingsStore::Current())));
  // The "stdio:" prefix makes a plain file act as the drive, so the image goes through the same
  // burn call as a disc.
  const BurnDevice device{DiscBurn::kImageDeviceName, "stdio:" + out, true};
  std::string message;
  if (!BurnFirstDisc(run, BurnOptions(), device, discName, false, message)) {
    std::printf("%s\n", message.c_str());
    return 1;
  }
  // The run began at cell 0, so its index now equals the number of photos placed, for example 40
  // of 100. Photos that did not fit are no error: the exit code is still 0.
  std::printf("%s: %u of %zu photos, volume '%s'\n", out.c_str(), run.CellIndex(), cells.size(),
              DiscBurn::VolumeId(discName).c_str());
  return 0;
}
