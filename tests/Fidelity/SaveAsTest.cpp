// Save As over every camera file, into a JPEG, a TIFF and a Photoshop file: the new
// file shows the photo's own image at its own size (never a file-type card or a
// thumbnail when a larger image is there), exiftool's and exiv2's full dumps of the
// photo and of the new file differ only in what the output type's list lets Save As
// change or drop, the lossless outputs hold the same pixels, the photo itself is
// left alone, and the outcome is true: exit 0 means every photo was saved, and a
// photo that was not is named with the reason in words.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FidelitySupport.h"
#include "tests/support/HarnessSupport.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using skfidelity::Dump;
using skfidelity::Matches;

using skfidelity::Ext;
using skfidelity::IsDamaged;
using skfidelity::IsRaw;
using skfidelity::Lower;
std::vector<std::string> AllFiles() { return skfidelity::CameraFiles(); }

// ---- What Save As may change, per output type ----

// Any new file made from a photo: the file's own facts, what exiftool derives, the
// program's own settings, the places of blocks and embedded images, the thumbnail
// made of the new pixels, and the structure of the newly encoded image.
const std::vector<std::string> kEveryOutput = {
    "System:*", "File:*", "Composite:*",
    "XMP-skarda:*", "Xmp.skarda.*", "IPTC:Prefs",
    "XMP-x:XMPToolkit",
    "*ByteCounts", "*:ThumbnailLength", "*:ThumbnailImage",
    "Exif.*.JPEGInterchangeFormatLength",
    "Exif.Image.XMLPacket", "Exif.Image.IPTCNAA",
    "Exif.Image.ImageResources", "Exif.Image.InterColorProfile",
    "IFD1:*", "Exif.Thumbnail.*",
    "IFD0:Compression", "IFD0:PhotometricInterpretation", "IFD0:BitsPerSample", "IFD0:SamplesPerPixel",
    "IFD0:PlanarConfiguration", "IFD0:RowsPerStrip", "IFD0:SubfileType", "IFD0:YCbCrPositioning",
    "IFD0:YCbCrSubSampling", "IFD0:TileWidth", "IFD0:TileLength", "IFD0:Predictor", "IFD0:ExtraSamples",
    "IFD0:SampleFormat", "IFD0:FillOrder",
    "Exif.Image.NewSubfileType", "Exif.Image.Compression", "Exif.Image.PhotometricInterpretation",
    "Exif.Image.BitsPerSample", "Exif.Image.SamplesPerPixel", "Exif.Image.PlanarConfiguration",
    "Exif.Image.RowsPerStrip", "Exif.Image.YCbCrPositioning", "Exif.Image.YCbCrSubSampling",
    "Exif.Image.TileWidth", "Exif.Image.TileLength", "Exif.Image.Predictor", "Exif.Image.ExtraSamples",
    "Exif.Image.SampleFormat", "Exif.Image.FillOrder",
    "ExifIFD:ComponentsConfiguration", "ExifIFD:CompressedBitsPerPixel", "Exif.Photo.ComponentsConfiguration",
    "Exif.Photo.CompressedBitsPerPixel",
    // (the same a camera misplaced in IFD0)
    "IFD0:ComponentsConfiguration", "IFD0:CompressedBitsPerPixel", "Exif.Image.CompressedBitsPerPixel",
};

// What no output type holds: other containers' own records, the source's embedded
// previews (of its old pixels), a raw file's sensor-data directories and the
// document structure of a layered file. Only their loss is allowed.
const std::vector<std::string> kNoOutputHolds = {
    "PNG*", "QuickTime:*", "Meta:*", "Track*", "UserData:*", "Keys:*", "ItemList:*", "RIFF:*", "GIF:*", "AVI*",
    "*:PreviewImage*", "*:JpgFromRaw*", "*:OtherImage*", "*:ThumbnailTIFF", "Exif.*.PreviewImage*",
    // (when the photo's preview of its raw data was rendered: that preview is not carried)
    "IFD0:PreviewDateTime", "Exif.Image.PreviewDateTime",
    // (exiv2's name of the length of the preview a Minolta maker note states)
    "Exif.Minolta.ThumbnailLength",
    "CanonRaw:*", "SubIFD*", "IFD2:*", "IFD3:*", "Exif.SubImage*", "Exif.Image2.*", "Exif.Image3.*",
    "PanasonicRaw:*", "RAF:*", "SigmaRaw:*",
    // exiv2's names of a Panasonic raw file's own IFD0 (its camera facts reappear under Exif.Image)
    "Exif.PanasonicRaw.*",
    // Fuji's second raw header: the sensor's layout, crop and white-balance levels of its raw data
    "RAF2:*",
    // Sony's SR2 private directories (partly encrypted): black and white levels and the
    // white-balance levels of the raw data; the IFD0 entry that points at them
    "SR2:*", "SR2SubIFD:*", "SR2DataIFD*", "Exif.Image.DNGPrivateData",
    "Photoshop:*",
    // The Adobe segment tells how the photo's own JPEG stream was colour-coded; a new file is coded anew.
    "Adobe:*",
    // The further images of a multi-picture file are not carried into a one-image file.
    "MPF0:*", "MPImage*",
    // The JFIF header is a JPEG's own (the resolution it gave is checked under the new file's names).
    "JFIF:*",
    // exiv2 shows a movie's own headers under these names: they are no XMP packet of the file.
    "Xmp.video.*", "Xmp.audio.*",
    // The TIFF/EP version the photo's own file followed: a new file is no TIFF/EP file.
    "IFD0:TIFF-EPStandardID", "Exif.Image.TIFFEPStandardID",
    // How far a Microsoft program moved the photo's maker note: the new file lays the
    // note out anew, its offsets counted from its new place.
    "IFD0:OffsetSchema",
};

// What tells how the photo's own pixels were coded: the new file's pixels are RGB
// samples coded anew, which these would misdescribe. Only their loss is allowed.
const std::vector<std::string> kOldPixelCoding = {
    // the palette the photo's pixels index
    "IFD0:ColorMap", "Exif.Image.ColorMap",
    // the reference levels of the photo's YCbCr or RGB samples
    "IFD0:ReferenceBlackWhite", "Exif.Image.ReferenceBlackWhite",
    // the matrix its YCbCr samples were made with
    "IFD0:YCbCrCoefficients", "Exif.Image.YCbCrCoefficients",
    // the tables of a TIFF's own JPEG-compressed strips or tiles
    "IFD0:JPEGTables", "Exif.Image.JPEGTables",
    // an old-style JPEG's process and tables
    "IFD0:JPEGProc", "IFD0:JPEGQTables", "IFD0:JPEGDCTables", "IFD0:JPEGACTables",
    "Exif.Image.JPEGProc", "Exif.Image.JPEGQTables", "Exif.Image.JPEGDCTables", "Exif.Image.JPEGACTables",
    // the range of the photo's own samples, not of the new ones
    "IFD0:MinSampleValue", "IFD0:MaxSampleValue",
    // the inks and dot range of the photo's separated (CMYK) samples; the new ones are RGB
    "IFD0:InkSet", "Exif.Image.InkSet", "IFD0:DotRange", "Exif.Image.DotRange",
};

// What tells a raw converter how to render a raw file's sensor data (a DNG's colour
// calibration, a Panasonic raw file's levels and borders): the new file's pixels are
// rendered already. Only their loss is allowed; the camera's facts (model, serial
// number, lens, original file name) are carried.
const std::vector<std::string> kRawRendering = {
    "IFD0:AnalogBalance", "IFD0:AsShotNeutral", "IFD0:BaselineExposure", "IFD0:BaselineNoise", "IFD0:BaselineSharpness",
    "IFD0:CalibrationIlluminant1", "IFD0:CalibrationIlluminant2", "IFD0:CameraCalibration1", "IFD0:CameraCalibration2",
    "IFD0:ColorMatrix1", "IFD0:ColorMatrix2", "IFD0:LinearResponseLimit", "IFD0:ShadowScale", "IFD0:DNGVersion",
    "IFD0:DNGBackwardVersion", "IFD0:RawDataUniqueID",
    "Exif.Image.AnalogBalance", "Exif.Image.AsShotNeutral", "Exif.Image.BaselineExposure", "Exif.Image.BaselineNoise",
    "Exif.Image.BaselineSharpness", "Exif.Image.CalibrationIlluminant1", "Exif.Image.CalibrationIlluminant2",
    "Exif.Image.CameraCalibration1", "Exif.Image.CameraCalibration2", "Exif.Image.ColorMatrix1",
    "Exif.Image.ColorMatrix2", "Exif.Image.LinearResponseLimit", "Exif.Image.ShadowScale", "Exif.Image.DNGVersion",
    "Exif.Image.DNGBackwardVersion", "Exif.Image.RawDataUniqueID",
};
// A Panasonic raw file's IFD0 (it states PanasonicRawVersion) describes its sensor data.
const std::vector<std::string> kPanasonicRawIFD0 = {
    "IFD0:BlackLevel*", "IFD0:CFAPattern", "IFD0:HighISOMultiplier*", "IFD0:LinearityLimit*",
    "IFD0:NoiseReductionParams", "IFD0:PanasonicRawVersion", "IFD0:RawFormat", "IFD0:Sensor*", "IFD0:WB*Level",
};

// A JPEG's APP segments that a TIFF or a Photoshop file has no place for (a new JPEG
// carries them): only their loss is allowed, and only in those outputs.
const std::vector<std::string> kOnlyAJPEGHolds = {
    "Ducky:*",         // Photoshop's save-for-web segment (APP12 "Ducky")
    "AdobeCM:*",       // Adobe's colour-management segment (APP13 "Adobe_CM")
    "FlashPix:*",      // the FlashPix extension's streams (APP2 "FPXR")
    "CIFF:*",          // a Canon camera's heap (APP0 "HEAPJPGM")
    "RMETA:*",         // Ricoh's field-data segment (APP5 "RMETA")
    "Qualcomm:*",      // a Qualcomm camera module's settings (APP7)
    "MediaJukebox:*",  // Media Jukebox's tags (APP9 "Media Jukebox")
    "PictureInfo:*",   // an Agfa or Olympus camera's picture info (APP12)
    "Scalado:*",       // Scalado's segment (APP4 "SCALADO")
    "GoPro:*",         // a GoPro camera's settings (APP6 "GoPro")
    // Kodak's APP3 "Meta" segment: a TIFF structure of its own that only a JPEG reader looks for
    "MetaIFD:*", "KodakEffectsIFD:*", "KodakBordersIFD:*",
};

// A JPEG's APP segments that tell of the photo's own pixels or JPEG stream, which a
// new file of any type does not carry: only their loss is allowed.
const std::vector<std::string> kOldStream = {
    "SPIFF:*",      // the old stream's SPIFF header: its size, colour space and compression
    "NITF:*",       // the old stream's NITF image header: its blocks, coding and bit depth
    "JPEG-HDR:*",   // the ratio image that raises the old pixels to high dynamic range
    "GraphConv:*",  // the quality the old stream was coded at (APP15 "Q ")
};

