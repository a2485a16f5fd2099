/*
 * Updates an XMP packet by editing the byte ranges of the top-level properties that differ between
 * two trees, so the other properties keep their text. A scanner records where elements and
 * attributes lie, changed properties are written as new XML with the packet's own prefixes, and
 * the edits are applied in one forward pass. The padding is then adjusted to the size asked for.
 * The result is parsed again and compared with the wanted tree before it is handed out. Both the
 * search for changes and that comparison use a flat text built for each top-level property.
 */
#include "Metadata/XMPSplice.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "Foundation/StringUtils.h"
#include "Metadata/IPTCInternal.h"
#include "Metadata/XMPPacketText.h"
#include "Metadata/XMPToolkit.h"

namespace IPTC_XMP_Utils {

namespace {

constexpr char kRDFNS[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
// Deeper nesting ends the scan with false, which bounds the recursion of Scanner::Element. The
// root element counts as depth 0.
constexpr int kMaxDepth = 64;

// ---- The packet's own XML, with byte places ----

struct Attr {
  // The places are byte offsets into the scanned text. With a tag x that starts at 0 and holds
  // a="b" after one blank, start is 2, valueStart 6, valueEnd 7 and end 8, so cutting from start
  // to end takes the blank along.
  std::string qname, uri, local;
  size_t start = 0;  // at the blank before the name
  size_t valueStart = 0, valueEnd = 0, end = 0;
  char quote = '"';
};

using Scope = std::map<std::string, std::string>;  // prefix -> namespace

// Places are byte offsets as in Attr, and end lies past the closing tag. For an empty element
// tagEnd and end are equal.
struct Elem {
  std::string qname, uri, local;
  size_t start = 0, tagEnd = 0, end = 0;  // tagEnd: past the start tag's '>'
  bool empty = false;
  std::vector<Attr> attrs;
  std::vector<Elem> children;
  Scope scope;  // in scope inside the element (kept for the top levels only)
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Looser than XML's own name rule: it only finds where a name stops. The toolkit's parse of the
// finished packet is what judges the names.
bool IsNameChar(char c) {
  return !IsBlank(c) && c != '<' && c != '>' && c != '/' && c != '=' && c != '"' && c != '\'' && c != '\0';
}

// Keeps a reference to the text, so the string must outlive the scanner and stay unchanged while
// the recorded places are in use. A false result means a form the splice does not handle, which
// need not be malformed XML.
class Scanner {
 public:
  explicit Scanner(const std::string& s) : s_(s) {}

  // The root element; only blanks, comments and processing instructions around it.
  bool Document(Elem& root) {
    // A UTF-8 byte order mark is stepped over but still counts in the places, as they index the
    // whole string.
    size_t p = s_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (!Misc(p) || p >= s_.size() || s_[p] != '<') return false;
    if (!Element(p, root, 0, Scope())) return false;
    rootEnd_ = p;
    return Misc(p) && p == s_.size();
  }
  size_t rootEnd() const { return rootEnd_; }

 private:
  bool Misc(size_t& p) {
    for (;;) {
      while (p < s_.size() && IsBlank(s_[p])) ++p;
      if (s_.compare(p, 2, "<?") == 0) {
        const size_t e = s_.find("?>", p + 2);
        if (e == std::string::npos) return false;
        p = e + 2;
      } else if (s_.compare(p, 4, "<!--") == 0) {
        const size_t e = s_.find("-->", p + 4);
        if (e == std::string::npos) return false;
        p = e + 3;
      } else {
        return true;
      }
    }
  }

  bool Name(size_t& p, std::string& name) {
    const size_t b = p;
    while (p < s_.size() && IsNameChar(s_[p])) ++p;
    name = s_.substr(b, p - b);
    return !name.empty() && name.front() != ':' && name.back() != ':';
  }

  // An attribute without a prefix has no namespace, while an element without one takes the default
  // namespace from the empty key. A prefix that is not declared, or a second colon, gives false.
  static bool Resolve(const Scope& scope, const std::string& qname, bool attribute, std::string& uri,
                      std::string& local) {
    const size_t colon = qname.find(':');
    if (colon == std::string::npos) {
      local = qname;
      if (attribute) {
        uri.clear();
        return true;
      }
      auto it = scope.find("");
      uri = it == scope.end() ? std::string() : it->second;
      return true;
    }
    if (qname.find(':', colon + 1) != std::string::npos) return false;
    const std::string prefix = qname.substr(0, colon);
    local = qname.substr(colon + 1);
    if (prefix == "xml") {
      uri = "http://www.w3.org/XML/1998/namespace";
      return true;
    }
    auto it = scope.find(prefix);
    if (it == scope.end()) return false;
    uri = it->second;
    return true;
  }

  // On entry p is at the opening bracket, on success just past the element. The outer scope is
  // copied, so a declaration made here reaches the children but not the siblings.
  bool Element(size_t& p, Elem& e, int depth, const Scope& outer) {
    if (depth > kMaxDepth) return false;
    e.start = p++;
    if (!Name(p, e.qname)) return false;
    Scope scope = outer;
    for (;;) {
      const size_t blankStart = p;
      while (p < s_.size() && IsBlank(s_[p])) ++p;
      if (p >= s_.size()) return false;
      if (s_[p] == '>' || s_.compare(p, 2, "/>") == 0) break;
      // Two attributes with no blank between them are refused, as XML requires one there.
      if (p == blankStart) return false;
      Attr a;
      a.start = blankStart;
      if (!Name(p, a.qname)) return false;
      while (p < s_.size() && IsBlank(s_[p])) ++p;
      if (p >= s_.size() || s_[p] != '=') return false;
      ++p;
      while (p < s_.size() && IsBlank(s_[p])) ++p;
      if (p >= s_.size() || (s_[p] != '"' && s_[p] != '\'')) return false;
      a.quote = s_[p++];
      a.valueStart = p;
      const size_t close = s_.find(a.quote, p);
      // A raw opening bracket is not allowed in an attribute value, so meeting one before the
      // closing quote means the quoting cannot be relied on.
      if (close == std::string::npos || s_.find('<', p) < close) return false;
      a.valueEnd = close;
      p = a.end = close + 1;
      const std::string value = s_.substr(a.valueStart, a.valueEnd - a.valueStart);
      if (a.qname == "xmlns" || a.qname.rfind("xmlns:", 0) == 0) {
        // Entities in a namespace name are legal but never met in XMP: not taken.
        if (value.find('&') != std::string::npos) return false;
        scope[a.qname == "xmlns" ? std::string() : a.qname.substr(6)] = value;
      }
      e.attrs.push_back(a);
    }
    // Names are resolved after the whole start tag has been read, because an xmlns attribute also
    // applies to the element's own name and to attributes standing before it.
    if (!Resolve(scope, e.qname, false, e.uri, e.local)) return false;
    for (Attr& a : e.attrs)
      if (a.qname != "xmlns" && a.qname.rfind("xmlns:", 0) != 0 && !Resolve(scope, a.qname, true, a.uri, a.local))
        return false;
    // With an outer element around rdf:RDF a Description has depth 2, and with rdf:RDF as the root
    // it has depth 1. Either way its scope and its property elements are kept.
    if (depth <= 2) e.scope = scope;
    if (s_[p] == '/') {
      e.empty = true;
      p += 2;
      e.tagEnd = e.end = p;
      return true;
    }
    e.tagEnd = ++p;
    for (;;) {
      const size_t lt = s_.find('<', p);
      if (lt == std::string::npos) return false;
      p = lt;
      if (s_.compare(p, 2, "</") == 0) {
        p += 2;
        std::string name;
        if (!Name(p, name) || name != e.qname) return false;
        while (p < s_.size() && IsBlank(s_[p])) ++p;
        if (p >= s_.size() || s_[p] != '>') return false;
        e.end = ++p;
        return true;
      }
      // Comments, CDATA sections and processing instructions are skipped whole, so that brackets
      // inside them are not taken for tags.
      if (s_.compare(p, 4, "<!--") == 0) {
        const size_t end = s_.find("-->", p + 4);
        if (end == std::string::npos) return false;
        p = end + 3;
      } else if (s_.compare(p, 9, "<![CDATA[") == 0) {
        const size_t end = s_.find("]]>", p + 9);
        if (end == std::string::npos) return false;
        p = end + 3;
      } else if (s_.compare(p, 2, "<?") == 0) {
        const size_t end = s_.find("?>", p + 2);
        if (end == std::string::npos) return false;
        p = end + 2;
      } else if (s_.compare(p, 2, "<!") == 0) {
        // What remains here is a declaration such as DOCTYPE, which has no place inside an
        // element.
        return false;
      } else {
        Elem child;
        if (!Element(p, child, depth + 1, scope)) return false;
        // Below the properties only the places matter, not the structure.
        if (depth <= 2) e.children.push_back(std::move(child));
      }
    }
  }

  const std::string& s_;
  size_t rootEnd_ = 0;
};

// ---- A property of the tree as XML text ----

struct Node {
  // The children and qualifiers are indexes into PropertyWriter's node list. Indexes stay valid
  // when that vector grows, where pointers would not.
  std::string path, name, value;  // name: last step ("prefix:local", "?xml:lang" or "[n]")
  uint32_t options = 0;
  std::vector<size_t> children, qualifiers;
};

// Line breaks and tabs in attributes become character references because an XML parser turns the
// raw ones into blanks; a raw carriage return would be read as a line feed even in element text.
// The ok flag is only ever cleared, so the caller sets it to true first and can share it between
// calls.
std::string EscapeText(const std::string& v, bool attribute, bool* ok) {
  std::string out;
  for (char c : v) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"' && attribute)
      out += "&quot;";
    else if (c == '\'' && attribute)
      out += "&apos;";
    else if (c == '\r')
      out += "&#xD;";
    else if (c == '\n' && attribute)
      out += "&#xA;";
    else if (c == '\t' && attribute)
      out += "&#x9;";
    else if (u < 0x20 && c != '\n' && c != '\t')
      *ok = false;  // not representable in XML 1.0
    else
      out += c;
  }
  return out;
}

// The names a Description gives its namespaces, and those this update declares.
class Prefixes {
 public:
  // The scope is copied, so a name added for one Description does not become visible in the
  // others.
  explicit Prefixes(const Scope& scope) : scope_(scope) {}

  // The packet's prefix for `uri`, else the toolkit's (declared anew); empty when
  // that prefix already names another namespace here.
  std::string For(const std::string& uri, const std::string& suggested) {
    // If the toolkit suggests dc and the packet binds dc to the same namespace, dc is used. If the
    // packet calls that namespace d, d is used. If neither holds and dc is free, dc is added for
    // declaration; if dc names something else, the result is empty and the write fails.
    auto s = scope_.find(suggested);
    if (s != scope_.end() && s->second == uri) return suggested;
    for (const auto& [prefix, u] : scope_)
      if (!prefix.empty() && u == uri) return prefix;
    if (suggested.empty() || s != scope_.end()) return {};
    scope_[suggested] = uri;
    added_.push_back(suggested);
    return suggested;
  }
  std::string Declarations() const {
    std::string out;
    bool ok = true;
    for (const std::string& prefix : added_)
      out += " xmlns:" + prefix + "=\"" + EscapeText(scope_.at(prefix), true, &ok) + "\"";
    return out;
  }

 private:
  Scope scope_;
  std::vector<std::string> added_;
};

// Loads one top-level property with everything below it into a flat node list, node 0 being the
// property itself, and writes it out as an RDF element. Value() reads node 0 and so needs Exists()
// to be true.
class PropertyWriter {
 public:
  PropertyWriter(const XMPMeta& tree, const XMPTopProperty& p) {
    XMPIterator it(tree, p.ns.c_str(), p.path.c_str(), 0);
    std::string ns, path, value;
    uint32_t options = 0;
    std::map<std::string, size_t> at;
    while (it.Next(&ns, &path, &value, &options)) {
      if (path.empty()) continue;
      Node n;
      n.path = path;
      n.value = value;
      n.options = options;
      // The last step of the path is cut off to find the parent. For dc:title[1] the parent is
      // dc:title and the name [1]; for dc:title[1]/?xml:lang the parent is dc:title[1] and the
      // name ?xml:lang. The parent must already have been visited, otherwise the constructor
      // throws.
      size_t cut = std::string::npos;
      if (path.back() == ']')
        cut = path.rfind('[');
      else
        cut = path.rfind('/');
      const size_t index = nodes_.size();
      if (nodes_.empty()) {
        n.name = path;
      } else {
        if (cut == std::string::npos || cut == 0) throw XMPError(-1, "splice: unexpected path " + path);
        const auto parent = at.find(path.substr(0, cut));
        if (parent == at.end()) throw XMPError(-1, "splice: orphan path " + path);
        n.name = path.substr(cut + (path[cut] == '/' ? 1 : 0));
        if (options & XMP_PROP_IS_QUALIFIER)
          nodes_[parent->second].qualifiers.push_back(index);
        else
          nodes_[parent->second].children.push_back(index);
      }
      at[path] = index;
      nodes_.push_back(std::move(n));
    }
  }

  bool Exists() const { return !nodes_.empty(); }
  // Only such a value fits into an attribute: no struct, array or URI, and no qualifier such as a
  // language.
  bool IsSimple() const {
    return Exists() && !(nodes_[0].options & (XMP_PROP_COMPOSITE_MASK | XMP_PROP_VALUE_IS_URI)) &&
           nodes_[0].qualifiers.empty();
  }
  const std::string& Value() const { return nodes_[0].value; }

  // The element, each line starting with `indent`; false where it has a form this
  // writer does not make (the caller then leaves the splice).
  bool Write(Prefixes& names, const std::string& rdf, const std::string& indent, std::string& out) {
    ok_ = true;
    out.clear();
    Emit(0, ElementName(names, nodes_[0].name), names, rdf, indent, out);
    return ok_;
  }

 private:
  // The prefix in a tree path is the toolkit's, which the packet need not share, so it goes
  // through the namespace to the packet's own prefix. An unknown prefix or a missing colon clears
  // ok_.
  std::string ElementName(Prefixes& names, const std::string& qname) {
    const size_t colon = qname.find(':');
    if (colon == std::string::npos) {
      ok_ = false;
      return {};
    }
    const std::string prefix = qname.substr(0, colon);
    const std::string uri = XMPGetPrefixNamespace(prefix);
    const std::string mine = uri.empty() ? std::string() : names.For(uri, prefix);
    if (mine.empty()) ok_ = false;
    return mine + qname.substr(colon);
  }

  void Emit(size_t i, const std::string& name, Prefixes& names, const std::string& rdf, const std::string& indent,
            std::string& out) {
    const Node& n = nodes_[i];
    std::string lang;
    // A plain xml:lang is the one qualifier that can be written here. With another one the output
    // would lose data, so ok_ is cleared and Write returns false.
    for (size_t q : n.qualifiers) {
      if (nodes_[q].name != "?xml:lang" || !nodes_[q].children.empty() || !nodes_[q].qualifiers.empty())
        ok_ = false;
      else
        lang = " xml:lang=\"" + EscapeText(nodes_[q].value, true, &ok_) + "\"";
    }
    out += indent + "<" + name + lang;
    // With parseType="Resource" the fields stand directly inside the property element, with no
    // nested Description.
    if (n.options & XMP_PROP_VALUE_IS_STRUCT) {
      out += " " + rdf + ":parseType=\"Resource\"";
      if (n.children.empty()) {
        out += "/>";
        return;
      }
      out += ">";
      for (size_t c : n.children) {
        out += "\n";
        Emit(c, ElementName(names, nodes_[c].name), names, rdf, indent + " ", out);
      }
      out += "\n" + indent + "</" + name + ">";
    } else if (n.options & XMP_PROP_VALUE_IS_ARRAY) {
      // Alt is tested before Seq because the toolkit marks an alternative array as ordered too;
      // the other way round it would be written as a Seq.
      const std::string kind = rdf + ((n.options & XMP_PROP_ARRAY_IS_ALT) ? ":Alt"
                                      : (n.options & XMP_PROP_ARRAY_IS_ORDERED) ? ":Seq"
                                                                                 : ":Bag");
      out += ">\n" + indent + " <" + kind;
      if (n.children.empty()) {
        out += "/>";
      } else {
        out += ">";
        for (size_t c : n.children) {
          out += "\n";
          Emit(c, rdf + ":li", names, rdf, indent + "  ", out);
        }
        out += "\n" + indent + " </" + kind + ">";
      }
      out += "\n" + indent + "</" + name + ">";
    } else if (n.options & XMP_PROP_VALUE_IS_URI) {
      out += " " + rdf + ":resource=\"" + EscapeText(n.value, true, &ok_) + "\"/>";
    } else {
      // No line break or indent is put around the text, since blanks there would become part of
      // the value.
      out += ">" + EscapeText(n.value, false, &ok_) + "</" + name + ">";
    }
  }

  std::vector<Node> nodes_;
  bool ok_ = true;
};

// ---- The splice ----

struct Edit {
  // Replaces length bytes at a place of the original text. A length of 0 inserts and an empty text
  // deletes.
  size_t at, length;
  std::string text;
};

// The blanks on the element's line before it ("" when other text precedes it there).
std::string IndentBefore(const std::string& s, size_t at) {
  size_t b = at;
  while (b > 0 && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  if (b > 0 && s[b - 1] != '\n' && s[b - 1] != '\r') return {};
  return s.substr(b, at - b);
}

// Where the blanks before `at` begin (back to the previous markup).
size_t BlanksBefore(const std::string& s, size_t at) {
  while (at > 0 && IsBlank(s[at - 1])) --at;
  return at;
}

// Blanks with a line feed as every 100th byte: 250 bytes have one at indexes 99 and 199.
std::string Padding(size_t n) {
  std::string pad(n, ' ');
  for (size_t i = 99; i < n; i += 100) pad[i] = '\n';
  return pad;
}

// Equal counts are needed as well as equal texts, since the loop only walks the properties of one
// side and would miss an extra one on the other. The order of the properties does not matter.
bool SameContent(const XMPMeta& a, const XMPPropertyTexts& tb) {
  const XMPPropertyTexts ta(a);
  if (ta.properties().size() != tb.properties().size()) return false;
  for (const XMPTopProperty& p : ta.properties())
    if (ta.text(p) != tb.text(p)) return false;
  return true;
}

// One Description with what is to be added to it. The pointer leads into the scanned element tree,
// which must stay unmoved until the edits have been built.
struct Target {
  Elem* description = nullptr;
  std::unique_ptr<Prefixes> names;
  std::vector<std::string> inserts;  // new elements, each without its indent
};

// `afterTexts` are taken on first need and kept for the caller's check.
bool Splice(const std::string& s, const XMPPropertyTexts& beforeTexts, const XMPMeta& after,
            std::optional<XMPPropertyTexts>& afterTexts, std::string& out) {
  Elem root;
  Scanner scan(s);
  if (!scan.Document(root)) return false;
  Elem* rdfRoot = nullptr;
  if (root.uri == kRDFNS && root.local == "RDF") {
    rdfRoot = &root;
  } else {
    for (Elem& c : root.children)
      if (c.uri == kRDFNS && c.local == "RDF") rdfRoot = &c;
  }
  // Without a Description there is no place for a new property. An element of another kind below
  // rdf:RDF also ends the splice.
  if (!rdfRoot || rdfRoot->children.empty()) return false;
  std::vector<Target> targets(rdfRoot->children.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    Elem& d = rdfRoot->children[i];
    if (d.uri != kRDFNS || d.local != "Description") return false;
    targets[i].description = &d;
    targets[i].names = std::make_unique<Prefixes>(d.scope);
  }
  std::string rdf;
  // A named prefix is required because the writer makes attributes such as parseType and resource,
  // and a default namespace does not apply to attributes.
  for (const auto& [prefix, uri] : rdfRoot->scope)
    if (!prefix.empty() && uri == kRDFNS) rdf = prefix;
  if (rdf.empty()) return false;

  if (!afterTexts) afterTexts.emplace(after);
  std::vector<Edit> edits;
  for (const XMPTopProperty* name : XMPPropertyUnion(beforeTexts, *afterTexts)) {
    const XMPTopProperty& p = *name;
    const std::string& text = afterTexts->text(p);
    // A property missing on one side has an empty text there, so additions and removals show up as
    // differences just as changed values do.
    if (text == beforeTexts.text(p)) continue;
    const size_t colon = p.path.find(':');
    if (colon == std::string::npos || p.path.find_first_of("[/", colon) != std::string::npos) return false;
    const std::string local = p.path.substr(colon + 1);

    // Where the packet holds it: an attribute or an element of a Description.
    Target* home = nullptr;
    const Attr* attr = nullptr;
    const Elem* elem = nullptr;
    int found = 0;
    for (Target& t : targets) {
      for (const Attr& a : t.description->attrs)
        if (a.uri == p.ns && a.local == local) home = &t, attr = &a, ++found;
      for (const Elem& c : t.description->children)
        if (c.uri == p.ns && c.local == local) home = &t, elem = &c, ++found;
    }
    // With two places holding the same property it is not clear which one to edit, so the splice
    // is given up.
    if (found > 1) return false;
    PropertyWriter writer(after, p);
    if (attr) {
      // Only the bytes between the quotes are replaced. Both kinds of quote are escaped in the
      // value, so it fits whichever kind the packet uses.
      if (writer.IsSimple()) {
        bool ok = true;
        std::string value = EscapeText(writer.Value(), true, &ok);
        if (!ok) return false;
        edits.push_back({attr->valueStart, attr->valueEnd - attr->valueStart, value});
        continue;
      }
      // The attribute is cut out, either because the property is gone or because its new form
      // needs an element. In the second case control runs on to the insertion below, with home
      // still set to the same Description.
      edits.push_back({attr->start, attr->end - attr->start, {}});
    } else if (elem) {
      if (!writer.Exists()) {
        // The blanks before the element go with it, so that its removal leaves no empty line.
        const size_t from = BlanksBefore(s, elem->start);
        edits.push_back({from, elem->end - from, {}});
        continue;
      }
      const std::string indent = IndentBefore(s, elem->start);
      std::string xml;
      if (!writer.Write(*home->names, rdf, indent, xml)) return false;
      // The indent of the first line already stands in the packet before the element, so it is
      // taken off the new text.
      edits.push_back({elem->start, elem->end - elem->start, xml.substr(indent.size())});
      continue;
    }
    if (!writer.Exists()) continue;
    // The test for a missing home keeps the first Description whose scope has the namespace. That
    // scope includes what rdf:RDF declares, so a namespace declared there leads to the first
    // Description.
    if (!home) {
      // Beside the properties of its namespace, else in the last Description.
      for (Target& t : targets)
        for (const auto& [prefix, uri] : t.description->scope)
          if (uri == p.ns && !home) home = &t;
      if (!home) home = &targets.back();
    }
    std::string xml;
    if (!writer.Write(*home->names, rdf, "", xml)) return false;
    home->inserts.push_back(xml);
  }

  for (Target& t : targets) {
    const Elem& d = *t.description;
    const std::string declarations = t.names->Declarations();
    // New declarations go directly before the end of the start tag, which is two characters for an
    // empty element and one otherwise.
    if (!declarations.empty()) edits.push_back({d.tagEnd - (d.empty ? 2 : 1), 0, declarations});
    if (t.inserts.empty()) continue;
    const std::string own = IndentBefore(s, d.start);
    const std::string indent =
        d.children.empty() ? own + " " : IndentBefore(s, d.children.front().start);
    std::string block;
    for (const std::string& x : t.inserts) {
      // Nested lines take the indent of the place too.
      std::string line = "\n" + indent;
      for (char c : x) {
        line += c;
        if (c == '\n') line += indent;
      }
      block += line;
    }
    // An empty Description has no end tag, so its closing slash and bracket are replaced by an
    // open tag, the new elements and an end tag. Otherwise they go after the last child, or right
    // after the start tag when there is none.
    if (d.empty)
      edits.push_back({d.tagEnd - 2, 2, ">" + block + "\n" + own + "</" + d.qname + ">"});
    else
      edits.push_back({d.children.empty() ? d.tagEnd : d.children.back().end, 0, block});
  }

  // At the same place the shorter edit comes first. In an empty Description the declarations
  // (length 0) and the replaced tag end (length 2) share one place, and the declarations must land
  // inside the tag.
  std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    return a.at != b.at ? a.at < b.at : a.length < b.length;
  });
  out.clear();
  size_t cursor = 0;
  for (const Edit& e : edits) {
    // Edits that overlap or run past the text give false. An edit starting exactly where the last
    // one ended is fine, as with an insertion after a replaced last child.
    if (e.at < cursor || e.at + e.length > s.size()) return false;
    out.append(s, cursor, e.at - cursor);
    out += e.text;
    cursor = e.at + e.length;
  }
  out.append(s, cursor, std::string::npos);
  return true;
}

// A packet for a file is wrapped: the header and trailer are added where missing.
void EnsureWrapper(std::string& s, size_t rootEnd) {
  size_t p = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (p < s.size() && IsBlank(s[p])) ++p;
  // The trailer is inserted first, while rootEnd still fits the text; a header put in front would
  // shift that place.
  if (s.find("<?xpacket end=", rootEnd) == std::string::npos) s.insert(rootEnd, "\n<?xpacket end='w'?>");
  if (s.compare(p, 16, "<?xpacket begin=") != 0)
    s.insert(0, "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n");
}

// Grows or shrinks the blanks between the root element and the trailer by `change`
// bytes; where they are too few, the packet gets 4096 bytes of fresh padding.
bool AdjustPadding(std::string& s, long change) {
  Elem root;
  Scanner scan(s);
  if (!scan.Document(root)) return false;
  const size_t before = s.size();
  EnsureWrapper(s, scan.rootEnd());
  // The added wrapper counts towards the size asked for. With a change of 500 and 80 bytes of
  // wrapper, the second run has 420 left; it scans again because the places have moved, and finds
  // nothing more to add.
  if (s.size() != before) return AdjustPadding(s, change - long(s.size() - before));
  if (change == 0) return true;
  const size_t padStart = scan.rootEnd();
  size_t padEnd = padStart;
  while (padEnd < s.size() && IsBlank(s[padEnd])) ++padEnd;
  const long pad = long(padEnd - padStart);
  // With 2000 blanks and a change of -300 the first 1700 are kept; with +300 all 2000 stay and 300
  // new ones follow. With -2000 or less nothing would remain, so fresh padding is taken and the
  // packet ends up longer than asked.
  const long want = pad + change;
  const bool trailer = s.compare(padEnd, 14, "<?xpacket end=") == 0;
  std::string fresh;
  if (want >= 1)
    fresh = want <= pad ? s.substr(padStart, size_t(want)) : s.substr(padStart, pad) + Padding(size_t(want - pad));
  else if (trailer)
    fresh = Padding(4096);
  else
    return true;
  if (trailer) fresh.front() = '\n';
  s.replace(padStart, size_t(pad), fresh);
  return true;
}

// The toolkit's parse gives every item of a two-item language alternative the
// "x-default" text: the other language is put back from the packet's own XML
// (top-level properties, which is where they occur).
void RepairLanguageAlternatives(XMPMeta& tree, const char* packet, size_t length) {
  auto isRDF = [](xmlNodePtr n, const char* name) {
    return n && n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, BAD_CAST kRDFNS) &&
           xmlStrEqual(n->name, BAD_CAST name);
  };
  xmlDocPtr doc =
      xmlReadMemory(packet, int(length), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return;
  // Walks all elements with an explicit stack instead of recursion. The root may be null, which
  // the loop checks.
  std::vector<xmlNodePtr> pending{xmlDocGetRootElement(doc)};
  while (!pending.empty()) {
    xmlNodePtr node = pending.back();
    pending.pop_back();
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) pending.push_back(c);
    if (!node || !isRDF(node, "Description")) continue;
    for (xmlNodePtr prop = node->children; prop; prop = prop->next) {
      if (prop->type != XML_ELEMENT_NODE || !prop->ns) continue;
      xmlNodePtr alt = prop->children;
      while (alt && alt->type != XML_ELEMENT_NODE) alt = alt->next;
      if (!isRDF(alt, "Alt")) continue;
      const char* ns = reinterpret_cast<const char*>(prop->ns->href);
      // The guard is set for each property, so a failure is logged and the other properties are
      // still repaired.
      try {
        const std::string path = XMPComposeQualifiedName(ns, reinterpret_cast<const char*>(prop->name));
        const int32_t count = tree.CountArrayItems(ns, path);
        for (xmlNodePtr li = alt->children; li; li = li->next) {
          if (!isRDF(li, "li")) continue;
          xmlChar* lang = xmlNodeGetLang(li);
          xmlChar* text = xmlNodeGetContent(li);
          // Items are matched by language and not by position. The x-default item is left as
          // parsed, and so is an item whose language is spelled differently in the tree.
          for (int32_t i = 1; lang && text && i <= count; ++i) {
            const std::string item = XMPComposeArrayItemPath(path, i);
            std::string itemLang;
            if (tree.GetProperty(ns, item + "/?xml:lang", &itemLang) &&
                itemLang == reinterpret_cast<const char*>(lang) && itemLang != "x-default")
              tree.SetProperty(ns, item, reinterpret_cast<const char*>(text));
          }
          xmlFree(lang);
          xmlFree(text);
        }
      } catch (...) {
        IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::XMPParsePacketText() languages");
      }
    }
  }
  xmlFreeDoc(doc);
}

}  // namespace

