// The photo's own EXIF carried into a new file: read from the source's TIFF
// structure and laid out again at another place, exiftool reads the same metadata
// (and a maker note whose values count from the TIFF header still reads), while the
// old image's structure stays behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Metadata/EXIFByteOrder.h"
#include "Metadata/EXIFCarry.h"
#include "TestSupport.h"

namespace {

// exiftool's "group:tag value" lines of the groups asked for, and its warnings.
std::map<std::string, std::string> Tags(const std::string& path, const std::set<std::string>& groups,
                                        std::string* warnings = nullptr) {
  const sktest::RunResult r = sktest::Run({"exiftool", "-a", "-G1", "-s", "-n", "-e", path});
  std::map<std::string, std::string> out;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    const size_t close = line.find(']'), colon = line.find(" : ");
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos) continue;
    const std::string group = line.substr(1, close - 1);
    std::string tag = line.substr(close + 1, colon - close - 1);
    tag.erase(0, tag.find_first_not_of(' '));
    tag.erase(tag.find_last_not_of(' ') + 1);
    if (group == "ExifTool" && tag == "Warning" && warnings) *warnings += line.substr(colon + 3) + "\n";
    if (groups.count(group)) out[group + ":" + tag] = line.substr(colon + 3);
  }
  return out;
}

// exiftool's warnings with its checks of the file's structure.
std::set<std::string> ValidationWarnings(const std::string& path) {
  std::istringstream in(sktest::Run({"exiftool", "-a", "-s", "-s", "-s", "-validate", "-warning", path}).out);
  std::set<std::string> out;
  for (std::string line; std::getline(in, line);) out.insert(line);
  return out;
}

// A file of the tree laid out at `origin`, zeros before it: offsets far from the source's.
std::string FileAt(const EXIFCarriedTree& tree, uint32_t origin) {
  std::string file(tree.bigEndian ? "MM" : "II", 2);
  file.append(6, '\0');
  EXIFPutUShort(file.data() + 2, 42, tree.bigEndian);
  EXIFPutULong(file.data() + 4, origin, tree.bigEndian);
  file.resize(origin, '\0');
  return file + EXIFLayOutTree(tree, tree.ifd0, origin);
}

// The TIFF header of a JPEG's Exif segment and the segment's end.
bool ExifSegment(const std::string& jpeg, uint64_t* base, uint64_t* end) {
  for (size_t at = 2; at + 10 < jpeg.size() && uint8_t(jpeg[at]) == 0xFF;) {
    const size_t size = (uint8_t(jpeg[at + 2]) << 8) | uint8_t(jpeg[at + 3]);
    if (uint8_t(jpeg[at + 1]) == 0xE1 && jpeg.compare(at + 4, 6, std::string("Exif\0\0", 6)) == 0) {
      *base = at + 10;
      *end = at + 2 + size;
      return true;
    }
    at += 2 + size;
  }
  return false;
}

// (A value naming a place in the file, such as a preview's start, follows the new place.)
std::map<std::string, std::string> WithoutPlaces(std::map<std::string, std::string> tags) {
  for (auto it = tags.begin(); it != tags.end();)
    it = it->first.find("Start") != std::string::npos || it->first.find("Offset") != std::string::npos ? tags.erase(it)
                                                                                                        : std::next(it);
  return tags;
}

const std::set<std::string> kCarried = {"IFD0", "ExifIFD", "GPS", "InteropIFD"};

struct BuiltCase {
  const char* name;
  const char* order;  // tiffcp's byte-order option
};

