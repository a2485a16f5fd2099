/*
 * Reads a vocabulary database from a zip entry holding XML, links its authorities and terms into a
 * graph under one root, and searches, extends and replaces it. ReadDataFile yields the text;
 * LoadFromXML creates the entries, connects terms to parents by id and sorts them, and the sort
 * also refuses loops. One loaded database is shared through gDatabase, and the raw pointers in
 * child lists, maps and found paths are good only while it lives. Write-ins are read in a separate
 * step after a load and have to be saved before a release, the order QWInstallDataFile keeps.
 */
#include "NewsAgency/QWCustomData.h"

#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "Foundation/AppServiceSeams.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/CProgressInfo.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Metadata/IPTCQWCustom.h"
#include "Settings/PreferencesApplication.h"

// Both statics are shared by every entry of every database, so only one sort may run at a time;
// LoadFromXML resets them before it starts one.
unsigned QWCustomItem::s_sortDepth = 0;
bool QWCustomItem::s_tooDeep = false;

namespace {

// The root sorts at depth 1, so levels 1 to 49 are sorted and reaching level 50 marks the tree as
// too deep.
constexpr unsigned kMaxSortDepth = 50;
// A larger database than any agency ships; guards against a damaged entry that
// inflates without end.
constexpr size_t kMaxEntryBytes = size_t(1) << 30;
// 64 MiB: caps only the memory set aside in advance; a longer text still grows as it is read, up
// to kMaxEntryBytes.
constexpr size_t kMaxReserveBytes = size_t(64) << 20;
// Every path visited counts, matched or not, so a graph of diamonds cannot keep a
// search going for ever.
constexpr size_t kMaxVisitedPaths = 1000000;

// Set only after a complete load, so a non-null value means a usable database. Resetting it
// destroys all entries and leaves any QWPath or entry pointer still held dangling.
std::unique_ptr<QWCustom> gDatabase;

// State of one depth-first search. An entry with several parents is visited once per path to it,
// so the same entry can appear in several results, each with its own route from the start.
struct Walk {
  const boost::regex& pattern;
  QWPathList& results;
  bool lookup;  // caption lookup: names only, searchable branches
  bool all;
  size_t visited = 0;
  bool stopped = false;

  // Leaves `path` as it found it on every return, since the siblings visited next share the same
  // vector. Recursion ends because LoadFromXML refuses a graph with loops.
  void Visit(QWCustomItem* item, QWPath& path) {
    if (stopped) return;
    if (++visited > kMaxVisitedPaths) {
      stopped = true;
      return;
    }
    path.push_back(item);
    bool skip = false;
    // A skipped entry takes its whole branch with it. With `all`, terms that are not searchable
    // are still visited, but a field that is not searchable stays closed.
    if (lookup) skip = (item->isField() && !item->isSearchable()) || (!all && !item->isSearchable());
    if (!skip) {
      bool match = boost::regex_match(item->getName(), pattern);
      if (!match && !lookup) match = item->propertiesMatch(pattern) || item->relationshipsMatch(pattern);
      if (match) {
        // The search stops on the first match beyond the cap, not on the one that fills it, so a
        // list that is exactly full can still be complete.
        if (results.size() >= kQWMaxFoundPaths) {
          stopped = true;
          path.pop_back();
          return;
        }
        results.push_back(path);
      }
      for (size_t i = 0; i < item->getChildCount() && !stopped; ++i) Visit(item->getChild(i), path);
    }
    path.pop_back();
  }
};

// True means that the list was cut off at kQWMaxFoundPaths, not that something was found: callers
// look at `results` for that. An exception from the regex code gives false and keeps the paths
// gathered before it.
bool RunWalk(QWCustomItem* start, const std::string& text, bool exact, QWPathList& results, bool lookup, bool all) {
  results.clear();
  try {
    const boost::regex pattern(QWCustomItem::buildSearchPattern(text, exact), boost::regex::perl | boost::regex::icase);
    Walk walk{pattern, results, lookup, all};
    QWPath path;
    walk.Visit(start, path);
    return walk.stopped && results.size() >= kQWMaxFoundPaths;
  } catch (...) {
    return false;
  }
}

bool AnyMatch(const std::vector<std::string>& values, const boost::regex& pattern) {
  for (const std::string& v : values)
    if (boost::regex_match(v, pattern)) return true;
  return false;
}

// A percent below zero, the default, changes the message and leaves the bar where it is.
void Progress(CProgressState* progress, const char* message, int percent = -1) {
  if (!progress) return;
  ProgressDialogSetMessage(progress, message);
  if (percent >= 0) ProgressDialogSetPercent(progress, percent);
}

bool Aborted(CProgressState* progress) { return progress && ProgressDialogDidUserAbort(progress); }

// First child named `name`, then each later sibling carrying that name.
template <typename F>
void ForEachNamed(const XMLDocument& doc, xmlNodePtr first, const char* name, F f) {
  for (xmlNodePtr n = first; n; n = XMLDocument::GetNextSibling(n))
    if (doc.GetNodeName(n) == name) f(n);
}

}  // namespace