std::vector<XMPTopProperty> XMPTopProperties(const XMPMeta& tree) {
  std::vector<XMPTopProperty> out;
  XMPIterator schemas(tree, nullptr, nullptr, XMP_ITER_JUSTCHILDREN);
  std::string ns, path, value;
  uint32_t options = 0;
  // The schema names are collected first because the inner walk writes to the same ns, path and
  // value variables.
  std::vector<std::string> uris;
  while (schemas.Next(&ns, &path, &value, &options)) uris.push_back(ns);
  for (const std::string& uri : uris) {
    XMPIterator props(tree, uri.c_str(), nullptr, XMP_ITER_JUSTCHILDREN);
    while (props.Next(&ns, &path, &value, &options))
      if (!path.empty()) out.push_back({uri, path});
  }
  return out;
}

namespace {

// Appends one node as path, value and form flags. The separators are control characters that XML
// 1.0 cannot carry, so parts of values read from a packet cannot run into each other. Only flags
// that describe the form are kept; differences in others do not count as a change.
void AppendNodeText(std::string& text, const std::string& path, const std::string& value, uint32_t options) {
  text += path;
  text += '\x1f';
  text += value;
  text += '\x1f';
  text += std::to_string(options & (XMP_PROP_COMPOSITE_MASK | XMP_PROP_IS_QUALIFIER | XMP_PROP_ARRAY_FORM_MASK |
                                    XMP_PROP_VALUE_IS_URI));
  text += '\x1e';
}

}  // namespace

