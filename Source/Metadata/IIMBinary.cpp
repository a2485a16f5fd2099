/*
 * Turns an IPTCRec into a flat run of IIM datasets and back. Packing walks IPTCFieldTable, brings
 * each value from UTF-8 to the write encoding and hands it to BlockWriter. Reading first settles
 * one text encoding for the whole block, then walks the same bytes a second time to fill the
 * record. Datasets that the record does not model are kept in its extra slots and go out again
 * when a photo's block is packed. IPTCIIMCuts repeats the packer's choices to foretell which
 * values get shortened, so the two must change together.
 */
#include "Metadata/IIMBinary.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCEncodings.h"
#include "Metadata/IPTCInternal.h"
#include "Metadata/IPTCLabels.h"
#include "Metadata/XMPRead.h"
#include "Records/KIVPrefs.h"

namespace {

// Shared by the whole process and read during packing, which may run on any thread; hence atomic.
std::atomic<bool> gSynchColorClassAndUrgency{false};

constexpr uint8_t kTagMarker = 0x1C;
// The length field has 16 bits and its top bit marks the extended form, so 32,767 is the largest
// length the short form can state.
constexpr uint32_t kExtendedThreshold = 0x8000;
// The reader compares only the first three bytes with this, so a longer 1:90 value that starts
// with it still counts as UTF-8. The Latin-1 mark below has to match as a whole.
const char kUTF8Designation[] = "\x1B%G";
const char kLatin1Designation[] = "\x1B.A";  // ISO 2022: ISO 8859-1 as G2
constexpr IPTCFieldID kSCCUDataSet = 0x02F3;  // where a stray 0:0 "SCCU" dataset is kept

// Datasets that the record models (and so are read in the read encoding).
bool IsRecordField(IPTCFieldID id) {
  // The high byte of an identifier is the record number and the low byte the dataset, so 0x0278 is
  // 2:120. The answer decides the path of a dataset in reading: true means its text is converted
  // and stored as a field, false means it is handled as raw bytes.
  if (id == 0x8027 || id == 0x8029) return false;
  if (id >= 0x8001 && id <= 0x802D) return true;
  for (IPTCFieldID f : IPTCFieldTable)
    if (f == id) return true;
  return false;
}

// Builds the block by appending only, so datasets stand in the order of the Add calls and the
// caller is responsible for that order.
class BlockWriter {
 public:
  void Add(IPTCFieldID id, const std::string& data) { Add(id, reinterpret_cast<const uint8_t*>(data.data()), data.size()); }

  void Add(IPTCFieldID id, const uint8_t* data, size_t size) {
    uint64_t n = size;
    if (n > std::numeric_limits<uint32_t>::max()) {
      // Beyond what a 32-bit length can say: cut, but never inside a UTF-8 character.
      n = std::numeric_limits<uint32_t>::max();
      while (n > 0 && (data[n] & 0xC0) == 0x80) --n;
    }
    // The short form is marker, record, dataset, two length bytes, data. Identifier 0x0219 with
    // "cat" becomes 1C 02 19 00 03 63 61 74.
    m_block.push_back(static_cast<char>(kTagMarker));
    m_block.push_back(static_cast<char>(id >> 8));
    m_block.push_back(static_cast<char>(id & 0xFF));
    if (n < kExtendedThreshold) {
      m_block.push_back(static_cast<char>(n >> 8));
      m_block.push_back(static_cast<char>(n & 0xFF));
    } else {
      // Extended form: the top bit flags it, the rest counts the length bytes.
      m_block.push_back(static_cast<char>(0x80));
      // Four length bytes follow, most significant first. For 32,768 bytes of data the length part
      // reads 80 04 00 00 80 00.
      m_block.push_back(static_cast<char>(0x04));
      for (int shift = 24; shift >= 0; shift -= 8) m_block.push_back(static_cast<char>((n >> shift) & 0xFF));
    }
    m_block.append(reinterpret_cast<const char*>(data), n);
  }

  // Refers to the writer's own buffer: it is good only while the writer lives, and a later Add
  // changes it.
  const std::string& Block() const { return m_block; }

