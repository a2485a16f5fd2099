#include "KIV/Formats/KIVMovieMetadata.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVEmbeddedImage.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMovieTurn.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/JPEGFrameSize.h"

namespace {

// A damaged file can chain empty boxes without end, or nest them deeply.
constexpr int kMaxBoxes = 100000;
constexpr int kMaxDepth = 8;
// No text value these facts come from is longer; a longer one is not read.
constexpr uint32_t kMaxText = 1024;
// Seconds from 1904-01-01 (QuickTime's epoch) to 1970-01-01, both UTC.
constexpr uint64_t k1904To1970 = 2082844800ull;
// The last second of the year 9999.
constexpr int64_t kLastSecond = 253402300799ll;

constexpr uint32_t FourCC(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}
constexpr uint32_t kCopy = 0xA9u << 24;  // the © that starts the user-data text types
constexpr uint32_t Copyright(const char (&s)[4]) {
  return kCopy | (uint32_t(uint8_t(s[0])) << 16) | (uint32_t(uint8_t(s[1])) << 8) | uint32_t(uint8_t(s[2]));
}

uint32_t BE32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint32_t LE32(const uint8_t* p) { return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]; }

// UTF-8 without control characters: what a make, model, date or place can hold.
bool PlainText(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = uint8_t(s[i]);
    if (c < 0x20 || c == 0x7F) return false;
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0 || (more == 1 && c < 0xC2) || s.size() - i <= size_t(more)) return false;
    for (int k = 1; k <= more; ++k)
      if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
    i += 1 + more;
  }
  return true;
}

// The text without its padding (NULs, spaces); empty when it is not plain text.
std::string Clean(std::string s) {
  const size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  size_t lead = 0;
  while (lead < s.size() && s[lead] == ' ') ++lead;
  s.erase(0, lead);
  return PlainText(s) ? s : std::string();
}

// Seconds since 1970 (UTC) as the calendar fields, without the process's zone.
void SetUTC(int64_t t, VTDateTime* out) {
  if (!VTDateTime::FieldsOfSeconds(t, out)) return;
  out->hasZone = true;  // QuickTime keeps its times in UTC
  out->time = t;
  out->hasTime = true;
}

bool ValidCalendar(const VTDateTime& d) {
  static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return d.year >= 1 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= kDays[d.month - 1] && d.hour < 24 &&
         d.minute < 60 && d.second < 60;
}

// An ISO 8601 date with at least the day ("2019-02-12T15:27:12+0800"); a year alone
// (a release year, as iTunes writes ©day) is no capture date.
bool ParseISODate(const std::string& text, VTDateTime* out) {
  VTDateTime d;
  if (text.size() < 10 || !d.FromISOString(text) || !ValidCalendar(d)) return false;
  *out = d;
  return true;
}

struct Walker {
  explicit Walker(const KIVMovieRead& r) : read(r) {}
  const KIVMovieRead& read;
  int boxes = 0;
  // In the order they rank: Apple's creation date, the user data's, the header's.
  VTDateTime appleDate, dayDate, headerDate;
  std::string appleMake, appleModel, udtaMake, udtaModel, itemMake, itemModel, makerMake;
  bool applePlace = false, udtaPlace = false;
  bool movieMatrixPlain = false;
  int videoTracks = 0;
  double place[2][3] = {};
  bool placeAltitude[2] = {};

  bool Bytes(uint64_t pos, uint64_t n, std::string* out) {
    if (n > kMaxText) return false;
    out->assign(size_t(n), '\0');
    return n == 0 || read(pos, reinterpret_cast<uint8_t*>(out->data()), uint32_t(n));
  }

  // The box at `pos` in [pos, limit). A container that claims more than its parent
  // holds is read up to the parent's end (a cut file keeps what it has), and `cut`
  // says that nothing follows it.
  bool Next(uint64_t pos, uint64_t limit, bool container(uint32_t), KIVMovieBox* box, bool* cut) {
    *cut = false;
    if (KIVReadMovieBox(read, pos, limit, box)) return true;
    uint8_t h[16];
    if (pos > limit || limit - pos < 8 || !read(pos, h, 8)) return false;
    uint64_t size = BE32(h), header = 8;
    if (size == 1) {
      if (limit - pos < 16 || !read(pos + 8, h + 8, 8)) return false;
      size = (uint64_t(BE32(h + 8)) << 32) | BE32(h + 12);
      header = 16;
    }
    if (size < header || !container(BE32(h + 4))) return false;
    box->start = pos;
    box->body = pos + header;
    box->end = limit;
    box->type = BE32(h + 4);
    *cut = true;
    return true;
  }

