/*
 * Checks reading, widening and resampling WAV sounds, then playing them through the shared sound
 * player. Small builder functions assemble WAV files byte by byte, so each test can bend one
 * detail such as a size, a chunk order or a format tag. The reader tests parse those bytes in
 * memory, and the resampling tests fill the sound structure directly. The player tests write the
 * bytes to temporary files and go through one static player, which the fixture shuts down after
 * each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Foundation/AsyncOpenALSoundPlayer.h"
#include "Foundation/WAVReader.h"
#include "TestSupport.h"

namespace {

// WAV numbers are little-endian, whatever the machine: 0x0102 is stored as 02 01. Put32 builds on
// this by writing the low half first.
void Put16(std::string& s, uint16_t v) { s.push_back(char(v & 0xFF)), s.push_back(char(v >> 8)); }
void Put32(std::string& s, uint32_t v) { Put16(s, uint16_t(v & 0xFFFF)), Put16(s, uint16_t(v >> 16)); }
std::string Chunk(const char* id, const std::string& body, bool pad = true) {
  std::string s(id, 4);
  // The declared size leaves out the pad byte that keeps chunks at even offsets. A body of one
  // byte declares 1 but takes ten bytes in all: four of name, four of size, the body and the pad.
  Put32(s, uint32_t(body.size()));
  s += body;
  if (pad && body.size() % 2 != 0) s.push_back('\0');
  return s;
}
std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t extra = 0) {
  std::string b;
  // Tag, channels, sample rate and bytes per second, then bytes per frame and bits per sample.
  // Stereo at 44100 with 16 bits gives 176400 bytes per second and 4 per frame. The fields fill 16
  // bytes, and extra appends zeros after them.
  Put16(b, tag), Put16(b, channels), Put32(b, rate), Put32(b, rate * channels * bits / 8);
  Put16(b, uint16_t(channels * bits / 8)), Put16(b, bits);
  b.append(extra, '\0');
  return Chunk("fmt ", b);
}
std::string Riff(const std::string& chunks) {
  std::string s = "RIFF";
  // The RIFF size counts the four letters of WAVE as well as the chunks.
  Put32(s, uint32_t(chunks.size() + 4));
  return s + "WAVE" + chunks;
}
std::string Pcm16(const std::vector<int16_t>& v) {
  std::string s;
  // The cast keeps the bit pattern of negative samples: -2 becomes 0xFFFE and is stored as FE FF.
  for (int16_t x : v) Put16(s, uint16_t(x));
  return s;
}
bool Read(const std::string& bytes, WAVSound& sound) {
  return ReadWAVMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sound);
}

TEST(WAVReader, WidensEightBitSamples) {
  // Unsigned 8-bit samples rest at 128, which has to become exactly 0 so that silence stays
  // silent.
  EXPECT_EQ(0, WAVWiden8(128));
  EXPECT_EQ(32639, WAVWiden8(255));
  EXPECT_EQ(-32640, WAVWiden8(0));
  WAVSound s;
  // The length 3 is given because the last sample is a zero byte. The odd chunk also gets a pad
  // byte, which must not come out as a fourth sample.
  ASSERT_TRUE(Read(Riff(Fmt(1, 1, 44100, 8) + Chunk("data", std::string("\x80\xFF\x00", 3))), s));
  EXPECT_EQ((std::vector<int16_t>{0, 32639, -32640}), s.samples);
}

// All these layouts hold the same four samples, so one set of expectations serves them. A reader
// that missed a pad byte would look for the next chunk one byte too early.
TEST(WAVReader, ChunkLayouts) {
  const std::string data = Chunk("data", Pcm16({1, -2, 3, -4}));
  const std::string list = Chunk("LIST", "INFOabc");  // odd size, padded
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"plain", Riff(Fmt(1, 2, 44100, 16) + data)},
      {"18-byte fmt", Riff(Fmt(1, 2, 44100, 16, 2) + data)},
      {"LIST around", Riff(list + Fmt(1, 2, 44100, 16) + data + list)},
      {"odd chunk before fmt", Riff(Chunk("junk", "x") + Fmt(1, 2, 44100, 16) + data)},
      {"later fmt replaces", Riff(Fmt(1, 1, 8000, 8) + Fmt(1, 2, 44100, 16) + data)},
      {"empty chunks", Riff(Chunk("junk", "") + Chunk("junk", "") + Fmt(1, 2, 44100, 16) + data)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WAVSound s;
    ASSERT_TRUE(Read(c.bytes, s));
    EXPECT_EQ(2, s.channels);
    EXPECT_EQ(44100u, s.sampleRate);
    EXPECT_EQ((std::vector<int16_t>{1, -2, 3, -4}), s.samples);
  }
}

TEST(WAVReader, DataSizeCappedAtFileEnd) {
  // The data header is written by hand to claim 1000000 bytes while 6 follow. The reader has to
  // stop at the real end and return three samples.
  std::string bytes = Riff(Fmt(1, 1, 44100, 16) + "data");
  Put32(bytes, 1000000);
  bytes += Pcm16({5, 6, 7});
  WAVSound s;
  ASSERT_TRUE(Read(bytes, s));
  EXPECT_EQ((std::vector<int16_t>{5, 6, 7}), s.samples);
}

TEST(WAVReader, RefusesBrokenAndUnsupportedFiles) {
  const std::string data = Chunk("data", Pcm16({1, 2}));
  // A complete file that reads well; several cases below are made by cutting it or by replacing
  // one of its four-letter marks.
  const std::string good = Riff(Fmt(1, 1, 44100, 16) + data);
  const std::string cases[] = {
      "",
      "RIFX" + good.substr(4),
      good.substr(0, 6),
      good.substr(0, 8) + "AVI " + good.substr(12),
      Riff(Fmt(3, 1, 44100, 32) + data),        // float
      Riff(Fmt(1, 1, 44100, 24) + data),        // 24-bit
      Riff(Fmt(1, 0, 44100, 16) + data),        // no channels
      Riff(Fmt(1, 1, 44100, 16)),               // ends after fmt
      Riff(data + Fmt(1, 1, 44100, 16)),        // data before fmt
      Riff(Chunk("fmt ", "short")),             // fmt too small
      Riff(Fmt(1, 1, 44100, 16) + "LIST\xff\xff\xff\x7f"),  // skip past the end
      Riff(Fmt(1, 9, 44100, 16) + data),        // more channels than the player has
      Riff(Fmt(1, 8193, 23364, 16) + data),     // a filter per claimed channel would take minutes
      Riff(Fmt(1, 1, 999, 16) + data),          // rates the resampler cannot reach
      Riff(Fmt(1, 1, 4294923195u, 16) + data),
      [] {  // chunks without end before the data
        std::string many;
        // The file is well formed but has 5000 empty chunks before its data. Two such chunks were
        // accepted above, so it is the number that gets it refused.
        for (int i = 0; i < 5000; ++i) many += Chunk("junk", "");
        return Riff(Fmt(1, 1, 44100, 16) + many + Chunk("data", Pcm16({1, 2})));
      }(),
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    WAVSound s;
    EXPECT_FALSE(Read(cases[i], s)) << "case " << i;
  }
}

TEST(WAVReader, ResamplesEachChannelToPlaybackRate) {
  std::vector<int16_t> mono(11025, 0);
  WAVSound s;
  s.channels = 1;
  s.sampleRate = 11025;
  s.samples = mono;
  ASSERT_TRUE(WAVResampleTo44100(s, "mono"));
  EXPECT_EQ(44100u, s.sampleRate);
  // From 11025 to 44100 is a factor of four, so 11025 samples become about 44100. The tolerance
  // leaves room for what the filter adds or drops at the ends.
  EXPECT_NEAR(44100.0, double(s.samples.size()), 600.0);
  for (int16_t v : s.samples) ASSERT_EQ(0, v);

  // Left constant high, right constant low: interleaved as one stream they would blur.
  WAVSound st;
  st.channels = 2;
  st.sampleRate = 22050;
  // 4000 frames at half the playback rate become about 8000 frames, which is 16000 samples over
  // two channels.
  for (int i = 0; i < 4000; ++i) st.samples.push_back(16000), st.samples.push_back(-16000);
  ASSERT_TRUE(WAVResampleTo44100(st, "stereo"));
  ASSERT_EQ(0u, st.samples.size() % 2);
  EXPECT_NEAR(16000.0, double(st.samples.size()), 600.0);
  // Dividing by 4 and then doubling gives an even index near the middle, 8000 for 16000 samples.
  // Even means left, so mid + 1 is right, and the middle is far from the filter's edges.
  const size_t mid = st.samples.size() / 4 * 2;
  // The expected level is about 15999, slightly below the input, and the tolerance of 50 allows
  // for filter ripple.
  EXPECT_NEAR(16000 * 32766.0 / 32768.0, st.samples[mid], 50);
  EXPECT_NEAR(-16000 * 32766.0 / 32768.0, st.samples[mid + 1], 50);
}

// Every channel and every sound converts from a fresh copy of the factor's filter:
// no state carries over from one to the next.
TEST(WAVReader, ConversionsThatShareAFilterGiveTheSameSamples) {
  std::vector<int16_t> wave;
  // A sine with a small sawtooth on top varies from sample to sample, so leftover filter state
  // would show. The peak stays below 13800 and fits 16 bits.
  for (int i = 0; i < 3000; ++i) wave.push_back(int16_t(12000 * std::sin(i * 0.05) + (i % 7) * 300));
  auto convert = [](uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples) {
    WAVSound s;
    s.channels = channels;
    s.sampleRate = rate;
    s.samples = samples;
    // EXPECT is used because gtest's ASSERT macros return without a value, which a function
    // returning samples cannot do.
    EXPECT_TRUE(WAVResampleTo44100(s, "sound"));
    return s.samples;
  };
  for (const uint32_t rate : {8000u, 22050u, 48000u}) {
    SCOPED_TRACE(rate);
    const std::vector<int16_t> first = convert(1, rate, wave);
    ASSERT_FALSE(first.empty());
    std::vector<int16_t> twice;
    // Each mono sample is stored twice, making stereo frames whose two channels both equal the
    // mono wave. Each channel must then match the mono result exactly.
    for (int16_t v : wave) twice.push_back(v), twice.push_back(v);
    const std::vector<int16_t> stereo = convert(2, rate, twice);
    ASSERT_EQ(stereo.size(), 2 * first.size());
    for (size_t i = 0; i < first.size(); ++i) {
      ASSERT_EQ(stereo[2 * i], first[i]) << i;
      ASSERT_EQ(stereo[2 * i + 1], first[i]) << i;
    }
    // Runs the mono sound again after the stereo one, to show that earlier conversions leave no
    // trace.
    EXPECT_EQ(convert(1, rate, wave), first);
  }
}

class Sound : public ::testing::Test {
 protected:
  // Selects OpenAL Soft's null output, so the tests need no sound hardware. It has to be set
  // before a test starts the player.
  void SetUp() override { setenv("ALSOFT_DRIVERS", "null", 1); }
  // The player is static and would outlive the test. Shutting down also works when none was
  // started, as the first test shows.
  void TearDown() override { AsyncSoundPlayer::terminateSoundPlayer(); }
  std::string WriteWav(const std::string& bytes) {
    const std::string path = sktest::MakeTempDir("wav") + "/s.wav";
    sktest::WriteFile(path, bytes);
    return path;
  }
};

TEST_F(Sound, EverythingAnswersFalseWithoutPlayer) {
  EXPECT_FALSE(AsyncSoundPlayer::IsInitialized());
  EXPECT_FALSE(AsyncSoundPlayer::IsPlaying());
  EXPECT_FALSE(AsyncSoundPlayer::LoadSound(sktest::FixturePath("wav/mono16.wav")));
  EXPECT_FALSE(AsyncSoundPlayer::PlaySound());
  EXPECT_FALSE(AsyncSoundPlayer::StopSound());
  // The exception among these calls: ending a player that does not exist counts as success.
  EXPECT_TRUE(AsyncSoundPlayer::terminateSoundPlayer());
}

TEST_F(Sound, LoadsPlaysAndStops) {
  ASSERT_TRUE(AsyncSoundPlayer::initSoundPlayer());
  // A second start while the player is running succeeds as well.
  ASSERT_TRUE(AsyncSoundPlayer::initSoundPlayer());
  AsyncOpenALSoundPlayer* player = AsyncSoundPlayer::GetPlayer();
  ASSERT_NE(nullptr, player);
  // A source that never played is not playing (else Stop is offered before any sound).
  EXPECT_FALSE(AsyncSoundPlayer::IsPlaying());
  EXPECT_TRUE(AsyncSoundPlayer::PlaySound());  // nothing queued
  EXPECT_TRUE(AsyncSoundPlayer::StopSound());

  const std::string mono = WriteWav(Riff(Fmt(1, 1, 44100, 16) + Chunk("data", Pcm16({1, 2, 3, 4, 5, 6}))));
  ASSERT_TRUE(AsyncSoundPlayer::LoadSound(mono));
  // Six 16-bit samples at the playback rate need no conversion and take 12 bytes.
  EXPECT_EQ(12u, player->LoadedBytes());  // byte for byte
  const std::string low = WriteWav(Riff(Fmt(1, 1, 11025, 8) + Chunk("data", std::string(1000, '\x80'))));
  ASSERT_TRUE(AsyncSoundPlayer::LoadSound(low));
  // The bytes add up over the loaded sounds. 1000 samples at a quarter of the playback rate become
  // about 4000, at two bytes each 8000, on top of the first sound's 12.
  EXPECT_NEAR(12 + 8000.0, double(player->LoadedBytes()), 1200.0);
  EXPECT_FALSE(AsyncSoundPlayer::LoadSound(WriteWav(Riff(Fmt(3, 1, 44100, 32)))));
  // The refused file leaves the two earlier sounds loaded.
  EXPECT_EQ(2u, player->LoadedCount());

  const std::string trash = sktest::FixturePath("../../Resources/Sounds/Move-to-Trash.wav");
  EXPECT_TRUE(AsyncSoundPlayer::LoadSound(trash));
  EXPECT_TRUE(AsyncSoundPlayer::PlaySound());
  EXPECT_TRUE(AsyncSoundPlayer::StopSound());
  // Stopping also empties the list of loaded sounds.
  EXPECT_EQ(0u, player->LoadedCount());
  EXPECT_FALSE(AsyncSoundPlayer::IsPlaying());
}

TEST_F(Sound, RefusesTheHundredAndFirstLoad) {
  ASSERT_TRUE(AsyncSoundPlayer::initSoundPlayer());
  const std::string path = WriteWav(Riff(Fmt(1, 1, 44100, 16) + Chunk("data", Pcm16({1, 2}))));
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(AsyncSoundPlayer::LoadSound(path)) << i;
  EXPECT_FALSE(AsyncSoundPlayer::LoadSound(path));
  EXPECT_EQ(100u, AsyncSoundPlayer::GetPlayer()->LoadedCount());
  // Stopping makes room again, so the same file that was just refused can be loaded.
  EXPECT_TRUE(AsyncSoundPlayer::StopSound());
  EXPECT_TRUE(AsyncSoundPlayer::LoadSound(path));
}

}  // namespace
