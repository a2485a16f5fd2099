// The heap an image-info record holds, for the image cache's memory budget.
#pragma once

#include <cstddef>

class KIVImageInfoRec;

// The record's block, its own texts and lists, its GPS and IPTC records. Interned
// texts are shared between records and left out. The caller keeps the record from
// changing meanwhile (its lock, or a record no one else has yet); 0 for null.
size_t KIVImageInfoHeapBytes(const KIVImageInfoRec* rec);
