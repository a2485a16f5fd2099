// Rewriting a file's IIM block so that only the datasets a record edit changes are
// replaced: datasets nobody named keep their bytes, order and encoding. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Metadata/IIMBinary.h"

// One dataset of an IIM block: record, number and its whole bytes (marker, tag,
// length and data).
struct IIMDataSetBytes {
  uint8_t record = 0;
  uint8_t number = 0;
  std::string bytes;
};

// The datasets of a block, in file order; false when a dataset runs past the end or
// bytes other than datasets follow (the list then holds the datasets before).
bool IIMSplitDataSets(const std::string& block, std::vector<IIMDataSetBytes>& out);

// The block to write: `old` (the file's block) with the datasets that differ
// between `before` (the record as last read, packed) and `now` (the edited record,
// packed) taken from `now`. When the coded character set (1:90) changes to the one
// `now` declares, the kept text datasets of record 2 are passed through `recode`
// (old text to the new encoding) so that one encoding serves the block. False when
// `old` cannot be split; the caller then writes `now` whole.
bool IIMMergeChanges(const std::string& old, const std::string& before, const std::string& now, std::string& out,
                     const std::function<std::string(const std::string&)>& recode = {});
// The same where `now` was packed with `coding`: wherever the old text (as the reader
// takes it) is in another encoding than `now`, the kept text datasets of record 2 are
// recoded to it and the 1:90 mark is the one `now` has, so that one encoding serves
// the block, an 8-bit one too.
bool IIMMergeChanges(const std::string& old, const std::string& before, const std::string& now, std::string& out,
                     const IPTCCodingPrefs& coding);

// `block` with its date created (2:55) and its time (2:60) moved by `seconds` in
// place, from their own value; a date without its time by whole days only; a time
// without its date, or a text that is no date, stays. Every other byte is kept
// (the digital creation date too: it says when the file was made). The number of
// dates moved; 0 (out as block) also when the block cannot be split.
int IIMShiftDates(const std::string& block, int64_t seconds, std::string& out);

// The recoder of the coding form: text of `oldBlock`, in the encoding the reader
// takes it in, to the encoding of `now` (UTF-8 when it is marked so, else the write
// encoding); text that does not convert stays as it is. Empty when the two are the
// same encoding.
std::function<std::string(const std::string&)> IIMRecoder(const std::string& oldBlock, const std::string& now,
                                                          const IPTCCodingPrefs& coding);
// The recoder for a new block in UTF-8: text of `oldBlock` as the reader takes it
// (its mark, else what its text shows, else `readEncoding`) in UTF-8.
std::function<std::string(const std::string&)> IIMTextToUTF8(const std::string& oldBlock,
                                                              const std::string& readEncoding);