// ---- entries ----

int QWCustomItem::indexOfChild(const QWCustomItem* item) const {
  auto it = std::find(m_children.begin(), m_children.end(), item);
  return it == m_children.end() ? -1 : int(it - m_children.begin());
}

// The base prints nothing for itself and passes on to its children, so an entry with two parents
// is printed under both.
void QWCustomItem::dump() const { dumpChildren(); }

void QWCustomItem::dumpChildren() const {
  for (QWCustomItem* c : m_children) c->dump();
}

void QWCustomField::dump() const {
  std::printf("QWCustomField:%s\n", getName().c_str());
  dumpChildren();
}

void QWCustomNode::dump() const {
  std::printf("QWCustomNode:%s\n", getName().c_str());
  // The cast is needed because getNotes fills its cache on first use and so is not const.
  std::printf("\t%s\n", const_cast<QWCustomNode*>(this)->getNotes().c_str());
  dumpChildren();
}

// Names that differ only in case compare equal, and std::sort keeps no fixed order between equal
// entries.
bool QWCustomItem::lessThan(const QWCustomItem& other) const {
  return CompareCaseInsensitive(getName(), other.getName()) < 0;
}

// Depth is counted in a static rather than a parameter, so each return path has to undo the
// increment. In a loop every round arrives deeper than the last, so the check for entries already
// done never stops it and the depth limit is reached; that is how a loop is found.
void QWCustomItem::sortChildren(bool recursive) {
  ++s_sortDepth;
  if (s_sortDepth < kMaxSortDepth) {
    // An entry met again over another parent at no greater depth was done already:
    // without this, repeated diamonds would be sorted once per path.
    if (m_sortedAtDepth >= s_sortDepth) {
      --s_sortDepth;
      return;
    }
    // An entry reached again at a greater depth is walked again, because its descendants may now
    // pass the limit. Sorted first at depth 3 and met at depth 5, it is redone; met later at depth
    // 4, it is skipped.
    m_sortedAtDepth = s_sortDepth;
    std::sort(m_children.begin(), m_children.end(),
              [](const QWCustomItem* a, const QWCustomItem* b) { return a->lessThan(*b); });
    if (recursive)
      for (QWCustomItem* c : m_children) c->sortChildren(true);
  } else if (!s_tooDeep) {
    SKLog("QWCustomItem::sortChildren() tree depth is too deep: %lu", static_cast<unsigned long>(s_sortDepth));
    SKLog("QWCustomItem::sortChildren() item name is: %s", getName().c_str());
    SKLog("QWCustomItem::sortChildren() item GUID is: %s", getId().c_str());
    // Set once so that a loop with many paths logs a single entry; LoadFromXML reads the flag
    // after the sort.
    s_tooDeep = true;
  }
  --s_sortDepth;
}

