/*
 * Sifts the entries of a folder listing, one filter for the files of a contact sheet and a simpler
 * one for folders. The file filter tests attributes, names and size before it works out a type,
 * since that may mean reading the file; types learned from content are kept in the sort cache for
 * later listings. Files with a usable type gather in a list with their sizes and times, which can
 * be handed out in batches, compared with cached sort data or taken away whole. Taking the list or
 * dropping stale data empties it, so batches still wanted must be fetched before that. If a digest
 * is given, accepted entries feed it in listing order.
 */
#include "Document/ContactSheetFileFilter.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "Cache/SKCache.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "KIV/KIV.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/SKSortCache.h"
#include "Settings/SettingsStore.h"

namespace {

// Writes the lowest byte first whatever the machine's byte order: 0x0102 with a count of 4 gives
// 02 01 00 00. Bytes above the count are dropped.
void AppendLittleEndian(std::string& bytes, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>(static_cast<uint8_t>(value >> (8 * i))));
}

}  // namespace

// Packs the low three access bits into bits 0 to 2 and the high half of the kind bits into bits 12
// to 15: access 0x05 with kind 0x90 gives 0x9005. The digest includes this word, so another layout
// changes the digests.
uint32_t ContactSheetAttributeWord(const DiskUtils::FileInfo& record) {
  return static_cast<uint32_t>(record.accessBits & 0x07) | (static_cast<uint32_t>(record.kindBits & 0xF0) << 8);
}

ContactSheetFilter::ContactSheetFilter(SettingsStore& settings, MD5Context* digest)
    : m_digest(digest),
      m_prefs(KIVPrefs::Of(settings)),
      m_proxy(settings.proxy),
      m_logging(SKLogIsActiveFor(SKDebug::SHOW_DIRSCAN_FILTER)) {}

// A true result means the entry counts as part of the folder, not that it can be shown: it may
// still carry kTypeCodeIllegal, so callers must look at record.typeCode. A refused entry reaches
// neither the counts nor the digest.
bool ContactSheetFilter::accept(DiskUtils::FileInfo& record, const std::string& folder, const std::string& name) {
  const bool logging = m_logging;
  const char* cname = name.c_str();
  const uint8_t kinds = record.kindBits;
  // Only worked out here and acted on after the name tests, so that a dot file with a refused kind
  // still gets the work file check.
  const bool refusedByKind =
      (kinds & (DiskUtils::kKindFolder | DiskUtils::kKindInvisible | DiskUtils::kKindSystem |
                DiskUtils::kKindLinkOrAlias)) != 0;
  if (refusedByKind && logging) {
    if (kinds & DiskUtils::kKindInvisible) SKLog("Rejecting \"%s\" due to having hidden attribute set", cname);
    if (kinds & DiskUtils::kKindSystem) SKLog("Rejecting \"%s\" due to having system attribute set", cname);
    if (kinds & DiskUtils::kKindLinkOrAlias) SKLog("Rejecting \"%s\" due to having link attribute set", cname);
    if (kinds & DiskUtils::kKindFolder) SKLog("Rejecting \"%s\" because it is a directory", cname);
  }
  if (!name.empty() && name[0] == '.') {
    // Only a file of such a name can be a leftover (a folder under one is not ours).
    if (!m_sawWorkFile && !(kinds & DiskUtils::kKindFolder) && FILEIsOurWorkFileName(name)) m_sawWorkFile = true;
    if (logging) SKLog("Rejecting \"%s\" due to name beginning with dot (.)", cname);
    return false;
  }
  if (name == m_rogueName) {
    if (logging) SKLog("Rejecting rogue \"%s\" file", cname);
    return false;
  }
  if (refusedByKind) return false;

  // What IsAliasFile asks of the disk, taken from the record the listing has just filled.
  if (record.resourceSize != 0 && record.dataSize == 0) {
    if (logging) SKLog("Rejecting \"%s\" due to file being an alias", cname);
    return false;
  }
  // The size field is signed; a negative one cannot come from a real file and is refused too.
  if (record.dataSize < 0 || (static_cast<uint64_t>(record.dataSize) >> 32) != 0) {
    // The limit is what fits in 32 bits: 4294967295 bytes pass, 4294967296 don't.
    if (logging) SKLog("Rejecting \"%s\" due to file being too large", cname);
    return false;
  }

  std::string fullPath = PathUtils::AppendPathComponent(folder, name);
  uint32_t type = 0;
  bool raw = false;
  if (TypeOf(record, folder, name, fullPath, type) == kKIVOK && KIVIsRawType(type, &raw) == kKIVOK) {
    record.typeCode = type;
    record.typeDetail = raw ? 1 : 0;
    if (logging) SKLog("Accepting \"%s\"", cname);
    if (raw)
      ++m_rawCount;
    else
      ++m_otherCount;
  } else {
    // No usable type was found. Whether the extension is known decides only how the file is
    // counted and logged; whether it can have a proxy decides its type code.
    const bool known = Types().IsKnownExtension(name);
    bool could = false;
    record.typeDetail = 0;
    if (KIVCouldRepresentWithProxy(&m_prefs, fullPath.c_str(), &could) == kKIVOK && could) {
      record.typeCode = kTypeCodeProxy;
      if (!known)
        ++m_unknownCount;
      else
        ++m_otherCount;
      // The file has been counted by now, so the totals include it even when this setting turns it
      // into an illegal one.
      if (!m_proxy.includeUnknownFilesAsProxies) {
        record.typeCode = kTypeCodeIllegal;
        if (logging) SKLog("Rejecting unknown file \"%s\" due to proxies being disabled", cname);
      }
    } else {
      record.typeCode = kTypeCodeIllegal;
      if (!known) {
        ++m_unknownCount;
        if (logging) SKLog("Rejecting unknown file \"%s\"", cname);
      }
    }
  }

  // Proxies and illegal files stay out of the list. Paths and stamps grow together, so index i
  // means the same file in both; fullPath is moved from and must not be used afterwards.
  if (record.typeCode != kTypeCodeIllegal && record.typeCode != kTypeCodeProxy) {
    m_shown.paths.push_back(std::move(fullPath));
    m_shown.stamps.push_back({static_cast<int64_t>(record.dataSize), static_cast<int64_t>(record.modificationTime)});
    // m_batched is the number of paths already handed out. With batches of 100 and 250 files
    // shown, two batches go out and UnbatchedShown returns the last 50.
    if (m_batch && m_shown.paths.size() - m_batched >= m_batchEvery) {
      m_batch(std::vector<std::string>(m_shown.paths.begin() + static_cast<std::ptrdiff_t>(m_batched),
                                       m_shown.paths.end()));
      m_batched = m_shown.paths.size();
    }
  }

  if (m_digest) {
    // The same bytes as four updates would feed, in one.
    m_digestBytes.assign(name);
    // With the name these make one run of bytes: "a.jpg" gives 5 + 8 + 4 + 4 = 21. Field order and
    // widths must stay fixed for digests to remain comparable, and only the low 32 bits of the
    // time count.
    AppendLittleEndian(m_digestBytes, static_cast<uint64_t>(record.dataSize), 8);
    AppendLittleEndian(m_digestBytes, static_cast<uint64_t>(record.modificationTime), 4);
    AppendLittleEndian(m_digestBytes, ContactSheetAttributeWord(record), 4);
    MD5Update(m_digest, m_digestBytes.data(), m_digestBytes.size());
  }
  return true;
}

