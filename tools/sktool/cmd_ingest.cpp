// sktool make-card and ingest: a camera card made of small files, and one ingest
// task run through the real task registry without a window.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Cache/CCachedImageServices.h"
#include "Cache/SKCache.h"
#include "FolderOpen.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/DurableBatch.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/XMLDocument.h"
#include "Ingest/IngestCopyThread.h"
#include "Ingest/IngestFileCopy.h"
#include "Ingest/IngestSourceGuard.h"
#include "Ingest/IngestTasks.h"
#include "KIV/Formats/KIVJPEGCodec.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVMetadataLoad.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Sktool.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "SktoolPreferenceServices.h"

namespace {

// A 16 x 16 JPEG of one colour; the index picks the colour, so files differ.
bool WriteCardJPEG(const std::string& path, int index) {
  // Draws and compresses one small image in memory, then writes it in one go. The result is false
  // if the bitmap, the compression or the write fails.
  KIVMacBitmap bitmap(0);
  if (bitmap.CreateNoThrow(16, 16, 32, 0) != 0) return false;
  // Each factor is odd, so each byte passes through all 256 values before it repeats. Index 1
  // gives 37, 91 and 13, that is 0x255B000D; index 257 gives the same again.
  const uint32_t colour = (static_cast<uint32_t>(index * 37 % 256) << 24) |
                          (static_cast<uint32_t>(index * 91 % 256) << 16) | static_cast<uint32_t>(index * 13 % 256);
  bitmap.FillRect(KIVRect(0, 0, 16, 16), colour);
  uint8_t* block = nullptr;
  size_t size = 0;
  if (KIVBasicJPEGCompressToMemory(&bitmap, &block, &size, 80, false, false, false) != 0) return false;
  // The size is passed because JPEG data holds zero bytes, at which a plain C string would end.
  // The string is a copy, so the block can be freed right after.
  const bool ok = WriteStringToFile(std::string(reinterpret_cast<char*>(block), size), path);
  std::free(block);
  return ok;
}

// A little-endian TIFF header with Canon's raw marker: the type test sees a CR2.
bool WriteRawTwin(const std::string& path, int index) {
  // The explicit length keeps the zero bytes inside the literal; without it the string would stop
  // after its first three characters.
  std::string bytes("II*\0\x10\0\0\0CR\x02\0\0\0\0\0", 16);
  bytes += std::string(6, '\0');  // an empty first directory
  // The index makes each twin's content its own.
  bytes += "twin " + std::to_string(index);
  return WriteStringToFile(bytes, path);
}

// Stands in for the tasks window when there is none. Rows, messages and alerts are dropped,
// because the command reads messages and status from the task registry itself. What it keeps is
// the selected id and the fixed answer to questions.
class HeadlessTasksUI : public IngestTasksUI {
 public:
  explicit HeadlessTasksUI(bool yes) : m_yes(yes) {}
  bool IsVisible() override { return false; }
  void Show() override {}
  void Hide() override {}
  void AddRow(const IngestTaskRow&) override {}
  void SetRow(const IngestTaskRow&) override {}
  void RemoveRow(uint32_t) override {}
  void SelectRow(uint32_t id) override { m_selected = id; }
  uint32_t SelectedId() override { return m_selected; }
  std::string MessagesText() override { return std::string(); }
  void SetMessagesText(const std::string&) override {}
  // The question and its answer go to stdout, so a run's output shows where --yes made a
  // difference.
  bool AskOKCancel(const std::string& text) override {
    std::printf("question: %s %s\n", text.c_str(), m_yes ? "(yes)" : "(no)");
    return m_yes;
  }
  bool AskStop(const std::string&) override { return false; }
  void InfoAlert(const std::string&) override {}
  void Beep() override {}

 private:
  bool m_yes;
  uint32_t m_selected = 0;
};

// The ingest's copy service, stopped for good before the first copy of the named
// file: a kill test then interrupts an ingest at a known point.
class HoldingCopyServices : public IngestCopyServices {
 public:
  explicit HoldingCopyServices(std::string name) : m_name(std::move(name)) {}
  void BeforeCopy(const std::string& source, const std::string& destination) override {
    // Only the last path component is compared, so the first file of that name in any source
    // folder triggers the hold.
    if (PathUtils::GetLastPathComponent(source) == m_name) {
      // The copies made before are first flushed and named, as a batch ending here would.
      if (DurableBatch* batch = DurableBatch::Current()) batch->Commit();
      std::printf("held before copying %s\n", source.c_str());
      // Output to a pipe is buffered, and a test waiting for this line would not see it while the
      // thread sleeps below.
      std::fflush(stdout);
      // This loop has no way out: the copying thread stays here until the process is killed.
      for (;;) SleepMilliseconds(1000);
    }
    IngestCopyServices::BeforeCopy(source, destination);
  }

 private:
  std::string m_name;
};

}  // namespace