// Makes the text literal by escaping regex characters. The walk matches whole strings, so a
// partial search needs the wildcards: "a.b" becomes "a\.b" when exact and ".*a\.b.*" otherwise.
// Case is ignored in both, through the flag RunWalk sets.
std::string QWCustomItem::buildSearchPattern(const std::string& text, bool exact) {
  static const std::string special = "$()*+.?[\\]^{}|";
  std::string out;
  for (char c : text) {
    if (special.find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return exact ? out : ".*" + out + ".*";
}

bool QWCustomItem::find(const std::string& text, bool exact, QWPathList& results) {
  return RunWalk(this, text, exact, results, false, false);
}

bool QWCustomItem::captionLookup(const std::string& text, bool exact, QWPathList& results, bool all) {
  return RunWalk(this, text, exact, results, true, all);
}

// Built on the first call and cached, so properties or relationships added after that do not show.
// Each pair becomes a "name: value" line: a property "Type" with values "A" and "B" gives "Type:
// A" and "Type: B".
std::string QWCustomNode::getNotes() {
  if (m_notes.empty()) {
    for (size_t i = 0; i < propertyNames.size() && i < propertyValues.size(); ++i) {
      if (i) m_notes += "\n";
      m_notes += propertyNames[i] + ": " + propertyValues[i];
    }
    for (size_t i = 0; i < relationshipNames.size() && i < relationshipValues.size(); ++i) {
      if (!m_notes.empty()) m_notes += "\n";
      m_notes += relationshipNames[i] + ": " + relationshipValues[i];
    }
  }
  return m_notes;
}

bool QWCustomNode::propertiesMatch(const boost::regex& pattern) const { return AnyMatch(propertyValues, pattern); }
bool QWCustomNode::relationshipsMatch(const boost::regex& pattern) const {
  return AnyMatch(relationshipValues, pattern);
}

// Adds this term under every parent its ids name, whether authority or term; unknown ids are
// passed over. Both maps have to be complete beforehand, since a parent may come later in the data
// than its child.
void QWCustomNode::connectToParents(const std::map<std::string, QWCustomField*>& authorities,
                                    const std::map<std::string, QWCustomNode*>& terms) {
  for (const std::string& id : parentIds) {
    if (auto a = authorities.find(id); a != authorities.end()) {
      a->second->addChild(this);
      m_hasParent = true;
    }
    if (auto t = terms.find(id); t != terms.end()) {
      t->second->addChild(this);
      m_hasParent = true;
    }
  }
  // Emptied so that a second call cannot add the term to the same parents again.
  parentIds.clear();
}

// The field owns the new node through m_writeIns, while the child list holds a plain pointer. That
// pointer stays good when the vector grows, because only the unique_ptr moves, not the node.
QWCustomNode* QWCustomField::addWriteIn(const std::string& name, const std::string& id) {
  m_writeIns.push_back(std::make_unique<QWCustomNode>(name, id, false, true));
  addChild(m_writeIns.back().get());
  return m_writeIns.back().get();
}

// ---- reading and building ----

bool QWCustom::ReadDataFile(const std::string& path, std::string& text) {
  return ReadDataFile(path, GetApplicationSettings().qwCustomArchivePassword, text);
}

namespace {

// Zip's traditional encryption. The system's minizip is built without decryption, so
// the entry is read raw and decrypted and inflated here.
class ZipDecrypter {
 public:
  // The password is run through the same key update as the data, so the keys depend on each of its
  // characters in order.
  explicit ZipDecrypter(const std::string& password) : m_table(get_crc_table()) {
    for (unsigned char c : password) Update(c);
  }
  // The keys advance with the decrypted byte, so each byte of the entry has to pass through here
  // exactly once and in order, including the header bytes that are thrown away.
  unsigned char Decode(unsigned char c) {
    // Unsigned arithmetic matters: the largest product, 65535 * 65534 = 4294770690, still fits 32
    // bits but would overflow a signed int.
    const unsigned t = (m_keys[2] & 0xffff) | 2;
    c ^= static_cast<unsigned char>(((t * (t ^ 1)) >> 8) & 0xff);
    Update(c);
    return c;
  }

 private:
  // One raw table step. zlib's crc32() inverts the value before and after, so it cannot stand in
  // for this.
  uint32_t Crc(uint32_t crc, unsigned char b) const { return uint32_t(m_table[(crc ^ b) & 0xff]) ^ (crc >> 8); }
  void Update(unsigned char c) {
    m_keys[0] = Crc(m_keys[0], c);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xff)) * 134775813u + 1;
    m_keys[2] = Crc(m_keys[2], static_cast<unsigned char>(m_keys[1] >> 24));
  }
  const z_crc_t* m_table;
  uint32_t m_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

// Reads the current entry, opened raw, into `text`; true only when it inflates to
// exactly its recorded size with its recorded checksum.
bool ReadRawEntry(unzFile zip, const unz_file_info64& info, const std::string& password, std::string& text) {
  const bool encrypted = info.flag & 1;
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return false;
  if (encrypted && password.empty()) return false;
  ZipDecrypter decrypter(password);
  z_stream z{};
  // The negative window size tells zlib to expect bare deflate data, since zip entries carry no
  // zlib header. No return above this line has a stream to release.
  if (info.compression_method == Z_DEFLATED && inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  std::vector<unsigned char> in(8192), out(8192);
  // Counts down the encryption header across reads, so it may be split between two of them. With a
  // first read of 8192 bytes, `start` ends at 12 and 8180 bytes go on as data.
  size_t header = encrypted ? 12 : 0;
  uLong crc = crc32(0, nullptr, 0);
  bool ended = false, ok = true;
  for (;;) {
    const int got = unzReadCurrentFile(zip, in.data(), unsigned(in.size()));
    if (got < 0) ok = false;
    if (got <= 0) break;
    size_t start = 0;
    for (size_t i = 0; i < size_t(got); ++i) {
      if (encrypted) in[i] = decrypter.Decode(in[i]);
      if (header) {
        // The last header byte repeats the checksum's (or, for streamed entries, the
        // time's) high byte: most wrong passwords stop here.
        if (--header == 0) {
          const unsigned char check = (info.flag & 8) ? (info.dosDate >> 8) & 0xff : (info.crc >> 24) & 0xff;
          if (in[i] != check) ok = false;
        }
        start = i + 1;
      }
    }
    if (!ok) break;
    if (info.compression_method == 0) {
      // Checked before appending, so the text never grows past the limit, whatever size the entry
      // claims.
      if (text.size() + size_t(got) - start > kMaxEntryBytes) ok = false;
      if (!ok) break;
      text.append(reinterpret_cast<const char*>(in.data() + start), size_t(got) - start);
      continue;
    }
    z.next_in = in.data() + start;
    z.avail_in = unsigned(size_t(got) - start);
    while (ok && z.avail_in && !ended) {
      z.next_out = out.data();
      z.avail_out = unsigned(out.size());
      const int r = inflate(&z, Z_NO_FLUSH);
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) ok = false;
      const size_t produced = out.size() - z.avail_out;
      if (text.size() + produced > kMaxEntryBytes) ok = false;
      if (ok) text.append(reinterpret_cast<const char*>(out.data()), produced);
      if (r == Z_STREAM_END) ended = true;
      // Z_BUF_ERROR means that inflate could make no progress, which is not a data error; leaving
      // the loop keeps it from spinning on the same input.
      if (r == Z_BUF_ERROR && produced == 0) break;
    }
    if (!ok || ended) break;
  }
  if (info.compression_method == Z_DEFLATED) {
    inflateEnd(&z);
    // Input that runs out before the deflate end marker is a truncated entry and fails, even if
    // all output so far was good.
    if (!ended) ok = false;
  }
  // The entry ended inside its encryption header, so there was no data at all.
  if (header) ok = false;
  if (ok) crc = crc32(crc, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size()));
  return ok && text.size() == info.uncompressed_size && crc == info.crc;
}

}  // namespace

