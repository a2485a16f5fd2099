// sktool read-xmp: the IPTC record and image settings read from an XMP packet (a
// sidecar file, a bare packet, or the XMP APP1 segment of a JPEG).
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "Records/KIVImageInfo.h"
#include "Metadata/IPTCUtils.h"
#include "Metadata/XMPNamespaces.h"
#include "Metadata/XMPRead.h"
#include "Sktool.h"
#include "SktoolJPEG.h"

namespace {

// Reads an XMP packet into an IPTC record and prints what is set as "field: value" lines. The
// input is either the packet itself or a JPEG, from which the first XMP segment is cut out. One
// loader call fills the record and, on request, the image details; the printing functions then run
// over them in a fixed order. The table of these entries drives the plain text fields, while
// structured values are joined into one line each.
struct FieldName {
  const char* name;
  IPTCFieldID id;
  uint8_t occurrence;
};

// Text fields of the record, in field-table order.
const FieldName kTextFields[] = {
    {"city", 0x025A, 0},           {"provinceState", 0x025F, 0},  {"countryName", 0x0265, 0},
    {"countryCode", 0x0264, 0},    {"objectName", 0x0205, 0},     {"category", 0x020F, 0},
    {"supplementalCategory1", 0x0214, 1}, {"supplementalCategory2", 0x0214, 2},
    {"supplementalCategory3", 0x0214, 3}, {"keywords", 0x0219, 0}, {"editStatus", 0x0207, 0},
    {"byline", 0x0250, 0},         {"bylineTitle", 0x0255, 0},    {"credit", 0x026E, 0},
    {"source", 0x0273, 0},         {"writerEditor", 0x027A, 0},   {"caption", 0x0278, 0},
    {"headline", 0x0269, 0},       {"specialInstructions", 0x0228, 0},
    {"transmissionReference", 0x0267, 0}, {"urgency", 0x020A, 0}, {"copyrightNotice", 0x0274, 0},
    {"sublocation", 0x025C, 0},    {"scene", 0x8001, 0},          {"subjectCode", 0x8002, 0},
    {"intellectualGenre", 0x8003, 0}, {"usageTerms", 0x8004, 0},  {"contactAddress", 0x8005, 0},
    {"contactCity", 0x8006, 0},    {"contactRegion", 0x8007, 0},  {"contactPostalCode", 0x8008, 0},
    {"contactCountry", 0x8009, 0}, {"contactEmail", 0x800A, 0},   {"contactPhone", 0x800B, 0},
    {"contactURL", 0x800C, 0},     {"webStatement", 0x800D, 0},   {"personInImage", 0x800E, 0},
    {"organisationInImageName", 0x8011, 0}, {"organisationInImageCode", 0x8012, 0},
    {"event", 0x8013, 0},          {"additionalModelInfo", 0x8014, 0}, {"modelAge", 0x8015, 0},
    {"modelReleaseID", 0x8017, 0}, {"propertyReleaseID", 0x801C, 0},
    {"imageSupplierName", 0x801E, 0}, {"imageSupplierID", 0x801F, 0},
    {"imageSupplierImageID", 0x8020, 0}, {"personality", 0x8025, 0},
    {"routingDestinations", 0x8028, 0}, {"routingExclusions", 0x802A, 0},
};

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reaching the end of the file is normal, so only a real read error counts as failure. An empty
  // file succeeds with no bytes.
  return !in.bad();
}

// The packet of a JPEG's first XMP APP1 segment.
bool ReadJPEGXMP(const std::string& file, std::string& packet, std::string& error) {
  // The array's size includes the terminating zero, which doubles as the zero byte the segment
  // must have: 28 characters and the zero make 29.
  static const char kXMPHeader[] = "http://ns.adobe.com/xap/1.0/";  // followed by a zero byte
  bool found = false;
  bool ok = sktool::WalkJPEGSegments(
      file,
      [&](uint8_t marker, const char* body, uint64_t bodySize) {
        // The size is tested first, so the comparison never reads past a short segment. Other APP1
        // segments, such as Exif, fail the comparison and are passed over.
        if (marker == 0xE1 && bodySize >= sizeof kXMPHeader && std::memcmp(body, kXMPHeader, sizeof kXMPHeader) == 0) {
          // The packet is what follows the header and its zero byte: a body of 129 bytes gives a
          // packet of 100. A body of exactly 29 gives an empty one.
          packet.assign(body + sizeof kXMPHeader, bodySize - sizeof kXMPHeader);
          found = true;
          // Returning false stops the walk, so a later XMP segment is not looked at.
          return false;
        }
        return true;
      },
      error);
  // A walk that fails has its own error text; a walk that ends without a match gets the one set
  // below.
  if (!ok) return false;
  if (!found) error = "no XMP packet in the file";
  return found;
}

