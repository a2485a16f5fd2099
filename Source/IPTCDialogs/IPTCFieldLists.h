// The fields that Clear of IPTC Info, Clear of the Stationery Pad and the custom
// Find panels can act on: constant arrays of layout identifiers, each ended by one
// empty string. Callers refer to entries by index. Any thread.
#pragma once

extern const char* const IPTCInfoClearFieldList[];
extern const char* const IPTCStationeryClearFieldList[];
extern const char* const IPTCFindFieldList[];

// The entries before the closing empty string.
int IPTCFieldListCount(const char* const* list);