 private:
  std::string m_block;
};

// Called twice by the packer, so that kept datasets of record 1 come before the record 2 fields
// and all others after them. Slots without data or with length 0 are passed over.
void AddExtras(BlockWriter& w, const IPTCRec& rec, bool recordOne) {
  for (uint32_t i = 0; i < rec.extraCount && i < kIPTCMaxExtraDataSets; ++i) {
    if (!rec.extraData[i] || rec.extraLengths[i] == 0) continue;
    if (((rec.extraIDs[i] >> 8) == 1) != recordOne) continue;
    w.Add(rec.extraIDs[i], rec.extraData[i], rec.extraLengths[i]);
  }
}

// Expects UTF-8 in `text`. With `utf8` set it leaves the text as it is and cannot fail; otherwise
// false means the conversion failed.
bool ToWriteEncoding(std::string& text, bool utf8, const std::string& encoding) {
  return utf8 || IPTCConvertEncoding(text, "UTF-8", encoding);
}

// The UTF-8 text in the write encoding, cut by whole characters until it fits `max`
// bytes (0: no bound). *cut tells whether anything was dropped.
bool ToBoundedWriteEncoding(std::string& text, bool utf8, const std::string& encoding, uint32_t max, bool* cut) {
  *cut = false;
  // Works on a copy because the cutting below needs the UTF-8 original to find character
  // boundaries. If a conversion fails, `text` is left unchanged.
  std::string converted = text;
  if (!ToWriteEncoding(converted, utf8, encoding)) return false;
  if (max == 0 || converted.size() <= max) {
    text.swap(converted);
    return true;
  }
  *cut = true;
  // The longest prefix that ends at a character boundary and fits once converted.
  // A longer prefix never converts shorter, so halving finds it; dropping one
  // character at a time converted a long text thousands of times.
  std::vector<size_t> ends{0};
  for (size_t i = 1; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ends.push_back(i);
  // For "Zoé" in UTF-8 (4 bytes) and a `max` of 3, `ends` is {0, 1, 2} and the search starts at 0
  // and 3. Prefixes of 1 and 2 bytes both fit, the gap closes at 2 and 3, and the result is "Zo":
  // the two bytes of "é" are dropped together.
  size_t fits = 0, tooLong = ends.size();  // ends[fits] fits; ends[tooLong] (the whole text) does not
  std::string best;
  if (!ToWriteEncoding(best, utf8, encoding)) return false;
  while (tooLong - fits > 1) {
    const size_t mid = fits + (tooLong - fits) / 2;
    std::string probe = text.substr(0, ends[mid]);
    if (!ToWriteEncoding(probe, utf8, encoding)) return false;
    // The size is measured after conversion, since the bound applies to the bytes written and a
    // character can take a different number of bytes in each encoding.
    if (probe.size() <= max) {
      fits = mid;
      best.swap(probe);
    } else {
      tooLong = mid;
    }
  }
  text.swap(best);
  return true;
}

// Copies the data, because the block belongs to the caller while the slots belong to the record.
// When all slots are taken or memory runs out, the dataset is dropped without an error and the
// rest of the block is still read.
void KeepExtraDataSet(IPTCRec& rec, IPTCFieldID id, const uint8_t* data, uint32_t n) {
  if (rec.extraCount >= kIPTCMaxExtraDataSets) return;
  uint32_t slot = rec.extraCount;
  std::free(rec.extraData[slot]);
  rec.extraData[slot] = nullptr;
  rec.extraLengths[slot] = 0;
  // At least one byte is requested, so a null result can only mean that the allocation failed, not
  // that the dataset was empty.
  auto* copy = static_cast<uint8_t*>(std::malloc(n ? n : 1));
  if (!copy) return;
  std::memcpy(copy, data, n);
  rec.extraData[slot] = copy;
  rec.extraLengths[slot] = n;
  rec.extraIDs[slot] = id;
  // Counted last, so a slot below extraCount has its data, length and identifier set.
  ++rec.extraCount;
}

// Splits a joined list into its items and joins them again in the form the formatter gives. It
// runs after the whole block has been read, because repeated datasets are appended one by one
// until then. An empty list is left alone.
void NormaliseList(IPTCRec& rec, IPTCFieldID id) {
  std::string text, joined;
  if (!IPTCGetDataSet(&rec, id, 0, true, text) || text.empty()) return;
  if (id == kIPTCKeywords || id == kIPTCByline) {
    std::vector<std::string> items;
    IPTCGetFieldItems(&rec, id, text, items);
    IPTCFormatVectorAsString(items, joined, true);
  } else {
    IPTCGetRepeatableItemsAsString(text, joined, true);
  }
  IPTCSetDataSet(&rec, id, 0, joined);
}

bool IsASCII(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// `raw` in UTF-8 from `encoding` into `text`; false when some of its bytes are no
// character there (the conversion fails or gives "?", a control character or the
// replacement character for them).
bool ReadsWhole(const std::string& raw, const std::string& encoding, std::string& text) {
  // `text` is overwritten even when the answer is false, and the reader then keeps what the
  // conversion left while marking the record as unreadable.
  text = raw;
  if (!IPTCConvertEncoding(text, encoding, "UTF-8")) return false;
  std::u16string units;
  if (!UTF8ToUTF16(text, units)) return false;
  for (char16_t u : units)
    if ((u >= 0x80 && u < 0xA0) || u == 0xFFFD) return false;
  // The way back catches replaced bytes that the checks above let through: a byte that became "?"
  // converts back to 3F, which differs from the original byte.
  std::string back = text;
  return IPTCConvertEncoding(back, "UTF-8", encoding) && back == raw;
}

// Calls `each` with the identifier and data of every dataset from the block's start
// while datasets follow one another wholly inside it; the reader's walk.
template <typename Each>
void ForEachDataSet(const uint8_t* data, uint64_t size, Each each) {
  // Needs room for the five-byte header and a marker at `pos`; padding or foreign bytes after the
  // last dataset therefore end the walk quietly.
  uint64_t pos = 0;
  while (pos + 5 <= size && data[pos] == kTagMarker) {
    const IPTCFieldID id = static_cast<IPTCFieldID>((data[pos + 1] << 8) | data[pos + 2]);
    const uint32_t word = (static_cast<uint32_t>(data[pos + 3]) << 8) | data[pos + 4];
    uint64_t header = 5;
    uint64_t n = word;
    if (word & 0x8000) {
      const uint32_t count = word & 0x7FFF;
      // More than four length bytes would overflow the 32 bits that the format's lengths are held
      // to here, and a count of 0 gives no length at all. The length bytes themselves must also
      // lie inside the block before they are read.
      if (count == 0 || count > 4 || pos + 5 + count > size) break;
      n = 0;
      for (uint32_t k = 0; k < count; ++k) n = (n << 8) | data[pos + 5 + k];
      header += count;
    }
    // The subtraction cannot wrap, since the header is already known to fit. In an 8-byte block
    // holding "cat", 8 - 0 - 5 leaves 3, so a stated length of 3 passes and 4 ends the walk.
    if (n > size - pos - header) break;  // runs past the block: keep what came before
    each(id, data + pos + header, n);
    pos += header + n;
  }
}

// The texts the XMP record gives a dataset: one per item of a list field.
std::vector<std::string> TwinTexts(const IPTCRec& xmp, IPTCFieldID id, uint8_t occurrence) {
  std::vector<std::string> out;
  std::string text;
  if (!IPTCGetDataSet(&xmp, id, occurrence, false, text) || text.empty()) return out;
  if (IPTCIsRepeatableField(id) && id != kIPTCSupplementalCategory)
    IPTCGetFieldItems(&xmp, id, text, out);
  else
    out.push_back(text);
  // Line breaks become LF here and in ReadsAsTwin, so a text that differs from its twin only in
  // its kind of line break still matches.
  for (std::string& t : out) FixLineEndings(t, t, 1);
  return out;
}

// Whether `raw`, read in `encoding`, is one of the twin's texts (or, cut to the
// dataset's IIM length, the start of one).
bool ReadsAsTwin(const std::string& raw, IPTCFieldID id, const std::string& encoding,
                 const std::vector<std::string>& twins) {
  std::string text = raw;
  if (!IPTCConvertEncoding(text, encoding, "UTF-8")) return false;
  FixLineEndings(text, text, 1);
  // Only data that reaches the full IIM length may match as a prefix. A 64-byte keyword can stand
  // for an 80-byte twin, while a shorter one has to equal its twin.
  const bool cut = IIMMaxDataLength(id) != 0 && raw.size() >= IIMMaxDataLength(id);
  for (const std::string& twin : twins)
    if (twin == text || (cut && twin.size() > text.size() && twin.compare(0, text.size(), text) == 0)) return true;
  return false;
}

// The encoding the XMP twins of the block's unmarked datasets beyond ASCII show: the
// one that reads the most of them as their twin's text; empty where none does, or
// where two tie.
std::string EncodingTheTwinsShow(const std::vector<std::pair<IPTCFieldID, std::string>>& datasets,
                                 const std::string& packet, const std::string& setting) {
  // Each candidate gets one vote for every dataset it decodes to its twin. The bytes "Caf" 8E
  // against the twin "Café" vote for MACROMAN, because CP1252 reads 8E as "Ž". ASCII datasets are
  // passed over, as they read alike in both and would only cause ties.
  if (packet.empty()) return std::string();
  IPTCRec xmp;
  if (!IPTC_XMP_Utils::LoadXMPMetadata(packet.data(), packet.size(), nullptr, false, false, &xmp))
    return std::string();
  std::vector<std::string> candidates{"CP1252", "MACROMAN"};
  // A read encoding of another script reads its own bytes.
  if (setting != "UTF-8" && setting != "ANSI_X3.4-1986" && setting != "CP1252" && setting != "MACROMAN")
    candidates.push_back(setting);
  std::vector<int> votes(candidates.size(), 0);
  uint8_t suppOccurrence = 0;
  for (const auto& [id, raw] : datasets) {
    // Counted before any dataset is skipped, so the number stays that of the category's slot in
    // the record. The record has three slots, so later occurrences have no twin.
    const uint8_t occurrence = id == kIPTCSupplementalCategory ? ++suppOccurrence : 0;
    if (IsASCII(raw) || occurrence > 3) continue;
    const std::vector<std::string> twins = TwinTexts(xmp, id, occurrence);
    if (twins.empty()) continue;
    for (size_t c = 0; c < candidates.size(); ++c)
      if (ReadsAsTwin(raw, id, candidates[c], twins)) ++votes[c];
  }
  const auto best = std::max_element(votes.begin(), votes.end());
  // Returning nothing lets the caller fall back to guessing from the texts alone.
  if (*best == 0 || std::count(votes.begin(), votes.end(), *best) > 1) return std::string();
  return candidates[size_t(best - votes.begin())];
}

}  // namespace

// The sources are asked in falling order of certainty: a 1:90 mark, the user's named encoding when
// guessing is off, the XMP twins, then the guess from the texts. UTF-8 wins if both marks occur.
// The whole block is walked before deciding, so a mark counts wherever it stands.
std::string IIMBlockTextEncoding(const IPTCCodingPrefs& prefs, const uint8_t* data, size_t length) {
  if (!data) return prefs.iptcReadEncoding;
  bool utf8 = false, latin1 = false, high = false;
  std::vector<std::string> texts;
  std::vector<std::pair<IPTCFieldID, std::string>> datasets;
  ForEachDataSet(data, length, [&](IPTCFieldID id, const uint8_t* bytes, uint64_t n) {
    const std::string raw(reinterpret_cast<const char*>(bytes), n);
    if (id == kIPTCCodedCharacterSet) {
      utf8 = utf8 || raw.compare(0, 3, kUTF8Designation) == 0;
      latin1 = latin1 || raw == kLatin1Designation;
    } else if (n && IsRecordField(id)) {
      texts.push_back(raw);
      datasets.emplace_back(id, raw);
      high = high || !IsASCII(raw);
    }
  });
  if (utf8) return "UTF-8";
  if (latin1) return "ISO-8859-1";
  if (!prefs.guessReadEncoding) return prefs.iptcReadEncoding;
  if (high && prefs.xmpPacket) {
    const std::string twins = EncodingTheTwinsShow(datasets, prefs.xmpPacket(), prefs.iptcReadEncoding);
    if (!twins.empty()) return twins;
  }
  return IPTCGuessTextEncoding(texts, prefs.iptcReadEncoding);
}

void IPTCSetSynchColorClassAndUrgency(bool on) { gSynchColorClassAndUrgency = on; }
bool IPTCGetSynchColorClassAndUrgency() { return gSynchColorClassAndUrgency; }

// The result is built apart and swapped in at the end, so `in` and `out` may be the same string,
// as some callers here pass them.
void FixLineEndings(const std::string& in, std::string& out, int16_t style) {
  const char* lineBreak = style == 0 ? "\r" : style == 1 ? "\n" : "\r\n";
  std::string result;
  result.reserve(in.size() + in.size() / 16);
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '\r' || c == '\n') {
      char pair = c == '\r' ? '\n' : '\r';
      // Only the opposite character completes a pair. With style 1, "a\r\n\nb" gives "a\n\nb": CR
      // LF is one break and the second LF another, so blank lines survive.
      if (i + 1 < in.size() && in[i + 1] == pair) ++i;
      result += lineBreak;
    } else {
      result += c;
    }
  }
  out.swap(result);
}

