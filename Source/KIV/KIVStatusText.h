// The words of a status. They name the codes of every layer the image library
// passes on (EXIF, IPTC, TIFF rewrites, file rewrites, disk operations), so they sit
// above those layers; the codes themselves are in Records/KIVStatus.h.
#pragma once

#include <string>

#include "Records/KIVStatus.h"

// What a status means, in words a user reads, then the number: "the file ends
// inside its EXIF data (status 4099)". Knows the image library's codes and those of
// the layers it passes on (EXIF, IPTC, file rewrites, disk operations).
// The EXIF file reader numbers a few of its refusals on its own (5, 10, 11).
enum class KIVStatusFrom { kImageLibrary, kEXIFFileReader };
std::string KIVStatusText(int status, KIVStatusFrom from = KIVStatusFrom::kImageLibrary);
// The words alone ("an unknown error" for a code of no layer).
const char* KIVStatusWords(int status, KIVStatusFrom from = KIVStatusFrom::kImageLibrary);
