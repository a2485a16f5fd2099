/*
 * Turns a photo's settings (rotation, crops, tag, colour class, rating, image number) into
 * IMAGEPREFS XML and back, and finds, reads, writes and deletes the sidecar that holds this text.
 * Saving picks a path, then runs through the exporter's file form into its buffer form. Loading
 * takes the same route through the importer, which parses the text into a libxml2 document and
 * pulls values out by XPath. The steps share the record itself: a plain number missing from the
 * text keeps its old value, and rotation is read before crops. Without an explicit path, a sidecar
 * that a second photo could claim is refused.
 */
#include "KIV/KIVImagePrefsXML.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include "Foundation/DiskUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"
#include "Foundation/XMLDocument.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVRegistry.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "KIV/KIVThumbnails.h"
#include "Settings/PreferencesFileHandling.h"

namespace {

// Padding brings shorter text up to this many bytes; longer text is left whole, not cut.
constexpr size_t kPaddedSize = 1024;

// A failed type lookup counts as not raw. The answer decides which crop elements are written and
// which old ones are read.
bool IsRawRecord(const KIVImageInfoRec* rec) {
  bool raw = false;
  return KIVIsRawType(rec->typeCode, &raw) == kKIVOK && raw;
}

// Deleters that tie libxml2 objects to unique_ptr, so early returns and exceptions release them
// too.
struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct XPathContextFree {
  void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
struct XPathObjectFree {
  void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};

// Four values of an old crop element, each -1 when missing.
void ReadFour(xmlDocPtr doc, const char* element, int64_t c[4], bool& all) {
  // The order fixes the slot of each value: c[0] left, c[1] top, c[2] right, c[3] bottom. The
  // array is later passed on by position.
  static const char* const kSides[4] = {"left", "top", "right", "bottom"};
  all = true;
  for (int i = 0; i < 4; ++i) {
    int32_t v = 0;
    const std::string expr = std::string("/IMAGEPREFS/") + element + "/" + kSides[i];
    if (KIVXMLImagePrefsImporter::xmlPathToNumber(doc, expr.c_str(), v)) {
      c[i] = v;
    } else {
      // The loop goes on after a gap, so the caller still gets the sides that exist. With top
      // missing, c could be {10, -1, 500, 400} and `all` is false.
      c[i] = -1;
      all = false;
    }
  }
}

// A crop of the current form with its ratio; false (crop untouched) unless all five
// values are there.
bool ReadCropElement(xmlDocPtr doc, const char* rectElement, const char* ratioElement, KIVNormalizedCrop& crop) {
  static const char* const kNames[5] = {"angle", "left", "top", "right", "bottom"};
  // Collected locally first: were the crop filled as values arrive, a missing fifth one would
  // leave it half new and half old.
  double v[5];
  for (int i = 0; i < 5; ++i) {
    const std::string expr = std::string("/IMAGEPREFS/") + rectElement + "/" + kNames[i];
    if (!KIVXMLImagePrefsImporter::xmlPathToNumber(doc, expr.c_str(), v[i])) return false;
  }
  crop.angle = v[0];
  crop.left = v[1];
  crop.top = v[2];
  crop.right = v[3];
  crop.bottom = v[4];
  double w = 0, h = 0;
  const std::string base = std::string("/IMAGEPREFS/") + ratioElement;
  // A ratio needs both parts, neither of them negative. Otherwise 1 by 1 is stored with hasRatio
  // false, which AppendCrop takes as no ratio to write. The crop itself still counts as found.
  if (KIVXMLImagePrefsImporter::xmlPathToNumber(doc, (base + "/width").c_str(), w) &&
      KIVXMLImagePrefsImporter::xmlPathToNumber(doc, (base + "/height").c_str(), h) && w >= 0 && h >= 0) {
    crop.ratioWidth = w;
    crop.ratioHeight = h;
    crop.hasRatio = true;
  } else {
    crop.ratioWidth = 1;
    crop.ratioHeight = 1;
    crop.hasRatio = false;
  }
  return true;
}

// Writes the rectangle and, where there is one, its ratio as two sibling elements directly under
// the root, which is where ReadCropElement looks for them. The element names given here and there
// must stay in step. Six decimals are kept: 0.1234567 goes out as 0.123457.
void AppendCrop(std::string& out, const KIVNormalizedCrop& crop, const char* open, const char* close,
                const char* ratioOpen, const char* ratioClose) {
  // Single precision, as the values have always been written.
  out += StringPrintf("\t%s\n", open);
  out += StringPrintf("\t\t<angle>%8.6f</angle>\n", double(float(crop.angle)));
  out += StringPrintf("\t\t<left>%8.6f</left>\n", double(float(crop.left)));
  out += StringPrintf("\t\t<top>%8.6f</top>\n", double(float(crop.top)));
  out += StringPrintf("\t\t<right>%8.6f</right>\n", double(float(crop.right)));
  out += StringPrintf("\t\t<bottom>%8.6f</bottom>\n", double(float(crop.bottom)));
  out += StringPrintf("\t%s\n", close);
  if (!crop.hasRatio) return;
  out += StringPrintf("\t%s\n", ratioOpen);
  // Three decimals in a width of six, so 3 is written as a space and 3.000; the XPath number
  // conversion ignores the leading space.
  out += StringPrintf("\t<width>%6.3f</width>\n", double(float(crop.ratioWidth)));
  out += StringPrintf("\t<height>%6.3f</height>\n", double(float(crop.ratioHeight)));
  out += StringPrintf("\t%s\n", ratioClose);
}

bool PreferUppercase() { return GetFileHandlingSettings().useUppercaseExtensions; }

}  // namespace

// ---- Export ----

bool KIVXMLImagePrefsExporter::ExportImagePrefsToBuffer(KIVImageInfoRec* rec, std::string& out, bool pad) {
  if (!rec) return false;
  out.clear();
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    const bool raw = IsRawRecord(rec);
    out += "<?xml version=\"1.0\"?>\n<IMAGEPREFS>\n";
    // An image number of -1 is not written. hasImagePrefs is set by an import that finds a number,
    // so one read from text survives the next export.
    if (L && L->hasImagePrefs && rec->imageNumber != -1)
      out += StringPrintf("\t<imagenumber>%d</imagenumber>\n", int(rec->imageNumber));
    out += StringPrintf("\t<rotation>%d</rotation>\n", int(rec->rotation));
    bool writeCrop = !raw;
    // The main crop of a raw photo goes out only if KIVCanRender succeeds and says yes, while the
    // draft crop goes out regardless. When just the draft is there, a later import leaves
    // rec->crop as it was.
    if (raw) {
      bool can = false;
      writeCrop = KIVCanRender(&KIVPrefs::GetGlobalKIVPrefs(), rec, &can) == kKIVOK && can;
    }
    if (writeCrop)
      AppendCrop(out, rec->crop, "<NORMCROPRECT>", "</NORMCROPRECT>", "<NORMCROPRATIO>", "</NORMCROPRATIO>");
    if (raw)
      AppendCrop(out, rec->draftCrop, "<NORMCROPRECTDRAFT>", "</NORMCROPRECTDRAFT>", "<NORMCROPDRAFTRATIO>",
                 "</NORMCROPDRAFTRATIO>");
    // Written even when it is 0, unlike colour class and rating, because KIVLoadXMLPrefs takes a
    // missing tag as unknown and may then tag a locked photo.
    out += StringPrintf("\t<tag>%d</tag>\n", rec->tag ? 1 : 0);
    // Zero is expressed by leaving the element out. Import keeps the record's value for a missing
    // element, so a 0 comes back only in a record that held 0 before.
    if (rec->colorClass != 0) out += StringPrintf("\t<colorclass>%d</colorclass>\n", int(rec->colorClass));
    if (rec->rating != 0) out += StringPrintf("\t<rating>%d</rating>\n", int(rec->rating));
    out += "</IMAGEPREFS>\n";
    // XML allows white space after the root element, so padded text still parses. Text of 300
    // bytes gets 724 spaces.
    if (pad && out.size() < kPaddedSize) out.append(kPaddedSize - out.size(), ' ');
  } catch (...) {
    SKLog("Unexpected exception in KIVXMLImagePrefsImporter::ExportImagePrefsToBuffer()");
  }
  return true;
}

