// Image size, crop, resolution, type, file and folder, frame number and the states
// the user or the file system keeps.
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "Foundation/ColorClasses.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/StringUtils.h"
#include "KIV/KIV.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVGPS.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVThumbnails.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "Variables/VariableGroups.h"

namespace {

// File-system names: already UTF-8.
bool IsFileSystemCode(const std::string& code) {
  // Decides which codes ExpandImageFileCode sends to FolderValue and FileNameValue. A new code
  // needs an entry here and a branch in one of those two; with the entry alone it is accepted but
  // gets no value.
  static const std::unordered_set<std::string_view> codes = {
      "filename", "file",   "filenamebase", "fbas",      "newfilename", "newf", "newfilenamebase",
      "nwfb",     "path",   "folder",       "fldr",      "foldernum",   "fldn", "folderpath",
      "fpth",     "parentfolderpath",       "pfpt",
  };
  return codes.count(code) != 0;
}

// The gate in front of ImageValue. Some branches there test just the start of a code, such as
// "res" or "frame", and rely on this list to keep out other codes with the same beginning.
bool IsImageFileCode(const std::string& code) {
  static const std::unordered_set<std::string_view> codes = {
      "width", "w", "x", "height", "h", "y", "cropwidth", "xc", "cropheight", "yc", "hascrop", "hasc",
      "aspect", "aspt", "aspectcrop", "aspc", "pixels", "pxls", "bytes", "byte", "rotation", "rot",
      "resolution", "res", "resolutioncms", "rscm", "resolutioninches", "rsin", "printsize", "psiz",
      "printsizecms", "pscm", "printsizeinches", "psin", "type", "mediatype", "mtyp", "prefix", "prfx",
      "filesize", "size", "frame", "fnum", "frame4", "fnm4", "tag", "rating", "stars", "star", "rate",
      "colorclass", "color", "class", "colr", "colorclasscolor", "clrc", "colorclassval", "colorval",
      "clrv", "rawplusjpeg", "r+j", "lock", "sound", "snd", "gps", "corrupt", "crpt", "badappd",
  };
  return codes.count(code) != 0;
}

KIVPrefs* PrefsOf(const VariableCodeRequest& r) { return r.prefs ? r.prefs : &KIVPrefs::GetGlobalKIVPrefs(); }

// Rotation counts quarter turns, so 1 and 3 put the picture on its side and exchange width and
// height.
bool Turned(const KIVImageInfoRec& info) { return info.rotation == 1 || info.rotation == 3; }

// Unit 2 is pixels per centimetre. Adding 0.5 before the cut rounds to nearest: 118 * 2.54 + 0.5 =
// 300.22, which gives 300. A value in another unit comes back unchanged.
int InchResolution(int res, int unit) {
  return unit == 2 ? static_cast<int>(std::trunc(res * 2.54 + 0.5)) : res;
}

// The trailing slash comes off before the last component is taken, so the folder path may be given
// with or without one.
std::string FolderName(const std::string& folderPath) {
  return PathUtils::GetLastPathComponent(PathUtils::RemoveTrailingSlash(folderPath));
}

// The path of the folder above the one that holds `path`.
std::string ParentFolderPath(const std::string& path) { return PathUtils::GetGrandparentPath(path); }

// Falls back to the present file name when no new name has been set, so the new-name codes still
// give a usable name.
std::string NewFileName(const KIVImageInfoRec& info) {
  return info.newFileName.empty() ? info.GetFileName() : info.newFileName;
}

// The folder codes, which also answer without a photo (from the sequence's folder).
bool FolderValue(const std::string& code, const VariableCodeRequest& r, std::string& value) {
  // Without a photo the sequence is dereferenced, so the request must carry at least one of the
  // two.
  const std::string folder = r.info ? r.info->GetFolderPath() : r.sequence->folderPath;
  if (code == "folderpath" || code == "fpth") {
    value = folder;
  } else if (code == "folder" || code == "fldr") {
    value = FolderName(folder);
  } else if (code == "parentfolderpath" || code == "pfpt") {
    // ParentFolderPath goes up two levels from a file. Without a photo there is only the folder,
    // so "foo" takes the place of a file name: "/a/b" becomes "/a/b/foo", whose result is "/a".
    value = r.info ? ParentFolderPath(r.info->GetFullPath())
                   : ParentFolderPath(PathUtils::AppendPathComponent(r.sequence->folderPath, "foo"));
  } else if (code == "foldernum" || code == "fldn") {
    value = FolderName(folder);
    // An eight-character folder name that starts with three digits is cut to those digits:
    // "100ABCDE" gives "100". Other names stay whole.
    if (value.size() == 8 && value[0] >= '0' && value[0] <= '9' && value[1] >= '0' && value[1] <= '9' &&
        value[2] >= '0' && value[2] <= '9')
      value.resize(3);
    return true;
  } else {
    return false;
  }
  ReplaceColonsWithSlashes(value);
  return true;
}

// Returns false for a code it does not know. It needs a photo, so ExpandImageFileCode calls it
// only when there is one.
bool FileNameValue(const std::string& code, const KIVImageInfoRec& info, std::string& value) {
  if (code == "filename" || code == "file") {
    value = info.GetFileName();
  } else if (code == "filenamebase" || code == "fbas") {
    value = PathUtils::RemoveExtension(info.GetFileName());
  } else if (code == "newfilename" || code == "newf") {
    value = NewFileName(info);
  } else if (code == "nwfb") {
    value = PathUtils::RemoveExtension(NewFileName(info));
  } else if (code == "newfilenamebase") {
    value = NewFileName(info);
    // Cuts a suffix of three or four characters after a dot, and only if something stands before
    // the dot: "DSC1.NEF" gives "DSC1" and "a.jpeg" gives "a", but ".jpg" stays whole. "nwfb"
    // leaves the decision to RemoveExtension instead.
    const size_t n = value.size();
    if (n >= 5 && value[n - 4] == '.') value.resize(n - 4);
    else if (n >= 6 && value[n - 5] == '.') value.resize(n - 5);
  } else if (code == "path") {
    value = info.GetFullPath();
  } else {
    return false;
  }
  ReplaceColonsWithSlashes(value);
  return true;
}

// Estimates the size of the decoded picture, not of the file. Raw photos count 2 bytes a pixel, or
// 6 with three samples; movies use the data fork size; the rest multiply pixels, samples and bytes
// per sample. At 8 bits and three samples, 1000 x 1000 pixels give 3,000,000 bytes. Without a
// local record the value is left alone.
void UncompressedSize(KIVImageInfoRec& info, bool sortable, std::string& value) {
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(&info);
  if (!local) return;
  // Both sides are made unsigned before they are multiplied, because overflow of a signed product
  // would be undefined.
  const uint32_t n = static_cast<uint32_t>(info.imageWidth) * static_cast<uint32_t>(info.imageHeight);
  bool raw = false, movie = false;
  uint32_t bytes = 0;
  if (KIVIsRawType(info.typeCode, &raw) == kKIVOK && raw)
    bytes = local->rawThreeSamples ? 6 * n : 2 * n;
  else if (KIVIsMovieType(info.typeCode, &movie) == kKIVOK && movie)
    bytes = static_cast<uint32_t>(info.dataForkSize);
  else  // a JPEG keeps its sample count as the frame's component count
    bytes = n * (local->samplesPerPixel ? local->samplesPerPixel : local->componentCount) *
            (local->bitsPerSample / 8u);
  FormatCount(value, bytes, sortable);
}

void ResolutionValue(const std::string& code, const KIVImageInfoRec& info, bool sortable, std::string& value) {
  const int res = info.resolution, unit = info.resolutionUnit;
  if (code == "res" || code == "resolution") {
    // The text names the unit the file uses. As a sort key, "res" is converted to pixels per inch
    // so that photos in both units compare on one scale, while "resolution" keeps the stored
    // number.
    if (!sortable) value = StringPrintf("%d pixels/%s", res, unit == 1 ? "inch" : "cm");
    else value = StringPrintf("%05d", code == "res" ? InchResolution(res, unit) : res);
  } else if (code == "resolutioncms" || code == "rscm") {
    // The reverse of InchResolution: 300 per inch gives 300 * 0.3937 + 0.5 = 118.61, cut to 118
    // per centimetre.
    const int r = unit == 1 ? static_cast<int>(std::trunc(res * 0.39370078740157477 + 0.5)) : res;
    value = StringPrintf(sortable ? "%05d" : "%d pixels/cm", r);
  } else {
    value = StringPrintf(sortable ? "%05d" : "%d pixels/inch", InchResolution(res, unit));
  }
}

// A frame the file does not give (a damaged or stub file) has no size: its codes
// give the empty text, never 0.
bool SizeKnown(const KIVImageInfoRec& info) { return info.imageWidth > 0 && info.imageHeight > 0; }

void PrintSizeValue(const std::string& code, const KIVImageInfoRec& info, bool sortable, std::string& value) {
  const int res = info.resolution, unit = info.resolutionUnit;
  // A zero resolution would be a divisor below, so such a photo gets no print size.
  if (res == 0 || !SizeKnown(info)) return;
  // Width and height are exchanged for a quarter turn, so the size describes the picture as it is
  // shown.
  const double w = Turned(info) ? info.imageHeight : info.imageWidth;
  const double h = Turned(info) ? info.imageWidth : info.imageHeight;
  if (code == "printsize" || code == "psiz") {
    if (sortable) {
      const double p = InchResolution(res, unit);
      // The sort key is the printed area in thousandths of a square inch. At 300 per inch, 3000 x
      // 2000 pixels give 10 x 6.667 inches and the key "000066666".
      value = StringPrintf("%09d", static_cast<int>(std::trunc((w / p) * h / p * 1000)));
    } else {
      // Dividing by the stored resolution gives the size in the file's own unit, so no conversion
      // is needed: the same photo reads "10.0 x 6.7 inches".
      value = StringPrintf("%0.1lf x %0.1lf %s", w / res, h / res, unit == 1 ? "inches" : "cm");
    }
  } else if (code == "printsizecms" || code == "pscm") {
    double c = res;
    // Brings pixels per inch to pixels per centimetre without rounding, which keeps the printed
    // size exact: 3000 / 118.11 gives 25.4 cm.
    if (unit == 1) c *= 0.3937007784843445;
    value = sortable ? StringPrintf("%05d", static_cast<int>(std::trunc(c + 0.5)))
                     : StringPrintf("%0.1lf x %0.1lf cm", w / c, h / c);
  } else {
    const int p = InchResolution(res, unit);
    value = sortable || p == 0 ? StringPrintf("%05d", p)
                               : StringPrintf("%0.1lf x %0.1lf inches", w / p, h / p);
  }
}

void FrameValue(const std::string& code, const KIVImageInfoRec& info, bool sortable, std::string& value) {
  const int32_t number = info.imageNumber;
  // -1 marks a photo without a frame number, and its value is left as it was.
  if (number == -1) return;
  const bool fromPrefs = info.imageNumberFromName;
  if (code == "frame" || code == "fnum") {
    if (fromPrefs) value = StringPrintf("%04d", number);
    else FormatVariableNumber(number, value, sortable, 9);
  } else if (fromPrefs || !sortable) {
    // Keeps the last four digits: 12345 gives "2345". The sort key below keeps the whole number
    // when it does not come from the name, so photos past 9999 stay in order.
    value = StringPrintf("%04d", number % 10000);
  } else {
    value = StringPrintf("%09d", number);
  }
}

// Expects an empty value. Branches that have no answer do not write to it, and the type code is
// appended to it character by character.
void ImageValue(const std::string& code, const VariableCodeRequest& r, std::string& value) {
  KIVImageInfoRec& info = *r.info;
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(&info);
  const bool sortable = r.sortable;
  if (code == "width" || code == "w" || code == "x") {
    if (SizeKnown(info)) FormatVariableNumber(Turned(info) ? info.imageHeight : info.imageWidth, value, sortable, 5);
  } else if (code == "height" || code == "h" || code == "y") {
    if (SizeKnown(info)) FormatVariableNumber(Turned(info) ? info.imageWidth : info.imageHeight, value, sortable, 5);
  } else if (code == "cropwidth" || code == "xc" || code == "cropheight" || code == "yc") {
    int32_t w = 0, h = 0;
    KIVGetRenderedSize(PrefsOf(r), &info, false, true, false, &w, &h);
    const int32_t v = code == "cropwidth" || code == "xc" ? w : h;
    value = StringPrintf(sortable ? "%06d" : "%d", v);
  } else if (code == "hascrop" || code == "hasc") {
    bool has = false;
    KIVHasNormalizedCrop(PrefsOf(r), &info, false, &has);
    // A second look with the other flag, made only when the first found no crop. If both calls
    // fail, the flag stays false and the answer is "0".
    if (!has) KIVHasNormalizedCrop(PrefsOf(r), &info, true, &has);
    value = has ? "1" : "0";
  } else if (code == "aspect" || code == "aspt") {
    if (SizeKnown(info)) {
      // Uses the frame as stored, so a quarter turn does not invert the ratio: 6000 x 4000 gives
      // "1.50" either way.
      const float a = static_cast<float>(info.imageWidth) / static_cast<float>(info.imageHeight);
      value = StringPrintf(sortable ? "%4.3f" : "%.2f", a);
    }
  } else if (code == "aspectcrop" || code == "aspc") {
    FormatCropAspectRatio(value, PrefsOf(r), &info, sortable);
  } else if (code == "pixels" || code == "pxls") {
    FormatCount(value, static_cast<uint32_t>(info.imageWidth) * static_cast<uint32_t>(info.imageHeight), sortable);
  } else if (code == "bytes" || code == "byte") {
    UncompressedSize(info, sortable, value);
  } else if (code == "rotation" || code == "rot") {
    FormatRotation(value, info.rotation, sortable);
  } else if (code.compare(0, 3, "res") == 0 || code == "rscm" || code == "rsin") {
    ResolutionValue(code, info, sortable, value);
  } else if (code.compare(0, 9, "printsize") == 0 || code == "psiz" || code == "pscm" || code == "psin") {
    PrintSizeValue(code, info, sortable, value);
  } else if (code == "type") {
    if (sortable) {
      char name[32] = {};
      KIVGetTypeName(info.typeCode, name);
      value = name;
    } else {
      // Spells out the four bytes of the type code from the highest down: 0x4A504547 gives "JPEG".
      for (int shift = 24; shift >= 0; shift -= 8) value += static_cast<char>((info.typeCode >> shift) & 0xFF);
    }
  } else if (code == "mediatype" || code == "mtyp") {
    char kind[8] = {};
    KIVGetTypeKind(info.typeCode, kind);
    // The length is capped at the buffer size, so a kind that fills all eight bytes without a
    // terminator is not read past its end.
    value.assign(kind, strnlen(kind, sizeof kind));
  } else if (code == "prefix" || code == "prfx") {
    FormatFilePrefix(value, &info);
  } else if (code == "filesize" || code == "size") {
    FormatFileSize(value, static_cast<uint32_t>(info.dataForkSize + info.resourceForkSize), sortable);
  } else if (code.compare(0, 5, "frame") == 0 || code == "fnum" || code == "fnm4") {
    FrameValue(code, info, sortable, value);
  } else if (code == "tag") {
    // The comparison flips the flag for sorting: a tagged photo is "1" as text but "0" as a key,
    // which puts tagged photos first. The raw-plus-JPEG code uses the same trick.
    value = info.tag != sortable ? "1" : "0";
  } else if (code == "rating" || code == "stars" || code == "star" || code == "rate") {
    FormatRating(value, info.rating, sortable);
  } else if (code == "colorclass" || code == "color" || code == "class" || code == "colr") {
    FormatColorClassName(value, info.colorClass, sortable);
  } else if (code == "colorclasscolor" || code == "clrc") {
    FormatColorClassColor(value, info.colorClass, sortable);
  } else if (code == "colorclassval" || code == "colorval" || code == "clrv") {
    FormatColorClassValue(value, info.colorClass, sortable);
  } else if (code == "rawplusjpeg" || code == "r+j") {
    if (local) value = local->isRawPlusJPEG != sortable ? "1" : "0";
  } else if (code == "lock") {
    value = DiskUtils::IsLocked(info.GetFullPath()) ? "1" : "0";
  } else if (code == "sound" || code == "snd") {
    value = info.soundCount != 0 ? "1" : "0";
  } else if (code == "gps") {
    value = KIVHasGPSInfo(&info) ? "1" : "0";
  } else if (code == "corrupt" || code == "crpt") {
    // The stray byte count lives in the local record, so without one the code stays empty and does
    // not claim a clean 0.
    if (local) FormatVariableNumber(static_cast<int32_t>(local->strayByteCount), value, sortable, 6);
  } else if (code == "badappd") {
    if (local) value = local->photoshopSegmentCount > 1 ? "1" : "0";
  }
}

}  // namespace