TEST(EXIFCarry, ATIFFsMetadataIsCarriedAndItsStructureStaysBehind) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("convert");
  SK_SKIP_WITHOUT_PROGRAM("tiffcp");
  const std::string dir = sktest::MakeTempDir("carry");
  for (const BuiltCase& c : {BuiltCase{"motorola", "-B"}, BuiltCase{"intel", "-L"}}) {
    SCOPED_TRACE(c.name);
    const std::string source = dir + "/" + c.name + ".tif";
    ASSERT_EQ(sktest::Run({"convert", "-size", "5x3", "xc:red", "-compress", "none", source + ".tmp.tif"}).exitCode, 0);
    ASSERT_EQ(sktest::Run({"tiffcp", c.order, source + ".tmp.tif", source}).exitCode, 0);
    ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-Make=Maker", "-Model=Model One",
                           "-Orientation#=6", "-Artist=Someone", "-Software=Other program", "-ExposureTime=0.004",
                           "-ISO=200", "-DateTimeOriginal=2020:01:02 03:04:05", "-GPSLatitude=10.5",
                           "-GPSLatitudeRef=N", "-GPSAltitude=12", "-InteropIndex=R98", "-UserComment=a comment",
                           source})
                  .exitCode, 0);
    EXIFCarriedTree tree;
    ASSERT_TRUE(EXIFReadCarriedTree(source, 0, 0, tree));
    EXPECT_EQ(tree.bigEndian, std::string(c.order) == "-B");
    for (const EXIFCarriedEntry& e : tree.ifd0) {
      // The old image's size, strips and layout are no new file's.
      EXPECT_TRUE(e.tag != 256 && e.tag != 257 && e.tag != 273 && e.tag != 279 && e.tag != 259 && e.tag != 34665)
          << e.tag;
    }
    EXIFCarriedUpright(tree);
    const std::string block = dir + "/" + c.name + "-block.tif";
    const std::string far = dir + "/" + c.name + "-far.tif";
    sktest::WriteFile(block, EXIFBuildCarriedBlock(tree));
    sktest::WriteFile(far, FileAt(tree, 70002));
    std::map<std::string, std::string> want = Tags(source, kCarried);
    for (const char* structure : {"ImageWidth", "ImageHeight", "BitsPerSample", "Compression", "StripOffsets",
                                  "StripByteCounts", "RowsPerStrip", "SamplesPerPixel", "PhotometricInterpretation",
                                  "PlanarConfiguration", "SubfileType", "FillOrder", "MinSampleValue",
                                  "MaxSampleValue"})
      want.erase(std::string("IFD0:") + structure);
    ASSERT_EQ(want["IFD0:Orientation"], "6");
    want["IFD0:Orientation"] = "1";  // the turn is in the new pixels
    ASSERT_TRUE(want.count("GPS:GPSLatitude") && want.count("InteropIFD:InteropIndex") &&
                want.count("ExifIFD:UserComment"));
    for (const std::string& path : {block, far}) {
      SCOPED_TRACE(path);
      std::string warnings;
      EXPECT_EQ(Tags(path, kCarried, &warnings), want);
      EXPECT_EQ(warnings, "");
    }
  }
}

// Maker notes whose values count from the TIFF header (Canon's bare directory) and
// ones with a header of their own, ones with values behind their stated end, one
// an editor moved without mending its values and one that counts from itself: laid
// out far from their old place, they read the same.
TEST(EXIFCarry, MakerNotesReadTheSameAtTheirNewPlace) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string dir = sktest::MakeTempDir("carrynote");
  const struct {
    const char* file;
    const char* group;
    std::vector<std::string> gone = {};  // keys of a preview no new file holds
  } cases[] = {{"jpeg/exif/Canon_EOS_350D.jpg", "Canon"},
               {"jpeg/exif/Nikon_D40.jpg", "Nikon"},
               {"jpeg/exif/Apple_iPhone_6.jpg", "Apple"},
               // Its values count from the place its footer names, not from the note's own.
               {"jpeg/exif/Canon_PowerShot_A85.jpg", "Canon"},
               // Its original decision data lies inside the note, at a place its directory states.
               {"jpeg/makernote-stubs/Canon1DmkIII.jpg", "Canon"},
               // Two of its values lie behind the note's stated end.
               {"jpeg/progressive/Canon_EOS_6D_progressive.jpg", "Canon"},
               // A note of its own TIFF header whose preview directory and preview lie behind its end.
               {"jpeg/exif/Nikon_E5700.jpg", "PreviewIFD"},
               // Olympus's sub-directories kept as blocks inside the note, and its preview there.
               {"jpeg/makernote-stubs/OlympusE1.jpg", "Olympus"},
               // A Leica note whose values count from its own start, though others of its header do not.
               {"jpeg/exif/Leica_T_Typ701.jpg", "Leica"},
               // Minolta's preview inside its note moves with it; one behind the photo's image data goes.
               {"jpeg/makernote-stubs/Minolta.jpg", "Minolta"},
               // A value at a place outside the note, which no reader finds: none is found there either.
               {"jpeg/exif/Sanyo_S1.jpg", "Sanyo"},
               // Olympus's camera settings place their preview behind the photo's image data: it goes.
               {"damaged/corrupted.jpg", "Olympus", {"Olympus:PreviewImageStart", "Olympus:PreviewImageLength"}},
               // A big-endian Casio note with numbers that land inside its own directory,
               // and a preview of no bytes, which goes.
               {"testdata2/jpeg/Casio_EX-100_mn.jpg", "Casio", {"Casio:PreviewImageStart", "Casio:PreviewImageLength"}},
               // A big-endian Casio note in a little-endian file, its preview inside it
               // and a few of the preview's bytes behind its end.
               {"testdata2/jpeg/Casio_QV-R51_preview.jpg", "Casio"},
               // An Olympus value that runs past the note's end and one past the Exif segment's.
               {"testdata2/jpeg/Olympus_C40Z_empty_interop.jpg", "Olympus"},
               // A little-endian Panasonic note in a big-endian file that an editor moved
               // without mending its offsets: a value runs into it from before it.
               {"testdata2/jpeg/Panasonic_DMC-LX2_xptitle_accents.jpg", "Panasonic"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = sktest::TestDataPath(c.file);
    if (path.empty()) SK_MISSING(c.file);
    const std::string jpeg = sktest::ReadFile(path);
    uint64_t base = 0, end = 0;
    ASSERT_TRUE(ExifSegment(jpeg, &base, &end));
    EXIFCarriedTree tree;
    ASSERT_TRUE(EXIFReadCarriedTree(path, base, end, tree));
    ASSERT_NE(tree.makerNoteSource, 0u);
    std::string photoWarnings;
    std::map<std::string, std::string> want = Tags(path, {c.group}, &photoWarnings);
    ASSERT_GT(want.size(), 5u);
    for (const std::string& key : c.gone) EXPECT_EQ(want.erase(key), 1u) << key;
    const std::set<std::string> had = ValidationWarnings(path);
    const std::string block = dir + "/block.tif", far = dir + "/far.tif";
    sktest::WriteFile(block, EXIFBuildCarriedBlock(tree));
    sktest::WriteFile(far, FileAt(tree, 300000));
    for (const std::string& out : {block, far}) {
      SCOPED_TRACE(out);
      std::string warnings;
      EXPECT_EQ(WithoutPlaces(Tags(out, {c.group}, &warnings)), WithoutPlaces(want));
      // (A warning of the note's offsets the photo gave too, word for word, is the note's own.)
      std::istringstream lines(warnings);
      for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.find("maker notes") == std::string::npos || photoWarnings.find(line) != std::string::npos)
            << line;
      // (exiftool's checks of the note's own data blocks, such as Canon's original
      // decision data: none the photo had not.)
      // (exiftool words a value at no place so where it reads the note from a TIFF file.)
      // An image the note places (its preview) is found where the note now states it.
      const bool unfound = std::any_of(had.begin(), had.end(), [](const std::string& h) {
        return h.rfind("[minor] Bad offset for MakerNotes ", 0) == 0;
      });
      for (const std::string& w : ValidationWarnings(out))
        EXPECT_TRUE(had.count(w) || (unfound && w.rfind("[minor] Error reading value for MakerNotes entry ", 0) == 0) ||
                    (w.find("MakerNotes") == std::string::npos && w.find("decision data") == std::string::npos &&
                     w.find("past end of file") == std::string::npos))
            << w;
    }
  }
}

