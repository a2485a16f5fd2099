// The IIM binary form of an IPTC record: a plain sequence of datasets as JPEG and
// TIFF files and stationery files hold it. Any thread, one record at a time.
#pragma once

#include <cstdint>
#include <string>

#include "Metadata/IPTCRec.h"

// The part of the image library's preferences that the IIM form reads. `KIVPrefs`
// carries these fields under the same names.
struct IPTCCodingPrefs {
  std::string iptcReadEncoding = "MACROMAN";
  std::string iptcWriteEncoding = "MACROMAN";
  // A line break written becomes CR (0), LF (1) or CR LF (any other value).
  int16_t iptcLineEndings = 0;
};

class KIVPrefs;
// The encodings and line endings the image library's preferences give.
IPTCCodingPrefs IPTCCodingFromKIVPrefs(const KIVPrefs& prefs);

enum : int {
  kIPTCErrNullArgument = 12289,
  kIPTCErrNoMemory = 12290,
  kIPTCErrNothingFlagged = 12291,
  kIPTCErrEncoding = 12293,
  kIPTCErrException = 12294,
};

// Packs the record into a block allocated with malloc (the caller frees it); a block
// already at *out is freed first. Stationery mode writes only flagged fields, empty
// ones as empty datasets. Data of 32,768 bytes or more uses the extended length
// form. 0 or a kIPTCErr code; *out is null and *outLength 0 on failure (on
// kIPTCErrNullArgument nothing is changed).
int IPTCPackRecToBinary(const IPTCCodingPrefs* prefs, IPTCRec* rec, uint8_t** out, uint32_t* outLength,
                        bool stationery);
// Adds what the block holds to the record; stationery mode sets the apply flag of
// every field met. Reading stops at the first dataset that does not lie wholly in
// the block. 0 for any block; kIPTCErrNullArgument for null arguments or length 0.
int IPTCUnpackRecFromBinary(const IPTCCodingPrefs* prefs, const uint8_t* data, uint32_t length,
                            bool stationery, IPTCRec* rec);

// Every line break of `in` (CR LF, LF CR, CR, LF) in the form of `style`.
void FixLineEndings(const std::string& in, std::string& out, int16_t style);

// Mirrors the preference "SynchColorClassAndUrgency" (default off): packing copies a
// one-digit colour class into the urgency.
void IPTCSetSynchColorClassAndUrgency(bool on);
bool IPTCGetSynchColorClassAndUrgency();
