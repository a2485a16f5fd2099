// A movie's own XMP packet: found in the boxes where the peers read it, never past a
// box's end; and the first sidecar a write makes starts from it, so that the write
// adds to what the movie says.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KIV/Formats/KIVMovieXMP.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kUUID("\xBE\x7A\xCF\xCB\x97\xA9\x42\xE8\x9C\x71\x99\x94\x91\xE3\xAF\xAC", 16);
const std::string kPacket = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";

std::string BE32(uint64_t v) {
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string Box(const std::string& type, const std::string& body) { return BE32(8 + body.size()) + type + body; }
// A box with a 64-bit size.
std::string LargeBox(const std::string& type, const std::string& body) {
  return BE32(1) + type + BE32(0) + BE32(16 + body.size()) + body;
}

// What the finder answers over the bytes: the packet's text, or "none".
std::string Found(const std::string& file) {
  auto read = [&](uint64_t pos, uint8_t* out, uint32_t n) {
    if (pos > file.size() || file.size() - pos < n) return false;
    std::memcpy(out, file.data() + pos, n);
    return true;
  };
  uint64_t offset = 0;
  uint32_t length = 0;
  if (!KIVFindMovieXMP(read, file.size(), &offset, &length)) return "none";
  EXPECT_LE(offset + length, file.size());
  return file.substr(offset, length);
}

TEST(MovieXMP, FindsThePacketWhereThePeersReadIt) {
  const std::string ftyp = Box("ftyp", "isom\0\0\0\0isom");
  const std::string mdat = Box("mdat", std::string(40, '\x11'));
  struct Case {
    const char* what;
    std::string file, packet;
  } cases[] = {
      {"an MP4's uuid box after the media", ftyp + mdat + Box("uuid", kUUID + kPacket), kPacket},
      {"a uuid box with a 64-bit size", ftyp + LargeBox("uuid", kUUID + kPacket) + mdat, kPacket},
      {"a QuickTime movie's moov/udta/XMP_",
       ftyp + Box("moov", Box("mvhd", std::string(20, '\0')) + Box("udta", Box("\xA9nam", "n") + Box("XMP_", kPacket))) +
           mdat,
       kPacket},
      {"a last box that runs to the end (size 0)", ftyp + BE32(0) + "uuid" + kUUID + kPacket, kPacket},
      {"another uuid", ftyp + Box("uuid", std::string(16, '\x42') + kPacket), "none"},
      {"an XMP_ box outside udta", ftyp + Box("moov", Box("XMP_", kPacket)), "none"},
      {"a uuid box too short for its id", ftyp + Box("uuid", kUUID.substr(0, 10)), "none"},
      {"a box that claims more than the file holds", ftyp + BE32(4000) + "uuid" + kUUID + kPacket, "none"},
      {"a box size smaller than its header", ftyp + BE32(3) + "uuid" + kUUID + kPacket, "none"},
      {"an empty packet", ftyp + Box("uuid", kUUID), "none"},
      {"a file cut inside a header", ftyp + std::string("\0\0", 2), "none"},
      {"no boxes", std::string(), "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(c.file), c.packet) << c.what;
}

// exiftool's reading of one tag of a file.
std::string Exiftool(const std::string& path, const std::string& tag) {
  std::string out = sktest::Run({"exiftool", "-s3", "-sep", ", ", "-" + tag, path}).out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// A movie with keywords, a headline and a description in its uuid box: a keyword
// added and a headline applied go to a new sidecar that keeps the rest, and the
// movie is not touched.
TEST(MovieXMP, TheFirstSidecarStartsFromTheMoviesPacket) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string original = sktest::ReadFile(sktest::TestDataPath("video/uuid540_xmp_thumbnail.mp4"));
  SK_SKIP_WITHOUT_TESTDATA(original);
  for (const char* step : {"keywords", "stationery"}) {
    SCOPED_TRACE(step);
    const std::string dir = sktest::MakeTempDir("movie");
    const std::string movie = dir + "/clip.mp4", sidecar = dir + "/clip.XMP";
    sktest::WriteFile(movie, original);
    ASSERT_EQ(Exiftool(movie, "XMP-dc:Subject"), "keyword1, keyword2, keyword3");
    sktest::RunResult r;
    if (std::string(step) == "keywords") {
      r = sktest::Run({sktest::SktoolPath(), "keywords-apply", "--add", "Neu", movie});
    } else {
      ASSERT_EQ(sktest::Run({sktest::SktoolPath(), "stationery", "set", "Headline=Neu"}).exitCode, 0);
      r = sktest::Run({sktest::SktoolPath(), "stationery", "apply", movie, "--answer", "yes"});
    }
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(sktest::ReadFile(movie) == original) << "the movie itself was written";
    const bool keywords = std::string(step) == "keywords";
    EXPECT_EQ(Exiftool(sidecar, "XMP-dc:Subject"), keywords ? "keyword1, keyword2, keyword3, Neu" : "keyword1, keyword2, keyword3");
    EXPECT_EQ(Exiftool(sidecar, "XMP-photoshop:Headline"), keywords ? "Title" : "Neu");
    EXPECT_EQ(Exiftool(sidecar, "XMP-dc:Description"), "Description");
  }
}

}  // namespace
