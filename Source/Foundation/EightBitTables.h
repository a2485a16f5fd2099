// The 8-bit text encodings the program converts by tables of its own: the Unicode
// of each byte from 0x80 (0 where the encoding defines none). Constant data.
#pragma once

#include <cstdint>

// Mac OS Roman, with 0xBD = OHM SIGN and 0xDB = EURO SIGN (glibc's MACINTOSH differs
// at both).
extern const uint16_t kMacRomanHigh[128];
// Mac OS encodings that glibc's iconv lacks or maps differently.
extern const uint16_t kMacArabicHigh[128];
extern const uint16_t kMacCroatianHigh[128];
extern const uint16_t kMacGreekHigh[128];
extern const uint16_t kMacIcelandicHigh[128];
extern const uint16_t kMacRomanianHigh[128];
extern const uint16_t kMacThaiHigh[128];
extern const uint16_t kMacTurkishHigh[128];
// Windows code page 1252 at 0x80..0x9F (from 0xA0 it is Latin-1).
extern const uint16_t kCP1252High[32];