// --batch N and --flush files|filesystem|local: 0, or the failure's exit code.
int ApplyBatchOptions(const sktool::Args& args) {
  std::string text;
  if (sktool::Option(args, "--batch", text)) {
    char* end = nullptr;
    const long files = std::strtol(text.c_str(), &end, 10);
    // The end test refuses text such as "10x". A number too large for long comes back from strtol
    // as the largest long, which the upper bound then refuses.
    if (text.empty() || *end || files < 1 || files > 100000)
      return sktool::Fail("--batch needs a whole number from 1 to 100000, not '" + text + "'");
    // Starting from the present defaults changes the file count and leaves the other limits as
    // they are.
    DurableBatch::Limits limits = DurableBatch::DefaultLimits();
    limits.files = static_cast<size_t>(files);
    DurableBatch::SetDefaultLimits(limits);
  }
  if (sktool::Option(args, "--flush", text)) {
    if (text == "files")
      DurableBatch::SetFlushKind(DurableBatch::Flush::kFiles);
    else if (text == "filesystem")
      DurableBatch::SetFlushKind(DurableBatch::Flush::kFileSystem);
    else if (text == "local")
      DurableBatch::SetFlushKind(DurableBatch::Flush::kLocalFileSystem);
    else
      return sktool::Fail("--flush takes files, filesystem or local, not '" + text + "'");
  }
  return 0;
}

namespace {

// Adapter with the signature that SetLoadIPTCForImageFunction is given below. The last argument is
// ignored, and the loader gets false in its place.
int LoadIPTCForImage(KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record, int) {
  return KIVLoadIPTCForImage(prefs, info, record, false);
}

}  // namespace

SKTOOL_COMMAND(CmdMakeCard, "make-card",
               "make-card DIR N  -- a camera card: DCIM/100CAMRA with N JPEGs (every fifth with a CR2 twin, the "
               "second and third locked), \".DS_Store\", \"Trash\" and \"._IMG_0001.JPG\"") {
  const sktool::Args positional = sktool::Positional(args);
  if (positional.size() != 2) return sktool::Fail("usage: make-card DIR N");
  char* end = nullptr;
  const long count = std::strtol(positional[1].c_str(), &end, 10);
  // The upper bound keeps the four-digit names: 9999 gives IMG_9999, while 10000 would need a
  // fifth digit.
  if (positional[1].empty() || *end || count < 1 || count > 9999)
    return sktool::Fail("N must be a whole number from 1 to 9999, not '" + positional[1] + "'");
  const std::string card = positional[0];
  // The closing slash matters, since file names are joined to this text directly.
  const std::string folder = PathUtils::AppendPathComponent(card, "DCIM/100CAMRA/");
  if (!DiskUtils::CreateDirectoryPath(folder)) return sktool::Fail("cannot create " + folder);
  for (long i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04ld", i);
    const std::string jpeg = folder + name + ".JPG";
    if (!WriteCardJPEG(jpeg, static_cast<int>(i))) return sktool::Fail("cannot write " + jpeg);
    // With N = 12 the twins are IMG_0005.CR2 and IMG_0010.CR2; below five there are none.
    if (i % 5 == 0 && !WriteRawTwin(folder + name + ".CR2", static_cast<int>(i)))
      return sktool::Fail("cannot write the twin of " + jpeg);
    // The mode is set after the write, because a read-only file could not be opened for writing by
    // an ordinary user. A card of one photo has no locked file.
    if (i == 2 || i == 3) ::chmod(jpeg.c_str(), 0444);
  }
  WriteStringToFile(std::string("\0\0\0\1Bud1", 8), PathUtils::AppendPathComponent(card, ".DS_Store"));
  DiskUtils::CreateDirectoryPath(PathUtils::AppendPathComponent(card, "Trash/"));
  // A real JPEG with a camera-like name, so its folder is what sets it apart from the photos. The
  // "._" file below is the reverse: it lies among the photos with their extension but holds just
  // four bytes.
  WriteCardJPEG(PathUtils::AppendPathComponent(card, "Trash/IMG_9999.JPG"), 9999);
  WriteStringToFile(std::string("\0\5\026\7", 4), folder + "._IMG_0001.JPG");
  std::printf("%s\n", folder.c_str());
  return 0;
}

