// The heap an IPTC record holds, for budgets that count what records cost.
#pragma once

#include <cstddef>

class IPTCRec;

// The record's own block, its texts, lists and extra datasets; 0 for null.
size_t IPTCRecordHeapBytes(const IPTCRec* rec);