const KIVTypeTable& ContactSheetFilter::Types() {
  // Built on first use, so a listing whose entries are all refused earlier never needs the table.
  if (!m_types) m_types.emplace();
  return *m_types;
}

// Tries the cheapest source first: the name, then the type kept from an earlier listing, then the
// file itself.
int ContactSheetFilter::TypeOf(const DiskUtils::FileInfo& record, const std::string& folder, const std::string& name,
                               const std::string& fullPath, uint32_t& type) {
  // The kept types are read once per folder, so a listing should finish one folder before the
  // next. m_keptRead makes the first call read even if its folder equals the initial m_keptFolder.
  if (!m_keptRead || folder != m_keptFolder) {
    m_keptRead = true;
    m_keptFolder = folder;
    m_kept.clear();
    m_detection = KIVTypeDetectionStamp();
    std::vector<SKListedType> rows;
    // Rows read ahead are used only if they are for this folder; get() waits if the background
    // read is still running.
    if (m_keptAhead.valid() && folder == m_keptAheadFolder)
      rows = m_keptAhead.get();
    else
      rows = SKSortCache::GetListedTypesIn(folder);
    for (SKListedType& row : rows) {
      // The key is copied out first because the row, name included, is moved into the map.
      std::string key = row.name;
      m_kept.emplace(std::move(key), std::move(row));
    }
  }
  // A name whose extension decides is never read, so no type of it is kept.
  if (Types().TypeFromName(folder, name, &type)) return kKIVOK;
  const auto kept = m_kept.find(name);
  if (kept != m_kept.end() && kept->second.size == record.dataSize &&
      kept->second.modificationTime == record.modificationTime && kept->second.changeTime == record.changeTime &&
      kept->second.detection == m_detection) {
    // A kept type code of 0 records that the content was unsupported, which spares reading such a
    // file again.
    type = kept->second.typeCode;
    return type != 0 ? kKIVOK : kKIVUnsupportedFile;
  }
  bool fromContent = false;
  const int status = KIVGetType(&m_prefs, fullPath.c_str(), &type, false, false, &fromContent);
  // Only a definite answer is kept: an error may not recur.
  if (fromContent && ((status == kKIVOK && type != 0) || status == kKIVUnsupportedFile)) {
    SKListedType row;
    row.name = name;
    row.size = record.dataSize;
    row.modificationTime = record.modificationTime;
    row.changeTime = record.changeTime;
    // Stored as 0 for an unsupported file, the form the lookup above turns back into
    // kKIVUnsupportedFile.
    row.typeCode = status == kKIVOK ? type : 0;
    row.detection = m_detection;
    SKSortCache::StoreListedType(folder, row);
  }
  return status;
}

