// What a movie says about its shot: the capture date, camera and place read from its
// boxes (QuickTime, MP4) or chunks (AVI) where the peers read them, in UTC where the
// format keeps UTC, and never past a box's end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "KIV/Formats/KIVEmbeddedImage.h"
#include "KIV/Formats/KIVMovieMetadata.h"
#include "tests/support/TestSupport.h"

// Names of its own: the folder's test files compile together (SK_TEST_BATCH).
namespace movie_metadata_test {

namespace {

// Keeps only the low 32 bits, so a 64-bit value is written as BE32(v >> 32) followed by BE32(v).
// Sizes can be passed without a cast.
std::string BE32(uint64_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
// RIFF stores its sizes low byte first, unlike the movie boxes: 26 becomes 1A 00 00 00.
std::string LE32(uint64_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
// The stored size counts the 8 header bytes, so an empty body gives a box of size 8, the smallest
// valid one.
std::string Box(const std::string& type, const std::string& body) { return BE32(8 + body.size()) + type + body; }
// A size field of 1 means that the real size follows the type as 64 bits. That size counts the
// 16-byte header, so a body of 40 bytes is stored as 56.
std::string LargeBox(const std::string& type, const std::string& body) {
  return BE32(1) + type + BE32(0) + BE32(16 + body.size()) + body;
}
// A movie header of version 0 (32-bit times) or 1 (64-bit).
// Its matrix is the identity, as every writer's is.
std::string Mvhd(uint64_t created, int version = 0) {
  // Nine numbers, row by row. The first eight use 16.16 or hold zero, so 1.0 is 1 << 16; the last
  // is 2.30, where 1.0 is 0x40000000.
  const std::string identity = BE32(1 << 16) + BE32(0) + BE32(0) + BE32(0) + BE32(1 << 16) + BE32(0) + BE32(0) + BE32(0) +
                               BE32(0x40000000);
  // The 64-bit times and duration push the later fields back: the matrix starts at byte 48 of this
  // body but at byte 36 of the version 0 body. A reader that ignores the version would take the
  // wrong bytes for both time and matrix.
  if (version == 1)
    return Box("mvhd", std::string("\x01\0\0\0", 4) + BE32(created >> 32) + BE32(created) + std::string(36, '\0') +
                           identity + std::string(28, '\0'));
  return Box("mvhd", std::string(4, '\0') + BE32(created) + BE32(created) + std::string(24, '\0') + identity +
                         std::string(28, '\0'));
}
// A QuickTime user-data text: length, language, bytes.
std::string UserText(const std::string& type, const std::string& text) {
  // The length counts the text alone, not itself or the language code: "Canon" is stored as 00 05,
  // two language bytes, then five letters.
  return Box(type, std::string{char(text.size() >> 8), char(text.size())} + "\x55\xC4" + text);
}
// The handler's kind sits after 8 bytes of fixed fields; it tells a video track from a sound
// track, or one style of metadata from another.
std::string Hdlr(const std::string& kind) { return Box("hdlr", std::string(8, '\0') + kind + std::string(12, '\0')); }
// The first word is the value's type, where 1 means UTF-8 text, and the second is its locale.
std::string Data(const std::string& value, uint32_t kind = 1) { return Box("data", BE32(kind) + BE32(0) + value); }
// Apple's metadata: a keys box naming each item of the list by its place.
std::string AppleMeta(const std::vector<std::pair<std::string, std::string>>& items, bool fullBox = false) {
  // The key list opens with a word for version and flags, then the number of keys.
  std::string keys = BE32(0) + BE32(items.size()), list;
  for (size_t i = 0; i < items.size(); ++i) {
    keys += Box("mdta", items[i].first);
    // An item has no name of its own: where a box type would stand it carries the key's place,
    // counted from 1. The first item is therefore typed 1 and refers to the first key.
    list += BE32(8 + Data(items[i].second).size()) + BE32(i + 1) + Data(items[i].second);
  }
  // QuickTime writes this box without a version word and ISO files write it with one, so the
  // reader has to work out where the child boxes begin.
  return Box("meta", (fullBox ? BE32(0) : "") + Hdlr("mdta") + Box("keys", keys) + Box("ilst", list));
}
// The explicit length keeps the four NUL bytes in the middle, which would otherwise end the
// string.
const std::string kFtyp = Box("ftyp", std::string("qt  \0\0\0\0qt  ", 12));
// GoPro's telemetry: key, type, item size, item count, the data padded to 4 bytes.
std::string Klv(const std::string& key, char type, uint8_t size, uint16_t count, std::string data) {
  // Rounds up to a multiple of 4, so 9 bytes become 12. The header still states the unpadded size
  // and count, and a reader has to do the same rounding to find the next entry.
  data.resize((data.size() + 3) & ~size_t(3), '\0');
  return key + std::string{type, char(size), char(count >> 8), char(count)} + data;
}
std::string Gpmf(const std::string& body) { return Box("GPMF", body); }
// The first device's settings as a GoPro Max writes them (shortened).
const std::string kGoProSettings = [] {
  const std::string inner = Klv("DVID", 'L', 4, 1, std::string("\0\0\0\1", 4)) + Klv("DVNM", 'c', 1, 15, "Global Settings") +
                            Klv("FMWR", 'c', 1, 15, "H19.03.01.30.00") + Klv("MINF", 'c', 1, 30, std::string("GoPro Max") + std::string(21, '\0'));
  // Type 0 marks an entry that holds other entries. With an item size of 1 the count is the inner
  // length in bytes, padding included: 12 + 24 + 24 + 40 = 100 here.
  return Klv("DEVC", 0, 1, uint16_t(inner.size()), inner);
}();
// Filler for the media data, which gives the readers a box to step over.
const std::string kMdat = Box("mdat", std::string(64, '\x11'));
// 2005-08-11 14:03:54 UTC in seconds since 1904.
constexpr uint64_t kTime = 3206613834ull;

// The facts the readers take from the bytes of a whole file.
KIVMovieFacts FactsOf(const std::string& file) {
  // Stands for a file read: all n bytes or none. The position is tested first, because the
  // subtraction would wrap if it lay past the end; subtracting instead of adding pos and n means
  // that no sum can overflow.
  auto read = [&](uint64_t pos, uint8_t* out, uint32_t n) {
    if (pos > file.size() || file.size() - pos < n) return false;
    std::memcpy(out, file.data() + pos, n);
    return true;
  };
  KIVMovieFacts f;
  KIVReadMovieFacts(read, file.size(), &f);
  return f;
}

// Puts the facts on one line so that a row can be checked with one comparison. Make and model are
// printed even when empty, while a place appears only when one was found, so an unwanted place
// also fails a row.
std::string Facts(const std::string& file) {
  const KIVMovieFacts f = FactsOf(file);
  // A year of zero means that no capture date was found and prints as "-".
  std::string s = f.capture.year ? f.capture.ToISOString(f.capture.dateOnly) : "-";
  // Marks a date that came from the movie header, as opposed to one stated for the shot itself.
  if (f.captureIsFileTime) s += " (file time)";
  s += " make=" + f.make + " model=" + f.model;
  if (f.hasPosition) {
    char b[80];
    std::snprintf(b, sizeof b, " at %.4f,%.4f", f.latitude, f.longitude);
    s += b;
    if (f.hasAltitude) s += " alt " + std::to_string(int(std::lround(f.altitude)));
  }
  return s;
}

TEST(MovieMetadata, QuickTimeBoxesStateTheShot) {
  // The creation date has its own offset, and the expected text keeps it as +08:00 instead of
  // converting to UTC. It also lacks the file time mark, though the header has a time too.
  const std::string apple = AppleMeta({{"com.apple.quicktime.make", "Apple"},
                                       {"com.apple.quicktime.model", "iPhone X"},
                                       {"com.apple.quicktime.creationdate", "2019-02-12T15:27:12+0800"},
                                       {"com.apple.quicktime.location.ISO6709", "+27.1281+100.2508+000.000/"}});
  const std::string appleFacts = "2019-02-12T15:27:12+08:00 make=Apple model=iPhone X at 27.1281,100.2508 alt 0";
  // This place has two numbers and no altitude, so the expected text ends after the longitude.
  const std::string udta = Box("udta", UserText("\xA9mak", "Canon") + UserText("\xA9mod", "EOS R6") +
                                           UserText("\xA9xyz", "+51.4169-000.0806/"));
  // Rows on damaged data rely on small numbers. The moov sizes 4000 and 9000 exceed the file, so
  // the walk stops at the file's end; a box size of 3 is below the 8-byte header, so that level
  // ends there; a text length of 0x0100 claims 256 bytes where five follow. The overlong telemetry
  // entry needs 20 bytes inside a device that states 12.
  struct Case {
    const char* what;
    // In the rows with a date in the user data, the literal is split before "day" because d and a
    // are hex digits and would otherwise be taken into the \xA9 escape.
    std::string file, facts;
  } cases[] = {
      {"the movie header's time, in UTC", kFtyp + Box("moov", Mvhd(kTime)) + kMdat,
       "2005-08-11T14:03:54+00:00 (file time) make= model="},
      {"a version 1 header's 64-bit time", kFtyp + Box("moov", Mvhd(kTime, 1)),
       "2005-08-11T14:03:54+00:00 (file time) make= model="},
      {"a zero time is none", kFtyp + Box("moov", Mvhd(0)), "- make= model="},
      {"moov after a media box of 64-bit size", kFtyp + LargeBox("mdat", std::string(40, '\0')) + Box("moov", Mvhd(kTime)),
       "2005-08-11T14:03:54+00:00 (file time) make= model="},
      {"Apple's keys before the header's time", kFtyp + Box("moov", Mvhd(kTime) + apple), appleFacts},
      {"Apple's keys in an ISO full-box meta", kFtyp + Box("moov", Mvhd(kTime) + AppleMeta({{"com.apple.quicktime.make", "Apple"},
                                                                                        {"com.apple.quicktime.model", "iPhone X"},
                                                                                        {"com.apple.quicktime.creationdate", "2019-02-12T15:27:12+0800"},
                                                                                        {"com.apple.quicktime.location.ISO6709", "+27.1281+100.2508+000.000/"}},
                                                                                       true)),
       appleFacts},
      {"the user data's make, model and place", kFtyp + Box("moov", Mvhd(kTime) + udta),
       "2005-08-11T14:03:54+00:00 (file time) make=Canon model=EOS R6 at 51.4169,-0.0806"},
      {"the user data's date before the header's",
       kFtyp + Box("moov", Mvhd(kTime) + Box("udta", UserText("\xA9" "day", "2011-07-26T14:30:00Z"))),
       "2011-07-26T14:30:00+00:00 make= model="},
      {"a release year is no capture date", kFtyp + Box("moov", Mvhd(kTime) + Box("udta", UserText("\xA9" "day", "2017"))),
       "2005-08-11T14:03:54+00:00 (file time) make= model="},
      {"an item list in the user data",
       kFtyp + Box("moov", Box("udta", Box("meta", BE32(0) + Hdlr("mdir") +
                                                       Box("ilst", Box("\xA9mak", Data("GoPro")) + Box("\xA9mod", Data("HERO9")) +
                                                                       Box("\xA9" "day", Data("2021-03-04T05:06:07Z")))))),
       "2021-03-04T05:06:07+00:00 make=GoPro model=HERO9"},
      {"Pentax's TAGS atom names the make",
       kFtyp + Box("moov", Box("udta", Box("TAGS", std::string("PENTAX DIGITAL CAMERA\0\0\0", 24) + std::string(40, '\x01')))),
       "- make=PENTAX DIGITAL CAMERA model="},
      {"a moov cut short keeps what it holds", kFtyp + BE32(4000) + "moov" + Mvhd(kTime) + udta,
       "2005-08-11T14:03:54+00:00 (file time) make=Canon model=EOS R6 at 51.4169,-0.0806"},
      {"a moov of 64-bit size cut short", kFtyp + BE32(1) + "moov" + BE32(0) + BE32(9000) + Mvhd(kTime) + udta,
       "2005-08-11T14:03:54+00:00 (file time) make=Canon model=EOS R6 at 51.4169,-0.0806"},
      {"a damaged box ends its level, not what came before",
       kFtyp + Box("moov", Mvhd(kTime) + Box("udta", UserText("\xA9mak", "Canon") + BE32(3) + "\xA9mod" + "EOS")),
       "2005-08-11T14:03:54+00:00 (file time) make=Canon model="},
      {"a text longer than its box is not read",
       kFtyp + Box("moov", Box("udta", Box("\xA9mak", std::string("\x01\x00\x55\xC4", 4) + "Canon"))), "- make= model="},
      {"control characters are no make", kFtyp + Box("moov", Box("udta", UserText("\xA9mak", "Ca\x01non"))),
       "- make= model="},
      {"an item past the key list is not read",
       kFtyp + Box("moov", Box("meta", Hdlr("mdta") + Box("keys", BE32(0) + BE32(1) + Box("mdta", "com.apple.quicktime.make")) +
                                           Box("ilst", BE32(8 + Data("X").size()) + BE32(2) + Data("X")))),
       "- make= model="},
      {"a place off the globe is none", kFtyp + Box("moov", Box("udta", UserText("\xA9xyz", "+91.0000+010.0000/"))),
       "- make= model="},
      {"GoPro's telemetry names the model", kFtyp + Box("moov", Box("udta", Gpmf(kGoProSettings))),
       "- make= model=GoPro Max"},
      {"the user data's model before the telemetry's",
       kFtyp + Box("moov", Box("udta", Gpmf(kGoProSettings) + UserText("\xA9mod", "HERO8"))), "- make= model=HERO8"},
      {"a telemetry entry longer than its device is not read",
       kFtyp + Box("moov", Box("udta", Gpmf(Klv("DEVC", 0, 1, 12, Klv("MINF", 'c', 1, 9, "GoPro Max"))))),
       "- make= model="},
      {"a model outside the first device is not read",
       kFtyp + Box("moov", Box("udta", Gpmf(Klv("STRM", 0, 1, 20, Klv("MINF", 'c', 1, 9, "GoPro Max"))))),
       "- make= model="},
      {"a model of another type is not read",
       kFtyp + Box("moov", Box("udta", Gpmf(Klv("DEVC", 0, 1, 20, Klv("MINF", 'B', 1, 9, "GoPro Max"))))),
       "- make= model="},
      {"no boxes", "", "- make= model="},
  };
  // EXPECT lets the remaining rows run after a failure, and the row's description says which one
  // failed.
  for (const Case& c : cases) EXPECT_EQ(Facts(c.file), c.facts) << c.what;
}

// A track header of `version` with the matrix (a, b, c, d in 16.16) and the
// presentation size in 16.16.
std::string Tkhd(uint32_t width, uint32_t height, std::vector<int32_t> abcd = {1 << 16, 0, 0, 1 << 16}, int version = 0) {
  // Version 1 has 64-bit times and duration, so its first part is 36 bytes long against 24. With
  // the 16 bytes added next, the matrix starts at byte 52 or 40.
  std::string body = version == 1 ? std::string("\x01\0\0\0", 4) + std::string(32, '\0') : std::string(24, '\0');
  body += std::string(16, '\0');
  // The four given values fill the upper left of a 3 by 3 matrix stored row by row, so a zero
  // stands between b and c. The casts keep the bit pattern of negative values, which turned tracks
  // need.
  const uint32_t m[9] = {uint32_t(abcd[0]), uint32_t(abcd[1]), 0, uint32_t(abcd[2]), uint32_t(abcd[3]), 0, 0, 0, 0x40000000};
  for (uint32_t v : m) body += BE32(v);
  return Box("tkhd", body + BE32(width) + BE32(height));
}
// A track of the handler's kind whose one sample entry states the coded size, with
// the entry's own boxes (a pixel aspect) after its fixed part.
std::string Trak(const std::string& kind, const std::string& tkhd, uint16_t w, uint16_t h,
                 const std::string& entryBoxes = "", uint32_t entries = 1) {
  // The fixed part is 78 bytes: 24 here, then 4 for width and height and 50 more. Boxes such as
  // the pixel aspect start right after it, so a reader that miscounts would miss them.
  std::string entry = std::string(6, '\0') + std::string("\0\x01", 2) + std::string(16, '\0');
  entry += std::string{char(w >> 8), char(w), char(h >> 8), char(h)} + std::string(50, '\0');
  // The entry count is only a stated number; one avc1 box is written whatever it says. With 2, the
  // reader has to give up on the count alone.
  const std::string stsd = Box("stsd", BE32(0) + BE32(entries) + Box("avc1", entry + entryBoxes));
  return Box("trak", tkhd + Box("mdia", Hdlr(kind) + Box("minf", Box("stbl", stsd))));
}
// The horizontal and vertical spacing of a pixel. Only their ratio matters: 4 and 3 make each
// pixel a third wider than it is high.
std::string Pasp(uint32_t h, uint32_t v) { return Box("pasp", BE32(h) + BE32(v)); }

// Sides that were never set print as "0x0", the answer for a frame left to the decoder.
std::string FrameOf(const std::string& file) {
  const KIVMovieFacts f = FactsOf(file);
  return std::to_string(f.frameWidth) + "x" + std::to_string(f.frameHeight);
}

// The frame is taken from the boxes only where they state it plainly; anything they
// leave open ("0x0") goes to the decoder, which widens and turns as it reads.
TEST(MovieMetadata, QuickTimeTracksStateThePlainFrame) {
  // Whole pixels sit in the upper 16 bits and the fraction in the lower, so or-ing in 0x8000 gives
  // 1920.5.
  const uint32_t k1920 = 1920u << 16, k1080 = 1080u << 16;
  const std::string plain = Tkhd(k1920, k1080);
  // A sound track shows nothing, so its presentation size is zero; it must neither supply the
  // frame nor stop the video track from doing so.
  const std::string sound = Box("trak", Tkhd(0, 0) + Box("mdia", Hdlr("soun")));
  const std::string q = "\0\x01\0\0";  // 1.0 in 16.16
  // The plain frame needs one video track with one entry, square pixels, a right-angle turn, and
  // the same size in track header and entry. A quarter turn has zeros on the diagonal, so
  // 1920x1080 is reported as 1080x1920. Coded 1440 with 4:3 pixels would show as 1920 wide, which
  // is left open. The value 46341 is about 0.707 in 16.16, a turn of 45 degrees.
  struct Case {
    const char* what;
    std::string moov, frame;
  } cases[] = {
      {"one plain video track", Mvhd(kTime) + Trak("vide", plain, 1920, 1080), "1920x1080"},
      {"a version 1 track header", Mvhd(kTime) + Trak("vide", Tkhd(k1920, k1080, {1 << 16, 0, 0, 1 << 16}, 1), 1920, 1080),
       "1920x1080"},
      {"beside a sound track", Mvhd(kTime) + sound + Trak("vide", plain, 1920, 1080) + sound, "1920x1080"},
      {"a quarter turn shows it upright", Mvhd(kTime) + Trak("vide", Tkhd(k1920, k1080, {0, 1 << 16, -(1 << 16), 0}), 1920, 1080),
       "1080x1920"},
      {"a half turn", Mvhd(kTime) + Trak("vide", Tkhd(k1920, k1080, {-(1 << 16), 0, 0, -(1 << 16)}), 1920, 1080), "1920x1080"},
      {"square pixels stated", Mvhd(kTime) + Trak("vide", plain, 1920, 1080, Pasp(1, 1)), "1920x1080"},
      {"wide pixels go to the decoder", Mvhd(kTime) + Trak("vide", Tkhd(k1920, k1080), 1440, 1080, Pasp(4, 3)), "0x0"},
      {"a presentation size other than the coded", Mvhd(kTime) + Trak("vide", plain, 1440, 1080), "0x0"},
      {"a fractional presentation size", Mvhd(kTime) + Trak("vide", Tkhd(k1920 | 0x8000, k1080), 1920, 1080), "0x0"},
      {"a turn that is no right angle", Mvhd(kTime) + Trak("vide", Tkhd(k1920, k1080, {46341, 46341, -46341, 46341}), 1920, 1080),
       "0x0"},
      {"two video tracks", Mvhd(kTime) + Trak("vide", plain, 1920, 1080) + Trak("vide", Tkhd(640u << 16, 360u << 16), 640, 360),
       "0x0"},
      {"two sample entries", Mvhd(kTime) + Trak("vide", plain, 1920, 1080, "", 2), "0x0"},
      {"no video track", Mvhd(kTime) + sound, "0x0"},
      {"no movie header", Trak("vide", plain, 1920, 1080), "0x0"},
      {"a movie header that turns every track",
       Box("mvhd", std::string(36, '\0') + BE32(0) + q + std::string(28, '\0') + std::string(36, '\0')) +
           Trak("vide", plain, 1920, 1080),
       "0x0"},
      {"a zero coded size", Mvhd(kTime) + Trak("vide", Tkhd(0, 0), 0, 0), "0x0"},
      {"a sample entry cut short",
       Mvhd(kTime) + Box("trak", plain + Box("mdia", Hdlr("vide") + Box("minf", Box("stbl", Box("stsd", BE32(0) + BE32(1) +
                                                                                                       Box("avc1", std::string(20, '\0'))))))),
       "0x0"},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameOf(kFtyp + Box("moov", c.moov) + kMdat), c.frame) << c.what;
}

// Three bytes make 24 bits, written as four characters of 6 bits each. The 63-byte JPEG used below
// becomes 84 characters without padding.
std::string Base64(const std::string& bytes) {
  static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The cast to uint8_t matters where char is signed: a byte such as 0xFF would turn into a
    // large number, and the shift below would then index past the alphabet.
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) v |= uint8_t(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    // Missing input bytes are shown as '=': the single byte FF encodes as "/w==".
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

// The user data's 'thmb' box (4 bytes, the format's name, the picture) offers its
// JPEG as the thumbnail, at its place in the file with the JPEG's own frame; another
// picture, a box too short or one cut by its parent's end offers none. Without one,
// the movie's XMP packet's thumbnail (base64 text) is offered.
TEST(MovieMetadata, TheUserDataThumbnail) {
  // The markers up to a 24 x 16 frame are all the measure needs.
  const std::string jpeg = std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x10\x00\x18\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 21) +
                           std::string(40, '\x55') + "\xFF\xD9";
  // Only the signature is real; the row that uses it needs a picture that is not a JPEG.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0');
  // With boxes in front of the moov, a thumbnail offset counted from the moov instead of from the
  // file's start would point at the wrong bytes.
  const std::string head = kFtyp + kMdat;
  const std::string b64 = Base64(jpeg);
  // The packet follows the 16 bytes that identify the uuid box. The base64 text is broken after 40
  // characters by a line feed written as a character reference, so the picture does not lie in one
  // unbroken stretch and the reader has to step over the break.
  const std::string xmp = Box("uuid", std::string("\xBE\x7A\xCF\xCB\x97\xA9\x42\xE8\x9C\x71\x99\x94\x91\xE3\xAF\xAC", 16) +
                                          "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:Description xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
                                          "xmlns:xmpGImg='http://ns.adobe.com/xap/1.0/g/img/'><xmp:Thumbnails><rdf:Alt><rdf:li "
                                          "rdf:parseType='Resource'><xmpGImg:image>" + b64.substr(0, 40) + "&#xA;" + b64.substr(40) +
                                          "</xmpGImg:image></rdf:li></rdf:Alt></xmp:Thumbnails></rdf:Description></x:xmpmeta>");
  // The same JPEG with bytes 9 and 10, its width, changed from 24 to 32, so the two thumbnails can
  // be told apart by their frames.
  const std::string thmbOther = Box("udta", Box("thmb", BE32(0) + "jpeg" + jpeg.substr(0, 9) + std::string("\x00\x20", 2) + jpeg.substr(11)));
  // Rows that offer nothing end early or lack the right name. In the row with a frame past the
  // box's end, the JPEG is cut after 9 bytes, just before its width, and another text follows;
  // reading on would take that text's bytes for a width.
  struct Case {
    const char* what;
    std::string moov;
    bool offered;
  } cases[] = {
      {"a JPEG", Box("moov", Mvhd(kTime) + Box("udta", Box("thmb", BE32(0) + "jpeg" + jpeg))), true},
      {"after other user data", Box("moov", Box("udta", UserText("\xA9mak", "Canon") + Box("thmb", BE32(0) + "jpeg" + jpeg))), true},
      {"a PNG", Box("moov", Box("udta", Box("thmb", BE32(0) + "png " + png))), false},
      {"Pentax's maker note of the same name", Box("moov", Box("udta", Box("thmb", std::string("PENTAX \0II", 10) + jpeg))), false},
      {"a box too short", Box("moov", Box("udta", Box("thmb", BE32(0) + "jpeg" + "\xFF\xD8"))), false},
      {"a frame past the box's end",
       Box("moov", Box("udta", Box("thmb", BE32(0) + "jpeg" + jpeg.substr(0, 9)) + UserText("\xA9mak", "Canon"))), false},
      {"outside the user data", Box("moov", Box("thmb", BE32(0) + "jpeg" + jpeg)), false},
      {"the XMP packet's", Box("moov", Mvhd(kTime)) + xmp, true},
  };
  {
    // A thumbnail box goes before the packet's thumbnail (its frame here 32 wide).
    const KIVMovieFacts f = FactsOf(head + Box("moov", thmbOther) + xmp);
    // The packet's picture is 24 wide, so 32 can only have come from the box.
    EXPECT_EQ(f.thumbWidth, 32);
    // A thumbnail in a box is one unbroken stretch that offset and length describe fully; runs are
    // for a picture in pieces.
    EXPECT_TRUE(f.thumbRuns.Empty());
  }
  for (const Case& c : cases) {
    const std::string file = head + c.moov;
    // Kept as a local so that the same reader serves both the search for facts and the joining of
    // the picture below.
    auto read = [&](uint64_t pos, uint8_t* out, uint32_t n) {
      if (pos > file.size() || file.size() - pos < n) return false;
      std::memcpy(out, file.data() + pos, n);
      return true;
    };
    KIVMovieFacts f;
    KIVReadMovieFacts(read, file.size(), &f);
    if (!c.offered) {
      // A length of zero is how the facts say that there is no thumbnail.
      EXPECT_EQ(f.thumbLength, 0u) << c.what;
      continue;
    }
    // For the XMP row this is the decoded length of 63 bytes, not that of the base64 text.
    EXPECT_EQ(f.thumbLength, jpeg.size()) << c.what;
    std::vector<uint8_t> bytes;
    // Going through the join function checks offset, length and runs together against the real
    // bytes. It is an ASSERT because the comparison below needs the result.
    ASSERT_TRUE(KIVJoinEmbeddedImage(read, file.size(), f.thumbOffset, f.thumbLength, f.thumbRuns, &bytes)) << c.what;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), jpeg) << c.what << ": the place is not the JPEG's";
    EXPECT_EQ(f.thumbWidth, 24) << c.what;
    EXPECT_EQ(f.thumbHeight, 16) << c.what;
  }
}

std::string Chunk(const std::string& id, const std::string& body) {
  // Bodies of odd length get a padding byte that the stored size leaves out: an 11-byte body is
  // stored as 11 but takes 12. A reader has to add the byte itself or every later chunk is
  // misread.
  return id + LE32(body.size()) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}
// The list's type is part of its body, so the stored size is 4 more than the chunks inside.
std::string List(const std::string& type, const std::string& body) { return Chunk("LIST", type + body); }
std::string Riff(const std::string& body) { return Chunk("RIFF", "AVI " + body); }

TEST(MovieMetadata, AVIChunksStateTheShot) {
  // The text ends with a line feed and a NUL inside the chunk, both of which the date reader has
  // to accept.
  const std::string idit = Chunk("IDIT", std::string("Mon Mar 10 15:04:43 2003\n\0", 26));
  // IDIT wins over ICRD even when it comes later in the file. The times print without an offset
  // because the text names no zone. In the cut list, sizes of 4000 and 3000 run past the end of
  // the file, and the date inside is still found.
  struct Case {
    const char* what;
    std::string file, facts;
  } cases[] = {
      {"IDIT in the header list", Riff(List("hdrl", Chunk("avih", std::string(56, '\0')) + idit)),
       "2003-03-10T15:04:43 make= model="},
      {"the INFO list's date alone", Riff(List("INFO", Chunk("ICRD", std::string("2020-08-28\0", 11)))),
       "2020-08-28 make= model="},
      {"IDIT before ICRD", Riff(List("INFO", Chunk("ICRD", "2020-08-28")) + List("hdrl", idit)),
       "2003-03-10T15:04:43 make= model="},
      {"a list cut short keeps what it holds", Riff("").substr(0, 4) + LE32(4000) + "AVI " + "LIST" + LE32(3000) + "hdrl" + idit,
       "2003-03-10T15:04:43 make= model="},
      {"the media list is not walked", Riff(List("movi", idit)), "- make= model="},
      {"not a RIFF file", "RIFX" + LE32(4) + "AVI ", "- make= model="},
  };
  for (const Case& c : cases) EXPECT_EQ(Facts(c.file), c.facts) << c.what;
}

// The main header with the frame's sides; a stream list of the kind with its
// bitmap header's sides; a video properties chunk with the frame's aspect and
// active size.
std::string Avih(uint32_t w, uint32_t h) { return Chunk("avih", std::string(32, '\0') + LE32(w) + LE32(h) + std::string(16, '\0')); }
std::string Strl(const std::string& kind, int32_t w, int32_t h, const std::string& more = "") {
  // The stream header is padded to 56 bytes and the bitmap header to the 40 it states. A negative
  // height is written as its two's complement bits, which is how a top-down bitmap is marked.
  return List("strl", Chunk("strh", kind + "MJPG" + std::string(48, '\0')) +
                          Chunk("strf", LE32(40) + LE32(uint32_t(w)) + LE32(uint32_t(h)) + std::string(28, '\0')) + more);
}
std::string Vprp(uint16_t num, uint16_t den, uint32_t w, uint32_t h) {
  // The aspect is one little-endian 32-bit number with the width part in the upper half, so the
  // lower half, the height part, is written first: 3:2 is stored as 02 00 03 00.
  return Chunk("vprp", std::string(20, '\0') + std::string{char(den), char(den >> 8), char(num), char(num >> 8)} + LE32(w) +
                           LE32(h) + std::string(36, '\0'));
}

TEST(MovieMetadata, AVIChunksStateThePlainFrame) {
  // The sound format has no width or height, so its bytes must not be taken for a bitmap header.
  const std::string sound = List("strl", Chunk("strh", "auds" + std::string(52, '\0')) + Chunk("strf", std::string(16, '\0')));
  // The properties chunk gives the aspect of the whole frame, not of a pixel. For 96x64, 3:2
  // equals 96/64 and so means square pixels, while 2:1 would need pixels a third wider than high.
  // A height of -240 counts as 240 rows.
  struct Case {
    const char* what;
    std::string hdrl, frame;
  } cases[] = {
      {"the headers agree", Avih(320, 240) + Strl("vids", 320, 240) + sound, "320x240"},
      {"a top-down bitmap", Avih(320, 240) + Strl("vids", 320, -240), "320x240"},
      {"square pixels stated", Avih(96, 64) + Strl("vids", 96, 64, Vprp(3, 2, 96, 64)), "96x64"},
      {"wide pixels go to the decoder", Avih(96, 64) + Strl("vids", 96, 64, Vprp(2, 1, 96, 64)), "0x0"},
      {"the headers disagree", Avih(640, 480) + Strl("vids", 320, 240), "0x0"},
      {"no main header", Strl("vids", 320, 240), "0x0"},
      {"two video streams", Avih(320, 240) + Strl("vids", 320, 240) + Strl("vids", 320, 240), "0x0"},
      {"no video stream", Avih(320, 240) + sound, "0x0"},
      {"a sound stream's format is no frame", Avih(320, 240) + Strl("auds", 320, 240), "0x0"},
  };
  // An empty media list follows the headers, in the order of a real file.
  for (const Case& c : cases) EXPECT_EQ(FrameOf(Riff(List("hdrl", c.hdrl) + List("movi", ""))), c.frame) << c.what;
}

TEST(MovieMetadata, ISO6709Points) {
  // The number of digits before the point decides the units. +4042.12 is 40 degrees and 42.12
  // minutes, or 40.702; -334212 is 33 degrees, 42 minutes and 12 seconds south, or -33.70333.
  // Longitudes have one more degree digit. Refused are a missing sign, a latitude alone, 72
  // minutes, a stray letter in place of the slash, and a longitude beyond 180.
  struct Case {
    const char* text;
    bool ok;
    double lat, lon;
  } cases[] = {
      {"+27.1281+100.2508+000.000/", true, 27.1281, 100.2508},
      {"+51.4169-000.0806/", true, 51.4169, -0.0806},
      {"+4042.12-07400.55/", true, 40.702, -74.00917},
      {"-334212+1511237/", true, -33.70333, 151.21028},
      {"+35.6895+139.6917CRS:WGS_84/", true, 35.6895, 139.6917},
      {"27.1281+100.2508/", false, 0, 0},
      {"+27.1281/", false, 0, 0},
      {"+4072.12-07400.55/", false, 0, 0},
      {"+27.1281+100.2508x", false, 0, 0},
      {"+27.1+190.0/", false, 0, 0},
  };
  for (const Case& c : cases) {
    double lat = 0, lon = 0, alt = 0;
    bool hasAlt = false;
    EXPECT_EQ(KIVParseISO6709(c.text, &lat, &lon, &alt, &hasAlt), c.ok) << c.text;
    // For refused texts only the return value is checked; the outputs are left out of the
    // comparison.
    if (!c.ok) continue;
    // The expected values are rounded to at most five decimals, so an exact comparison would fail
    // for places given in minutes or seconds.
    EXPECT_NEAR(lat, c.lat, 1e-4) << c.text;
    EXPECT_NEAR(lon, c.lon, 1e-4) << c.text;
  }
}

TEST(MovieMetadata, AVIDates) {
  // Absent seconds become 00, and a day of one digit may follow two spaces. A date is refused when
  // the day does not exist, as with 30 February, when its two separators differ, when the year
  // comes last after slashes, when the month's name is unknown, or when there is only a year.
  struct Case {
    const char* text;
    const char* date;  // "" when it is none
  } cases[] = {
      {"Mon Mar 10 15:04:43 2003\n", "2003-03-10T15:04:43"},
      {"Mar  9 07:08 2011", "2011-03-09T07:08:00"},
      {"2009/10/27 12:14:34", "2009-10-27T12:14:34"},
      {"2003:03:10 15:04", "2003-03-10T15:04:00"},
      {"2020-08-28", "2020-08-28"},
      {"2003:02:30 10:00:00", ""},
      {"2003-03/10 10:00:00", ""},
      {"10/27/2009 12:14", ""},
      {"Mon Foo 10 15:04:43 2003", ""},
      {"1998", ""},
  };
  for (const Case& c : cases) {
    VTDateTime d;
    const bool ok = KIVParseRIFFDate(c.text, &d);
    // A refused text compares as empty, so one line covers both results. A date without a time
    // prints without one, so "2020-08-28" does not gain a midnight that it never stated.
    EXPECT_EQ(ok ? d.ToISOString(d.dateOnly) : "", c.date) << c.text;
  }
}

// A movie another program tagged: the contact sheet's line and the camera values
// show what exiftool reads from it.
TEST(MovieMetadata, WhatAnotherProgramWroteShows) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  // The first row sets two times that differ in their seconds, 07:08:09+02:00 in the keys and
  // 05:08:30 in the header, so the output shows which was used: the keys' one. The second row has
  // only the header's time, which is UTC and prints as +00:00.
  struct Case {
    const char* source;
    std::vector<std::string> tags;
    // The capture and camera texts are looked for within the info line, while the exif text has to
    // match the command's whole output.
    const char* capture;
    const char* camera;
    const char* exif;
  } cases[] = {
      {"video/small_video.mp4",
       {"-Keys:Make=Fujifilm", "-Keys:Model=X-T5", "-Keys:CreationDate=2023:05:06 07:08:09+02:00",
        "-Keys:GPSCoordinates=-33.8568, 151.2153, 12", "-QuickTime:CreateDate=2023:05:06 05:08:30"},
       "capture=2023-05-06T07:08:09+02:00", "camera=\"Fujifilm X-T5\"",
       "Make: Fujifilm\nModel: X-T5\nGPSLatitude: -33.8568\nGPSLongitude: 151.2153\n"},
      {"video/sample_640x360.mov",
       {"-UserData:Make=Canon", "-UserData:Model=EOS R6", "-UserData:GPSCoordinates=48.8584, -2.2945",
        "-QuickTime:CreateDate=2021:11:12 13:14:15"},
       "capture=2021-11-12T13:14:15+00:00", "camera=\"Canon EOS R6\"",
       "Make: Canon\nModel: EOS R6\nGPSLatitude: 48.8584\nGPSLongitude: -2.2945\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string original = sktest::TestDataPath(c.source);
    SK_SKIP_WITHOUT_TESTDATA(original);
    const std::string source = c.source;
    // exiftool changes the file in place, so it works on a copy. The copy keeps the extension,
    // giving "tagged.mp4" for the first row.
    const std::string copy = sktest::CopyTestData(source, "tagged" + source.substr(source.rfind('.')));
    // -overwrite_original stops exiftool from leaving a backup beside the copy, and -q silences
    // its messages.
    std::vector<std::string> argv{"exiftool", "-q", "-overwrite_original"};
    argv.insert(argv.end(), c.tags.begin(), c.tags.end());
    argv.push_back(copy);
    ASSERT_EQ(sktest::Run(argv).exitCode, 0);
    const std::string info = sktest::Run({sktest::SktoolPath(), "info", copy}).out;
    EXPECT_NE(info.find(c.capture), std::string::npos) << info;
    EXPECT_NE(info.find(c.camera), std::string::npos) << info;
    // An exact match also catches surplus lines: the altitude of 12 written in the first row is
    // not among the values expected here.
    EXPECT_EQ(sktest::Run({sktest::SktoolPath(), "exif", copy}).out, c.exif);
  }
}

}  // namespace

}  // namespace movie_metadata_test
