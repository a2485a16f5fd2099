// Photos whose caption is Latin-1 bytes with no encoding marked, and the two ways
// a snapshot may read them: a test gives its own store one encoding and the current
// store the other, and the caption it gets shows which snapshot read the photo.
#pragma once

#include <string>

#include "Records/KIVPrefs.h"
#include "Settings/SettingsStore.h"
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

// A store of the test's own beside the current one, whose snapshot it gives back as
// it found it.
class ReadEncodingStores {
 public:
  ReadEncodingStores() : current(KIVPrefs::GetGlobalKIVPrefs()), before(current) {}
  ~ReadEncodingStores() { current = before; }
  ReadEncodingStores(const ReadEncodingStores&) = delete;
  ReadEncodingStores& operator=(const ReadEncodingStores&) = delete;

  // Both snapshots read with case `i`'s encodings, no guess overruling them; the case.
  const ReadEncodingCase& Read(size_t i) {
    const ReadEncodingCase& c = kReadEncodingCases[i];
    KIVPrefs& mine = KIVPrefs::Of(own);
    mine.iptcReadEncoding = c.own;
    mine.iptcGuessReadEncoding = false;
    current.iptcReadEncoding = c.current;
    current.iptcGuessReadEncoding = false;
    return c;
  }

  SettingsStore own;
  KIVPrefs& current;

 private:
  const KIVPrefs before;
};

}  // namespace sktest