// exiv2's lines of one group ("Exif.Pentax."), in the order it gives them.
std::string Exiv2Group(const std::string& path, const std::string& group) {
  std::istringstream in(sktest::Run({"exiv2", "-q", "-pa", path}).out);
  std::string lines;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(group, 0) == 0) lines += line + "\n";
  return lines;
}

// exiv2's lines without those of the keys given (the places of a preview, which follow
// the note, or a preview no new file holds).
std::string Exiv2Without(std::string lines, const std::vector<std::string>& keys) {
  std::istringstream in(lines);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (std::none_of(keys.begin(), keys.end(), [&](const std::string& k) { return line.rfind(k + " ", 0) == 0; }))
      kept += line + "\n";
  return kept;
}

// Notes of a byte order of their own count from the TIFF header (Pentax's; Casio's,
// big-endian in every file), and an Olympus note's values past its end and past the
// Exif segment's: exiv2, which takes them so, reads the same values of a note laid
// out far from its old place.
TEST(EXIFCarry, NotesReadTheSameToExiv2) {
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  const std::string dir = sktest::MakeTempDir("carryexiv2");
  const struct {
    const char* file;
    const char* group;
    const char* shows;                   // a value exiv2 reads of the note
    std::vector<std::string> left = {};  // keys compared apart: places that move, a preview that goes
  } cases[] = {
      {"jpeg/makernote-stubs/Pentax.jpg", "Exif.Pentax.", "Exif.Pentax.ShotInfo"},
      {"jpeg/exif/Pentax_istD.jpg", "Exif.Pentax.", "Exif.Pentax.ShotInfo"},
      {"testdata2/jpeg/Casio_QV-R51_preview.jpg", "Exif.Casio2.", "Exif.Casio2.HometownCity",
       {"Exif.Casio2.PreviewImageStart"}},
      {"testdata2/jpeg/Casio_EX-100_mn.jpg", "Exif.Casio2.", "Exif.Casio2.ObjectDistance",
       {"Exif.Casio2.PreviewImageStart", "Exif.Casio2.PreviewImageLength"}},
      {"testdata2/jpeg/Olympus_C40Z_empty_interop.jpg", "Exif.Olympus.", "Exif.Olympus.CameraID",
       {"Exif.Olympus.DataDump"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = sktest::TestDataPath(c.file);
    if (path.empty()) SK_MISSING(c.file);
    const std::string jpeg = sktest::ReadFile(path);
    uint64_t base = 0, end = 0;
    ASSERT_TRUE(ExifSegment(jpeg, &base, &end));
    EXIFCarriedTree tree;
    ASSERT_TRUE(EXIFReadCarriedTree(path, base, end, tree));
    EXPECT_TRUE(tree.makerNoteRelative);
    const std::string want = Exiv2Group(path, c.group);
    ASSERT_NE(want.find(c.shows), std::string::npos) << want;
    const std::string far = dir + "/far.tif";
    sktest::WriteFile(far, FileAt(tree, 300000));
    const std::string got = Exiv2Group(far, c.group);
    EXPECT_EQ(Exiv2Without(got, c.left), Exiv2Without(want, c.left));
    // A preview's place that moved with the note leads to the same bytes.
    auto number = [](const std::string& lines, const std::string& key) {
      const size_t at = lines.find(key + " ");
      return at == std::string::npos ? 0ul : std::stoul(lines.substr(lines.find_last_of(' ', lines.find('\n', at)) + 1));
    };
    const unsigned long was = number(want, "Exif.Casio2.PreviewImageStart"),
                        length = number(want, "Exif.Casio2.PreviewImageLength");
    if (was && length) {
      const unsigned long now = number(got, "Exif.Casio2.PreviewImageStart");
      const std::string file = sktest::ReadFile(far);
      ASSERT_LE(now + length, file.size());
      EXPECT_TRUE(file.compare(now, length, jpeg, base + was, length) == 0) << was << " -> " << now;
    }
  }
}

TEST(EXIFCarry, ANikonNotesEmbeddedPreviewIsCutForASegment) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string path = sktest::TestDataPath("raw/nikon/Nikon_D7100_truncated.nef");
  if (path.empty()) SK_MISSING("raw/nikon/Nikon_D7100_truncated.nef");
  EXIFCarriedTree tree;
  ASSERT_TRUE(EXIFReadCarriedTree(path, 0, 0, tree));
  ASSERT_GT(EXIFBuildCarriedBlock(tree).size(), 65535u);
  ASSERT_TRUE(EXIFDropNotePreview(tree));
  const std::string block = EXIFBuildCarriedBlock(tree);
  EXPECT_LT(block.size() + 8, 65535u);
  const std::string out = sktest::MakeTempDir("carrypreview") + "/block.tif";
  sktest::WriteFile(out, block);
  std::map<std::string, std::string> want = Tags(path, {"Nikon", "PreviewIFD"});
  ASSERT_EQ(want.erase("PreviewIFD:PreviewImageStart") + want.erase("PreviewIFD:PreviewImageLength"), 2u);
  ASSERT_GT(want.size(), 50u);
  std::string warnings;
  EXPECT_EQ(Tags(out, {"Nikon", "PreviewIFD"}, &warnings), want);
  EXPECT_EQ(warnings, "");

  const std::string canon = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
  if (canon.empty()) SK_MISSING("jpeg/exif/Canon_EOS_350D.jpg");
  uint64_t base = 0, end = 0;
  ASSERT_TRUE(ExifSegment(sktest::ReadFile(canon), &base, &end));
  EXIFCarriedTree other;
  ASSERT_TRUE(EXIFReadCarriedTree(canon, base, end, other));
  const std::string before = EXIFBuildCarriedBlock(other);
  EXPECT_FALSE(EXIFDropNotePreview(other));
  EXPECT_EQ(EXIFBuildCarriedBlock(other), before);
}

// A JPEG's Exif segment copied as it is: a preview its maker note places behind the
// photo's image data (outside the segment) goes from the note, every other value of
// the note reading the same where it was; a note whose preview lies inside stays.
TEST(EXIFCarry, ACopiedSegmentsNoteLosesOnlyAPreviewOutsideIt) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const struct {
    const char* file;
    std::vector<std::string> gone;
  } cases[] = {// Olympus's camera settings place the preview 1.9 MB on.
               {"damaged/corrupted.jpg", {"Olympus:PreviewImageStart", "Olympus:PreviewImageLength"}},
               // Olympus's camera settings kept as a block inside the note, the preview there too.
               {"jpeg/makernote-stubs/OlympusE1.jpg", {}}};
  const std::string dir = sktest::MakeTempDir("carrysegment");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = sktest::TestDataPath(c.file);
    if (path.empty()) SK_MISSING(c.file);
    const std::string jpeg = sktest::ReadFile(path);
    uint64_t base = 0, end = 0;
    ASSERT_TRUE(ExifSegment(jpeg, &base, &end));
    const std::string before = jpeg.substr(base, end - base);
    std::string block = before;
    EXPECT_EQ(EXIFDropOuterNotePreview(block), !c.gone.empty());
    if (c.gone.empty()) {
      EXPECT_EQ(block, before);
    }
    std::map<std::string, std::string> want = Tags(path, {"Olympus"});
    ASSERT_GT(want.size(), 20u);
    for (const std::string& key : c.gone) EXPECT_EQ(want.erase(key), 1u) << key;
    const std::string out = dir + "/block.tif";
    sktest::WriteFile(out, block);
    std::string warnings;
    EXPECT_EQ(WithoutPlaces(Tags(out, {"Olympus"}, &warnings)), WithoutPlaces(want));
    EXPECT_EQ(warnings.find("past end of file"), std::string::npos) << warnings;
  }
}

