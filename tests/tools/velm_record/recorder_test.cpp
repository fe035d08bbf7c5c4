// The recording in-process: how a run ends and the line it prints, the
// wall clock under steps, snapshots against the end, the tone log's shape,
// any command tail at all, and the files RecordToFiles writes as it goes.
#include "velm_record/recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "base/errors.h"
#include "console/sound/square_wave.h"
#include "console/text/font.h"
#include "record/output_file.h"
#include "record/png_image.h"
#include "record/tone_log.h"
#include "record/wav_writer.h"
#include "support/odd_tails.h"
#include "support/scratch_folder.h"
#include "support/test_font.h"
#include "support/time_units.h"
#include "support/virtual_run.h"
#include "velm_record/recording_outputs.h"

namespace velm {
namespace {

using test::kMs;
using test::kSec;

using test::VirtualRun;

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Recorder, HowTheRunEndsAndTheLineItPrints) {
  {
    const RecordResult r = VirtualRun().Run();  // nothing ends it: --until +60
    EXPECT_EQ(r.ending, RecordEnding::kStopped);
    EXPECT_EQ(r.end_ns, 60 * kSec);
    EXPECT_EQ(r.EndLine(), "stopped at 12:01:00.00");
  }
  {
    const RecordResult r = VirtualRun().Start("23:59:50").Until("00:00:10").Run();
    EXPECT_EQ(r.ending, RecordEnding::kStopped);
    EXPECT_EQ(r.end_ns, 20 * kSec);
    EXPECT_EQ(r.EndLine(), "stopped at 00:00:10.00");
  }
  {
    // A key in the main loop: the chime and one flash, then EndProgram.
    const RecordResult r = VirtualRun().Key("+10", "esc").Until("+40").Run();
    EXPECT_EQ(r.ending, RecordEnding::kEnded);
    EXPECT_GT(r.end_ns, 10 * kSec);
    EXPECT_LT(r.end_ns, 20 * kSec);
    EXPECT_TRUE(r.EndLine().starts_with("ended at 12:00:1")) << r.EndLine();
  }
  {
    // The alarm with QUIT ends the program without a key.
    const RecordResult r = VirtualRun().Tail("12:00:03 quit").Run();
    EXPECT_EQ(r.ending, RecordEnding::kEnded);
    EXPECT_GT(r.end_ns, 3 * kSec);
  }
}

TEST(Recorder, StepsMoveTheWallClockButNoTimeGivenOnTheCommandLine) {
  struct Case {
    const char* what;
    VirtualRun run;
    std::int64_t end_ns;
    const char* line;
  };
  const Case cases[] = {
      {"an hour ahead at 2 s", VirtualRun().Step("+2", "+3600"), 60 * kSec,
       "stopped at 13:01:00.00"},
      {"back 5 s from the very start", VirtualRun().Step("+0", "-5").Until("+5"), 5 * kSec,
       "stopped at 12:00:00.00"},
      {"the step's TIME and --until read on the original clock",
       VirtualRun().Step("12:00:10", "+60").Step("+20", "-0.25").Until("12:00:30"), 30 * kSec,
       "stopped at 12:01:29.75"},
      {"across midnight backwards", VirtualRun().Start("00:00:01").Step("+0", "-2").Until("+3"),
       3 * kSec, "stopped at 00:00:02.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordResult r = c.run.Run();
    EXPECT_EQ(r.end_ns, c.end_ns);
    EXPECT_EQ(r.EndLine(), c.line);
  }
}

TEST(Recorder, SnapshotsUpToTheEndAreTakenAndLaterOnesAreNot) {
  const RecordResult r =
      VirtualRun().Snap("+0").Snap("+20").Snap("+30").Snap("12:00:30").Until("+30").Run();
  ASSERT_EQ(r.snapshots.size(), 4u);
  ASSERT_TRUE(r.snapshots[0] && r.snapshots[1] && r.snapshots[2] && r.snapshots[3]);
  // A program that ends before --until takes no snapshot after its end.
  const RecordResult ended = VirtualRun().Snap("+5").Snap("+30").Key("+10").Until("+60").Run();
  ASSERT_EQ(ended.ending, RecordEnding::kEnded);
  EXPECT_TRUE(ended.snapshots[0]);
  EXPECT_FALSE(ended.snapshots[1]);
  // One at the end is the final screen; the clock moved on meanwhile.
  EXPECT_EQ(*r.snapshots[2], r.final_frame);
  EXPECT_EQ(*r.snapshots[3], r.final_frame);
  EXPECT_NE(*r.snapshots[1], r.final_frame);
}

TEST(Recorder, ToneLogIsInOrderWithoutOverlapAndEndsWithTheRun) {
  for (const VirtualRun& run : {VirtualRun().Until("+20"), VirtualRun().Key("+6").Until("+20"),
                                VirtualRun().Start("12:59:50").Until("+30")}) {
    const RecordResult r = run.Run();
    ASSERT_FALSE(r.tones.empty());
    for (std::size_t i = 0; i < r.tones.size(); ++i) {
      EXPECT_GT(r.tones[i].length, 0);
      if (i > 0) {
        EXPECT_GE(r.tones[i].start, r.tones[i - 1].end()) << "tone " << i;
      }
    }
    // Whatever sounded stops by the boundary after the end.
    EXPECT_LE(r.tones.back().end(), GridAt(r.end_ns) + 1);
  }
}

TEST(Recorder, TheSameOptionsGiveTheSameRun) {
  const VirtualRun run =
      VirtualRun().Start("07:29:55").Tail("07:30").Key("+9", "a").Snap("+4").Until("+30");
  const RecordResult a = run.Run();
  const RecordResult b = run.Run();
  EXPECT_EQ(a.ending, b.ending);
  EXPECT_EQ(a.end_ns, b.end_ns);
  EXPECT_EQ(a.tones, b.tones);
  EXPECT_EQ(a.final_frame, b.final_frame);
  EXPECT_EQ(a.snapshots, b.snapshots);
}

TEST(Recorder, AnyCommandTailRunsToItsEnd) {
  std::vector<test::OddTail> tails = test::OddTails();
  tails.push_back({{std::string("07:30\0QUIT", 10)}, false});  // a NUL, which no argument holds
  for (const test::OddTail& odd : tails) {
    const std::string tail = test::Joined(odd.words);
    SCOPED_TRACE("tail of " + std::to_string(tail.size()) + " bytes starting " +
                 std::to_string(tail.empty() ? -1 : static_cast<unsigned char>(tail[0])));
    const RecordResult r = VirtualRun().Tail(tail).Until("+15").Run();
    if (odd.ends) {
      EXPECT_EQ(r.ending, RecordEnding::kEnded);
      EXPECT_LT(r.end_ns, 15 * kSec);
    } else {
      EXPECT_EQ(r.ending, RecordEnding::kStopped);
      EXPECT_EQ(r.end_ns, 15 * kSec);
    }
  }
}

// The files as RecordToFiles writes them during the run, against the same
// run kept in memory: a snapshot, the final screen, the tone log, the WAV
// (streamed, yet the same bytes as one rendered from the whole log) and the
// GIF. The run holds the hourly chime and the alarm, whose tones are
// queued ahead of time.
TEST(RecorderFiles, FilesWrittenAsTheRunGoesHoldTheWholeRun) {
  const test::ScratchFolder scratch("velm-recorder-files");
  const std::filesystem::path& folder = scratch.path();
  RecordOptions options =
      VirtualRun().Start("12:59:57").Tail("13:00:03").Snap("+5").Until("+16").Options();
  options.snaps[0].file = folder / "at5.png";
  options.final_png = folder / "final.png";
  options.tones_csv = folder / "tones.csv";
  options.wav = folder / "speaker.wav";
  options.gif = folder / "screen.gif";
  const RecordResult r = test::RunVirtual(options);
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(RecordToFiles(options, test::TestFont(), out, err), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(out.str(), r.EndLine() + "\n");
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"at5.png", "final.png", "screen.gif",
                                                       "speaker.wav", "tones.csv"}));

