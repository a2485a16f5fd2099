/*
 * Stops the current sound on each call, then loads the sounds of the given cell and starts them
 * together with one PlaySound. The returned cell is meant to come back as lastPlayed on the next
 * call, which is how a second press is recognised.
 */
#include "Preview/PreviewSounds.h"

#include <string>

#include "Document/CSKDoc.h"
#include "Foundation/AsyncOpenALSoundPlayer.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVStatusText.h"
#include "KIV/KIVThumbnails.h"

uint32_t PreviewPlayItemSounds(CSKDoc* document, uint32_t cell, uint32_t lastPlayed, KIVPrefs* prefs) {
  // Read before StopSound, which would otherwise erase the answer.
  const bool wasPlaying = AsyncSoundPlayer::IsPlaying();
  AsyncSoundPlayer::StopSound();
  if (wasPlaying && cell == lastPlayed) return lastPlayed;
  if (!document || cell == kPreviewNoSoundCell || !document->ContainsDocumentCell(cell)) return lastPlayed;
  if (!document->ItemHasSound(cell, prefs)) return lastPlayed;
  SKImageInfoPtr info;
  document->ItemImageInfoPtr(cell, info, prefs);
  if (!info) return lastPlayed;
  int16_t count = 0;
  if (KIVCountSounds(prefs, info.get(), &count) == 0) {
    // Sound numbers start at 1, so count itself is included.
    for (int16_t n = 1; n <= count; ++n) {
      std::string path;
      // A sound file that cannot be read is left out.
      if (KIVGetNthSoundFileName(info.get(), n, path) == 0) AsyncSoundPlayer::LoadSound(path);
    }
  } else if (info->typeCode == kKIVProxyType) {
    AsyncSoundPlayer::LoadSound(document->ItemPathToFile(cell));
  } else {
    return lastPlayed;
  }
  AsyncSoundPlayer::PlaySound();
  return cell;
}