// Reads the archive's first entry only, the one current after opening. On any failure `text` comes
// back empty, so a caller never sees part of a database.
bool QWCustom::ReadDataFile(const std::string& path, const std::string& password, std::string& text) {
  text.clear();
  if (path.empty() || !DiskUtils::PathExists(path)) return false;
  unzFile zip = unzOpen64(path.c_str());
  if (!zip) return false;
  unz_file_info64 info{};
  int method = 0, level = 0;
  // The last argument opens the entry raw: reads return the stored bytes, still encrypted and
  // compressed, which is what ReadRawEntry expects.
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK) {
    unzClose(zip);
    return false;
  }
  // The recorded size comes from the file: reserve no more than a real database needs.
  try {
    // An entry that records 4 GB reserves 64 MiB. A failed reservation is ignored, since it only
    // saves regrowth while reading.
    text.reserve(size_t(std::min<uint64_t>(info.uncompressed_size, kMaxReserveBytes)));
  } catch (...) {
  }
  bool ok = ReadRawEntry(zip, info, password, text);
  if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  unzClose(zip);
  if (!ok) text.clear();
  return ok;
}

// Meant for a freshly made object: a false return, on bad data or a user abort, can leave it half
// built, and the callers here then discard it.
bool QWCustom::LoadFromXML(const std::string& text, CProgressState* progress) {
  Progress(progress, "Loading data...");
  XMLDocument doc;
  if (!doc.LoadFromString(text)) return false;
  xmlNodePtr root = doc.GetRootElement();
  if (!root || doc.GetNodeName(root) != "ArrayOfAuthority") return false;
  Progress(progress, "Gathering Authorities...");
  for (xmlNodePtr a = XMLDocument::GetFirstChild(root); a; a = XMLDocument::GetNextSibling(a)) {
    if (Aborted(progress)) return false;
    if (doc.GetNodeName(a) != "Authority") return false;
    auto field = std::make_unique<QWCustomField>(doc.GetAttribute(a, "Name"), doc.GetAttribute(a, "Id"),
                                                 doc.GetAttribute(a, "IsSearchable") == "true",
                                                 doc.GetAttribute(a, "IsEditable") == "true");
    // The vectors own the entries; the root's child list and the id map take the raw pointer, so
    // it has to be read before the move.
    m_root.addChild(field.get());
    m_fieldsById[field->getId()] = field.get();
    m_fields.push_back(std::move(field));
    xmlNodePtr terms = doc.FindChild(a, "Terms");
    for (xmlNodePtr t = XMLDocument::GetFirstChild(terms); t; t = XMLDocument::GetNextSibling(t)) {
      if (doc.GetNodeName(t) != "Term") continue;
      auto node = std::make_unique<QWCustomNode>(doc.GetAttribute(t, "Name"), doc.GetAttribute(t, "Id"),
                                                 doc.GetAttribute(t, "IsPlaceholder") == "true", false);
      // Only the ids are noted here. The authority a term is nested in does not become its parent
      // by that; ParentTerms alone decides it.
      if (xmlNodePtr parents = doc.FindChild(t, "ParentTerms"))
        ForEachNamed(doc, doc.FindChild(parents, "Term"), "Term",
                     [&](xmlNodePtr p) { node->parentIds.push_back(doc.GetAttribute(p, "Id")); });
      if (xmlNodePtr props = doc.FindChild(t, "ExtendedProperties"))
        ForEachNamed(doc, doc.FindChild(props, "ExtendedProperty"), "ExtendedProperty", [&](xmlNodePtr ep) {
          const std::string name = doc.GetAttribute(ep, "Name");
          ForEachNamed(doc, doc.FindChild(ep, "PropertyValues"), "PropertyValues", [&](xmlNodePtr pvs) {
            ForEachNamed(doc, doc.FindChild(pvs, "PropertyValue"), "PropertyValue", [&](xmlNodePtr pv) {
              // The name is pushed again for every value, so the two vectors stay the same length
              // and getNotes can pair them by index.
              node->propertyNames.push_back(name);
              node->propertyValues.push_back(doc.GetAttribute(pv, "Name"));
            });
          });
        });
      if (xmlNodePtr rels = doc.FindChild(t, "Relationships"))
        ForEachNamed(doc, doc.FindChild(rels, "Relationship"), "Relationship", [&](xmlNodePtr r) {
          const std::string name = doc.GetAttribute(r, "Name");
          ForEachNamed(doc, doc.FindChild(r, "RelationshipValues"), "RelationshipValues", [&](xmlNodePtr rvs) {
            ForEachNamed(doc, doc.FindChild(rvs, "RelationshipValue"), "RelationshipValue", [&](xmlNodePtr rv) {
              node->relationshipNames.push_back(name);
              node->relationshipValues.push_back(doc.GetAttribute(rv, "Name"));
            });
          });
        });
      // When an id or a name is repeated, the map keeps the last term that carries it.
      m_termsById[node->getId()] = node.get();
      m_termsByName[node->getName()] = node.get();
      m_terms.push_back(std::move(node));
    }
  }
  Progress(progress, "Making Connections...", 50);
  for (auto& [id, term] : m_termsById) {
    if (Aborted(progress)) return false;
    term->connectToParents(m_fieldsById, m_termsById);
    // One term without a known parent refuses the whole database.
    if (!term->hasParent()) return false;
  }
  QWCustomItem::s_sortDepth = 0;
  QWCustomItem::s_tooDeep = false;
  Progress(progress, "Sorting...", 75);
  m_root.sortChildren(true);
  if (QWCustomItem::s_tooDeep) {
    Progress(progress,
             "The current Quenby Wire data failed to validate because there may be a loop in the data.\n"
             "Check SK.log for details.");
    if (progress) ProgressDialogSetErrorCode(progress, 1134);
    return false;
  }
  // Only the message is given here; the write-ins are added when ReloadWriteIns is called.
  Progress(progress, "Loading WriteIns...", 100);
  return true;
}