// A DNG keeps the camera's maker note in its private data, in the note's own byte
// order (here Intel's in a Motorola file) with the place it had in the camera's file:
// carried in the Exif directory, it reads the same laid out anywhere. The DNG's
// camera facts are carried with it; what renders its raw data stays behind. Private
// data that is no note, or whose stated length overruns it, carries none.
TEST(EXIFCarry, ADNGsCopyOfTheMakerNoteIsCarriedInTheExifDirectory) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string path = sktest::TestDataPath("raw/dng/Canon_EOS_350D_converted_stub.dng");
  if (path.empty()) SK_MISSING("raw/dng/Canon_EOS_350D_converted_stub.dng");
  const std::string dir = sktest::MakeTempDir("carrydng");
  EXIFCarriedTree tree;
  ASSERT_TRUE(EXIFReadCarriedTree(path, 0, 0, tree));
  EXPECT_TRUE(tree.bigEndian);
  EXPECT_TRUE(tree.makerNoteOwnOrder && !tree.makerNoteBigEndian);
  EXPECT_TRUE(tree.makerNoteRelative);
  const std::set<std::string> groups = {"Canon", "CanonCustom", "IFD0"};
  std::map<std::string, std::string> want = Tags(path, groups);
  ASSERT_GT(want.count("Canon:SerialNumber") + want.count("CanonCustom:MirrorLockup"), 1u);
  // (Only IFD0's camera facts: its image structure and raw rendering are the DNG's own.)
  for (auto it = want.begin(); it != want.end();)
    it = it->first.rfind("IFD0:", 0) == 0 && it->first != "IFD0:UniqueCameraModel" &&
                 it->first != "IFD0:LocalizedCameraModel" && it->first != "IFD0:CameraSerialNumber" &&
                 it->first != "IFD0:DNGLensInfo" && it->first != "IFD0:OriginalRawFileName"
             ? want.erase(it)
             : std::next(it);
  ASSERT_EQ(want.count("IFD0:CameraSerialNumber") + want.count("IFD0:UniqueCameraModel"), 2u);
  const std::string block = dir + "/block.tif", far = dir + "/far.tif";
  sktest::WriteFile(block, EXIFBuildCarriedBlock(tree));
  sktest::WriteFile(far, FileAt(tree, 300000));
  for (const std::string& out : {block, far}) {
    SCOPED_TRACE(out);
    std::string warnings;
    std::map<std::string, std::string> got = Tags(out, groups, &warnings);
    for (auto it = got.begin(); it != got.end();)
      it = it->first.rfind("IFD0:", 0) == 0 && !want.count(it->first) ? got.erase(it) : std::next(it);
    EXPECT_EQ(WithoutPlaces(got), WithoutPlaces(want));
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(Tags(out, {"IFD0"}).count("IFD0:ColorMatrix1"), 0u);
  }

  // Private data of other makes, and a note's length past the data's end.
  const std::string dng = sktest::ReadFile(path);
  const size_t at = dng.find(std::string("Adobe\0MakN", 10));
  ASSERT_NE(at, std::string::npos);
  for (const std::string& bad : {std::string("Adobe\0SR2\0", 10), std::string("Adobe\0MakN\x7f\xff\xff\xff", 14)}) {
    std::string copy = dng;
    copy.replace(at, bad.size(), bad);
    const std::string changed = dir + "/changed.dng";
    sktest::WriteFile(changed, copy);
    EXIFCarriedTree other;
    ASSERT_TRUE(EXIFReadCarriedTree(changed, 0, 0, other));
    EXPECT_EQ(other.makerNoteSource, 0u);
    for (const EXIFCarriedEntry& e : other.exif) EXPECT_NE(e.tag, 37500);
  }
}