int IPTCPackRecToBinary(const IPTCCodingPrefs* prefs, IPTCRec* rec, uint8_t** out, uint32_t* outLength,
                        bool stationery) {
  if (!prefs || !rec || !out || !outLength) return kIPTCErrNullArgument;
  try {
    // A pointer passed in must be null or come from malloc. It is freed and cleared before
    // anything else can fail, so the later error returns need no cleanup.
    std::free(*out);
    *out = nullptr;
    *outLength = 0;
    if (stationery && !IPTCHasFlaggedFields(rec)) return kIPTCErrNothingFlagged;

    // A record that was read as UTF-8 is written as UTF-8 whatever the preference says, and the
    // 1:90 mark below goes out in just these cases.
    const bool utf8 = rec->isUTF8 || prefs->iptcWriteEncoding == "UTF-8";
    const std::string& encoding = prefs->iptcWriteEncoding;
    bool suppPresent[3];
    if (stationery) {
      // The three categories occupy positions 8 to 10 of the apply flags; the reader sets the same
      // ones.
      for (int k = 0; k < 3; ++k) suppPresent[k] = rec->applyFlags[8 + k];
    } else {
      suppPresent[0] = !rec->supplementalCategory1.empty();
      suppPresent[1] = !rec->supplementalCategory2.empty();
      suppPresent[2] = !rec->supplementalCategory3.empty();
    }

    if (!stationery && gSynchColorClassAndUrgency) {
      const std::string& cc = rec->colorClassText;
      // This changes the caller's record, not just the block: the urgency stays overwritten after
      // packing.
      if (cc.size() == 1 && cc[0] >= '0' && cc[0] <= '8') rec->urgency = cc;
    }

    BlockWriter w;
    if (utf8) w.Add(kIPTCCodedCharacterSet, kUTF8Designation);
    if (!stationery) AddExtras(w, *rec, true);
    static const uint8_t kVersion[] = {0x00, 0x03};
    // Passed with its size because the first byte is zero and would end a C string.
    w.Add(kIPTCRecordVersion, kVersion, sizeof kVersion);

    uint8_t suppOccurrence = 0;
    for (int pos = 0; pos < kIPTCFieldCount; ++pos) {
      const IPTCFieldID id = IPTCFieldTable[pos];
      const bool isSupp = id == kIPTCSupplementalCategory;
      const uint8_t occurrence = isSupp ? ++suppOccurrence : 0;
      // Unflagged supplemental categories go on, as they may still have to hold the place of a
      // later one.
      if (stationery && !rec->applyFlags[pos] && !isSupp) continue;
      // A photo's record without a date writes none, and a date alone no time; a
      // time the photo gave without its date stays.
      if (!stationery && id == kIPTCTimeCreated && rec->timeWithoutDate && !IPTCHasDateCreated(rec)) {
      } else if (!stationery && (id == kIPTCDateCreated || id == kIPTCTimeCreated) &&
                 (!IPTCHasDateCreated(rec) || (id == kIPTCTimeCreated && rec->dateCreated.dateOnly))) {
        continue;
      }
      std::string text;
      if (!IPTCGetDataSet(rec, id, occurrence, false, text)) continue;

      if (isSupp && !suppPresent[occurrence - 1]) {
        // Keep the slots of the later categories.
        bool laterPresent = false;
        // Readers tell the categories apart by position alone. With the first and third set, the
        // block gets the first, a single space, then the third; the reader counts the space but
        // does not store it, so the third lands in its own slot.
        for (int k = occurrence; k < 3; ++k) laterPresent = laterPresent || suppPresent[k];
        if (laterPresent) w.Add(id, " ");
        continue;
      }

      const uint32_t bound = prefs->boundToIIMLengths && !stationery ? IIMMaxDataLength(id) : 0;
      bool cut = false;
      if (IPTCIsRepeatableField(id) && !isSupp) {
        if (text.empty()) {
          if (stationery) w.Add(id, "");
          continue;
        }
        // The photo's own IIM keywords, while the record's are as reading left them.
        if (id == kIPTCKeywords && !stationery && !rec->iimKeywords.empty() && rec->keywords == rec->mergedKeywords)
          text = rec->iimKeywords;
        std::vector<std::string> items;
        IPTCGetFieldItems(rec, id, text, items);
        for (std::string& item : items) {
          // (A stationery file keeps every keyword of the pad: it is no photo's IIM.)
          if (id == kIPTCKeywords && !stationery && IPTCItemExistsInVector(item, rec->hierarchyOnlyKeywords))
            continue;
          // Has to follow the lookup above, which compares the keyword in the form the record's
          // list has it.
          if (id == kIPTCKeywords) iptc_detail::CompactKeywordHierarchy(item);
          bool itemCut = false;
          // The bound applies to each item by itself, not to the joined list: ten keywords of 60
          // bytes all stay whole under a limit of 64.
          if (!ToBoundedWriteEncoding(item, utf8, encoding, bound, &itemCut)) return kIPTCErrEncoding;
          cut = cut || itemCut;
          w.Add(id, item);
        }
        if (cut) SKLog("IPTCPackRecToBinary(): dataset 2:%d cut to the %u bytes IIM allows", id & 0xFF, bound);
        continue;
      }

      if (!ToBoundedWriteEncoding(text, utf8, encoding, bound, &cut)) return kIPTCErrEncoding;
      if (cut) SKLog("IPTCPackRecToBinary(): dataset 2:%d cut to the %u bytes IIM allows", id & 0xFF, bound);
      // Urgency and country code have a fixed size, so a value of another length is left out
      // rather than written malformed.
      if (id == kIPTCUrgency && text.size() != 1) continue;
      if (id == kIPTCCountryCode && text.size() != 3) continue;
      if (text.empty()) {
        if (stationery) w.Add(id, "");
        continue;
      }
      std::string fixed;
      // Line breaks found when the photo was read take precedence over the preference; a negative
      // value means none were noted.
      FixLineEndings(text, fixed, !stationery && rec->iimLineEndings >= 0 ? rec->iimLineEndings : prefs->iptcLineEndings);
      w.Add(id, fixed);
    }

    if (!stationery) {
      int16_t colorClass = -1, rating = -1, tag = -1;
      IPTCGetColorClassRatingTag(rec, &colorClass, &rating, &tag);
      // Written only when all three values are known. Tag 1, colour class 2, rating 3 and image
      // number 45 give "1:2:3:000045", which the reader takes apart in the same order.
      if (colorClass != -1 && rating != -1 && tag != -1)
        w.Add(kIPTCLabels, StringPrintf("%d:%d:%d:%06d", tag, colorClass, rating, rec->imageNumber));
      AddExtras(w, *rec, false);
    }

    const std::string& block = w.Block();
    if (block.size() > std::numeric_limits<uint32_t>::max()) return kIPTCErrNoMemory;
    // The size is never 0, because the record version is always in the block; a null result
    // therefore means that memory ran out.
    auto* bytes = static_cast<uint8_t*>(std::malloc(block.size()));
    if (!bytes) return kIPTCErrNoMemory;
    std::memcpy(bytes, block.data(), block.size());
    *out = bytes;
    *outLength = static_cast<uint32_t>(block.size());
    return 0;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCPackRecToBinary()");
    return kIPTCErrException;
  }
}

