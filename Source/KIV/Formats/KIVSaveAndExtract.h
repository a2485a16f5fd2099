// Writing the large preview embedded in a file (typically a camera raw file) as a
// JPEG file of its own, optionally carrying the source's metadata, colour profile
// and per-image preferences. Saving bitmaps as files is KIVSaveBitmapAsFile
// (KIVBitmapSeams.h). Any thread; one record per caller at a time, and one
// extraction at a time per thread (the work file is named after the thread).
#pragma once

class KIVImageInfoRec;
class KIVPrefs;

// Whether the module of the record's type can extract an embedded preview into *can.
// 0; 1 null record, unregistered type or a module without the procedure (JPEG
// files); the module's code; 8 exception.
int KIVCanExtractPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can);

// Writes the record's embedded preview as a JPEG file at `destination`, with the
// source's IPTC/XMP metadata (withMetadata), its colour profile (withProfile) and
// its per-image preferences (withPrefs: the end-of-file block, and the metadata when
// SaveEditsInMetadata is 2). `option` goes to the module's procedure. An existing
// destination is never replaced. 0; 1 no local record, unregistered type, module
// without the procedure or no preview; 5 destination taken, read or write failure;
// the codes of the module, of describing the preview and of the copy; 8 exception.
int KIVExtractPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destination, bool withMetadata,
                      bool withProfile, bool withPrefs, bool option);
