// Offsets a damaged file gives are bounded by the file before anything is sized by
// them: the commands that write a resolution end with what they did, never with a
// buffer of the size the damage claims. Each runs in a child whose address space (or,
// under the address sanitizer, whose largest allocation) is capped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/FidelitySupport.h"
#include "tests/support/TestSupport.h"

namespace {

uint32_t Get(const std::string& b, size_t at, int n, bool be) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    const uint32_t byte = uint8_t(b[at + size_t(i)]);
    v |= be ? byte << (8 * (n - 1 - i)) : byte << (8 * i);
  }
  return v;
}

// The file position of the value field of IFD0's XResolution entry in a JPEG's EXIF
// segment, and the byte order; 0 when there is none.
size_t XResolutionValueField(const std::string& jpeg, bool* be) {
  const size_t exif = jpeg.find(std::string("Exif\0\0", 6));
  if (exif == std::string::npos) return 0;
  const size_t tiff = exif + 6;
  *be = jpeg[tiff] == 'M';
  const size_t ifd = tiff + Get(jpeg, tiff + 4, 4, *be);
  const uint32_t count = Get(jpeg, ifd, 2, *be);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t e = ifd + 2 + 12 * i;
    if (Get(jpeg, e, 2, *be) == 0x011A) return e + 8;
  }
  return 0;
}

// sktool with `args`, its memory capped at a few hundred megabytes.
sktest::RunResult RunCapped(const std::vector<std::string>& args) {
  std::vector<std::string> argv;
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer reserves far more address space than it uses: the cap is on one
  // allocation, and one over it ends the program with a report.
  const char* given = std::getenv("ASAN_OPTIONS");
  argv = {"env", std::string("ASAN_OPTIONS=") + (given ? std::string(given) + ":" : "") +
                     "max_allocation_size_mb=256:allocator_may_return_null=0"};
#else
  argv = {"sh", "-c", "ulimit -v 786432 && exec \"$0\" \"$@\""};
#endif
  argv.push_back(sktest::SktoolPath());
  argv.insert(argv.end(), args.begin(), args.end());
  return sktest::Run(argv);
}

std::string Segment(unsigned char marker, const std::string& payload) {
  const size_t n = payload.size() + 2;
  return std::string{'\xFF', char(marker), char(n >> 8), char(n & 0xFF)} + payload;
}

std::string BE(uint32_t v, int n) {
  std::string out;
  for (int i = n - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
  return out;
}

// An 8x8 grey JPEG whose EXIF GPS latitude offset points past its segment, into the
// quantisation table that follows (which reads as 1 deg 1' 1"); the longitude is
// where it belongs.
std::string GPSIntoTheTables() {
  std::string tiff = "MM" + BE(42, 2) + BE(8, 4);
  tiff += BE(1, 2) + BE(0x8825, 2) + BE(4, 2) + BE(1, 4) + BE(26, 4) + BE(0, 4);  // IFD0: the GPS IFD at 26
  const uint32_t values = 26 + 2 + 4 * 12 + 4, tiffSize = values + 24;
  // The table's data: after this segment, the DQT marker, length and table number.
  const uint32_t table = tiffSize + 4 + 1;
  tiff += BE(4, 2);
  tiff += BE(1, 2) + BE(2, 2) + BE(2, 4) + std::string("N\0\0\0", 4);
  tiff += BE(2, 2) + BE(5, 2) + BE(3, 4) + BE(table, 4);
  tiff += BE(3, 2) + BE(2, 2) + BE(2, 4) + std::string("E\0\0\0", 4);
  tiff += BE(4, 2) + BE(5, 2) + BE(3, 4) + BE(values, 4);
  tiff += BE(0, 4) + BE(13, 4) + BE(1, 4) + BE(24, 4) + BE(1, 4) + BE(0, 4) + BE(1, 4);
  std::string j = "\xFF\xD8" + Segment(0xE1, std::string("Exif\0\0", 6) + tiff);
  j += Segment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));
  j += Segment(0xC0, std::string("\x08\x00\x08\x00\x08\x01\x01\x11\x00", 9));
  const std::string oneCode = std::string(1, '\x01') + std::string(16, '\0');
  j += Segment(0xC4, std::string(1, '\x00') + oneCode) + Segment(0xC4, std::string(1, '\x10') + oneCode);
  j += Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6)) + "\x3F\xFF\xD9";
  return j;
}

}  // namespace

