/*
 * Turns one image or movie file into named attribute values, packs them into a blob and remembers
 * them in memory and in an SQLite table. SKAttributeCache::Get drives the rest: it compares the
 * file's size and modification time with the memory entry, then with the stored row, and only then
 * calls SKReadMetadataAttributes and saves the answer. A file that is not a photo is remembered as
 * well, with no attributes. Two mutexes split the shared state, one for the entry map and read
 * counter and one for the database handle, and neither is held while a file is parsed.
 */
#include "Search/SKMetadataAttributes.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Foundation/SKLog.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMetadataLoad.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"

namespace {

// Values append, so several calls with one name build a list, as for keywords. Empty text adds no
// name at all, which leaves the attribute absent rather than present and blank.
void PutText(SKItemAttributes& out, const char* name, const std::string& text) {
  if (!text.empty()) out[name].push_back(SKAttributeValue::Text(text));
}
void PutNumber(SKItemAttributes& out, const char* name, double number) {
  out[name].push_back(SKAttributeValue::Number(number));
}

// The EXIF orientation value as stored (the record keeps only quarter turns).
int ReadOrientation(const std::string& path, KIVLocalImageInfoRec* L) {
  // Only the first recorded position is used. The two bytes are an unsigned short in the file's
  // byte order: 00 06 big-endian and 06 00 little-endian both give 6. Zero stands for no usable
  // value, whether the entry is absent, the read falls short or the number lies outside 1 to 8.
  if (!L || L->orientationEntryCount <= 0) return 0;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  unsigned char b[2] = {0, 0};
  int value = 0;
  if (std::fseek(f, static_cast<long>(L->orientationValuePositions[0]), SEEK_SET) == 0 && std::fread(b, 1, 2, f) == 2)
    value = L->orientationBigEndian[0] ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
  std::fclose(f);
  return value >= 1 && value <= 8 ? value : 0;
}

// Takes the four characters from the high byte down and drops spaces and zero bytes, so 0x47494620
// ('GIF ') gives "gif".
std::string LowerTypeName(uint32_t type) {
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((type >> shift) & 0xFF);
    if (c != ' ' && c != 0) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

}  // namespace

// Every failure returns before the first attribute is put, so a false answer always leaves out
// empty. On success rec stays open until the last value has been taken from it; a new early return
// after KIVGetDescription has to close it too.
bool SKReadMetadataAttributes(const std::string& path, SKItemAttributes& out) {
  out.clear();
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = kKIVUnknownType;
  if (KIVGetType(&prefs, path.c_str(), &type, true, true) != kKIVOK || type == kKIVUnknownType) return false;
  KIVImageInfoRec* rec = nullptr;
  int status = KIVGetDescription(&prefs, path.c_str(), type, &rec);
  if (status == kKIVOK) status = KIVGetImageInfo(&prefs, rec, 1);
  if (status != kKIVOK || !rec) {
    if (rec) KIVCloseImage(&rec);
    return false;
  }
  IPTCRec iptc;
  // A code also comes back when one place failed and a later one filled the record.
  const int iptcStatus = KIVLoadIPTCForImage(&prefs, rec, &iptc, false);
  const bool haveIPTC = iptcStatus != 1 && iptcStatus != 8;

  PutText(out, "kMDItemPath", path);
  const size_t slash = path.rfind('/');
  PutText(out, "kMDItemFSName", slash == std::string::npos ? path : path.substr(slash + 1));
  PutNumber(out, "kMDItemFSSize", static_cast<double>(st.st_size));
  PutNumber(out, "kMDItemFSTypeCode", static_cast<double>(type));
  PutNumber(out, "kMDItemContentModificationDate", static_cast<double>(st.st_mtime - kSKAbsoluteTimeOffset));
  if (rec->captureDate.year != 0) {
    VTDateTime capture = rec->captureDate;
    int64_t t = 0;
    if (capture.ToTime(t)) PutNumber(out, "kMDItemContentCreationDate", static_cast<double>(t - kSKAbsoluteTimeOffset));
  }
  bool movie = false;
  KIVIsMovieType(type, &movie);
  for (const char* tree : movie ? std::vector<const char*>{"public.movie", "public.video", "public.audiovisual-content",
                                                            "public.data", "public.item", "public.content"}
                                : std::vector<const char*>{"public.image", "public.data", "public.item", "public.content"})
    PutText(out, "kMDItemContentTypeTree", tree);
  PutText(out, "kMDItemContentType", "public." + LowerTypeName(type));

  PutText(out, "kMDItemAcquisitionMake", rec->cameraMake.str());
  PutText(out, "kMDItemAcquisitionModel", rec->cameraModel.str());
  if (rec->camera.isoSpeed) PutNumber(out, "kMDItemISOSpeed", rec->camera.isoSpeed);
  if (rec->camera.focalLength > 0) PutNumber(out, "kMDItemFocalLength", rec->camera.focalLength);
  if (rec->camera.exposureTime > 0) PutNumber(out, "kMDItemExposureTimeSeconds", rec->camera.exposureTime);
  // Bit 0 of the EXIF flash value tells whether the flash fired: 0x19 gives 1 and 0x10 gives 0.
  // With 0x7FFF the attribute is left out.
  if (rec->camera.flash != 0x7FFF) PutNumber(out, "kMDItemFlashOnOff", (rec->camera.flash & 1) ? 1 : 0);
  if (rec->imageWidth > 0) PutNumber(out, "kMDItemPixelWidth", rec->imageWidth);
  if (rec->imageHeight > 0) PutNumber(out, "kMDItemPixelHeight", rec->imageHeight);
  if (rec->resolution > 0) {
    // Per centimetre when the unit says so.
    const double dpi = rec->resolutionUnit == 2 ? rec->resolution * 2.54 : rec->resolution;
    PutNumber(out, "kMDItemResolutionWidthDPI", dpi);
    PutNumber(out, "kMDItemResolutionHeightDPI", dpi);
  }
  if (const int orientation = ReadOrientation(path, KIVGetLocalImageInfo(rec)))
    PutNumber(out, "kMDItemOrientation", orientation);
  PutText(out, "kMDItemProfileName", rec->profileDescription.str());

  if (haveIPTC) {
    PutText(out, "kMDItemDescription", iptc.caption);
    PutText(out, "kMDItemCity", iptc.city);
    PutText(out, "kMDItemStateOrProvince", iptc.provinceState);
    PutText(out, "kMDItemCountry", iptc.countryName);
    PutText(out, "kMDItemTitle", iptc.objectName);
    PutText(out, "kMDItemAuthors", iptc.byline);
    PutText(out, "kMDItemHeadline", iptc.headline);
    PutText(out, "kMDItemInstructions", iptc.specialInstructions);
    PutText(out, "kMDItemCopyright", iptc.copyrightNotice);
    std::vector<std::string> keywords;
    IPTCGetRepeatableItemsAsVector(iptc.keywords, keywords);
    for (const std::string& keyword : keywords) PutText(out, "kMDItemKeywords", keyword);
    PutText(out, "kMDItemTextContent", iptc.caption);
    PutText(out, "kMDItemTextContent", iptc.headline);
    for (const std::string& keyword : keywords) PutText(out, "kMDItemTextContent", keyword);
  }
  KIVCloseImage(&rec);
  return true;
}

namespace {
// The blob opens with these four characters, then the number of names. Each name follows as length
// and bytes with its value count, and each value as 'N' plus eight bytes or 'T' plus length and
// bytes. One name "a" with the text "hi" takes 24 bytes. A change of this layout needs a new
// magic, or rows from earlier runs would be misread.
constexpr char kBlobMagic[] = "SKA1";

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
bool GetU32(const std::string& in, size_t& pos, uint32_t& v) {
  // The unsigned difference wraps to a huge number when pos is past the end; the second test
  // refuses that case.
  if (in.size() - pos < 4 || pos > in.size()) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(in[pos + i])) << (8 * i);
  pos += 4;
  return true;
}
bool GetBytes(const std::string& in, size_t& pos, std::string& out) {
  uint32_t length = 0;
  if (!GetU32(in, pos, length) || in.size() - pos < length) return false;
  out.assign(in, pos, length);
  pos += length;
  return true;
}
}  // namespace