bool KIVXMLImagePrefsExporter::ExportImagePrefsToFile(KIVImageInfoRec* rec, const std::string& path) {
  if (!rec) return false;
  try {
    std::string text;
    ExportImagePrefsToBuffer(rec, text, false);
    VTFILE* file = vtfopen(path.c_str(), "wb", false, true);
    if (!file) return false;
    const bool ok = vtfwrite(file, text.data(), static_cast<uint32_t>(text.size()));
    vtfclose(file);
    return ok;
  } catch (...) {
    SKLog("Unexpected exception in KIVXMLImagePrefsImporter::ExportImagePrefsToFile()");
    return false;
  }
}

// ---- Import ----

bool KIVXMLImagePrefsImporter::xmlPathToNumber(xmlDocPtr doc, const char* expression, double& number) {
  if (!doc || !expression) return false;
  try {
    // Declared before the result, and so destroyed after it.
    std::unique_ptr<xmlXPathContext, XPathContextFree> context(xmlXPathNewContext(doc));
    if (!context) return false;
    std::unique_ptr<xmlXPathObject, XPathObjectFree> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression), context.get()));
    // The expression must be a path to nodes; one that yields a plain number or string, such as
    // count(...), is refused. Of several matches the first in the set is used, so a repeated
    // element does not fail the read.
    if (!result || result->type != XPATH_NODESET || !result->nodesetval || result->nodesetval->nodeNr < 1)
      return false;
    const double value = xmlXPathCastNodeToNumber(result->nodesetval->nodeTab[0]);
    // Text that is no number would leave NaN in crops and counts.
    if (!std::isfinite(value)) return false;
    number = value;
    return true;
  } catch (...) {
    SKLog("Unexpected exception in KIVXMLImagePrefsImporter::xmlPathToNumber()");
    return false;
  }
}

