#include "KIV/Formats/KIVFormatModules.h"

#include "KIV/Formats/KIVFFmpegStill.h"
#include "KIV/Formats/KIVRawMetadataReaders.h"
#include "KIV/Formats/KIVSystemRaw.h"
#include "Records/KIVFormatCalls.h"
#include "Records/KIVStatus.h"

namespace {

const KIVPluginRegisterFn kRegistrationOrder[kKIVModuleCount] = {
    KIVJPEGPluginInit,       KIVTIFFPluginInit,        KIVPSDPluginInit,         KIVBMPPluginInit,
    KIVPICTPluginInit,       KIVGIFPluginInit,         KIVPNGPluginInit,         KIVTGAPluginInit,
    KIVEPSPluginInit,        KIVMOVPluginInit,         KIVAVIPluginInit,         KIVMPEGPluginInit,
    KIVMP4PluginInit,        KIVNEFPluginInit,         KIVNRWPluginInit,         KIVCanon1DTIFPluginInit,
    KIVPhaseOneTIFPluginInit, KIVCRWPluginInit,        KIVCR2PluginInit,         KIVRAFPluginInit,
    KIVORFPluginInit,        KIVERFPluginInit,         KIVMOSPluginInit,         KIVPanasonicRAWPluginInit,
    KIVRW2PluginInit,        KIVRWLPluginInit,         KIVPEFPluginInit,         KIVSR2PluginInit,
    KIVARWPluginInit,        KIVSRFPluginInit,         KIVSinarPluginInit,       KIVSRWPluginInit,
    KIVIIQPluginInit,        KIVX3FPluginInit,         KIVKodakDCSPluginInit,    KIVDNGPluginInit,
    KIVProxyPluginInit,
};

}  // namespace

void KIVRegisterFormatModules() {
  KIVFormatCalls c;
  c.registration = kRegistrationOrder;
  c.registrationCount = kKIVModuleCount;
  c.deferMovieStartup = QTDeferStartup;
  c.shutdownMovies = QTShutdown;
  KIVSetFormatCalls(c);
  // The EXIF reader of whole files reads the raw formats through the modules.
  KIVInstallRawMetadataReaders();
}

namespace {
// Raise by one whenever a reader may take a file for good that it refused, or the
// other way round.
constexpr uint32_t kReadersRevision = 1;
}  // namespace

uint32_t KIVReadersVersion() {
  KIVMacRawCheckImageIOVersion();
  return (kReadersRevision << 16) | KIVMacRawImageIOVersion();
}
