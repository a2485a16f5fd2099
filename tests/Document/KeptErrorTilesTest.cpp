// A sheet's cells whose files give error tiles, opened twice as two runs of the
// program would: the disk cache keeps the errors the files' bytes cause, so the
// second open shows the same words without opening the file, and whatever changes
// the file or the readers, or was not the file's fault, keeps nothing.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Cache/CThumbfileCache.h"
#include "Cache/SKCacheDiskStore.h"
#include "Cache/SKCache.h"
#include "Cache/SKDiskCacheIndex.h"
#include "Document/CSKDoc.h"
#include "Foundation/AppFolders.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/SettingsStore.h"
#include "tests/Cache/CacheTestUtil.h"
#include "tests/support/TestSupport.h"
#include "tests/support/QuietDocumentHost.h"

// Fontconfig keeps its caches until exit (error tiles draw text).
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

namespace fs = std::filesystem;

using sktest::QuietHost;

// While alive, this thread and the threads it starts are held to the files' modes
// even when the tests run as root (the capabilities that override them are set aside).
class HeldToFileModes {
 public:
  HeldToFileModes() {
    m_header.version = _LINUX_CAPABILITY_VERSION_3;
    m_header.pid = 0;
    m_saved = syscall(SYS_capget, &m_header, m_data) == 0;
    if (!m_saved) return;
    __user_cap_data_struct lowered[2];
    std::memcpy(lowered, m_data, sizeof lowered);
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &m_header, lowered);
  }
  ~HeldToFileModes() {
    if (m_saved) syscall(SYS_capset, &m_header, m_data);
  }
  HeldToFileModes(const HeldToFileModes&) = delete;
  HeldToFileModes& operator=(const HeldToFileModes&) = delete;

 private:
  __user_cap_header_struct m_header{};
  __user_cap_data_struct m_data[2]{};
  bool m_saved = false;
};

// The words an error tile shows, told by its pixels; "" for a picture.
std::string WordsOf(const KIVBitmapBasePtr& bitmap) {
  if (!bitmap || !(bitmap->flags & kKIVBitmapIsErrorTile)) return "";
  const struct {
    int status;
    const char* words;
  } tiles[] = {{kKIVOutOfMemory, "Out Of Memory"},
               {kKIVUnsupportedVariant, "Unsupported Format Variant"},
               {kKIVFileError, "Unable to Render Image"}};
  for (const auto& t : tiles) {
    std::unique_ptr<KIVMacBitmap> tile(KIVMacCreateErrorBitmap(t.status, bitmap->width));
    if (tile && tile->width == bitmap->width && tile->height == bitmap->height && tile->rowBytes == bitmap->rowBytes &&
        std::memcmp(tile->pixels, bitmap->pixels, size_t(tile->rowBytes) * tile->height) == 0)
      return t.words;
  }
  return "an error tile of no known words";
}

// How often the named file of the watched folder was opened since the watch began.
int OpensOf(int watch, const std::string& name) {
  int opens = 0;
  alignas(inotify_event) char events[8192];
  for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
    for (char* p = events; p < events + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) {
      const auto* event = reinterpret_cast<inotify_event*>(p);
      if ((event->mask & IN_OPEN) && event->len && name == event->name) ++opens;
    }
  return opens;
}