std::string SKEncodeAttributes(const SKItemAttributes& attributes) {
  std::string out = kBlobMagic;
  PutU32(out, static_cast<uint32_t>(attributes.size()));
  for (const auto& [name, values] : attributes) {
    PutU32(out, static_cast<uint32_t>(name.size()));
    out += name;
    PutU32(out, static_cast<uint32_t>(values.size()));
    for (const SKAttributeValue& value : values) {
      out += value.isNumber ? 'N' : 'T';
      if (value.isNumber) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value.number, sizeof bits);
        PutU32(out, static_cast<uint32_t>(bits));
        PutU32(out, static_cast<uint32_t>(bits >> 32));
      } else {
        PutU32(out, static_cast<uint32_t>(value.text.size()));
        out += value.text;
      }
    }
  }
  return out;
}

// On failure out can hold the names decoded so far. Load therefore decodes into a local map and
// moves it on only after success.
bool SKDecodeAttributes(const std::string& blob, SKItemAttributes& out) {
  out.clear();
  if (blob.compare(0, 4, kBlobMagic) != 0) return false;
  size_t pos = 4;
  uint32_t names = 0;
  if (!GetU32(blob, pos, names)) return false;
  for (uint32_t n = 0; n < names; ++n) {
    std::string name;
    uint32_t count = 0;
    // Each value takes at least one byte, so a count above the bytes left cannot be true and is
    // refused before the loop starts.
    if (!GetBytes(blob, pos, name) || !GetU32(blob, pos, count) || count > blob.size() - pos) return false;
    std::vector<SKAttributeValue>& values = out[name];
    for (uint32_t i = 0; i < count; ++i) {
      if (pos >= blob.size()) return false;
      const char kind = blob[pos++];
      SKAttributeValue value;
      if (kind == 'N') {
        uint32_t low = 0, high = 0;
        if (!GetU32(blob, pos, low) || !GetU32(blob, pos, high)) return false;
        const uint64_t bits = (static_cast<uint64_t>(high) << 32) | low;
        value.isNumber = true;
        std::memcpy(&value.number, &bits, sizeof bits);
      } else if (kind != 'T' || !GetBytes(blob, pos, value.text)) {
        return false;
      }
      values.push_back(std::move(value));
    }
  }
  if (pos != blob.size()) return false;
  return true;
}

