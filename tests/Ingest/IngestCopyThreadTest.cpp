// The copy thread on cards that sktool makes: two destinations, RAW+JPEG pairs,
// the copy order, the single-folder descent, the per-source suffix, the space
// question, incremental runs, failed copies and when a card may be erased. The
// card's volume and the copies' failures come from fakes, never a real device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "Cache/CCachedImage.h"
#include "Cache/CCachedImageServices.h"
#include "Cache/SKCache.h"
#include "Foundation/AppFolders.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Ingest/IngestCopyThread.h"
#include "Ingest/IngestFileCopy.h"
#include "Ingest/IngestSourceGuard.h"
#include "Ingest/IngestTasks.h"
#include "KIV/KIV.h"
#include "KIV/KIVMetadataLoad.h"
#include "ProgramServiceOverride.h"
#include "Settings/PreferencesApplication.h"
#include "TestSupport.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "IPTCLoadSupport.h"

namespace fs = std::filesystem;

namespace {

// Temporary folders stand in for volumes: each registered folder is a volume root.
class FakeVolumes : public IngestUnitServices {
 public:
  std::string VolumeRoot(const std::string& path) override {
    for (const auto& [root, removable] : roots)
      if (path.compare(0, root.size(), root) == 0 || path + "/" == root) return root;
    return "/";
  }
  bool IsRemovable(const std::string& root) override { return roots.count(root) && roots[root]; }
  bool IsOpticalMedia(const std::string&) override { return false; }
  bool GetFreeBytes(const std::string& path, uint64_t& freeBytes) override {
    if (!freeSpace) return IngestUnitServices::GetFreeBytes(path, freeBytes);
    freeBytes = *freeSpace;
    return true;
  }
  bool Eject(const std::string& root) override {
    ejected.push_back(root);
    return true;
  }
  std::map<std::string, bool> roots;
  std::optional<uint64_t> freeSpace;
  std::vector<std::string> ejected;
};

// Counts the copies; the copy of the given number writes half a file and fails.
// The card can also be pulled (moved away) just before the copy of another number.
// It can hold each copy into the second destination until the next photo's copy
// into the first begins, and counts the copies written at the same moment.
class CountingCopies : public IngestCopyServices {
 public:
  bool WriteWorkCopy(KIVPrefs* prefs, const CopyFile::Request& request, const std::string& work,
                     bool& sameBytes) override {
    const std::string name = PathUtils::GetLastPathComponent(request.sourcePath);
    const bool second = !secondFolder.empty() && request.destinationFolder.rfind(secondFolder, 0) == 0;
    {
      std::unique_lock<std::mutex> lock(mutex);
      sources.push_back(name);
      destinations.push_back(request.destinationFolder);
      ++writing;
      mostAtOnce = std::max(mostAtOnce, writing);
      if (!second) {
        firstBegun.push_back(name);
        changed.notify_all();
      } else if (waitForNext) {
        // A photo's second copy waits for the next photo's first, at most two
        // seconds: copies made one after the other wait in vain.
        const std::string stem = fs::path(name).stem().string();
        const size_t at = std::find(firstBegun.begin(), firstBegun.end(), name) - firstBegun.begin();
        auto nextBegun = [&] {
          for (size_t i = at + 1; i < firstBegun.size(); ++i)
            if (fs::path(firstBegun[i]).stem().string() != stem) return true;
          return false;
        };
        const bool last = static_cast<int>(firstBegun.size()) == firstCopies && !nextBegun();
        if (!last && changed.wait_for(lock, std::chrono::seconds(2), nextBegun)) {
          if (fs::path(name).extension() == ".JPG") ++overlapped;
        } else if (!last) {
          waitForNext = false;
        }
      }
    }
    struct Done {
      CountingCopies* self;
      ~Done() {
        std::lock_guard<std::mutex> lock(self->mutex);
        --self->writing;
      }
    } done{this};
    std::lock_guard<std::mutex> lock(mutex);
    if (static_cast<int>(sources.size()) == pullAt) fs::rename(pullCard, pullCard + ".pulled");
    if (static_cast<int>(sources.size()) == failAt ||
        (!failFolder.empty() && request.destinationFolder.rfind(failFolder, 0) == 0 &&
         (failName.empty() || failName == name))) {
      sktest::WriteFile(work, sktest::ReadFile(request.sourcePath).substr(0, 100));
      return false;
    }
    if (!IngestCopyServices::WriteWorkCopy(prefs, request, work, sameBytes)) return false;
    if (cutCopies) fs::resize_file(work, fs::file_size(work) / 2);
    return true;
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool cutCopies = false;  // each copy loses its second half once written
  std::vector<std::string> sources, destinations;
  int failAt = 0;
  std::string failFolder, failName;  // every copy into the folder fails, or the named one's
  int pullAt = 0;
  std::string pullCard;
  std::string secondFolder;  // the second destination, whose copies are watched
  bool waitForNext = false;
  int firstCopies = 0;  // into the first destination in all
  int overlapped = 0, writing = 0, mostAtOnce = 0;
  std::vector<std::string> firstBegun;  // the copies into the first destination begun
};

class RecordingUI : public IngestTasksUI {
 public:
  bool IsVisible() override { return visible; }
  void Show() override { visible = true; }
  void Hide() override { visible = false; }
  void AddRow(const IngestTaskRow& row) override { rows[row.id] = row; }
  void SetRow(const IngestTaskRow& row) override { rows[row.id] = row; }
  void RemoveRow(uint32_t id) override { rows.erase(id); }
  void SelectRow(uint32_t id) override { selected = id; }
  uint32_t SelectedId() override { return selected; }
  std::string MessagesText() override { return pane; }
  void SetMessagesText(const std::string& text) override { pane = text; }
  bool AskOKCancel(const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
  bool AskStop(const std::string&) override { return false; }
  void InfoAlert(const std::string&) override {}
  void Beep() override {}
  bool visible = false, answer = false;
  uint32_t selected = 0;
  std::map<uint32_t, IngestTaskRow> rows;
  std::string pane;
  std::vector<std::string> questions;
};

// The file layer's sync hook: counted, or failing as a disk that cannot keep the data would.
std::atomic<int> gSyncs{0};
int CountingSync(int fd) {
  ++gSyncs;
  return ::fsync(fd);
}
int FailingSync(int) {
  errno = EIO;
  return -1;
}

std::set<std::string> Files(const std::string& root) {
  std::set<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).string());
  return out;
}

class IngestCopyThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKLibUtils::SetDiskCachePath(sktest::MakeTempDir("cache") + "/");
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    SetLoadIPTCForImageFunction(&sktest::LoadIPTCOfFile);
    CSequence::SetGlobalSequenceString("001");
    SKCache::GetCache();
    CIngestDialog::Initialize();
    CCachedImageSetServices(&copies);
    CIngestTasksDialog::SetUI(&ui);
    GetApplicationSettings().autoHideIngestTasksDialog = 0;
    primary = sktest::MakeTempDir("primary");
    secondary = sktest::MakeTempDir("secondary");
  }
  void TearDown() override {
    IngestCopyThread::WaitForAllThreads();
    FILESetSyncFunctionForTesting(nullptr);
    CIngestTasksDialog::SetUI(nullptr);
    CIngestTasksDialog::DestroyTasksDialog();
    CIngestDialog::Terminate();
    SKCache::ShutdownCache();
    SKLibUtils::SetDiskCachePath("");
  }

  std::string MakeCard(int count) {
    const std::string card = sktest::MakeTempDir("card");
    const sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "make-card", card, std::to_string(count)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    volumes.roots[card + "/"] = true;
    return card;
  }

  IngestSettings Settings(const std::vector<std::string>& sources) {
    IngestSettings s;
    s.sourcePaths = sources;
    s.primaryDestPath = primary;
    s.secondaryDestPath = secondary;
    s.openContactSheetsMode = 2;
    return s;
  }

  uint32_t Run(const IngestSettings& settings) {
    copies.sources.clear();
    copies.destinations.clear();
    KIVPrefs prefs;
    auto setup = std::make_shared<StandaloneIngestSpec>(settings, nullptr, prefs);
    const uint32_t id = CIngestTasksDialog::StartIngestTask(new IngestCopyThread(setup, &volumes), setup, prefs);
    while (!CIngestTasksDialog::IsTaskDone(id)) {
      CIngestTasksDialog::TimerStep();
      SleepMilliseconds(5);
    }
    IngestCopyThread::WaitForAllThreads();
    return id;
  }

  FakeVolumes volumes;
  CountingCopies copies;
  RecordingUI ui;
  std::string primary, secondary;
};

