// What reading an image calls of the metadata-loading code. Until that code lands,
// KIVLaterSeams.cpp holds its least form. Any thread, under the caller's control of
// the record.
#pragma once

class KIVPrefs;
class KIVImageInfoRec;
class VTFILE;

// Loads the record's IPTC when it holds none yet; true when the caller should go on
// to read the per-image preferences (also after a failed load).
bool PreloadIPTC(KIVImageInfoRec* rec, KIVPrefs* prefs, VTFILE* file);