std::string XMPPropertyText(const XMPMeta& tree, const XMPTopProperty& p) {
  std::string text;
  if (!tree.DoesPropertyExist(p.ns.c_str(), p.path)) return text;
  XMPIterator it(tree, p.ns.c_str(), p.path.c_str(), 0);
  std::string ns, path, value;
  uint32_t options = 0;
  while (it.Next(&ns, &path, &value, &options)) AppendNodeText(text, path, value, options);
  return text;
}

XMPPropertyTexts::XMPPropertyTexts(const XMPMeta& tree) {
  // The walk of the whole tree visits each schema node, then each top-level
  // property and everything below it, as the walks of XMPPropertyText do.
  XMPIterator it(tree, nullptr, nullptr, 0);
  std::string ns, path, value;
  uint32_t options = 0;
  std::string* text = nullptr;
  while (it.Next(&ns, &path, &value, &options)) {
    if (path.empty()) {
      text = nullptr;
      continue;
    }
    // Cuts the path to its first step, so dc:title[1]/?xml:lang belongs to dc:title.
    const std::string_view top = std::string_view(path).substr(0, path.find_first_of("/["));
    // The null test comes first because the property list is still empty at the first property,
    // where back() would not be allowed.
    if (!text || mProperties.back().ns != ns || mProperties.back().path != top) {
      mProperties.push_back({ns, std::string(top)});
      const XMPTopProperty& p = mProperties.back();
      auto at = mTexts.find(std::pair<std::string_view, std::string_view>(p.ns, p.path));
      if (at == mTexts.end()) at = mTexts.emplace(std::pair<std::string, std::string>(p.ns, p.path), std::string()).first;
      text = &at->second;
    }
    AppendNodeText(*text, path, value, options);
  }
}

