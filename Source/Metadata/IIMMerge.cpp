#include "Metadata/IIMMerge.h"

#include <algorithm>
#include <map>
#include <utility>

#include "Metadata/DateShift.h"
#include "Metadata/IPTCEncodings.h"
#include "Metadata/XMPWrite.h"

namespace {

using Key = std::pair<uint8_t, uint8_t>;

constexpr uint8_t kMarker = 0x1C;
const Key kCodedCharacterSet{1, 90};
const Key kRecordVersion{2, 0};

std::map<Key, std::vector<std::string>> ByKey(const std::vector<IIMDataSetBytes>& sets) {
  std::map<Key, std::vector<std::string>> m;
  for (const IIMDataSetBytes& d : sets) m[{d.record, d.number}].push_back(d.bytes);
  return m;
}

// Datasets of record 2 that hold bytes, not text: the version, the rasterised
// caption and the object preview.
bool IsBinary(uint8_t number) { return number == 0 || number == 125 || (number >= 200 && number <= 202); }

// Where a dataset's data begins: after its marker, numbers and (extended) length.
size_t DataOffset(const IIMDataSetBytes& d) {
  return (uint8_t(d.bytes[3]) & 0x80) ? 5 + ((size_t(uint8_t(d.bytes[3]) & 0x7F) << 8) | uint8_t(d.bytes[4])) : 5;
}

std::string DataSetBytes(uint8_t record, uint8_t number, const std::string& data) {
  std::string b{char(kMarker), char(record), char(number)};
  if (data.size() < 0x8000) {
    b += char(data.size() >> 8);
    b += char(data.size() & 0xFF);
  } else {
    b += char(0x80);
    b += char(4);
    for (int shift = 24; shift >= 0; shift -= 8) b += char((data.size() >> shift) & 0xFF);
  }
  return b + data;
}

}  // namespace

bool IIMSplitDataSets(const std::string& block, std::vector<IIMDataSetBytes>& out) {
  out.clear();
  size_t pos = 0;
  while (pos < block.size()) {
    // Trailing zero padding is not a dataset.
    if (block.find_first_not_of('\0', pos) == std::string::npos) return true;
    if (pos + 5 > block.size() || uint8_t(block[pos]) != kMarker) return false;
    const uint8_t rec = uint8_t(block[pos + 1]), num = uint8_t(block[pos + 2]);
    uint64_t len = (uint64_t(uint8_t(block[pos + 3])) << 8) | uint8_t(block[pos + 4]);
    size_t head = 5;
    if (len & 0x8000) {
      const size_t count = size_t(len & 0x7FFF);
      if (count == 0 || count > 4 || pos + 5 + count > block.size()) return false;
      len = 0;
      for (size_t i = 0; i < count; ++i) len = (len << 8) | uint8_t(block[pos + 5 + i]);
      head += count;
    }
    if (pos + head + len > block.size()) return false;
    out.push_back({rec, num, block.substr(pos, size_t(head + len))});
    pos += size_t(head + len);
  }
  return true;
}

namespace {

// The merge of both forms: `recodeWhenGiven` recodes the kept text with any `recode`
// given, else only where the new block brings a new 1:90 mark.
bool Merge(const std::string& old, const std::string& before, const std::string& now, std::string& out,
           const std::function<std::string(const std::string&)>& recode, bool recodeWhenGiven) {
  std::vector<IIMDataSetBytes> o, b, n;
  if (!IIMSplitDataSets(old, o)) return false;
  // Under a capture-time shift the block keeps every byte (not even recoded) but
  // its own dates, moved from their values where it is to: the record's date,
  // read perhaps from XMP, is not the block's.
  if (const IPTC_XMP_Utils::XMPDateShift* shift = IPTC_XMP_Utils::ActiveXMPDateShift()) {
    out = old;
    if (shift->iimDate) IIMShiftDates(old, shift->seconds, out);
    return true;
  }
  IIMSplitDataSets(before, b);
  IIMSplitDataSets(now, n);
  const auto oldBy = ByKey(o), beforeBy = ByKey(b), nowBy = ByKey(n);
  auto get = [](const std::map<Key, std::vector<std::string>>& m, const Key& k) {
    auto it = m.find(k);
    return it == m.end() ? std::vector<std::string>() : it->second;
  };
  // A new mark comes with the new block; an old one goes only with the text it marked.
  const bool nowMarked = !get(nowBy, kCodedCharacterSet).empty();
  const bool markChanges = get(oldBy, kCodedCharacterSet) != get(nowBy, kCodedCharacterSet) &&
                           (nowMarked || (recodeWhenGiven && recode));
  const bool recoding = recode && (recodeWhenGiven || markChanges);
  auto fromNow = [&](const Key& k) {
    if (markChanges && k.first == kCodedCharacterSet.first) return k == kCodedCharacterSet;
    if (get(beforeBy, k) != get(nowBy, k)) return true;
    return k == kRecordVersion && !oldBy.count(k);
  };
  // A kept text dataset in the new encoding: same record and number, new data.
  auto recoded = [&](const IIMDataSetBytes& d) {
    if (!recoding || d.record != 2 || IsBinary(d.number)) return d;
    const std::string text = recode(d.bytes.substr(DataOffset(d)));
    return IIMDataSetBytes{d.record, d.number, DataSetBytes(d.record, d.number, text)};
  };
  // The old datasets in their order, a changed one replaced where it stood; the
  // changed ones the file did not hold go in at their number's place.
  std::vector<IIMDataSetBytes> result;
  std::vector<Key> placed;
  for (const IIMDataSetBytes& d : o) {
    const Key k{d.record, d.number};
    if (!fromNow(k)) {
      result.push_back(recoded(d));
      continue;
    }
    if (std::find(placed.begin(), placed.end(), k) != placed.end()) continue;
    placed.push_back(k);
    for (const std::string& bytes : get(nowBy, k)) result.push_back({k.first, k.second, bytes});
  }
  for (const IIMDataSetBytes& d : n) {
    const Key k{d.record, d.number};
    if (oldBy.count(k) || !fromNow(k)) continue;
    auto at = std::find_if(result.begin(), result.end(),
                           [&](const IIMDataSetBytes& r) { return Key{r.record, r.number} > k; });
    result.insert(at, d);
  }
  out.clear();
  for (const IIMDataSetBytes& d : result) out += d.bytes;
  return true;
}

}  // namespace

