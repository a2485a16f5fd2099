// JPEG commands: the module's header scan, the segment list of a file, and thumbnails
// made through the loader the image cache uses, so that they can be compared with
// exiv2, exiftool and other thumbnailers on the same files.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/PathUtils.h"
#include "Foundation/XMLDocument.h"
#include "KIV/Formats/KIVJPEG.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVScaling.h"
#include "KIV/KIVStatusText.h"
#include "Sktool.h"

namespace {

// The record of a JPEG file through the library's own road; null with a message.
KIVImageInfoRec* DescribeFile(const std::string& path, int* status) {
  // The type has to be known before the record can be made, and the record before its information
  // can be read. status holds the result of the last step tried. A record that is returned belongs
  // to the caller, who must pass it to KIVCloseImage; one whose information cannot be read is
  // closed here.
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = kKIVUnknownType;
  *status = KIVGetType(&prefs, path.c_str(), &type, false, true);
  if (*status != kKIVOK) return nullptr;
  KIVImageInfoRec* rec = nullptr;
  *status = KIVGetDescription(&prefs, path.c_str(), type, &rec);
  if (*status != kKIVOK) return nullptr;
  *status = KIVGetImageInfo(&prefs, rec, 1);
  if (*status != kKIVOK) {
    KIVCloseImage(&rec);
    return nullptr;
  }
  return rec;
}

const char* MarkerName(uint8_t code) {
  // Shared by all calls, so an APP or SOF name is valid only until the next call that builds one.
  // The callers print it at once.
  static char name[8];
  if (code >= 0xE0 && code <= 0xEF) {
    std::snprintf(name, sizeof(name), "APP%d", code - 0xE0);
    return name;
  }
  // 0xC4, 0xC8 and 0xCC lie inside the range but do not start a frame, so they must not be
  // numbered as SOF. 0xC2 gives "SOF2", while 0xC4 and 0xCC get their own names below and 0xC8
  // ends as "?".
  if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) {
    std::snprintf(name, sizeof(name), "SOF%d", code - 0xC0);
    return name;
  }
  switch (code) {
    case 0xC4: return "DHT";
    case 0xCC: return "DAC";
    case 0xD8: return "SOI";
    case 0xD9: return "EOI";
    case 0xDA: return "SOS";
    case 0xDB: return "DQT";
    case 0xDD: return "DRI";
    case 0xFE: return "COM";
    default: return "?";
  }
}

}  // namespace

SKTOOL_COMMAND(CmdJPEGInfo, "jpeg-info",
               "jpeg-info FILE  -- the JPEG module's header scan: size, block places, thumbnail and preview") {
  const sktool::Args positional = sktool::Positional(args);
  if (positional.size() != 1) return sktool::Fail("usage: jpeg-info FILE");
  if (int status = KIVInit()) return sktool::Fail("image library start failed: " + KIVStatusText(status));
  int status = 0;
  KIVImageInfoRec* rec = DescribeFile(positional[0], &status);
  if (!rec) return sktool::Fail("cannot read " + positional[0] + ": " + KIVStatusText(status));
  // Obtained through the record, so everything needed from it is printed before the record is
  // closed.
  KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  std::printf("type: %s\n", KIVFourCCToString(rec->typeCode).c_str());
  std::printf("width: %d\nheight: %d\n", rec->imageWidth, rec->imageHeight);
  std::printf("components: %u\n", L->componentCount);
  std::printf("soi: %u\nimage-data: %u\n", L->soiOffset, L->imageDataOffset);
  std::printf("untouched-camera-file: %d\n", L->isUntouchedCameraFile ? 1 : 0);
  std::printf("stray-bytes: %u\n", L->strayByteCount);
  std::printf("exif: %u %u\n", L->exifSegmentOffset, L->exifSegmentSize);
  std::printf("exif-pixel-size: %dx%d\n", L->mainWidth, L->mainHeight);
  std::printf("photoshop: %u %u count %u\n", L->photoshopSegmentOffset, L->photoshopSegmentSize,
              L->photoshopSegmentCount);
  std::printf("iptc: %u %u\n", L->iptcDataOffset, L->iptcDataLength);
  std::printf("xmp: %u %u packet %u %u\n", L->xmpSegmentOffset, L->xmpSegmentSize, L->xmpPacketOffset,
              L->xmpPacketLength);
  std::printf("icc: chunks %u size %u bytes %u insert %u\n", L->iccSegmentCount, L->iccProfileSize,
              L->iccSegmentBytes, L->iccInsertionOffset);
  std::printf("thumbnail: %u %u %dx%d\n", L->thumbJPEGOffset, L->thumbJPEGLength, L->thumbWidth, L->thumbHeight);
  std::printf("preview: %u %u %dx%d\n", L->previewOffset, L->previewLength, L->previewJPEGWidth,
              L->previewJPEGHeight);
  KIVCloseImage(&rec);
  return 0;
}

