// sktool info: the image information a contact sheet reads for each file, through
// the same library calls the image cache's workers make, so that the read path can
// be timed against exiv2 and exiftool over many files in one process.
#include <cstdio>
#include <string>
#include <vector>

#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVEmbeddedImage.h"
#include "KIV/Formats/KIVProxy.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Sktool.h"

namespace {

// "offset:length", or "-" when the file has no such block.
std::string Place(uint32_t offset, uint32_t length) {
  // Both values must be zero to give "-". A block of 120 bytes at offset 0 still prints as
  // "0:120".
  if (!offset && !length) return "-";
  return std::to_string(offset) + ":" + std::to_string(length);
}

// Quotes and backslashes get a backslash in front, so a reader can find the closing quote. Line
// breaks and tabs become spaces, which keeps each file's record on one line.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  }
  return out + "\"";
}

// One line for a read record.
void PrintRecord(const std::string& path, KIVImageInfoRec& rec) {
  // The card of a file whose header names a type but whose structure is broken says so.
  std::string kind;
  // The damaged type is asked for only when the file was read as a proxy card. An empty answer
  // leaves kind empty, and the output then has no kind field at all.
  if (rec.typeCode == kKIVProxyType) {
    const std::string damaged = KIVProxyDamagedType(path);
    if (!damaged.empty()) kind = " kind=" + Quoted(damaged);
  }
  // This may be null. The block places then keep the "-" they are given below, and the rest of the
  // line prints as usual.
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(&rec);
  std::string capture = "-";
  // A date the file gives without a time shows without one.
  if (rec.captureDate.year != 0) capture = rec.captureDate.ToISOString(rec.captureDate.dateOnly);
  std::string camera = rec.cameraMake.str();
  // The space goes in only when both parts exist, so a model without a make does not start with a
  // blank.
  if (!rec.cameraModel.str().empty()) camera += (camera.empty() ? "" : " ") + rec.cameraModel.str();
  std::string exif = "-", iptc = "-", xmp = "-", thumb = "-", preview = "-";
  if (L) {
    // Offset and length are chosen by the same test, so they come from one pair: the segment when
    // its offset is set, otherwise the block.
    exif = Place(L->exifSegmentOffset ? L->exifSegmentOffset : L->exifBlockOffset,
                 L->exifSegmentOffset ? L->exifSegmentSize : L->exifBlockLength);
    // For IPTC and XMP the length decides: the data or packet pair is used when it is not empty,
    // otherwise the plain offset and length.
    iptc = L->iptcDataLength ? Place(L->iptcDataOffset, L->iptcDataLength) : Place(L->iptcOffset, L->iptcLength);
    xmp = L->xmpPacketLength ? Place(L->xmpPacketOffset, L->xmpPacketLength) : Place(L->xmpOffset, L->xmpLength);
    // A JPEG thumbnail wins over a strip one. With offset 512, length 4096 and a size of 160 by
    // 120 the field reads "512:4096:160x120".
    if (L->thumbJPEGLength || L->thumbStripLength)
      thumb = (L->thumbJPEGLength ? Place(L->thumbJPEGOffset, L->thumbJPEGLength)
                                  : Place(L->thumbStripOffset, L->thumbStripLength)) +
              ":" + std::to_string(L->thumbWidth) + "x" + std::to_string(L->thumbHeight);
    if (L->previewLength)
      preview = Place(L->previewOffset, L->previewLength) + ":" + std::to_string(L->previewJPEGWidth) + "x" +
                std::to_string(L->previewJPEGHeight);
  }
  // A size the file does not give is none, never "0x0".
  const std::string size = rec.imageWidth > 0 && rec.imageHeight > 0
                               ? std::to_string(rec.imageWidth) + "x" + std::to_string(rec.imageHeight)
                               : "-";
  std::printf("%s type=%s%s size=%s rotation=%d mirror=%d capture=%s camera=%s exif=%s iptc=%s xmp=%s rating=%d color=%d "
              "thumb=%s preview=%s\n",
              path.c_str(), KIVFourCCToString(rec.typeCode).c_str(), kind.c_str(), size.c_str(), rec.rotation, int(rec.mirrored),
              capture.c_str(), Quoted(camera).c_str(), exif.c_str(), iptc.c_str(), xmp.c_str(), rec.rating,
              rec.colorClass, thumb.c_str(), preview.c_str());
}

}  // namespace