int IPTCUnpackRecFromBinary(const IPTCCodingPrefs* prefs, const uint8_t* data, uint32_t length,
                            bool stationery, IPTCRec* rec) {
  if (!prefs || !data || !rec || length == 0) return kIPTCErrNullArgument;
  try {
    // One encoding for the whole block: what a mark says, else what the text shows.
    const std::string readEncoding = IIMBlockTextEncoding(*prefs, data, length);
    const bool dataUTF8 = readEncoding == "UTF-8";
    const char separator = IPTCGetFieldSeparator();
    uint8_t suppOccurrence = 0;
    ForEachDataSet(data, length, [&](IPTCFieldID id, const uint8_t* bytes, uint64_t n) {
      if (id == kIPTCRecordVersion) return;
      // An empty dataset has a meaning only in stationery, where it stands for a flagged field
      // left blank.
      if (n == 0 && !stationery) return;
      const std::string raw(reinterpret_cast<const char*>(bytes), n);

      if (id == kIPTCCodedCharacterSet) {
        // Remembered so that packing writes UTF-8 again.
        if (raw.compare(0, 3, kUTF8Designation) == 0) rec->isUTF8 = true;
        return;
      }

      if (IsRecordField(id)) {
        std::string text = raw;
        if (!IsASCII(raw)) rec->iimTextBeyondASCII = true;
        if (!dataUTF8) {
          if (IsASCII(raw))
            IPTCConvertEncoding(text, readEncoding, "UTF-8");
          else if (!ReadsWhole(raw, readEncoding, text))
            rec->iimTextUnreadable = true;
        }
        // Unmarked text that reads as UTF-8 stays UTF-8 when written back.
        else if (!IsASCII(raw)) rec->isUTF8 = true;

        if (id == kIPTCSupplementalCategory) {
          // Stops at 4, so extra categories are ignored and the small counter cannot wrap round to
          // a valid slot.
          if (suppOccurrence < 4) ++suppOccurrence;
          if (suppOccurrence <= 3 && text != " ") {
            IPTCSetDataSet(rec, id, suppOccurrence, text);
            if (stationery) rec->applyFlags[7 + suppOccurrence] = true;
          }
          return;
        }

        if (IPTCIsRepeatableField(id)) {
          if (!(id & 0x8000)) {
            std::string current;
            IPTCGetDataSet(rec, id, 0, true, current);
            // In stationery a blank dataset empties the list, including items gathered from
            // earlier datasets of the block.
            if (n == 0) {
              current.clear();
            } else {
              if (id == kIPTCKeywords) iptc_detail::ExpandKeywordHierarchy(text);
              if (id == kIPTCKeywords || id == kIPTCByline) IPTCNoteWholeKeyword(rec, text);
              // Each further dataset is appended to the joined text, so the order of items is that
              // of the block; the lists are tidied only after the walk.
              if (!current.empty()) current += separator;
              current += text;
            }
            IPTCSetDataSet(rec, id, 0, current);
          }
        } else {
          // The first line break met in the block decides for the whole record. "a\r\nb" gives 2,
          // "a\nb" gives 1 and "a\rb" gives 0, the style numbers of FixLineEndings. It must be
          // noted before the next step turns every break into LF.
          if (!stationery && rec->iimLineEndings < 0)
            if (const size_t at = text.find_first_of("\r\n"); at != std::string::npos)
              rec->iimLineEndings = text[at] == '\n' ? 1 : text.compare(at, 2, "\r\n") == 0 ? 2 : 0;
          std::string fixed;
          FixLineEndings(text, fixed, 1);
          IPTCSetDataSet(rec, id, 0, fixed);
        }
        if (stationery) rec->applyFlags[IPTCDataSetToFieldIndex(id, 0)] = true;
        return;
      }

      if (stationery) return;
      if (id == kIPTCLabels) {
        int tag = 0, colorClass = 0, rating = 0, number = 0;
        // All four numbers are required. Otherwise the image number becomes -1 and the colour
        // class, rating and tag keep what they had.
        if (std::sscanf(raw.c_str(), "%d:%d:%d:%d", &tag, &colorClass, &rating, &number) == 4) {
          rec->colorClassText = std::to_string(colorClass);
          rec->ratingText = std::to_string(rating);
          rec->tagText.assign(1, tag ? '1' : '0');
          rec->imageNumber = number;
        } else {
          rec->imageNumber = -1;
        }
        return;
      }
      const bool sccu = id == 0x0000 && raw.compare(0, 4, "SCCU") == 0;
      // The cast loses nothing, since a dataset lies inside a block whose length is itself 32
      // bits.
      KeepExtraDataSet(*rec, sccu ? kSCCUDataSet : id, bytes, static_cast<uint32_t>(n));
    });

    NormaliseList(*rec, kIPTCKeywords);
    NormaliseList(*rec, kIPTCWriterEditor);
    NormaliseList(*rec, kIPTCByline);
    return 0;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCUnpackRecFromBinary()");
    return kIPTCErrException;
  }
}