// Returns a reference to a shared empty string when the property is unknown, so callers can
// compare without asking whether it exists.
const std::string& XMPPropertyTexts::text(const XMPTopProperty& p) const {
  static const std::string kNone;
  const auto it = mTexts.find(std::pair<std::string_view, std::string_view>(p.ns, p.path));
  return it == mTexts.end() ? kNone : it->second;
}

// Lists the properties of the first set, then those found only in the second. The pointers lead
// into the two sets, which must outlive the result.
std::vector<const XMPTopProperty*> XMPPropertyUnion(const XMPPropertyTexts& a, const XMPPropertyTexts& b) {
  std::vector<const XMPTopProperty*> out;
  out.reserve(a.properties().size() + b.properties().size());
  std::set<std::pair<std::string_view, std::string_view>> seen;
  for (const XMPPropertyTexts* list : {&a, &b})
    for (const XMPTopProperty& p : list->properties())
      if (seen.emplace(p.ns, p.path).second) out.push_back(&p);
  return out;
}

namespace {

// NUL is no character of XML in any encoding: the toolkit reads past it, but other
// readers stop there, and a packet written back from what the toolkit read would
// not be the file's. NULs after the packet's last character are padding.
bool HasNULInside(const std::string& bytes) {
  // Text followed by two NULs passes, while a NUL between two other characters is reported. Empty
  // or all-NUL input has no last character and gives false.
  const size_t last = bytes.find_last_not_of('\0');
  return last != std::string::npos && bytes.find('\0') < last;
}

}  // namespace