// Works in decimal thousands, unlike FormatFileSize, which uses 1024. Thousands are rounded to
// nearest, so 1499 gives "1K" and 1500 gives "2K", but a count above zero does not fall below
// "1K".
void FormatCount(std::string& value, uint32_t count, bool sortable) {
  if (sortable) value = StringPrintf("%09u", count);
  else if (count == 0) value = "0";
  else if (count <= 999999) value = StringPrintf("%uK", count + 500 < 1000 ? 1u : (count + 500) / 1000);
  else value = StringPrintf("%.1fM", static_cast<float>(count + 50000u) / 1000000.0f);
}

void FormatFileSize(std::string& value, uint32_t size, bool sortable) {
  if (sortable) {
    value = StringPrintf("%010u", size);
  } else if (size == 0) {
    value = "0 bytes";
  } else if (size <= 1048575) {
    // Rounds to the nearest KB: 1536 gives "2K". A file of 500 bytes would round to 0 and is
    // raised to 1K below, so it does not look empty.
    const uint32_t k = (size + 512) / 1024;
    value = StringPrintf("%uK", k == 0 ? 1u : k);
  } else {
    // 64-bit so a size near 4 GiB does not wrap.
    const uint64_t s = uint64_t(size) + 52428;
    // The 52428 added above is a twentieth of a megabyte, which rounds the single decimal. For
    // 5,000,000 bytes the sum is 5,052,428: 4 whole megabytes and a rest of 858,124, whose tenths
    // are 8, so "4.8MB".
    value = StringPrintf("%u.%uMB", static_cast<unsigned>(s / 1048576),
                         static_cast<unsigned>(((s % 1048576) * 10) / 1048576));
  }
}

