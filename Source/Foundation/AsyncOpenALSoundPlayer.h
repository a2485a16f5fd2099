// Short sounds played without blocking (voice annotations, the Trash sound)
// through OpenAL. One global player; the program uses only AsyncSoundPlayer::*.
// Main thread only: nothing here takes a lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The one player: default device, one context, one source, at most 100 loaded buffers.
class AsyncOpenALSoundPlayer {
 public:
  static constexpr size_t kMaxBuffers = 100;

  AsyncOpenALSoundPlayer();
  virtual ~AsyncOpenALSoundPlayer();
  AsyncOpenALSoundPlayer(const AsyncOpenALSoundPlayer&) = delete;
  AsyncOpenALSoundPlayer& operator=(const AsyncOpenALSoundPlayer&) = delete;

  // False when a device and context were opened but no source could be made.
  bool IsUsable() const { return usable_; }
  // Reads, converts and uploads one file; false on any failure and at the 100-buffer limit.
  bool Load(const std::string& path);
  // Queues the loaded buffers in order and starts the source.
  void Play();
  // Stops the source and deletes every buffer.
  void Stop();
  bool IsPlaying() const;
  size_t LoadedCount() const { return loaded_.size(); }
  // Total sample bytes of the loaded buffers.
  uint64_t LoadedBytes() const;

 private:
  struct Loaded {
    uint32_t buffer = 0;
    uint32_t size = 0;
  };
  void* device_ = nullptr;
  void* context_ = nullptr;
  uint32_t source_ = 0;
  bool haveSource_ = false;
  bool usable_ = true;
  std::vector<Loaded> loaded_;
};

namespace AsyncSoundPlayer {
// True when the player exists afterwards (it exists also without an audio device).
bool initSoundPlayer();
// Deletes the player when there is one; always true.
bool terminateSoundPlayer();
bool IsInitialized();
// False without a player, at the 100-buffer limit and when the file cannot be loaded.
bool LoadSound(const std::string& path);
// False without a player; else starts the loaded buffers in order.
bool PlaySound();
// False without a player; else stops and discards every loaded sound.
bool StopSound();
// True while the source plays (or is paused); false without a player and before any play.
bool IsPlaying();
// The player, or null (for tests and diagnostics).
AsyncOpenALSoundPlayer* GetPlayer();
}  // namespace AsyncSoundPlayer
