// The sound annotations of the previewed photo: a press plays them, a second
// press on the same photo while they play stops them. Main thread only.
#pragma once

#include <cstdint>

class CSKDoc;
class KIVPrefs;

constexpr uint32_t kPreviewNoSoundCell = 0xFFFFFFFFu;

// Stops what plays, then plays the cell's sounds unless it was the cell playing.
// Answers the cell last played (lastPlayed when nothing new started).
uint32_t PreviewPlayItemSounds(CSKDoc* document, uint32_t cell, uint32_t lastPlayed, KIVPrefs* prefs);