// Builds a separate database owned by the caller, leaving the shared one alone and adding no
// write-ins to it.
std::unique_ptr<QWCustom> QWCustom::LoadDataFile(const std::string& path, std::string& error) {
  std::string text;
  if (!ReadDataFile(path, text)) {
    error = "cannot read the database";
    return nullptr;
  }
  auto db = std::make_unique<QWCustom>();
  if (!db->LoadFromXML(text)) {
    error = "the database does not load";
    return nullptr;
  }
  return db;
}

bool QWCustom::ValidateDataFile(const std::string& path) {
  std::string error;
  return LoadDataFile(path, error) != nullptr;
}

// Loads on first use and returns the shared database afterwards. A failed load stores nothing, so
// the next call tries again. The pointer is owned here and ends with SaveWriteInsAndRelease.
QWCustom* QWCustom::GetQWCustom(CProgressState* progress) {
  if (gDatabase) return gDatabase.get();
  std::string text;
  if (!ReadDataFile(GetApplicationSettings().qwCustomDataPath, text)) return nullptr;
  auto db = std::make_unique<QWCustom>();
  if (!db->LoadFromXML(text, progress)) return nullptr;
  gDatabase = std::move(db);
  return gDatabase.get();
}

bool QWCustom::IsLoaded() { return gDatabase != nullptr; }

