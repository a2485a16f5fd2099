/*
 * Turns the bytes of a vCard file into cards in stages. LogicalLines joins the physical lines,
 * SplitProperty cuts each one into name, parameters and raw value, and AddProperty decodes the
 * value and stores it in the open card. ParseVCards runs them, follows BEGIN and END, and collects
 * into a local list, so that a refusal leaves the caller's cards alone. Decoding has a fixed
 * order: quoted-printable, character set, UTF-8 repair, and last the backslash escapes.
 */
#include "Output/EmailVCard.h"

#include "Foundation/StringUtils.h"

namespace {

// Changes ASCII letters only, so the bytes of UTF-8 characters stay intact and the locale has no
// influence.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// `b` must already be lower case, since only `a` is converted.
bool EqualsNoCase(const std::string& a, const char* b) { return Lower(a) == b; }

std::string WithoutUUIDPrefix(std::string value) {
  // Trimming comes first, or a leading space would hide the prefix.
  TrimString(value);
  if (Lower(value.substr(0, 9)) == "urn:uuid:") value.erase(0, 9);
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string DecodeQuotedPrintable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // "=41" becomes 4 * 16 + 1 = 65, the letter "A". An "=" without two hex digits after it is
    // kept as it stands.
    if (text[i] == '=' && i + 2 < text.size()) {
      const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string Latin1ToUTF8(const std::string& text) {
  std::string out;
  // A Latin-1 byte is its own code point: 0xE9 becomes U+00E9, two bytes in UTF-8. The loop
  // variable must be unsigned, or bytes from 0x80 up could turn negative.
  for (unsigned char c : text) AppendUTF8(out, c);
  return out;
}

// Splits at unescaped `separator`, then undoes the backslash escapes of each piece.
std::vector<std::string> SplitEscaped(const std::string& value, char separator) {
  // Starts with one empty piece, so the result is never empty and AddProperty may read parts[0]
  // without a test.
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // An escaped separator lands in the piece as plain text and does not split. A backslash at the
    // very end has nothing to escape and is kept.
    if (c == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      pieces.back().push_back(next == 'n' || next == 'N' ? '\n' : next);
    } else if (c == separator) {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(c);
    }
  }
  return pieces;
}

std::string Unescaped(const std::string& value) {
  std::string out;
  // Splitting at NUL and joining again leaves only the unescaping; a NUL byte in the value is
  // dropped.
  for (const std::string& piece : SplitEscaped(value, '\0')) out += piece;
  return out;
}

// One logical line taken apart: the name is lower case and without its group, the value still
// encoded and escaped.
struct Property {
  std::string name;
  std::vector<std::pair<std::string, std::string>> params;  // lower-case key, value
  std::string value;
};

// "[group.]NAME;param=value;...:value", with quoted parameter values kept whole.
bool SplitProperty(const std::string& line, Property& out) {
  // Only a colon outside quotes ends the parameters: in `EMAIL;X="a:b":c` the value is "c". A line
  // without such a colon is no property and the caller skips it.
  bool quoted = false;
  size_t colon = std::string::npos;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (!quoted && line[i] == ':') {
      colon = i;
      break;
    }
  }
  if (colon == std::string::npos) return false;
  std::vector<std::string> parts(1);
  quoted = false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && c == ';') {
      parts.emplace_back();
      continue;
    }
    parts.back().push_back(c);
  }
  out.name = parts[0];
  // "item1.EMAIL" is reduced to "EMAIL", so grouped and plain properties are handled alike.
  const size_t dot = out.name.rfind('.');
  if (dot != std::string::npos) out.name.erase(0, dot + 1);
  out.name = Lower(out.name);
  TrimString(out.name);
  out.params.clear();
  for (size_t i = 1; i < parts.size(); ++i) {
    const size_t equals = parts[i].find('=');
    if (equals == std::string::npos) {
      // vCard 2.1 names bare types and encodings.
      const std::string bare = Lower(parts[i]);
      const bool encoding = bare == "quoted-printable" || bare == "base64" || bare == "8bit" || bare == "7bit";
      // "EMAIL;INTERNET;PREF:" thus gives type=internet and type=pref, which HasParam finds just
      // like the written-out form.
      out.params.emplace_back(encoding ? "encoding" : "type", bare);
    } else {
      out.params.emplace_back(Lower(parts[i].substr(0, equals)), parts[i].substr(equals + 1));
    }
  }
  out.value = line.substr(colon + 1);
  return true;
}

// Looks through every parameter with this key and through comma lists, so "TYPE=home;TYPE=pref"
// and "TYPE=home,pref" both match. `value` must be lower case.
bool HasParam(const Property& property, const char* key, const char* value) {
  for (const auto& [k, v] : property.params) {
    if (k != key) continue;
    std::vector<std::string> values;
    TokenizeString(values, Lower(v), ",");
    for (std::string& each : values) {
      TrimString(each);
      if (each == value) return true;
    }
  }
  return false;
}

// The first parameter with the key counts; "" when there is none.
std::string ParamValue(const Property& property, const char* key) {
  for (const auto& [k, v] : property.params)
    if (k == key) return Lower(v);
  return std::string();
}

// The value as UTF-8: quoted-printable undone, Latin-1 converted, broken bytes replaced.
std::string DecodedValue(const Property& property) {
  std::string value = property.value;
  // Must run before the character set step, because the escapes stand for bytes in that set: "=E9"
  // first becomes byte 0xE9 and only then "é".
  if (ParamValue(property, "encoding") == "quoted-printable") value = DecodeQuotedPrintable(value);
  const std::string charset = ParamValue(property, "charset");
  if (charset == "iso-8859-1" || charset == "latin1" || charset == "windows-1252") value = Latin1ToUTF8(value);
  SanitizeUTF8(value);
  return value;
}