void FormatRotation(std::string& value, int rotation, bool sortable) {
  static const char* const kTexts[] = {"none", "90 CW", "180", "90 CCW"};
  value.clear();
  // Guards the table index; an unknown rotation gives empty text.
  if (rotation < 0 || rotation > 3) return;
  value = sortable ? StringPrintf("%03d", rotation * 90) : kTexts[rotation];
}

void FormatCropAspectRatio(std::string& value, KIVPrefs* prefs, KIVImageInfoRec* info, bool sortable) {
  value.clear();
  bool can = false;
  if (!info || KIVCanRender(prefs, info, &can) != kKIVOK) return;
  int32_t w = 0, h = 0;
  KIVGetRenderedSize(prefs, info, false, true, !can, &w, &h);
  // A rendered height of 0 would be a divisor, so the ratio stays empty.
  if (h == 0) return;
  value = StringPrintf(sortable ? "%4.3f" : "%.6f", static_cast<float>(w) / static_cast<float>(h));
}

// Leading underscores are dropped and a name of four or more characters is cut to three:
// "_DSC0001" and "DSC_0001" both give "DSC". The cut counts bytes, so a non-ASCII byte among the
// first four gives up with empty text.
void FormatFilePrefix(std::string& value, const KIVImageInfoRec* info) {
  value.clear();
  if (!info) return;
  const std::string name = info->GetFileName();
  for (size_t i = 0; i < 4 && i < name.size(); ++i)
    if (static_cast<unsigned char>(name[i]) >= 0x80) return;
  const size_t start = name.find_first_not_of('_');
  if (start == std::string::npos) return;
  value = name.substr(start);
  if (value.size() >= 4) value.resize(3);
}

