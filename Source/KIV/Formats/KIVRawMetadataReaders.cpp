/*
 * Fills a table of three raw metadata reader functions and hands it to the EXIF reader; a
 * namespace-scope constant runs this during static initialization.
 */
#include "KIV/Formats/KIVRawMetadataReaders.h"

#include "KIV/Formats/KIVCRW.h"
#include "KIV/Formats/KIVRawMakerModules.h"
#include "Metadata/EXIFFileReader.h"

void KIVInstallRawMetadataReaders() {
  EXIFRawReaders readers;
  readers.crwHeap = KIVCRWParseHeap;
  readers.x3fMetadata = KIVX3FReadMetadata;
  readers.panasonicIFD0 = KIVPanasonicReadRawIFD;
  EXIFSetRawReaders(readers);
}

namespace {

[[maybe_unused]] const bool kInstalled = (KIVInstallRawMetadataReaders(), true);

}  // namespace