TEST_F(IngestCopyThreadTest, BothDestinationsGetEqualCopiesAndEachPairOneNumber) {
  const std::string card = MakeCard(40);
  IngestSettings s = Settings({card});
  s.useSecondaryDest = true;
  s.renameFiles = true;
  s.renameString = "{filename}_{seqn}";
  const uint32_t id = Run(s);
  EXPECT_EQ(CIngestTasksDialog::GetTaskStatusText(id), "Ingest complete.");
  EXPECT_EQ(CIngestTasksDialog::GetTaskPercent(id), 100);
  const std::set<std::string> files = Files(primary);
  ASSERT_EQ(files.size(), 48u);  // 40 JPEGs and 8 twins; no junk
  EXPECT_EQ(files, Files(secondary));
  std::set<std::string> numbers;
  for (const std::string& f : files) {
    EXPECT_EQ(sktest::ReadFile(primary + "/" + f), sktest::ReadFile(secondary + "/" + f)) << f;
    EXPECT_EQ(f.find("Trash"), std::string::npos);
    EXPECT_NE(fs::path(f).filename().string()[0], '.') << f;
    const std::string base = fs::path(f).stem().string();
    numbers.insert(base.substr(base.size() - 3));
    if (fs::path(f).extension() == ".CR2") {
      EXPECT_TRUE(files.count(fs::path(f).replace_extension(".JPG").string())) << f;
      EXPECT_EQ(base.substr(0, 8), "IMG_" + base.substr(4, 4));
    }
  }
  EXPECT_EQ(numbers.size(), 40u);
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "041");
  // The renamed copy carries the source's bytes.
  EXPECT_EQ(sktest::ReadFile(primary + "/DCIM/100CAMRA/IMG_0005.JPG_005.CR2"),
            sktest::ReadFile(card + "/DCIM/100CAMRA/IMG_0005.CR2"));
}