// A C2PA manifest holds the digest of the photo's own bytes: carried into a new file it
// would vouch for bytes that are not there. Its boxes and the assertions they hold go.
bool HasC2PAManifest(const Dump& d) {
  return std::any_of(d.entries.begin(), d.entries.end(), [](const std::string& e) {
    return e == "-JUMBF:JUMDLabel=c2pa" || e == "-JUMBF:JUMDLabel=cai";
  });
}

// The camera raw settings are dropped on purpose: the new pixels already hold their
// crop and white balance, which a raw converter would otherwise apply a second time.
// Only their loss is allowed, and only that namespace's (not its saved settings').
const std::vector<std::string> kDroppedOnPurpose = {"XMP-crs:*", "Xmp.crs.*"};

// The crops and rotation of the photo's pixels in the per-photo settings trailer at
// the file's end (its form closed by "cbipcbbl"): they describe the old pixels where
// the new image has another size or the photo's turn was put into it. Only their loss
// is allowed, and only then. Tag names, in the group exiftool reads the trailer into.
const std::vector<std::string> kOldPixelGeometry = {"Rotation", "Crop*"};

// The group exiftool (-G1) names the trailer's tags with, read from a trailer made
// here that holds its raw crop; "" when exiftool reads none (the loss is not allowed).
const std::string& TrailerGroup() {
  static const std::string group = [] {
    const std::string path = sktest::MakeTempDir("trailergroup") + "/trailer.jpg";
    const std::string sets = std::string("\x1c\x02\xd1\x00\x04\x00\x00\x01\x00", 9);
    sktest::WriteFile(path, sktest::ReadFile(sktest::FixturePath("jpeg/small.jpg")) + sets +
                                std::string("\0\0\0", 3) + char(sets.size()) + "cbipcbbl");
    const std::string line = sktest::ExiftoolOutput({"-G1", "-s", "-RawCropLeft", path});
    const size_t open = line.find('['), close = line.find(']');
    return open == 0 && close != std::string::npos ? line.substr(1, close - 1) : std::string();
  }();
  return group;
}

// The old-pixel geometry's keys in that group; none when exiftool reads no trailer.
std::vector<std::string> OldPixelGeometryKeys() {
  const std::string& group = TrailerGroup();
  std::vector<std::string> keys;
  if (!group.empty())
    for (const std::string& tag : kOldPixelGeometry) keys.push_back(group + ":" + tag);
  return keys;
}

// The header of a new Photoshop file describes its one flattened layer of 8-bit RGB.
const std::vector<std::string> kPhotoshopHeader = {
    "Photoshop:NumChannels", "Photoshop:BitDepth", "Photoshop:ColorMode", "Photoshop:Compression",
    "Photoshop:LayerCount",
};

struct OutputType {
  const char* name;       // as --type takes it and the open list names it
  const char* extension;  // of the new file, as Save As names it
  bool lossless;
  int box;                // the longer side asked for, 0 for the photo's own size
};
// The JPEG is asked for at a size of its own: its size keys then follow the new size
// (and the lossy encoding costs less time).
const OutputType kTypes[] = {{"jpeg", ".JPG", false, 1024}, {"tiff", ".TIF", true, 0}, {"psd", ".PSD", true, 0}};

// Keys that give an image's size, its turn and its resolution: each may change
// only to the new file's own value (see Allowed).
bool IsSizeKey(const std::string& k) {
  const std::string tag = k.substr(k.find_last_of(":.") + 1);
  return tag == "ImageWidth" || tag == "ImageHeight" || tag == "ExifImageWidth" || tag == "ExifImageHeight" ||
         tag == "PixelXDimension" || tag == "PixelYDimension" || tag == "ImageLength" || tag == "ImageSize";
}
bool IsOrientationKey(const std::string& k) { return k.substr(k.find_last_of(":.") + 1) == "Orientation"; }
bool IsResolutionKey(const std::string& k) {
  const std::string tag = k.substr(k.find_last_of(":.") + 1);
  return tag == "XResolution" || tag == "YResolution" || tag == "ResolutionUnit" || tag == "DisplayedUnitsX" ||
         tag == "DisplayedUnitsY";
}
bool IsDateKey(const std::string& key) {
  if (key.rfind("System:", 0) == 0 || key.rfind("File:", 0) == 0) return false;
  const std::string tag = Lower(key.substr(key.find_last_of(":.") + 1));
  return tag.find("date") != std::string::npos || tag.find("time") != std::string::npos;
}

// A value without exiv2's type and count.
std::string ValueOf(const std::string& key, const std::string& value) {
  if (key.find(':') != std::string::npos) return value;
  const size_t a = value.find(' '), b = a == std::string::npos ? a : value.find(' ', a + 1);
  std::string v = b == std::string::npos ? std::string() : value.substr(b + 1);
  const std::string lang = "lang=\"x-default\" ";
  if (v.rfind(lang, 0) == 0) v = v.substr(lang.size());
  return v;
}

std::string Digits(const std::string& v) {
  std::string d;
  for (char ch : v)
    if (std::isdigit(static_cast<unsigned char>(ch))) d += ch;
  return d;
}

// Whether the photo has an IIM record of its own (beyond the dataset of its character set).
bool HasIIM(const Dump& d) {
  return std::any_of(d.values.begin(), d.values.end(), [](const auto& kv) {
    const std::string& k = kv.first;
    return (k.rfind("IPTC:", 0) == 0 || k.rfind("Iptc.Application2.", 0) == 0) && k != "IPTC:CodedCharacterSet" &&
           k != "IPTC:ApplicationRecordVersion" && k != "Iptc.Application2.RecordVersion";
  });
}

// A text the photo states under one standard's name, copied under another's (the
// IIM caption from the EXIF description, the XMP copy of an IIM field): never a
// value the photo did not have. (The blanks a camera pads an EXIF text with to its
// field's fixed size are no part of the text.)
// The text without its line ends and blanks (exiv2 folds some of them, and shows a
// CR LF apart): the characters the lines hold.
std::string UnixLineEnds(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t') out += c;
  return out;
}

bool CopiedText(const std::string& key, const std::string& value, const Dump& source) {
  const bool metadata = key.rfind("XMP-", 0) == 0 || key.rfind("Xmp.", 0) == 0 || key.rfind("IPTC", 0) == 0 ||
                        key.rfind("Iptc.", 0) == 0 || key.rfind("IFD0:", 0) == 0 || key.rfind("Exif.Image.", 0) == 0;
  const std::string bare = ValueOf(key, value);
  if (!metadata || bare.size() < 3) return false;
  // (An IIM text of no declared character set is read in the encoding it was written in.)
  const bool undeclared = !source.Has("IPTC:CodedCharacterSet") && !source.Has("Iptc.Envelope.CharacterSet");
  for (const auto& [k, v] : source.values) {
    std::string w = ValueOf(k, v);
    const bool iim = k.rfind("IPTC:", 0) == 0 || k.rfind("Iptc.", 0) == 0;
    if (undeclared && iim && w.size() >= 3 && skfidelity::SameWordsRecoded(w, bare, k.find(':') != std::string::npos))
      return true;
    if (k.rfind("IFD0:", 0) == 0 || k.rfind("Exif.Image.", 0) == 0) w.erase(w.find_last_not_of(' ') + 1);
    if (!w.empty() && (w == bare || "[\"" + w + "\"]" == bare || w == "[\"" + bare + "\"]")) return true;
    // (An IIM text's line ends (CR LF, CR) stated as an EXIF text's, one line feed each.)
    if (iim && (key.rfind("IFD0:", 0) == 0 || key.rfind("Exif.Image.", 0) == 0) &&
        w.find_first_of("\r\n") != std::string::npos && UnixLineEnds(w) == UnixLineEnds(bare))
      return true;
  }
  return false;
}

// The program's mapping of XMP into the IIM, for a dataset the photo's own IIM lacks
// (or a photo of no IIM), where CopiedText cannot tell (a value of one or two
// characters, one item of a list): the dataset holds the property's value or one of
// its items.
struct IIMFromXMP {
  const char* iim;
  const char* xmp;
};
const IIMFromXMP kIIMFromXMP[] = {
    {"IPTC:Category", "XMP-photoshop:Category"},
    {"IPTC:Urgency", "XMP-photoshop:Urgency"},
    {"Iptc.Application2.Category", "Xmp.photoshop.Category"},
    {"Iptc.Application2.Urgency", "Xmp.photoshop.Urgency"},
    {"Iptc.Application2.Keywords", "Xmp.dc.subject"},
    {"Iptc.Application2.SuppCategory", "Xmp.photoshop.SupplementalCategories"},
};
bool MappedFromXMP(const std::string& key, const std::string& value, const Dump& source) {
  if (HasIIM(source) && source.Has(key)) return false;
  const std::string bare = ValueOf(key, value);
  for (const IIMFromXMP& m : kIIMFromXMP) {
    if (key != m.iim || !source.Has(m.xmp)) continue;
    const std::string items = ValueOf(m.xmp, source.Value(m.xmp));
    if (items == bare) return true;
    for (size_t at = 0; at <= items.size();) {
      const size_t end = std::min(items.find(", ", at), items.size());
      if (items.compare(at, end - at, bare) == 0 && end - at == bare.size()) return true;
      at = end + 2;
    }
  }
  return false;
}

// The IIM standard's longest data of the datasets a new file's block may take from the
// photo's XMP, as exiftool and exiv2 name them.
struct IIMLimit {
  const char* exiftool;
  const char* exiv2;
  size_t max;
};
const IIMLimit kIIMLimits[] = {
    {"IPTC:Category", "Iptc.Application2.Category", 3},
    {"IPTC:SupplementalCategories", "Iptc.Application2.SuppCategory", 32},
    {"IPTC:OriginalTransmissionReference", "Iptc.Application2.TransmissionReference", 32},
    {"IPTC:By-line", "Iptc.Application2.Byline", 32},
    {"IPTC:By-lineTitle", "Iptc.Application2.BylineTitle", 32},
    {"IPTC:City", "Iptc.Application2.City", 32},
    {"IPTC:Sub-location", "Iptc.Application2.SubLocation", 32},
    {"IPTC:Province-State", "Iptc.Application2.ProvinceState", 32},
    {"IPTC:Credit", "Iptc.Application2.Credit", 32},
    {"IPTC:Source", "Iptc.Application2.Source", 32},
    {"IPTC:Writer-Editor", "Iptc.Application2.Writer", 32},
    {"IPTC:Keywords", "Iptc.Application2.Keywords", 64},
    {"IPTC:ObjectName", "Iptc.Application2.ObjectName", 64},
    {"IPTC:Country-PrimaryLocationName", "Iptc.Application2.CountryName", 64},
    {"IPTC:CopyrightNotice", "Iptc.Application2.Copyright", 128},
    {"IPTC:Headline", "Iptc.Application2.Headline", 256},
    {"IPTC:SpecialInstructions", "Iptc.Application2.SpecialInstructions", 256},
    {"IPTC:Caption-Abstract", "Iptc.Application2.Caption", 2000},
};
// A value of the photo's XMP longer than its IIM dataset allows, in a new block cut to
// that length (at a character's end): the whole text stays in the new file's XMP.
bool CutFromXMP(const std::string& key, const std::string& value, const Dump& source) {
  const IIMLimit* limit = nullptr;
  for (const IIMLimit& l : kIIMLimits)
    if (key == l.exiftool || key == l.exiv2) limit = &l;
  const std::string bare = ValueOf(key, value);
  // (A UTF-8 character is at most 4 bytes: the cut ends within the last 3 before the limit.)
  if (!limit || bare.empty() || bare.size() > limit->max || bare.size() + 3 < limit->max) return false;
  for (const auto& [k, v] : source.values) {
    if (k.rfind("XMP-", 0) != 0 && k.rfind("Xmp.", 0) != 0) continue;
    const std::string items = ValueOf(k, v);
    for (size_t at = 0; at < items.size();) {
      size_t end = std::min(items.find(", ", at), items.size());
      if (end - at > limit->max && items.compare(at, bare.size(), bare) == 0) return true;
      at = end + 2;
    }
  }
  return false;
}

