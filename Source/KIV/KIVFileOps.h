// Renaming and stripping an image file as one unit with its companion files (the
// sidecars and sounds of the record's companion list). Copying and moving is
// KIVCopyFile (KIV/Formats/KIVFileCopy.h).
//
// Threads: the calling thread (main thread or a batch worker); no lock of its own.
// The caller serialises operations on one record.
#pragma once

#include <cstdint>
#include <string>

class KIVImageInfoRec;
class KIVPrefs;

// Renames the image (a new file name in its folder, extension case applied) and then
// its companions. Companion names that are taken are checked before anything moves:
// without `replaceExisting` such a clash answers 5 with nothing renamed. 0; 1 null or
// non-local record, unknown type, null name; 5 name taken or a rename or delete
// failed; 6 a file could not be made writable; the module's code; 8 exception. A
// name with "/" (or ".", "..") is refused with 1. With `exactName` (an undo giving
// back a former name) no extension case is applied to the image or its companions.
int KIVRenameFile(KIVPrefs* prefs, KIVImageInfoRec* rec, bool replaceExisting, const char* newName,
                  bool exactName = false);

// The name a companion gets when its image is renamed from `oldImageName` to
// `newImageName`. False (no new name: the companion keeps its own) when the
// companion is not named after the image; false also after an exception.
bool GetNewAttachedName(bool namedAfterFullName, const std::string& companionName, const std::string& oldImageName,
                        const std::string& newImageName, std::string& newCompanionName);

// Deletes the chosen metadata through the module, the classic IPTC resource and the
// XMP sidecar, then reads the record again. 0 also when the folder may not be
// changed; 1 non-local record, unknown type, module without the procedure; the
// module's or the re-read's code; 8 exception.
int KIVDeleteMetadata(KIVPrefs* prefs, KIVImageInfoRec* rec, bool exif, bool iptc, bool xmp, bool tiffDescription,
                      bool tiffArtist, bool icc, bool imagePrefs);

// What KIVDeleteMetadata can act on in a file: the kinds it holds as the library
// reads them (bit i for the i-th of its seven flags, in their order) and whether
// the library removes metadata from files of its type at all.
struct KIVDeletableMetadata {
  unsigned held = 0;
  bool typeCanDelete = false;
};
// 0; 1 null or non-local record, unknown type; the record read's code; 8 exception.
int KIVGetDeletableMetadata(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVDeletableMetadata* out);

// Puts the extension of the name's last component in upper case (upper true) or
// lower case; a name without a dot there is left alone.
void KIVSetExtensionCase(std::string& name, bool upper);
// The same with the case the preference UseUppercaseExtensions asks for.
void KIVSetExtensionCase(std::string& name);

// Blanks the resource ANPA 10000 of a resource fork held in memory: its reference
// gets id 0 and name offset 0, its length word and data bytes become zeros. Nothing
// else changes and the size stays. 0 blanked; 1 no such resource; 10 a fork whose
// structure does not hold together (left unchanged).
int KIVBlankResourceForkIPTC(uint8_t* fork, uint64_t size);