// Keeps each value on one line: a line break becomes a backslash and an n. Backslashes are
// doubled, so that a backslash and an n in the text can still be told from a line break.
void PrintValue(const std::string& name, const std::string& value) {
  std::string shown;
  for (char c : value) {
    if (c == '\n')
      shown += "\\n";
    else if (c == '\\')
      shown += "\\\\";
    else
      shown += c;
  }
  std::printf("%s: %s\n", name.c_str(), shown.c_str());
}

void PrintIfSet(const std::string& name, const std::string& value) {
  if (!value.empty()) PrintValue(name, value);
}

// Empty parts keep their place, so the position tells which part it is: "A", "" and "C" give two
// separators with nothing but spaces between them.
std::string Join(IPTCTextStruct& s) {
  std::string out;
  for (int i = 0; i < s.GetStringCount(); ++i) {
    if (i) out += " | ";
    out += *s.GetStringAtIndex(i);
  }
  return out;
}

void PrintRecord(IPTCRec& rec) {
  const VTDateTime& d = rec.dateCreated;
  // Month 0 stands for no date. The command sets it before loading, so a packet without a date
  // prints none.
  if (d.month != 0) PrintValue("dateCreated", d.ToISOString(d.dateOnly));
  for (const FieldName& f : kTextFields) {
    std::string value;
    // A field is left out both when the lookup fails and when it succeeds with an empty text. The
    // occurrence picks one of several values under the same ID, as for the three supplemental
    // categories.
    if (IPTCGetDataSet(&rec, f.id, f.occurrence, true, value)) PrintIfSet(f.name, value);
  }
  if (!rec.locationCreated.isEmpty()) PrintValue("locationCreated", Join(rec.locationCreated));
  for (IPTCLocation& l : rec.locationsShown) PrintValue("locationShown", Join(l));
  for (PLUSNameIDPair& p : rec.imageCreators) PrintValue("imageCreator", Join(p));
  for (PLUSNameIDPair& p : rec.copyrightOwners) PrintValue("copyrightOwner", Join(p));
  // Besides one line per licensor, the names are gathered into a single line. Licensors without a
  // name are skipped, so no stray comma appears, and if none has a name the line is left out.
  std::string licensorNames;
  for (PLUSNameIDPair& p : rec.licensors) PrintValue("licensor", Join(p));
  for (const PLUSNameIDPair& p : rec.licensors)
    if (!p.name.empty()) licensorNames += (licensorNames.empty() ? "" : ", ") + p.name;
  PrintIfSet("licensorName", licensorNames);
  for (IPTCImageRegistry& r : rec.imageRegistry) PrintValue("imageRegistry", Join(r));
  for (IPTCArtworkOrObject& a : rec.artworkOrObjects) PrintValue("artworkOrObject", Join(a));
  if (!rec.maxAvailDimensions.isEmpty()) PrintValue("maxAvailDimensions", Join(rec.maxAvailDimensions));
  PrintIfSet("minorModelAgeDisclosure", IPTCGetMinorModelAgeDisclosureURI(&rec));
  PrintIfSet("modelReleaseStatus", IPTCGetModelReleaseStatusURI(&rec));
  PrintIfSet("propertyReleaseStatus", IPTCGetPropertyReleaseStatusURI(&rec));
  PrintIfSet("digitalSourceType", IPTCGetDigitalSourceTypeURI(&rec));
  PrintIfSet("composition", IPTCGetCompositionText(&rec));
  PrintIfSet("imageRank", IPTCGetImageRankText(&rec));
  if (rec.callForImage) PrintValue("callForImage", "Yes");
  if (rec.exclusiveCoverage) PrintValue("exclusiveCoverage", "Yes");
  PrintIfSet("colorClass", rec.colorClassText);
  PrintIfSet("label", rec.xmpLabelText);
  PrintIfSet("rating", rec.ratingText);
  PrintIfSet("tag", rec.tagText);
  for (const std::string& c : rec.qwCustomFields) PrintValue("qwCustom", c);
}

void PrintFlags(const IPTCRec& rec) {
  for (int i = 0; i < kIPTCFieldCount; ++i) {
    if (!rec.applyFlags[i]) continue;
    // Table positions 8, 9 and 10 are the numbered items 1, 2 and 3, so position 9 gives 2. Every
    // other field passes 0.
    uint8_t item = (i >= 8 && i <= 10) ? static_cast<uint8_t>(i - 7) : 0;
    PrintValue("flagged", IPTC_XMP_Utils::FormatFlagListItem(IPTCFieldTable[i], item));
  }
}