// A GPS value that a damaged offset puts outside the EXIF segment (into the
// quantisation table) is no place to write: the photo is left as it was, and the
// command says so, naming it.
TEST(OffsetBoundsSktool, AGPSValueOutsideItsSegmentIsNotWrittenThere) {
  const std::string photo = sktest::MakeTempDir("gps") + "/gps.jpg";
  const std::string bytes = GPSIntoTheTables();
  sktest::WriteFile(photo, bytes);
  ASSERT_FALSE(skfidelity::DecoderInput(bytes).empty());
  const sktest::RunResult r = RunCapped({"set-gps", photo, "48.75", "-2.5"});
  EXPECT_NE(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.err.find(photo + ": the GPS data could not be written; the file is unchanged"), std::string::npos)
      << r.out << r.err;
  EXPECT_TRUE(sktest::ReadFile(photo) == bytes) << "the photo changed";
}

// The top byte of IFD0's XResolution offset flipped in a camera JPEG: the value
// lies gigabytes past the file. Setting the resolution leaves the photo as it was
// and says why; Save As writes its new file; neither asks for the memory.
TEST(OffsetBoundsSktool, AResolutionOffsetPastTheFileSizesNothing) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("identify");
  const std::string camera = sktest::TestDataPath("jpeg/exif/Nikon_D90.jpg");
  SK_SKIP_WITHOUT_TESTDATA(camera);
  std::string bytes = sktest::ReadFile(camera);
  bool be = false;
  const size_t field = XResolutionValueField(bytes, &be);
  ASSERT_NE(field, 0u) << "no XResolution entry in IFD0";
  bytes[be ? field : field + 3] ^= '\xFF';
  ASSERT_GT(uint64_t(Get(bytes, field, 4, be)), uint64_t(bytes.size()) + (1u << 30));

  const std::string folder = sktest::MakeTempDir("damaged");
  const std::string photo = folder + "/photo.jpg";
  sktest::WriteFile(photo, bytes);
  const skfidelity::Dump before = skfidelity::ExiftoolJSONDump(photo);

  const sktest::RunResult dpi = RunCapped({"batch", "set-dpi", "--res", "240", photo});
  EXPECT_EQ(dpi.err.find("AddressSanitizer"), std::string::npos) << dpi.err;
  EXPECT_EQ(dpi.err.find("bad_alloc"), std::string::npos) << dpi.err;
  // The photo is named with the reason, and no place of it gets the new value alone.
  EXPECT_EQ(dpi.exitCode, 1) << dpi.out << dpi.err;
  EXPECT_NE(dpi.out.find("not changed: " + photo + ": its EXIF resolution points outside the EXIF data"),
            std::string::npos)
      << dpi.out << dpi.err;
  skfidelity::ExpectOnlyAllowedChanges(before, skfidelity::ExiftoolJSONDump(photo), [](const std::string& key) {
    return key == "SourceFile" || key.rfind("System:", 0) == 0;
  });
  EXPECT_TRUE(sktest::ReadFile(photo) == bytes) << "the damaged photo changed";

  const std::string out = sktest::MakeTempDir("saved");
  sktest::WriteFile(photo, bytes);
  const sktest::RunResult saved = RunCapped({"save-as", folder, out});
  EXPECT_EQ(saved.err.find("AddressSanitizer"), std::string::npos) << saved.err;
  EXPECT_EQ(saved.err.find("bad_alloc"), std::string::npos) << saved.err;
  EXPECT_EQ(saved.exitCode, 0) << saved.out << saved.err;
  std::vector<std::string> written;
  for (const auto& e : std::filesystem::directory_iterator(out)) written.push_back(e.path().string());
  ASSERT_EQ(written.size(), 1u) << saved.out << saved.err;
  EXPECT_EQ(sktest::Run({"identify", "-format", "%m", written[0]}).out, "JPEG");
}