// A date copied from a date the photo states (the IIM's date created from the EXIF
// capture date): never the time of the save.
bool CopiedDate(const std::string& key, const std::string& value, const Dump& source) {
  if (!IsDateKey(key)) return false;
  // (A time copied with a zone the photo did not state is matched without it.)
  std::string v = ValueOf(key, value);
  const size_t zone = v.find_first_of("+-", v.find_first_of(" T") == std::string::npos ? 0 : v.find_first_of(" T"));
  if (zone != std::string::npos && zone > 0 && v.find(':') < zone) v = v.substr(0, zone);
  const std::string digits = Digits(v);
  if (digits.size() < 6 || digits.find_first_not_of('0') == std::string::npos) return false;
  for (const auto& [k, v] : source.values)
    if (IsDateKey(k) && Digits(ValueOf(k, v)).find(digits.substr(0, std::min<size_t>(digits.size(), 14))) !=
                            std::string::npos)
      return true;
  return false;
}

bool HasGroup(const Dump& d, const std::string& prefix) {
  return std::any_of(d.values.begin(), d.values.end(), [&](const auto& kv) { return kv.first.rfind(prefix, 0) == 0; });
}

// The resolution the Save As options ask for: a new file states it, whatever the
// photo stated.
constexpr int kAskedResolution = 150;

// The photo's stated resolution as "x y" of its first resolution field; "" if none.
// (A JFIF header of unit 0 and an IFD0 of unit 1 give an aspect ratio only, and a
// resolution of zero none; a PNG's pHYs counts pixels per metre, stated in a new file
// as whole pixels per inch.)
std::string Resolution(const Dump& d, bool exiv2) {
  auto zero = [&](const char* k) {
    const std::string v = ValueOf(k, d.Value(k));
    return std::atof(v.c_str()) == 0 && v.find_first_of("123456789") == std::string::npos;
  };
  for (const char* k : exiv2 ? std::vector<const char*>{"Exif.Image.XResolution"}
                             : std::vector<const char*>{"IFD0:XResolution", "JFIF:XResolution", "Photoshop:XResolution"})
    if (d.Has(k) && !zero(k) && !(std::string(k) == "JFIF:XResolution" && d.Value("JFIF:ResolutionUnit") == "0") &&
        !(std::string(k) == "IFD0:XResolution" && d.Value("IFD0:ResolutionUnit") == "1") &&
        !(exiv2 && (ValueOf("Exif.Image.ResolutionUnit", d.Value("Exif.Image.ResolutionUnit")) == "none")))
      return ValueOf(k, d.Value(k));
  if (!exiv2 && d.Value("PNG-pHYs:PixelUnits") == "1") {
    const long x = std::atol(d.Value("PNG-pHYs:PixelsPerUnitX").c_str());
    const long y = std::atol(d.Value("PNG-pHYs:PixelsPerUnitY").c_str());
    if (std::max(x, y) > 0) return std::to_string(std::lround(std::max(x, y) * 0.0254));
  }
  return std::string();
}

// Whether the resolution Resolution() gives of exiftool's reading counts pixels per
// centimetre (an IFD0 of unit 3, a JFIF header of unit 2).
bool ResolutionPerCentimetre(const Dump& d) {
  for (const char* k : {"IFD0:XResolution", "JFIF:XResolution", "Photoshop:XResolution"}) {
    if (!d.Has(k) || std::atof(d.Value(k).c_str()) == 0) continue;
    const std::string key = k;
    if (key == "IFD0:XResolution" && d.Value("IFD0:ResolutionUnit") == "1") continue;
    if (key == "JFIF:XResolution" && d.Value("JFIF:ResolutionUnit") == "0") continue;
    return (key == "IFD0:XResolution" && d.Value("IFD0:ResolutionUnit") == "3") ||
           (key == "JFIF:XResolution" && d.Value("JFIF:ResolutionUnit") == "2");
  }
  return false;
}

// What the comparison of one peer's dumps needs to know beyond the lists.
struct Facts {
  const Dump* source;
  const Dump* output;
  std::string stated;         // the photo's resolution as exiftool reads it (exiv2 misses some)
  int width = 0, height = 0;  // of the new file
  bool turned = false;        // the photo's turn was put into the pixels
  bool samePixels = false;    // the new image is the photo's at its own size, not turned
  bool exiv2 = false;
  bool jpeg = false;          // the new file is a JPEG: its JFIF header is its own
  bool tiff = false;          // the new file is a TIFF: IFD0 is its image's own directory
  bool psd = false;
  // exiftool's reading of the photo, for either peer: the dates, texts, tags in IFD0
  // and XMP it states (exiv2 misses some)
  const Dump* exiftoolSource = nullptr;
  std::string sourcePath = {};  // the copy of the photo that was saved
  const Dump* exiftoolOutput = nullptr;  // exiftool's reading of the new file, for either peer
};

// The new file is a JPEG whose packet was too large for one segment: its main packet
// names an extension (the GUID of that text) the photo's packet did not.
bool SplitIntoExtendedXMP(const Facts& f) {
  const char* pointer = "XMP-xmpNote:HasExtendedXMP";
  return f.jpeg && f.exiftoolSource && f.exiftoolOutput && !f.exiftoolSource->Has(pointer) &&
         std::regex_match(f.exiftoolOutput->Value(pointer), std::regex("[0-9A-F]{32}"));
}

// exiv2 reads no JPEG's extended XMP and no packet it cannot decode (exiftool reads
// both): the photo's XMP that exiv2 finds only in the new file is checked by exiftool.
bool Exiv2MissesPhotosXMP(const Facts& f) {
  if (!f.exiv2 || !f.exiftoolSource) return false;
  if (f.exiftoolSource->Has("XMP-xmpNote:HasExtendedXMP")) return true;
  const bool exiftoolReads = std::any_of(f.exiftoolSource->values.begin(), f.exiftoolSource->values.end(), [](const auto& kv) {
    return kv.first.rfind("XMP-", 0) == 0 && kv.first != "XMP-x:XMPToolkit";
  });
  return exiftoolReads && !HasGroup(*f.source, "Xmp.");
}

// The bytes of exiv2's "Undefined N b0 b1 ..."; empty when it is no such value.
std::vector<int> BlockBytes(const std::string& v) {
  std::istringstream in(v);
  std::string type;
  size_t n = 0;
  std::vector<int> bytes;
  if (!(in >> type >> n) || type != "Undefined") return bytes;
  for (int b = 0; bytes.size() <= n && in >> b;) bytes.push_back(b);
  return bytes.size() == n ? bytes : std::vector<int>();
}

// Whether two blocks of exiv2's bytes of one size differ only in the value fields of
// the entries of a directory that starts at most `header` bytes in (in either order).
bool OnlyValueFieldsDiffer(const std::string& before, const std::string& after, size_t header) {
  const std::vector<int> was = BlockBytes(before), now = BlockBytes(after);
  if (was.size() < 14 || was.size() != now.size()) return false;
  for (size_t d = 0; d <= header && d + 14 <= was.size(); ++d)
    for (const bool be : {false, true}) {
      const size_t count = be ? size_t(was[d]) << 8 | size_t(was[d + 1]) : size_t(was[d + 1]) << 8 | size_t(was[d]);
      if (count == 0 || count > 512 || d + 2 + 12 * count > was.size()) continue;
      bool same = true;
      for (size_t k = 0; k < was.size() && same; ++k) {
        const bool valueField = k >= d + 2 && k < d + 2 + 12 * count && (k - d - 2) % 12 >= 8;
        same = valueField || was[k] == now[k];
      }
      if (same) return true;
    }
  return false;
}

// A maker note moved to a new place holds its values' offsets counted from the new
// place: its raw bytes change where exiv2 decodes it in both files, in the same byte
// order and at the same length (each decoded value is then compared on its own).
bool RelocatedMakerNote(const std::string& key, const std::string& value, const Facts& f) {
  if (!f.exiv2 || key != "Exif.Photo.MakerNote" || !f.source->Has(key)) return false;
  const std::string order = "Exif.MakerNote.ByteOrder";
  // (A note exiv2 does not decode is told by its bytes: they differ only in the value
  // fields of its directory, after a header of the maker's, where offsets stand.)
  if (!f.source->Has(order) && !f.output->Has(order)) return OnlyValueFieldsDiffer(f.source->Value(key), value, 24);
  if (!f.source->Has(order) || f.source->Value(order) != f.output->Value(order)) return false;
  // "Undefined N bytes…": the type and the count stay.
  auto typeAndCount = [](const std::string& v) {
    const size_t a = v.find(' '), b = a == std::string::npos ? a : v.find(' ', a + 1);
    return v.substr(0, b);
  };
  return typeAndCount(f.source->Value(key)) == typeAndCount(value);
}

// An Exif directory that chains a further one through an Exif pointer of its own
// (exiftool reads the chain, and says so of the photo): exiv2 reads only the first,
// and finds the rest only in the new file's one directory (exiftool's comparison
// checks their values).
bool Exiv2MissesChainedExif(const std::string& key, const Facts& f) {
  if (!f.exiv2 || !f.exiftoolSource || key.rfind("Exif.Photo.", 0) != 0 || f.source->Has(key)) return false;
  return f.exiftoolSource->warnings.count("-ExifTool:Warning=Tag ID 0x8769 ExifOffset out of sequence in ExifIFD") > 0;
}

// A Panasonic raw file's own directories are a digest of the EXIF of the JPEG it
// embeds, which the new file carries: exiv2 reads only the digest, exiftool both. A
// tag exiv2 finds only in the new file is one exiftool reads in the photo, in the
// same directory (its value is checked by exiftool's comparison).
bool Exiv2MissesEmbeddedExif(const std::string& key, const Facts& f) {
  if (!f.exiv2 || !f.exiftoolSource || !f.exiftoolSource->Has("IFD0:PanasonicRawVersion") || f.source->Has(key))
    return false;
  static const std::pair<const char*, const char*> kGroups[] = {
      {"Exif.Photo.", "ExifIFD:"}, {"Exif.Panasonic.", "Panasonic:"}, {"Exif.Image.", "IFD0:"},
      {"Exif.GPSInfo.", "GPS:"}};
  for (const auto& [exiv2, exiftool] : kGroups)
    if (key.rfind(exiv2, 0) == 0) return f.exiftoolSource->Has(exiftool + key.substr(std::strlen(exiv2)));
  return false;
}