  static bool IsContainer(uint32_t type) {
    return type == FourCC("moov") || type == FourCC("udta") || type == FourCC("meta") || type == FourCC("ilst");
  }

  void Top(uint64_t size) {
    KIVMovieBox box;
    bool cut = false;
    for (uint64_t pos = 0; pos < size && ++boxes < kMaxBoxes; pos = box.end) {
      if (!Next(pos, size, IsContainer, &box, &cut)) return;
      if (box.type == FourCC("moov")) Movie(box, 1);
      if (cut || box.end <= pos) return;
    }
  }

  template <class F>
  void Children(const KIVMovieBox& parent, uint64_t from, int depth, F&& each) {
    if (depth > kMaxDepth) return;
    KIVMovieBox box;
    bool cut = false;
    for (uint64_t pos = from; pos < parent.end && ++boxes < kMaxBoxes; pos = box.end) {
      if (!Next(pos, parent.end, IsContainer, &box, &cut)) return;
      each(box);
      if (cut || box.end <= pos) return;
    }
  }

  void Movie(const KIVMovieBox& moov, int depth) {
    Children(moov, moov.body, depth, [&](const KIVMovieBox& b) {
      if (b.type == FourCC("mvhd")) Header(b);
      else if (b.type == FourCC("trak")) Track(b, depth + 1);
      else if (b.type == FourCC("udta")) UserData(b, depth + 1);
      else if (b.type == FourCC("meta")) Meta(b, depth + 1);
    });
  }

  void Header(const KIVMovieBox& b) {
    uint8_t h[12];
    if (b.end - b.body < 12 || !read(b.body, h, 12)) return;
    uint64_t t = 0;
    if (h[0] == 0) t = BE32(h + 4);
    else if (h[0] == 1) t = (uint64_t(BE32(h + 4)) << 32) | BE32(h + 8);
    else return;
    // The movie's own matrix turns every track: only the plain one is read here.
    uint8_t m[36];
    const uint64_t at = h[0] == 0 ? 36 : 48;
    movieMatrixPlain = b.end - b.body >= at + 36 && read(b.body + at, m, 36) && IsIdentityMatrix(m);
    // A zero time is none; one past the calendar's end is damage.
    if (t == 0 || t > uint64_t(kLastSecond) + k1904To1970) return;
    SetUTC(int64_t(t) - int64_t(k1904To1970), &headerDate);
  }

  static bool IsIdentityMatrix(const uint8_t* m) {
    static const uint32_t kIdentity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    for (int i = 0; i < 9; ++i)
      if (BE32(m + 4 * i) != kIdentity[i]) return false;
    return true;
  }

  // What a video track states of its frame; tracks of other kinds are passed over.
  struct Frame {
    bool video = false, plain = true;
    uint32_t codedWidth = 0, codedHeight = 0, trackWidth = 0, trackHeight = 0;
    KIVMovieTurn turn;
  };
  Frame frame;

  void Track(const KIVMovieBox& trak, int depth) {
    Frame f;
    Children(trak, trak.body, depth, [&](const KIVMovieBox& b) {
      if (b.type == FourCC("tkhd")) TrackHeader(b, &f);
      else if (b.type == FourCC("mdia")) Media(b, depth + 1, &f);
    });
    if (!f.video) return;
    ++videoTracks;
    frame = f;
  }

  void TrackHeader(const KIVMovieBox& b, Frame* f) {
    uint8_t h[1];
    if (b.end - b.body < 1 || !read(b.body, h, 1) || h[0] > 1) return void(f->plain = false);
    const uint64_t at = h[0] == 0 ? 40 : 52;
    uint8_t m[44];
    if (b.end - b.body < at + 44 || !read(b.body + at, m, 44)) return void(f->plain = false);
    int32_t matrix[9];
    for (int i = 0; i < 9; ++i) matrix[i] = int32_t(BE32(m + 4 * i));
    f->turn = KIVMovieTurnFromDisplayMatrix(matrix);
    // A matrix that is no right angle (nor the identity) is left to the decoder.
    if (f->turn.IsIdentity() && !IsIdentityMatrix(m)) f->plain = false;
    // 16.16 fixed point; a fraction is a scaled presentation, left to the decoder.
    const uint32_t w = BE32(m + 36), hgt = BE32(m + 40);
    if ((w & 0xFFFF) || (hgt & 0xFFFF)) f->plain = false;
    f->trackWidth = w >> 16;
    f->trackHeight = hgt >> 16;
  }

