// sktool jpeg-write-iptc: sets IPTC fields of a JPEG file through the JPEG module's
// in-place writer, keeping the fields the file already has.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "KIV/Formats/KIVJPEG.h"
#include "KIV/Formats/KIVJPEGWrite.h"
#include "KIV/KIVImageInfo.h"
#include "KIV/KIVPrefs.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "Sktool.h"

namespace {

struct NamedField {
  const char* name;
  IPTCFieldID id;
};

const NamedField kNamedFields[] = {
    {"headline", kIPTCHeadline},     {"caption", kIPTCCaption},
    {"byline", kIPTCByline},         {"city", kIPTCCity},
    {"keywords", kIPTCKeywords},     {"copyrightNotice", kIPTCCopyrightNotice},
    {"objectName", kIPTCObjectName}, {"credit", kIPTCCredit},
    {"source", kIPTCSource},         {"countryName", kIPTCCountryName},
};

// A field name or an IIM identifier "2:D"; 0 when neither.
IPTCFieldID FieldFromName(const std::string& name) {
  for (const NamedField& f : kNamedFields)
    if (name == f.name) return f.id;
  if (name.size() < 3 || name.compare(0, 2, "2:") != 0) return 0;
  char* end = nullptr;
  const long d = std::strtol(name.c_str() + 2, &end, 10);
  if (*end != '\0' || d < 0 || d > 255) return 0;
  return static_cast<IPTCFieldID>(0x0200 + d);
}

}  // namespace

SKTOOL_COMMAND(cmd_jpeg_write_iptc, "jpeg-write-iptc",
               "jpeg-write-iptc FILE FIELD=VALUE...  -- set IPTC fields of a JPEG in place (IIM and XMP).\n"
               "      FIELD is headline, caption, byline, city, keywords, copyrightNotice, objectName,\n"
               "      credit, source, countryName or an IIM identifier 2:D; fields not named stay") {
  sktool::Args pos = sktool::Positional(args);
  if (pos.size() < 2) return sktool::Fail("usage: jpeg-write-iptc FILE FIELD=VALUE...");
  KIVPrefs prefs;
  KIVLocalImageInfoRec rec;
  rec.SetPath(pos[0]);
  rec.typeCode = kKIVJPEGType;
  if (int status = KIVJPEGGetImageInfo(&prefs, &rec, nullptr))
    return sktool::Fail("cannot read '" + pos[0] + "' as JPEG (status " + std::to_string(status) + ")");
  IPTCRec* loaded = nullptr;
  KIVJPEGLoadIPTCBlock(&prefs, &rec, &loaded, nullptr);
  std::unique_ptr<IPTCRec> iptc(loaded ? loaded : new IPTCRec());
  for (size_t i = 1; i < pos.size(); ++i) {
    const size_t eq = pos[i].find('=');
    const IPTCFieldID id = eq == std::string::npos ? 0 : FieldFromName(pos[i].substr(0, eq));
    if (!id || !IPTCSetDataSet(iptc.get(), id, 0, pos[i].substr(eq + 1)))
      return sktool::Fail("bad field '" + pos[i] + "' (expected FIELD=VALUE)");
  }
  if (int status = KIVJPEGUpdateIPTC(&prefs, &rec, iptc.get()))
    return sktool::Fail("writing failed with status " + std::to_string(status));
  std::printf("written: %s\n", pos[0].c_str());
  return 0;
}