// A Canon raw file of CIFF heaps states its EXIF in records of the heap, which the new
// file carries as IFD0, an Exif directory and a Canon maker note: the same records.
bool CarriedFromHeap(const std::string& key, const std::string& value, const Facts& f) {
  if (!f.exiftoolSource || !HasGroup(*f.exiftoolSource, "CanonRaw:")) return false;
  const Dump& photo = *f.exiftoolSource;
  auto near = [](const std::string& a, const std::string& b) {
    const double x = std::atof(a.c_str()), y = std::atof(b.c_str());
    return x > 0 && y > 0 && std::fabs(x - y) <= 0.02 * y;  // a rational of tenths
  };
  if (!f.exiv2) {
    // (exiftool names a record of the heap CanonRaw, the note's entry Canon.)
    if (key.rfind("Canon:", 0) == 0 && !f.source->Has(key))
      return photo.Value("CanonRaw:" + key.substr(6)) == value && !value.empty();
    // The exposure the shot's record states, which exiftool reads in the heap's Canon group.
    if ((key == "ExifIFD:ExposureTime" || key == "ExifIFD:FNumber") && !f.source->Has(key))
      return near(value, photo.Value("Canon:" + key.substr(8)));
    return false;
  }
  // exiv2 reads some of the heap's records only: the note's entries it finds only in the
  // new file are checked by exiftool's comparison, and one it read as eight bytes (the
  // record held in its directory entry) reads the same.
  if ((key.rfind("Exif.Canon.", 0) == 0 || key.rfind("Exif.MakerNote.", 0) == 0 || key == "Exif.Photo.MakerNote") &&
      !f.source->Has(key))
    return true;
  if (key.rfind("Exif.Canon.", 0) == 0) return ValueOf(key, f.source->Value(key)) == ValueOf(key, value);
  // exiv2 reads an exposure longer than a second in the shot's record as one second, in
  // the record (ShutterSpeedValue) as in the Exif time it derives from it.
  if (key == "Exif.Photo.ExposureTime" && f.source->Has(key) &&
      ValueOf(key, f.source->Value(key)) == ValueOf(key, f.source->Value("Exif.CanonSi.ShutterSpeedValue"))) {
    const std::string v = ValueOf(key, value);
    const size_t slash = v.find('/');
    const double seconds = slash == std::string::npos ? std::atof(v.c_str())
                                                      : std::atof(v.c_str()) / std::atof(v.c_str() + slash + 1);
    return near(std::to_string(seconds), photo.Value("Canon:ExposureTime"));
  }
  return false;
}

// A maker note too large for a JPEG's one Exif segment (a Nikon note that embeds its
// preview of the old pixels) is carried without that preview: exiv2 shows the note
// shorter, of the same header, and its preview's place gone (exiftool decodes the
// note's other values, which are compared on their own).
bool NoteCutOfItsPreview(const std::string& key, const std::string& value, const Facts& f) {
  const std::string start = "Exif.NikonPreview.JPEGInterchangeFormat";
  if (!f.exiv2 || !f.jpeg || key != "Exif.Photo.MakerNote" || !f.source->Has(key) || !f.source->Has(start) ||
      f.output->Has(start))
    return false;
  const std::vector<int> was = BlockBytes(f.source->Value(key)), now = BlockBytes(value);
  return was.size() > 65535 && !now.empty() && now.size() < 65535 && now.size() > 18 &&
         std::equal(now.begin(), now.begin() + 18, was.begin());
}

// A maker note whose preview lay behind the photo's image data, which no new file
// holds, is carried without the two entries that placed it: exiv2 shows the note 24
// bytes shorter, its directory two entries fewer and its bytes behind the directory
// as they were (exiftool decodes its other values, which are compared on their own).
// (Casio's the same where its preview is of no bytes, which points at nothing.)
const char* const kOuterPreviewLengths[] = {"Exif.Minolta.ThumbnailLength", "Exif.Casio2.PreviewImageLength"};
bool NoteWithoutItsOuterPreview(const std::string& key, const std::string& value, const Facts& f) {
  if (!f.exiv2 || key != "Exif.Photo.MakerNote" || !f.source->Has(key)) return false;
  const bool dropped = std::any_of(std::begin(kOuterPreviewLengths), std::end(kOuterPreviewLengths),
                                   [&](const char* length) { return f.source->Has(length) && !f.output->Has(length); });
  if (!dropped) return false;
  const std::vector<int> was = BlockBytes(f.source->Value(key)), now = BlockBytes(value);
  if (was.size() < 40 || now.size() + 24 != was.size()) return false;
  // (The directory starts the note, or follows Casio's header of six bytes, kept.)
  for (const size_t at : {size_t(0), size_t(6)})
    for (const bool be : {false, true}) {
      auto count = [&](const std::vector<int>& b) { return be ? b[at] << 8 | b[at + 1] : b[at + 1] << 8 | b[at]; };
      const size_t end = at + 2 + 12 * size_t(count(was)) + 4;
      if (std::equal(was.begin(), was.begin() + at, now.begin()) && count(now) + 2 == count(was) &&
          end <= was.size() && std::equal(was.begin() + end, was.end(), now.begin() + (end - 24)))
        return true;
    }
  return false;
}

// A maker note no reader recognises (exiftool says so of the photo) is carried byte
// for byte; exiv2 names its byte order, the file's, only where bytes follow it, as a
// TIFF's or PSD's do and the photo's Exif segment's end did not.
bool Exiv2PlacesAnUnrecognisedNote(const std::string& key, const Facts& f) {
  const std::string note = "Exif.Photo.MakerNote";
  return f.exiv2 && (f.tiff || f.psd) && key == "Exif.MakerNote.ByteOrder" && !f.source->Has(key) &&
         f.exiftoolSource && f.exiftoolSource->warnings.count("-ExifTool:Warning=[minor] Unrecognized MakerNotes") &&
         f.source->Has(note) && f.output->Has(note) && f.output->Value(note) == f.source->Value(note);
}

// The camera's maker note a DNG keeps in its private data ("Adobe", "MakN", its length,
// byte order and old place: 20 bytes before the note) is carried in the Exif directory,
// where readers decode it; exiv2 shows it there whole (exiftool's reading of its values
// is compared as any other).
bool NoteFromDNGPrivateData(const std::string& key, const std::string& value, const Facts& f) {
  const std::string data = "Exif.Image.DNGPrivateData";
  if (!f.exiv2 || key != "Exif.Photo.MakerNote" || f.source->Has(key) || !f.source->Has(data)) return false;
  const std::string was = f.source->Value(data);
  const std::string head = "Byte ", magic = " 65 100 111 98 101 0 77 97 107 78 ";
  if (was.rfind(head, 0) != 0 || was.find(magic) == std::string::npos) return false;
  const long length = std::atol(was.c_str() + head.size());
  return value.rfind("Undefined " + std::to_string(length - 20) + " ", 0) == 0;
}

// A sub-directory a maker note keeps as a block of its bytes (Olympus's), whose
// values' offsets moved with the note: exiv2 shows the block's bytes, which differ
// only in the value fields of the directory's entries (exiftool decodes the values,
// which are compared on their own). A block misread elsewhere differs in more.
bool RelocatedNoteBlock(const std::string& key, const std::string& value, const Facts& f) {
  const std::string note = "Exif.Photo.MakerNote";
  if (!f.exiv2 || key.rfind("Exif.", 0) != 0 || !f.source->Has(key) || !f.output->Has(note) ||
      !RelocatedMakerNote(note, f.output->Value(note), f))
    return false;
  const std::string group = key.substr(5, key.find('.', 5) - 5);
  for (const char* standard : {"Image", "Photo", "Iop", "GPSInfo", "Thumbnail", "MakerNote"})
    if (group == standard) return false;
  return OnlyValueFieldsDiffer(f.source->Value(key), value, 0);
}

// An Exif tag the photo states in IFD0 (where readers call it misplaced) is stated in
// the Exif or Interoperability directory, where the standard puts it, with the same
// value; a copy of one that directory already states is left out. (exiv2 does not
// read such a tag in IFD0: exiftool's reading of the photo tells it was there.)
bool MovedOutOfIFD0(const std::string& key, const std::string& value, bool lost, const Facts& f) {
  const std::string from = f.exiv2 ? "Exif.Image." : "IFD0:";
  const std::vector<std::string> homes = f.exiv2 ? std::vector<std::string>{"Exif.Photo.", "Exif.Iop."}
                                                 : std::vector<std::string>{"ExifIFD:", "InteropIFD:"};
  if (lost) {
    if (key.rfind(from, 0) != 0) return false;
    const std::string tag = key.substr(from.size()), was = ValueOf(key, f.source->Value(key));
    return std::any_of(homes.begin(), homes.end(), [&](const std::string& home) {
      return f.output->Has(home + tag) && ValueOf(home + tag, f.output->Value(home + tag)) == was;
    });
  }
  if (f.source->Has(key)) return false;
  for (const std::string& home : homes) {
    if (key.rfind(home, 0) != 0) continue;
    const std::string tag = key.substr(home.size());
    if (f.source->Has(from + tag)) return ValueOf(from + tag, f.source->Value(from + tag)) == ValueOf(key, value);
    // (exiv2's name of the interoperability entry exiftool calls RelatedImageHeight.)
    // (and of the one exiftool calls FocalLengthIn35mmFormat.)
    const std::string named = tag == "RelatedImageLength"      ? "RelatedImageHeight"
                              : tag == "FocalLengthIn35mmFilm" ? "FocalLengthIn35mmFormat"
                                                               : tag;
    return f.exiv2 && f.exiftoolSource && f.exiftoolSource->Has("IFD0:" + named);
  }
  return false;
}

// The position a movie states in its own records ("lat lon [alt]" in degrees and
// metres, as exiftool reads a GPSCoordinates entry): false when it states none.
struct Position {
  double latitude = 0, longitude = 0, altitude = 0;
  bool hasAltitude = false;
};
bool MoviePosition(const Dump& exiftoolSource, Position* p) {
  for (const char* k : {"Keys:GPSCoordinates", "UserData:GPSCoordinates", "ItemList:GPSCoordinates"}) {
    if (!exiftoolSource.Has(k)) continue;
    const int n = std::sscanf(exiftoolSource.Value(k).c_str(), "%lf %lf %lf", &p->latitude, &p->longitude, &p->altitude);
    if (n < 2) continue;
    p->hasAltitude = n == 3;
    return true;
  }
  return false;
}

