// The IIM binary form of an IPTC record: a plain sequence of datasets as JPEG and
// TIFF files and stationery files hold it. Any thread, one record at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Metadata/IPTCRec.h"

// The part of the image library's preferences that the IIM form reads. `KIVPrefs`
// carries these fields under the same names.
struct IPTCCodingPrefs {
  std::string iptcReadEncoding = "MACROMAN";
  // On, text that no 1:90 dataset marks is read in the encoding it shows
  // (IPTCGuessTextEncoding), the read encoding deciding only where it shows none;
  // off (the user named the encoding), in the read encoding.
  bool guessReadEncoding = true;
  std::string iptcWriteEncoding = "UTF-8";
  // A line break written becomes CR (0), LF (1) or CR LF (any other value).
  int16_t iptcLineEndings = 0;
  // Set by writers that keep the whole text in XMP beside the IIM copy: normal-mode
  // packing then cuts each dataset to the length the IIM standard allows it (at a
  // character boundary). Off, the IIM block is the only copy and nothing is cut.
  bool boundToIIMLengths = false;
  // The file's own XMP packet, asked for only when unmarked text beyond ASCII is
  // read while guessing: the XMP twin of such a dataset tells what its bytes are
  // (IIMBlockTextEncoding). Unset or empty: no twins.
  std::function<std::string()> xmpPacket;
};

// The IIM standard's maximum data length of a dataset, in bytes (2,000 for the
// caption); 0 where this program sets none (dates and times have their fixed forms).
uint32_t IIMMaxDataLength(IPTCFieldID id);
// A field whose IIM copy a bounded packing cuts: its longest value's length in the
// write encoding and the bytes IIM keeps of it (a whole-character prefix).
struct IIMCut {
  IPTCFieldID id = 0;
  uint32_t length = 0;
  uint32_t kept = 0;
};
std::vector<IIMCut> IPTCIIMCuts(const IPTCCodingPrefs* prefs, const IPTCRec* rec);
// The fields whose IIM copy a bounded packing would cut (their text, in the write
// encoding, is longer than IIMMaxDataLength), for the caller to tell the user.
std::vector<IPTCFieldID> IPTCFieldsTooLongForIIM(const IPTCCodingPrefs* prefs, const IPTCRec* rec);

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
// A photo's block: as above, but the record's date created and time are the block's
// own, or none (a blank record's date of today is not the photo's).
int IPTCUnpackPhotoRecFromBinary(const IPTCCodingPrefs* prefs, const uint8_t* data, uint32_t length, IPTCRec* rec);

// The encoding the reader takes the block's text in: UTF-8 or Latin-1 where a 1:90
// dataset says so, else as `prefs` decide for unmarked text. Guessing, where the
// XMP packet of `prefs` holds the twin of datasets beyond ASCII, the encoding that
// decodes the most of them to their twin's text (Windows-1252, Mac Roman or the read
// encoding); else the guess from the texts of every dataset the record models,
// together.
std::string IIMBlockTextEncoding(const IPTCCodingPrefs& prefs, const uint8_t* data, size_t length);

// The texts of a dataset the record keeps whole, as the record's own fields are
// not (2:04 Object Attribute Reference, 2:12 Subject Reference), in block order and
// in UTF-8 from `encoding` (the block's, IIMBlockTextEncoding).
std::vector<std::string> IPTCKeptDataSetTexts(const IPTCRec* rec, IPTCFieldID id, const std::string& encoding);

// Every line break of `in` (CR LF, LF CR, CR, LF) in the form of `style`.
void FixLineEndings(const std::string& in, std::string& out, int16_t style);

// Mirrors the preference "SynchColorClassAndUrgency" (default off): packing copies a
// one-digit colour class into the urgency.
void IPTCSetSynchColorClassAndUrgency(bool on);
bool IPTCGetSynchColorClassAndUrgency();
