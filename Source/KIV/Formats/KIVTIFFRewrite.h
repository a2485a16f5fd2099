// Metadata rewrites of TIFF-structured files (plain TIFF and the TIFF-based camera
// raws): IPTC, XMP, ImageDescription, Artist, Orientation and the GPS IFD written
// into IFD0, the undo of a revertible rewrite, XMP-only updates and metadata removal.
//
// A rewrite never moves the file's image data or any block another pointer may
// reach (strips, tiles, maker notes): it changes blocks in place when they keep
// their size and appends everything else behind the data, with a new IFD0 behind a
// scrambled undo header when IFD0 must grow or the file is a camera raw. What
// changes the file's length goes through FILEReplaceDataInFile, and every step is
// journalled, so a failure leaves the file byte for byte as it was.
//
// Any thread; callers serialise changes to one file. Each operation holds the image
// load gate exclusively while it changes the file.
#pragma once

#include <cstdint>
#include <vector>

class KIVPrefs;
class KIVImageInfoRec;
class VTFILE;
class IPTCRec;

// Writes the IPTC record (IIM block, its XMP merged into `xmp` or the file's own
// packet, caption as ImageDescription, by-line as Artist), the orientation and the
// GPS data. 0 also when nothing is to be written or the folder may not be changed;
// 1 bad argument, unknown type or an empty `xmp`; 5; 6; 7; 10 damaged structure;
// 4100 IFD0 would need to grow and `grow` is false; 4110 a value of the file's
// directories reaches past its end, where the new blocks would become it (the file is
// left as it is); packer and reader codes.
int KIVBasicTIFFUpdateIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t* xmp,
                           uint32_t xmpLength, bool grow);
// Returns a revertibly rewritten file to its former IFD0 and data, keeping the
// end-of-file blocks (only the format's reserved ones unless `keepPrefs`), and cuts
// it there. 0 also when there is nothing to undo; 1; 5; 6; 7; 10.
int KIVBasicTIFFUndoSaveIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool keepPrefs);
// Writes the record's GPS sub-record as IFD0's GPS directory and nothing else: the
// IIM, XMP, texts and any earlier rewrite stay as they are (IFD0 grows by a
// revertible rewrite when it lacks the GPS entry). 0 also when the file already
// holds these values; 1 no local part or no GPS; 22 folder may not be changed; 5; 6;
// 7; 10; 4110.
int KIVBasicTIFFUpdateGPS(KIVPrefs* prefs, KIVImageInfoRec* rec);
// Merges the record's image settings into `xmp` (or the file's packet) and writes it
// with the file's own IPTC through KIVBasicTIFFUpdateIPTC. 10 when the merge fails.
int KIVBasicTIFFUpdateXMP(KIVPrefs* prefs, KIVImageInfoRec* rec, const uint8_t* xmp, uint32_t xmpLength,
                          bool grow);
// Removes the asked metadata from IFD0 and zeroes its data in place; IFD0 keeps its
// place and size. `prefs` last: the end-of-file prefs block. 0 also when nothing is
// asked or the folder may not be changed; 1; 5; 6; 7; 10; the prefs removal's code.
int KIVBasicTIFFDeleteMetadata(KIVPrefs* prefs, KIVImageInfoRec* rec, bool exif, bool iptc, bool xmp,
                               bool description, bool artist, bool icc, bool imagePrefs);

// Reads the IFD at `offset` into memory exactly as stored (count, entries, next-IFD
// offset), checking that it lies wholly in [8, end) and holds 1 to 1000 entries.
// With `dropEmptyTail`, entries of tag 0 at the end are dropped (count lowered).
// 0; 10 for an IFD outside the bytes, empty or too long; 7; read codes.
int KIVBasicTIFFReadIFD(VTFILE* file, uint32_t offset, uint64_t end, bool bigEndian, bool dropEmptyTail,
                        std::vector<uint8_t>& ifd);
// The bytes a value of `count` items of the type takes (0 for unknown types).
uint64_t KIVBasicTIFFValueSize(uint16_t type, uint32_t count);

// The shared procedures of the TIFF-based modules; UpdateIPTC and UpdateXMP may grow
// IFD0.
int KIVPluginTIFFUpdateIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t* xmp,
                            uint32_t xmpLength);
int KIVPluginTIFFUndoSaveIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool keepPrefs);
int KIVPluginTIFFUpdateXMP(KIVPrefs* prefs, KIVImageInfoRec* rec, const uint8_t* xmp, uint32_t xmpLength);
int KIVPluginTIFFDeleteMetadata(KIVPrefs* prefs, KIVImageInfoRec* rec, bool exif, bool iptc, bool xmp,
                                bool description, bool artist, bool icc, bool imagePrefs);
// CanUpdateIPTC and CanSaveXMP of the TIFF-based camera raws: false for a file whose
// IFDs claim image data past its end (cut short), which keeps its metadata in the
// sidecar rather than appending where its image data should be.
int KIVPluginTIFFCanUpdateRaw(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can);
