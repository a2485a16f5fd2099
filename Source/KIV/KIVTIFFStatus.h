// Result codes of the TIFF layer (KIV/Formats/KIVTIFFStructure.h) beyond the
// library's own, which the library's status words name.
#pragma once

enum : int {
  kTIFFErrGrowNotAllowed = 4100,  // a rewrite would need new IFD0 entries
  kTIFFErrValuePastEnd = 4110,    // a value reaches past the end, where the rewrite would append
};
