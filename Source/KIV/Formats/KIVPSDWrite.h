// Writing metadata back into Photoshop documents: the IPTC-NAA (1028) and XMP (1060)
// resources and the copyright-flag byte (1034) on a save, the same in a copy, and
// the removal of EXIF, IPTC, XMP and ICC resources. Only the image-resource section
// is rebuilt; header, colour-mode data, layers and composite are copied byte for
// byte. Every change of the section's length goes through FILEReplaceDataInFile (or
// a complete work file renamed over the copy), so a failure leaves the file as it
// was. A write does not update the record's block places: describe the file again
// before another write.
//
// No state. Any thread, one record per caller; the writers hold the image load gate
// exclusively while they rewrite a file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class KIVPrefs;
class KIVImageInfoRec;
class IPTCRec;

// One resource of a section: its id and a copy of its data (names are not kept).
struct PSDResource {
  uint16_t id = 0;
  std::vector<uint8_t> data;
};

// The resources of one section in file order.
struct PSDResourceList {
  std::vector<PSDResource> entries;
};

// Parses the section bytes behind the length word. 0 (also with no bytes: empty
// list); 1 without list, or a length of 0 or a missing index output; 7 no memory.
// The walk stops at the first block without "8BIM" or one that runs past the end.
// The indexes are -1 when the section holds no 1028 (1060) resource.
int PSDParseResourceList(uint32_t length, const uint8_t* bytes, PSDResourceList* list, int* iptcIndex,
                         int* xmpIndex);

// Each IIM (1028) resource of a section's bytes (behind the length word), in file
// order: where its data starts in `section` and the data. The walk stops as
// PSDParseResourceList's does; empty resources are left out.
std::vector<std::pair<size_t, std::string>> PSDIIMResources(const std::string& section);

// Sets the data of the entry at *index, or (for -1) inserts a new entry with `id`
// after position `insertAfter` (-1: the front) and sets *index to it.
void PSDSetResource(int* index, PSDResourceList* list, int insertAfter, uint16_t id, const uint8_t* data,
                    uint32_t length);

// The section as a file stores it: the big-endian length word, then every entry as
// "8BIM", id, empty name, length, data and a pad byte for an odd length.
std::string PSDWriteResourceList(const PSDResourceList& list);

// Releases the entries.
void PSDFreeResourceList(PSDResourceList* list);

// Saves the record's IPTC (and the merged XMP) into the file. 0, also when the
// folder may not be changed or nothing is to be written; 1 without local part or
// IPTC record; 6 the file cannot be made writable; 7 no memory or an empty IIM
// block; 5 the file cannot be read or no longer has the section the record
// describes; the IIM packing code or FILEReplaceDataInFile's code.
int KIVPSDUpdateIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t* xmp, uint32_t xmpLength);

// Copies or moves the file; with `writeIPTC` the copy carries the record's IPTC and
// XMP. The copy is written beside the destination and renamed onto it, so on failure
// no partial copy is left and the source is kept. 0; 1; 5; 7; the IIM packing code,
// the plain copy's code or the prefs writer's code.
int KIVPSDCopyFile(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath, bool writeIPTC,
                   IPTCRec* iptc, bool move);

// Removes the asked resources (EXIF 1058 and 1059, IPTC 1028, XMP 1060, ICC 1039);
// the TIFF fields take ImageDescription and Artist out of the EXIF resource's IFD0 in
// place; the prefs flag means nothing here. 0 (also with nothing to
// do); 1 without local part; 9 a section beyond the first 4 MB or larger than 4 MB;
// 6 cannot be made writable; 20486 the section cannot be read; FILEReplaceDataInFile's
// code.
int KIVPSDDeleteMetadata(KIVPrefs* prefs, KIVImageInfoRec* rec, bool exif, bool iptc, bool xmp,
                         bool tiffDescription, bool tiffArtist, bool icc, bool imagePrefs);
