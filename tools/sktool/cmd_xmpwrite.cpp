// sktool write-xmp, update-xmp: a record from a text description written as XMP, or
// merged into an existing packet.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "Records/KIVImageInfo.h"
#include "Metadata/IPTCUtils.h"
#include "Metadata/XMPNamespaces.h"
#include "Metadata/XMPWrite.h"
#include "Sktool.h"

namespace {

// Ties a name usable in a record text to the data set it fills. The id packs the record number in
// the high byte and the data set number in the low byte: 0x0278 is 2:120, the same value
// ParseNumericField makes from "2:120".
struct FieldName {
  const char* name;
  IPTCFieldID id;
  // Tells apart names that share one id: the three supplemental categories are all 0x0214 with 1
  // to 3 here. The other names use 0, as numeric identifiers do.
  uint8_t occurrence;
};

const FieldName kFields[] = {
    {"city", 0x025A, 0},           {"provinceState", 0x025F, 0},         {"countryName", 0x0265, 0},
    {"countryCode", 0x0264, 0},    {"objectName", 0x0205, 0},            {"category", 0x020F, 0},
    {"supplementalCategory1", 0x0214, 1}, {"supplementalCategory2", 0x0214, 2},
    {"supplementalCategory3", 0x0214, 3}, {"keywords", 0x0219, 0},       {"editStatus", 0x0207, 0},
    {"byline", 0x0250, 0},         {"bylineTitle", 0x0255, 0},           {"credit", 0x026E, 0},
    {"source", 0x0273, 0},         {"writerEditor", 0x027A, 0},          {"caption", 0x0278, 0},
    {"headline", 0x0269, 0},       {"specialInstructions", 0x0228, 0},   {"transmissionReference", 0x0267, 0},
    {"urgency", 0x020A, 0},        {"copyrightNotice", 0x0274, 0},       {"sublocation", 0x025C, 0},
};

// Reads in binary mode so that the packet's bytes and length arrive unchanged. An empty file
// counts as success and leaves bytes empty.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A backslash followed by n or t becomes a line break or tab; before another character it just
// drops out, so a doubled backslash gives one. A lone backslash at the end of the text is kept.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char n = text[++i];
      out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "R:D" (2:120, 128:14) as a field identifier; 0 for anything else.
IPTCFieldID ParseNumericField(const std::string& name) {
  char* end = nullptr;
  long r = std::strtol(name.c_str(), &end, 10);
  // Without leading digits strtol stops at the first character, so a plain word fails here and
  // yields 0.
  if (*end != ':') return 0;
  long d = std::strtol(end + 1, &end, 10);
  if (*end != '\0' || d < 0 || d > 255) return 0;
  // The range check above keeps d within the low byte, so it cannot spill into the record number.
  if (r == 2) return static_cast<IPTCFieldID>(0x0200 + d);
  // For example, 128:14 becomes 0x800E.
  if (r == 128 && d >= 1 && d <= 45) return static_cast<IPTCFieldID>(0x8000 + d);
  return 0;
}

// Reads "field=value" lines into the record; false with `error` set on a bad line.
bool ReadRecordText(const std::string& path, IPTCRec& rec, std::string& error) {
  // A new record holds today's date; only a dateCreated line should give one.
  rec.dateCreated = VTDateTime();
  std::string text;
  if (!ReadWholeFile(path, text)) {
    error = "cannot read '" + path + "'";
    return false;
  }
  size_t start = 0, lineNumber = 0;
  // The bound is inclusive because a last line without a line break sets start to size + 1, which
  // ends the loop. For "a=1\n" the extra pass at start 4 sees an empty line and skips it.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    ++lineNumber;
    // Lines are split at '\n' alone, so text with CRLF endings would otherwise carry a '\r' into
    // each value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // The first '=' separates name from value; later ones belong to the value.
    const size_t eq = line.find('=');
    const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
    if (eq == std::string::npos) {
      error = where + "expected field=value";
      return false;
    }
    const std::string name = line.substr(0, eq);
    // Unescaping comes after the split into lines, so a line break written as an escape stays
    // inside its value.
    const std::string value = Unescape(line.substr(eq + 1));
    if (name == "dateCreated") {
      VTDateTime date;
      if (!date.FromISOString(value)) {
        error = where + "dateCreated needs an ISO date";
        return false;
      }
      IPTCSetDateCreated(&rec, date);
      continue;
    }
    if (name == "colorClass") { rec.colorClassText = value; continue; }
    if (name == "rating") { rec.ratingText = value; continue; }
    if (name == "tag") { rec.tagText = value; continue; }
    IPTCFieldID id = 0;
    uint8_t occurrence = 0;
    for (const FieldName& f : kFields)
      if (name == f.name) {
        id = f.id;
        occurrence = f.occurrence;
      }
    // Numeric identifiers are tried only when the table has no such name; 0 marks "not found" in
    // both lookups.
    if (!id) id = ParseNumericField(name);
    // A field that IPTCSetDataSet refuses is reported with the same message as an unknown name.
    if (!id || !IPTCSetDataSet(&rec, id, occurrence, value)) {
      error = where + "unknown field '" + name + "'";
      return false;
    }
  }
  return true;
}

}  // namespace

