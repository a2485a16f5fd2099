#include "Foundation/AsyncOpenALSoundPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "Foundation/SKLog.h"
#include "Foundation/WAVReader.h"

namespace {
AsyncOpenALSoundPlayer* gPlayer = nullptr;
}

AsyncOpenALSoundPlayer::AsyncOpenALSoundPlayer() {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (device != nullptr) {
    device_ = device;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (context != nullptr && alcMakeContextCurrent(context)) {
      context_ = context;
      alGetError();
      ALuint source = 0;
      alGenSources(1, &source);
      if (alGetError() != AL_NO_ERROR) {
        SKLog("Error generating audio sources!");
        usable_ = false;
        return;
      }
      source_ = source;
      haveSource_ = true;
      alSource3f(source, AL_POSITION, 0, 0, 0);
      alSource3f(source, AL_VELOCITY, 0, 0, 0);
      alSourcef(source, AL_PITCH, 1.0f);
      alSourcef(source, AL_GAIN, 1.0f);
      alSourcei(source, AL_LOOPING, AL_FALSE);
      alListener3f(AL_POSITION, 0, 0, 0);
      alListener3f(AL_VELOCITY, 0, 0, 0);
      const ALfloat orientation[6] = {0, 0, -1, 0, 1, 0};
      alListenerfv(AL_ORIENTATION, orientation);
    } else if (context != nullptr) {
      alcDestroyContext(context);
    }
  }
  if (context_ != nullptr) alGetError();
}

AsyncOpenALSoundPlayer::~AsyncOpenALSoundPlayer() {
  Stop();
  if (haveSource_) alDeleteSources(1, &source_);
  if (context_ != nullptr) {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
  }
  if (device_ != nullptr) alcCloseDevice(static_cast<ALCdevice*>(device_));
}

bool AsyncOpenALSoundPlayer::Load(const std::string& path) {
  // A full list refuses rather than claim a load that did not happen.
  if (loaded_.size() >= kMaxBuffers) return false;
  WAVSound sound;
  if (!ReadWAVFile(path, sound)) return false;
  // On failure the unconverted samples play at the playback rate.
  WAVResampleTo44100(sound, path);
  const uint64_t bytes = uint64_t(sound.samples.size()) * 2;
  if (bytes > 0x7FFFFFFF) return false;
  if (context_ == nullptr) return false;  // no device: nothing can hold the sound
  alGetError();
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  if (alGetError() != AL_NO_ERROR) {
    SKLog("Error generating audio buffer!");
    return false;
  }
  alBufferData(buffer, sound.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, sound.samples.data(),
               static_cast<ALsizei>(bytes), static_cast<ALsizei>(kWAVPlaybackRate));
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &buffer);
    return false;
  }
  loaded_.push_back({buffer, static_cast<uint32_t>(bytes)});
  return true;
}

void AsyncOpenALSoundPlayer::Play() {
  if (!haveSource_) return;
  for (const auto& l : loaded_) alSourceQueueBuffers(source_, 1, &l.buffer);
  alSourcePlay(source_);
}

void AsyncOpenALSoundPlayer::Stop() {
  if (haveSource_) alSourceStop(source_);
  for (auto& l : loaded_) {
    l.size = 0;
    if (haveSource_) {
      ALuint unqueued = 0;
      alSourceUnqueueBuffers(source_, 1, &unqueued);
    }
    if (context_ != nullptr) alDeleteBuffers(1, &l.buffer);
  }
  loaded_.clear();
  if (context_ != nullptr) alGetError();
}

bool AsyncOpenALSoundPlayer::IsPlaying() const {
  if (!haveSource_) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(source_, AL_SOURCE_STATE, &state);
  // A source never started is AL_INITIAL: not playing.
  return state == AL_PLAYING || state == AL_PAUSED;
}

uint64_t AsyncOpenALSoundPlayer::LoadedBytes() const {
  uint64_t total = 0;
  for (const auto& l : loaded_) total += l.size;
  return total;
}

namespace AsyncSoundPlayer {

bool initSoundPlayer() {
  if (gPlayer != nullptr) return true;
  auto* player = new AsyncOpenALSoundPlayer();
  if (!player->IsUsable()) {
    delete player;
    return false;
  }
  gPlayer = player;
  return true;
}

bool terminateSoundPlayer() {
  delete gPlayer;
  gPlayer = nullptr;
  return true;
}

bool IsInitialized() { return gPlayer != nullptr; }

bool LoadSound(const std::string& path) { return gPlayer != nullptr && gPlayer->Load(path); }

bool PlaySound() {
  if (gPlayer == nullptr) return false;
  gPlayer->Play();
  return true;
}

bool StopSound() {
  if (gPlayer == nullptr) return false;
  gPlayer->Stop();
  return true;
}

bool IsPlaying() { return gPlayer != nullptr && gPlayer->IsPlaying(); }

AsyncOpenALSoundPlayer* GetPlayer() { return gPlayer; }

}  // namespace AsyncSoundPlayer