int IIMShiftDates(const std::string& block, int64_t seconds, std::string& out) {
  out = block;
  std::vector<IIMDataSetBytes> sets;
  if (!IIMSplitDataSets(block, sets)) return 0;
  auto find = [&](uint8_t number) -> IIMDataSetBytes* {
    for (IIMDataSetBytes& d : sets)
      if (d.record == 2 && d.number == number) return &d;
    return nullptr;
  };
  size_t used = 0;
  for (const IIMDataSetBytes& d : sets) used += d.bytes.size();
  IIMDataSetBytes* date = find(55);
  IIMDataSetBytes* time = find(60);
  if (!date || DataOffset(*date) > date->bytes.size() || (time && DataOffset(*time) > time->bytes.size())) return 0;
  std::string day = date->bytes.substr(DataOffset(*date));
  std::string hour = time ? time->bytes.substr(DataOffset(*time)) : std::string();
  if (!ShiftIIMDateText(day, time ? &hour : nullptr, seconds)) return 0;
  date->bytes = DataSetBytes(2, 55, day);
  if (time) time->bytes = DataSetBytes(2, 60, hour);
  out.clear();
  for (const IIMDataSetBytes& d : sets) out += d.bytes;
  // The padding after the datasets stays.
  out += block.substr(used);
  return 1;
}

bool IIMMergeChanges(const std::string& old, const std::string& before, const std::string& now, std::string& out,
                     const std::function<std::string(const std::string&)>& recode) {
  return Merge(old, before, now, out, recode, false);
}

bool IIMMergeChanges(const std::string& old, const std::string& before, const std::string& now, std::string& out,
                     const IPTCCodingPrefs& coding) {
  return Merge(old, before, now, out, IIMRecoder(old, now, coding), true);
}

std::function<std::string(const std::string&)> IIMTextToUTF8(const std::string& oldBlock,
                                                              const std::string& readEncoding) {
  IPTCCodingPrefs coding;
  coding.iptcReadEncoding = readEncoding;
  const std::string from =
      IIMBlockTextEncoding(coding, reinterpret_cast<const uint8_t*>(oldBlock.data()), oldBlock.size());
  return [from](const std::string& text) {
    std::string out = text;
    return IPTCConvertEncoding(out, from, "UTF-8") ? out : text;
  };
}

std::function<std::string(const std::string&)> IIMRecoder(const std::string& oldBlock, const std::string& now,
                                                          const IPTCCodingPrefs& coding) {
  const std::string from =
      IIMBlockTextEncoding(coding, reinterpret_cast<const uint8_t*>(oldBlock.data()), oldBlock.size());
  std::vector<IIMDataSetBytes> sets;
  IIMSplitDataSets(now, sets);
  std::string to = coding.iptcWriteEncoding;
  for (const IIMDataSetBytes& d : sets)
    if (Key{d.record, d.number} == kCodedCharacterSet && d.bytes.compare(5, 3, "\x1B%G") == 0) to = "UTF-8";
  if (from == to) return {};
  return [from, to](const std::string& text) {
    std::string out = text;
    return IPTCConvertEncoding(out, from, to) ? out : text;
  };
}
