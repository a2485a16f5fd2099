// The searchable fields of one IPTC record, visited in the fixed order the find
// workers use (City first, Routing Exclusions last). Text fields go through
// IPTCGetDataSet/IPTCSetDataSet (XMP-only fields admitted); structures and lists
// through each text member. Any thread, one record at a time.
#pragma once

#include <functional>
#include <string>

class IPTCRec;

// Whether the field of that identifier takes part.
using FindFieldChosen = std::function<bool(const std::string& identifier)>;

// True when one text of a chosen field satisfies `matches`; the first match ends
// the visit. An empty list or a structure without members never matches.
bool FindInRecord(IPTCRec* record, const FindFieldChosen& chosen,
                  const std::function<bool(const std::string& text)>& matches);
// Runs `replace` on every text of every chosen field (it changes the text and
// answers its count), stores changed texts back and answers the total count.
int ReplaceInRecord(IPTCRec* record, const FindFieldChosen& chosen,
                    const std::function<int(std::string& text)>& replace);
