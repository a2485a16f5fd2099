// sktool iptc, iptc-pack: the IPTC record read from a JPEG (or a bare IIM block) and
// packed from a text description.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "KIV/KIVStatusText.h"
#include "Metadata/IPTCUtils.h"
#include "Sktool.h"
#include "SktoolJPEG.h"

namespace {

// The fields of rec.txt and of the `iptc` listing, in field-table order.
struct FieldName {
  const char* name;
  // Record number in the high byte, dataset number in the low one: 0x0237 is 2:55.
  IPTCFieldID id;
  // 0 where the name stands for the whole dataset; 1 to 3 tell apart the supplemental categories,
  // which share 0x0214.
  uint8_t occurrence;
};

// Both commands use this table: cmd_iptc lists from it and cmd_iptc_pack looks up its field names
// here, so renaming an entry changes the output and the accepted input together.
const FieldName kFields[] = {
    {"dateCreated", 0x0237, 0},       {"timeCreated", 0x023C, 0},      {"city", 0x025A, 0},
    {"provinceState", 0x025F, 0},     {"countryName", 0x0265, 0},      {"countryCode", 0x0264, 0},
    {"objectName", 0x0205, 0},        {"category", 0x020F, 0},         {"supplementalCategory1", 0x0214, 1},
    {"supplementalCategory2", 0x0214, 2}, {"supplementalCategory3", 0x0214, 3}, {"keywords", 0x0219, 0},
    {"editStatus", 0x0207, 0},        {"byline", 0x0250, 0},           {"bylineTitle", 0x0255, 0},
    {"credit", 0x026E, 0},            {"source", 0x0273, 0},           {"writerEditor", 0x027A, 0},
    {"caption", 0x0278, 0},           {"headline", 0x0269, 0},         {"specialInstructions", 0x0228, 0},
    {"transmissionReference", 0x0267, 0}, {"urgency", 0x020A, 0},      {"copyrightNotice", 0x0274, 0},
    {"sublocation", 0x025C, 0},
};

// An empty file counts as read and gives empty bytes, so a caller that needs content has to test
// for it.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The casts come before the shifts so that a first byte of 0x80 or more stays unsigned; 00 00 01
// 02 gives 258.
uint32_t BE32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The data of Photoshop resource 0x0404 in a run of "8BIM" resources; false when
// there is none. Every read is checked against the end of the run.
bool FindIPTCResource(const std::string& run, std::string& iim) {
  const auto* p = reinterpret_cast<const unsigned char*>(run.data());
  const uint64_t size = run.size();
  uint64_t pos = 0;
  // Twelve bytes is the smallest resource: signature 4, id 2, empty padded name 2, data size 4.
  // Anything that does not begin with the signature ends the walk.
  while (pos + 12 <= size && std::memcmp(p + pos, "8BIM", 4) == 0) {
    uint16_t id = static_cast<uint16_t>((p[pos + 4] << 8) | p[pos + 5]);
    uint64_t nameLength = p[pos + 6];
    // The length byte counts towards the padding: a name of 3 letters takes 4 bytes, one of 4
    // letters takes 6, and an empty one takes 2.
    uint64_t nameField = (1 + nameLength + 1) & ~uint64_t(1);  // padded to even
    uint64_t at = pos + 6 + nameField;
    if (at + 4 > size) return false;
    uint64_t dataSize = BE32(p + at);
    at += 4;
    // The check before has kept `at` within the run, so this subtraction cannot wrap. A resource
    // whose data is cut short ends the search, even if an earlier one was sound.
    if (dataSize > size - at) return false;
    if (id == 0x0404) {
      iim.assign(run, at, dataSize);
      return true;
    }
    // Data of odd length is followed by a pad byte that its size does not count: 5 bytes of data
    // move on by 6. This may step past the end, which the loop condition catches.
    pos = at + dataSize + (dataSize & 1);
  }
  return false;
}

// The IIM block of a JPEG's Photoshop APP13 segments (joined when there are several),
// and its XMP packet (the first APP1 one), which holds the IIM text's twins.
bool ReadJPEGIPTC(const std::string& file, std::string& iim, std::string& packet, std::string& error) {
  static const char kPhotoshop[] = "Photoshop 3.0";  // followed by a zero byte
  static const char kXMP[] = "http://ns.adobe.com/xap/1.0/";  // followed by a zero byte
  // Segment bodies are joined before any resource is parsed, since one resource may run over from
  // one segment into the next.
  std::string resources;
  bool ok = sktool::WalkJPEGSegments(
      file,
      [&](uint8_t marker, const char* body, uint64_t bodySize) {
        // sizeof counts the literal's closing zero, so 14 bytes are compared, the text and its
        // zero byte, and the resources start right behind them.
        if (marker == 0xED && bodySize >= sizeof kPhotoshop && std::memcmp(body, kPhotoshop, sizeof kPhotoshop) == 0)
          resources.append(body + sizeof kPhotoshop, bodySize - sizeof kPhotoshop);
        // The empty test keeps the first packet; later APP1 segments with the same header leave it
        // alone.
        if (marker == 0xE1 && packet.empty() && bodySize >= sizeof kXMP && std::memcmp(body, kXMP, sizeof kXMP) == 0)
          packet.assign(body + sizeof kXMP, bodySize - sizeof kXMP);
        return true;
      },
      error);
  if (!ok) return false;
  if (resources.empty() || !FindIPTCResource(resources, iim)) {
    error = "no IPTC data in the file";
    return false;
  }
  return true;
}

// Keeps a value on one output line. The backslash is doubled so that a real line break (shown as
// \n) differs from a backslash followed by the letter n (shown as \\n); Unescape turns both back.
void PrintValue(const char* name, const std::string& value) {
  std::string shown;
  for (char c : value) {
    if (c == '\n')
      shown += "\\n";
    else if (c == '\\')
      shown += "\\\\";
    else
      shown += c;
  }
  std::printf("%s: %s\n", name, shown.c_str());
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char n = text[++i];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// Gets the IIM block, either the file itself or the one ReadJPEGIPTC digs out, unpacks it into a
// record and prints the fields in table order, followed by the values that have no row in kFields.
SKTOOL_COMMAND(cmd_iptc, "iptc",
               "iptc FILE [--encoding NAME]  -- print the IPTC record of a JPEG (its Photoshop APP13\n"
               "      resource) or of a bare IIM block, one 'field: value' line per field that is set;\n"
               "      unmarked text is read in the encoding its XMP twin or the text itself shows (the\n"
               "      program's reading); NAME reads every text not marked by a 1:90 dataset in that\n"
               "      encoding instead") {
  sktool::Args pos = sktool::Positional(args, {"--encoding"});
  if (pos.size() != 1) return sktool::Fail("usage: iptc FILE [--encoding NAME]");
  IPTCCodingPrefs prefs;
  // Naming an encoding turns the guessing off; without the option the default name stays in prefs
  // and is checked below like a given one.
  prefs.guessReadEncoding = !sktool::Option(args, "--encoding", prefs.iptcReadEncoding);
  if (IPTCFindEncoding(prefs.iptcReadEncoding) < 0)
    return sktool::Fail("unknown encoding '" + prefs.iptcReadEncoding + "'");
  std::string file;
  if (!ReadWholeFile(pos[0], file)) return sktool::Fail("cannot read '" + pos[0] + "'");
  std::string iim, packet;
  // A bare IIM block opens with the dataset marker 0x1C while a JPEG opens with 0xFF, so the first
  // byte is enough to choose.
  if (!file.empty() && static_cast<unsigned char>(file[0]) == 0x1C) {
    iim = file;
  } else {
    std::string error;
    if (!ReadJPEGIPTC(file, iim, packet, error)) return sktool::Fail(pos[0] + ": " + error);
  }
  // The callback holds a reference to the local packet, so prefs must not be used after this
  // function ends. For a bare block the packet is empty.
  prefs.xmpPacket = [&packet] { return packet; };
  if (iim.empty()) return sktool::Fail(pos[0] + ": the IPTC block is empty");
  IPTCRec rec;
  // The blank record's date (and time) must not show as if the file held one.
  IPTCClearDateCreated(&rec);
  int status = IPTCUnpackRecFromBinary(&prefs, reinterpret_cast<const uint8_t*>(iim.data()),
                                       static_cast<uint32_t>(iim.size()), false, &rec);
  if (status != 0) return sktool::Fail("reading the IPTC block failed: " + KIVStatusText(status));
  for (const FieldName& f : kFields) {
    std::string value;
    // Month 0 is the mark of a record without a date, the state set up before unpacking.
    if (f.id == kIPTCDateCreated && rec.dateCreated.month == 0) continue;
    // The time is part of the date value, so it is listed only when there is a date and that date
    // carries a time.
    if (f.id == kIPTCTimeCreated && (rec.dateCreated.month == 0 || rec.dateCreated.dateOnly)) continue;
    if (!IPTCGetDataSet(&rec, f.id, f.occurrence, false, value) || value.empty()) continue;
    // A time the block gives without its zone shows without one.
    if (f.id == kIPTCTimeCreated && !rec.dateCreated.hasZone) value = value.substr(0, 6);
    PrintValue(f.name, value);
  }
  if (!rec.colorClassText.empty()) PrintValue("colorClass", rec.colorClassText);
  if (!rec.ratingText.empty()) PrintValue("rating", rec.ratingText);
  if (!rec.tagText.empty()) PrintValue("tag", rec.tagText);
  // -1 stands for no image number, so 0 is printed as a real one.
  if (rec.imageNumber != -1) std::printf("imageNumber: %d\n", rec.imageNumber);
  std::printf("utf8: %d\n", rec.isUTF8 ? 1 : 0);
  // The references the record keeps whole, read as text.
  const std::string encoding =
      IIMBlockTextEncoding(prefs, reinterpret_cast<const uint8_t*>(iim.data()), iim.size());
  for (const auto& [name, id] : {std::pair<const char*, IPTCFieldID>{"objectAttributeReference", 0x0204},
                                 std::pair<const char*, IPTCFieldID>{"subjectReference", 0x020C}}) {
    std::string joined;
    for (const std::string& item : IPTCKeptDataSetTexts(&rec, id, encoding)) joined += (joined.empty() ? "" : ", ") + item;
    if (!joined.empty()) PrintValue(name, joined);
  }
  // An id is split back into its record and dataset numbers, so 0x0204 would print as 2:4.
  for (uint32_t i = 0; i < rec.extraCount; ++i)
    std::printf("kept: %u:%u %u bytes\n", rec.extraIDs[i] >> 8, rec.extraIDs[i] & 0xFF, rec.extraLengths[i]);
  return 0;
}

// Parses the whole text into a record before packing it, so a faulty line ends the command with
// nothing written to stdout.
SKTOOL_COMMAND(cmd_iptc_pack, "iptc-pack",
               "iptc-pack REC.TXT [--encoding NAME] [--stationery]  -- write the IIM block of a record\n"
               "      to stdout. REC.TXT holds one 'field=value' line per field; blank lines and lines\n"
               "      starting with '#' are skipped; in values \\n is a line break and \\\\ a backslash.\n"
               "      Fields: dateCreated (YYYYMMDD), timeCreated (HHMMSS+HHMM), objectName, editStatus,\n"
               "      urgency, category, supplementalCategory1..3, keywords, byline and writerEditor (items\n"
               "      separated by commas; a repeated line adds items), specialInstructions,\n"
               "      bylineTitle, city, sublocation, provinceState, countryCode, countryName,\n"
               "      transmissionReference, headline, credit, source, copyrightNotice, caption,\n"
               "      colorClass, rating, tag, imageNumber. Without dateCreated the date is today.\n"
               "      NAME is the write encoding (default UTF-8); --stationery writes only the fields\n"
               "      given, empty ones as empty datasets") {
  sktool::Args pos = sktool::Positional(args, {"--encoding"});
  if (pos.size() != 1) return sktool::Fail("usage: iptc-pack REC.TXT [--encoding NAME] [--stationery]");
  IPTCCodingPrefs prefs;
  prefs.iptcWriteEncoding = "UTF-8";
  sktool::Option(args, "--encoding", prefs.iptcWriteEncoding);
  if (IPTCFindEncoding(prefs.iptcWriteEncoding) < 0)
    return sktool::Fail("unknown encoding '" + prefs.iptcWriteEncoding + "'");
  const bool stationery = sktool::Flag(args, "--stationery");
  std::string text;
  if (!ReadWholeFile(pos[0], text)) return sktool::Fail("cannot read '" + pos[0] + "'");

  IPTCRec rec;
  size_t lineNumber = 0;
  size_t start = 0;
  // The bound is <= because the last line may lack a line break: for "a=b" the next start is 4,
  // one past the size of 3, which ends the loop. Text that ends in a line break, or is empty,
  // yields one last empty line, which is skipped but counted.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    ++lineNumber;
    // Takes off the carriage return of a file with CRLF line ends, which would otherwise become
    // part of the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // The first '=' splits the line, so a value may hold more of them.
    size_t eq = line.find('=');
    if (eq == std::string::npos)
      return sktool::Fail(pos[0] + ":" + std::to_string(lineNumber) + ": expected field=value");
    std::string name = line.substr(0, eq);
    std::string value = Unescape(line.substr(eq + 1));
    // colorClass, rating, tag and imageNumber have no row in kFields, so they are handled before
    // the lookup, which would reject them as unknown.
    if (name == "colorClass") {
      rec.colorClassText = value;
      rec.applyColorClass = true;
      continue;
    }
    if (name == "rating") {
      rec.ratingText = value;
      rec.applyRating = true;
      continue;
    }
    if (name == "tag") {
      rec.tagText = value;
      rec.applyTag = true;
      continue;
    }
    if (name == "imageNumber") {
      char* endp = nullptr;
      long n = std::strtol(value.c_str(), &endp, 10);
      // strtol leaves endp at the first character it did not use, so "12x" is refused. An empty
      // value has to be tested apart, because endp then already points at the closing zero.
      if (value.empty() || *endp != '\0')
        return sktool::Fail(pos[0] + ":" + std::to_string(lineNumber) + ": imageNumber must be a number");
      rec.imageNumber = static_cast<int32_t>(n);
      continue;
    }
    const FieldName* field = nullptr;
    for (const FieldName& f : kFields)
      if (name == f.name) field = &f;
    if (!field) return sktool::Fail(pos[0] + ":" + std::to_string(lineNumber) + ": unknown field '" + name + "'");
    // A second keywords line extends the first: "a" and then "b" are stored as a, separator, b.
    // Supplemental categories are left out since each occurrence has a name of its own; there, and
    // for fields that do not repeat, a later line replaces the earlier one.
    if (IPTCIsRepeatableField(field->id) && field->id != kIPTCSupplementalCategory) {
      std::string current;
      IPTCGetDataSet(&rec, field->id, 0, false, current);
      if (!current.empty() && !value.empty()) current += IPTCGetFieldSeparator();
      value = current + value;
    }
    IPTCSetDataSet(&rec, field->id, field->occurrence, value);
    // Flags the field as given even when its value is empty, which --stationery needs to tell an
    // empty field from one left out.
    rec.applyFlags[IPTCDataSetToFieldIndex(field->id, field->occurrence)] = true;
  }

  uint8_t* block = nullptr;
  uint32_t length = 0;
  int status = IPTCPackRecToBinary(&prefs, &rec, &block, &length, stationery);
  if (status != 0) return sktool::Fail("packing failed: " + KIVStatusText(status));
  size_t written = std::fwrite(block, 1, length, stdout);
  // The packed block belongs to this function and is released before the write is judged, so a
  // failed write frees it too.
  std::free(block);
  // The flush brings out errors that buffering would hide until exit, such as a full disk.
  if (written != length || std::fflush(stdout) != 0) return sktool::Fail("could not write the block");
  return 0;
}
