// Operations of the metadata-loading, crop, colour and per-image-preferences code
// that reading an image calls. Until their own code lands, KIVLaterSeams.cpp holds
// their least forms; each moves out of there when its module arrives.
// Any thread, under the caller's control of the record.
#pragma once

class KIVPrefs;
class KIVImageInfoRec;
class VTFILE;

// Loads the record's IPTC when it holds none yet; true when the caller should go on
// to read the per-image preferences (also after a failed load).
bool PreloadIPTC(KIVImageInfoRec* rec, KIVPrefs* prefs, VTFILE* file);
int KIVReadIPTCXMPPrefs(KIVPrefs* prefs, KIVImageInfoRec* rec);
int KIVUpdateCropLinking(KIVPrefs* prefs, KIVImageInfoRec* rec);
// Works out and caches the profile digest; `infoRead` says the info is current.
int KIVGetProfileDigest(KIVPrefs* prefs, KIVImageInfoRec* rec, char* out, bool infoRead);
