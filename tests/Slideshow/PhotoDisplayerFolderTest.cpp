// The photo displayer's folder watch and its resume file in a scratch folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "KIV/KIV.h"
#include "KIV/KIVMacBitmap.h"
#include "Slideshow/PhotoDisplayerFolder.h"
#include "TestSupport.h"

namespace {

// Sets access and modification time to a whole second, with no nanoseconds, so the times compare
// exactly with the seconds in the resume file. The ASSERT leaves this helper alone; the calling
// test goes on.
void SetModTime(const std::string& path, int64_t seconds) {
  struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A small real JPEG with the given modification time.
std::string MakePhoto(const std::string& folder, const std::string& name, int64_t modTime) {
  KIVMacBitmap b;
  b.Create(16, 16, 32, 0);
  const std::string path = folder + "/" + name;
  // EXPECT is used because gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  EXPECT_EQ(b.SaveJPEG(path.c_str(), 80, 0, false, false, false), 0);
  SetModTime(path, modTime);
  return path;
}

// Runs a real source on a real scratch folder, but with a clock and a loader that belong to the
// fixture. Tests move time by changing now, and read from loaded which photos were fetched and in
// what order.
class PhotoDisplayerFolderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(KIVInit(), 0); }
  void SetUp() override {
    folder = sktest::MakeTempDir("displayer");
    source = std::make_unique<PhotoDisplayerSource>(
        [this] { return now; },
        [this](WatchedFile& file, const std::string&, int, int, int, int* longSide) -> KIVBitmapBasePtr {
          // Notes the file name and answers with a blank 8 by 6 bitmap, so the tests check which
          // file was chosen without decoding it.
          loaded.push_back(file.fileName);
          auto b = std::make_shared<KIVMacBitmap>();
          b->Create(8, 6, 32, 0);
          *longSide = 8;
          return b;
        });
  }
  // Keeps the source's own order, so a comparison with an expected list checks the sorting too.
  // QueuedNames does the same for the waiting photos and drops their time keys.
  std::vector<std::string> ShownNames() {
    std::vector<std::string> names;
    for (const WatchedFile& f : source->shownFiles()) names.push_back(f.fileName);
    return names;
  }
  std::vector<std::string> QueuedNames() {
    std::vector<std::string> names;
    for (const auto& [time, f] : source->newFiles()) names.push_back(f.fileName);
    return names;
  }

  std::string folder;
  double now = 100;
  std::vector<std::string> loaded;
  std::unique_ptr<PhotoDisplayerSource> source;
};

