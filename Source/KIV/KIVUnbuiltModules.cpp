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

KIV_UNBUILT_MODULE(KIVPICTPluginInit, 4)
KIV_UNBUILT_MODULE(KIVTGAPluginInit, 7)
KIV_UNBUILT_MODULE(KIVEPSPluginInit, 8)
KIV_UNBUILT_MODULE(KIVMOVPluginInit, 9)
KIV_UNBUILT_MODULE(KIVMPEGPluginInit, 11)
KIV_UNBUILT_MODULE(KIVMP4PluginInit, 12)
KIV_UNBUILT_MODULE(KIVCanon1DTIFPluginInit, 15)
KIV_UNBUILT_MODULE(KIVPhaseOneTIFPluginInit, 16)
KIV_UNBUILT_MODULE(KIVRAFPluginInit, 19)
KIV_UNBUILT_MODULE(KIVPanasonicRAWPluginInit, 23)
KIV_UNBUILT_MODULE(KIVRW2PluginInit, 24)
KIV_UNBUILT_MODULE(KIVRWLPluginInit, 25)
KIV_UNBUILT_MODULE(KIVX3FPluginInit, 33)
KIV_UNBUILT_MODULE(KIVKodakDCSPluginInit, 34)