void SetAge(const std::string& path, std::chrono::seconds age) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// Writes the bytes over the file in place: the same file (inode), the same size.
void Overwrite(const std::string& path, const std::string& bytes) {
  std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

class KeptErrorTilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    CSKDocSetHost(&m_host);
    SKCache::ShutdownCache();
    SKLibUtils::SetDiskCachePath(sktest::MakeTempDir("kepterrors") + "/");
    ASSERT_FALSE(CThumbfileCache::GetThumbfileCache()->ShouldQuit());
    SKCacheSetDiskStoreFactory([this] { return std::make_unique<SKThumbfileDiskStore>(nullptr, m_readersVersion); });
  }
  void TearDown() override {
    SKCache::ShutdownCache();
    SKCacheSetInfoReadObserver({});
    SKCacheSetDiskStoreFactory({});
    CThumbfileCache::DeleteThumbfileCache();
    SKLibUtils::SetDiskCachePath("");
    CSKDocSetHost(nullptr);
  }

  // One open of the folder as a new sheet in a new cache, as a new run of the program
  // makes it: the one cell's final picture (waited for until `done` holds), and how
  // often its file was opened meanwhile.
  KIVBitmapBasePtr Open(const std::string& folder, const std::string& name,
                        const std::function<bool(const KIVBitmapBasePtr&)>& done, int* opens) {
    SKCache::ShutdownCache();
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(inotify_add_watch(watch, folder.c_str(), IN_OPEN), 0);
    KIVBitmapBasePtr bitmap;
    {
      SKCache& cache = *SKCache::GetCache();
      CSKDoc doc(SettingsStore::Current());
      EXPECT_TRUE(doc.SetDocumentPath(folder));
      const std::vector<uint32_t> cells = doc.GetDocumentIDs();
      EXPECT_EQ(cells.size(), 1u);
      if (cells.size() == 1) {
        const bool shown = cachetest::WaitFor(cache, [&] {
          bitmap = doc.ItemThumbnailBitmap(cells[0], 160, 0, &KIVPrefs::GetGlobalKIVPrefs(), 0);
          return bitmap && done(bitmap);
        });
        EXPECT_TRUE(shown) << "the cell never showed what was waited for; it shows: " << WordsOf(bitmap);
      }
    }
    // The workers are joined: what they keep is on the disk now.
    SKCache::ShutdownCache();
    *opens = OpensOf(watch, name);
    close(watch);
    return bitmap;
  }

  // The kept errors of the file as it is now: those of these readers, and any of others.
  void KeptFor(const std::string& path, int* ours, int* others) {
    *ours = *others = 0;
    SKCacheFileStamp stamp;
    ASSERT_TRUE(CThumbfileCache::ReadFileStamp(path, stamp));
    const std::string prefix = CThumbfileCache::MakeErrorFileName(path, stamp, 0, 0, false);
    const std::string root = CThumbfileCache::GetThumbfileCache()->GetCacheFolderPath();
    const fs::path folder = fs::path(root + prefix).parent_path();
    if (!fs::exists(folder)) return;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = prefix.substr(0, prefix.find('/') + 1) + folder.filename().string() + "/" +
                               entry.path().filename().string();
      uint32_t version = 0;
      if (name.compare(0, prefix.size(), prefix) != 0 || !CThumbfileCache::ParseErrorFileName(name, &version))
        continue;
      ++(version == m_readersVersion ? *ours : *others);
    }
  }

  QuietHost m_host;
  uint32_t m_readersVersion = 1;
};

