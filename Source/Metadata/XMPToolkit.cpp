#include "Metadata/XMPToolkit.h"

#include <charconv>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Foundation/EightBitTables.h"
#include "Foundation/StringUtils.h"

namespace {

// Owns one toolkit string for the duration of a call.
class XmpString {
 public:
  XmpString() : mS(xmp_string_new()) {
    if (!mS) throw XMPError(-1, "xmp_string_new failed");
  }
  ~XmpString() { xmp_string_free(mS); }
  XmpString(const XmpString&) = delete;
  XmpString& operator=(const XmpString&) = delete;
  operator XmpStringPtr() const { return mS; }
  std::string str() const {
    const char* c = xmp_string_cstr(mS);
    return c ? std::string(c, xmp_string_len(mS)) : std::string();
  }

 private:
  XmpStringPtr mS;
};

// The toolkit resets its (thread-local) error code on every call, so a false answer
// with no error code means "not there".
bool Checked(bool ok, const char* call) {
  if (ok) return true;
  int code = xmp_get_error();
  if (code != 0) throw XMPError(code, std::string(call) + " failed with error " + std::to_string(code));
  return false;
}

void Required(bool ok, const char* call) {
  if (!Checked(ok, call)) throw XMPError(-1, std::string(call) + " failed");
}

// The toolkit string's text into `out`, reusing its storage.
void AssignText(XmpStringPtr s, std::string* out) {
  if (!out) return;
  const char* c = xmp_string_cstr(s);
  if (c)
    out->assign(c, xmp_string_len(s));
  else
    out->clear();
}

XmpStringPtr NewString() {
  XmpStringPtr s = xmp_string_new();
  if (!s) throw XMPError(-1, "xmp_string_new failed");
  return s;
}

std::string StripColon(std::string prefix) {
  if (!prefix.empty() && prefix.back() == ':') prefix.pop_back();
  return prefix;
}

}  // namespace

bool XMPToolkitInit() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = xmp_init(); });
  return ok;
}

void XMPRegisterNamespace(const char* uri, const char* suggestedPrefix, std::string* registered) {
  XmpString out;
  Required(xmp_register_namespace(uri, suggestedPrefix, out), "xmp_register_namespace");
  if (registered) *registered = StripColon(out.str());
}

namespace {

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Every path the writers compose asks for a prefix; the toolkit never changes or
// forgets one it has registered, so an answer once given holds for the process. The
// answers are never erased, so a reference to one stays good.
const std::string& NamespacePrefix(const char* uri) {
  static std::mutex lock;
  static std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> known;
  {
    std::lock_guard<std::mutex> hold(lock);
    const auto it = known.find(std::string_view(uri));
    if (it != known.end()) return it->second;
  }
  XmpString out;
  if (!Checked(xmp_namespace_prefix(uri, out), "xmp_namespace_prefix"))
    throw XMPError(-1, std::string("namespace not registered: ") + uri);
  std::string prefix = StripColon(out.str());
  std::lock_guard<std::mutex> hold(lock);
  return known.emplace(uri, std::move(prefix)).first->second;
}

}  // namespace

std::string XMPGetNamespacePrefix(const char* uri) { return NamespacePrefix(uri); }

std::string XMPGetPrefixNamespace(const std::string& prefix) {
  XmpString out;
  if (!xmp_prefix_namespace_uri((prefix + ":").c_str(), out)) return {};
  return out.str();
}

std::string XMPComposeArrayItemPath(const std::string& arrayPath, int32_t index) {
  return arrayPath + "[" + std::to_string(index) + "]";
}

std::string XMPComposeStructFieldPath(const std::string& structPath, const char* fieldNS, const char* fieldName) {
  const std::string& prefix = NamespacePrefix(fieldNS);
  std::string out;
  out.reserve(structPath.size() + 1 + prefix.size() + 1 + std::strlen(fieldName));
  out.append(structPath).append(1, '/').append(prefix).append(1, ':').append(fieldName);
  return out;
}

std::string XMPComposeQualifiedName(const char* ns, std::string_view name) {
  const std::string& prefix = NamespacePrefix(ns);
  std::string out;
  out.reserve(prefix.size() + 1 + name.size());
  out.append(prefix).append(1, ':').append(name);
  return out;
}

XMPMeta::XMPMeta() {
  XMPToolkitInit();
  mXmp = xmp_new_empty();
  if (!mXmp) throw XMPError(xmp_get_error(), "xmp_new_empty failed");
}

XMPMeta::~XMPMeta() {
  if (mXmp) xmp_free(mXmp);
  for (XmpStringPtr s : mScratch)
    if (s) xmp_string_free(s);
}