// A movie's own position stated in the new file's GPS directory: each field holds the
// movie's value (exiftool's degrees as they are; exiv2's in whole minutes, as it shows
// them), the references its signs, and an altitude only where the movie states one.
bool MovieGPS(const std::string& key, const std::string& value, const Facts& f) {
  Position p;
  if (!f.exiftoolSource || !MoviePosition(*f.exiftoolSource, &p) || f.source->Has(key)) return false;
  const std::string from = f.exiv2 ? "Exif.GPSInfo." : "GPS:";
  if (key.rfind(from, 0) != 0) return false;
  const std::string tag = key.substr(from.size()), v = ValueOf(key, value);
  auto degrees = [&](double want) {
    double d = 0, m = 0, sec = 0;
    if (!f.exiv2) return std::sscanf(v.c_str(), "%lf", &d) == 1 && std::fabs(d - std::fabs(want)) < 1e-7;
    if (std::sscanf(v.c_str(), "%lfdeg %lf' %lf", &d, &m, &sec) != 3) return false;
    return std::fabs(d + m / 60 + sec / 3600 - std::fabs(want)) <= 1.0 / 60;
  };
  auto ref = [&](double signed_, const char* plus, const char* minus, const char* plusWord, const char* minusWord) {
    return v == (signed_ < 0 ? (f.exiv2 ? minusWord : minus) : (f.exiv2 ? plusWord : plus));
  };
  if (tag == "GPSVersionID") return std::regex_match(v, std::regex("2[ .][0-3][ .]0[ .]0"));
  if (tag == "GPSLatitude") return degrees(p.latitude);
  if (tag == "GPSLongitude") return degrees(p.longitude);
  if (tag == "GPSLatitudeRef") return ref(p.latitude, "N", "S", "North", "South");
  if (tag == "GPSLongitudeRef") return ref(p.longitude, "E", "W", "East", "West");
  if (!p.hasAltitude) return false;
  // (exiv2 shows an altitude to the tenth of a metre.)
  if (tag == "GPSAltitude") return std::fabs(std::atof(v.c_str()) - std::fabs(p.altitude)) < (f.exiv2 ? 0.0501 : 1e-3);
  if (tag == "GPSAltitudeRef") return ref(p.altitude, "0", "1", "Above sea level", "Below sea level");
  return false;
}

// The keys whose change is decided by a rule of their own below (size, resolution, turn):
// no other entry lets them change.
bool DecidedByItsOwnRule(const std::string& key) { return IsSizeKey(key) || IsResolutionKey(key) || IsOrientationKey(key); }

// Save As's written allow-list for one new file, each entry with its reason.
// The bytes of the photo's maker note, as exiv2 counts them (0: none); asked once a file.
size_t MakerNoteBytes(const std::string& path) {
  static std::map<std::string, size_t> known;
  if (auto at = known.find(path); at != known.end()) return at->second;
  const sktest::RunResult r = sktest::Run({"exiv2", "-q", "-K", "Exif.Photo.MakerNote", "-Pc", path});
  return known[path] = size_t(std::strtoull(r.out.c_str(), nullptr, 10));
}

// A maker note's own fields: exiv2's vendor groups, exiftool's vendor groups.
bool IsMakerNoteKey(const std::string& key) {
  if (key == "Exif.Photo.MakerNote") return true;
  if (key.rfind("Exif.", 0) == 0) {
    for (const char* own : {"Exif.Image.", "Exif.Photo.", "Exif.GPSInfo.", "Exif.Iop.", "Exif.Thumbnail.", "Exif.Image2."})
      if (key.rfind(own, 0) == 0) return false;
    return true;
  }
  const std::string group = key.substr(0, key.find(':'));
  for (const char* own : {"IFD0", "IFD1", "ExifIFD", "GPS", "InteropIFD", "File", "System", "Composite", "JFIF",
                          "ICC_Profile", "IPTC", "IPTC2", "Photoshop", "ExifTool", "MPF0", "APP14"})
    if (group == own) return false;
  return group.rfind("XMP", 0) != 0 && group.rfind("ICC", 0) != 0;
}