// A file that fails gets an error line in its place and the loop goes on, so the output keeps the
// order of the arguments. One failure is enough to make the exit code 1.
SKTOOL_COMMAND(CmdInfo, "info",
               "info FILE...  -- the image information a contact sheet reads, one line per file in the order given "
               "(type, for a damaged file shown as a card its kind, size, orientation, capture time, camera, EXIF/IPTC/XMP places, rating, colour class, "
               "thumbnail and preview places)") {
  const sktool::Args files = sktool::Positional(args);
  if (files.empty()) return sktool::Fail("usage: info FILE...");
  // Any status other than zero is a failure. This status belongs to the if alone; the loop
  // declares its own for each file.
  if (int status = KIVInit()) return sktool::Fail("image library start failed: " + KIVStatusText(status));
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  int failures = 0;
  for (const std::string& path : files) {
    // The worker's road: type from the header, shallow record, then the full read.
    uint32_t type = kKIVUnknownType;
    KIVImageInfoRec* rec = nullptr;
    // Each later call runs only if the one before succeeded, so status keeps the first failure and
    // the full read does not get a record that was not made.
    int status = KIVGetType(&prefs, path.c_str(), &type, true, true);
    if (status == kKIVOK) status = KIVGetDescription(&prefs, path.c_str(), type, &rec);
    if (status == kKIVOK) status = KIVGetImageInfo(&prefs, rec, 1);
    if (status == kKIVOK) PrintRecord(path, *rec);
    else {
      // A refusal names the type and what is broken where the header shows them.
      const std::string damaged = KIVProxyDamagedType(path);
      std::printf("%s error: %s\n", path.c_str(), (damaged.empty() ? KIVStatusText(status) : damaged).c_str());
    }
    if (status != kKIVOK) ++failures;
    // The test is on rec and not on status, because the description may have made a record before
    // the full read failed. rec starts as null for each file, so no record is closed twice.
    if (rec) KIVCloseImage(&rec);
  }
  std::fflush(stdout);
  KIVTerminate();
  return failures ? 1 : 0;
}

// Once the library has started, errors are collected in failure rather than returned at once. That
// way each path passes the record's closing and KIVTerminate before the message is given.
SKTOOL_COMMAND(CmdEmbedded, "embedded",
               "embedded FILE thumb|preview OUT  -- writes the bytes of the file's embedded thumbnail or preview, "
               "as every loader reads them (one run, runs joined or base64 decoded), to OUT") {
  const sktool::Args a = sktool::Positional(args);
  if (a.size() != 3 || (a[1] != "thumb" && a[1] != "preview"))
    return sktool::Fail("usage: embedded FILE thumb|preview OUT");
  if (int status = KIVInit()) return sktool::Fail("image library start failed: " + KIVStatusText(status));
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = kKIVUnknownType;
  KIVImageInfoRec* rec = nullptr;
  // The same three steps as in info: the offsets looked up below are there only after the full
  // read.
  int status = KIVGetType(&prefs, a[0].c_str(), &type, true, true);
  if (status == kKIVOK) status = KIVGetDescription(&prefs, a[0].c_str(), type, &rec);
  if (status == kKIVOK) status = KIVGetImageInfo(&prefs, rec, 1);
  std::vector<uint8_t> bytes;
  std::string failure;
  if (status != kKIVOK) {
    failure = a[0] + ": " + KIVStatusText(status);
  } else if (KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec)) {
    const bool thumb = a[1] == "thumb";
    // Only the JPEG thumbnail counts here. A thumbnail that info lists from its strip fields, with
    // no JPEG one beside it, ends as "has no embedded thumbnail".
    const uint32_t offset = thumb ? L->thumbJPEGOffset : L->previewOffset;
    const uint32_t length = thumb ? L->thumbJPEGLength : L->previewLength;
    // Either value being zero means there is nothing to extract. Otherwise the read runs inside
    // the next condition, where a status other than zero is the failure.
    if (!offset || !length) failure = a[0] + " has no embedded " + (thumb ? "thumbnail" : "preview");
    else if ((status = KIVReadEmbeddedImage(a[0], offset, length, thumb ? L->thumbRuns : L->previewRuns, &bytes)))
      failure = a[0] + ": the embedded image could not be read: " + KIVStatusText(status);
  }
  // The run lists belong to the record, so it is closed after the read. The bytes are in a vector
  // of their own and outlive it.
  if (rec) KIVCloseImage(&rec);
  if (failure.empty()) {
    // OUT is opened only after a good read, so a failed extraction leaves an existing file of that
    // name as it was.
    VTFILE* out = vtfopen(a[2].c_str(), "wb", false, false);
    // Opening, writing and flushing must all succeed, in that order; the first that fails skips
    // the rest.
    const bool ok = out && vtfwrite(out, bytes.data(), uint32_t(bytes.size())) && vtfflush(out);
    vtfclose(out);
    if (!ok) failure = "cannot write " + a[2];
  }
  KIVTerminate();
  if (!failure.empty()) return sktool::Fail(failure);
  std::printf("%s %zu\n", a[2].c_str(), bytes.size());
  return 0;
}
