// sktool jpeg-write-iptc: sets IPTC fields of a JPEG file through the JPEG module's
// in-place writer, keeping the fields the file already has.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/FILEUtils.h"
#include "KIV/Formats/KIVJPEGWrite.h"
#include "KIV/Formats/KIVMetadataSave.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMetadataLoad.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "Sktool.h"

namespace {

// Sets named IPTC fields in a JPEG while the rest of its record stays. The command proves the file
// is a readable JPEG in a changeable folder, takes the record the file already holds, applies each
// FIELD=VALUE to a copy in memory, and then makes one call that writes. The field table and the
// 2:D parser turn typed names into field identifiers, and StatusWords turns library codes into the
// failure text. Each refusal before that write call leaves the file as it was.
struct NamedField {
  const char* name;
  IPTCFieldID id;
};

// Names are compared exactly, so "Headline" is not found. The usage text and the bad-field error
// rely on this list, so a new entry belongs in the usage text as well.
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
  // At least one character must follow "2:". Without the length test a bare "2:" would parse as
  // data set 0, because strtol stops at the terminator.
  if (name.size() < 3 || name.compare(0, 2, "2:") != 0) return 0;
  char* end = nullptr;
  const long d = std::strtol(name.c_str() + 2, &end, 10);
  if (*end != '\0' || d < 0 || d > 255) return 0;
  // The record number 2 sits in the high byte and the data set in the low one: "2:120" gives
  // 0x0278. The limit of 255 above keeps the data set from spilling into the record number.
  return static_cast<IPTCFieldID>(0x0200 + d);
}

// What a failed write's status means, in words.
std::string StatusWords(int status) {
  // Codes of the image library, the file replacement and the IPTC encoder arrive in the same int,
  // so their values must stay distinct for this switch to compile. A code without a sentence here
  // gets the library's own wording.
  switch (status) {
    case kKIVBadArgument: return "the file's blocks are not where its header scan put them, or there is no place for one";
    case kKIVFileError: return "the file could not be opened, read or written";
    case kKIVCannotMakeWritable: return "the file could not be made writable";
    case kKIVOutOfMemory: return "out of memory, or a metadata segment would exceed 64 KiB";
    case kKIVBadFormat: return "the file is damaged";
    case kFILECreateErr: return "no work file could be created in the file's folder";
    case kFILEWriteErr: return "writing the new file failed";
    case kFILERenameErr: return "the new file could not be put in place of the old one";
    case kFILESourceErr: return "the file could not be read";
    case kIPTCErrEncoding: return "a value cannot be written in the IIM text encoding";
    default: return KIVStatusText(status);
  }
}

// The record the file holds, for the image info read deeply from `path`.
struct OpenedImage {
  KIVImageInfoRec* rec = nullptr;
  // Closes the image on each return after the declaration, so the failure paths of the command
  // need no close of their own.
  ~OpenedImage() { KIVCloseImage(&rec); }
};

}  // namespace