// The descriptions the ingest reads of the card's photos (and their RAW twins) leave
// the image cache once the photo is copied, so memory does not grow with the card;
// one the cache held before (the card open in a browser) stays as it was.
TEST_F(IngestCopyThreadTest, TheCardsDescriptionsLeaveTheCacheOnceCopied) {
  const std::string card = MakeCard(20);
  const std::string folder = PathUtils::AppendPathComponent(card, "DCIM/100CAMRA/");
  CCachedImage shown("IMG_0003.JPG", folder, 0x4A504547, 0);
  SKImageInfoPtr held;
  ASSERT_TRUE(shown.GetShallowImageInfoPtr(held, true, false));
  const KIVImageInfoRec* heldRecord = held.get();
  held.reset();
  ASSERT_EQ(SKCache::GetCache()->GetImageInfoCount(), 1u);
  IngestSettings s = Settings({card});
  s.useSecondaryDest = true;
  for (const bool rename : {false, true}) {
    SCOPED_TRACE(rename ? "renamed" : "the card's names");
    s.renameFiles = rename;
    s.renameString = "{filename}_{seqn}";
    const uint32_t id = Run(s);
    EXPECT_EQ(CIngestTasksDialog::GetTaskStatusText(id), "Ingest complete.");
    EXPECT_EQ(Files(secondary).size(), rename ? 48u : 24u);  // 20 JPEGs and 4 twins, each run
    EXPECT_EQ(SKCache::GetCache()->GetImageInfoCount(), 1u);
    SKImageInfoPtr after;
    EXPECT_TRUE(shown.GetShallowImageInfoPtr(after, false, false));
    EXPECT_EQ(after.get(), heldRecord);
  }
}