SKTOOL_COMMAND(CmdJPEGBlocks, "blocks",
               "blocks FILE  -- the marker segments of a JPEG file up to its scan: offset, marker, length") {
  const sktool::Args positional = sktool::Positional(args);
  if (positional.size() != 1) return sktool::Fail("usage: blocks FILE");
  std::string bytes;
  if (!ReadFileToString(positional[0], bytes)) return sktool::Fail("cannot read " + positional[0]);
  const auto* d = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  // The length is tested first, so the two bytes exist when they are read.
  if (n < 2 || d[0] != 0xFF || d[1] != 0xD8) return sktool::Fail(positional[0] + " is not a JPEG file");
  std::printf("%8u 0xffd8 SOI\n", 0u);
  size_t pos = 2;
  while (pos + 2 <= n) {
    if (d[pos] != 0xFF) return sktool::Fail("no marker at offset " + std::to_string(pos));
    // A marker may be preceded by extra 0xFF fill bytes. Moving on by one byte lets the last of
    // them pair with the code: for FF FF E1 the first FF is skipped and FF E1 is read as APP1.
    if (d[pos + 1] == 0xFF) {
      ++pos;
      continue;
    }
    const uint8_t code = d[pos + 1];
    // The end marker has no length field, so it must be recognised before the length is read. A
    // file may well end right after it.
    if (code == 0xD9) {
      std::printf("%8zu 0xff%02x %s\n", pos, code, MarkerName(code));
      return 0;
    }
    if (pos + 4 > n) return sktool::Fail("segment header past the end at offset " + std::to_string(pos));
    // The length is stored high byte first and counts its own two bytes but not the marker's. 00
    // 10 gives 16, so the next marker is expected 18 bytes after this one.
    const size_t length = (size_t(d[pos + 2]) << 8) | d[pos + 3];
    // The listing stops here because compressed picture data follows the scan header, which cannot
    // be walked by segment lengths.
    if (code == 0xDA) {
      std::printf("%8zu 0xff%02x %s\n", pos, code, MarkerName(code));
      return 0;
    }
    std::printf("%8zu 0xff%02x %s %zu\n", pos, code, MarkerName(code), length);
    // A length of 0 or 1 cannot even cover its own field. The segment's line is printed before
    // this check, so the listing shows where it stopped.
    if (length < 2) return sktool::Fail("segment length below 2 at offset " + std::to_string(pos));
    pos += length + 2;
  }
  // Reached when fewer than two bytes are left and neither a scan nor an end marker was met, for
  // instance when a segment's length points past the end of the file.
  return sktool::Fail("the file ends before its scan");
}

namespace {

// One thumbnail: the line to print, or the message of its failure.
struct ThumbResult {
  bool ok = false;
  std::string line;
};

// May run on several threads at once, so it prints nothing itself: success and failure both come
// back as a finished line, and the caller writes them in order.
ThumbResult MakeThumb(const std::string& path, long size, bool embedded, const std::string& outDir) {
  ThumbResult result;
  int status = 0;
  KIVImageInfoRec* rec = DescribeFile(path, &status);
  std::unique_ptr<KIVMacBitmap> bitmap;
  if (rec) {
    KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
    bitmap.reset(embedded ? KIVMacLoadThumbnail(&prefs, rec, int32_t(size), 0, &status)
                          : KIVMacLoadHighQualityThumbnail(&prefs, rec, int32_t(size), 0, &status));
    KIVCloseImage(&rec);
  }
  // A file that could not be described leaves its error in status and bitmap null. A loader that
  // gives no bitmap while status is still OK gets the plain sentence instead of a status text.
  if (status != kKIVOK || !bitmap) {
    result.line = "sktool: " + path + ": " +
                  (status ? KIVStatusText(status) : std::string("no picture could be made from the file")) + "\n";
    return result;
  }
  // An embedded thumbnail comes at its own size; the cache scales it, so do we.
  if (std::max(bitmap->width, bitmap->height) != size) {
    int32_t w = bitmap->width, h = bitmap->height;
    KIVFitSize(w, h, int32_t(size));
    // An exception that left a worker thread would end the whole program; caught here, it costs
    // only this file.
    try {
      // The new bitmap is made before reset frees the old one, so the source is still there while
      // it is being read. The lower limit of 1 keeps the short side of a very long, narrow picture
      // from becoming 0.
      bitmap.reset(KIVMacNewScaledBitmap(bitmap.get(), std::max(w, 1), std::max(h, 1), 32, true));
    } catch (const std::exception& e) {
      result.line =
          "sktool: " + path + ": cannot scale the thumbnail to " + std::to_string(size) + ": " + e.what() + "\n";
      return result;
    }
  }
  std::string name = PathUtils::GetLastPathComponent(path);
  // Only the last extension is removed: "a.b.nef" becomes "a.b.jpg", and a name without a dot just
  // gains ".jpg".
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  const std::string out = PathUtils::AppendPathComponent(outDir, name + ".jpg");
  status = bitmap->SaveJPEG(out.c_str(), 85, 0, false, true, true);
  if (status != kKIVOK) {
    result.line = "sktool: cannot write " + out + ": " + KIVStatusText(status) + "\n";
    return result;
  }
  result.ok = true;
  result.line = out + " " + std::to_string(bitmap->width) + "x" + std::to_string(bitmap->height) + "\n";
  return result;
}

}  // namespace