  EXPECT_EQ(ReadIndexedPng(folder / "final.png").image, ImageOf(r.final_frame));
  EXPECT_EQ(ReadIndexedPng(folder / "at5.png").image, ImageOf(*r.snapshots[0]));
  const auto csv = ReadBytes(folder / "tones.csv");
  EXPECT_EQ(ParseToneLogCsv(std::string(csv.begin(), csv.end())), r.tones);
  ASSERT_GT(r.tones.size(), 30u);  // the chime, the alarm's first tones, the ticks
  // The speaker from sample 0 to the end of the run, or the last tone's end.
  const std::int64_t samples = ToneLogSampleCount(r.tones, r.end_ns, kSampleRate);
  EXPECT_GE(samples, 16 * kSampleRate);
  std::vector<std::uint8_t> whole;
  WriteToneLogWav(r.tones, samples, AppendTo(whole));
  EXPECT_TRUE(ReadBytes(folder / "speaker.wav") == whole);
  EXPECT_TRUE(ReadBytes(folder / "screen.gif") == r.gif);
}

// An output whose writes fail (the full device takes none, from the first
// on) is dropped alone: the command exits 1 and the other files are still
// written whole, whichever output it is.
TEST(RecorderFiles, AFailingOutputLeavesTheOthersWritten) {
  struct Case {
    const char* what;
    std::function<void(RecordOptions&, const std::filesystem::path&)> set;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"--wav",
       [](RecordOptions& o, const auto&) { o.wav = "/dev/full"; },
       {"final.png", "snap.png", "tones.csv"}},
      {"--gif",
       [](RecordOptions& o, const auto&) { o.gif = "/dev/full"; },
       {"final.png", "snap.png", "tones.csv"}},
      {"--tones",
       [](RecordOptions& o, const auto& folder) {
         o.tones_csv = "/dev/full";
         o.wav = folder / "speaker.wav";
       },
       {"final.png", "snap.png", "speaker.wav"}},
      {"--final",
       [](RecordOptions& o, const auto&) { o.final_png = "/dev/full"; },
       {"snap.png", "tones.csv"}},
      {"--snap",
       [](RecordOptions& o, const auto&) { o.snaps[0].file = "/dev/full"; },
       {"final.png", "tones.csv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::ScratchFolder scratch("velm-recorder-beside");
    const std::filesystem::path& folder = scratch.path();
    RecordOptions options = VirtualRun().Snap("+2").Until("+6").Options();
    options.snaps[0].file = folder / "snap.png";
    options.final_png = folder / "final.png";
    options.tones_csv = folder / "tones.csv";
    c.set(options, folder);
    const RecordResult r = test::RunVirtual(options);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RecordToFiles(options, test::TestFont(), out, err), 1);
    const std::string said = err.str();
    EXPECT_NE(said.find("/dev/full (No space left on device)"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(out.str(), r.EndLine() + "\n");
    ASSERT_EQ(FilesIn(folder), c.written);
    for (const std::string& name : c.written) {
      if (name == "final.png") {
        EXPECT_EQ(ReadIndexedPng(folder / name).image, ImageOf(r.final_frame));
      }
      if (name == "snap.png") {
        EXPECT_EQ(ReadIndexedPng(folder / name).image, ImageOf(*r.snapshots[0]));
      }
      if (name == "tones.csv") {
        const auto csv = ReadBytes(folder / name);
        EXPECT_EQ(ParseToneLogCsv(std::string(csv.begin(), csv.end())), r.tones);
      }
      if (name == "speaker.wav") {
        std::vector<std::uint8_t> expected;
        WriteToneLogWav(r.tones, ToneLogSampleCount(r.tones, r.end_ns, kSampleRate),
                        AppendTo(expected));
        EXPECT_TRUE(ReadBytes(folder / name) == expected);
      }
    }
  }
}

// An "Illegal function call" stops the run where it is; the files are still
// written from the state at that moment: the screen as drawn so far, the
// tones up to there (the last one cut at the stop), each snapshot already
// due. The refusal is made at the 60th present (20.5 s into the run, the
// clock going), after the first snapshot and long before the second.
TEST(RecorderFiles, AnIllegalFunctionCallStillWritesTheFilesAsTheyStood) {
  const test::ScratchFolder scratch("velm-recorder-illegal");
  const std::filesystem::path& folder = scratch.path();
  RecordOptions options = VirtualRun().Snap("+1").Snap("+50").Until("+60").Options();
  options.snaps[0].file = folder / "early.png";
  options.snaps[1].file = folder / "late.png";
  options.final_png = folder / "final.png";
  options.tones_csv = folder / "tones.csv";
  const RecordResult whole = test::RunVirtual(options);

  std::ostringstream err;
  RecordingOutputs outputs(options, -1, err);
  int presents = 0;
  Framebuffer at_refusal;
  const Font& font = test::TestFont();
  RecordingHooks hooks = outputs.Hooks([&presents] {
    if (++presents == 60) throw IllegalFunctionCall();
  });
  const PresentObserver write = hooks.present;
  hooks.present = [&](const Framebuffer& frame, Rect changed, std::int64_t at_ns) {
    write(frame, changed, at_ns);
    at_refusal = frame;
  };
  const RecordResult r = Record(options, font, hooks);
  ASSERT_EQ(r.ending, RecordEnding::kIllegalFunctionCall);
  ASSERT_LT(r.end_ns, 50 * kSec);
  EXPECT_EQ(outputs.Finish(r), 1);  // the late snapshot was never taken
  EXPECT_NE(err.str().find("late.png"), std::string::npos) << err.str();

  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"early.png", "final.png", "tones.csv"}));
  EXPECT_EQ(ReadIndexedPng(folder / "final.png").image, ImageOf(r.final_frame));
  EXPECT_FALSE(r.final_frame == whole.final_frame);
  EXPECT_TRUE(r.final_frame == at_refusal);
  EXPECT_EQ(ReadIndexedPng(folder / "early.png").image, ImageOf(*whole.snapshots[0]));
  const auto csv = ReadBytes(folder / "tones.csv");
  const std::vector<Tone> tones = ParseToneLogCsv(std::string(csv.begin(), csv.end()));
  ASSERT_GT(tones.size(), 30u);  // the banner's blips and the chime at least
  ASSERT_LT(tones.size(), whole.tones.size());
  for (std::size_t i = 0; i + 1 < tones.size(); ++i) EXPECT_EQ(tones[i], whole.tones[i]) << i;
  const Tone& last = tones.back();
  EXPECT_EQ(last.start, whole.tones[tones.size() - 1].start);
  EXPECT_LE(last.length, whole.tones[tones.size() - 1].length);
  EXPECT_LE(NsOfGrid(last.end()), r.end_ns + NsOfGrid(1));
}

