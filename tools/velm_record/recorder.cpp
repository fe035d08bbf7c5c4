// The recording run, its in-memory form and the velm-record command.
#include "velm_record/recorder.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <ostream>

#include "base/errors.h"
#include "console/console.h"
#include "console/time_of_day.h"
#include "driver/options.h"
#include "driver/program.h"
#include "platform/virtual/virtual_platform.h"
#include "record/gif_animation.h"
#include "startup/alarm_warning.h"
#include "startup/font_hint.h"
#include "velm_record/interrupt_signals.h"
#include "velm_record/recording_outputs.h"

#ifndef VELM_VERSION
#define VELM_VERSION "unknown"
#endif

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

// Flushes `out` (standard output); a failure is reported on `err` and
// gives status 1, else `status` stands.
int CheckedFlush(std::ostream& out, std::ostream& err, int status) {
  errno = 0;
  out.flush();
  if (out) return status;
  const int error = errno != 0 ? errno : EIO;
  err << "velm-record: cannot write standard output (" << std::strerror(error) << ")\n";
  return 1;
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

RecordResult Record(const RecordOptions& options, const Font& font, const RecordingHooks& hooks) {
  RecordResult result;
  VirtualPlatform platform(ScriptOf(options));
  if (hooks.snapshot) {
    for (std::size_t i = 0; i < options.snaps.size(); ++i) {
      platform.AddSnapshot(options.snaps[i].at_ns,
                           [&hooks, i](const Framebuffer& frame) { hooks.snapshot(i, frame); });
    }
  }
  if (hooks.present) platform.OnPresent(hooks.present);
  if (hooks.tone) platform.OnFinalTones(hooks.tone, hooks.tones_through);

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
  platform.FinishTones();
  result.end_ns = platform.MonotonicNs();
  result.end_time_of_day_ns = platform.LocalTimeOfDayNs();
  if (!hooks.tone) result.tones = platform.ToneLog();
  result.final_frame = console.screen().Frame();
  return result;
}

RecordResult RunRecording(const RecordOptions& options, const Font& font,
                          const PresentObserver& observer) {
  std::vector<std::optional<Framebuffer>> snapshots(options.snaps.size());
  std::vector<std::uint8_t> gif_bytes;
  std::optional<GifAnimation> gif;
  if (options.gif) gif.emplace(AppendTo(gif_bytes));
  RecordingHooks hooks;
  hooks.snapshot = [&snapshots](std::size_t i, const Framebuffer& frame) { snapshots[i] = frame; };
  if (gif || observer) {
    hooks.present = [&gif, &observer](const Framebuffer& frame, Rect changed, std::int64_t at_ns) {
      if (gif) gif->Add(frame, changed, at_ns);
      if (observer) observer(frame, changed, at_ns);
    };
  }
  RecordResult result = Record(options, font, hooks);
  if (gif) gif->Finish(result.end_ns);
  result.snapshots = std::move(snapshots);
  result.gif = std::move(gif_bytes);
  return result;
}

int RecordToFiles(const RecordOptions& options, const Font& font, std::ostream& out,
                  std::ostream& err, InterruptSignals* signals) {
  const auto interrupted = [&err](const Interrupted& e) {
    err << "velm-record: " << e.what() << '\n';
    return e.exit_status();
  };
  try {
    try {
      RecordingOutputs outputs(options, signals != nullptr ? signals->fd() : -1, err);
      const RecordResult result = Record(options, font, outputs.Hooks([signals] {
        if (signals != nullptr) signals->ThrowIfArrived();
      }));
      if (result.ending == RecordEnding::kIllegalFunctionCall) {
        err << IllegalFunctionCall().what() << '\n';  // as velm itself reports it
      }
      const int status = outputs.Finish(result);
      if (result.ending == RecordEnding::kIllegalFunctionCall) return 1;
      (outputs.UsesStdout() ? err : out) << result.EndLine() << '\n';
      return status;
    } catch (const OutputCancelled&) {
      // A wait on a reader ended for a signal, which is still pending.
      if (signals != nullptr) signals->ThrowIfArrived();
      throw;
    }
  } catch (const Interrupted& e) {
    return interrupted(e);
  } catch (const NotAnOutput& e) {
    err << "velm-record: " << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    err << "velm-record: " << e.what() << '\n';
    return 1;
  }
}

int RecordMain(std::span<const std::string> args, const Settings& settings, std::ostream& out,
               std::ostream& err) {
  RecordOptions options;
  try {
    options = ParseRecordArguments(args);
  } catch (const UsageError& e) {
    err << "velm-record: " << e.what() << "; see velm-record --help\n";
    return 2;
  }
  if (options.help || options.version) {
    out << (options.help ? RecordUsage() : std::string("velm-record " VELM_VERSION "\n"));
    return CheckedFlush(out, err, 0);
  }
  // What the command line most likely did not mean is said, and run as
  // given.
  for (const std::string& warning : options.warnings) err << "velm-record: " << warning << '\n';
  if (const std::string warning = AlarmWarning(ReadOptions(options.command_tail));
      !warning.empty()) {
    err << "velm-record: " << warning << '\n';
  }
  std::optional<Font> font;
  try {
    font = Font::Load(settings.font_path);
  } catch (const std::exception& e) {
    err << "velm-record: " << e.what() << '\n';
    return 1;
  }
  if (const std::optional<std::string> line = MissingGlyphsLine(*font, settings.font_path)) {
    err << "velm-record: " << *line << '\n';
  }
  int status = 0;
  {
    InterruptSignals signals;
    status = RecordToFiles(options, *font, out, err, &signals);
  }
  return CheckedFlush(out, err, status);
}

}  // namespace velm