skfidelity::AllowList SaveAsAllowances(const Facts& f) {
  using skfidelity::Change;
  auto lostOnly = [](const Change& c) { return c.lost; };
  auto isDNG = [&f] { return f.source->Has("IFD0:DNGVersion") || f.source->Has("Exif.Image.DNGVersion"); };
  return {
      {"any new file: its own facts, what exiftool derives, the program's settings, the places of blocks, the "
       "thumbnail made of the new pixels and the structure of the newly encoded image",
       kEveryOutput},
      {"what no output type holds: other containers' records, the source's previews of its old pixels, a raw file's "
       "sensor-data directories, a layered file's document (only their loss)",
       kNoOutputHolds, lostOnly},
      {"the camera raw settings, dropped on purpose: the new pixels hold their crop and white balance (only their loss)",
       kDroppedOnPurpose, lostOnly},
      {"a maker note larger than a JPEG's one Exif segment holds (64 KB) has no place in a JPEG (only its loss)", {},
       [&f](const Change& c) {
         return f.jpeg && c.lost && IsMakerNoteKey(c.key) && MakerNoteBytes(f.sourcePath) > 65533 - 8;
       }},
      {"how the photo's own pixels were coded, which the new RGB samples would misdescribe (only their loss)",
       kOldPixelCoding, lostOnly},
      {"crops and rotation of the old pixels, where the new image has another size or its turn (only their loss)",
       OldPixelGeometryKeys(), [&f](const Change& c) { return c.lost && !f.samePixels; }},
      {"a DNG's rendering of its sensor data: the new pixels are rendered already (only their loss)", kRawRendering,
       [isDNG](const Change& c) { return c.lost && isDNG(); }},
      {"a Panasonic raw file's IFD0, which describes its sensor data (only their loss)", kPanasonicRawIFD0,
       [&f](const Change& c) { return c.lost && f.source->Has("IFD0:PanasonicRawVersion"); }},
      {"a JPEG's segments a TIFF or a Photoshop file has no place for (only their loss, only there)", kOnlyAJPEGHolds,
       [&f](const Change& c) { return c.lost && (f.tiff || f.psd); }},
      // A movie's GoPro settings stand in its GPMF stream: a JPEG holds them only in that
      // maker's private APP6 segment, and no standard field takes ProTune, the field of view,
      // the ISO limits or the lens calibrations (of the movie's fisheye frames, not of the
      // still). The model is carried into IFD0 where a reader looks for it.
      {"a movie's GoPro camera settings, which a JPEG holds only in the maker's private segment (only their loss, "
       "only from a movie into a JPEG)",
       {"GoPro:*"},
       [&f](const Change& c) {
         return f.jpeg && c.lost && f.exiftoolSource &&
                f.exiftoolSource->Value("File:MIMEType").rfind("video/", 0) == 0;
       }},
      {"a JPEG's segments of the photo's own pixels or stream (only their loss)", kOldStream, lostOnly},
      {"a C2PA manifest vouches for the photo's own bytes: its boxes go (only their loss)", {"JUMBF:*", "JSON:*"},
       [&f](const Change& c) { return c.lost && !f.exiv2 && HasC2PAManifest(*f.source); }},
      {"what a new IIM block and a new Photoshop segment bring with them", {},
       [&f](const Change& c) { return !DecidedByItsOwnRule(c.key) && skfidelity::NewBlockCompanion(c.key, *f.source); }},
      {"the header of a new Photoshop file: its one flattened layer of 8-bit RGB", kPhotoshopHeader,
       [&f](const Change& c) { return f.psd && !c.lost; }},
      {"a new JPEG's own JFIF header", {"JFIF:JFIFVersion", "JFIF:ResolutionUnit"}, [&f](const Change&) { return f.jpeg; }},
      {"an Exif directory states its Exif and FlashPix versions and a colour space where the photo's stated none",
       {"ExifIFD:*", "Exif.Photo.*"},
       [&f](const Change& c) {
         if (c.lost || f.source->Has(c.key)) return false;
         const std::string tag = c.key.substr(c.key.find_last_of(":.") + 1), v = ValueOf(c.key, c.value);
         return (tag == "FlashpixVersion" && (v == "0100" || v == "1.00")) ||
                (tag == "ExifVersion" && std::regex_match(v, std::regex("02[23][0-9]|2\\.[23][0-9]"))) ||
                (tag == "ColorSpace" && (v == "65535" || v == "Uncalibrated"));
       }},
      {"a GPS directory states its version where the photo's stated none", {"GPS:GPSVersionID", "Exif.GPSInfo.GPSVersionID"},
       [&f](const Change& c) {
         return (f.tiff || f.jpeg) && !c.lost && !f.source->Has(c.key) &&
                std::regex_match(ValueOf(c.key, c.value), std::regex("2[ .][0-3][ .]0[ .]0"));
       }},
      {"the photo's XMP that exiv2 does not read in the photo (extended XMP, a packet it cannot decode)", {"Xmp.*"},
       [&f](const Change& c) { return !c.lost && !f.source->Has(c.key) && Exiv2MissesPhotosXMP(f); }},
      {"a packet too large for one JPEG segment is split as a JPEG holds it: the main packet names its extension",
       {"XMP-xmpNote:HasExtendedXMP", "Xmp.xmpNote.HasExtendedXMP"},
       [&f](const Change& c) { return !c.lost && SplitIntoExtendedXMP(f); }},
      {"exiv2 reads no JPEG's extended XMP: the properties moved there are checked by exiftool, which reads it",
       {"Xmp.*"}, [&f](const Change& c) { return f.exiv2 && c.lost && SplitIntoExtendedXMP(f); }},
      {"a TIFF or Photoshop file holds a JPEG's extended XMP in its one packet: the pointer to the extension goes",
       {"XMP-xmpNote:HasExtendedXMP", "Xmp.xmpNote.HasExtendedXMP"}, [&f](const Change& c) { return !f.jpeg && c.lost; }},
      {"an entry of no value, which TIFF readers refuse (libtiff then opens no image), stays out of a TIFF", {},
       [&f](const Change& c) {
         if (!f.tiff || !c.lost || (c.key.find(':') == std::string::npos && c.key.rfind("Exif.", 0) != 0)) return false;
         return f.exiv2 ? std::regex_match(c.value, std::regex("[A-Za-z]+ 0 ?")) : c.value.empty();
       }},
      {"a damaged directory's second entry of a tag, of a type no reader knows: a directory holds each tag once", {"Exif.*"},
       [&f](const Change& c) { return f.exiv2 && c.lost && c.value.rfind("0x", 0) == 0 && f.output->Has(c.key); }},
      {"a TIFF may not name the JPEG rule set of the interoperability index",
       {"InteropIFD:InteropIndex", "Exif.Iop.InteroperabilityIndex"}, [&f](const Change& c) { return f.tiff && c.lost; }},
      {"the IIM's second copy (a TIFF keeps it in its Photoshop block too) of the photo's own record", {"IPTC2:*"},
       [&f](const Change& c) {
         return !c.lost && f.source->Has("IPTC:" + c.key.substr(6)) && f.source->Value("IPTC:" + c.key.substr(6)) == c.value;
       }},
      {"a photo's second IIM block (a TIFF's copy in its Photoshop block) is one record in the new file: each of "
       "its values stands there as it was",
       {"IPTC2:*"},
       [&f](const Change& c) {
         return c.lost && f.output->Has("IPTC:" + c.key.substr(6)) && f.output->Value("IPTC:" + c.key.substr(6)) == c.value;
       }},
      {"an IIM record written anew states its version and character set",
       {"IPTC:CodedCharacterSet", "IPTC:ApplicationRecordVersion", "IPTC2:CodedCharacterSet",
        "IPTC2:ApplicationRecordVersion", "Iptc.Envelope.CharacterSet", "Iptc.Application2.RecordVersion"}},
      {"the size of the new image, under any of its names, stated where its format wants it", {},
       [&f](const Change& c) {
         if (!IsSizeKey(c.key)) return false;
         if (c.lost) {
           // An image's size is stated where its format wants it: a TIFF's in IFD0 (the
           // Exif pixel dimensions are not allowed in a TIFF), a JPEG's and a Photoshop
           // file's in their own headers (their IFD0 describes no image).
           const bool ifd0 = c.key.rfind("IFD0:", 0) == 0 || c.key.rfind("Exif.Image.", 0) == 0;
           const bool exif = c.key.rfind("ExifIFD:", 0) == 0 || c.key.rfind("Exif.Photo.", 0) == 0;
           // (The Exif pixel size a camera misplaced in IFD0 is no TIFF's either.)
           const std::string tag = c.key.substr(c.key.find_last_of(":.") + 1);
           const bool exifSize = tag.rfind("ExifImage", 0) == 0 || tag.rfind("Pixel", 0) == 0;
           return f.tiff ? exif || (ifd0 && exifSize) : ifd0;
         }
         const std::string v = ValueOf(c.key, c.value);
         return v == std::to_string(f.width) || v == std::to_string(f.height) ||
                v == std::to_string(f.width) + " " + std::to_string(f.height) ||
                v == std::to_string(f.width) + "x" + std::to_string(f.height);
       }},
      {"the turn is in the pixels: the new file is upright", {},
       [&f](const Change& c) {
         return IsOrientationKey(c.key) && f.turned &&
                (c.lost || ValueOf(c.key, c.value) == "1" || ValueOf(c.key, c.value) == "top, left");
       }},
      {"a photo that states no valid turn (none, or one outside 1 to 8), or one upright in its XMP alone, is stated "
       "upright: readers take it so", {},
       [&f](const Change& c) {
         const int stated = f.exiftoolSource ? std::atoi(f.exiftoolSource->Value("IFD0:Orientation").c_str()) : 0;
         return IsOrientationKey(c.key) && !f.turned && !c.lost && f.exiftoolSource &&
                (!f.exiftoolSource->Has("IFD0:Orientation") || stated < 1 || stated > 8) &&
                (!f.exiftoolSource->Has("XMP-tiff:Orientation") ||
                 ValueOf("XMP-tiff:Orientation", f.exiftoolSource->Value("XMP-tiff:Orientation")) == "1") &&
                (ValueOf(c.key, c.value) == "1" || ValueOf(c.key, c.value) == "top, left");
       }},
      {"a profile of other than RGB data (CMYK, grey) describes none of the new RGB pixels (only its loss)", {"ICC*"},
       [&f](const Change& c) {
         return c.lost && f.source->Has("ICC-header:ColorSpaceData") && f.source->Value("ICC-header:ColorSpaceData") != "RGB ";
       }},
      {"a colour profile where the photo had none: the space its pixels were rendered in", {"ICC*", "Exif.Photo.ColorSpace*"},
       [&f](const Change&) { return !HasGroup(*f.source, "ICC"); }},
      {"the resolution the options ask for, over the one the photo states", {},
       [&f](const Change& c) {
         if (!IsResolutionKey(c.key)) return false;
         const std::string was = std::to_string(kAskedResolution);
         const std::string v = ValueOf(c.key, c.value);
         if (c.lost) return f.output->Has(c.key);
         const std::string tag = c.key.substr(c.key.find_last_of(":.") + 1);
         if (tag == "ResolutionUnit" || tag.rfind("DisplayedUnits", 0) == 0) return true;
         // A Photoshop resolution counts pixels per inch whatever unit it is shown in, in
         // sixteen bits of fraction: the photo's in that count.
         if (!f.exiv2 && (c.key == "Photoshop:XResolution" || c.key == "Photoshop:YResolution")) {
           const double perInch = std::atof(was.c_str()) * (ResolutionPerCentimetre(*f.source) ? 2.54 : 1.0);
           if (std::fabs(std::atof(v.c_str()) - perInch) <= 2.0 / 65536) return true;
         }
         // A JFIF header's density is a whole number: a fractional resolution, rounded.
         if (f.jpeg && c.key.rfind("JFIF:", 0) == 0 && was.find('.') != std::string::npos &&
             v == std::to_string(std::lround(std::atof(was.c_str()))))
           return true;
         return v == was || (f.exiv2 && (Digits(v) == Digits(was) || v == was + "/1"));
       }},
      {"a text or date the photo states under one standard's name, copied under another's", {},
       [&f](const Change& c) {
         if (c.lost || DecidedByItsOwnRule(c.key)) return false;
         return CopiedText(c.key, c.value, *f.source) || CopiedDate(c.key, c.value, *f.source) ||
                (f.exiftoolSource && (CopiedText(c.key, c.value, *f.exiftoolSource) ||
                                      CopiedDate(c.key, c.value, *f.exiftoolSource)));
       }},
      {"the program's mapping of the photo's XMP into the new IIM, for a dataset the photo's IIM lacks", {},
       [&f](const Change& c) { return !c.lost && MappedFromXMP(c.key, c.value, *f.source); }},
      {"a value of the photo's XMP longer than its IIM dataset allows, cut to that length in a new block", {},
       [&f](const Change& c) {
         return !c.lost && (CutFromXMP(c.key, c.value, *f.source) ||
                            (f.exiftoolSource && CutFromXMP(c.key, c.value, *f.exiftoolSource)));
       }},
      {"a maker note moved to a new place, its offsets counted from there", {"Exif.Photo.MakerNote"},
       [&f](const Change& c) { return !c.lost && RelocatedMakerNote(c.key, c.value, f); }},
      {"a maker note's own directory kept as a block of its bytes, whose offsets moved with the note", {"Exif.*"},
       [&f](const Change& c) { return !c.lost && RelocatedNoteBlock(c.key, c.value, f); }},
      {"the camera's maker note a DNG keeps in its private data, carried in the Exif directory", {"Exif.Photo.MakerNote"},
       [&f](const Change& c) { return !c.lost && NoteFromDNGPrivateData(c.key, c.value, f); }},
      {"a maker note too large for a JPEG's one Exif segment, carried without its preview of the old pixels",
       {"Exif.Photo.MakerNote"}, [&f](const Change& c) { return !c.lost && NoteCutOfItsPreview(c.key, c.value, f); }},
      {"a maker note whose preview lay behind the old image data, carried without the entries that placed it",
       {"Exif.Photo.MakerNote"}, [&f](const Change& c) { return !c.lost && NoteWithoutItsOuterPreview(c.key, c.value, f); }},
      {"exiv2 names the file's byte order of a maker note no reader recognises where bytes follow it",
       {"Exif.MakerNote.ByteOrder"}, [&f](const Change& c) { return !c.lost && Exiv2PlacesAnUnrecognisedNote(c.key, f); }},
      {"the entries of a chained Exif directory, which exiv2 does not follow in the photo", {"Exif.Photo.*"},
       [&f](const Change& c) { return !c.lost && Exiv2MissesChainedExif(c.key, f); }},
      {"a Panasonic raw file's embedded EXIF, which exiv2 reads only as its digest", {"Exif.*"},
       [&f](const Change& c) { return !c.lost && Exiv2MissesEmbeddedExif(c.key, f); }},
      {"a Canon raw file's heap records, carried as IFD0, an Exif directory and a Canon maker note", {},
       [&f](const Change& c) { return !c.lost && CarriedFromHeap(c.key, c.value, f); }},
      {"a movie's own position stated in the new file's GPS directory", {"GPS:*", "Exif.GPSInfo.*"},
       [&f](const Change& c) { return !c.lost && MovieGPS(c.key, c.value, f); }},
      {"an Exif tag the photo states in IFD0, stated in the directory the standard puts it in", {},
       [&f](const Change& c) { return !DecidedByItsOwnRule(c.key) && MovedOutOfIFD0(c.key, c.value, c.lost, f); }},
      {"Print Image Matching the photo holds in a JPEG segment of its own, which exiv2 does not read",
       {"Exif.Image.PrintImageMatching"},
       [&f](const Change& c) {
         return f.exiv2 && !c.lost && !f.source->Has(c.key) && f.exiftoolSource && HasGroup(*f.exiftoolSource, "PrintIM:");
       }},
  };
}