// A WAV into a stream cannot have its header corrected at the end: it
// announces the longest the run can last and is filled with silence after
// an earlier end; a file lasts as the run did.
TEST(RecorderFiles, AWavStreamAnnouncesTheLengthOfUntil) {
  RecordOptions options = VirtualRun().Key("+12").Until("+30").Options();
  const RecordResult r = test::RunVirtual(options);
  ASSERT_EQ(r.ending, RecordEnding::kEnded);
  const std::int64_t announced = MostSamplesOfRun(options.until_ns, kSampleRate);
  std::vector<std::uint8_t> streamed;
  {
    ToneLogWavStream stream(AppendTo(streamed), {}, announced);
    for (const Tone& tone : r.tones) stream.Add(tone);
    stream.Finish(r.end_ns);
  }
  std::vector<std::uint8_t> expected;
  WriteToneLogWav(r.tones, announced, AppendTo(expected));
  EXPECT_TRUE(streamed == expected);
  EXPECT_EQ(streamed.size(), kWavHeaderBytes + 2 * static_cast<std::size_t>(announced));
  EXPECT_GT(announced, ToneLogSampleCount(r.tones, r.end_ns, kSampleRate));
}

TEST(RecorderFiles, ASnapshotAfterAnEarlyEndIsReportedAndNotWritten) {
  const test::ScratchFolder scratch("velm-recorder-late");
  const std::filesystem::path& folder = scratch.path();
  // The key ends the run at about 12:00:11, before the second snapshot.
  RecordOptions options = VirtualRun().Snap("+3").Snap("+40").Key("+10").Until("+60").Options();
  options.snaps[0].file = folder / "early.png";
  options.snaps[1].file = folder / "late.png";
  options.final_png = folder / "final.png";
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RecordToFiles(options, test::TestFont(), out, err), 1);
  EXPECT_NE(err.str().find("late.png"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("+40"), std::string::npos) << err.str();
  EXPECT_TRUE(out.str().starts_with("ended at 12:00:1")) << out.str();
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"early.png", "final.png"}));
}