TEST_F(IngestCopyThreadTest, SidecarsTravelWithTheirPhotoAndUnknownFilesKeepTheirNames) {
  const std::string card = MakeCard(5);
  sktest::WriteFile(card + "/DCIM/100CAMRA/IMG_0005.xmp", "sidecar");
  sktest::WriteFile(card + "/DCIM/100CAMRA/NOTES.TXT", "notes");
  IngestSettings s = Settings({card});
  s.renameFiles = true;
  s.renameString = "X_{seqn}";
  Run(s);
  const std::set<std::string> want = {"DCIM/100CAMRA/X_001.JPG", "DCIM/100CAMRA/X_002.JPG", "DCIM/100CAMRA/X_003.JPG",
                                      "DCIM/100CAMRA/X_004.JPG", "DCIM/100CAMRA/X_005.JPG", "DCIM/100CAMRA/X_005.CR2",
                                      "DCIM/100CAMRA/X_005.xmp", "DCIM/100CAMRA/NOTES.TXT"};
  EXPECT_EQ(Files(primary), want);
  EXPECT_EQ(sktest::ReadFile(primary + "/DCIM/100CAMRA/X_005.xmp"), "sidecar");
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "006");  // five numbers: the notes take none
}

TEST_F(IngestCopyThreadTest, LockedFilesComeFirstOnlyWithoutNumbering) {
  const std::string card = MakeCard(6);
  Run(Settings({card}));
  ASSERT_GE(copies.sources.size(), 3u);
  EXPECT_EQ(copies.sources[0], "IMG_0002.JPG");
  EXPECT_EQ(copies.sources[1], "IMG_0003.JPG");
  EXPECT_EQ(copies.sources[2], "IMG_0001.JPG");

  IngestSettings numbered = Settings({card});
  numbered.renameFiles = true;
  numbered.renameString = "{seqn}";
  primary = sktest::MakeTempDir("numbered");
  numbered.primaryDestPath = primary;
  Run(numbered);
  ASSERT_GE(copies.sources.size(), 2u);
  EXPECT_EQ(copies.sources[0], "IMG_0001.JPG");
  EXPECT_EQ(copies.sources[1], "IMG_0002.JPG");
}

TEST_F(IngestCopyThreadTest, SingleFoldersAreSkippedAndEachSourceAdvancesTheSuffix) {
  const std::string first = MakeCard(2), second = MakeCard(2);
  IngestSettings s = Settings({first, second});
  s.skipSingleSourceFolders = true;
  s.useFolderName = true;
  s.folderNameString = "{iseq}";
  s.suffixString = "009";
  Run(s);
  const std::set<std::string> want = {"009/IMG_0001.JPG", "009/IMG_0002.JPG", "010/IMG_0001.JPG",
                                      "010/IMG_0002.JPG"};
  EXPECT_EQ(Files(primary), want);
}

TEST_F(IngestCopyThreadTest, NotEnoughSpaceAsksOnceForBothDestinationsOfOneVolume) {
  const std::string card = MakeCard(3);
  const std::string volume = sktest::MakeTempDir("volume") + "/";
  volumes.roots[volume] = false;
  volumes.freeSpace = 1000;
  IngestSettings s = Settings({card});
  s.primaryDestPath = volume + "a/not/made/yet";
  s.secondaryDestPath = volume + "b";
  s.useSecondaryDest = true;
  const uint32_t id = Run(s);
  ASSERT_EQ(ui.questions.size(), 1u);
  // Three files of under 32 KiB: one block each, for two destinations.
  EXPECT_EQ(ui.questions[0], "There is not enough space on volume \"" + volume +
                                 "\" to copy the requested files. 192.0 KB is needed, and 1000 is available. "
                                 "Proceed anyway?");
  EXPECT_TRUE(copies.sources.empty());
  EXPECT_EQ(CIngestTasksDialog::GetTaskStatusText(id), "Ingest was cancelled");
  EXPECT_FALSE(fs::exists(volume + "a"));
}