void QWCustom::SaveWriteInsAndRelease() {
  if (!gDatabase) return;
  // Has to come before the reset, as the write-ins live inside the database's fields. Setting the
  // checked flag keeps the next read from asking about the same names again.
  gDatabase->WriteWriteIns();
  GetApplicationSettings().qwCustomWriteInsAlreadyChecked = true;
  gDatabase.reset();
}

// Adds to what the fields already hold, so it belongs once after each load; a second call would
// enter every write-in twice.
void QWCustom::ReloadWriteIns() {
  if (gDatabase) gDatabase->ReadWriteIns();
}

QWCustomField* QWCustom::FindAuthority(const std::string& id) const {
  auto it = m_fieldsById.find(id);
  return it == m_fieldsById.end() ? nullptr : it->second;
}

// ---- write-ins ----

std::string QWCustom::WriteInsPath() { return AppUtils::GetPreferencesFolderPath() + "/QWWriteIns.txt"; }

bool QWCustom::WriteWriteIns(const std::string& path) const {
  std::string text;
  for (size_t i = 0; i < m_root.getChildCount(); ++i) {
    const QWCustomItem* item = m_root.getChild(i);
    if (!item->isField()) continue;
    for (const auto& w : static_cast<const QWCustomField*>(item)->writeIns()) {
      std::string line;
      IPTCBuildQWCustomField(line, item->getId(), w->getName(), w->getId());
      text += line + "\n";
    }
  }
  // Lines that matched no authority of this database are written back unchanged, so they survive
  // until a database that knows them is loaded.
  for (const std::string& line : m_unmatchedWriteIns) text += line + "\n";
  return WriteStringToFile(text, path);
}

