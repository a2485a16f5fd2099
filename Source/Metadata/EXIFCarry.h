// The photo's own EXIF carried into a new file made of its pixels (Save As): the
// metadata entries of IFD0 and the whole Exif, GPS and Interoperability directories
// read from the source's TIFF structure, and laid out again wherever the new file
// puts them. Entries that describe the old image's structure (its size, strips,
// compression, sub-images, raw data) stay behind; a maker note whose values count
// from the TIFF header has them moved with it. Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class KIVImageInfoRec;

// One entry with all its value bytes, in the tree's byte order.
struct EXIFCarriedEntry {
  uint16_t tag = 0, type = 0;
  uint32_t count = 0;
  std::string value;
};

struct EXIFCarriedTree {
  bool bigEndian = true;
  std::vector<EXIFCarriedEntry> ifd0, exif, gps, interop;
  // The maker note's place in the source (counted from its TIFF header); whether its
  // values count from the TIFF header (else, or when its layout is unknown, its bytes
  // are copied as they are) and where its own directory starts inside it.
  uint32_t makerNoteSource = 0, makerNoteDirectory = 0;
  bool makerNoteRelative = false;
  // The bytes behind the note that its values still reach into: laid out behind it.
  std::string makerNoteTail;
  // The bytes before the note that a value of its runs from into the note (one whose
  // offsets an editor left as they were when it moved the note): laid out before it.
  std::string makerNoteHead;
  // A note kept in a byte order other than the tree's (a DNG's copy of the camera's).
  bool makerNoteOwnOrder = false, makerNoteBigEndian = false;
  // Whether the note's source place is one of this file's, which a layout may keep
  // (a DNG's copy states its place in the camera's file).
  bool makerNoteKeepsPlace = true;
  // An entry of the note's directory (a LONG) that holds a place inside the note,
  // counted from the file's start (Canon's original decision data): it moves too. The
  // source's TIFF header stands at `fileBase` of its file; the new file's, at `layoutFileBase`.
  uint16_t makerNotePlaceTag = 0;
  uint64_t fileBase = 0, layoutFileBase = 0;
  bool Empty() const { return ifd0.empty() && exif.empty() && gps.empty(); }
};

// The tree of the TIFF structure whose header stands at `base` of the file at `path`
// (0 for a TIFF or a raw file of TIFF structure, the Exif segment's data in a JPEG),
// reading no further than `end` (0: the file's end). False when no header is there
// or IFD0 does not parse; a sub-directory that does not parse is left out.
bool EXIFReadCarriedTree(const std::string& path, uint64_t base, uint64_t end, EXIFCarriedTree& out);

// The same of a TIFF block in memory.
bool EXIFReadCarriedTreeBytes(const std::string& tiff, EXIFCarriedTree& out);

// A format module's decoding of the EXIF its files keep coded (a PNG's hex or
// compressed text profile): the TIFF block; false when the file has none. Set once at
// start-up, before any thread reads a source; EXIFReadSourceTree asks it.
using EXIFCodedBlockReader = bool (*)(KIVImageInfoRec* rec, std::string& tiff);
void EXIFSetCodedBlockReader(EXIFCodedBlockReader reader);

// Where the Exif segment of the JPEG a raw file of TIFF structure embeds in IFD0
// (its JpgFromRaw entry) holds its TIFF header and ends; false when there is none.
bool EXIFEmbeddedJPEGExif(const std::string& path, uint64_t* base, uint64_t* end);

// Where the Exif segment of the JPEG of `length` bytes at `at` of the file holds its
// TIFF header and ends, among the segments before its image data; false when none.
bool EXIFJPEGExifSegment(const std::string& path, uint64_t at, uint64_t length, uint64_t* base, uint64_t* end);

// Where the data of the first EXIF resource (1058) among the Photoshop resources
// from `start` to `end` of the file begins and ends; false when there is none or a
// resource before it runs past `end`.
bool EXIFPhotoshopExifResource(const std::string& path, uint64_t start, uint64_t end, uint64_t* base,
                               uint64_t* stop);

// The Print Image Matching block of a JPEG's APP6 "EPPIM" segment (as IFD0's entry
// 0xC4A5 holds it); false when the JPEG has none before its image data.
bool EXIFJPEGPrintIM(const std::string& path, std::string& out);

