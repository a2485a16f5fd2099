#include "KIV/Records/KIVFormatCalls.h"

namespace {

// What each call answers before the modules are registered: what a file no module
// takes gets.
KIVFormatCalls Unregistered() {
  KIVFormatCalls c;
  c.deferMovieStartup = [] {};
  c.shutdownMovies = [] { return int(kKIVOK); };
  c.installRawMetadataReaders = [] {};
  c.jpegPhotoshopResolutionWrites = [](const KIVLocalImageInfoRec*, const std::string&, const std::string&,
                                       std::vector<std::pair<uint64_t, std::string>>&) {
    return int(kKIVUnsupportedFile);
  };
  c.updateGPSInExif = [](KIVPrefs*, KIVImageInfoRec*, bool, bool, int* status) {
    if (status) *status = 0;
    return false;
  };
  // Answers success, unlike the other XMP writers here, so a caller sees no error though nothing
  // was written.
  c.updateGPSInXMP = [](KIVPrefs*, KIVImageInfoRec*) { return int(kKIVOK); };
  c.pngWriteEXIF = [](KIVImageInfoRec*, const EXIFSegmentEdits&, bool* wrote) {
    if (wrote) *wrote = false;
    return int(kKIVUnsupportedFile);
  };
  c.pngWriteGPSXMP = [](KIVPrefs*, KIVImageInfoRec*) { return int(kKIVUnsupportedFile); };
  c.tiffHasXMP = [](KIVImageInfoRec*, bool* has) {
    if (has) *has = false;
    return int(kKIVUnsupportedFile);
  };
  // The outputs are left untouched, so the status must be checked before they are used.
  c.tiffLoadXMP = [](KIVImageInfoRec*, uint8_t**, uint32_t*, VTFILE*) { return int(kKIVUnsupportedFile); };
  c.tiffUpdateGPS = [](KIVPrefs*, KIVImageInfoRec*) { return int(kKIVUnsupportedFile); };
  c.tiffUpdateXMP = [](KIVPrefs*, KIVImageInfoRec*, const uint8_t*, uint32_t) { return int(kKIVUnsupportedFile); };
  return c;
}

// Built on first use, so it is ready even for a call made during static initialisation.
KIVFormatCalls& Table() {
  static KIVFormatCalls table = Unregistered();
  return table;
}

template <typename Fn>
void Take(Fn& into, Fn from) {
  if (from) into = from;
}

}  // namespace

void KIVSetFormatCalls(const KIVFormatCalls& calls) {
  KIVFormatCalls& t = Table();
  t = Unregistered();
  // Only the pointer is kept; the array must outlive the table's use.
  t.registration = calls.registration;
  // Without an array the count is forced to 0, so a loop over it never touches the null pointer.
  t.registrationCount = calls.registration ? calls.registrationCount : 0;
  Take(t.deferMovieStartup, calls.deferMovieStartup);
  Take(t.shutdownMovies, calls.shutdownMovies);
  Take(t.installRawMetadataReaders, calls.installRawMetadataReaders);
  Take(t.jpegPhotoshopResolutionWrites, calls.jpegPhotoshopResolutionWrites);
  Take(t.updateGPSInExif, calls.updateGPSInExif);
  Take(t.updateGPSInXMP, calls.updateGPSInXMP);
  Take(t.pngWriteEXIF, calls.pngWriteEXIF);
  Take(t.pngWriteGPSXMP, calls.pngWriteGPSXMP);
  Take(t.tiffHasXMP, calls.tiffHasXMP);
  Take(t.tiffLoadXMP, calls.tiffLoadXMP);
  Take(t.tiffUpdateGPS, calls.tiffUpdateGPS);
  Take(t.tiffUpdateXMP, calls.tiffUpdateXMP);
}

const KIVFormatCalls& KIVFormats() { return Table(); }