SKTOOL_COMMAND(cmd_jpeg_write_iptc, "jpeg-write-iptc",
               "jpeg-write-iptc FILE FIELD=VALUE...  -- set IPTC fields of a JPEG in place (IIM and XMP).\n"
               "      FIELD is headline, caption, byline, city, keywords, copyrightNotice, objectName,\n"
               "      credit, source, countryName or an IIM identifier 2:D; fields not named stay") {
  sktool::Args pos = sktool::Positional(args);
  if (pos.size() < 2) return sktool::Fail("usage: jpeg-write-iptc FILE FIELD=VALUE...");
  std::error_code ec;
  // The library works on the absolute path, while messages quote the argument as it was typed.
  const std::string path = std::filesystem::absolute(pos[0], ec).lexically_normal().string();
  if (ec || !std::filesystem::is_regular_file(path, ec))
    return sktool::Fail("'" + pos[0] + "' is not a file; nothing was written");
  if (int status = KIVInit()) return sktool::Fail("image library start failed: " + StatusWords(status));
  KIVPrefs prefs;
  uint32_t type = kKIVUnknownType;
  // The type is kept even when it is the wrong one, because the message below names what the file
  // really is. The name buffer starts zeroed, so if it stays untouched it reads as empty and
  // selects "not a known image".
  if (KIVGetType(&prefs, path.c_str(), &type, false, true) != kKIVOK || type != kKIVJPEGType) {
    char name[32] = {};
    KIVGetTypeName(type, name);
    return sktool::Fail("'" + pos[0] + "' is " + (name[0] ? std::string("a ") + name + " file" : "not a known image") +
                        ", not a JPEG: jpeg-write-iptc writes JPEG files only; nothing was written");
  }
  // The folder is tested and not just the file, since the save can create a work file beside the
  // photo and rename it into place.
  if (!DiskUtils::CanModifyPath(std::filesystem::path(path).parent_path().string()))
    return sktool::Fail("the folder of '" + pos[0] + "' may not be changed (not writable, or a camera card); "
                        "nothing was written");
  OpenedImage image;
  if (KIVGetDescription(&prefs, path.c_str(), type, &image.rec) != kKIVOK || !image.rec)
    return sktool::Fail("cannot read '" + pos[0] + "' as JPEG; nothing was written");
  // The full read has to come before the XMP check and the IPTC load below, which both work from
  // image.rec.
  if (int status = KIVGetImageInfo(&prefs, image.rec, 1))
    return sktool::Fail("cannot read '" + pos[0] + "' as JPEG: " + StatusWords(status) + "; nothing was written");
  // A packet that does not parse would be kept beside the new IIM: the two would
  // disagree, so nothing is written.
  if (std::string what; KIVCheckXMPBeforeSave(&prefs, image.rec, &what) == kKIVBadJPEGData)
    return sktool::Fail("'" + pos[0] + "' was left unchanged: " + what +
                        " does not parse, so its IPTC and XMP cannot both be updated");
  // The record as the file holds it (the marks too), so that only the named fields change.
  IPTCRec iptc;
  // Edits go into the local record, which is handed to the writer together with image.rec. When
  // the read produced no record, one is loaded here, and kKIVBadJPEGData from that load does not
  // stop the command.
  if (image.rec->iptc) {
    iptc = *image.rec->iptc;
  } else if (int status = KIVLoadIPTC(&prefs, image.rec, &iptc, false, nullptr);
             status != kKIVOK && status != kKIVBadJPEGData) {
    return sktool::Fail("cannot read the metadata of '" + pos[0] + "': " + StatusWords(status) +
                        "; nothing was written");
  }
  std::vector<std::pair<std::string, IPTCFieldID>> named;
  // Index 0 is the file. All the assignments are applied in memory before the write, so a mistake
  // in the third one means the first two are not written either.
  for (size_t i = 1; i < pos.size(); ++i) {
    const size_t eq = pos[i].find('=');
    // The split is at the first equals sign, so "caption=a=b" sets the caption to "a=b". An
    // argument without one gets id 0, and the test below then stops before it uses eq + 1, which
    // would wrap round to 0.
    const IPTCFieldID id = eq == std::string::npos ? 0 : FieldFromName(pos[i].substr(0, eq));
    if (!id || !IPTCSetDataSet(&iptc, id, 0, pos[i].substr(eq + 1)))
      return sktool::Fail("bad field '" + pos[i] + "' (expected FIELD=VALUE); nothing was written");
    // The name is kept as typed, so a field given as "2:120" is also called that in the note about
    // its length. A field named twice is listed twice.
    named.emplace_back(pos[i].substr(0, eq), id);
  }
  const int status = KIVJPEGUpdateIPTC(&prefs, image.rec, &iptc);
  // Exit status 1 does not mean an untouched file here: the IIM part has already been changed.
  if (status == kKIVBadJPEGData) {
    std::fprintf(stderr, "sktool: %s: the IIM was written, but the XMP packet does not parse and was left as it was\n",
                 pos[0].c_str());
    return 1;
  }
  if (status != kKIVOK) return sktool::Fail("writing '" + pos[0] + "' failed: " + StatusWords(status));
  const IPTCCodingPrefs coding = IPTCCodingFromKIVPrefs(prefs);
  // The check looks at the whole record, but a note is printed just for fields named on the
  // command line. Long values the file already had are passed over in silence.
  for (IPTCFieldID id : IPTCFieldsTooLongForIIM(&coding, &iptc))
    for (const auto& [name, namedID] : named)
      if (namedID == id)
        std::printf("note: %s is longer than the %u bytes IIM allows: the IIM copy is cut, XMP keeps it whole\n",
                    name.c_str(), IIMMaxDataLength(id));
  std::printf("written: %s\n", pos[0].c_str());
  return 0;
}

