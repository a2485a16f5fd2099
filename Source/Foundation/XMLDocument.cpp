/*
 * Wraps a libxml2 tree in an owning class and provides whole-file reading and replacing beside it.
 * Names pass through EscapeName on the way into the tree and through UnescapeName or
 * UnescapedNameEquals on the way out, so these three must agree on one encoding. A load or
 * NewDocument has to supply the tree before CreateRootElement or a save can work, and it first
 * frees the previous tree and moves the generation on. Numbers are kept as element text, dates as
 * attributes. Saving turns the tree into a string and hands it to WriteStringToFile, which swaps a
 * finished work file into place.
 */
#include "Foundation/XMLDocument.h"

#include <libxml/parser.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "Foundation/CNumericLocale.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/FileLayerInternal.h"
#include "Foundation/PathUtils.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"

namespace {

// The pointer is good only while s lives. A temporary, as in X(EscapeName(name)), lasts until the
// end of the full expression, so it may be passed on directly but not kept in a variable.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// Copies the text, so a caller that got s from libxml2 still has to free it. Null becomes an empty
// string.
std::string FromXml(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

// Round brackets, the caret and control bytes cannot stand in an XML name either:
// left as they are, they made the whole document unreadable.
bool IsEscapedChar(unsigned char c) {
  // High bytes are escaped one at a time: the UTF-8 pair C3 A9 becomes -C3-A9. The hyphen is in
  // the list because it introduces an escape, so a literal one has to be written as -2D.
  return c >= 0x80 || c < 0x20 || (c != 0 && std::strchr("'\"+*&:;!@#$%=}]<>,.?/~`|\\ -{[()^", c) != nullptr);
}

bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// Marks a first byte written as hex, for names that cannot start an XML name (a
// digit, or an escape's hyphen). Plain escapes never give two hyphens in a row, so
// no other name starts like this.
constexpr char kFirstByteMark[] = "_--";

// Takes both letter cases, though EscapeName writes capitals only. A character that is no hex
// digit counts as 0.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// Null and empty text count as blank too.
bool IsBlank(const xmlChar* text) {
  if (!text) return true;
  for (const xmlChar* p = text; *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
  return true;
}

// Removes the indentation that a formatted save puts between elements, so that walks over children
// meet no filler. Text with any other character in it stays whole, outer blanks included. An
// element holding nothing but blanks ends up with no text at all.
void DropBlankText(xmlNodePtr node) {
  for (xmlNodePtr child = node ? node->children : nullptr; child;) {
    // Read before the node may be freed, since its next pointer goes with it.
    xmlNodePtr next = child->next;
    if (child->type == XML_TEXT_NODE && IsBlank(child->content)) {
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    } else if (child->type == XML_ELEMENT_NODE) {
      DropBlankText(child);
    }
    child = next;
  }
}

// T must be the exact type the format writes to, as sscanf cannot check it. Text after the number
// is ignored: "12abc" scans as 12 with "%d". Empty text or a failed match leaves value as it was.
template <typename T>
bool ScanOne(xmlNodePtr node, const char* format, T& value) {
  if (!node) return false;
  std::string text = XMLDocument::GetContent(node);
  T parsed{};
  if (std::sscanf(text.c_str(), format, &parsed) != 1) return false;
  value = parsed;
  return true;
}

}  // namespace

XMLDocument::~XMLDocument() { FreeDocument(); }

// The generation moves even when there was no tree. A failed LoadFromString comes through here
// twice, so compare generations for equality and do not count on steps of one.
void XMLDocument::FreeDocument() {
  if (document) xmlFreeDoc(document);
  document = nullptr;
  ++generation;
}

// Example: "a b" becomes a-20b, and "1st" becomes _--31st because a digit cannot start an XML
// name. A literal hyphen after an underscore turns into -2D, so no ordinary name can imitate the
// first-byte mark. An empty name stays empty.
std::string XMLDocument::EscapeName(const std::string& name) const {
  if (!escapeNames) return name;
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The worst case is five characters for a marked first byte and three for each later one, 3n + 2
  // in all, so the string does not grow while it is filled.
  out.reserve(name.size() * 3 + 3);
  size_t start = 0;
  if (!name.empty() && !IsNameStart(static_cast<unsigned char>(name[0]))) {
    const unsigned char first = static_cast<unsigned char>(name[0]);
    out = kFirstByteMark;
    out.push_back(kHex[first >> 4]);
    out.push_back(kHex[first & 15]);
    start = 1;
  }
  for (unsigned char c : std::string_view(name).substr(start)) {
    if (IsEscapedChar(c)) {
      out.push_back('-');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Reverses EscapeName: _--31st gives "1st". Any change to the encoding has to be made here, in
// EscapeName and in UnescapedNameEquals together.
std::string XMLDocument::UnescapeName(const std::string& name) const {
  if (!escapeNames) return name;
  std::string out;
  out.reserve(name.size());
  size_t i = 0;
  const size_t mark = sizeof kFirstByteMark - 1;
  if (name.size() >= mark + 2 && name.compare(0, mark, kFirstByteMark) == 0) {
    out.push_back(static_cast<char>((HexValue(name[mark]) << 4) | HexValue(name[mark + 1])));
    i = mark + 2;
  }
  for (; i < name.size(); ++i) {
    // A hyphen with fewer than two characters after it is no complete escape and is copied as it
    // stands, so "a-2" stays "a-2".
    if (name[i] == '-' && i + 2 < name.size()) {
      out.push_back(static_cast<char>((HexValue(name[i + 1]) << 4) | HexValue(name[i + 2])));
      i += 2;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

// Here i walks the escaped text and j the plain name. An escape takes three steps of i and one of
// j: comparing a-20b with "a b" ends with i at 5 and j at 3. A null escaped name equals only an
// empty one.
bool XMLDocument::UnescapedNameEquals(const char* escaped, std::string_view name) const {
  if (!escaped) return name.empty();
  if (!escapeNames) return name == escaped;
  const std::string_view e(escaped);
  size_t i = 0, j = 0;
  const size_t mark = sizeof kFirstByteMark - 1;
  if (e.size() >= mark + 2 && e.compare(0, mark, kFirstByteMark) == 0) {
    if (name.empty() || name[0] != static_cast<char>((HexValue(e[mark]) << 4) | HexValue(e[mark + 1]))) return false;
    i = mark + 2;
    j = 1;
  }
  for (; i < e.size(); ++i, ++j) {
    if (j >= name.size()) return false;
    char c = e[i];
    if (c == '-' && i + 2 < e.size()) {
      c = static_cast<char>((HexValue(e[i + 1]) << 4) | HexValue(e[i + 2]));
      i += 2;
    }
    if (c != name[j]) return false;
  }
  // The escaped text has run out; a longer name, of which it is just the beginning, must not
  // match.
  return j == name.size();
}

bool XMLDocument::LoadFromFile(const std::string& path) {
  FreeDocument();
  std::string text;
  // A failed read leaves text empty, which does not parse, so an unreadable file and bad XML give
  // the same false. Unlike LoadFromString, this then leaves no document at all: GetRootElement
  // answers null and saves fail until a new one is made or loaded.
  ReadFileToString(path, text);
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return false;
  document = doc;
  DropBlankText(xmlDocGetRootElement(document));
  return true;
}

bool XMLDocument::LoadFromString(const std::string& text) {
  FreeDocument();
  // No network and no external entities: these files come from users and other programs.
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    NewDocument();
    return false;
  }
  document = doc;
  DropBlankText(xmlDocGetRootElement(document));
  return true;
}

bool XMLDocument::SaveToString(std::string& out) const {
  out.clear();
  if (!document) return false;
  xmlChar* mem = nullptr;
  int size = 0;
  // The last argument asks for indented output; DropBlankText takes that indentation out again on
  // loading. The buffer belongs to libxml2's allocator and has to go back through xmlFree.
  xmlDocDumpFormatMemoryEnc(document, &mem, &size, "UTF-8", 1);
  if (mem && size > 0) out.assign(reinterpret_cast<const char*>(mem), static_cast<size_t>(size));
  xmlFree(mem);
  return !out.empty();
}

bool XMLDocument::SaveToFile(const std::string& path) const {
  if (!document) return false;
  // WriteStringToFile makes no folders, so this has to come first.
  if (!DiskUtils::CreateDirectoryPath(PathUtils::GetParentPath(path))) return false;
  std::string text;
  if (!SaveToString(text)) return false;
  return WriteStringToFile(text, path);
}

// The new tree has no root element yet; CreateRootElement must follow before children can be
// added.
bool XMLDocument::NewDocument() {
  FreeDocument();
  document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  return document != nullptr;
}

xmlNodePtr XMLDocument::GetRootElement() const { return document ? xmlDocGetRootElement(document) : nullptr; }

xmlNodePtr XMLDocument::CreateRootElement(const std::string& name) {
  if (!document) return nullptr;
  xmlNodePtr root = xmlNewDocNode(document, nullptr, X(EscapeName(name)), nullptr);
  if (!root) return nullptr;
  // The old root comes back unlinked and no longer belongs to the document, so it is freed here.
  // Handles into its subtree die with it, which is why the generation moves.
  xmlNodePtr old = xmlDocSetRootElement(document, root);
  if (old) xmlFreeNode(old);
  ++generation;
  return root;
}

xmlNodePtr XMLDocument::GetFirstChild(xmlNodePtr node) { return node ? node->children : nullptr; }

xmlNodePtr XMLDocument::GetNextSibling(xmlNodePtr node) { return node ? node->next : nullptr; }

std::string XMLDocument::GetNodeName(xmlNodePtr node) const {
  return node ? UnescapeName(FromXml(node->name)) : std::string();
}

// Looks at direct children only and returns the first match in document order. A null parent
// simply finds nothing.
xmlNodePtr XMLDocument::FindChild(xmlNodePtr parent, const std::string& name) const {
  for (xmlNodePtr c = GetFirstChild(parent); c; c = c->next)
    if (UnescapedNameEquals(reinterpret_cast<const char*>(c->name), name)) return c;
  return nullptr;
}

// Collects plain, unescaped names in document order; a name that occurs twice is listed twice.
void XMLDocument::FindChildNamesEndingWith(xmlNodePtr parent, const std::string& suffix,
                                           std::vector<std::string>& out) const {
  out.clear();
  for (xmlNodePtr c = GetFirstChild(parent); c; c = c->next) {
    std::string n = GetNodeName(c);
    if (EndsWith(n, suffix)) out.push_back(n);
  }
}

// Removes every direct child of that name, not just the first. The generation does not change, so
// a caller that keeps handles to such children must drop them itself.
void XMLDocument::RemoveChildren(xmlNodePtr parent, const std::string& name) {
  for (xmlNodePtr c = GetFirstChild(parent); c;) {
    xmlNodePtr next = c->next;
    if (GetNodeName(c) == name) {
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    }
    c = next;
  }
}

// Attributes are not in the child list and survive this.
void XMLDocument::RemoveAllChildren(xmlNodePtr parent) {
  for (xmlNodePtr c = GetFirstChild(parent); c;) {
    xmlNodePtr next = c->next;
    xmlUnlinkNode(c);
    xmlFreeNode(c);
    c = next;
  }
}

xmlNodePtr XMLDocument::AddChild(xmlNodePtr parent, const std::string& name) {
  if (!parent) return nullptr;
  return xmlNewChild(parent, nullptr, X(EscapeName(name)), nullptr);
}

xmlNodePtr XMLDocument::AddTextChild(xmlNodePtr parent, const std::string& name, const std::string& text) {
  if (!parent) return nullptr;
  // xmlNewTextChild writes entities for the characters XML gives a meaning to.
  return xmlNewTextChild(parent, nullptr, X(EscapeName(name)), X(text));
}

xmlNodePtr XMLDocument::AddUnsignedChild(xmlNodePtr parent, const std::string& name, uint32_t value) {
  return AddTextChild(parent, name, StringPrintf("%u", value));
}

xmlNodePtr XMLDocument::AddIntChild(xmlNodePtr parent, const std::string& name, int32_t value) {
  return AddTextChild(parent, name, StringPrintf("%d", value));
}

// "%lf" writes six decimals, so 12.3456789 is stored as 12.345679. The locale object must stay
// alive until the text has been formatted.
xmlNodePtr XMLDocument::AddDoubleChild(xmlNodePtr parent, const std::string& name, double value) {
  CNumericLocale numbers;
  return AddTextChild(parent, name, StringPrintf("%lf", value));
}

// The attribute names skip EscapeName, and GetDate reads them the same way, so dates work alike
// with escaping on or off. Numbers are not padded: March is stored as 3.
xmlNodePtr XMLDocument::AddDateChild(xmlNodePtr parent, const std::string& name, int32_t year, uint8_t month,
                                     uint8_t day) {
  xmlNodePtr node = AddChild(parent, name);
  if (!node) return nullptr;
  xmlSetProp(node, X("Year"), X(StringPrintf("%d", year)));
  xmlSetProp(node, X("Month"), X(StringPrintf("%d", month)));
  xmlSetProp(node, X("Day"), X(StringPrintf("%d", day)));
  return node;
}

xmlNodePtr XMLDocument::AddStringArray(xmlNodePtr parent, const std::string& name,
                                       const std::vector<std::string>& strings) {
  xmlNodePtr array = AddChild(parent, name);
  if (!array) return nullptr;
  for (size_t i = 0; i < strings.size(); ++i) {
    // The index is eight hex digits, so the eleventh string goes under item_0000000a.
    // GetStringArray goes by position and does not look at these names.
    std::string item = StringPrintf("item_%08x", static_cast<unsigned>(i));
    if (!xmlNewTextChild(array, nullptr, X(item), X(strings[i]))) {
      // The array already hangs in the tree, so it must be unlinked before it is freed; the items
      // added so far go with it.
      xmlUnlinkNode(array);
      xmlFreeNode(array);
      return nullptr;
    }
  }
  return array;
}

// An attribute that already exists gets the new value. Raw text is right here, as libxml2 escapes
// attribute values when it writes them out.
void XMLDocument::SetAttribute(xmlNodePtr node, const std::string& name, const std::string& value) {
  if (node) xmlSetProp(node, X(EscapeName(name)), X(value));
}

// A missing attribute and an empty one both give an empty string.
std::string XMLDocument::GetAttribute(xmlNodePtr node, const std::string& name) const {
  if (!node) return "";
  xmlChar* v = xmlGetProp(node, X(EscapeName(name)));
  std::string out = FromXml(v);
  xmlFree(v);
  return out;
}

void XMLDocument::SetContent(xmlNodePtr node, const std::string& text) {
  if (!node) return;
  // xmlNodeSetContent reads its input as XML text, where a bare ampersand would start an entity
  // reference, so the text is encoded first. Any children the element had are replaced.
  xmlChar* encoded = xmlEncodeSpecialChars(node->doc, X(text));
  xmlNodeSetContent(node, encoded);
  xmlFree(encoded);
}

// For an element this joins the text of all its descendants, not just its own.
std::string XMLDocument::GetContent(xmlNodePtr node) {
  if (!node) return "";
  xmlChar* c = xmlNodeGetContent(node);
  std::string out = FromXml(c);
  xmlFree(c);
  return out;
}

bool XMLDocument::GetUnsigned(xmlNodePtr node, uint32_t& value) {
  unsigned v = value;
  if (!ScanOne(node, "%u", v)) return false;
  value = v;
  return true;
}

bool XMLDocument::GetInt(xmlNodePtr node, int32_t& value) {
  int v = value;
  if (!ScanOne(node, "%d", v)) return false;
  value = v;
  return true;
}

bool XMLDocument::GetDouble(xmlNodePtr node, double& value) {
  CNumericLocale numbers;
  return ScanOne(node, "%lf", value);
}

// All three attributes must be present, otherwise the outputs stay untouched. An attribute that
// does not begin with a number reads as 0.
bool XMLDocument::GetDate(xmlNodePtr node, int32_t& year, uint8_t& month, uint8_t& day) {
  if (!node) return false;
  xmlChar* y = xmlGetProp(node, X("Year"));
  xmlChar* m = xmlGetProp(node, X("Month"));
  xmlChar* d = xmlGetProp(node, X("Day"));
  bool ok = y && m && d;
  if (ok) {
    year = static_cast<int32_t>(std::strtol(reinterpret_cast<char*>(y), nullptr, 10));
    month = static_cast<uint8_t>(std::strtol(reinterpret_cast<char*>(m), nullptr, 10));
    day = static_cast<uint8_t>(std::strtol(reinterpret_cast<char*>(d), nullptr, 10));
  }
  xmlFree(y);
  xmlFree(m);
  xmlFree(d);
  return ok;
}

// Takes the content of each child in document order. A null node answers false, whereas a node
// without children is a valid empty list.
bool XMLDocument::GetStringArray(xmlNodePtr node, std::vector<std::string>& out) {
  out.clear();
  if (!node) return false;
  for (xmlNodePtr c = node->children; c; c = c->next) out.push_back(GetContent(c));
  return true;
}

bool ReadFileToString(const std::string& path, std::string& out) {
  out.clear();
  // The size is the open file's own: the name may meet a newer file (one renamed
  // over it) a moment later.
  VTFILE* f = vtfopen(path.c_str(), "rb");
  if (!f) return false;
  int64_t size = 0;
  // Seeking to the end gives the size, and the seek back is needed before reading. The upper limit
  // makes the size fit the 32-bit count that vtfread is given.
  bool ok = vtfseek(f, 0, SEEK_END) && vtftell(f, &size) && vtfseek(f, 0, SEEK_SET) && size >= 0 &&
            size <= static_cast<int64_t>(UINT32_MAX);  // larger is no settings document
  if (ok) {
    out.resize(static_cast<size_t>(size));
    ok = size == 0 || vtfread(f, out.data(), static_cast<uint32_t>(size));
  }
  vtfclose(f);
  // After a failed or partial read the caller gets an empty string, not a buffer of the right size
  // with unreliable bytes.
  if (!ok) out.clear();
  return ok;
}

namespace {

std::atomic<WriteStringWriteFunction> gWriteStringWrite{nullptr};
std::atomic<WriteStringSleepFunction> gWriteStringSleep{nullptr};

ssize_t WriteStringWrite(int fd, const void* data, size_t count) {
  // Loaded once into a local, so the pointer tested is the pointer called even if another thread
  // swaps it in between.
  WriteStringWriteFunction fn = gWriteStringWrite.load();
  return fn ? fn(fd, data, count) : ::write(fd, data, count);
}

void WriteStringSleep(unsigned milliseconds) {
  WriteStringSleepFunction fn = gWriteStringSleep.load();
  if (fn) fn(milliseconds);
  else FileLayer::SleepMs(milliseconds);
}

// Loops because one write moves at most about 2 GiB and may stop short.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = WriteStringWrite(fd, data, std::min<size_t>(size, size_t{1} << 30));
    // A signal that interrupts the call before any byte is written is no error; the same range is
    // tried again. A return of 0 counts as failure, or the loop might never end.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void SetWriteStringToFileFunctionsForTesting(WriteStringWriteFunction write, WriteStringSleepFunction sleep) {
  gWriteStringWrite.store(write);
  gWriteStringSleep.store(sleep);
}

// The bytes go to a work file beside the path that takes the name only once it is
// whole and on disk, so a crash or a full disk leaves the old file as it was.
bool WriteStringToFile(const std::string& bytes, const std::string& path) {
  const std::string folder = PathUtils::GetParentPath(path);
  mode_t mode = 0666;  // open applies the umask, as for a new file
  struct stat st {};
  // An existing regular file passes its permission bits on to its replacement.
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  std::string work;
  int fd = -1;
  FileLayer::RemoveLeftoverWorkFiles(folder.empty() ? "." : folder);
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The work file has to be in the target's own folder, since rename cannot cross file systems.
    // If creation keeps failing, the sleeps add up to 1500 ms before the caller hears of it.
    fd = FileLayer::CreateWorkFile(folder.empty() ? "." : folder, ".%ld_write_temp.tmp", mode, work);
    if (fd >= 0) break;
    FL_LOG("WriteStringToFile: cannot create a file beside \"%s\", errno is %d", path.c_str(), errno);
    WriteStringSleep(500);
  }
  if (fd < 0) return false;
  // The umask may have removed bits at creation. With umask 022, a file that replaces one of mode
  // 0664 starts as 0644 and gets its group write bit back here.
  if (mode != 0666) fchmod(fd, mode);
  // The bytes must be on disk before the rename; otherwise a crash could leave the final name on
  // an incomplete file.
  bool ok = WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
  // Kept now, because close, unlink and the log call may overwrite errno.
  int error = errno;
  // Renamed while still open: its lock keeps another run's clean-up away until then.
  if (ok && rename(work.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(work.c_str());
    FL_LOG("WriteStringToFile: writing \"%s\" failed, errno is %d", path.c_str(), error);
    return false;
  }
  // The fsync covered the file's bytes but not the folder entry the rename changed.
  FileLayer::SyncParentFolder(path);
  return true;
}