void PrintImageInfo(KIVImageInfoRec& info) {
  // The GPS part may be absent altogether. Position, altitude and time each have their own flag,
  // so a time can be printed without a position.
  if (KIVGPSInfo* g = info.gps) {
    if (g->valid) {
      std::printf("gpsLatitude: %.6f\n", g->latitude);
      std::printf("gpsLongitude: %.6f\n", g->longitude);
    }
    if (g->hasAltitude) std::printf("gpsAltitude: %.1f\n", g->altitude);
    if (g->hasTime)
      std::printf("gpsTime: %04d-%02d-%02dT%02d:%02d:%02d\n", g->gpsTime[0], g->gpsTime[1], g->gpsTime[2],
                  g->gpsTime[3], g->gpsTime[4], g->gpsTime[5]);
    PrintIfSet("gpsMapDatum", g->mapDatum);
  }
  const KIVNormalizedCrop& c = info.crop;
  // A crop equal to the identity means the image is not cropped or turned, and is not printed.
  if (!(c == KIVNormalizedCrop::Identity()))
    std::printf("crop: %.6f %.6f %.6f %.6f %.2f\n", c.left, c.top, c.right, c.bottom, c.angle);
  // The value -1 means no number, so 0 is printed like any other.
  if (info.imageNumber != -1) std::printf("imageNumber: %d\n", info.imageNumber);
  PrintIfSet("lens", info.camera.lensModel);
  PrintIfSet("serialNumber", info.serialNumber.str());
}

}  // namespace

SKTOOL_COMMAND(cmd_read_xmp, "read-xmp",
               "read-xmp FILE [--flags] [--stationery] [--info W H]  -- read an XMP sidecar, a bare packet\n"
               "      or a JPEG's XMP segment into an IPTC record and print one 'field: value' line per\n"
               "      field that is set; --flags reads it as a pad and lists the flagged fields,\n"
               "      --stationery adds the pad settings, --info also reads GPS, crop and EXIF extras\n"
               "      for an image of W x H pixels") {
  // The option takes W as its value and leaves H among the positionals: "a.xmp --info 6000 4000"
  // gives the positionals "a.xmp" and "4000". That is why two are expected with --info and one
  // without.
  sktool::Args pos = sktool::Positional(args, {"--info"});
  std::string widthText;
  const bool withInfo = sktool::Option(args, "--info", widthText);
  if (withInfo) {
    // "--info W H": H is the positional argument after W.
    if (pos.size() != 2) return sktool::Fail("usage: read-xmp FILE [--flags] [--stationery] [--info W H]");
  } else if (pos.size() != 1) {
    return sktool::Fail("usage: read-xmp FILE [--flags] [--stationery] [--info W H]");
  }
  std::string file;
  if (!ReadWholeFile(pos[0], file)) return sktool::Fail("cannot read '" + pos[0] + "'");
  std::string packet;
  // A JPEG starts with the bytes FF D8. The casts are needed because char may be signed, and 0xFF
  // would then compare as -1.
  if (file.size() >= 2 && static_cast<unsigned char>(file[0]) == 0xFF && static_cast<unsigned char>(file[1]) == 0xD8) {
    std::string error;
    if (!ReadJPEGXMP(file, packet, error)) return sktool::Fail(pos[0] + ": " + error);
  } else {
    // Anything that is not a JPEG is taken as the packet as it stands; if it is none, the loader
    // below has to refuse it.
    packet = file;
  }
  const bool setFlags = sktool::Flag(args, "--flags");
  const bool stationery = sktool::Flag(args, "--stationery");
  IPTCRec rec;
  // The blank record's date must not show as if the packet held one.
  rec.dateCreated = VTDateTime();
  // PrintRecord goes by the month alone, so it is set to 0 explicitly.
  rec.dateCreated.month = 0;
  KIVLocalImageInfoRec info;
  if (withInfo) {
    char* end = nullptr;
    long w = std::strtol(widthText.c_str(), &end, 10);
    long h = std::strtol(pos[1].c_str(), nullptr, 10);
    // The limits are checked on the long values, before the casts to 32 bits could cut them.
    if (*end != '\0' || w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX)
      return sktool::Fail("--info needs a positive width and height");
    // The size has to be in place before the load, because this record is how the loader gets to
    // know it.
    info.imageWidth = static_cast<int32_t>(w);
    info.imageHeight = static_cast<int32_t>(h);
  }
  // Without --info a null pointer is passed, so no image details are requested, and PrintImageInfo
  // is skipped below to match.
  if (!IPTC_XMP_Utils::LoadXMPMetadata(packet.data(), packet.size(), withInfo ? &info : nullptr, setFlags, stationery,
                                       &rec))
    return sktool::Fail(pos[0] + ": the XMP packet could not be read");
  PrintRecord(rec);
  // The flags are listed only when the loader was asked to set them.
  if (setFlags) PrintFlags(rec);
  if (withInfo) PrintImageInfo(info);
  return 0;
}