TEST_F(IngestCopyThreadTest, ASecondIncrementalRunCopiesNothing) {
  const std::string card = MakeCard(10);
  IngestSettings s = Settings({card});
  s.incrementalIngest = true;
  Run(s);
  EXPECT_EQ(copies.sources.size(), 12u);
  const uint32_t id = Run(s);
  EXPECT_TRUE(copies.sources.empty());
  EXPECT_EQ(CIngestTasksDialog::GetTaskPercent(id), 100);
  EXPECT_EQ(CIngestTasksDialog::GetTaskStatusText(id), "Ingest complete.");
}

TEST_F(IngestCopyThreadTest, AFailedCopyLeavesNoFileNoRecordAndNoErase) {
  const std::string card = MakeCard(40);
  const std::set<std::string> cardFiles = Files(card);
  IngestSettings s = Settings({card});
  s.incrementalIngest = true;
  s.eraseWhenDone = true;
  s.unmountWhenDone = true;
  copies.failAt = 37;
  const uint32_t id = Run(s);
  const std::string failed = copies.sources[36];
  const std::string messages = CIngestTasksDialog::GetTaskMessages(id);
  EXPECT_NE(messages.find("Error copying: " + card + "/DCIM/100CAMRA/" + failed + " to: " + primary +
                          "/DCIM/100CAMRA/" + failed),
            std::string::npos)
      << messages;
  EXPECT_NE(messages.find("Warning: Not erasing volume \"" + card + "/\", because there were errors."),
            std::string::npos);
  EXPECT_NE(messages.find("but not unmounting because there were errors"), std::string::npos);
  EXPECT_TRUE(volumes.ejected.empty());
  std::set<std::string> after = Files(card);
  after.erase(".skingest.dat");
  EXPECT_EQ(after, cardFiles);
  const size_t copied = Files(primary).size();
  EXPECT_EQ(CIngestTasksDialog::GetTaskStatusText(id), "Ingest ended: " + std::to_string(copied) + " of 48 files copied, " +
                                                          std::to_string(48 - copied) + " not copied (1 error)");
  for (const std::string& f : Files(primary)) {
    EXPECT_FALSE(IngestCopyServices::IsWorkFileName(fs::path(f).filename().string())) << f;
    EXPECT_EQ(sktest::ReadFile(primary + "/" + f), sktest::ReadFile(card + "/" + f)) << f;
  }
  EXPECT_FALSE(fs::exists(primary + "/DCIM/100CAMRA/" + failed));

  copies.failAt = 0;
  s.eraseWhenDone = false;
  Run(s);
  ASSERT_EQ(copies.sources.size(), 1u);  // only the file that failed
  EXPECT_EQ(copies.sources[0], failed);
  EXPECT_EQ(Files(primary).size(), 48u);
}

