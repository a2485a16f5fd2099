// Storing a photo's per-image preferences after the user changed them: the format
// module writes them where it keeps them (end-of-file block, .XIP sidecar or
// metadata) and, on request, the IPTC/XMP metadata takes them too.
//
// Threads: any thread, one record per caller at a time.
#pragma once

#include "KIV/KIVImagePrefs.h"

class KIVImageInfoRec;
class KIVPrefs;

// Saves the record's preferences through its format module and, with `alsoIPTC`,
// into its IPTC/XMP metadata. 0 also when the folder may not be changed; 1 no local
// part, no module, or no module save procedure without `alsoIPTC` (with it the
// metadata alone keeps them); 7 no memory; 8 exception; else the status of the
// re-read, the module's save or the IPTC read or write.
int KIVSaveImagePrefs(KIVPrefs* prefs, KIVImageInfoRec* rec, bool alsoIPTC);

// ---- Metadata loading and saving the IPTC step uses ----
// KIVLoadIPTC and DoSaveIPTC.
#include "KIV/KIVMetadataLoad.h"
#include "KIV/Formats/KIVMetadataSave.h"
