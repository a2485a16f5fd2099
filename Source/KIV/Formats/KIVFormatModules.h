// The format modules' entry into the image library: fills the library's table of
// calls into the modules (Records/KIVFormatCalls.h: the registration functions,
// the movie library's start and stop) and lends the EXIF reader the raw readers. A
// program, a tool or a test process calls it once at its start, before KIVInit;
// calling it again changes nothing.
#pragma once

#include <cstdint>

void KIVRegisterFormatModules();

// The version of what the format readers make of a file's bytes: the readers' own
// revision (raised whenever a reader may judge a file differently) with the raw
// decoder's version. A verdict kept across runs is void when it changes.
uint32_t KIVReadersVersion();
