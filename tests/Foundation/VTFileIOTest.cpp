/*
 * Exercises buffered file access through vtfopen and its companions on real temporary files.
 * MakeFile writes bytes that depend on their offset, and ReadAt seeks, reads and returns what
 * arrived, so content and position are checked together. The open file's statistics tell whether
 * bytes came from a buffer or from disk, which the data cannot show. Small reads fill blocks of
 * 4096 bytes, longer ones go straight to the caller, and a run of long forward reads leads to a
 * large buffer. Later cases cover writes between buffered reads, failed seeks, offsets beyond 4
 * GiB, retries on opening, logged statistics and the count of faults.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Foundation/ProcessStateForTesting.h"
#include "Foundation/VTFileIO.h"
#include "TestSupport.h"

namespace {

// Bytes whose value tells their offset, so a misplaced read or write shows.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  // 7 * i alone would repeat every 256 bytes; the slow second term shifts each repeat. Offset 0
  // gives 0, while offset 256 gives 1792 + 1, which is 1 after the mask.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

struct File {
  std::string path;
  std::string bytes;
};

File MakeFile(size_t size, const std::string& name = "data.bin") {
  // A new folder is made for each file, so equal names in different cases do not collide.
  File f{sktest::MakeTempDir("vtf") + "/" + name, Pattern(size)};
  sktest::WriteFile(f.path, f.bytes);
  return f;
}

std::string ReadAt(VTFILE* file, int64_t offset, uint32_t n, bool expectOk = true) {
  std::string out(n, '\0');
  uint32_t got = 0;
  EXPECT_TRUE(vtfseek(file, offset, SEEK_SET));
  // expectOk false stands for a read that must fail; even then got tells how many bytes arrived.
  EXPECT_EQ(vtfread(file, out.data(), n, &got), expectOk);
  // Cutting the text to the bytes that arrived lets a caller compare a short read directly with
  // the tail of the file.
  out.resize(got);
  return out;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(VTFileIO, SmallReadsAreServedFromOneCacheBuffer) {
  File f = MakeFile(10000);
  VTFILE* file = vtfopen(f.path.c_str(), "rb", false, true);
  ASSERT_NE(file, nullptr);
  // Offset 5000 lies in the block from 4096 to 8191, and so do the ten bytes read after it.
  EXPECT_EQ(ReadAt(file, 5000, 10), f.bytes.substr(5000, 10));
  std::string second(10, '\0');
  // No seek in between: the read has to continue at 5010 by itself.
  ASSERT_TRUE(vtfread(file, second.data(), 10));
  EXPECT_EQ(second, f.bytes.substr(5010, 10));

  // The first read looks twice (before and after the fill), the second once.
  const VTFileStatistics& s = file->statistics();
  EXPECT_EQ(s.numReads, 3u);
  EXPECT_EQ(s.numMisses, 1u);
  // One whole block came from disk although only 20 bytes were asked for.
  EXPECT_EQ(s.numBytesReadFromDisk, 4096u);
  EXPECT_EQ(s.numBytesCopiedFromBuffers, 20u);
  int64_t pos = -1;
  ASSERT_TRUE(vtftell(file, &pos));
  EXPECT_EQ(pos, 5020);
  vtfclose(file);
}

TEST(VTFileIO, ScatteredHeaderReadsShareOneFill) {
  // A header parse jumps back and forth inside the first block; a small file is one
  // block, past its end nothing arrives.
  struct Case {
    size_t fileSize;
    std::vector<std::pair<int64_t, uint32_t>> reads;
    uint32_t misses;
  };
  // The first row stays within bytes 0 to 4095, its last read ending exactly at the block's end.
  // The second starts at 4100 and goes back to 4096, which costs no second fill only if the fill
  // began at the block boundary and not at the offset asked for.
  const Case cases[] = {
      {10000, {{3000, 8}, {100, 4}, {2000, 12}, {4000, 96}}, 1},
      {10000, {{4100, 8}, {4096, 4}, {8000, 12}}, 1},
      {1000, {{900, 8}, {0, 16}, {500, 2}}, 1},
  };
  for (const Case& c : cases) {
    File f = MakeFile(c.fileSize);
    VTFILE* file = vtfopen(f.path.c_str(), "rb", false, true);
    ASSERT_NE(file, nullptr);
    for (const auto& [offset, n] : c.reads) EXPECT_EQ(ReadAt(file, offset, n), f.bytes.substr(offset, n));
    // Checked before the reads past the end below, so those cannot change the count.
    EXPECT_EQ(file->statistics().numMisses, c.misses) << c.fileSize;
    if (c.fileSize < 4096) {
      // 10 of the 20 bytes exist, so the read fails but hands them over. The last read shows that
      // the file is still usable after such failures.
      EXPECT_EQ(ReadAt(file, 990, 20, false), f.bytes.substr(990));
      EXPECT_EQ(ReadAt(file, 1500, 4, false), "");
      EXPECT_EQ(ReadAt(file, 10, 4), f.bytes.substr(10, 4));
    }
    vtfclose(file);
  }
}

TEST(VTFileIO, ReadStraddlingBuffersAndEndOfFile) {
  File f = MakeFile(10000);
  VTFILE* file = vtfopen(f.path.c_str(), "rb", false, true);
  ASSERT_NE(file, nullptr);
  // Fills the buffer for bytes 0 to 4095. The next read covers 4090 to 4109 and so takes 6 bytes
  // from this buffer and 14 from the following block.
  ReadAt(file, 0, 10);
  // Served partly from the buffer at 0 and partly from a new fill at 4096.
  EXPECT_EQ(ReadAt(file, 4090, 20), f.bytes.substr(4090, 20));
  EXPECT_EQ(file->statistics().numMisses, 2u);

  // Buffered read hitting the end: fails, but tells what arrived.
  EXPECT_EQ(ReadAt(file, 9990, 20, false), f.bytes.substr(9990));
  // Nothing at all past the end.
  EXPECT_EQ(ReadAt(file, 20000, 4, false), "");
  vtfclose(file);

  // A direct (longer than a buffer) read cut short by the end fails too, with the count.
  file = vtfopen(f.path.c_str(), "rb", false, true);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAt(file, 5000, 9000, false), f.bytes.substr(5000));
  // Only the 5000 bytes that exist are counted, not the 9000 asked for. The file was opened anew,
  // so the earlier reads are not in the figure.
  EXPECT_EQ(file->statistics().numBytesReadFromDisk, 5000u);
  int64_t pos = -1;
  ASSERT_TRUE(vtftell(file, &pos));
  // The position moves by what arrived and stops at the end of the file.
  EXPECT_EQ(pos, 10000);
  vtfclose(file);
}

TEST(VTFileIO, LongForwardReadsSwitchToTheLargeBufferAndBackwardSeekSwitchesBack) {
  File f = MakeFile(300000);
  VTFILE* file = vtfopen(f.path.c_str(), "rb", false, true);
  ASSERT_NE(file, nullptr);
  // Each read begins where the one before ended, which is what makes the run count as linear.
  for (int i = 0; i < 10; ++i) {
    const uint32_t before = file->statistics().numBytesReadFromDisk;
    EXPECT_EQ(ReadAt(file, 10000 * i, 10000), f.bytes.substr(10000 * i, 10000));
    // Straight to the caller: exactly the asked bytes came from disk, no buffer filled.
    EXPECT_EQ(file->statistics().numBytesReadFromDisk - before, 10000u);
    EXPECT_EQ(file->largeLinearReads(), static_cast<uint32_t>(i + 1));
    // Even the tenth long read does not switch the mode; the change shows only with the next read
    // that needs a buffer.
    EXPECT_FALSE(file->isLargeBufferMode());
  }
  // Too short to go straight to the caller, this read needs a buffer, and after ten long forward
  // reads it gets the large one.
  EXPECT_EQ(ReadAt(file, 100000, 100), f.bytes.substr(100000, 100));
  EXPECT_TRUE(file->isLargeBufferMode());
  // The large buffer holds the rest of the file: the next reads cost no disk bytes.
  const uint32_t disk = file->statistics().numBytesReadFromDisk;
  EXPECT_EQ(ReadAt(file, 150000, 5000), f.bytes.substr(150000, 5000));
  EXPECT_EQ(file->statistics().numBytesReadFromDisk, disk);

  // Going back from 155000 to 50 ends the linear run. The seek itself drops the mode and the
  // count, before anything is read.
  ASSERT_TRUE(vtfseek(file, 50, SEEK_SET));
  EXPECT_FALSE(file->isLargeBufferMode());
  EXPECT_EQ(file->largeLinearReads(), 0u);
  EXPECT_EQ(ReadAt(file, 50, 100), f.bytes.substr(50, 100));
  vtfclose(file);
}

TEST(VTFileIO, WriteAfterBufferedReadsLandsAtTheLogicalPosition) {
  File f = MakeFile(10000);
  VTFILE* file = vtfopen(f.path.c_str(), "r+b", false, true);
  ASSERT_NE(file, nullptr);
  int64_t pos = -1;
  ASSERT_TRUE(vtftell(file, &pos));
  EXPECT_EQ(pos, 0);
  ASSERT_TRUE(vtfseek(file, 1000, SEEK_SET));
  ASSERT_TRUE(vtftell(file, &pos));
  EXPECT_EQ(pos, 1000);
  std::string head(10, '\0');
  // The fill takes in the whole first block, so the system's own file position runs ahead of the
  // 1010 the caller should see.
  ASSERT_TRUE(vtfread(file, head.data(), 10));
  ASSERT_TRUE(vtftell(file, &pos));
  EXPECT_EQ(pos, 1010);  // not where the 4096-byte fill ended

  uint32_t written = 0;
  // The bytes have to go to 1010. Written where the fill left the file, they would land at 4096.
  ASSERT_TRUE(vtfwrite(file, "ABCD", 4, &written));
  EXPECT_EQ(written, 4u);
  ASSERT_TRUE(vtftell(file, &pos));
  EXPECT_EQ(pos, 1014);
  // Relative seeks count from the end of the write; the read sees the new bytes.
  ASSERT_TRUE(vtfseek(file, -6, SEEK_CUR));
  // The seek went from 1014 to 1008, so these 8 bytes are two old ones, the four just written and
  // two old ones again.
  std::string back(8, '\0');
  ASSERT_TRUE(vtfread(file, back.data(), 8));
  EXPECT_EQ(back, f.bytes.substr(1008, 2) + "ABCD" + f.bytes.substr(1014, 2));
  vtfclose(file);

  std::string expected = f.bytes;
  expected.replace(1010, 4, "ABCD");
  // Compares the whole file, so a write that also hit some other place would show.
  EXPECT_EQ(sktest::ReadFile(f.path), expected);
}

TEST(VTFileIO, ReadsSeeBytesJustWrittenInsideCachedRegions) {
  File f = MakeFile(20000);
  VTFILE* file = vtfopen(f.path.c_str(), "r+b", false, true);
  ASSERT_NE(file, nullptr);
  // The two reads leave two separate blocks cached, at 0 and at 4096. The writes below go into
  // both, so the check does not cover only the block used last.
  ReadAt(file, 0, 100);
  ReadAt(file, 8000, 100);
  ASSERT_TRUE(vtfseek(file, 8050, SEEK_SET));
  ASSERT_TRUE(vtfwrite(file, "XYZ", 3));
  ASSERT_TRUE(vtfseek(file, 40, SEEK_SET));
  ASSERT_TRUE(vtfwrite(file, "Q", 1));
  // Bytes 8048 to 8053: two old, three new, one old. A stale buffer would still give the old ones
  // in the middle.
  EXPECT_EQ(ReadAt(file, 8048, 6), f.bytes.substr(8048, 2) + "XYZ" + f.bytes.substr(8053, 1));
  EXPECT_EQ(ReadAt(file, 39, 3), f.bytes.substr(39, 1) + "Q" + f.bytes.substr(41, 1));
  vtfclose(file);
}

TEST(VTFileIO, FailedSeekLeavesThePositionSoAWriteCannotHitTheHeader) {
  File f = MakeFile(1000);
  VTFILE* file = vtfopen(f.path.c_str(), "r+b", false, true);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(vtfseek(file, 500, SEEK_SET));
  // 500 - 10000 is below zero, so the seek is refused.
  EXPECT_FALSE(vtfseek(file, -10000, SEEK_CUR));
  // 7 is none of SEEK_SET, SEEK_CUR and SEEK_END.
  EXPECT_FALSE(vtfseek(file, 5, 7));
  int64_t pos = -1;
  ASSERT_TRUE(vtftell(file, &pos));
  EXPECT_EQ(pos, 500);
  ASSERT_TRUE(vtfwrite(file, "Z", 1));
  vtfclose(file);
  std::string expected = f.bytes;
  // The byte at 500 has changed and nothing else, so neither failed seek moved the position to the
  // start.
  expected[500] = 'Z';
  EXPECT_EQ(sktest::ReadFile(f.path), expected);
}

TEST(VTFileIO, SparseFileAtFiveGiB) {
  const std::string path = sktest::MakeTempDir("sparse") + "/big.bin";
  // 5368709120 does not fit in 32 bits, so an offset cut to that width anywhere would show. The LL
  // is needed because the shift would overflow an int.
  const int64_t at = 5LL << 30;
  VTFILE* file = vtfopen(path.c_str(), "wb", false, true);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(vtfseek(file, at, SEEK_SET));
  ASSERT_TRUE(vtfwrite(file, "0123456789abcdef", 16));
  int64_t pos = -1;
  ASSERT_TRUE(vtftell(file, &pos));
  EXPECT_EQ(pos, at + 16);
  // The offset is absolute and does not count from the position. The zeros end at at + 110, which
  // becomes the file's size; the gap in front of them is never written and reads as zeros.
  ASSERT_TRUE(vtfwritezeros(file, static_cast<uint64_t>(at) + 100, 10));
  vtfclose(file);

  int64_t size = 0;
  ASSERT_TRUE(VTFileGetSize(path.c_str(), &size));
  EXPECT_EQ(size, at + 110);
  file = vtfopen(path.c_str(), "rb", false, true);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAt(file, at, 16), "0123456789abcdef");
  EXPECT_EQ(ReadAt(file, at + 100, 10), std::string(10, '\0'));
  ASSERT_TRUE(vtfseek(file, -10, SEEK_END));
  ASSERT_TRUE(vtftell(file, &pos));
  // Ten bytes back from the end at at + 110.
  EXPECT_EQ(pos, at + 100);
  vtfclose(file);
  ASSERT_TRUE(VTFileTruncate(path.c_str(), at + 4));
  ASSERT_TRUE(VTFileGetSize(path.c_str(), &size));
  EXPECT_EQ(size, at + 4);
}

TEST(VTFileIO, OpenRetriesOnlyWhenWaitingCanHelp) {
  const std::string dir = sktest::MakeTempDir("open");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(vtfopen((dir + "/missing.jpg").c_str(), "rb", false, true), nullptr);
  // The bound is below a single pause of 500 ms, so one needless retry would fail the check.
  EXPECT_LT(SecondsSince(start), 0.4);  // no pause at all

  // A regular file in place of the folder: unwritable whoever runs the test.
  sktest::WriteFile(dir + "/notafolder", "x");
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(vtfopen((dir + "/notafolder/new.jpg").c_str(), "wb", false, true), nullptr);
  // Set a little below the full second so that small timing differences do not matter.
  EXPECT_GE(SecondsSince(start), 0.95);  // two pauses of 500 ms

  start = std::chrono::steady_clock::now();
  // The same path with the last argument false: it fails at once, so that argument is what allows
  // the pauses.
  EXPECT_EQ(vtfopen((dir + "/notafolder/new.jpg").c_str(), "wb", false, false), nullptr);
  EXPECT_LT(SecondsSince(start), 0.4);
  EXPECT_EQ(vtfopen(nullptr, "rb"), nullptr);
  EXPECT_EQ(vtfopen((dir + "/notafolder").c_str(), nullptr), nullptr);
}

TEST(VTFileIO, ZerosPrintfPutsAndTruncate) {
  File f = MakeFile(100);
  VTFILE* file = vtfopen(f.path.c_str(), "r+b", false, true);
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(vtfwritezeros(file, 0, 10));  // offset 0 means "no block"
  // A length of zero is refused as well.
  EXPECT_FALSE(vtfwritezeros(file, 10, 0));
  ASSERT_TRUE(vtfwritezeros(file, 10, 5));
  // Sets the position explicitly, so the text below does not depend on where vtfwritezeros left
  // it.
  ASSERT_TRUE(vtfseek(file, 50, SEEK_SET));
  EXPECT_TRUE(vtfprintf(file, "%d-%s", 42, "x"));
  // An empty text gives false, and the expected content shows that it writes nothing.
  EXPECT_FALSE(vtfputs(file, ""));
  EXPECT_TRUE(vtfputs(file, "ok"));
  // Cuts the file at the current position: 50 plus "42-x" and "ok" makes 56, so the old bytes 56
  // to 99 go.
  EXPECT_TRUE(vtftruncate(file));
  EXPECT_TRUE(vtfflush(file));
  vtfclose(file);
  std::string expected = f.bytes.substr(0, 50) + "42-xok";
  expected.replace(10, 5, std::string(5, '\0'));
  EXPECT_EQ(sktest::ReadFile(f.path), expected);

  // A null handle is accepted everywhere here: closing does nothing, reading and writing give
  // false.
  vtfclose(nullptr);
  EXPECT_FALSE(vtfread(nullptr, expected.data(), 1));
  EXPECT_FALSE(vtfwrite(nullptr, "a", 1));
}

TEST(VTFileIO, PrintfCutsTextLongerThanItsScratchBuffer) {
  const std::string path = sktest::MakeTempDir("printf") + "/long.txt";
  VTFILE* file = vtfopen(path.c_str(), "w", false, true);
  ASSERT_NE(file, nullptr);
  const std::string text(1048576 + 100, 'a');
  // The call reports success although the text is cut.
  EXPECT_TRUE(vtfprintf(file, "%s", text.c_str()));
  vtfclose(file);
  int64_t size = 0;
  ASSERT_TRUE(VTFileGetSize(path.c_str(), &size));
  // The scratch buffer holds 1048576 bytes including the terminating null, which leaves 1048575
  // for text.
  EXPECT_EQ(size, 1048575);
}

TEST(VTFileIO, ReadCacheStatisticsAreLoggedPerFileAndForTheProcess) {
  const std::string prefs = GetPreferencesFolder();
  ASSERT_TRUE(MakeFolderPath(prefs));
  // Written before fresh is constructed, so that the switches find this file once they have been
  // reset.
  sktest::WriteFile(prefs + "SKDebug.txt", "VTFILE_READ_CACHE_MISSES_LOGGING on\nVTFILE_READ_CACHE_LOGGING on\n");
  // The switches, the totals and the main log are the process's: this case starts
  // them as a fresh run would and leaves them off for the next.
  struct ProcessState {
    ProcessState() { Reset(); }
    // The destructor also runs when an ASSERT leaves the test early. The file goes first, because
    // switches read again after the reset would otherwise come on once more.
    ~ProcessState() {
      std::filesystem::remove(GetPreferencesFolder() + "SKDebug.txt");
      Reset();
    }
    static void Reset() {
      SKResetDebugSwitchesForTesting();
      VTFileResetTotalStatisticsForTesting();
      SKLibUtils::SetDiskCachePath("");
      SKResetMainLoggerForTesting();
    }
  } fresh;
  const std::string cache = sktest::MakeTempDir("cache");
  // Has to come after fresh, whose Reset replaces the cache path; the log is then written to this
  // folder.
  SKLibUtils::SetDiskCachePath(cache);

  File f = MakeFile(10000, "stats.bin");
  VTFILE* file = vtfopen(f.path.c_str(), "rb", false, true);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->readCacheLogging);
  ReadAt(file, 5000, 10);
  std::string more(10, '\0');
  ASSERT_TRUE(vtfread(file, more.data(), 10));
  vtfclose(file);
  VTFileDumpStatistics();

  // The totals equal this one file's counts only because they were reset at the start of the case.
  const VTFileStatistics totals = VTFileGetTotalStatistics();
  EXPECT_EQ(totals.numReads, 3u);
  EXPECT_EQ(totals.numMisses, 1u);
  const std::string log = sktest::ReadFile(cache + "/SK.log");
  // The miss is logged with the offset asked for, 5000, and not with the block's start at 4096.
  EXPECT_NE(log.find("Read miss on '" + f.path + "', no buffer in range: 5000"), std::string::npos) << log;
  // One miss in three reads is 33.33 percent; the three reads come about as in the first case of
  // this file.
  EXPECT_NE(log.find("Read cache statistics for: '" + f.path + "', numReads: 3, numMisses: 1, miss pct: 33.33"),
            std::string::npos);
  EXPECT_NE(log.find("Num bytes read from disk: 4096, Num bytes copied from buffers: 20"), std::string::npos);
  EXPECT_NE(log.find("Overall read cache statistics numReads: 3, numMisses: 1"), std::string::npos);
}

// Only a read the system refuses counts as a fault outside the file: the end of a
// short file is the file's own.
TEST(VTFileIO, AReadErrorCountsAsAnOutsideFaultAndTheEndOfAFileDoesNot) {
  const File f = MakeFile(1000);
  VTFILE* file = vtfopen(f.path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // The counter belongs to the process and may already have moved, so only the difference is
  // compared.
  const uint64_t before = VTFileOutsideFaults();
  // Bytes 900 to 999 arrive out of the 400 asked for, and the read is reported as failed.
  EXPECT_EQ(ReadAt(file, 900, 400, false).size(), 100u);
  EXPECT_EQ(VTFileOutsideFaults(), before);
  vtfclose(file);

  // The process's own memory file refuses a read of an unmapped address with EIO.
  VTFILE* memory = vtfopen("/proc/self/mem", "rb");
  ASSERT_NE(memory, nullptr);
  char byte = 0;
  uint32_t got = 0;
  // Nothing was sought, so the read starts at address 0, which is normally not mapped.
  EXPECT_FALSE(vtfread(memory, &byte, 1, &got));
  EXPECT_EQ(got, 0u);
  // Exactly one more: the refused read counts once, and the short read above added nothing.
  EXPECT_EQ(VTFileOutsideFaults(), before + 1);
  vtfclose(memory);
}