// Arguments are checked in full before the libraries start, so a usage error needs no cleaning up.
// After that one task runs to its end while this thread drives the registry, and the task's row
// decides the exit code.
SKTOOL_COMMAND(CmdIngest, "ingest",
               "ingest --src DIR... --primary P [--secondary S] [--rename T] [--dated] [--folder-name T] "
               "[--incremental] [--erase] [--stationery] [--yes] [--hold-before NAME] [--batch N] [--flush HOW]  -- one ingest task "
               "without a window; prints its messages and final status (questions are answered no unless --yes). "
               "--stationery gives the copies the stored stationery pad's fields; --hold-before stops the "
               "ingest for good before it copies the file NAME, for kill tests; --batch N flushes and names the "
               "copies N at a time; --flush files|filesystem|local picks how a batch is flushed (each file, the whole file system, or "
               "the whole one where it is local and each file elsewhere: the default)") {
  IngestSettings settings;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--src") {
      // One --src takes all words up to the next that begins with "--", and it may be repeated:
      // "--src A B --src C" gives A, B and C.
      for (size_t j = i + 1; j < args.size() && args[j].compare(0, 2, "--") != 0; ++j)
        settings.sourcePaths.push_back(args[j]);
    }
  }
  if (settings.sourcePaths.empty()) return sktool::Fail("ingest needs --src DIR...");
  if (!sktool::Option(args, "--primary", settings.primaryDestPath) || settings.primaryDestPath.empty())
    return sktool::Fail("ingest needs --primary P");
  for (const std::string& source : settings.sourcePaths)
    if (!DiskUtils::IsDirectory(source)) return sktool::Fail("not a folder: " + source);
  // Option's result doubles as the switch: giving the option turns the feature on and stores its
  // text in the same call. --rename and --folder-name work alike.
  settings.useSecondaryDest = sktool::Option(args, "--secondary", settings.secondaryDestPath);
  settings.renameFiles = sktool::Option(args, "--rename", settings.renameString);
  settings.useDatedFolder = sktool::Flag(args, "--dated");
  settings.useFolderName = sktool::Option(args, "--folder-name", settings.folderNameString);
  settings.incrementalIngest = sktool::Flag(args, "--incremental");
  settings.eraseWhenDone = sktool::Flag(args, "--erase");
  settings.applyStationeryPad = sktool::Flag(args, "--stationery");
  std::string holdBefore;
  if (sktool::Option(args, "--hold-before", holdBefore) && holdBefore.empty())
    return sktool::Fail("--hold-before needs a file name");
  // Batch limits and flush kind are set for the whole process, so this comes before the copy
  // thread is made.
  if (const int failed = ApplyBatchOptions(args)) return failed;
  if (!FolderOpenStartLibraries()) return sktool::Fail("the image library did not start");
  sktool::UseVariablesEngine();
  SetLoadIPTCForImageFunction(&LoadIPTCForImage);
  CSequence::InitGlobalSequence();
  SKCache::GetCache();
  CIngestDialog::Initialize();
  HoldingCopyServices holding(holdBefore);
  // The holding service replaces the usual one only when a name was given; otherwise copies run as
  // they normally do.
  if (!holdBefore.empty()) CCachedImageSetServices(&holding);
  HeadlessTasksUI ui(sktool::Flag(args, "--yes"));
  // The registry gets a pointer to a local object, so both ways out from here call SetUI(nullptr)
  // before ui goes out of scope.
  CIngestTasksDialog::SetUI(&ui);

  int status = 0;
  {
    KIVPrefs prefs;
    if (settings.applyStationeryPad) {
      IPTCRec pad;
      // The pad is loaded here just to check it, and the record is then dropped. A pad without
      // flagged fields ends the command before any file is copied.
      if (!IPTC_XMP_Utils::LoadStationeryPad(&prefs, &pad) || !IPTCHasFlaggedFields(&pad)) {
        CIngestTasksDialog::SetUI(nullptr);
        CIngestDialog::Terminate();
        FolderOpenStopLibraries();
        return sktool::Fail("--stationery: the stored Stationery Pad has no fields set to apply");
      }
    }
    // The setup is shared: the copy thread and the registry are both given it.
    auto setup = std::make_shared<StandaloneIngestSpec>(settings, nullptr, prefs);
    const uint32_t id = CIngestTasksDialog::StartIngestTask(new IngestCopyThread(setup), setup, prefs);
    while (!CIngestTasksDialog::IsTaskDone(id)) {
      // With no window there is no timer to drive the registry, so this loop calls its step by
      // hand. The sleep keeps the loop from using a full processor core.
      CIngestTasksDialog::TimerStep();
      SleepMilliseconds(10);
    }
    // Copy threads are waited for before the messages are read and before the objects in this
    // block go away.
    IngestCopyThread::WaitForAllThreads();
    std::string messages = CIngestTasksDialog::GetTaskMessages(id);
    // Each search starts again from the beginning, so a pair formed by a replacement is found too:
    // "\r\r\n" becomes "\r\n" and then "\n". Every round removes one character, so the loop ends.
    for (size_t at; (at = messages.find("\r\n")) != std::string::npos;) messages.replace(at, 2, "\n");
    std::fputs(messages.c_str(), stdout);
    std::printf("%s\n", CIngestTasksDialog::GetTaskStatusText(id).c_str());
    IngestTaskRow row;
    // A row status of 1 counts as success and any other gives exit code 1.
    if (CIngestTasksDialog::GetTaskRow(id, row) && row.status != 1) status = 1;
  }
  CIngestTasksDialog::SetUI(nullptr);
  CIngestTasksDialog::DestroyTasksDialog();
  CIngestDialog::Terminate();
  FolderOpenStopLibraries();
  return status;
}