// Exif tags a camera wrote in IFD0 are carried in the Exif (or Interoperability)
// directory, where the standard puts them: a copy the Exif directory already holds
// is left out, and one it holds with another value stays where it was.
TEST(EXIFCarry, ExifTagsOfIFD0GoToTheirOwnDirectory) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string dir = sktest::MakeTempDir("carrymisplaced");
  const struct {
    const char* file;
    bool changeCopy;  // the IFD0 copy's value made to differ from the Exif directory's
    std::vector<std::string> want, absent;
  } cases[] = {
      {"jpeg/exif/Canon_PowerShot_A85.jpg", false,
       {"ExifIFD:SceneCaptureType", "ExifIFD:CustomRendered", "ExifIFD:WhiteBalance", "InteropIFD:RelatedImageWidth"},
       {"IFD0:SceneCaptureType", "IFD0:CustomRendered", "IFD0:WhiteBalance", "IFD0:RelatedImageWidth"}},
      {"jpeg/exif/Nikon_E5700.jpg", false, {"ExifIFD:DateTimeOriginal"}, {"IFD0:DateTimeOriginal"}},
      {"jpeg/exif/Nikon_E5700.jpg", true, {"ExifIFD:DateTimeOriginal", "IFD0:DateTimeOriginal"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.changeCopy ? " (changed copy)" : ""));
    const std::string path = sktest::TestDataPath(c.file);
    if (path.empty()) SK_MISSING(c.file);
    std::string jpeg = sktest::ReadFile(path);
    uint64_t base = 0, end = 0;
    ASSERT_TRUE(ExifSegment(jpeg, &base, &end));
    const std::string source = dir + "/source.jpg";
    if (c.changeCopy) {
      // The first of the two equal date texts is IFD0's (its directory comes first).
      const size_t at = jpeg.find("2002:08:22 15:38:49", base);
      ASSERT_NE(at, std::string::npos);
      ASSERT_NE(jpeg.find("2002:08:22 15:38:49", at + 1), std::string::npos);
      jpeg[at + 3] = '3';
    }
    sktest::WriteFile(source, jpeg);
    const std::map<std::string, std::string> was = Tags(source, kCarried);
    EXIFCarriedTree tree;
    ASSERT_TRUE(EXIFReadCarriedTree(source, base, end, tree));
    const std::string block = dir + "/block.tif";
    sktest::WriteFile(block, EXIFBuildCarriedBlock(tree));
    std::string warnings;
    const std::map<std::string, std::string> got = Tags(block, kCarried, &warnings);
    for (const std::string& key : c.want) {
      const std::string tag = key.substr(key.find(':') + 1);
      const std::string from = was.count("IFD0:" + tag) && !c.changeCopy ? "IFD0:" + tag : key;
      EXPECT_TRUE(got.count(key) && was.count(from) && got.at(key) == was.at(from)) << key;
    }
    for (const std::string& key : c.absent) EXPECT_EQ(got.count(key), 0u) << key;
    EXPECT_EQ(warnings.find("Wrong IFD"), std::string::npos) << warnings;
  }
}