// The TIFF block (IFD0, Exif directory, a Canon maker note whose values count from
// its header) of what a Canon raw file of CIFF heaps states: make, model, turn, date,
// exposure, and each record that has a place in a Canon maker note. False where the
// file is no such heap or names no make.
bool EXIFCIFFBlock(const std::string& path, std::string& block);
// The same of the file's bytes in memory.
bool EXIFCIFFBlockBytes(const std::string& file, std::string& block);

// The tree of the source photo of `rec` where it holds one the reader knows (TIFF and
// TIFF-structured raw files, a JPEG's Exif segment, a PNG's eXIf chunk or text
// profile, a Photoshop file's EXIF resource, a Sigma raw file's rendering, a Canon
// CIFF heap's records); false otherwise.
bool EXIFReadSourceTree(KIVImageInfoRec* rec, EXIFCarriedTree& out);

// The resolution IFD0 of the tree states (its larger axis) and its unit (2 inch, 3
// centimetre; none stated is the inch); false where it states none, or unit 1.
bool EXIFCarriedResolution(const EXIFCarriedTree& tree, double* resolution, uint16_t* unit);

// Takes the entry `tag` out of `entries`; true when there was one.
bool EXIFCarriedRemove(std::vector<EXIFCarriedEntry>& entries, uint16_t tag);
// Sets `tag` to a value of `type` and `count` (bytes in the tree's order), replacing one there.
void EXIFCarriedSet(std::vector<EXIFCarriedEntry>& entries, uint16_t tag, uint16_t type, uint32_t count,
                    const std::string& value);

// The directories laid out as bytes that will stand at `origin` (counted from the
// TIFF header of the new file): IFD0 of `ifd0` (sorted; the pointers to the Exif and
// GPS directories are added), then the Exif, Interoperability and GPS directories,
// each with its values behind it, word aligned. `next` is IFD0's link to the next
// directory. Its size depends only on the entries' sizes, not on their values.
std::string EXIFLayOutTree(const EXIFCarriedTree& tree, const std::vector<EXIFCarriedEntry>& ifd0, uint32_t origin,
                           uint32_t next = 0);

// The Exif (with its Interoperability directory) and GPS directories alone, laid out
// at `origin`; where each begins (0: the tree has none) for IFD0's pointers.
std::string EXIFLayOutSubDirectories(const EXIFCarriedTree& tree, uint32_t origin, uint32_t* exifAt, uint32_t* gpsAt);

// In a TIFF block copied as it is (a JPEG's Exif segment's data) from a file where its
// header stood at `oldBase` into one where it stands at `newBase`: the place a Canon
// maker note states counted from the file's start (its original decision data) moved
// with it. False when there was none to move.
bool EXIFShiftNoteFilePlaces(std::string& block, uint64_t oldBase, uint64_t newBase);

// In a TIFF block copied as it is (a JPEG's Exif segment's data): the place and length
// of a preview Minolta's or Olympus's maker note states outside the block (behind the
// photo's image data, which no new file holds) taken out of the note, its camera
// settings' too (Olympus's). False when there was none.
bool EXIFDropOuterNotePreview(std::string& block);

// The preview a Nikon maker note of its own TIFF header embeds at its end (an image of
// the old pixels) cut from the note, and the preview's place and length from the
// note's preview directory: for a file whose Exif segment cannot hold the note whole.
// False (the tree unchanged) where the note has none so placed.
bool EXIFDropNotePreview(EXIFCarriedTree& tree);

// The orientation, where the tree states one, made upright: the new file's pixels hold the turn.
void EXIFCarriedUpright(EXIFCarriedTree& tree);

// A standalone TIFF block (header, IFD0 and the rest) of the tree, as an EXIF
// resource or an Exif segment holds it.
std::string EXIFBuildCarriedBlock(const EXIFCarriedTree& tree);

// The Exif version a directory built from a photo's record states: the photo's own
// (`stated`, its four characters big-endian) where it gave one, else 2.21; at least
// 2.30 where it holds ISOSpeed, which came with that version.
std::string EXIFVersionText(uint32_t stated, bool needsISOSpeed);

// The lowest Exif version that has every tag of the Exif directory `exif` (2.21 at least).
std::string EXIFLowestVersionFor(const std::vector<EXIFCarriedEntry>& exif);

// Canon's exposure steps in 32nds, where 12 and 20 stand for a third and two thirds.
double EXIFCanonEv(int16_t value);