bool XMPParsePacketText(XMPMeta& tree, const char* text, size_t length) {
  // A wide packet is read as its UTF-8 text, which is what a write puts back.
  std::string utf8;
  if (!XMPPacketToUTF8(text, length, utf8) || HasNULInside(utf8)) return false;
  try {
    tree.ParseFromBuffer(utf8.data(), utf8.size());
  } catch (const XMPError&) {
    return false;
  }
  // Must follow the parse, as it corrects items already in the tree. It reads the same UTF-8 text,
  // so both parsers see the same bytes.
  RepairLanguageAlternatives(tree, utf8.data(), utf8.size());
  return true;
}

// The guard here also covers building the texts of the earlier tree, which happens before the
// other overload is entered.
bool XMPSplicePacket(const std::string& packet, const XMPMeta& before, const XMPMeta& after, uint32_t targetSize,
                     std::string& out) {
  out.clear();
  try {
    return XMPSplicePacket(packet, XMPPropertyTexts(before), after, targetSize, out);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::XMPSplicePacket()");
  }
  out.clear();
  return false;
}

// The earlier texts must describe what the packet holds, since only properties that differ from
// them are edited. False without a log line means the packet has a form the splice does not take;
// exceptions are logged. In both cases the output is empty.
bool XMPSplicePacket(const std::string& packet, const XMPPropertyTexts& before, const XMPMeta& after,
                     uint32_t targetSize, std::string& out) {
  out.clear();
  try {
    // A UTF-16 packet comes back as UTF-8, as the toolkit (and every reader of the
    // segment) takes it.
    std::string text, bytes;
    std::optional<XMPPropertyTexts> afterTexts;
    if (!XMPPacketToUTF8(packet.data(), packet.size(), text) || !Splice(text, before, after, afterTexts, bytes)) return false;
    // With a target of 5000 and 5200 bytes of spliced text the change is -200. A target of 0
    // leaves length and wrapper as the edits made them. The result can still exceed the target
    // when the padding is too short, so a caller that needs an exact size has to compare it.
    if (targetSize > 0 && !AdjustPadding(bytes, long(targetSize) - long(bytes.size()))) return false;
    // What the new text reads as must be exactly what was asked for.
    XMPMeta check;
    if (!XMPParsePacketText(check, bytes.data(), bytes.size())) return false;
    if (!afterTexts) afterTexts.emplace(after);
    if (!SameContent(check, *afterTexts)) return false;
    // The output is filled only after the check has passed, so an unverified packet does not reach
    // the caller.
    out.swap(bytes);
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::XMPSplicePacket()");
  }
  out.clear();
  return false;
}

}  // namespace IPTC_XMP_Utils