// Print Image Matching in a JPEG's APP6 segment is found (a TIFF structure of its own
// holds it); a JPEG without one gives none.
TEST(EXIFCarry, PrintImageMatchingOfItsOwnSegmentIsFound) {
  const std::string with = sktest::TestDataPath("jpeg/makernote-stubs/ExifTool.jpg");
  const std::string without = sktest::TestDataPath("jpeg/exif/Canon_EOS_350D.jpg");
  if (with.empty() || without.empty()) SK_MISSING("jpeg/makernote-stubs/ExifTool.jpg");
  std::string block;
  ASSERT_TRUE(EXIFJPEGPrintIM(with, block));
  EXPECT_EQ(block.substr(0, 12), std::string("PrintIM\0" "0250", 12));
  EXPECT_FALSE(EXIFJPEGPrintIM(without, block));
  EXPECT_EQ(block, "");
}

// A GPS or Exif directory pointer typed LONG, SLONG (as some cameras write it) or
// IFD is followed all the same: the directory it points to is carried.
TEST(EXIFCarry, DirectoryPointersOfEveryIntegerTypeAreFollowed) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("convert");
  const std::string dir = sktest::MakeTempDir("carrypointer");
  const std::string source = dir + "/source.tif";
  ASSERT_EQ(sktest::Run({"convert", "-size", "4x2", "xc:blue", "-compress", "none", source}).exitCode, 0);
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-ISO=400", "-GPSLatitude=10.5",
                         "-GPSLatitudeRef=N", source})
                .exitCode, 0);
  const std::string bytes = sktest::ReadFile(source);
  const bool be = bytes.compare(0, 2, "MM") == 0;
  const uint32_t ifd0 = EXIFGetULong(bytes.data() + 4, be);
  const uint16_t count = EXIFGetUShort(bytes.data() + ifd0, be);
  for (const uint16_t type : {uint16_t(4), uint16_t(9), uint16_t(13)}) {
    SCOPED_TRACE(type);
    std::string file = bytes;
    for (uint32_t i = 0; i < count; ++i) {
      char* e = file.data() + ifd0 + 2 + 12 * i;
      const uint16_t tag = EXIFGetUShort(e, be);
      if (tag == 0x8769 || tag == 0x8825) EXIFPutUShort(e + 2, type, be);
    }
    const std::string path = dir + "/typed" + std::to_string(type) + ".tif";
    sktest::WriteFile(path, file);
    EXIFCarriedTree tree;
    ASSERT_TRUE(EXIFReadCarriedTree(path, 0, 0, tree));
    const std::string block = dir + "/block" + std::to_string(type) + ".tif";
    sktest::WriteFile(block, EXIFBuildCarriedBlock(tree));
    const std::map<std::string, std::string> got = Tags(block, {"ExifIFD", "GPS"});
    EXPECT_EQ(got.count("ExifIFD:ISO") ? got.at("ExifIFD:ISO") : "none", "400");
    EXPECT_EQ(got.count("GPS:GPSLatitude") ? got.at("GPS:GPSLatitude") : "none", "10.5");
  }
}