// A camera JPEG that gets a colour profile on the way is copied, with or without
// the contents check of an ingest that erases the card; one cut short is not.
TEST_F(IngestCopyThreadTest, ACopyThatGetsAProfileIsCheckedByReadingItBack) {
  const std::string from = sktest::TestDataPath("jpeg/exif/Panasonic_DMC-LX7.jpg");
  SK_SKIP_WITHOUT_TESTDATA(from);
  struct Case {
    bool compare, cut, copied;
  } cases[] = {{false, false, true}, {true, false, true}, {true, true, false}};
  for (const Case& c : cases) {
    const std::string card = sktest::MakeTempDir("card"), out = sktest::MakeTempDir("out");
    const std::string source = card + "/P1.JPG";
    fs::copy_file(from, source);
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    KIVPrefs prefs;
    prefs.embedICCProfilesDuringCopy = true;
    KIVImageInfoRec* rec = nullptr;
    ASSERT_EQ(KIVGetDescription(&prefs, source.c_str(), kKIVJPEGType, &rec), 0);
    ASSERT_EQ(KIVGetImageInfo(&prefs, rec, 1), 0);
    copies.cutCopies = c.cut;
    IngestCopyServices::Scope scope(nullptr, c.compare);
    CopyFile::Request request;
    request.sourcePath = source;
    request.destinationFolder = out;
    request.info = rec;
    std::string name;
    EXPECT_EQ(CopyFile::FileCopyEx(&prefs, request, name), c.copied) << c.compare << c.cut;
    copies.cutCopies = false;
    KIVCloseImage(&rec);
    if (!c.copied) {
      EXPECT_TRUE(Files(out).empty()) << c.compare << c.cut;
      continue;
    }
    const std::string copy = out + "/P1.JPG";
    ASSERT_TRUE(fs::exists(copy)) << c.compare;
    EXPECT_NE(sktest::ExiftoolOutput({"-ICC_Profile:all", copy}).find("Profile Description"), std::string::npos)
        << c.compare;
    EXPECT_EQ(sktest::Run({"djpeg", "-outfile", "/dev/null", copy}).exitCode, 0) << c.compare;
  }
}

// A card pulled in the middle fails every later file with one error, also where
// both destinations were being written when it went: the task's words still say how
// many files reached every destination and how many did not.
TEST_F(IngestCopyThreadTest, APulledCardSaysHowManyFilesWereCopiedAndHowManyWereNot) {
  for (const bool both : {false, true}) {
    SCOPED_TRACE(both ? "two destinations" : "one destination");
    const std::string card = MakeCard(40);
    copies.pullCard = card;
    copies.pullAt = 10;
    IngestSettings s = Settings({card});
    s.useSecondaryDest = both;
    const uint32_t id = Run(s);
    const std::string messages = CIngestTasksDialog::GetTaskMessages(id);
    EXPECT_NE(messages.find("(the source volume is gone)"), std::string::npos) << messages;
    EXPECT_EQ(CIngestTasksDialog::GetTaskErrorCount(id), 1) << messages;
    std::set<std::string> everywhere = Files(primary);
    if (both)
      for (auto it = everywhere.begin(); it != everywhere.end();)
        it = fs::exists(secondary + "/" + *it) ? std::next(it) : everywhere.erase(it);
    const size_t copied = everywhere.size();
    EXPECT_GT(copied, 0u);
    EXPECT_LT(copied, 48u);
    EXPECT_EQ(CIngestTasksDialog::GetTaskStatusText(id), "Ingest ended: " + std::to_string(copied) +
                                                            " of 48 files copied, " + std::to_string(48 - copied) +
                                                            " not copied (1 error)");
    IngestTaskRow row;
    ASSERT_TRUE(CIngestTasksDialog::GetTaskRow(id, row));
    EXPECT_EQ(row.status, 2);
    fs::remove_all(primary);
    fs::remove_all(secondary);
  }
}