// macOS shows a colon in a stored file name as a slash, so this gives names as the user sees them
// in the Finder.
void ReplaceColonsWithSlashes(std::string& text) { StringReplaceChar(text, ':', '/'); }

void FormatRating(std::string& value, int rating, bool sortable) {
  value.clear();
  if (rating < -1 || rating > 5) return;
  // Turned round so that the best photos sort first: five stars give "0", unrated "5" and reject
  // "6".
  if (sortable) value = StringPrintf("%d", 5 - rating);
  else if (rating == 0) value = "unrated";
  else if (rating == -1) value = "reject";
  else value = StringPrintf("%d star%s", rating, rating == 1 ? "" : "s");
}

void FormatColorClassName(std::string& value, int c, bool sortable) {
  value.clear();
  if (c < 0 || c > 8) return;
  // Class 0 means no class. Its key "9" places it after classes 1 to 8, and as text it stays
  // empty.
  if (sortable) value = c == 0 ? "9" : StringPrintf("%d", c);
  else if (c != 0) KIVGetStringTableEntry(c, value);
}

// The last parameter is unnamed because the value is the same digit for text and for sorting.
void FormatColorClassValue(std::string& value, int c, bool) {
  value.clear();
  if (c < 0 || c > 8) return;
  value = c == 0 ? "9" : StringPrintf("%d", c);
}

