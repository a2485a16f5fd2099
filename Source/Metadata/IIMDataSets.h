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
bool IPTCItemExistsInVector(const std::string& item, const std::vector<std::string>& items);
void IPTCFormatVectorAsString(const std::vector<std::string>& items, std::string& out,
                              bool blankAfterSeparator);
void IPTCGetRepeatableItemsAsString(const std::string& text, std::string& out, bool blankAfterSeparator);