TEST_F(IngestCopyThreadTest, OnlyACompletelyCopiedCardIsErased) {
  // Every file filtered out: nothing was copied, so nothing may go.
  const std::string filtered = MakeCard(3);
  IngestSettings s = Settings({filtered});
  s.eraseWhenDone = true;
  s.rawFilter = 1;
  s.lockedFilter = 2;
  Run(s);
  EXPECT_FALSE(Files(filtered).empty());
  // A failed secondary copy keeps the card and writes no record.
  const std::string backup = MakeCard(3);
  s = Settings({backup});
  s.eraseWhenDone = true;
  s.incrementalIngest = true;
  s.useSecondaryDest = true;
  copies.failFolder = secondary;
  uint32_t id = Run(s);
  EXPECT_NE(CIngestTasksDialog::GetTaskMessages(id).find("Not erasing volume"), std::string::npos);
  EXPECT_FALSE(Files(backup).empty());
  copies.failFolder.clear();
  Run(s);
  // No record, so the photos are not skipped; the primary's copies of the failed
  // run are the card's files and stay, only the secondary gets the photos.
  EXPECT_EQ(copies.sources.size(), 3u);
  for (const std::string& to : copies.destinations) EXPECT_EQ(to.rfind(secondary, 0), 0u) << to;
  EXPECT_EQ(Files(secondary).size(), 3u);
  // A clean copy of a removable card erases all but ".fseventsd".
  const std::string clean = MakeCard(3);
  fs::create_directory(clean + "/.fseventsd");
  s = Settings({clean});
  s.eraseWhenDone = true;
  id = Run(s);
  EXPECT_NE(CIngestTasksDialog::GetTaskMessages(id).find("Volume \"" + clean + "/\" was erased successfully."),
            std::string::npos)
      << CIngestTasksDialog::GetTaskMessages(id);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(clean)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{".fseventsd"});
  EXPECT_EQ(Files(primary).size(), 3u + 3u);
}

// A file that is not a photo goes through the photos' durable copy: its data is on
// disk before it takes its name, and a copy that could not be synced gets no name.
TEST_F(IngestCopyThreadTest, FilesThatAreNotPhotosAreOnDiskBeforeTheyTakeTheirNames) {
  const std::string card = sktest::MakeTempDir("card");
  fs::create_directories(card + "/DCIM/100CAMRA");
  sktest::WriteFile(card + "/DCIM/100CAMRA/NOTES.TXT", "notes");
  sktest::WriteFile(card + "/DCIM/100CAMRA/GPS.LOG", "log");
  volumes.roots[card + "/"] = true;

  FILESetSyncFunctionForTesting(&FailingSync);
  uint32_t id = Run(Settings({card}));
  FILESetSyncFunctionForTesting(nullptr);
  const std::string messages = CIngestTasksDialog::GetTaskMessages(id);
  for (const char* name : {"NOTES.TXT", "GPS.LOG"})
    EXPECT_NE(messages.find("Error copying: " + card + "/DCIM/100CAMRA/" + name + " to: " + primary +
                            "/DCIM/100CAMRA/" + name),
              std::string::npos)
        << messages;
  EXPECT_TRUE(Files(primary).empty());  // neither a final name nor a work file

  gSyncs = 0;
  FILESetSyncFunctionForTesting(&CountingSync);
  id = Run(Settings({card}));
  FILESetSyncFunctionForTesting(nullptr);
  EXPECT_EQ(CIngestTasksDialog::GetTaskStatusText(id), "Ingest complete.");
  EXPECT_EQ(Files(primary), (std::set<std::string>{"DCIM/100CAMRA/GPS.LOG", "DCIM/100CAMRA/NOTES.TXT"}));
  EXPECT_EQ(sktest::ReadFile(primary + "/DCIM/100CAMRA/NOTES.TXT"), "notes");
  EXPECT_GE(gSyncs.load(), 2);
}

