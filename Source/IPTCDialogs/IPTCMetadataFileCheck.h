// The checks a metadata file passes before the dialogs read it. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the bytes start with at least one dataset and every dataset up to the
// first byte that is not a dataset marker lies wholly inside them, in its plain or
// extended length form.
bool IPTCBinaryFileIsWellFormed(const uint8_t* data, size_t size);

// True when the text is well-formed XML without a document type declaration (an XMP
// packet has none), parsed without network access or entity loading.
bool IPTCXMPFileIsWellFormed(const char* text, size_t size);