void AddProperty(const Property& property, VCardCard& card) {
  const std::string& name = property.name;
  if (name == "uid") {
    card.uid = WithoutUUIDPrefix(Unescaped(DecodedValue(property)));
  } else if (name == "kind" || name == "x-addressbookserver-kind") {
    card.kind = Lower(Unescaped(DecodedValue(property)));
    TrimString(card.kind);
  } else if (name == "fn") {
    card.formattedName = Unescaped(DecodedValue(property));
    TrimString(card.formattedName);
  } else if (name == "n") {
    // "Doe;Jane;;" gives the last name "Doe" and the first name "Jane". An empty component leaves
    // its has-flag false.
    std::vector<std::string> parts = SplitEscaped(DecodedValue(property), ';');
    for (std::string& part : parts) TrimString(part);
    card.lastName = parts[0];
    card.hasLastName = !card.lastName.empty();
    if (parts.size() > 1) {
      card.firstName = parts[1];
      card.hasFirstName = !card.firstName.empty();
    }
  } else if (name == "email") {
    std::string address = Unescaped(DecodedValue(property));
    TrimString(address);
    if (address.empty()) return;
    // Accepts both notations, TYPE=pref and PREF=1. If several addresses are marked, the first of
    // them stays primary.
    const bool preferred = HasParam(property, "type", "pref") || ParamValue(property, "pref") == "1";
    card.emails.push_back(address);
    if (preferred && card.primaryEmail < 0) card.primaryEmail = static_cast<int>(card.emails.size()) - 1;
  } else if (name == "member" || name == "x-addressbookserver-member") {
    // Loses the same prefix as the UID does, so that members and UIDs can be compared directly.
    const std::string member = WithoutUUIDPrefix(Unescaped(DecodedValue(property)));
    if (!member.empty()) card.members.push_back(member);
  } else if (name == "categories") {
    // The split respects escapes: "a\,b,c" gives the two categories "a,b" and "c".
    for (std::string& category : SplitEscaped(DecodedValue(property), ',')) {
      TrimString(category);
      if (!category.empty()) card.categories.push_back(category);
    }
  }
}

// The logical lines: folded lines joined, quoted-printable soft breaks joined.
bool LogicalLines(const std::string& bytes, std::vector<std::string>& lines, std::string* error) {
  auto isQuotedPrintable = [](const std::string& line) {
    const size_t colon = line.find(':');
    return Lower(line.substr(0, colon)).find("quoted-printable") != std::string::npos;
  };
  size_t start = 0;
  bool softBreak = false;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    size_t stop = end;
    if (stop > start && bytes[stop - 1] == '\r') --stop;
    const std::string physical = bytes.substr(start, stop - start);
    start = end + 1;
    // Tested before folding, because after a soft break a leading space belongs to the text and
    // must not be removed.
    if (softBreak && !lines.empty()) {
      lines.back() += physical;
    } else if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t') && !lines.empty()) {
      // Drops just the one blank that marks the fold; further blanks are content.
      lines.back().append(physical, 1, std::string::npos);
    } else {
      lines.push_back(physical);
    }
    std::string& line = lines.back();
    // Checked after each join, so an endless run of continuation lines is stopped as soon as it
    // passes the limit.
    if (line.size() > kVCardMaxLineBytes) {
      if (error) *error = "a line is longer than 64 KiB";
      return false;
    }
    // The encoding must be named before the first colon; otherwise a base64 value ending in "="
    // would swallow the next line. The test sees the joined line, so it also holds for a third or
    // later part.
    softBreak = !line.empty() && line.back() == '=' && isQuotedPrintable(line);
    if (softBreak) line.pop_back();
  }
  return true;
}

}  // namespace

bool ParseVCards(const std::string& bytes, std::vector<VCardCard>& cards, std::string* error) {
  if (bytes.size() > kVCardMaxFileBytes) {
    if (error) *error = "the file is larger than 16 MiB";
    return false;
  }
  std::vector<std::string> lines;
  if (!LogicalLines(bytes, lines, error)) return false;
  std::vector<VCardCard> found;
  bool inCard = false;
  Property property;
  for (const std::string& line : lines) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    // Lines that are no property are skipped without refusing the file.
    if (!SplitProperty(line, property)) continue;
    std::string value = property.value;
    TrimString(value);
    if (property.name == "begin" && EqualsNoCase(value, "vcard")) {
      if (inCard) {
        if (error) *error = "a card begins inside another card";
        return false;
      }
      inCard = true;
      found.emplace_back();
    } else if (property.name == "end" && EqualsNoCase(value, "vcard")) {
      if (!inCard) {
        if (error) *error = "a card ends that did not begin";
        return false;
      }
      inCard = false;
    } else if (inCard) {
      // Properties outside a card are ignored.
      AddProperty(property, found.back());
    }
  }
  if (inCard) {
    if (error) *error = "the last card is not closed (truncated file)";
    return false;
  }
  if (found.empty()) {
    if (error) *error = "the file holds no card";
    return false;
  }
  // Reached only after all checks have passed. The first address becomes primary here and not
  // while reading, since a later one could still have been marked.
  for (VCardCard& card : found) {
    if (card.primaryEmail < 0 && !card.emails.empty()) card.primaryEmail = 0;
    cards.push_back(std::move(card));
  }
  return true;
}