SKTOOL_COMMAND(cmd_write_xmp, "write-xmp",
               "write-xmp REC.TXT [--stationery]  -- write a record as XMP (no packet wrapper) to stdout.\n"
               "      REC.TXT holds 'field=value' lines: dateCreated (ISO 8601), city, provinceState,\n"
               "      countryName, countryCode, objectName, category, supplementalCategory1..3, keywords\n"
               "      (items separated by commas, 'a|b' hierarchical), editStatus, byline, bylineTitle,\n"
               "      credit, source, writerEditor, caption, headline, specialInstructions,\n"
               "      transmissionReference, urgency, copyrightNotice, sublocation, colorClass, rating, tag,\n"
               "      or an identifier 'R:D' (2:120, 128:14); \\n in values is a line break") {
  sktool::Args pos = sktool::Positional(args);
  if (pos.size() != 1) return sktool::Fail("usage: write-xmp REC.TXT [--stationery]");
  IPTCRec rec;
  std::string error;
  if (!ReadRecordText(pos[0], rec, error)) return sktool::Fail(error);
  std::string out;
  if (!IPTC_XMP_Utils::BuildIPTCRecordAsXMP(nullptr, nullptr, &rec, out, false, sktool::Flag(args, "--stationery")))
    return sktool::Fail("building the XMP text failed");
  // Output starts only once the whole text is built, so a failed run leaves stdout empty. The
  // explicit size writes the text as it is, with no line break added.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

SKTOOL_COMMAND(cmd_update_xmp, "update-xmp",
               "update-xmp [--pad SIZE] IN.XMP REC.TXT  -- replace the program's fields of a packet with\n"
               "      the record (REC.TXT as for write-xmp), keep every other property, and write the\n"
               "      packet to stdout; --pad SIZE writes a wrapped packet of SIZE bytes when it fits") {
  // Naming --pad here makes Positional skip its value too: "--pad 4096 in.xmp rec.txt" leaves two
  // positionals, not three.
  sktool::Args pos = sktool::Positional(args, {"--pad"});
  if (pos.size() != 2) return sktool::Fail("usage: update-xmp [--pad SIZE] IN.XMP REC.TXT");
  std::string padText;
  uint32_t pad = 0;
  const bool usePadding = sktool::Option(args, "--pad", padText);
  if (usePadding) {
    char* end = nullptr;
    long v = std::strtol(padText.c_str(), &end, 10);
    // Trailing characters as in "4k" are refused, as are zero and negative sizes. The upper limit
    // of 67108864 bytes also keeps the cast to uint32_t lossless.
    if (*end != '\0' || v <= 0 || v > 64L * 1024 * 1024) return sktool::Fail("--pad needs a positive size");
    pad = static_cast<uint32_t>(v);
  }
  std::string packetText;
  if (!ReadWholeFile(pos[0], packetText)) return sktool::Fail("cannot read '" + pos[0] + "'");
  IPTCRec rec;
  std::string error;
  if (!ReadRecordText(pos[1], rec, error)) return sktool::Fail(error);
  KIVLocalImageInfoRec info;
  uint32_t length = static_cast<uint32_t>(packetText.size());
  // malloc(0) may return null, so at least one byte is requested and null can only mean that
  // memory ran out.
  auto* packet = static_cast<uint8_t*>(std::malloc(length ? length : 1));
  if (!packet) return sktool::Fail("out of memory");
  if (length) std::memcpy(packet, packetText.data(), length);
  // The buffer and its length go in by address, so the call can change both. The write and the
  // free below must therefore use packet and length as they stand afterwards, not packetText or
  // its size.
  if (!XMPUpdateIPTC(nullptr, &packet, &length, &info, &rec, usePadding, pad, false, false)) {
    std::free(packet);
    return sktool::Fail("updating the packet failed");
  }
  std::fwrite(packet, 1, length, stdout);
  std::free(packet);
  return 0;
}