TEST_F(KeptErrorTilesTest, ASecondOpenShowsAKeptErrorWithoutReadingAndAnythingChangedIsReadAgain) {
  SK_SKIP_WITHOUT_TESTDATA(sktest::TestDataPath("raw/nikon/Nikon_D70_stub.nef"));
  const std::string unable = "Unable to Render Image";
  const auto hour = std::chrono::hours(1);
  const struct Case {
    const char* what;
    const char* source;  // of the testdata
    const char* name;    // in the folder
    std::function<void(std::string&)> spoil;           // the bytes of the first open
    bool justWritten;                                  // changed a moment ago (else an hour ago)
    bool unreadable;                                   // mode 000 for the first open
    const char* label;                                 // the cells' first label
    bool faultMeanwhile;                               // reads elsewhere fail during the first open
    std::function<void(const std::string&)> between;  // done to the file before the second open
    uint32_t secondReaders;                            // the readers' version of the second open
    bool keptFirst;     // the first open keeps the error
    bool secondReads;   // the second open opens the file
    bool secondPicture; // the second open shows a picture (else the first's words)
    bool keptSecond;    // the file's error is kept after the second open
  } cases[] = {
      {"a stub raw (no picture, too short for its image)", "raw/nikon/Nikon_D70_stub.nef", "DSC_0001.NEF", nullptr,
       false, false, "", false, nullptr, 1, true, false, false, true},
      {"a truncated raw (refused by the deep read)", "raw/canon/Canon_EOS_D30.crw", "CRW_0002.CRW",
       [](std::string& b) { b.resize(64 * 1024); }, false, false, "", false, nullptr, 1, true, false, false, true},
      {"a raw mended in place: the same size, a new time", "raw/canon/Canon_EOS-1Ds_MkIII_truncated.cr2",
       "IMG_0003.CR2", [](std::string& b) { std::fill(b.begin() + 30000, b.end(), '\0'); }, false, false, "", false,
       [](const std::string& path) {
         const auto time = fs::last_write_time(path);
         Overwrite(path, sktest::ReadFile(sktest::TestDataPath("raw/canon/Canon_EOS-1Ds_MkIII_truncated.cr2")));
         fs::last_write_time(path, time + std::chrono::seconds(60));
       },
       1, true, true, true, false},
      {"a file that could not be opened, then could", "raw/nikon/Nikon_D70_stub.nef", "DSC_0004.NEF", nullptr, false,
       true, "", false, [](const std::string& path) { fs::permissions(path, fs::perms(0644)); }, 1, false, true, false, true},
      {"other readers", "raw/nikon/Nikon_D70_stub.nef", "DSC_0005.NEF", nullptr, false, false, "", false, nullptr, 2, true, true,
       false, true},
      {"labels that show what the file holds", "raw/nikon/Nikon_D70_stub.nef", "DSC_0007.NEF", nullptr, false, false,
       "{Camera Model}", false, nullptr, 1, false, true, false, false},
      {"a fault outside the file meanwhile (a reader's helper program that did not start)",
       "raw/nikon/Nikon_D70_stub.nef", "DSC_0008.NEF", nullptr, false, false, "", true, nullptr, 1, false, true, false,
       true},
      {"a file just written (it may still be being written)", "raw/nikon/Nikon_D70_stub.nef", "DSC_0006.NEF",
       nullptr, true, false, "", false, nullptr, 1, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_readersVersion = 1;
    GetContactSheetSettings().thumbnailLabels[0] = c.label;
    const std::string folder = sktest::MakeTempDir("keptphotos") + "/";
    const std::string path = folder + c.name;
    std::string bytes = sktest::ReadFile(sktest::TestDataPath(c.source));
    ASSERT_FALSE(bytes.empty());
    if (c.spoil) c.spoil(bytes);
    sktest::WriteFile(path, bytes);
    if (!c.justWritten) SetAge(path, hour);

    int opens = 0;
    KIVBitmapBasePtr first;
    {
      std::unique_ptr<HeldToFileModes> held;
      if (c.unreadable) {
        fs::permissions(path, fs::perms::none);
        held = std::make_unique<HeldToFileModes>();
        ASSERT_FALSE(std::ifstream(path).is_open()) << "the file must be unreadable for this case";
      }
      // The fault falls inside the read: a thread noting faults beside it may not run
      // at all during a read on a loaded machine.
      if (c.faultMeanwhile) SKCacheSetInfoReadObserver([](const std::string&) { VTFileNoteOutsideFault(); });
      first = Open(folder, c.name, [&](const KIVBitmapBasePtr& b) { return WordsOf(b) == unable; }, &opens);
      SKCacheSetInfoReadObserver({});
    }
    EXPECT_EQ(WordsOf(first), unable);
    int ours = 0, others = 0;
    KeptFor(path, &ours, &others);
    EXPECT_EQ(ours, c.keptFirst ? 1 : 0);

    if (c.between) c.between(path);
    m_readersVersion = c.secondReaders;
    const KIVBitmapBasePtr second = Open(
        folder, c.name,
        [&](const KIVBitmapBasePtr& b) { return c.secondPicture ? WordsOf(b).empty() : WordsOf(b) == WordsOf(first); },
        &opens);
    EXPECT_EQ(opens > 0, c.secondReads) << opens << " opens";
    if (c.secondPicture) EXPECT_EQ(WordsOf(second), "");
    else EXPECT_EQ(WordsOf(second), WordsOf(first));
    KeptFor(path, &ours, &others);
    EXPECT_EQ(ours, c.keptSecond ? 1 : 0);
    // A verdict of other readers goes when it is met.
    EXPECT_EQ(others, 0);
  }
  GetContactSheetSettings().thumbnailLabels[0].clear();
}

}  // namespace