void FormatColorClassColor(std::string& value, int c, bool sortable) {
  value.clear();
  if (c < 0 || c > 8) return;
  if (sortable) {
    value = c == 0 ? "9" : StringPrintf("%d", c);
    return;
  }
  const uint32_t color = GetColorClassColor(c);
  value = StringPrintf("#%2.2x%2.2x%2.2x", (color >> 24) & 0xFF, (color >> 16) & 0xFF, color & 0xFF);
}

// True means the code belongs to this group, even when no photo is there to give it a value. False
// leaves the value untouched.
bool ExpandImageFileCode(const VariableCodeRequest& r, std::string& value) {
  const std::string& code = r.lowerCode;
  if (IsFileSystemCode(code)) {
    // The folder codes are tried first because they can answer from the sequence alone. This
    // branch returns before the MacRoman conversion below, which would garble names that are
    // already UTF-8.
    if (!FolderValue(code, r, value) && r.info) FileNameValue(code, *r.info, value);
    return true;
  }
  if (!IsImageFileCode(code)) return false;
  if (r.info) ImageValue(code, r, value);
  // The colour-class labels come from the user's settings, already UTF-8.
  const bool userText = !r.sortable && (code == "colorclass" || code == "color" || code == "class" || code == "colr");
  // Converts what ImageValue wrote, including type codes, whose bytes may lie outside ASCII. Plain
  // digits and ASCII words pass through unchanged.
  if (!userText) MacRomanToUTF8(value);
  return true;
}