// The Exif version a directory must state where the photo's states none: the lowest
// whose tags it holds (exiftool warns of a tag newer than the stated version).
TEST(EXIFCarry, TheLowestExifVersionHasEveryTag) {
  static const struct {
    std::vector<uint16_t> tags;
    const char* version;
  } kCases[] = {
      {{}, "0221"},
      {{0x829A, 0x9003, 0xA002}, "0221"},
      {{0x829A, 0x8830}, "0230"},          // SensitivityType
      {{0x8833}, "0230"},                  // ISOSpeed
      {{0xA434, 0x829A}, "0230"},          // LensModel
      {{0x9011, 0x8830}, "0231"},          // OffsetTimeOriginal
      {{0x9400}, "0231"},                  // AmbientTemperature
      {{0xA462, 0x9010, 0x8830}, "0232"},  // a composite image's source exposure times
  };
  for (const auto& c : kCases) {
    std::vector<EXIFCarriedEntry> exif;
    for (uint16_t tag : c.tags) exif.push_back({tag, kEXIFTypeShort, 1, std::string(2, '\0')});
    EXPECT_EQ(EXIFLowestVersionFor(exif), c.version) << c.tags.size() << " tags";
  }
}

}  // namespace

namespace {

// An entry of no value, as a camera writes an Artist it was never given one for.
struct EmptyEntryCase {
  uint16_t tag;
  uint16_t type;
  const char* exiftoolKey;
  const char* exiv2Line;  // exiv2's key, type and count
};

}  // namespace

// Entries of no value (a count of zero) are the photo's own: they are carried, with
// their type and count, where the peers read them as before.
TEST(EXIFCarry, EntriesOfNoValueAreCarried) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  SK_SKIP_WITHOUT_PROGRAM("convert");
  const EmptyEntryCase cases[] = {
      {315, 2, "IFD0:Artist", "Exif.Image.Artist Ascii 0"},
      {33432, 2, "IFD0:Copyright", "Exif.Image.Copyright Ascii 0"},
      {0x4746, 3, "IFD0:Rating", "Exif.Image.Rating Short 0"},
  };
  const std::string dir = sktest::MakeTempDir("carryempty");
  const std::string made = dir + "/made.tif";
  ASSERT_EQ(sktest::Run({"convert", "-size", "4x2", "xc:green", "-compress", "none", made}).exitCode, 0);
  ASSERT_EQ(sktest::Run({"exiftool", "-q", "-overwrite_original", "-Artist=someone", "-Copyright=none given",
                         "-IFD0:Rating=3", "-Model=Model One", made})
                .exitCode, 0);
  // Each entry's count set to zero: an entry of no value with the photo's type.
  std::string bytes = sktest::ReadFile(made);
  const bool be = bytes.compare(0, 2, "MM") == 0;
  const uint32_t ifd0 = EXIFGetULong(bytes.data() + 4, be);
  const uint16_t count = EXIFGetUShort(bytes.data() + ifd0, be);
  int emptied = 0;
  for (uint32_t i = 0; i < count; ++i) {
    char* e = bytes.data() + ifd0 + 2 + 12 * i;
    for (const EmptyEntryCase& c : cases)
      if (EXIFGetUShort(e, be) == c.tag && EXIFGetUShort(e + 2, be) == c.type) {
        EXIFPutULong(e + 4, 0, be);
        ++emptied;
      }
  }
  ASSERT_EQ(emptied, 3);
  const std::string source = dir + "/source.tif";
  sktest::WriteFile(source, bytes);
  EXIFCarriedTree tree;
  ASSERT_TRUE(EXIFReadCarriedTree(source, 0, 0, tree));
  const std::string block = dir + "/block.tif";
  sktest::WriteFile(block, EXIFBuildCarriedBlock(tree));
  std::string warnings;
  const std::map<std::string, std::string> got = Tags(block, {"IFD0"}, &warnings);
  const std::string exiv2 = sktest::Run({"exiv2", "-q", "-pa", block}).out;
  std::string folded;
  for (char ch : exiv2)
    if (ch != ' ' || (!folded.empty() && folded.back() != ' ')) folded += ch;
  for (const EmptyEntryCase& c : cases) {
    SCOPED_TRACE(c.exiftoolKey);
    EXPECT_TRUE(got.count(c.exiftoolKey)) << "exiftool does not read it";
    EXPECT_NE(folded.find(std::string(c.exiv2Line) + " \n"), std::string::npos) << exiv2;
  }
  // (What has a value still has it.)
  EXPECT_EQ(got.count("IFD0:Model") ? got.at("IFD0:Model") : "none", "Model One");
  EXPECT_EQ(warnings, "");
}

