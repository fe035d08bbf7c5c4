// The recording run and the writing of its files.
#include "recorder.h"

#include <exception>
#include <filesystem>
#include <ostream>

#include "console/console.h"
#include "console/errors.h"
#include "console/square_wave.h"
#include "console/time_of_day.h"
#include "console/virtual/atomic_file.h"
#include "console/virtual/png_image.h"
#include "console/virtual/tone_log.h"
#include "console/virtual/virtual_platform.h"
#include "console/virtual/wav_writer.h"
#include "driver/program.h"
#include "gif_animation.h"

namespace velm {

namespace {

VirtualPlatform::Script ScriptOf(const RecordOptions& options) {
  VirtualPlatform::Script script;
  script.start_ns_of_day = options.start_ns_of_day;
  script.keys = options.keys;
  script.steps = options.steps;
  script.until_ns = options.until_ns;
  return script;
}

// Runs `write`; a failure is reported on `err` and turns `status` to 1.
template <typename Write>
void Attempt(const std::filesystem::path& file, int& status, std::ostream& err, Write write) {
  try {
    write();
  } catch (const std::exception& e) {
    err << "velm-record: " << file.string() << ": " << e.what() << '\n';
    status = 1;
  }
}

}  // namespace

std::string RecordResult::EndLine() const {
  switch (ending) {
    case RecordEnding::kEnded:
      return "ended at " + ClockWithHundredths(end_time_of_day_ns);
    case RecordEnding::kStopped:
      return "stopped at " + ClockWithHundredths(end_time_of_day_ns);
    case RecordEnding::kIllegalFunctionCall:
      break;
  }
  return {};
}

RecordResult RunRecording(const RecordOptions& options, const Font& font,
                          const PresentObserver& observer) {
  RecordResult result;
  result.snapshots.resize(options.snaps.size());
  VirtualPlatform platform(ScriptOf(options));
  for (std::size_t i = 0; i < options.snaps.size(); ++i) {
    platform.AddSnapshot(options.snaps[i].at_ns,
                         [&result, i](const Framebuffer& frame) { result.snapshots[i] = frame; });
  }
  std::optional<GifAnimation> gif;
  if (options.gif) gif.emplace(AppendTo(result.gif));
  if (gif || observer) {
    platform.OnPresent([&gif, &observer](const Framebuffer& frame, Rect changed, std::int64_t at_ns) {
      if (gif) gif->Add(frame, changed, at_ns);
      if (observer) observer(frame, changed, at_ns);
    });
  }

  Console console(platform, font, options.command_tail);
  Program program(console);
  try {
    program.Run();
    result.ending = platform.ReachedUntil() ? RecordEnding::kStopped : RecordEnding::kEnded;
  } catch (const IllegalFunctionCall&) {
    // Stop as EndProgram would: the speaker falls silent at the next
    // boundary and the screen is shown as drawn so far.
    result.ending = RecordEnding::kIllegalFunctionCall;
    platform.SilenceFrom(console.GridNow() + 1);
    platform.Present(console.screen().Frame(), kScreenRect);
    platform.TakeDueSnapshots();
  }
  result.end_ns = platform.MonotonicNs();
  result.end_time_of_day_ns = platform.LocalTimeOfDayNs();
  result.tones = platform.ToneLog();
  result.final_frame = console.screen().Frame();
  if (gif) gif->Finish(result.end_ns);
  return result;
}

void CheckOutputsWritable(const RecordOptions& options) {
  std::vector<std::filesystem::path> files;
  for (const SnapRequest& snap : options.snaps) files.push_back(snap.file);
  for (const auto& file : {options.final_png, options.tones_csv, options.wav, options.gif}) {
    if (file) files.push_back(*file);
  }
  for (const auto& file : files) {
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) {
      throw FileWriteError("cannot write " + file.string() + " (it is a folder)");
    }
    const AtomicFile probe(file);  // its temporary file goes when it does
  }
}

int WriteRecording(const RecordOptions& options, const RecordResult& result, std::ostream& err) {
  int status = 0;
  for (std::size_t i = 0; i < options.snaps.size(); ++i) {
    const SnapRequest& snap = options.snaps[i];
    if (!result.snapshots[i]) {
      err << "velm-record: " << snap.file.string() << " not written: --snap " << snap.time_text
          << " lies after the end of the run at " << ClockWithHundredths(result.end_time_of_day_ns)
          << '\n';
      status = 1;
      continue;
    }
    Attempt(snap.file, status, err, [&] { WriteIndexedPng(snap.file, *result.snapshots[i]); });
  }
  if (options.final_png) {
    Attempt(*options.final_png, status, err, [&] { WriteIndexedPng(*options.final_png, result.final_frame); });
  }
  if (options.tones_csv) {
    Attempt(*options.tones_csv, status, err, [&] {
      WriteFileAtomically(*options.tones_csv,
                          [&](const ByteSink& sink) { WriteToneLogCsv(result.tones, sink); });
    });
  }
  if (options.wav) {
    Attempt(*options.wav, status, err, [&] {
      const std::int64_t samples = ToneLogSampleCount(result.tones, result.end_ns, kSampleRate);
      if (samples > kMaxWavSamples) {
        // Refused before a temporary file is made.
        throw WavError("the sound is too long for a WAV file (at most " +
                       std::to_string(kMaxWavSamples / kSampleRate) + " seconds)");
      }
      WriteFileAtomically(*options.wav, [&](const ByteSink& sink) {
        WriteToneLogWav(result.tones, samples, sink);
      });
    });
  }
  if (options.gif) {
    Attempt(*options.gif, status, err, [&] { WriteFileAtomically(*options.gif, result.gif); });
  }
  return status;
}

int RecordMain(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  RecordOptions options;
  try {
    options = ParseRecordArguments(args);
  } catch (const UsageError& e) {
    err << "velm-record: " << e.what() << '\n' << kRecordUsage;
    return 2;
  }
  if (options.help) {
    out << kRecordUsage;
    return 0;
  }
  try {
    const Font font = Font::Load(FontPathFromEnvironment());
    CheckOutputsWritable(options);
    const RecordResult result = RunRecording(options, font);
    if (result.ending == RecordEnding::kIllegalFunctionCall) {
      err << IllegalFunctionCall().what() << '\n';  // as velm itself reports it
    }
    const int status = WriteRecording(options, result, err);
    if (result.ending == RecordEnding::kIllegalFunctionCall) return 1;
    out << result.EndLine() << '\n';
    out.flush();
    return status;
  } catch (const std::exception& e) {
    err << "velm-record: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace velm
