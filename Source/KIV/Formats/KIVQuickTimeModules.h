// The QuickTime movie ('MooV'), MPEG-1/2 movie ('MPEG') and MPEG-4 movie ('MPG4')
// modules and the Mac PICT ('PICT') and Targa ('TPIC') still modules: no decoder of
// their own, every operation goes to the FFmpeg layer (KIVFFmpegStill.h), to the
// frame-renderer child for movie frames, or to the shared plug-in procedures. None
// writes metadata into its files: the stills keep their prefs in the .XIP sidecar,
// the movies delete it. Any thread, one record per caller at a time.
#pragma once

#include <cstdint>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
class VTFILE;
struct KIVPluginInfo;
struct KIVPluginProcs;

// Registration: 1 when either table is null, else 0.
int KIVMOVPluginInit(KIVPrefs* prefs, KIVPluginInfo* info, KIVPluginProcs* procs);
int KIVMPEGPluginInit(KIVPrefs* prefs, KIVPluginInfo* info, KIVPluginProcs* procs);
int KIVMP4PluginInit(KIVPrefs* prefs, KIVPluginInfo* info, KIVPluginProcs* procs);
int KIVPICTPluginInit(KIVPrefs* prefs, KIVPluginInfo* info, KIVPluginProcs* procs);
int KIVTGAPluginInit(KIVPrefs* prefs, KIVPluginInfo* info, KIVPluginProcs* procs);