void QWCustom::ReadWriteIns(const std::string& path) {
  std::string text;
  if (!ReadFileToString(path, text)) return;
  ApplicationSettings& settings = GetApplicationSettings();
  // "\r\n" stands first so that it counts as one line end. The -1 below asks the iterator for the
  // text between the matches.
  static const boost::regex lineEnd("\r\n|\n|\r");
  boost::sregex_token_iterator it(text.begin(), text.end(), lineEnd, -1), end;
  for (; it != end; ++it) {
    const std::string line = *it;
    if (line.empty()) continue;
    std::string authorityId, name, id;
    if (IPTCExtractQWCustomField(line, authorityId, name, id) != 0) {
      m_unmatchedWriteIns.push_back(line);
      continue;
    }
    // The name map spares a search of the graph for names that no term carries. A write-in the
    // user agrees to drop is neither added nor kept as unmatched, so the next save leaves it out.
    if (!settings.qwCustomWriteInsAlreadyChecked && m_termsByName.count(name)) {
      QWPathList found;
      m_root.find(name, true, found);
      const QWWriteInServices* ask = GetProgramServices().writeIns;
      if (!found.empty() && ask && ask->dropExistingWriteIn && ask->dropExistingWriteIn(name, found)) continue;
    }
    if (QWCustomField* field = FindAuthority(authorityId))
      field->addWriteIn(name, id);
    else
      m_unmatchedWriteIns.push_back(line);
  }
  settings.qwCustomWriteInsAlreadyChecked = true;
}


// ---- paths ----

std::string QWCustom::GetPathText(const QWPath& path) {
  std::string out;
  for (size_t i = 1; i < path.size(); ++i) {
    if (i > 1) out += ":";
    out += path[i]->getName();
  }
  return out;
}

// Returns the first field on the path, or null when there is none; the cast relies on isField
// being true for fields alone.
QWCustomField* QWCustom::GetPathField(const QWPath& path) {
  for (QWCustomItem* item : path)
    if (item->isField()) return static_cast<QWCustomField*>(item);
  return nullptr;
}

std::string QWCustom::GetPathFieldName(const QWPath& path) {
  const QWCustomField* f = GetPathField(path);
  return f ? f->getName() : std::string();
}

QWCustomItem* QWCustom::GetPathLastItem(const QWPath& path) { return path.empty() ? nullptr : path.back(); }

std::string QWCustom::GetPathTermName(const QWPath& path) { return path.empty() ? std::string() : path.back()->getName(); }
std::string QWCustom::GetPathTermNotes(const QWPath& path) {
  return path.empty() ? std::string() : path.back()->getNotes();
}
std::string QWCustom::GetPathTermId(const QWPath& path) { return path.empty() ? std::string() : path.back()->getId(); }

std::string QWCustom::GetPathCustomField(const QWPath& path) {
  std::string out;
  IPTCBuildQWCustomField(out, GetPathFieldName(path), GetPathTermName(path), GetPathTermId(path));
  return out;
}

// ---- installing updates ----

