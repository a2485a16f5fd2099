// Photos whose caption is Latin-1 bytes with no encoding marked, and the two ways
// a snapshot may read them: a test gives its own store one encoding and the current
// store the other, and the caption it gets shows which snapshot read the photo.
#pragma once

#include <string>

#include "Records/KIVPrefs.h"
#include "TestSupport.h"

namespace sktest {

// Writes "Café" as Latin-1 IIM without 1:90 into the photo; false when exiftool failed.
inline bool WriteLatin1Caption(const std::string& path) {
  return Run({"exiftool", "-q", "-overwrite_original", "-charset", "iptc=Latin", "-IPTC:Caption-Abstract=Caf\xc3\xa9",
              path})
             .exitCode == 0;
}

struct ReadEncodingCase {
  const char* own;      // what the test's own store reads with
  const char* current;  // what the current store reads with
  const char* caption;  // the caption as the own store's encoding gives it
};
// A photo each: a document keeps the record it read first.
inline constexpr ReadEncodingCase kReadEncodingCases[] = {{"ISO-8859-1", "MACROMAN", "Caf\xc3\xa9"},
                                                          {"MACROMAN", "ISO-8859-1", "Caf\xc3\x88"}};

// The two snapshots read with the case's encodings, no guess overruling them.
inline void SetReadEncodings(KIVPrefs& own, KIVPrefs& current, const ReadEncodingCase& c) {
  own.iptcReadEncoding = c.own;
  own.iptcGuessReadEncoding = false;
  current.iptcReadEncoding = c.current;
  current.iptcGuessReadEncoding = false;
}

}  // namespace sktest