// Zero stands for "no usable number". In "  \n1234xyz" the white space is skipped and reading
// stops at the x, giving 1234. The lowest 64-bit value still fits, while 9223372036854775808, one
// above the highest, gives 0 and is not clamped.
TEST(ResumeText, ParsesTheLeadingNumberOnly) {
  struct Case {
    const char* text;
    int64_t value;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"  \n1234xyz", 1234},
      {"1765000000\n", 1765000000},
      {"4102444800\n", 4102444800LL},  // after 2038
      {"-12\n", -12},
      {"99999999999999999999", 0},  // beyond 64 bits
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseResumeText(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(PhotoDisplayerFolderTest, ResumeSplitsShownFromNewOldestFirst) {
  // The files are made in the order c, a, b, d, so a list in order of creation would fail the
  // checks below.
  MakePhoto(folder, "c.jpg", 3000);
  MakePhoto(folder, "a.jpg", 1000);
  MakePhoto(folder, "b.jpg", 2000);
  MakePhoto(folder, "d.jpg", 4000);
  // Holds real JPEG bytes, so its content gives no ground for leaving it out; the leading dot must
  // do it.
  sktest::WriteFile(folder + "/.hidden.jpg", sktest::ReadFile(folder + "/a.jpg"));
  sktest::WriteFile(folder + "/notes.txt", "not a photo");
  mkdir((folder + "/sub").c_str(), 0755);
  // b.jpg has exactly this time and must count as shown: the limit is inclusive.
  ASSERT_TRUE(WriteResumeFile(folder, 2000));
  source->PrepareFolder(folder);
  EXPECT_EQ(ShownNames(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_EQ(QueuedNames(), (std::vector<std::string>{"c.jpg", "d.jpg"}));
  // The start index equals the number of shown photos, here 2. The count is 3 although two photos
  // wait: the queue adds a single place past the shown list.
  EXPECT_EQ(source->start_index(), 2);
  EXPECT_EQ(source->count(), 3);

  // The show asks past the shown list: the oldest new photo comes and is recorded.
  int reported = -1;
  PhotoDisplayerSource::Settings settings;
  // Index 2 is the first one past the shown photos 0 and 1, so the load takes the head of the
  // queue.
  ASSERT_TRUE(source->load(2, 640, 480, 0, &reported, settings));
  EXPECT_EQ(loaded.back(), "c.jpg");
  EXPECT_EQ(reported, 2);
  // The file now holds the modification time of c.jpg, so a later start would count that photo as
  // shown.
  EXPECT_EQ(sktest::ReadFile(folder + "/.skdisp.dat"), "3000\n");
}

TEST_F(PhotoDisplayerFolderTest, CompletenessWaitsForTheEndMarkerOrThreeQuietSeconds) {
  const std::string whole = MakePhoto(folder, "a.jpg", 1000);
  std::string bytes = sktest::ReadFile(whole);
  // Cutting two bytes removes just the end marker FF D9, the sign of a finished JPEG.
  sktest::WriteFile(folder + "/b.jpg", bytes.substr(0, bytes.size() - 2));  // still being copied
  SetModTime(folder + "/b.jpg", 500);  // older: at the front of the queue
  source->PrepareFolder(folder);
  ASSERT_EQ(QueuedNames(), (std::vector<std::string>{"b.jpg", "a.jpg"}));
  // This check sees the short file at time 100, where its quiet time begins.
  EXPECT_FALSE(source->HasReadyNewFile());  // holds back the complete a.jpg too
  PhotoDisplayerSource::Settings settings;
  int reported = -1;
  EXPECT_FALSE(source->load(0, 640, 480, 0, &reported, settings));
  now += 2.5;
  // Still one byte short of the full marker, so the changed size is what matters here. The wait
  // restarts at 102.5: at 105.4 only 2.9 seconds have passed, at 105.6 it is 3.1 and the file
  // counts as ready. Without the restart, the check at 105.4 would already succeed.
  sktest::WriteFile(folder + "/b.jpg", bytes.substr(0, bytes.size() - 1));  // grew: the wait starts again
  // Writing the file gave it the current time; without this step it would no longer be older than
  // a.jpg.
  SetModTime(folder + "/b.jpg", 500);
  EXPECT_FALSE(source->HasReadyNewFile());
  now += 2.9;
  EXPECT_FALSE(source->HasReadyNewFile());
  now += 0.2;
  EXPECT_TRUE(source->HasReadyNewFile());
  sktest::WriteFile(folder + "/b.jpg", bytes);
  EXPECT_TRUE(source->HasReadyNewFile());  // FF D9 at the end: ready at once
}

TEST_F(PhotoDisplayerFolderTest, PlantedSymlinkIsNeitherReadNorFollowed) {
  const std::string target = sktest::MakeTempDir("elsewhere") + "/victim";
  sktest::WriteFile(target, "4000000000\n");
  ASSERT_EQ(symlink(target.c_str(), (folder + "/.skdisp.dat").c_str()), 0);
  // Zero, not the 4000000000 in the target, shows that the link was not followed.
  EXPECT_EQ(ReadResumeFile(folder), 0);
  EXPECT_FALSE(WriteResumeFile(folder, 1234));
  EXPECT_EQ(sktest::ReadFile(target), "4000000000\n");
  struct stat st;
  // lstat looks at the link itself. stat would follow it and report the target as a regular file.
  ASSERT_EQ(lstat((folder + "/.skdisp.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  DeleteResumeFile(folder);  // removes the link, not its target
  EXPECT_EQ(sktest::ReadFile(target), "4000000000\n");
}

TEST_F(PhotoDisplayerFolderTest, ResumeFileIsReplacedWholeAndNoWorkFileStays) {
  ASSERT_TRUE(WriteResumeFile(folder, 1765000000));
  // The second text is shorter, 3 bytes after 11, so digits left over from the first would show.
  ASSERT_TRUE(WriteResumeFile(folder, 42));
  EXPECT_EQ(sktest::ReadFile(folder + "/.skdisp.dat"), "42\n");
  EXPECT_EQ(ReadResumeFile(folder), 42);
  std::vector<std::string> names;
  // The iterator also returns dot names, so a hidden work file would appear in the list.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{".skdisp.dat"});
}

TEST_F(PhotoDisplayerFolderTest, VanishedFolderStopsTheSource) {
  // The subfolder was never made, which looks to the source like a folder that has gone.
  source->PrepareFolder(folder + "/gone");
  EXPECT_FALSE(source->folderExists());
  int reported = -1;
  EXPECT_FALSE(source->load(0, 640, 480, 0, &reported, PhotoDisplayerSource::Settings()));
}

// A list of one element draws no random number, while four elements draw four, the last of which
// cannot move anything. The exact number of draws matters to a caller whose generator must stay in
// step.
TEST(Shuffles, ForwardFisherYatesCallsRandOncePerElement) {
  int calls = 0;
  auto counting = [&calls] { return static_cast<unsigned>(calls++ * 7 + 3); };
  std::vector<int32_t> one = {5};
  ShuffleIndexes(one, counting);
  EXPECT_EQ(calls, 0);
  std::vector<int32_t> values = {0, 1, 2, 3};
  ShuffleIndexes(values, counting);
  // The swaps go to places 3, 2, 3 and 3: {0,1,2,3} becomes {3,1,2,0}, then {3,2,1,0}, then
  // {3,2,0,1}, and the last step swaps an element with itself.
  EXPECT_EQ(calls, 4);
  // j = i + r mod (n - i) with r = 3, 10, 17, 24.
  EXPECT_EQ(values, (std::vector<int32_t>{3, 2, 0, 1}));
}

}  // namespace