// Starts reading a folder's kept types on another thread; it helps only if called before TypeOf
// first meets that folder. The lambda holds its own copy of the name, as the caller's string may
// be gone by then.
void ContactSheetFilter::ReadKeptTypesAhead(const std::string& folder) {
  m_keptAheadFolder = folder;
  m_keptAhead = std::async(std::launch::async, [folder] { return SKSortCache::GetListedTypesIn(folder); });
}

// A changed file makes its cached sort data worthless; the fresh read refills it.
void ContactSheetFilter::DropStaleSortData() {
  if (m_shown.paths.empty()) return;
  std::vector<SKSortCacheFound> cached = SKSortCache::GetSortInfoForPaths(m_shown.paths);
  DropStale(m_shown, cached);
  m_shown = Shown();
  // An index into the list just emptied, so it must go back to 0 with it.
  m_batched = 0;
}

void ContactSheetFilter::SetShownBatches(size_t every, std::function<void(std::vector<std::string>)> batch) {
  // At least 1, so a request for 0 delivers files one by one.
  m_batchEvery = std::max<size_t>(every, 1);
  // Files already in the list count as handed out: neither the new callback nor UnbatchedShown
  // gives them.
  m_batched = m_shown.paths.size();
  m_batch = std::move(batch);
}

std::vector<std::string> ContactSheetFilter::UnbatchedShown() const {
  // Doesn't advance m_batched, so a second call returns the same paths again.
  return std::vector<std::string>(m_shown.paths.begin() + static_cast<std::ptrdiff_t>(m_batched), m_shown.paths.end());
}

void ContactSheetFilter::TakeShown(Shown& out) {
  // An empty target takes the list over whole; otherwise paths and stamps are both appended, which
  // keeps their indexes matched across several folders.
  if (out.paths.empty()) {
    out = std::move(m_shown);
  } else {
    std::move(m_shown.paths.begin(), m_shown.paths.end(), std::back_inserter(out.paths));
    out.stamps.insert(out.stamps.end(), m_shown.stamps.begin(), m_shown.stamps.end());
  }
  m_shown = Shown();
  m_batched = 0;
}

// Expects answers[i] to belong to shown.paths[i]. Entries whose size or time differs are marked as
// not found, so the caller treats them like files never cached.
void ContactSheetFilter::DropStale(const Shown& shown, std::vector<SKSortCacheFound>& answers) {
  for (size_t i = 0; i < answers.size() && i < shown.paths.size(); ++i) {
    if (!answers[i].found) continue;
    const SKSortCacheInfo& info = answers[i].info;
    // Both must agree: a file cached at 1000 bytes and now 1200 is dropped even if its time is
    // unchanged.
    if (static_cast<uint64_t>(shown.stamps[i].size) == info.FileSize && shown.stamps[i].modified == info.ModificationTime)
      continue;
    answers[i].found = false;
    SKSortCache::PurgeSortInfoFor(shown.paths[i]);
    if (SKCache::CacheExists())
      SKCache::GetCache()->RequestImageInfo(string_key(shown.paths[i]), SKCache::ItemRef(), 8, true);
  }
}

// Refuses by attributes, leading dot and extension, without changing the record. Extensions
// compare without regard to case, so "Tool.APP" is refused too, and the log gives only the first
// reason that applies.
bool DirectoryFilter::accept(DiskUtils::FileInfo& record, const std::string& folder, const std::string& name) {
  const bool logging = SKLogIsActiveFor(SKDebug::SHOW_NAV_FAV_DIRSCAN_FILTER);
  const char* cfolder = folder.c_str();
  const char* cname = name.c_str();
  bool ok = false;
  const std::string extension = PathUtils::GetExtension(name);
  if (record.kindBits & (DiskUtils::kKindInvisible | DiskUtils::kKindSystem)) {
    if (logging) SKLog("DirectoryFilter::accept(): '%s%s' has hidden or system attrs", cfolder, cname);
  } else if (!name.empty() && name[0] == '.') {
    if (logging) SKLog("DirectoryFilter::accept(): '%s%s' starts with '.'", cfolder, cname);
  } else if (CompareCaseInsensitive(extension, "app") == 0) {
    if (logging) SKLog("DirectoryFilter::accept(): '%s%s' appears to be an application", cfolder, cname);
  } else if (CompareCaseInsensitive(extension, "rtfd") == 0) {
    if (logging) SKLog("DirectoryFilter::accept(): '%s%s' appears to be an RTF document", cfolder, cname);
  } else {
    ok = true;
  }
  if (logging) SKLog("DirectoryFilter::accept(): %s%s, %s", cfolder, cname, ok ? "OK" : "DENIED");
  return ok;
}