namespace {

// A little-endian TIFF block: IFD0 of `ifd0` entries (each 12 bytes) with a pointer to
// a GPS directory of `gps` entries, each directory's values in its entries' fields.
std::string SmallTIFF(const std::vector<std::string>& ifd0, const std::vector<std::string>& gps) {
  std::string b("II*\0\x08\0\0\0", 8);
  auto u16 = [](uint16_t v) { return std::string{char(v & 0xff), char(v >> 8)}; };
  auto u32 = [&](uint32_t v) { return u16(uint16_t(v & 0xffff)) + u16(uint16_t(v >> 16)); };
  const uint32_t gpsAt = uint32_t(8 + 2 + 12 * (ifd0.size() + 1) + 4);
  b += u16(uint16_t(ifd0.size() + 1));
  for (const std::string& e : ifd0) b += e;
  b += u16(0x8825) + u16(4) + u32(1) + u32(gpsAt) + u32(0);
  b += u16(uint16_t(gps.size()));
  for (const std::string& e : gps) b += e;
  return b + u32(0);
}

std::string RawEntry(uint16_t tag, uint16_t type, uint32_t count, const std::string& field) {
  std::string e(12, '\0');
  EXIFPutUShort(e.data(), tag, false);
  EXIFPutUShort(e.data() + 2, type, false);
  EXIFPutULong(e.data() + 4, count, false);
  e.replace(8, field.size(), field);
  return e;
}

}  // namespace

// An entry of an unknown type (a damaged photo's) in a sub-directory, whose items of
// a byte each fit its field, reads in the carried block as in the photo to exiv2
// (which takes such items so) and stays unread by exiftool; one whose value would
// lie elsewhere (no reader knows how long) or one in IFD0 is junk and is left out.
TEST(EXIFCarry, EntriesOfAnUnknownTypeThatFitTheirFieldAreCarried) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("exiv2");
  const struct {
    uint16_t tag, type;
    uint32_t count;
    std::string field;
    bool carried;
  } cases[] = {
      {0x0001, 0, 2, std::string("N\0", 2), true},
      {0x0003, 0, 2, std::string("E\0", 2), true},
      {0x0006, 0, 1, std::string("\x2a", 1), true},
      {0x0004, 0x4242, 4, "abcd", true},
      {0x0010, 0, 8, std::string("\x40\0\0\0", 4), false},
      {0x0011, 0, 0, "", true},
  };
  std::vector<std::string> gps{RawEntry(0x0000, 1, 4, std::string("\2\2\0\0", 4))};
  for (const auto& c : cases) gps.push_back(RawEntry(c.tag, c.type, c.count, c.field));
  const std::string source = SmallTIFF({RawEntry(0x010f, 2, 4, std::string("Abc\0", 4)),
                                        RawEntry(0x9999, 0, 2, std::string("xy", 2))},
                                       gps);
  EXIFCarriedTree tree;
  ASSERT_TRUE(EXIFReadCarriedTreeBytes(source, tree));
  EXPECT_EQ(std::count_if(tree.ifd0.begin(), tree.ifd0.end(), [](const EXIFCarriedEntry& e) { return e.tag == 0x9999; }), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const auto it = std::find_if(tree.gps.begin(), tree.gps.end(), [&](const EXIFCarriedEntry& e) { return e.tag == c.tag; });
    ASSERT_EQ(it != tree.gps.end(), c.carried);
    if (!c.carried) continue;
    EXPECT_EQ(it->type, c.type);
    EXPECT_EQ(it->count, c.count);
    EXPECT_EQ(it->value, c.field.substr(0, c.count));
  }
  const std::string dir = sktest::MakeTempDir("carryunknown");
  const std::string before = dir + "/source.tif", after = dir + "/block.tif";
  sktest::WriteFile(before, source);
  sktest::WriteFile(after, EXIFBuildCarriedBlock(tree));
  auto gpsLines = [](const std::string& path) {
    std::istringstream in(sktest::Run({"exiv2", "-q", "-pa", path}).out);
    std::set<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("Exif.GPSInfo.", 0) == 0) lines.insert(line);
    return lines;
  };
  // (exiv2's reading of the one left out, at a place it guesses, aside.)
  std::set<std::string> want = gpsLines(before);
  ASSERT_EQ(std::erase_if(want, [](const std::string& l) { return l.rfind("Exif.GPSInfo.GPSImgDirectionRef ", 0) == 0; }),
            1u);
  ASSERT_TRUE(std::any_of(want.begin(), want.end(),
                          [](const std::string& l) { return l.rfind("Exif.GPSInfo.GPSLatitudeRef", 0) == 0; }));
  EXPECT_EQ(gpsLines(after), want);
  EXPECT_EQ(Tags(after, {"GPS"}), Tags(before, {"GPS"}));
}