bool KIVXMLImagePrefsImporter::xmlPathToNumber(xmlDocPtr doc, const char* expression, int32_t& number) {
  double value = 0;
  if (!xmlPathToNumber(doc, expression, value)) return false;
  // Truncating before the range test lets 2147483647.9 pass as 2147483647, and -0.9 becomes 0. The
  // test must stand before the cast, as converting an out-of-range double to int32_t is undefined
  // in C++.
  value = std::trunc(value);
  if (value < double(std::numeric_limits<int32_t>::min()) || value > double(std::numeric_limits<int32_t>::max()))
    return false;
  number = static_cast<int32_t>(value);
  return true;
}

bool KIVXMLImagePrefsImporter::ReadNewCrop(xmlDocPtr doc, KIVImageInfoRec* rec) {
  try {
    // Both reads run before their results are joined; with || directly on the calls, the draft
    // would be skipped once the main crop was found. One complete crop is enough to count as the
    // current form, and the old elements are then not consulted.
    const bool crop = ReadCropElement(doc, "NORMCROPRECT", "NORMCROPRATIO", rec->crop);
    const bool draft = ReadCropElement(doc, "NORMCROPRECTDRAFT", "NORMCROPDRAFTRATIO", rec->draftCrop);
    return crop || draft;
  } catch (...) {
    SKLog("Unexpected exception in KIVXMLImagePrefsImporter::ReadNewCrop()");
    return false;
  }
}

