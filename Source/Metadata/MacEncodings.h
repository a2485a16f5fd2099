// Mac OS 8-bit encodings that glibc's iconv lacks or maps differently, converted by
// tables of our own. Names are those of the IPTC encoding table ("MACGREEK"). Pure
// functions; any thread.
#pragma once

#include <string>

// True for MACARABIC, MACCROATIAN, MACGREEK, MACICELAND, MACROMANIA, MACTHAI, MACTURKISH.
bool MacTableEncodingKnown(const std::string& name);
// Bytes the encoding leaves undefined become "?". False for an unknown name.
bool MacTableToUTF8(std::string& text, const std::string& name);
// Characters the encoding lacks, and bytes that are not UTF-8, become "?". False for
// an unknown name.
bool UTF8ToMacTable(std::string& text, const std::string& name);
