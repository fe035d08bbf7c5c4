// The tone log's CSV and the speaker's WAV, in memory: exact bytes of the
// CSV and of the WAV header, the sample count of a recording, and the
// rendered sound sitting where the tones are.
#include <gtest/gtest.h>

#include <cstring>

#include "console/sound/square_wave.h"
#include "console/sound/tone_queue.h"
#include "console/sound/volume.h"
#include "record/tone_log.h"
#include "record/wav_writer.h"
#include "support/time_units.h"

namespace velm {
namespace {

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::string Tag(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::string(reinterpret_cast<const char*>(&b[at]), 4);
}
std::int16_t SampleAt(const std::vector<std::uint8_t>& wav, std::int64_t i) {
  return static_cast<std::int16_t>(Le16(wav, kWavHeaderBytes + 2 * static_cast<std::size_t>(i)));
}

TEST(ToneLogCsv, HeaderThenOneRowPerToneAndBackAgain) {
  const std::vector<Tone> tones = {{440, 1, 16}, {32767, 17, 198}, {37, 1000000000000, 1}};
  const std::string csv = ToneLogCsv(tones);
  EXPECT_EQ(csv, "start,frequency,length\n1,440,16\n17,32767,198\n1000000000000,37,1\n");
  EXPECT_EQ(ParseToneLogCsv(csv), tones);
  EXPECT_EQ(ToneLogCsv({}), "start,frequency,length\n");
  EXPECT_TRUE(ParseToneLogCsv("start,frequency,length\r\n").empty());
}

TEST(ToneLogCsv, ALongLogGoesOutInFewPiecesAndWhole) {
  std::vector<Tone> tones;
  for (int i = 0; i < 20000; ++i) tones.push_back({383 + i % 2, 3 * i + 1, 3});
  int pieces = 0;
  std::string text;
  WriteToneLogCsv(tones, [&](std::span<const std::uint8_t> bytes) {
    ++pieces;
    text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  });
  EXPECT_LT(pieces, 20);
  EXPECT_EQ(ParseToneLogCsv(text), tones);
}

TEST(ToneLogCsv, DamagedLogsAreRefusedNamingTheLine) {
  struct Case {
    const char* csv;
    const char* line;
  };
  for (const Case& c : {Case{"", "empty"}, Case{"start,length\n", "line 1"},
                        Case{"start,frequency,length\n1,440\n", "line 2"},
                        Case{"start,frequency,length\n1,440,16,2\n", "line 2"},
                        Case{"start,frequency,length\n1,440,16\n-1,440,16\n", "line 3"},
                        Case{"start,frequency,length\n1,4x0,16\n", "line 2"},
                        Case{"start,frequency,length\n1,99999999999,16\n", "line 2"},
                        Case{"start,frequency,length\n\n", "line 2"}}) {
    try {
      (void)ParseToneLogCsv(c.csv);
      ADD_FAILURE() << "accepted: " << c.csv;
    } catch (const ToneLogError& e) {
      EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
    }
  }
}

TEST(Wav, HeaderOfSixteenBitMonoPcm) {
  const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768};
  const std::vector<std::uint8_t> wav = EncodeWav(48000, samples);
  ASSERT_EQ(wav.size(), kWavHeaderBytes + 2 * samples.size());
  EXPECT_EQ(Tag(wav, 0), "RIFF");
  EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(Tag(wav, 8), "WAVE");
  EXPECT_EQ(Tag(wav, 12), "fmt ");
  EXPECT_EQ(Le32(wav, 16), 16u);
  EXPECT_EQ(Le16(wav, 20), 1u);      // PCM
  EXPECT_EQ(Le16(wav, 22), 1u);      // mono
  EXPECT_EQ(Le32(wav, 24), 48000u);  // rate
  EXPECT_EQ(Le32(wav, 28), 96000u);  // bytes a second
  EXPECT_EQ(Le16(wav, 32), 2u);      // bytes a frame
  EXPECT_EQ(Le16(wav, 34), 16u);     // bits
  EXPECT_EQ(Tag(wav, 36), "data");
  EXPECT_EQ(Le32(wav, 40), 2 * samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    EXPECT_EQ(SampleAt(wav, static_cast<std::int64_t>(i)), samples[i]);
  EXPECT_EQ(EncodeWav(8000, {}).size(), kWavHeaderBytes);
}

TEST(Wav, TooLongOrBadRateIsRefusedBeforeAnyByte) {
  std::vector<std::uint8_t> out;
  const SampleSource silence = [](std::int64_t, std::span<std::int16_t> s) {
    std::fill(s.begin(), s.end(), 0);
  };
  EXPECT_THROW(WriteWav(AppendTo(out), kSampleRate, kMaxWavSamples + 1, silence), WavError);
  EXPECT_THROW(WriteWav(AppendTo(out), 0, 10, silence), WavError);
  EXPECT_THROW(WriteWav(AppendTo(out), kSampleRate, -1, silence), WavError);
  EXPECT_TRUE(out.empty());
}

TEST(Wav, SourceIsAskedForConsecutiveBlocksCoveringEverySample) {
  std::int64_t next = 0;
  std::vector<std::uint8_t> out;
  const std::int64_t count = 20000;  // more than one block, not a whole number of them
  WriteWav(AppendTo(out), kSampleRate, count, [&](std::int64_t first, std::span<std::int16_t> s) {
    EXPECT_EQ(first, next);
    for (std::size_t i = 0; i < s.size(); ++i)
      s[i] = static_cast<std::int16_t>((first + static_cast<std::int64_t>(i)) % 1000);
    next = first + static_cast<std::int64_t>(s.size());
  });
  EXPECT_EQ(next, count);
  ASSERT_EQ(out.size(), kWavHeaderBytes + 2 * count);
  EXPECT_EQ(SampleAt(out, 12345), 345);
  EXPECT_EQ(SampleAt(out, count - 1), (count - 1) % 1000);
}

TEST(Wav, RecordingLengthIsTheLaterOfTheRunsEndAndTheLastTonesEnd) {
  using test::kSec;
  EXPECT_EQ(ToneLogSampleCount({}, 0, kSampleRate), 0);
  EXPECT_EQ(ToneLogSampleCount({}, 60 * kSec, kSampleRate), 60 * kSampleRate);
  EXPECT_EQ(ToneLogSampleCount({}, 1, kSampleRate), 1);  // sample 0 lies before the end
  // Sample 3 lies at 62500 ns: before an end just after it, not before one on it.
  EXPECT_EQ(ToneLogSampleCount({}, 62'500, kSampleRate), 3);
  EXPECT_EQ(ToneLogSampleCount({}, 62'501, kSampleRate), 4);
  const std::vector<Tone> early = {{440, 1, 16}};
  EXPECT_EQ(ToneLogSampleCount(early, 60 * kSec, kSampleRate), 60 * kSampleRate);
  // A tone that outlasts the run's end (EndProgram silences at the next
  // boundary) is rendered to its end.
  const std::int64_t end_grid = GridAt(2 * kSec);
  const std::vector<Tone> late = {{440, end_grid - 2, 3}};
  EXPECT_EQ(ToneLogSampleCount(late, 2 * kSec, kSampleRate),
            SampleOfGrid(end_grid + 1, kSampleRate));
  EXPECT_GT(SampleOfGrid(end_grid + 1, kSampleRate), 2 * kSampleRate);
}

TEST(Wav, ToneLogIsRenderedWhereItsTonesAre) {
  // One 440 Hz tone of 198 units (about 340 ms) from boundary 100.
  const std::vector<Tone> tones = {{440, 100, 198}};
  const std::int64_t count = ToneLogSampleCount(tones, 0, kSampleRate);
  std::vector<std::uint8_t> wav;
  WriteToneLogWav(tones, count, AppendTo(wav));
  ASSERT_EQ(wav.size(), kWavHeaderBytes + 2 * static_cast<std::size_t>(count));
  EXPECT_EQ(Le32(wav, 24), static_cast<std::uint32_t>(kSampleRate));
  const std::int64_t first = SampleOfGrid(100, kSampleRate);
  const std::int64_t end = SampleOfGrid(298, kSampleRate);
  EXPECT_EQ(count, end);
  for (std::int64_t i = 0; i < first; ++i)
    ASSERT_EQ(SampleAt(wav, i), 0) << "before the tone, sample " << i;
  // Inside, the wave swings both ways, about 440 times a second.
  int crossings = 0;
  int peak = 0;
  for (std::int64_t i = first + 1; i < end; ++i) {
    crossings += (SampleAt(wav, i - 1) < 0) != (SampleAt(wav, i) < 0);
    peak = std::max(peak, std::abs(static_cast<int>(SampleAt(wav, i))));
  }
  const double seconds = static_cast<double>(end - first) / kSampleRate;
  EXPECT_NEAR(crossings / 2.0 / seconds, 440.0, 10.0);
  EXPECT_GT(peak, 1000);
  // The default level, whatever VELM_VOLUME says: not much above it.
  EXPECT_LT(peak, 32767 * (kDefaultVolumePercent + 5) / 100);
}

}  // namespace
}  // namespace velm