// The copy of a photo into the second destination is written while the next photo
// is copied into the first (each pair at the same time); destinations inside one
// another, which may share folders, are copied one after the other. Either way
// both hold every file whole.
TEST_F(IngestCopyThreadTest, TheSecondDestinationIsWrittenWhileTheFirstTakesTheNextPhoto) {
  const struct {
    const char* name;
    bool inside;  // the second destination inside the first
    bool atOnce;
  } cases[] = {{"apart", false, true}, {"inside", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string card = MakeCard(12);
    IngestSettings s = Settings({card});
    s.useSecondaryDest = true;
    if (c.inside) s.secondaryDestPath = primary + "/backup";
    copies.secondFolder = s.secondaryDestPath;
    copies.waitForNext = c.atOnce;
    copies.overlapped = copies.mostAtOnce = 0;
    copies.firstBegun.clear();
    copies.firstCopies = 14;  // 12 JPEGs and 2 twins
    const uint32_t id = Run(s);
    EXPECT_EQ(CIngestTasksDialog::GetTaskStatusText(id), "Ingest complete.");
    std::set<std::string> first = Files(primary), second = Files(s.secondaryDestPath);
    if (c.inside)
      for (auto it = first.begin(); it != first.end();) it = it->rfind("backup/", 0) == 0 ? first.erase(it) : ++it;
    EXPECT_EQ(first.size(), 14u);  // 12 JPEGs and 2 twins
    EXPECT_EQ(first, second);
    for (const std::string& f : first) {
      EXPECT_EQ(sktest::ReadFile(primary + "/" + f), sktest::ReadFile(card + "/" + f)) << f;
      EXPECT_EQ(sktest::ReadFile(s.secondaryDestPath + "/" + f), sktest::ReadFile(card + "/" + f)) << f;
    }
    if (c.atOnce) {
      // Every photo but the last: its second copy saw the next one's first begin.
      EXPECT_EQ(copies.overlapped, 11);
      EXPECT_EQ(copies.mostAtOnce, 2);
    } else {
      EXPECT_EQ(copies.mostAtOnce, 1);
    }
    fs::remove_all(primary);
    fs::remove_all(s.secondaryDestPath);
  }
  copies.secondFolder.clear();
  copies.waitForNext = false;
}

// A copy into the second destination that fails while the next photo is copied into
// the first: the photo is not counted, recorded or erased, its error names the
// second destination, and the next incremental run copies that file alone.
TEST_F(IngestCopyThreadTest, AFailedSecondCopyKeepsItsPhotoForTheNextRun) {
  const std::string card = MakeCard(20);
  const std::set<std::string> cardFiles = Files(card);
  IngestSettings s = Settings({card});
  s.useSecondaryDest = true;
  s.incrementalIngest = true;
  s.eraseWhenDone = true;
  copies.failFolder = secondary;
  copies.failName = "IMG_0007.JPG";
  const uint32_t id = Run(s);
  const std::string messages = CIngestTasksDialog::GetTaskMessages(id);
  EXPECT_NE(messages.find("Error copying: " + card + "/DCIM/100CAMRA/IMG_0007.JPG to: " + secondary +
                          "/DCIM/100CAMRA/IMG_0007.JPG"),
            std::string::npos)
      << messages;
  EXPECT_EQ(CIngestTasksDialog::GetTaskErrorCount(id), 1) << messages;
  EXPECT_NE(messages.find("Warning: Not erasing volume \"" + card + "/\", because there were errors."),
            std::string::npos)
      << messages;
  std::set<std::string> after = Files(card);
  after.erase(".skingest.dat");
  EXPECT_EQ(after, cardFiles);
  EXPECT_EQ(CIngestTasksDialog::GetTaskStatusText(id), "Ingest ended: 23 of 24 files copied, 1 not copied (1 error)");
  EXPECT_EQ(Files(primary).size(), 24u);
  std::set<std::string> missing = Files(primary);
  for (const std::string& f : Files(secondary)) missing.erase(f);
  EXPECT_EQ(missing, std::set<std::string>{"DCIM/100CAMRA/IMG_0007.JPG"});

  copies.failFolder.clear();
  copies.failName.clear();
  s.eraseWhenDone = false;
  const uint32_t again = Run(s);
  EXPECT_EQ(CIngestTasksDialog::GetTaskStatusText(again), "Ingest complete.");
  // The first destination's copy is known by its bytes: only the second is made.
  EXPECT_EQ(copies.sources, std::vector<std::string>{"IMG_0007.JPG"});
  EXPECT_EQ(Files(primary), Files(secondary));
  for (const std::string& f : Files(secondary))
    EXPECT_EQ(sktest::ReadFile(secondary + "/" + f), sktest::ReadFile(card + "/" + f)) << f;
}

}  // namespace