// The unallowed differences of one peer, a failure for each group of keys (its key
// names in the words, so that a value read differently does not change them).
bool ExpectOnlyAllowed(const std::string& peer, const Facts& f, const std::string& head) {
  std::map<std::string, std::vector<std::string>> lost, changed;
  std::map<std::string, std::string> detail;
  auto group = [](const std::string& key) {
    const size_t at = key.find(':') != std::string::npos ? key.find(':') : key.rfind('.');
    return key.substr(0, at == std::string::npos ? key.size() : at + 1);
  };
  // A line of exiv2's that is no key is the rest of a value that holds a line end.
  auto noKey = [&](const std::string& key) {
    return f.exiv2 && key.rfind("Exif.", 0) != 0 && key.rfind("Iptc.", 0) != 0 && key.rfind("Xmp.", 0) != 0;
  };
  // (One list for every output type: an entry is needed when a file of any type needs it.)
  for (const std::string& line : skfidelity::Collateral("save-as", SaveAsAllowances(f), *f.source, *f.output, peer)) {
    const bool gone = line.find(": changed or lost: -") != std::string::npos;
    const std::string entry = line.substr(line.find(": -", peer.size()) + 2);
    const std::string key = skfidelity::KeyOf(entry);
    if (noKey(key)) continue;
    const std::string value = entry.substr(std::min(entry.size(), key.size() + 2));
    if (gone) {
      lost[group(key)].push_back(key.substr(group(key).size()));
      continue;
    }
    changed[group(key)].push_back(key.substr(group(key).size()));
    detail[key] = (f.source->Has(key) ? f.source->Value(key).substr(0, 60) : std::string("(none)")) + " -> " +
                  value.substr(0, 60);
  }
  bool any = !lost.empty() || !changed.empty();
  // (A damaged file's junk read as keys is shown in plain characters, as the open list holds it.)
  auto join = [](const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
    return s;
  };
  auto plain = [](std::string s) {
    for (char& c : s)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    return s;
  };
  for (const auto& [g, keys] : changed) {
    std::string more;
    for (const std::string& k : keys) more += "\n  " + g + k + ": " + detail[g + k];
    ADD_FAILURE() << head << plain(peer + " new or changed " + g + " " + join(keys)) << more;
  }
  for (const auto& [g, keys] : lost) ADD_FAILURE() << head << plain(peer + " lost " + g + " " + join(keys));
  // (exiftool asks a TIFF's GPS directory for a processing method, which the Exif
  // standard leaves optional: one the photo did not state is not made up.)
  const std::string noMethod = "-ExifTool:Warning=Missing required TIFF GPS tag 0x001b GPSProcessingMethod";
  // (exiftool's JSON gives only the first of a file's warnings, and the new file's
  // first may be another of the photo's own, as its blocks stand in another order.)
  std::string photos;
  bool asked = false;
  auto photoHas = [&](const std::string& w) {
    if (!asked && !f.sourcePath.empty())
      photos = sktest::ExiftoolOutput({"-a", "-validate", "-warning", "-s3", f.sourcePath});
    asked = true;
    const std::string prefix = "-ExifTool:Warning=";
    if (w.rfind(prefix, 0) != 0) return false;
    std::istringstream lines(photos);
    for (std::string line; std::getline(lines, line);)
      if (line == w.substr(prefix.size())) return true;
    return false;
  };
  // (exiftool checks that the Exif version covers the directory's tags only in a JPEG
  // or TIFF: the photo's own version, carried unchanged from another format, may be
  // older than its tags.)
  static const std::regex versionTooOld(
      "-ExifTool:Warning=ExifIFD tag 0x[0-9a-f]{4} \\w+ requires ExifVersion [0-9]{4} or higher");
  const std::string fileType = f.source->Value("File:FileType");
  const bool ownVersion = fileType != "JPEG" && fileType != "TIFF" && f.source->Has("ExifIFD:ExifVersion") &&
                          f.source->Value("ExifIFD:ExifVersion") == f.output->Value("ExifIFD:ExifVersion");
  // (exiftool calls every IIM record but a file's first non-standard: the photo's own
  // further record, carried, is one wherever the new file holds it.)
  const std::string nonStandardIPTC = "-ExifTool:Warning=[minor] Non-standard IPTC at ";
  const bool photoHasFurtherIPTC =
      std::any_of(f.source->warnings.begin(), f.source->warnings.end(),
                  [&](const std::string& w) { return w.rfind(nonStandardIPTC, 0) == 0; });
  // (A maker note's value the photo's reader found at no place stays at none: exiftool
  // words it so where it reads the note from a TIFF file rather than from a segment.)
  const bool unfound = std::any_of(f.source->warnings.begin(), f.source->warnings.end(), [](const std::string& w) {
    return w.rfind("-ExifTool:Warning=[minor] Bad offset for MakerNotes ", 0) == 0;
  });
  // (exiftool calls the TIFF/EP standard's IFD0 entries non-standard in any file but a
  // raw one: the photo's own, carried. ImageNumber stays in IFD0 too, the only place
  // exiv2 reads it; exiftool reads it there all the same.)
  auto tiffEPCarried = [&](const std::string& w) {
    static const std::pair<const char*, const char*> kTIFFEP[] = {
        {"-ExifTool:Warning=[minor] Non-standard IFD0 tag 0x9216 TIFF-EPStandardID", "IFD0:TIFF-EPStandardID"},
        {"-ExifTool:Warning=[minor] Non-standard IFD0 tag 0x9211 ImageNumber", "IFD0:ImageNumber"},
    };
    for (const auto& [warning, key] : kTIFFEP)
      if (w == warning && f.source->Has(key) && f.output->Has(key)) return true;
    return false;
  };
  // (The photo's own undefined value (0/0) of an Exif tag it misplaced in IFD0, where
  // exiftool checks no value, is checked once it stands in the Exif directory.)
  static const std::regex undefinedValue("-ExifTool:Warning=\\[minor\\] Undefined value for ExifIFD:(\\w+)");
  auto ownUndefinedMoved = [&](const std::string& w) {
    std::smatch m;
    return std::regex_match(w, m, undefinedValue) && f.exiftoolSource &&
           f.exiftoolSource->Value("IFD0:" + m[1].str()) == "undef" && !f.exiftoolSource->Has("ExifIFD:" + m[1].str());
  };
  for (const std::string& w : f.output->warnings)
    if (w.rfind("-ExifTool:Validate=", 0) != 0 && !f.source->warnings.count(w) && !ownUndefinedMoved(w) &&
        !(f.tiff && w == noMethod && !f.source->Has("GPS:GPSProcessingMethod")) &&
        !(ownVersion && std::regex_match(w, versionTooOld)) &&
        !tiffEPCarried(w) &&
        !(f.tiff && unfound &&
          w.rfind("-ExifTool:Warning=[minor] Error reading value for MakerNotes entry ", 0) == 0) &&
        !(photoHasFurtherIPTC && w.rfind(nonStandardIPTC, 0) == 0) && !(!f.exiv2 && photoHas(w))) {
      ADD_FAILURE() << head << peer << " new warning: " << w;
      any = true;
    }
  return any;
}

// ---- Running Save As over a group and judging each photo ----

// Words that say why a photo was not saved (a bare status number does not).
bool SaysWhy(const std::string& text) {
  const std::string t = Lower(text);
  for (const char* w : {"cannot", "could not", "not ", "no ", "fail", "unsupported", "damaged", "ends "})
    if (t.find(w) != std::string::npos) return true;
  return false;
}

// Photo types the peers read and the program's format table does not list (a judged
// outcome, by exiftool's file type): Save As refuses them naming the type, in exactly
// these words; a photo of theirs it does save is judged as any other.
const char* UnlistedTypeRefusal(const Dump& d) {
  static const std::map<std::string, const char*> kUnlisted = {
      {"CR3", "Canon CR3 files are not supported"},
      {"BTF", "BigTIFF files are not supported"},
      {"PSB", "Photoshop large document (PSB) files are not supported"}};
  const auto at = kUnlisted.find(d.Value("File:FileType"));
  return at == kUnlisted.end() ? nullptr : at->second;
}

struct Source {
  std::string relative, copy, name, bytes;
  Dump exiftool, exiv2;
  bool exiv2Reads = false;
  // An embedded preview whose bytes are a JPEG (exiftool also lists a placeholder).
  bool jpegPreview = false;
};

// Photos Save As must save: they hold an image the program reads.
bool MustSave(const Source& s) {
  const std::string& r = s.relative;
  const Dump& d = s.exiftool;
  if (IsDamaged(r)) return false;
  const std::string e = Ext(r);
  // (A JPEG of metadata segments alone holds no image.)
  const bool sized = std::atoi(d.Value("File:ImageWidth").c_str()) > 0 || std::atoi(d.Value("IFD0:ImageWidth").c_str()) > 0;
  if (e == ".jpg" || e == ".jpeg" || e == ".tif" || e == ".tiff" || e == ".png" || e == ".psd") return sized;
  return IsRaw(r) && s.jpegPreview;
}

// Whether ImageMagick decodes the first image of a photo (its digest needs every pixel).
bool PeerDecodes(const std::string& path) {
  const sktest::RunResult r = sktest::Run({"identify", "-format", "%#", path + "[0]"});
  return r.exitCode == 0 && !r.out.empty();
}

// For each file, whether one of its embedded previews begins as a JPEG does: one
// exiftool run over all, its binary values in base64 ("/9j/" is FF D8 FF).
std::vector<bool> JPEGPreviews(const std::vector<std::string>& paths) {
  std::vector<bool> found(paths.size(), false);
  if (paths.empty()) return found;
  std::vector<std::string> args{"-j", "-b", "-a", "-G1", "-PreviewImage", "-JpgFromRaw", "-OtherImage"};
  args.insert(args.end(), paths.begin(), paths.end());
  const std::string json = sktest::ExiftoolOutput(args);
  // exiftool answers in the order given, one object per file with its SourceFile.
  for (size_t i = 0; i < paths.size(); ++i) {
    const size_t at = json.find("\"SourceFile\": \"" + paths[i] + "\"");
    if (at == std::string::npos) {
      ADD_FAILURE() << "exiftool did not answer for the previews of " << paths[i] << ": " << json.substr(0, 300);
      continue;
    }
    const size_t end = json.find("\"SourceFile\": ", at + 1);
    const std::string object = json.substr(at, end == std::string::npos ? std::string::npos : end - at);
    found[i] = object.find("\": \"base64:/9j/") != std::string::npos;
  }
  return found;
}

// "W H" of exiftool's size; false when it gives none.
bool SizeOf(const Dump& d, int* w, int* h) {
  return d.Has("Composite:ImageSize") && std::sscanf(d.Value("Composite:ImageSize").c_str(), "%d %d", w, h) == 2;
}

int OrientationOf(const Dump& d) {
  for (const char* k : {"IFD0:Orientation", "XMP-tiff:Orientation"})
    if (d.Has(k)) return std::atoi(d.Value(k).c_str());
  return 1;
}

