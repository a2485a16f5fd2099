// Registration of the modules whose format code has not been written yet: each
// registers its exact descriptor row and only an InitPlugin, so its files are
// typed and every operation on them answers "not supported" (1). A module's own
// file replaces its line here when it arrives.
#include "KIV/KIVPlugin.h"

namespace {

int RegisterRowOnly(int index, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (!info || !procs) return kKIVBadArgument;
  int status = KIVFillPluginInfoRow(index, info);
  if (status != kKIVOK) return status;
  procs->InitPlugin = KIVPluginGenericInit;
  return kKIVOK;
}

}  // namespace

#define KIV_UNBUILT_MODULE(fn, index) \
  int fn(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) { return RegisterRowOnly(index, info, procs); }

KIV_UNBUILT_MODULE(KIVPSDPluginInit, 2)
KIV_UNBUILT_MODULE(KIVBMPPluginInit, 3)
KIV_UNBUILT_MODULE(KIVPICTPluginInit, 4)
KIV_UNBUILT_MODULE(KIVGIFPluginInit, 5)
KIV_UNBUILT_MODULE(KIVPNGPluginInit, 6)
KIV_UNBUILT_MODULE(KIVTGAPluginInit, 7)
KIV_UNBUILT_MODULE(KIVEPSPluginInit, 8)
KIV_UNBUILT_MODULE(KIVMOVPluginInit, 9)
KIV_UNBUILT_MODULE(KIVAVIPluginInit, 10)
KIV_UNBUILT_MODULE(KIVMPEGPluginInit, 11)
KIV_UNBUILT_MODULE(KIVMP4PluginInit, 12)
KIV_UNBUILT_MODULE(KIVNEFPluginInit, 13)
KIV_UNBUILT_MODULE(KIVNRWPluginInit, 14)
KIV_UNBUILT_MODULE(KIVCanon1DTIFPluginInit, 15)
KIV_UNBUILT_MODULE(KIVPhaseOneTIFPluginInit, 16)
KIV_UNBUILT_MODULE(KIVCRWPluginInit, 17)
KIV_UNBUILT_MODULE(KIVCR2PluginInit, 18)
KIV_UNBUILT_MODULE(KIVRAFPluginInit, 19)
KIV_UNBUILT_MODULE(KIVORFPluginInit, 20)
KIV_UNBUILT_MODULE(KIVERFPluginInit, 21)
KIV_UNBUILT_MODULE(KIVMOSPluginInit, 22)
KIV_UNBUILT_MODULE(KIVPanasonicRAWPluginInit, 23)
KIV_UNBUILT_MODULE(KIVRW2PluginInit, 24)
KIV_UNBUILT_MODULE(KIVRWLPluginInit, 25)
KIV_UNBUILT_MODULE(KIVPEFPluginInit, 26)
KIV_UNBUILT_MODULE(KIVSR2PluginInit, 27)
KIV_UNBUILT_MODULE(KIVARWPluginInit, 28)
KIV_UNBUILT_MODULE(KIVSRFPluginInit, 29)
KIV_UNBUILT_MODULE(KIVSinarPluginInit, 30)
KIV_UNBUILT_MODULE(KIVSRWPluginInit, 31)
KIV_UNBUILT_MODULE(KIVIIQPluginInit, 32)
KIV_UNBUILT_MODULE(KIVX3FPluginInit, 33)
KIV_UNBUILT_MODULE(KIVKodakDCSPluginInit, 34)
KIV_UNBUILT_MODULE(KIVDNGPluginInit, 35)
KIV_UNBUILT_MODULE(KIVProxyPluginInit, 36)