  void Media(const KIVMovieBox& mdia, int depth, Frame* f) {
    Children(mdia, mdia.body, depth, [&](const KIVMovieBox& b) {
      uint8_t h[12];
      if (b.type == FourCC("hdlr")) {
        if (b.end - b.body >= 12 && read(b.body, h, 12) && BE32(h + 8) == FourCC("vide")) f->video = true;
      } else if (b.type == FourCC("minf")) {
        Children(b, b.body, depth + 1, [&](const KIVMovieBox& s) {
          if (s.type == FourCC("stbl"))
            Children(s, s.body, depth + 2, [&](const KIVMovieBox& d) {
              if (d.type == FourCC("stsd")) SampleDescription(d, depth + 3, f);
            });
        });
      }
    });
  }

  // The first sample entry's coded size; a pixel aspect other than square, or a
  // second entry that may differ, is left to the decoder.
  void SampleDescription(const KIVMovieBox& stsd, int depth, Frame* f) {
    uint8_t h[8];
    if (stsd.end - stsd.body < 8 || !read(stsd.body, h, 8) || BE32(h + 4) != 1) return void(f->plain = false);
    KIVMovieBox entry;
    if (!KIVReadMovieBox(read, stsd.body + 8, stsd.end, &entry) || entry.end - entry.start < 86)
      return void(f->plain = false);
    uint8_t e[4];
    if (!read(entry.start + 32, e, 4)) return void(f->plain = false);
    f->codedWidth = (uint32_t(e[0]) << 8) | e[1];
    f->codedHeight = (uint32_t(e[2]) << 8) | e[3];
    Children(entry, entry.start + 86, depth, [&](const KIVMovieBox& b) {
      uint8_t p[8];
      if (b.type == FourCC("pasp") && (b.end - b.body < 8 || !read(b.body, p, 8) || BE32(p) != BE32(p + 4)))
        f->plain = false;
    });
  }

  // A user-data text: its length, a language code and the bytes; or, as some
  // writers store it, a 'data' box as in an item list.
  std::string UserText(const KIVMovieBox& b) {
    uint8_t h[8];
    const uint64_t n = b.end - b.body;
    if (n >= 4 && read(b.body, h, 4)) {
      const uint32_t length = (uint32_t(h[0]) << 8) | h[1];
      if (length && length + 4 <= n) {
        std::string s;
        return Bytes(b.body + 4, length, &s) ? Clean(s) : std::string();
      }
    }
    if (n >= 16 && read(b.body + 4, h, 4) && BE32(h) == FourCC("data")) return ItemText(b);
    return {};
  }

  void UserData(const KIVMovieBox& udta, int depth) {
    Children(udta, udta.body, depth, [&](const KIVMovieBox& b) {
      if (b.type == Copyright("day")) {
        VTDateTime d;
        if (!dayDate.year && ParseISODate(UserText(b), &d)) dayDate = d;
      } else if (b.type == Copyright("mak")) {
        if (udtaMake.empty()) udtaMake = UserText(b);
      } else if (b.type == Copyright("mod")) {
        if (udtaModel.empty()) udtaModel = UserText(b);
      } else if (b.type == Copyright("xyz")) {
        if (!udtaPlace)
          udtaPlace = KIVParseISO6709(UserText(b), &place[1][0], &place[1][1], &place[1][2], &placeAltitude[1]);
      } else if (b.type == FourCC("thmb")) {
        Thumbnail(b);
      } else if (b.type == FourCC("TAGS")) {
        MakerTags(b);
      } else if (b.type == FourCC("GPMF")) {
        GoProSettings(b);
      } else if (b.type == FourCC("meta")) {
        Meta(b, depth + 1);
      }
    });
  }