void Judge(const OutputType& type, const Source& s, const sktest::RunResult& run, const std::string& outDir,
           std::map<std::string, std::vector<std::string>>& lossless) {
  const std::string head = std::string("save-as --type ") + type.name + " on " + s.relative + "\n";
  const std::string said = run.out + run.err;
  const std::string stem = fs::path(s.copy).stem().string();
  const std::string output = outDir + "/" + stem + type.extension;
  const std::string command = std::string("save-as --type ") + type.name;
  using skfidelity::Outcome;
  skfidelity::Note(command, s.relative, Outcome::kRun);
  if (skfidelity::CountedFailures([&] { EXPECT_EQ(sktest::ReadFile(s.copy), s.bytes) << head << "the photo itself changed"; }))
    skfidelity::Note(command, s.relative, Outcome::kCollateral);
  // The lines of the job's report that name the photo.
  std::string refusal, note;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("message: " + s.name + " could not be saved: ", 0) == 0) refusal = line;
    if (line.rfind("message: " + s.name + ": ", 0) == 0) note = line;
  }
  if (!fs::exists(output)) {
    if (skfidelity::CountedFailures([&] {
          EXPECT_NE(run.exitCode, 0) << head << "exit 0, but nothing was written: " << said;
          EXPECT_TRUE(!refusal.empty() && SaysWhy(refusal)) << head << "not saved, and not named with a reason: " << said;
          if (const char* unlisted = UnlistedTypeRefusal(s.exiftool)) {
            EXPECT_EQ(refusal, "message: " + s.name + " could not be saved: " + unlisted + ".")
                << head << "a photo of a type not listed is refused without naming its type";
          }
        }))
      skfidelity::Note(command, s.relative, Outcome::kFalseOutcome);
    if (UnlistedTypeRefusal(s.exiftool)) return;
    // (Where ImageMagick decodes no image from the photo either, its refusal in words is right.)
    if (skfidelity::CountedFailures([&] {
          EXPECT_FALSE(MustSave(s) && PeerDecodes(s.copy)) << head << "refused a photo that holds an image: " << refusal;
        }))
      skfidelity::Note(command, s.relative, Outcome::kAskedWrong);
    return;
  }
  skfidelity::Note(command, s.relative, Outcome::kWritten);
  if (skfidelity::CountedFailures([&] { EXPECT_TRUE(refusal.empty()) << head << "written, but reported not saved: " << refusal; }))
    skfidelity::Note(command, s.relative, Outcome::kFalseOutcome);
  const Dump after = skfidelity::ExiftoolJSONDump(output);
  Facts f{&s.exiftool, &after, Resolution(s.exiftool, false)};
  f.exiftoolSource = &s.exiftool;
  f.sourcePath = s.copy;
  f.exiftoolOutput = &after;
  f.jpeg = std::string(type.name) == "jpeg";
  f.tiff = std::string(type.name) == "tiff";
  f.psd = std::string(type.name) == "psd";
  const int askedWrong = skfidelity::CountedFailures([&] {
  if (!SizeOf(after, &f.width, &f.height)) ADD_FAILURE() << head << "exiftool reads no size of the new file";
  // The photo's own size, upright; a raw file's embedded preview only when the job
  // said it used one, and that one.
  int w = 0, h = 0;
  const int turn = OrientationOf(s.exiftool);
  f.turned = turn >= 2;
  if (SizeOf(s.exiftool, &w, &h)) {
    f.samePixels = !f.turned && w == f.width && h == f.height;
    if (turn >= 5 && turn <= 8) std::swap(w, h);
    // Fitted into the asked box, the longer side becomes the box.
    auto fit = [&](int* a, int* b) {
      if (type.box <= 0 || *a <= 0 || *b <= 0) return;
      const double k = double(type.box) / std::max(*a, *b);
      const int na = int(*a * k + 0.5), nb = int(*b * k + 0.5);
      *a = std::max(na, 1);
      *b = std::max(nb, 1);
    };
    fit(&w, &h);
    int pw = 0, ph = 0;
    const size_t of = note.find("embedded preview of ");
    if (IsRaw(s.relative) && of != std::string::npos &&
        std::sscanf(note.c_str() + of + 20, "%dx%d", &pw, &ph) == 2) {
      fit(&pw, &ph);
      EXPECT_TRUE(pw == f.width && ph == f.height) << head << "saved at " << f.width << "x" << f.height
                                                  << ", but the job said: " << note;
    } else {
      // (A box fit may round the shorter side either way.)
      auto near = [](int a, int b) { return a == b || a == b + 1 || a + 1 == b; };
      EXPECT_TRUE((near(f.width, w) && near(f.height, h)) || (IsRaw(s.relative) && near(f.width, h) && near(f.height, w)))
          << head << "not the photo's own image: " << f.width << "x" << f.height << " for a photo of " << w << "x" << h
          << (note.empty() ? "" : " (" + note + ")");
    }
  }
  // Every output type holds RGB pixels: a profile it carries is of RGB data.
  if (after.Has("ICC-header:ColorSpaceData")) {
    EXPECT_EQ(after.Value("ICC-header:ColorSpaceData"), "RGB ") << head << "the new file's profile is not of its RGB pixels";
  }
  });
  if (askedWrong) skfidelity::Note(command, s.relative, Outcome::kAskedWrong);
  bool collateral = ExpectOnlyAllowed("exiftool", f, head);
  if (s.exiv2Reads) {
    bool reads = false;
    const Dump after2 = skfidelity::Exiv2Dump(output, &reads);
    collateral |= skfidelity::CountedFailures([&] { EXPECT_TRUE(reads) << head << "exiv2 does not read the new file"; }) > 0;
    Facts g = f;
    g.source = &s.exiv2;
    g.output = &after2;
    g.exiv2 = true;
    collateral |= ExpectOnlyAllowed("exiv2", g, head);
  }
  if (collateral) skfidelity::Note(command, s.relative, Outcome::kCollateral);
  if (type.lossless) lossless[s.relative].push_back(output);
}

// The lossless outputs of each photo hold the same pixels: ImageMagick's digests, of
// every file in one run.
void ExpectSamePixels(const std::map<std::string, std::vector<std::string>>& lossless) {
  std::vector<std::string> argv{"identify", "-quiet", "-format", "%i %#\n"};
  for (const auto& [relative, outputs] : lossless) argv.insert(argv.end(), outputs.begin(), outputs.end());
  std::map<std::string, std::string> digest;
  std::istringstream in(sktest::Run(argv).out);
  for (std::string line; std::getline(in, line);)
    if (const size_t gap = line.rfind(' '); gap != std::string::npos) digest[line.substr(0, gap)] = line.substr(gap + 1);
  for (const auto& [relative, outputs] : lossless)
    for (const std::string& o : outputs) {
      const std::string head = "save-as --type " + std::string(o.size() > 4 && Lower(o.substr(o.size() - 4)) == ".psd" ? "psd" : "tiff") +
                               " on " + relative + "\n";
      EXPECT_TRUE(digest.count(o)) << head << "ImageMagick does not decode the new file";
      if (digest.count(o) && digest.count(outputs.front())) {
        EXPECT_EQ(digest[o], digest[outputs.front()]) << head << "the TIFF and the Photoshop file hold different pixels";
      }
    }
}

// ---- Faults still open ----

struct OpenFault {
  const char* type;
  const char* file;
  const char* words;
};
const OpenFault kOpenFaults[] = {
#include "SaveAsOpenFaults.inc"
};

// ---- The cases: the files in a few groups, each group one folder for every type ----

constexpr size_t kFilesPerCase = 20;

std::vector<size_t> Cases() {
  std::vector<size_t> cases;
  const size_t files = std::max<size_t>(AllFiles().size(), 1);
  for (size_t f = 0; f < files; f += kFilesPerCase) cases.push_back(f);
  return cases;
}

class SaveAs : public ::testing::TestWithParam<size_t> {};

TEST_P(SaveAs, KeepsEveryPhotoWholeAndInventsNothing) {
  const std::vector<std::string> files = AllFiles();
  SK_REQUIRE_SAMPLES();
  if (files.empty()) SK_MISSING("the camera test files");
  for (const char* tool : {"exiftool", "exiv2", "identify"}) SK_SKIP_WITHOUT_PROGRAM(tool);
  const std::vector<std::string> group(files.begin() + GetParam(),
                                       files.begin() + std::min(files.size(), GetParam() + kFilesPerCase));
  const std::string dir = sktest::MakeTempDir("saveas");
  fs::create_directory(dir + "/in");
  std::vector<Source> sources;
  std::vector<std::string> copies;
  for (size_t i = 0; i < group.size(); ++i) {
    Source& s = sources.emplace_back();
    s.relative = group[i];
    // A number before the name keeps two stems from pairing as raw and JPEG.
    s.name = std::to_string(i) + "_" + fs::path(group[i]).filename().string();
    s.copy = dir + "/in/" + s.name;
    fs::copy_file(sktest::TestDataPath(group[i]), s.copy);
    s.bytes = sktest::ReadFile(s.copy);
    copies.push_back(s.copy);
  }
  const std::vector<Dump> dumps = skfidelity::ExiftoolJSONDumps(copies);
  std::vector<std::string> raws;
  for (const Source& s : sources)
    if (IsRaw(s.relative)) raws.push_back(s.copy);
  const std::vector<bool> previews = JPEGPreviews(raws);
  for (size_t i = 0, r = 0; i < sources.size(); ++i) {
    if (IsRaw(sources[i].relative)) sources[i].jpegPreview = previews[r++];
    sources[i].exiftool = dumps[i];
    // (exiftool's JSON holds only the first of the photo's warnings: a later one carried is no new one.)
    for (const std::string& w : skfidelity::ExiftoolAllWarnings(sources[i].copy)) sources[i].exiftool.warnings.insert(w);
    sources[i].exiv2 = skfidelity::Exiv2Dump(sources[i].copy, &sources[i].exiv2Reads);
  }

  // A damaged file is read under time limits: its faults may or may not show.
  const std::set<std::string> inGroup(group.begin(), group.end());
  std::vector<skfidelity::OpenEntry> open;
  for (const OpenFault& o : kOpenFaults)
    if (inGroup.count(o.file))
      open.push_back({std::string("--type ") + o.type + " on " + o.file + "\n", o.words,
                      std::string(o.type) + " on " + o.file + ": " + o.words, IsDamaged(o.file)});
  skfidelity::HoldOpenFaults(open, [&] {
    std::map<std::string, std::vector<std::string>> lossless;
    for (const OutputType& type : kTypes) {
      const std::string out = dir + "/out-" + type.name;
      std::vector<std::string> argv{sktest::SktoolPath(), "save-as", dir + "/in", out, "--type", type.name,
                                    "--resolution", std::to_string(kAskedResolution)};
      if (type.box > 0) argv.insert(argv.end(), {"--scale", "box", "--box", std::to_string(type.box)});
      const sktest::RunResult run = sktest::Run(argv);
      for (const Source& s : sources) Judge(type, s, run, out, lossless);
      // Every photo saved: the run says so by its exit.
      const bool all = std::all_of(sources.begin(), sources.end(), [&](const Source& s) {
        return fs::exists(out + "/" + fs::path(s.copy).stem().string() + type.extension);
      });
      if (all && skfidelity::CountedFailures([&] {
            EXPECT_EQ(run.exitCode, 0) << "save-as --type " << type.name << " on " << group.front()
                                       << " (the group's exit)\nevery photo saved, but exit " << run.exitCode << ": "
                                       << run.out << run.err;
          }))
        skfidelity::Note(std::string("save-as --type ") + type.name, group.front() + " (the group's exit)",
                         skfidelity::Outcome::kFalseOutcome);
    }
    ExpectSamePixels(lossless);
  });
}

std::string CaseName(const ::testing::TestParamInfo<size_t>& info) {
  const std::vector<std::string> files = AllFiles();
  std::string name = files.empty() ? "none" : files[info.param];
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(AllFiles, SaveAs, ::testing::ValuesIn(Cases()), CaseName);

// A JPEG that holds metadata and no picture is named with the reason and nothing is
// saved from it, whatever the type; the photo after it is saved.
TEST(SaveAsWithoutAPicture, NamesTheFileAndSavesTheRest) {
  const std::string source = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
  SK_SKIP_WITHOUT_TESTDATA(source);
  const std::string dir = sktest::MakeTempDir("saveasframeless");
  fs::create_directory(dir + "/in");
  const std::string photo = sktest::ReadFile(source), frameless = skfidelity::MetadataOnlyJPEG(photo);
  sktest::WriteFile(dir + "/in/0_frameless.jpg", frameless);
  sktest::WriteFile(dir + "/in/1_photo.jpg", photo);
  for (const OutputType& type : kTypes) {
    SCOPED_TRACE(type.name);
    const std::string out = dir + "/out-" + type.name;
    const sktest::RunResult run =
        sktest::Run({sktest::SktoolPath(), "save-as", dir + "/in", out, "--type", type.name});
    EXPECT_NE(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("message: 0_frameless.jpg could not be saved: it has no image data"), std::string::npos)
        << run.out << run.err;
    EXPECT_FALSE(fs::exists(out + "/0_frameless" + type.extension));
    EXPECT_TRUE(fs::exists(out + "/1_photo" + type.extension)) << run.out << run.err;
    EXPECT_TRUE(sktest::ReadFile(dir + "/in/0_frameless.jpg") == frameless);
  }
}

}  // namespace

SK_HARNESS_RUN_SUMMARY()