std::vector<std::string> IPTCKeptDataSetTexts(const IPTCRec* rec, IPTCFieldID id, const std::string& encoding) {
  std::vector<std::string> out;
  if (!rec) return out;
  for (uint32_t i = 0; i < rec->extraCount && i < kIPTCMaxExtraDataSets; ++i) {
    if (rec->extraIDs[i] != id || !rec->extraData[i]) continue;
    std::string text(reinterpret_cast<const char*>(rec->extraData[i]), rec->extraLengths[i]);
    if (encoding != "UTF-8") IPTCConvertEncoding(text, encoding, "UTF-8");
    if (!text.empty()) out.push_back(text);
  }
  return out;
}

int IPTCUnpackPhotoRecFromBinary(const IPTCCodingPrefs* prefs, const uint8_t* data, uint32_t length, IPTCRec* rec) {
  if (!prefs || !data || !rec || length == 0) return kIPTCErrNullArgument;
  // Has to come before reading, which only adds to the record: a block without a date would
  // otherwise leave the old one in place.
  IPTCClearDateCreated(rec);
  return IPTCUnpackRecFromBinary(prefs, data, length, false, rec);
}

// The 0 returned for other identifiers means "no bound" to ToBoundedWriteEncoding, so those
// datasets are never cut.
uint32_t IIMMaxDataLength(IPTCFieldID id) {
  switch (id) {
    case 0x0205: case 0x0207: case 0x0219: case 0x021B: case 0x0265: return 64;  // names, keywords
    case 0x0214: case 0x0216: case 0x0241: case 0x0250: case 0x0255: case 0x025A: case 0x025C:
    case 0x025F: case 0x0267: case 0x026E: case 0x0273: case 0x027A: return 32;
    case 0x020A: case 0x024B: case 0x0283: return 1;
    case 0x020F: case 0x021A: case 0x0264: case 0x0287: return 3;
    case 0x022A: case 0x0282: return 2;
    case 0x020C: return 236;
    case 0x0228: case 0x0269: return 256;
    case 0x022D: case 0x0246: return 10;
    case 0x0274: case 0x0276: return 128;
    case 0x0278: return 2000;
    default: return 0;
  }
}