  // A 'thmb' box: 4 bytes, the format's name ("jpeg"), then the picture. Kept when
  // it is a JPEG with a frame, as a place in the file.
  void Thumbnail(const KIVMovieBox& b) {
    if (thumbLength || b.end - b.body <= 8 + 3 || b.end > UINT32_MAX) return;
    const uint64_t at = b.body + 8, n = b.end - at;
    std::vector<uint8_t> head(size_t(std::min<uint64_t>(n, 64 * 1024)));
    if (!read(at, head.data(), uint32_t(head.size())) || head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF) return;
    uint16_t w = 0, h = 0;
    if (KIVBasicJPEGGetSizeFromMemory(head.data(), head.size(), &w, &h) != 0 || !w || !h) return;
    thumbOffset = uint32_t(at);
    thumbLength = uint32_t(n);
    thumbWidth = w;
    thumbHeight = h;
  }
  uint32_t thumbOffset = 0, thumbLength = 0;
  uint16_t thumbWidth = 0, thumbHeight = 0;

  // Pentax's TAGS atom starts with the make in 24 bytes, ended by a NUL.
  void MakerTags(const KIVMovieBox& b) {
    std::string s;
    if (!makerMake.empty() || b.end - b.body < 24 || !Bytes(b.body, 24, &s)) return;
    if (s.compare(0, 6, "PENTAX") != 0 || s.find('\0') == std::string::npos) return;
    makerMake = Clean(s);
  }

  // GoPro's telemetry of the whole movie ('GPMF' in the user data): key-length-value
  // entries (a key, a type, the size of one item and their count, the data padded to
  // 4 bytes); its first device ('DEVC', type 0: entries inside) names the model in
  // 'MINF', a text. Its first bytes are read, where the global settings stand.
  void GoProSettings(const KIVMovieBox& b) {
    std::string s;
    if (!gpmfModel.empty() || !Bytes(b.body, std::min<uint64_t>(b.end - b.body, kMaxText), &s)) return;
    auto entry = [&](size_t at, uint32_t* key, char* type, size_t* length) {
      if (at + 8 > s.size()) return false;
      const auto* h = reinterpret_cast<const uint8_t*>(s.data() + at);
      *key = BE32(h);
      *type = char(h[4]);
      *length = size_t(h[5]) * ((size_t(h[6]) << 8) | h[7]);
      return true;
    };
    uint32_t key = 0;
    char type = 0;
    size_t length = 0;
    if (!entry(0, &key, &type, &length) || key != FourCC("DEVC") || type != 0) return;
    const size_t end = std::min(s.size(), 8 + length);
    for (size_t at = 8; entry(at, &key, &type, &length) && at + 8 + length <= end; at += 8 + ((length + 3) & ~size_t(3))) {
      if (key == FourCC("MINF") && type == 'c') {
        gpmfModel = Clean(s.substr(at + 8, length));
        return;
      }
    }
  }
  std::string gpmfModel;

  // The first 'data' box of an item: a UTF-8 text, or empty.
  std::string ItemText(const KIVMovieBox& item) {
    std::string text;
    Children(item, item.body, 1, [&](const KIVMovieBox& b) {
      if (!text.empty() || b.type != FourCC("data") || b.end - b.body < 8) return;
      uint8_t h[8];
      if (!read(b.body, h, 8)) return;
      const uint32_t kind = BE32(h);
      // Well-known types 1 (UTF-8) and 4 (UTF-8 for sorting).
      if (kind != 1 && kind != 4) return;
      std::string s;
      if (Bytes(b.body + 8, b.end - b.body - 8, &s)) text = Clean(s);
    });
    return text;
  }

  // QuickTime's meta holds its boxes at once; ISO's is a full box, 4 bytes later.
  void Meta(const KIVMovieBox& meta, int depth) {
    uint8_t h[12];
    uint64_t from = meta.body;
    if (meta.end - meta.body >= 12 && read(meta.body, h, 12) && BE32(h + 4) != FourCC("hdlr") &&
        (BE32(h + 8) == FourCC("hdlr") || BE32(h) == 0))
      from += 4;
    std::vector<std::string> keys;
    Children(meta, from, depth, [&](const KIVMovieBox& b) {
      if (b.type == FourCC("keys")) Keys(b, &keys);
    });
    Children(meta, from, depth, [&](const KIVMovieBox& b) {
      if (b.type == FourCC("ilst")) Items(b, keys, depth + 1);
    });
  }

