/*
 * Checks the structure of raw metadata files, walking the binary form from length to length and
 * handing the XMP form to libxml2. Neither check judges what the fields contain.
 */
#include "IPTCDialogs/IPTCMetadataFileCheck.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>

bool IPTCBinaryFileIsWellFormed(const uint8_t* data, size_t size) {
  if (!data) return false;
  size_t pos = 0;
  int datasets = 0;
  while (pos < size && data[pos] == 0x1C) {
    // A header takes five bytes, the last two being a big-endian length: 1C 02 78 00 03 announces
    // three bytes of data.
    if (size - pos < 5) return false;
    uint64_t length = (static_cast<uint32_t>(data[pos + 3]) << 8) | data[pos + 4];
    pos += 5;
    if (length & 0x8000) {
      // Extended form: the low bits count the bytes of the real length that follow.
      const size_t count = static_cast<size_t>(length & 0x7FFF);
      if (count == 0 || count > 8 || size - pos < count) return false;
      length = 0;
      for (size_t i = 0; i < count; ++i) length = (length << 8) | data[pos + i];
      pos += count;
    }
    // Compared with the bytes left rather than added to pos, since an eight-byte length could wrap
    // the sum.
    if (length > size - pos) return false;
    pos += static_cast<size_t>(length);
    ++datasets;
  }
  return datasets > 0;
}

bool IPTCXMPFileIsWellFormed(const char* text, size_t size) {
  // xmlReadMemory takes the size as an int, so a larger one must be refused before the cast.
  if (!text || size == 0 || size > static_cast<size_t>(INT_MAX)) return false;
  xmlDocPtr doc = xmlReadMemory(text, static_cast<int>(size), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return false;
  // Has to be read before the document is freed.
  const bool plain = !xmlGetIntSubset(doc) && !doc->extSubset;
  xmlFreeDoc(doc);
  return plain;
}