TEST(RecorderFiles, AnOutputThatCannotBeMadeStopsTheRunBeforeItStarts) {
  const test::ScratchFolder scratch("velm-recorder-unwritable");
  const std::filesystem::path& folder = scratch.path();
  const auto blocker = folder / "not-a-folder";
  std::ofstream(blocker) << "x";
  struct Case {
    const char* what;
    std::function<void(RecordOptions&)> set;
    int status;
  };
  const Case cases[] = {
      {"inside a plain file", [&](RecordOptions& o) { o.final_png = blocker / "final.png"; }, 1},
      {"in a missing folder",
       [&](RecordOptions& o) { o.tones_csv = folder / "missing" / "tones.csv"; }, 1},
      {"a snapshot in a missing folder",
       [&](RecordOptions& o) {
         o.snaps = {{kSec, folder / "missing" / "s.png", "+1"}};
       },
       1},
      {"a folder", [&](RecordOptions& o) { o.final_png = folder; }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordOptions options = VirtualRun().Until("+3").Options();
    options.wav = folder / "speaker.wav";
    c.set(options);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RecordToFiles(options, test::TestFont(), out, err), c.status);
    EXPECT_EQ(out.str(), "");  // no run was made
    const std::string message = err.str();
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"not-a-folder"}));
  }
}

}  // namespace
}  // namespace velm