  // The key names in order: version and flags, a count, then size + namespace + name.
  void Keys(const KIVMovieBox& b, std::vector<std::string>* keys) {
    uint8_t h[8];
    if (!keys->empty() || b.end - b.body < 8 || !read(b.body, h, 8)) return;
    const uint32_t count = BE32(h + 4);
    uint64_t pos = b.body + 8;
    for (uint32_t i = 0; i < count && ++boxes < kMaxBoxes; ++i) {
      if (b.end - pos < 8 || !read(pos, h, 8)) return;
      const uint32_t size = BE32(h);
      if (size < 8 || size > b.end - pos) return;
      std::string name;
      if (BE32(h + 4) != FourCC("mdta") || !Bytes(pos + 8, size - 8, &name)) name.clear();
      keys->push_back(name);
      pos += size;
    }
  }

  void Items(const KIVMovieBox& ilst, const std::vector<std::string>& keys, int depth) {
    Children(ilst, ilst.body, depth, [&](const KIVMovieBox& item) {
      const uint32_t t = item.type;
      std::string key;
      if (t >= 1 && t <= keys.size()) key = keys[t - 1];
      if (key == "com.apple.quicktime.creationdate") {
        VTDateTime d;
        if (!appleDate.year && ParseISODate(ItemText(item), &d)) appleDate = d;
      } else if (key == "com.apple.quicktime.make") {
        if (appleMake.empty()) appleMake = ItemText(item);
      } else if (key == "com.apple.quicktime.model") {
        if (appleModel.empty()) appleModel = ItemText(item);
      } else if (key == "com.apple.quicktime.location.ISO6709") {
        if (!applePlace)
          applePlace = KIVParseISO6709(ItemText(item), &place[0][0], &place[0][1], &place[0][2], &placeAltitude[0]);
      } else if (!key.empty() || t < 256) {
        // A key of no interest, or an index past the key list.
      } else if (t == Copyright("day")) {
        VTDateTime d;
        if (!dayDate.year && ParseISODate(ItemText(item), &d)) dayDate = d;
      } else if (t == Copyright("mak")) {
        if (itemMake.empty()) itemMake = ItemText(item);
      } else if (t == Copyright("mod")) {
        if (itemModel.empty()) itemModel = ItemText(item);
      } else if (t == Copyright("xyz")) {
        if (!udtaPlace)
          udtaPlace = KIVParseISO6709(ItemText(item), &place[1][0], &place[1][1], &place[1][2], &placeAltitude[1]);
      }
    });
  }

  static const std::string& First(const std::string& a, const std::string& b, const std::string& c,
                                  const std::string& d) {
    return !a.empty() ? a : !b.empty() ? b : !c.empty() ? c : d;
  }

  void Into(KIVMovieFacts* out) {
    if (videoTracks == 1 && movieMatrixPlain && frame.plain && frame.codedWidth && frame.codedHeight &&
        frame.codedWidth == frame.trackWidth && frame.codedHeight == frame.trackHeight)
      frame.turn.ShownSize(int32_t(frame.codedWidth), int32_t(frame.codedHeight), &out->frameWidth,
                           &out->frameHeight);
    if (appleDate.year) out->capture = appleDate;
    else if (dayDate.year) out->capture = dayDate;
    else if (headerDate.year) {
      out->capture = headerDate;
      out->captureIsFileTime = true;
    }
    out->make = First(appleMake, udtaMake, itemMake, makerMake);
    out->model = First(appleModel, udtaModel, itemModel, gpmfModel);
    out->thumbOffset = thumbOffset;
    out->thumbLength = thumbLength;
    out->thumbWidth = thumbWidth;
    out->thumbHeight = thumbHeight;
    const int which = applePlace ? 0 : udtaPlace ? 1 : -1;
    if (which >= 0) {
      out->hasPosition = true;
      out->latitude = place[which][0];
      out->longitude = place[which][1];
      out->altitude = place[which][2];
      out->hasAltitude = placeAltitude[which];
    }
  }
};

