#include "Metadata/EXIFMakerNotes.h"

int EXIFMakerParser(VTFILE*, uint64_t, uint32_t, bool, KIVImageInfoRec*) { return 0; }
