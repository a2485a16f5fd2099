// What reading an image calls of the metadata-loading code. Any thread, under the
// caller's control of the record.
#pragma once

class KIVPrefs;
class KIVImageInfoRec;
class VTFILE;

// PreloadIPTC is declared with the metadata-loading code.
#include "KIV/KIVMetadataLoad.h"
