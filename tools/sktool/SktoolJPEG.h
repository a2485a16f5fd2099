// A small, bounded JPEG marker walk for the commands that read metadata segments
// straight from a file; not the image library's header scan.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace sktool {

// Calls `visit` with each segment's marker and body up to the first scan; `visit`
// answers false to stop. False with `error` set for a damaged file.
bool WalkJPEGSegments(const std::string& file,
                      const std::function<bool(uint8_t marker, const char* body, uint64_t size)>& visit,
                      std::string& error);

}  // namespace sktool
