// The rules the document's per-item operations share: rotation steps and the
// combined name of a RAW+JPEG pair. Any thread (pure functions).
#pragma once

#include <cstdint>
#include <string>

// Quarter turns clockwise, 0..3: one step clockwise or counter-clockwise.
int16_t DocumentRotateClockwise(int16_t rotation);
int16_t DocumentRotateCounterClockwise(int16_t rotation);

// The item's base name, the companion type's extension with its dot, then "+JPG"
// ("+jpg" and a lower-case extension when upperCase is off).
std::string DocumentCombinedName(const std::string& itemName, const std::string& companionName,
                                 uint32_t companionType, bool upperCase);