SKTOOL_COMMAND(CmdThumb, "thumb",
               "thumb FILE... --size N --out DIR [--embedded] [--jobs N]  -- one JPEG thumbnail per file, longer "
               "side N, through the image cache's loader (the embedded thumbnail with --embedded), N files at once "
               "(1)") {
  std::string sizeText, outDir, jobsText = "1";
  if (!sktool::Option(args, "--size", sizeText) || !sktool::Option(args, "--out", outDir))
    return sktool::Fail("usage: thumb FILE... --size N --out DIR [--embedded] [--jobs N]");
  char* end = nullptr;
  const long size = std::strtol(sizeText.c_str(), &end, 10);
  // Text after the number, as in "12x", leaves end short of the terminator. An empty text gives 0
  // and is caught by the lower limit, and a number too large for long gives its maximum and is
  // caught by the upper one.
  if (!end || *end || size < 1 || size > kKIVMaxBitmapSide) return sktool::Fail("--size must be 1 to 32767");
  // The result is not checked because the option may be left out; jobsText then keeps its "1".
  sktool::Option(args, "--jobs", jobsText);
  const long jobs = std::strtol(jobsText.c_str(), &end, 10);
  if (!end || *end || jobs < 1 || jobs > 64) return sktool::Fail("--jobs must be 1 to 64");
  const bool embedded = sktool::Flag(args, "--embedded");
  const sktool::Args files = sktool::Positional(args, {"--size", "--out", "--jobs"});
  if (files.empty()) return sktool::Fail("no files given");
  if (int status = KIVInit()) return sktool::Fail("image library start failed: " + KIVStatusText(status));
  // Each file's lines come out in the order given, as each is done.
  std::vector<ThumbResult> results(files.size());
  std::vector<char> done(files.size(), 0);
  std::mutex lock;
  std::condition_variable finished;
  std::atomic<size_t> next{0};
  auto work = [&] {
    // next++ is atomic, so no two workers get the same file. A worker ends when its number is past
    // the last one.
    for (size_t i = next++; i < files.size(); i = next++) {
      // The picture is made without holding the lock, which is taken only to store the result;
      // otherwise the workers would run one after another.
      ThumbResult r = MakeThumb(files[i], size, embedded, outDir);
      std::lock_guard<std::mutex> hold(lock);
      results[i] = std::move(r);
      done[i] = 1;
      finished.notify_all();
    }
  };
  std::vector<std::thread> workers;
  // With one job the list of workers stays empty and the main thread does the work below. There
  // are no more threads than files.
  if (jobs > 1)
    for (long j = 0; j < std::min<long>(jobs, long(files.size())); ++j) workers.emplace_back(work);
  int failures = 0;
  size_t printed = 0;
  // Prints the unbroken run of finished files and stops at the first gap. If files 0 and 2 are
  // done but 1 is not, only 0 is printed, and 2 waits until 1 has come out. Only the main thread
  // calls this, so printed and failures need no protection of their own.
  auto print = [&] {
    std::unique_lock<std::mutex> hold(lock);
    for (; printed < files.size() && done[printed]; ++printed) {
      const ThumbResult& r = results[printed];
      std::fputs(r.line.c_str(), r.ok ? stdout : stderr);
      failures += !r.ok;
    }
  };
  if (workers.empty()) {
    for (size_t i = 0; i < files.size(); ++i) {
      results[i] = MakeThumb(files[i], size, embedded, outDir);
      done[i] = 1;
      print();
    }
  } else {
    for (;;) {
      // Must come before the lock is taken below: print takes the same mutex, which a thread
      // cannot lock twice.
      print();
      std::unique_lock<std::mutex> hold(lock);
      // Tested before the wait, whose condition reads done[printed] and would go past the end once
      // everything is printed.
      if (printed == files.size()) break;
      // The condition is checked under the lock before sleeping, so a file finished between print
      // and this line is noticed and not waited for.
      finished.wait(hold, [&] { return done[printed] != 0; });
    }
    // The threads use this function's locals and must have ended before it returns; destroying a
    // std::thread that was not joined would also end the program.
    for (std::thread& t : workers) t.join();
  }
  // One failed file is enough for status 1, though the thumbnails that worked have been written.
  return failures ? 1 : 0;
}
