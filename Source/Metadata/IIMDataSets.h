// Access to the texts of an IPTC record by field identifier, and the handling of
// list-valued texts. Any thread; the field separator is one process-wide value set
// by the preferences on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Metadata/IPTCRec.h"

// Stores `text` in the member of `id` (occurrence 1-3 for 2:20). 2:55 and 2:60 are
// parsed ("YYYYMMDD", "HHMMSS+HHMM"). False for a null record, an identifier without
// a text member or a bad 2:20 occurrence.
bool IPTCSetDataSet(IPTCRec* rec, IPTCFieldID id, uint8_t occurrence, const std::string& text);
// Copies the member's text to `out`. XMP-only identifiers are refused unless
// `allowXmpOnly`. False (output untouched) for null, refused or unknown ids.
bool IPTCGetDataSet(const IPTCRec* rec, IPTCFieldID id, uint8_t occurrence, bool allowXmpOnly,
                    std::string& out);
// Position 0-70 in IPTCFieldTable; 0 for identifiers not in the table.
int IPTCDataSetToFieldIndex(IPTCFieldID id, uint8_t occurrence);
bool IPTCIsRepeatableField(IPTCFieldID id);

char IPTCGetFieldSeparator();
// Answers the previous separator.
char IPTCSetFieldSeparator(char separator);

// Appends the trimmed, de-duplicated (ignoring case) items of `text` to `items`.
void IPTCGetRepeatableItemsAsVector(const std::string& text, std::vector<std::string>& items);
// The same, where each of `whole` that the text shows between separators (or at
// its ends) is one item, the separator it holds kept.
void IPTCGetRepeatableItemsKeeping(const std::string& text, const std::vector<std::string>& whole,
                                   std::vector<std::string>& items);
// The record's keywords one by one: its whole keywords are not split.
void IPTCGetKeywordItems(const IPTCRec* rec, std::vector<std::string>& items);
// The items of a list field's text: the file's own keywords and By-lines that hold
// the separator stay one item each ("Doe, Jane" is one photographer).
void IPTCGetFieldItems(const IPTCRec* rec, IPTCFieldID id, const std::string& text, std::vector<std::string>& items);
// Notes a keyword the file holds as one item when it holds the separator (or a line break).
void IPTCNoteWholeKeyword(IPTCRec* rec, const std::string& keyword);
// The keywords of `first` (the IIM's), then those of `second` (the XMP's) it lacks,
// into `out` (which may be either): where the IIM and the XMP of a file disagree, the
// record shows both sides', and while they stay as united the IIM written keeps its
// own (never a path only XMP's hierarchical list gave).
void IPTCUniteKeywords(const IPTCRec& first, const IPTCRec& second, IPTCRec* out);
bool IPTCItemExistsInVector(const std::string& item, const std::vector<std::string>& items);
void IPTCFormatVectorAsString(const std::vector<std::string>& items, std::string& out,
                              bool blankAfterSeparator);
void IPTCGetRepeatableItemsAsString(const std::string& text, std::string& out, bool blankAfterSeparator);