// One signed ISO 6709 coordinate of `degreeDigits` whole-degree digits (2 for
// latitude, 3 for longitude), in degrees, DDMM or DDMMSS form; `pos` moves past it.
bool Coordinate(const std::string& s, size_t* pos, int degreeDigits, double* out) {
  size_t i = *pos;
  if (i >= s.size() || (s[i] != '+' && s[i] != '-')) return false;
  const bool negative = s[i++] == '-';
  const size_t start = i;
  while (i < s.size() && std::isdigit(uint8_t(s[i]))) ++i;
  const size_t whole = i - start;
  double fraction = 0;
  if (i < s.size() && s[i] == '.') {
    double scale = 0.1;
    ++i;
    const size_t f = i;
    for (; i < s.size() && std::isdigit(uint8_t(s[i])); ++i) {
      fraction += (s[i] - '0') * scale;
      scale /= 10;
    }
    if (i == f) return false;
  }
  auto number = [&](size_t from, size_t n) {
    double v = 0;
    for (size_t k = 0; k < n; ++k) v = v * 10 + (s[start + from + k] - '0');
    return v;
  };
  double v = 0;
  const size_t d = size_t(degreeDigits);
  if (whole == d) {
    v = number(0, d) + fraction;
  } else if (whole == d + 2) {
    const double m = number(d, 2) + fraction;
    if (m >= 60) return false;
    v = number(0, d) + m / 60;
  } else if (whole == d + 4) {
    const double m = number(d, 2), sec = number(d + 2, 2) + fraction;
    if (m >= 60 || sec >= 60) return false;
    v = number(0, d) + m / 60 + sec / 3600;
  } else {
    return false;
  }
  *out = negative ? -v : v;
  *pos = i;
  return true;
}

bool Digits(const std::string& s, size_t pos, size_t n, int* out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t k = 0; k < n; ++k) {
    if (!std::isdigit(uint8_t(s[pos + k]))) return false;
    v = v * 10 + (s[pos + k] - '0');
  }
  *out = v;
  return true;
}

int MonthOf(const std::string& word) {
  static const char* kMonths[12] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  if (word.size() < 3) return 0;
  for (int m = 0; m < 12; ++m)
    if (std::tolower(uint8_t(word[0])) == kMonths[m][0] && std::tolower(uint8_t(word[1])) == kMonths[m][1] &&
        std::tolower(uint8_t(word[2])) == kMonths[m][2])
      return m + 1;
  return 0;
}

// "HH:MM[:SS]" at the start of `s`.
bool ClockTime(const std::string& s, int* h, int* m, int* sec) {
  *sec = 0;
  if (!Digits(s, 0, 2, h) || s.size() < 5 || s[2] != ':' || !Digits(s, 3, 2, m)) return false;
  if (s.size() >= 8 && s[5] == ':' && !Digits(s, 6, 2, sec)) return false;
  return true;
}

struct RIFFWalker {
  explicit RIFFWalker(const KIVMovieRead& r) : read(r) {}
  const KIVMovieRead& read;
  int chunks = 0;
  VTDateTime original, created;
  uint32_t headerWidth = 0, headerHeight = 0;
  int32_t codedWidth = 0, codedHeight = 0;  // a bitmap header's height may be negative (top-down)
  bool streamIsVideo = false, aspectWide = false;
  int videoStreams = 0;

  std::string Text(uint64_t pos, uint32_t size) {
    std::string s(size < 64 ? size : 64, '\0');
    if (!s.empty() && !read(pos, reinterpret_cast<uint8_t*>(s.data()), uint32_t(s.size()))) return {};
    return Clean(s);
  }