namespace {

// Given a null buffer, realpath allocates the result, which has to be freed here. An empty string
// means that the path could not be resolved.
std::string RealPathOf(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string out(real);
  free(real);
  return out;
}

// A regular file, not a link, whose real folder is the real "qw" folder.
bool LiesInDatabaseFolder(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself, where stat would follow it and see a regular file.
  if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const std::string folder = RealPathOf(QWGetDatabaseFolderPath());
  const std::string real = RealPathOf(path);
  if (folder.empty() || real.empty()) return false;
  const size_t slash = real.rfind('/');
  // The parent has to be the folder itself: "qw/a.zip" passes, "qw/sub/a.zip" does not. Both sides
  // are resolved, so a preferences folder reached through a link still compares equal.
  return slash != std::string::npos && real.substr(0, slash) == folder;
}

std::string TrimmedPath(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string QWGetDatabaseFolderPath() { return PathUtils::AppendPathComponent(AppUtils::GetPreferencesFolderPath(), "qw"); }

// Switches to a new database in an order that can be undone: the file is test loaded while the
// current one is still in use, then the write-ins are saved, the path is changed and the shared
// database is loaded again.
bool QWInstallDataFile(const std::string& newPath) {
  if (!LiesInDatabaseFolder(newPath)) {
    SKLog("QW install: refused a database file outside the qw folder");
    return false;
  }
  if (!QWCustom::ValidateDataFile(newPath)) {
    SKLog("QW install: the new database does not load; the current one stays");
    return false;
  }
  ApplicationSettings& settings = GetApplicationSettings();
  const std::string old = TrimmedPath(settings.qwCustomDataPath);
  QWCustom::SaveWriteInsAndRelease();
  settings.qwCustomDataPath = newPath;
  if (!QWCustom::GetQWCustom()) {
    // The old path goes back and the old database is reloaded with the write-ins just saved.
    settings.qwCustomDataPath = old;
    QWCustom::GetQWCustom();
    QWCustom::ReloadWriteIns();
    return false;
  }
  QWCustom::ReloadWriteIns();
  // The old file is deleted only after the new one has loaded, and only if it is a different file
  // inside the qw folder; a database the user keeps elsewhere stays.
  if (!old.empty() && RealPathOf(old) != RealPathOf(newPath) && LiesInDatabaseFolder(old)) unlink(old.c_str());
  return true;
}

// Answers one query from the updater by appending to `answers`; false means that the query is
// unknown. A known query may add nothing, as set_update_result does, which only sets
// `updateResult`.
bool QWHandleUpdateQuery(const std::string& query, const std::string& argument, int updateType, int& updateResult,
                         std::vector<QWUpdateAnswer>& answers) {
  auto text = [&](const std::string& t) { answers.push_back({false, false, t}); };
  auto flag = [&](bool f) { answers.push_back({true, f, {}}); };
  if (query == "get_qw_database_folder_path") {
    text(QWGetDatabaseFolderPath());
  } else if (query == "get_current_qw_database_filename") {
    const std::string& path = GetApplicationSettings().qwCustomDataPath;
    text(!path.empty() && DiskUtils::PathExists(path) ? path : std::string());
  } else if (query == "get_update_type") {
    text(updateType == 1 ? "download_if_newer" : "check_only");
  } else if (query == "set_update_result") {
    updateResult = argument == "up_to_date" ? 0 : argument == "newer_available" ? 1 : 2;
  } else if (query == "qw_validate_db") {
    // A file that fails validation gets no answer rather than a false one, while the query still
    // counts as handled.
    if (QWCustom::ValidateDataFile(argument)) flag(true);
  } else if (query == "qw_install_db") {
    flag(QWInstallDataFile(argument));
  } else {
    return false;
  }
  return true;
}

// ---- the start-up seam ----

namespace {
class NewsAgencyData : public SKNewsAgencySeam {
 public:
  bool IsLoaded() override { return QWCustom::IsLoaded(); }
  bool GetQWCustom(CProgressState* progress) override { return QWCustom::GetQWCustom(progress) != nullptr; }
  void ReloadWriteIns() override { QWCustom::ReloadWriteIns(); }
};
}  // namespace

void InstallNewsAgencyData() {
  // Static because the seam is given its address, which has to stay good after this function
  // returns.
  static NewsAgencyData data;
  SKSeams::SetNewsAgency(&data);
}