// Does not look at boundToIIMLengths: it tells what a bounded packing would cut, even when `prefs`
// has that switched off.
std::vector<IIMCut> IPTCIIMCuts(const IPTCCodingPrefs* prefs, const IPTCRec* rec) {
  std::vector<IIMCut> out;
  if (!prefs || !rec) return out;
  const bool utf8 = rec->isUTF8 || prefs->iptcWriteEncoding == "UTF-8";
  uint8_t suppOccurrence = 0;
  for (int pos = 0; pos < kIPTCFieldCount; ++pos) {
    const IPTCFieldID id = IPTCFieldTable[pos];
    const uint8_t occurrence = id == kIPTCSupplementalCategory ? ++suppOccurrence : 0;
    const uint32_t bound = IIMMaxDataLength(id);
    std::string text;
    if (!bound || !IPTCGetDataSet(rec, id, occurrence, false, text) || text.empty()) continue;
    if (id == kIPTCKeywords && !rec->iimKeywords.empty() && rec->keywords == rec->mergedKeywords)
      text = rec->iimKeywords;
    std::vector<std::string> items;
    if (IPTCIsRepeatableField(id) && id != kIPTCSupplementalCategory) IPTCGetFieldItems(rec, id, text, items);
    else items.push_back(text);
    IIMCut cut{id, 0, 0};
    for (std::string& item : items) {
      if (id == kIPTCKeywords && IPTCItemExistsInVector(item, rec->hierarchyOnlyKeywords)) continue;
      if (id == kIPTCKeywords) iptc_detail::CompactKeywordHierarchy(item);
      std::string whole = item;
      bool itemCut = false;
      // An item that cannot be converted is skipped here, whereas packing gives up with
      // kIPTCErrEncoding.
      if (!ToWriteEncoding(whole, utf8, prefs->iptcWriteEncoding) ||
          !ToBoundedWriteEncoding(item, utf8, prefs->iptcWriteEncoding, bound, &itemCut) || !itemCut)
        continue;
      // Only the longest cut item represents the field. ASCII keywords of 70 and 90 bytes under a
      // limit of 64 are reported as length 90, kept 64.
      if (whole.size() > cut.length) cut = {id, uint32_t(whole.size()), uint32_t(item.size())};
    }
    if (!cut.length) continue;
    // The supplemental categories share one identifier, so cuts in neighbouring ones merge into a
    // single entry that keeps the longest.
    if (!out.empty() && out.back().id == id) {
      if (cut.length > out.back().length) out.back() = cut;
    } else {
      out.push_back(cut);
    }
  }
  return out;
}

std::vector<IPTCFieldID> IPTCFieldsTooLongForIIM(const IPTCCodingPrefs* prefs, const IPTCRec* rec) {
  std::vector<IPTCFieldID> out;
  for (const IIMCut& cut : IPTCIIMCuts(prefs, rec)) out.push_back(cut.id);
  return out;
}

// boundToIIMLengths and xmpPacket stay at their defaults, off and unset; a caller that wants
// bounded packing or XMP twins sets them on the result.
IPTCCodingPrefs IPTCCodingFromKIVPrefs(const KIVPrefs& prefs) {
  IPTCCodingPrefs coding;
  coding.iptcReadEncoding = prefs.iptcReadEncoding;
  coding.guessReadEncoding = prefs.iptcGuessReadEncoding;
  coding.iptcWriteEncoding = prefs.iptcWriteEncoding;
  coding.iptcLineEndings = prefs.iptcLineEndings;
  return coding;
}