XmpStringPtr XMPMeta::Scratch(int which) const {
  if (!mScratch[which]) mScratch[which] = NewString();
  return mScratch[which];
}


namespace {

// The toolkit reads the high bytes that start no whole UTF-8 sequence as Windows
// Latin-1, with a space where that code page has no character.
void AppendLatin1(std::string& out, uint8_t byte) {
  const uint16_t u = byte < 0xA0 ? kCP1252High[byte - 0x80] : byte;
  AppendUTF8(out, u ? u : 0x0020);
}

// The length of the sequence the toolkit takes as one UTF-8 character at p: as many
// bytes as the lead byte has high one bits, each after the first 10xxxxxx, with no
// check of the value. 0 when there is none; -1 when it runs past the end.
int ToolkitUTF8Length(const uint8_t* p, const uint8_t* end) {
  if ((*p & 0xC0) != 0xC0) return 0;
  int n = 2;
  for (uint8_t lead = uint8_t(*p << 2); lead & 0x80; lead = uint8_t(lead << 1)) ++n;
  if (end - p < n) return -1;
  for (int i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  return n;
}

// The length of a reference "&#xH;" or "&#xHH;" at p that the toolkit turns into a
// space: any value but tab, LF and CR. 0 when there is none (a reference cut by
// the end included: the toolkit keeps it as text).
size_t ToolkitSpacedReference(const uint8_t* p, const uint8_t* end) {
  if (end - p < 5 || std::memcmp(p, "&#x", 3) != 0) return 0;
  const char* digits = reinterpret_cast<const char*>(p + 3);
  unsigned value = 0;
  const char* q = std::from_chars(digits, digits + 2, value, 16).ptr;
  if (q == reinterpret_cast<const char*>(end) || *q != ';' || q == digits) return 0;
  if (value == '\t' || value == '\n' || value == '\r') return 0;
  return size_t(q - digits) + 4;
}

// The toolkit's guess of the encoding from the first two bytes.
bool ToolkitReadsAsUTF8(const uint8_t* p) { return (p[0] != 0 && p[0] < 0x80 && p[1] != 0) || p[0] == 0xEF; }

// The toolkit hands the XML parser a UTF-8 packet's text piece by piece, each piece
// ended by an ASCII control (not tab, LF, CR), a byte that starts no whole UTF-8
// character (read as Latin-1) or a hex reference to anything but tab, LF and CR,
// then that one's replacement. The parser starts its unfinished token over on every
// piece, which made a packet full of such bytes take it seconds. The same
// replacements made here first give it the same text in one piece. False (and `out`
// untouched) when the toolkit would replace nothing or not read the text as UTF-8.
bool ToolkitCleanText(const char* text, size_t length, std::string& out) {
  const auto* begin = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* end = begin + length;
  // Shorter packets go through the toolkit's pending buffer, a path not mirrored.
  if (length < 16 || !ToolkitReadsAsUTF8(begin)) return false;
  std::string clean;
  const uint8_t* run = begin;
  const uint8_t* p = begin;
  auto replace = [&](size_t n, uint8_t byte) {
    if (clean.empty()) clean.reserve(length + length / 8);
    clean.append(reinterpret_cast<const char*>(run), size_t(p - run));
    if (byte >= 0x80)
      AppendLatin1(clean, byte);
    else
      clean.push_back(' ');
    p += n;
    run = p;
  };
  while (p < end) {
    const uint8_t c = *p;
    if (c >= 0x20 && c < 0x7F && c != '&') {
      ++p;
    } else if (c >= 0x80) {
      if (const int n = ToolkitUTF8Length(p, end); n > 0 || p == begin)
        p += n > 0 ? n : 1;  // a lead 0xEF is left to the toolkit, which reads the text as UTF-8 by it
      else
        replace(1, c);
    } else if (c == '&') {
      if (const size_t n = ToolkitSpacedReference(p, end))
        replace(n, ' ');
      else
        ++p;
    } else if (c == '\t' || c == '\n' || c == '\r') {
      ++p;
    } else {
      replace(1, ' ');
    }
  }
  if (run == begin) return false;
  clean.append(reinterpret_cast<const char*>(run), size_t(end - run));
  out.swap(clean);
  return true;
}

}  // namespace

void XMPMeta::ParseFromBuffer(const char* text, size_t length) {
  std::string clean;
  if (ToolkitCleanText(text, length, clean)) {
    text = clean.data();
    length = clean.size();
  }
  // xmp_parse insists on the x:xmpmeta element, which packets may leave out
  // (without it the packet reads as empty); the parse of xmp_new does not.
  XmpPtr parsed = xmp_new(text, length);
  if (!parsed) throw XMPError(xmp_get_error(), "xmp_new: the packet does not parse");
  xmp_free(mXmp);
  mXmp = parsed;
  mEmpty = false;
  if (XmpIteratorPtr it = xmp_iterator_new(mXmp, "", "", XMP_ITER_JUSTCHILDREN)) {
    mEmpty = !xmp_iterator_next(it, nullptr, nullptr, nullptr, nullptr);
    xmp_iterator_free(it);
  }
}

bool XMPMeta::HasNamespace(const char* ns) const {
  if (mEmpty) return false;
  XmpIteratorPtr it = xmp_iterator_new(mXmp, ns, "", XMP_ITER_JUSTCHILDREN);
  if (!it) return true;
  const bool any = xmp_iterator_next(it, nullptr, nullptr, nullptr, nullptr);
  xmp_iterator_free(it);
  return any;
}

bool XMPMeta::DoesPropertyExist(const char* ns, const std::string& path) const {
  if (mEmpty) return false;
  return Checked(xmp_has_property(mXmp, ns, path.c_str()), "xmp_has_property");
}

bool XMPMeta::GetProperty(const char* ns, const std::string& path, std::string* value, uint32_t* options) const {
  if (mEmpty) return false;
  XmpStringPtr s = Scratch(0);
  uint32_t bits = 0;
  if (!Checked(xmp_get_property(mXmp, ns, path.c_str(), s, &bits), "xmp_get_property")) return false;
  AssignText(s, value);
  if (options) *options = bits;
  return true;
}

bool XMPMeta::GetSimpleProperty(const char* ns, const std::string& path, std::string* value) const {
  uint32_t bits = 0;
  std::string text;
  if (!GetProperty(ns, path, &text, &bits) || !XMP_IS_PROP_SIMPLE(bits)) return false;
  if (value) *value = std::move(text);
  return true;
}

bool XMPMeta::GetProperty_Bool(const char* ns, const std::string& path, bool* value) const {
  bool v = false;
  if (mEmpty) return false;
  if (!Checked(xmp_get_property_bool(mXmp, ns, path.c_str(), &v, nullptr), "xmp_get_property_bool")) return false;
  if (value) *value = v;
  return true;
}

bool XMPMeta::GetProperty_Int(const char* ns, const std::string& path, int32_t* value) const {
  int32_t v = 0;
  if (mEmpty) return false;
  if (!Checked(xmp_get_property_int32(mXmp, ns, path.c_str(), &v, nullptr), "xmp_get_property_int32")) return false;
  if (value) *value = v;
  return true;
}

bool XMPMeta::GetProperty_Int64(const char* ns, const std::string& path, int64_t* value) const {
  int64_t v = 0;
  if (mEmpty) return false;
  if (!Checked(xmp_get_property_int64(mXmp, ns, path.c_str(), &v, nullptr), "xmp_get_property_int64")) return false;
  if (value) *value = v;
  return true;
}

bool XMPMeta::GetLocalizedText(const char* ns, const std::string& path, const char* genericLang,
                               const char* specificLang, std::string* actualLang, std::string* value) const {
  if (mEmpty) return false;
  XmpStringPtr lang = Scratch(0), text = Scratch(1);
  if (!Checked(xmp_get_localized_text(mXmp, ns, path.c_str(), genericLang, specificLang, lang, text, nullptr),
               "xmp_get_localized_text"))
    return false;
  AssignText(lang, actualLang);
  AssignText(text, value);
  return true;
}

bool XMPMeta::GetDefaultLocalizedText(const char* ns, const std::string& path, std::string* value) const {
  uint32_t bits = 0;
  // The toolkit answers the first item when there is no "x-default" one.
  if (!GetProperty(ns, path, nullptr, &bits) || !XMP_IS_PROP_ARRAY(bits)) return false;
  std::string lang;
  if (!GetLocalizedText(ns, path, "", "x-default", &lang, value)) return false;
  // A lone item a writer left without xml:lang, which the toolkit's parse marks
  // "x-repair", is no other language's: it is the text.
  return lang == "x-default" || (lang == "x-repair" && CountArrayItems(ns, path) == 1);
}

bool XMPMeta::GetArrayItem(const char* ns, const std::string& path, int32_t index, std::string* value,
                           uint32_t* options) const {
  if (mEmpty) return false;
  XmpStringPtr s = Scratch(0);
  uint32_t bits = 0;
  if (!Checked(xmp_get_array_item(mXmp, ns, path.c_str(), index, s, &bits), "xmp_get_array_item")) return false;
  AssignText(s, value);
  if (options) *options = bits;
  return true;
}

int32_t XMPMeta::CountArrayItems(const char* ns, const std::string& path) const {
  uint32_t bits = 0;
  if (!GetProperty(ns, path, nullptr, &bits) || !XMP_IS_PROP_ARRAY(bits)) return 0;
  int32_t count = 0;
  // Items are numbered 1..n without gaps, so the first missing index ends the array.
  while (count < INT32_MAX && GetArrayItem(ns, path, count + 1, nullptr, nullptr)) ++count;
  return count;
}

void XMPMeta::SetProperty(const char* ns, const std::string& path, const std::string& value, uint32_t options) {
  mEmpty = false;
  Required(xmp_set_property(mXmp, ns, path.c_str(), value.c_str(), options), "xmp_set_property");
}

void XMPMeta::SetProperty_Bool(const char* ns, const std::string& path, bool value) {
  mEmpty = false;
  Required(xmp_set_property_bool(mXmp, ns, path.c_str(), value, 0), "xmp_set_property_bool");
}

void XMPMeta::SetProperty_Int(const char* ns, const std::string& path, int32_t value) {
  mEmpty = false;
  Required(xmp_set_property_int32(mXmp, ns, path.c_str(), value, 0), "xmp_set_property_int32");
}

void XMPMeta::SetProperty_Int64(const char* ns, const std::string& path, int64_t value) {
  mEmpty = false;
  Required(xmp_set_property_int64(mXmp, ns, path.c_str(), value, 0), "xmp_set_property_int64");
}

void XMPMeta::SetLocalizedText(const char* ns, const std::string& path, const char* genericLang,
                               const char* specificLang, const std::string& value) {
  mEmpty = false;
  Required(xmp_set_localized_text(mXmp, ns, path.c_str(), genericLang, specificLang, value.c_str(), 0),
           "xmp_set_localized_text");
}

void XMPMeta::AppendArrayItem(const char* ns, const std::string& path, uint32_t arrayOptions,
                              const std::string& value, uint32_t itemOptions) {
  mEmpty = false;
  Required(xmp_append_array_item(mXmp, ns, path.c_str(), arrayOptions, value.c_str(), itemOptions),
           "xmp_append_array_item");
}

void XMPMeta::DeleteProperty(const char* ns, const std::string& path) {
  if (mEmpty) return;
  Checked(xmp_delete_property(mXmp, ns, path.c_str()), "xmp_delete_property");
}

void XMPMeta::DeleteNamespaceProperties(const char* ns) {
  std::vector<std::string> paths;
  {
    XMPIterator it(*this, ns, nullptr, XMP_ITER_JUSTCHILDREN | XMP_ITER_OMITQUALIFIERS);
    std::string path;
    uint32_t bits = 0;
    while (it.Next(nullptr, &path, nullptr, &bits))
      if (!path.empty()) paths.push_back(path);
  }
  for (const std::string& p : paths) {
    try {
      DeleteProperty(ns, p);
    } catch (const XMPError&) {
    }
  }
}

void XMPMeta::SerializeToBuffer(std::string& out, uint32_t options, uint32_t padding) const {
  XmpStringPtr s = Scratch(0);
  Required(xmp_serialize_and_format(mXmp, s, options, padding, "", "", 0), "xmp_serialize_and_format");
  AssignText(s, &out);
}

XMPIterator::XMPIterator(const XMPMeta& meta, const char* ns, const char* path, uint32_t options) {
  mIter = xmp_iterator_new(meta.get(), ns ? ns : "", path ? path : "", static_cast<XmpIterOptions>(options));
  if (!mIter) Required(false, "xmp_iterator_new");
  mNs = xmp_string_new();
  mPath = xmp_string_new();
  mValue = xmp_string_new();
  if (!mNs || !mPath || !mValue) {
    Free();
    throw XMPError(-1, "xmp_string_new failed");
  }
}

XMPIterator::~XMPIterator() { Free(); }

void XMPIterator::Free() {
  if (mIter) xmp_iterator_free(mIter);
  for (XmpStringPtr s : {mNs, mPath, mValue})
    if (s) xmp_string_free(s);
}

bool XMPIterator::Next(std::string* ns, std::string* path, std::string* value, uint32_t* options) {
  uint32_t bits = 0;
  if (!Checked(xmp_iterator_next(mIter, mNs, mPath, mValue, &bits), "xmp_iterator_next")) return false;
  AssignText(mNs, ns);
  AssignText(mPath, path);
  AssignText(mValue, value);
  if (options) *options = bits;
  return true;
}