// True means that the conversion ran, not that an old crop was there: absence is passed on through
// the present flags. For kinds other than raw the record's image width and height must be filled
// in beforehand.
bool KIVXMLImagePrefsImporter::ReadOldCrop(xmlDocPtr doc, KIVImageInfoRec* rec) {
  try {
    const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    int32_t rw = 0, rh = 0;
    // One missing part makes the ratio absent. The two crops of a raw photo share this one ratio.
    const bool hasRatio = xmlPathToNumber(doc, "/IMAGEPREFS/CROPRATIO/width", rw) &&
                          xmlPathToNumber(doc, "/IMAGEPREFS/CROPRATIO/height", rh);
    int64_t c[4];
    bool cropPresent = false;
    if (IsRawRecord(rec)) {
      ReadFour(doc, "PROCROPRECT", c, cropPresent);
      int64_t d[4];
      bool draftPresent = false;
      ReadFour(doc, "PROCROPRECTDRAFT", d, draftPresent);
      // An incomplete draft is replaced as a whole by the main crop's values. These count as
      // present if the main crop was complete and previewProportionsDiffer is not set; with it
      // set, the copied numbers are passed along but flagged as absent.
      if (!draftPresent) {
        draftPresent = !(L && L->previewProportionsDiffer) && cropPresent;
        for (int i = 0; i < 4; ++i) d[i] = c[i];
      }
      // Raw crops are converted with 65536 for both extents, whatever the picture's size; other
      // kinds pass their own width and height in those places.
      KIVCropFromStoredValues(rec->rotation, c, cropPresent, 65536.0, 65536.0, hasRatio, rw, rh, rec->crop);
      KIVCropFromStoredValues(rec->rotation, d, draftPresent, 65536.0, 65536.0, hasRatio, rw, rh, rec->draftCrop);
    } else {
      ReadFour(doc, "CROPRECT", c, cropPresent);
      KIVCropFromStoredValues(rec->rotation, c, cropPresent, rec->imageWidth, rec->imageHeight, hasRatio, rw, rh,
                              rec->crop);
    }
    return true;
  } catch (...) {
    SKLog("Unexpected exception in KIVXMLImagePrefsImporter::ReadOldCrop()");
    return false;
  }
}

bool KIVXMLImagePrefsImporter::ImportImagePrefsFromBuffer(KIVImageInfoRec* rec, const std::string& text,
                                                          bool* tagFound) {
  // Cleared before the first possible failure, so the caller can test it whatever the result.
  if (tagFound) *tagFound = false;
  // xmlReadMemory takes the length as an int, so larger text is turned away before the cast.
  if (!rec || text.size() > size_t(std::numeric_limits<int>::max())) return false;
  try {
    // No network and no entity expansion: sidecars come from anywhere.
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) return false;
    xmlDocPtr d = doc.get();
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    int32_t v = 0;
    // Any non-zero number means tagged. A tag of 0 also reports tagFound, which sets it apart from
    // text with no tag at all.
    if (xmlPathToNumber(d, "/IMAGEPREFS/tag", v)) {
      rec->tag = v != 0;
      if (tagFound) *tagFound = true;
    }
    if (xmlPathToNumber(d, "/IMAGEPREFS/colorclass", v)) rec->colorClass = static_cast<int16_t>(v);
    if (xmlPathToNumber(d, "/IMAGEPREFS/rating", v)) rec->rating = static_cast<int16_t>(v);
    // Without a local part the number is stored but not marked, and the exporter then leaves it
    // out.
    if (xmlPathToNumber(d, "/IMAGEPREFS/imagenumber", v)) {
      rec->imageNumber = v;
      if (L) L->hasImagePrefs = true;
    }
    // Has to come before the crops, because ReadOldCrop converts with rec->rotation. If the text
    // says 1 and the record still held 0, the old crop would be converted as if the photo were not
    // turned.
    if (xmlPathToNumber(d, "/IMAGEPREFS/rotation", v)) rec->rotation = static_cast<int16_t>(v);
    if (!ReadNewCrop(d, rec)) ReadOldCrop(d, rec);
    return true;
  } catch (...) {
    SKLog("Unexpected exception in KIVXMLImagePrefsImporter::ImportImagePrefsFromBuffer()");
    return false;
  }
}

// What the file read may throw is not caught here but in KIVXMLImagePrefsImport, the entry that
// the sidecar code uses.
bool KIVXMLImagePrefsImporter::ImportImagePrefsFromFile(KIVImageInfoRec* rec, const std::string& path,
                                                        bool* tagFound) {
  if (tagFound) *tagFound = false;
  std::string text;
  if (!ReadFileToString(path, text)) return false;
  return ImportImagePrefsFromBuffer(rec, text, tagFound);
}