  // The chunks in [from, to): id, little-endian size, data padded to an even length.
  void Walk(uint64_t from, uint64_t to, int depth) {
    if (depth > kMaxDepth) return;
    uint8_t h[12];
    for (uint64_t pos = from; to - pos >= 8 && ++chunks < kMaxBoxes;) {
      if (!read(pos, h, 8)) return;
      const uint32_t id = BE32(h);
      uint64_t size = LE32(h + 4);
      const uint64_t body = pos + 8;
      const bool list = id == FourCC("LIST") || id == FourCC("RIFF");
      bool cut = false;
      if (size > to - body) {
        // A list cut short keeps what it holds; nothing can follow it.
        if (!list) return;
        size = to - body;
        cut = true;
      }
      if (list && size >= 4 && read(body, h + 8, 4) && BE32(h + 8) != FourCC("movi")) {
        const bool stream = BE32(h + 8) == FourCC("strl");
        if (stream) streamIsVideo = false;
        Walk(body + 4, body + size, depth + 1);
        if (stream && streamIsVideo) ++videoStreams;
      } else if (id == FourCC("avih") && size >= 40 && read(body + 32, h, 8)) {
        headerWidth = LE32(h);
        headerHeight = LE32(h + 4);
      } else if (id == FourCC("strh") && size >= 4 && read(body, h, 4)) {
        streamIsVideo = BE32(h) == FourCC("vids");
      } else if (id == FourCC("strf") && streamIsVideo && size >= 12 && read(body + 4, h, 8)) {
        codedWidth = int32_t(LE32(h));
        codedHeight = int32_t(LE32(h + 4));
      } else if (id == FourCC("vprp")) {
        // The frame's aspect and its active size: pixels other than square are left
        // to the decoder, which widens by them.
        uint8_t v[12];
        if (size < 32 || !read(body + 20, v, 12)) {
          aspectWide = true;
        } else {
          const uint64_t aspectDen = v[0] | (v[1] << 8), aspectNum = v[2] | (v[3] << 8);
          const uint64_t activeW = LE32(v + 4), activeH = LE32(v + 8);
          if (aspectNum && aspectDen && activeW && activeH && aspectNum * activeH != aspectDen * activeW)
            aspectWide = true;
        }
      } else if (id == FourCC("IDIT")) {
        VTDateTime d;
        if (!original.year && KIVParseRIFFDate(Text(body, uint32_t(size)), &d)) original = d;
      } else if (id == FourCC("ICRD")) {
        VTDateTime d;
        if (!created.year && KIVParseRIFFDate(Text(body, uint32_t(size)), &d)) created = d;
      }
      if (cut) return;
      pos = body + size + (size & 1);
      if (pos > to) return;
    }
  }
};

}  // namespace

bool KIVParseISO6709(const std::string& text, double* latitude, double* longitude, double* altitude,
                     bool* hasAltitude) {
  size_t pos = 0;
  double lat = 0, lon = 0, alt = 0;
  if (!Coordinate(text, &pos, 2, &lat) || !Coordinate(text, &pos, 3, &lon)) return false;
  if (std::fabs(lat) > 90 || std::fabs(lon) > 180) return false;
  bool withAltitude = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    char* end = nullptr;
    const std::string rest = text.substr(pos);
    alt = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str() || !std::isfinite(alt)) return false;
    pos += size_t(end - rest.c_str());
    withAltitude = true;
  }
  // What may follow: the coordinate reference system and the closing '/'.
  if (pos < text.size() && text[pos] != '/' && text.compare(pos, 3, "CRS") != 0) return false;
  *latitude = lat;
  *longitude = lon;
  *altitude = alt;
  *hasAltitude = withAltitude;
  return true;
}

bool KIVParseRIFFDate(const std::string& raw, VTDateTime* out) {
  std::string s = raw;
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
  VTDateTime d;
  int Y = 0, M = 0, D = 0, h = 0, m = 0, sec = 0;
  bool time = false;
  if (Digits(s, 0, 4, &Y)) {
    // Year first, any separators: 2009/10/27 12:14:34, 2003:03:10 15:04, 2020-08-28.
    if (s.size() < 10 || std::isdigit(uint8_t(s[4])) || !Digits(s, 5, 2, &M) || std::isdigit(uint8_t(s[7])) ||
        !Digits(s, 8, 2, &D) || s[4] != s[7])
      return false;
    if (s.size() > 10) {
      if ((s[10] != ' ' && s[10] != 'T') || !ClockTime(s.substr(11), &h, &m, &sec)) return false;
      time = true;
    }
  } else {
    // The C library's form, the weekday optional: "Mon Mar 10 15:04:43 2003".
    std::vector<std::string> words;
    for (size_t i = 0; i < s.size();) {
      while (i < s.size() && s[i] == ' ') ++i;
      const size_t b = i;
      while (i < s.size() && s[i] != ' ') ++i;
      if (i > b) words.push_back(s.substr(b, i - b));
    }
    if (words.size() == 5) words.erase(words.begin());
    if (words.size() != 4 || !(M = MonthOf(words[0])) || words[1].size() > 2 ||
        !Digits(words[1], 0, words[1].size(), &D) || !ClockTime(words[2], &h, &m, &sec) || words[3].size() != 4 ||
        !Digits(words[3], 0, 4, &Y))
      return false;
    time = true;
  }
  d.year = int16_t(Y);
  d.month = uint16_t(M);
  d.day = uint16_t(D);
  d.hour = uint16_t(h);
  d.minute = uint16_t(m);
  d.second = uint16_t(sec);
  d.dateOnly = !time;
  if (!ValidCalendar(d)) return false;
  *out = d;
  return true;
}