SKAttributeCache::~SKAttributeCache() { CloseStore(); }

bool SKAttributeCache::OpenStore(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_storeMutex);
  // Opening again replaces the earlier store. m_store stays null until the table exists, and while
  // it is null Load and Save do nothing, so the cache then works from memory alone.
  if (m_store) sqlite3_close(m_store);
  m_store = nullptr;
  sqlite3* db = nullptr;
  // SQLite may hand back a handle even when opening fails, which is why the error path takes its
  // message from db and closes it.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
          SQLITE_OK ||
      sqlite3_exec(db,
                   "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; CREATE TABLE IF NOT EXISTS attributes (path TEXT "
                   "PRIMARY KEY, size INTEGER, mtime INTEGER, photo INTEGER, data BLOB)",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    SKLog("search attribute store %s not usable: %s", path.c_str(), db ? sqlite3_errmsg(db) : "?");
    sqlite3_close(db);
    return false;
  }
  m_store = db;
  return true;
}

void SKAttributeCache::CloseStore() {
  std::lock_guard<std::mutex> lock(m_storeMutex);
  if (m_store) sqlite3_close(m_store);
  m_store = nullptr;
}

// entry brings the size and time of the file as it is now; photo and attributes are filled in only
// when the row carries the same two. A stale or undecodable row counts as not found, and Get then
// reads the file and replaces the row.
bool SKAttributeCache::Load(const std::string& path, Entry& entry) {
  std::lock_guard<std::mutex> lock(m_storeMutex);
  if (!m_store) return false;
  sqlite3_stmt* statement = nullptr;
  bool found = false;
  if (sqlite3_prepare_v2(m_store, "SELECT size, mtime, photo, data FROM attributes WHERE path = ?", -1, &statement,
                         nullptr) == SQLITE_OK &&
      sqlite3_bind_text(statement, 1, path.c_str(), static_cast<int>(path.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    const uint64_t size = static_cast<uint64_t>(sqlite3_column_int64(statement, 0));
    const int64_t mtime = sqlite3_column_int64(statement, 1);
    const bool photo = sqlite3_column_int(statement, 2) != 0;
    const void* data = sqlite3_column_blob(statement, 3);
    // The column's memory belongs to the statement, so it is copied before sqlite3_finalize.
    // SQLite returns a null pointer for an empty blob, which the string constructor must not be
    // given.
    const std::string blob(static_cast<const char*>(data ? data : ""), static_cast<size_t>(sqlite3_column_bytes(statement, 3)));
    SKItemAttributes attributes;
    if (size == entry.size && mtime == entry.mtimeNs && (!photo || SKDecodeAttributes(blob, attributes))) {
      entry.photo = photo;
      entry.attributes = std::move(attributes);
      found = true;
    }
  }
  sqlite3_finalize(statement);
  return found;
}

// The path is the primary key, so INSERT OR REPLACE keeps one row per file. A failed step is only
// logged; Get still puts the answer into the memory map.
void SKAttributeCache::Save(const std::string& path, const Entry& entry) {
  std::lock_guard<std::mutex> lock(m_storeMutex);
  if (!m_store) return;
  const std::string blob = entry.photo ? SKEncodeAttributes(entry.attributes) : std::string();
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(m_store, "INSERT OR REPLACE INTO attributes VALUES (?, ?, ?, ?, ?)", -1, &statement,
                         nullptr) == SQLITE_OK) {
    sqlite3_bind_text(statement, 1, path.c_str(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 2, static_cast<sqlite3_int64>(entry.size));
    sqlite3_bind_int64(statement, 3, entry.mtimeNs);
    sqlite3_bind_int(statement, 4, entry.photo ? 1 : 0);
    sqlite3_bind_blob(statement, 5, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement) != SQLITE_DONE) SKLog("search attribute store: %s", sqlite3_errmsg(m_store));
  }
  sqlite3_finalize(statement);
}

SKAttributeCache& SKAttributeCache::Shared() {
  static SKAttributeCache cache;
  return cache;
}

SKAttributeCache::Answer SKAttributeCache::Get(const std::string& path, SKItemAttributes& out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return Answer::kMissing;
  // Size and time are taken before the file is read. If it changes during the read, the entry
  // carries the older time and the next call reads it again.
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const int64_t mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(path);
    if (it != m_entries.end() && it->second.size == size && it->second.mtimeNs == mtimeNs) {
      out = it->second.attributes;
      return it->second.photo ? Answer::kCached : Answer::kNotPhoto;
    }
  }
  // m_mutex is free from here until the result is kept, so a slow read does not block other
  // threads. Two threads asking for the same new file may both read it, and the later one's entry
  // stays.
  Entry entry;
  entry.size = size;
  entry.mtimeNs = mtimeNs;
  const bool stored = Load(path, entry);
  if (!stored) {
    entry.photo = SKReadMetadataAttributes(path, entry.attributes);
    Save(path, entry);
  }
  out = entry.attributes;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!stored) ++m_reads;
  const bool photo = entry.photo;
  m_entries[path] = std::move(entry);
  if (!photo) return Answer::kNotPhoto;
  return stored ? Answer::kCached : Answer::kRead;
}

// Drops the memory only; rows in the store remain and can answer the next Get without a read.
void SKAttributeCache::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_entries.clear();
}

uint64_t SKAttributeCache::ReadCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_reads;
}