bool KIVXMLImagePrefsImport(KIVImageInfoRec* rec, const std::string& path, bool* tagFound) {
  try {
    KIVXMLImagePrefsImporter importer;
    return importer.ImportImagePrefsFromFile(rec, path, tagFound);
  } catch (...) {
    return false;
  }
}

bool KIVXMLImagePrefsExport(KIVImageInfoRec* rec, const std::string& path) {
  try {
    KIVXMLImagePrefsExporter exporter;
    return exporter.ExportImagePrefsToFile(rec, path);
  } catch (...) {
    return false;
  }
}

// ---- The sidecar ----

int KIVGetXMLPrefsPath(bool upperCase, KIVImageInfoRec* rec, const char* explicitPath, std::string& out) {
  // An explicit path wins before the record is looked at, so it works with a null record and
  // `upperCase` has no effect on it.
  if (explicitPath && *explicitPath) {
    out = explicitPath;
    return kKIVOK;
  }
  if (!rec) return kKIVBadArgument;
  out = rec->GetFullPath();
  // A copy, because the extension is cut from `out` in place while the full path is still needed
  // as the reference.
  const std::string reference = out;
  KIVRemoveExtensionVTString(out, nullptr, reference.c_str(), rec->typeCode);
  out += upperCase ? ".XIP" : ".xip";
  return kKIVOK;
}

std::string KIVXMLPrefsSharedWith(KIVImageInfoRec* rec) {
  if (!rec) return "";
  const std::string full = rec->GetFullPath();
  std::string stem = full;
  KIVRemoveExtensionVTString(stem, nullptr, full.c_str(), rec->typeCode);
  const size_t slash = full.rfind('/');
  // Without a folder, a stem or an extension that could be cut there is no pair to look for.
  if (slash == std::string::npos || stem.size() <= slash + 1 || stem.size() >= full.size()) return "";
  const std::string folder = full.substr(0, slash), mine = full.substr(slash + 1),
                    base = stem.substr(slash + 1);
  std::error_code ec;
  // Folder errors are reported through `ec` instead of being thrown. A folder that cannot be
  // listed ends the loop and reads as no partner.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The same stem and a dot, then an extension of a photo kind.
    if (name == mine || name.size() <= base.size() + 1 || name.compare(0, base.size(), base) != 0 ||
        name[base.size()] != '.' || name.find('.', base.size() + 1) != std::string::npos)
      continue;
    bool photo = false;
    // Plugin types count from 1. Proxies and JPEGs are passed over, so photo.jpg beside photo.aaa
    // is no clash. The search stops at the first type that claims the extension.
    for (int n = 1; n <= KIVGetPluginCount() && !photo; ++n) {
      uint32_t type = 0;
      bool has = false;
      if (KIVGetNthType(n, &type) != kKIVOK || type == kKIVProxyType || type == kKIVJPEGType) continue;
      photo = KIVHasExtension(name.c_str(), name.c_str(), type, &has) == kKIVOK && has;
    }
    // A folder that happens to be named like a photo is not a partner.
    if (photo && it->is_regular_file(ec)) return name;
  }
  return "";
}

// A type without plugin info gives false, and KIVSidecarsSharedWith then reports no sharing for
// it.
bool KIVKeepsPrefsInSidecar(KIVImageInfoRec* rec) {
  if (!rec) return false;
  const KIVPluginInfo* info = KIVGetPluginInfo(KIVGetPluginIndex(rec->typeCode));
  return info && (info->metadataMode == kKIVMetadataSidecarOnly || info->metadataMode == kKIVMetadataNone);
}

std::string KIVSidecarsSharedWith(KIVImageInfoRec* rec) {
  return KIVKeepsPrefsInSidecar(rec) ? KIVXMLPrefsSharedWith(rec) : "";
}