void KIVReadQuickTimeFacts(const KIVMovieRead& read, uint64_t size, KIVMovieFacts* out) {
  if (!out) return;
  *out = KIVMovieFacts();
  Walker w(read);
  w.Top(size);
  w.Into(out);
  // Without a thumbnail box, the one of the movie's XMP packet.
  uint64_t at = 0;
  uint32_t length = 0;
  KIVFoundEmbeddedJPEG found;
  if (out->thumbLength || !KIVFindMovieXMP(read, size, &at, &length) ||
      !KIVReadXMPThumbnail(read, size, at, length, &found))
    return;
  out->thumbOffset = found.offset;
  out->thumbLength = found.length;
  out->thumbRuns = std::move(found.runs);
  out->thumbWidth = found.width;
  out->thumbHeight = found.height;
}

void KIVReadRIFFFacts(const KIVMovieRead& read, uint64_t size, KIVMovieFacts* out) {
  if (!out) return;
  *out = KIVMovieFacts();
  uint8_t h[12];
  if (size < 12 || !read(0, h, 12) || std::memcmp(h, "RIFF", 4) != 0) return;
  RIFFWalker w(read);
  w.Walk(0, size, 0);
  if (w.original.year) out->capture = w.original;
  else if (w.created.year) out->capture = w.created;
  // The frame where the main header and the one video stream's bitmap header agree.
  const int64_t height = w.codedHeight < 0 ? -int64_t(w.codedHeight) : int64_t(w.codedHeight);
  if (w.videoStreams == 1 && !w.aspectWide && w.codedWidth > 0 && height > 0 && height <= 0xFFFF &&
      w.codedWidth <= 0xFFFF && uint32_t(w.codedWidth) == w.headerWidth && uint64_t(height) == w.headerHeight) {
    out->frameWidth = w.codedWidth;
    out->frameHeight = int32_t(height);
  }
}

void KIVReadMovieFacts(const KIVMovieRead& read, uint64_t size, KIVMovieFacts* out) {
  uint8_t h[4];
  if (size >= 4 && read(0, h, 4) && std::memcmp(h, "RIFF", 4) == 0) KIVReadRIFFFacts(read, size, out);
  else KIVReadQuickTimeFacts(read, size, out);
}

int KIVMovieLoadFacts(const std::string& path, KIVMovieFacts* out) {
  if (!out) return kKIVBadArgument;
  *out = KIVMovieFacts();
  VTFILE* f = vtfopen(path.c_str(), "rb");
  if (!f) return kKIVFileError;
  int64_t size = 0;
  const bool sized = vtfseek(f, 0, SEEK_END) && vtftell(f, &size) && size >= 0;
  auto read = [f](uint64_t pos, uint8_t* bytes, uint32_t n) {
    uint32_t got = 0;
    return vtfseek(f, int64_t(pos), SEEK_SET) && vtfread(f, bytes, n, &got) && got == n;
  };
  if (sized) KIVReadMovieFacts(read, uint64_t(size), out);
  vtfclose(f);
  return sized ? kKIVOK : kKIVFileError;
}

void KIVApplyMovieFacts(const KIVMovieFacts& facts, KIVImageInfoRec* rec) {
  if (!rec) return;
  if (!facts.make.empty()) rec->cameraMake = facts.make;
  if (!facts.model.empty()) rec->cameraModel = facts.model;
  if (facts.capture.year) {
    rec->captureDate = facts.capture;
    if (KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec)) {
      L->captureDateFromExif = true;
      L->captureDateIsEditDate = facts.captureIsFileTime;
    }
  }
  if (facts.thumbLength) {
    if (KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec)) {
      L->thumbJPEGOffset = facts.thumbOffset;
      L->thumbJPEGLength = facts.thumbLength;
      L->thumbRuns = facts.thumbRuns;
      L->thumbWidth = int16_t(std::min<uint16_t>(facts.thumbWidth, 32767));
      L->thumbHeight = int16_t(std::min<uint16_t>(facts.thumbHeight, 32767));
    }
  }
  if (facts.hasPosition) {
    KIVGPSInfo* gps = rec->GetGPSInfo();
    *gps = KIVGPSInfo();
    gps->valid = true;
    gps->latitude = facts.latitude;
    gps->longitude = facts.longitude;
    gps->hasAltitude = facts.hasAltitude;
    gps->altitude = float(facts.altitude);
  }
}