int KIVLoadXMLPrefs(KIVImageInfoRec* rec, const char* explicitPath) {
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (!L) return kKIVBadArgument;
    std::string path;
    // With an explicit path both lookups give the same name, so the second test just repeats the
    // first. Existence is settled before the sharing check, so the folder is walked only for
    // photos that have a sidecar.
    KIVGetXMLPrefsPath(true, rec, explicitPath, path);
    if (!DiskUtils::PathExists(path)) {
      KIVGetXMLPrefsPath(false, rec, explicitPath, path);
      if (!DiskUtils::PathExists(path)) return kKIVFileError;
    }
    // A sidecar two photos of one name would share may be either's: it is read for neither.
    if (!(explicitPath && *explicitPath)) {
      if (const std::string other = KIVXMLPrefsSharedWith(rec); !other.empty()) {
        SKLog("'%s' and '%s' would share one settings sidecar; it is not read", rec->GetFullPath().c_str(),
              other.c_str());
        return kKIVFileError;
      }
    }
    // Noted before the import can change the record, so that a tag already set is left alone by
    // the lock rule below.
    const bool tagUnknown = !rec->tag;
    bool tagFound = false;
    const bool ok = KIVXMLImagePrefsImport(rec, path, &tagFound);
    // Runs after a failed import too. If neither the record nor the text gave a tag, a locked
    // photo becomes tagged and its preferences are marked dirty. Text with a tag of 0 prevents
    // this.
    if (tagUnknown && !tagFound) {
      rec->tag = false;
      if (L->isLocked) {
        rec->tag = true;
        L->prefsDirty = true;
      }
    }
    return ok ? kKIVOK : kKIVFileError;
  } catch (...) {
    SKLog("Unexpected exception in KIVLoadXMLPrefs()");
    return kKIVException;
  }
}

int KIVSaveXMLPrefs(KIVImageInfoRec* rec, const char* explicitPath) {
  try {
    if (!KIVGetLocalImageInfo(rec)) return kKIVBadArgument;
    // Two photos of one name would share the sidecar: neither writes it.
    if (!(explicitPath && *explicitPath)) {
      if (const std::string other = KIVXMLPrefsSharedWith(rec); !other.empty()) {
        SKLog("'%s' and '%s' would share one settings sidecar; it is not written", rec->GetFullPath().c_str(),
              other.c_str());
        return kKIVFileError;
      }
    }
    const bool upper = PreferUppercase();
    std::string path;
    // The case that is not preferred is tried first. With uppercase preferred, an existing
    // photo.xip is written again under that name, and photo.XIP is created where there is none; an
    // old sidecar is thus not joined by a second one that differs in case.
    KIVGetXMLPrefsPath(!upper, rec, explicitPath, path);
    if (!DiskUtils::PathExists(path)) KIVGetXMLPrefsPath(upper, rec, explicitPath, path);
    return KIVXMLImagePrefsExport(rec, path) ? kKIVOK : kKIVFileError;
  } catch (...) {
    SKLog("Unexpected exception in KIVSaveXMLPrefs()");
    return kKIVException;
  }
}

int KIVWhackXMLPrefs(KIVImageInfoRec* rec) {
  try {
    if (!rec) return kKIVBadArgument;
    // A sidecar that another photo of the same name would share may be that one's.
    if (const std::string other = KIVXMLPrefsSharedWith(rec); !other.empty()) {
      SKLog("'%s' and '%s' would share one settings sidecar; it is not deleted", rec->GetFullPath().c_str(),
            other.c_str());
      return kKIVFileError;
    }
    const bool upper = PreferUppercase();
    // Both spellings can exist on a case-sensitive volume. On a case-insensitive one the first
    // pass finds the file under either name and the second normally finds nothing, which is no
    // error.
    for (bool caseFlag : {upper, !upper}) {
      std::string path;
      KIVGetXMLPrefsPath(caseFlag, rec, nullptr, path);
      if (DiskUtils::PathExists(path)) DiskUtils::DeleteFile(path);
    }
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVWhackXMLPrefs()");
    return kKIVException;
  }
}
