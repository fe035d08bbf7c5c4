// velm-record as library functions: run the program on the virtual
// platform as the options script it, and hand out (Record) or write
// (RecordToFiles) what it makes as it makes it, keeping none of it.
// RunRecording keeps everything in memory, for tests; RecordMain is the
// whole command. The WAV is rendered at the default volume, never
// VELM_VOLUME, so the files depend only on the arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/screen/framebuffer.h"
#include "console/screen/geometry.h"
#include "console/sound/tone_queue.h"
#include "console/text/font.h"
#include "startup/settings.h"
#include "velm_record/record_options.h"

namespace velm {

class InterruptSignals;

enum class RecordEnding {
  kEnded,                // through EndProgram (a key, or the alarm with QUIT)
  kStopped,              // the --until time came first
  kIllegalFunctionCall,  // the screen or tone services refused a value
};

struct RecordResult {
  RecordEnding ending = RecordEnding::kEnded;
  std::int64_t end_ns = 0;              // simulated time from the start when the run ended
  std::int64_t end_time_of_day_ns = 0;  // the simulated wall clock then
  Framebuffer final_frame;              // the screen when the run ended
  // Filled by RunRecording only: the tone log (see VirtualPlatform::ToneLog);
  // one snapshot per RecordOptions::snaps, in that order, none when its
  // TIME lies after the end of the run; the animated GIF of the run (see
  // gif_animation.h) when the options ask for one.
  std::vector<Tone> tones;
  std::vector<std::optional<Framebuffer>> snapshots;
  std::vector<std::uint8_t> gif;

  // "ended at HH:MM:SS.hh" or "stopped at HH:MM:SS.hh"; empty after an
  // illegal function call.
  [[nodiscard]] std::string EndLine() const;
};

// Called with every presented frame, its changed region and its time.
using PresentObserver = std::function<void(const Framebuffer&, Rect, std::int64_t at_ns)>;

// What a run hands out as it goes; any may be empty. An exception thrown by
// one stops the run and passes through Record.
struct RecordingHooks {
  // The screen as it stands at the TIME of options.snaps[index].
  std::function<void(std::size_t index, const Framebuffer&)> snapshot;
  PresentObserver present;
  // The tone log, each tone once final, in order; then `tones_through`
  // (see VirtualPlatform::OnFinalTones). At the end every tone is handed
  // over, then `tones_through` with the end of the last.
  std::function<void(const Tone&)> tone;
  std::function<void(std::int64_t boundary)> tones_through;
};

// Runs a fresh program on a virtual platform with the options' start, keys,
// steps, snapshots and end, and the options' command tail. Files are not
// touched. Exceptions other than IllegalFunctionCall pass through.
RecordResult Record(const RecordOptions& options, const Font& font, const RecordingHooks& hooks);

// Record with everything kept in the result (see RecordResult).
[[nodiscard]] RecordResult RunRecording(const RecordOptions& options, const Font& font,
                                        const PresentObserver& observer = {});

// Records with the requested files written as the run goes, the end line
// ("ended at" or "stopped at", printed whenever the run got that far) on
// `out`, or on `err` when an output is "-", and each problem on `err`.
// `signals`, when given, can stop the run. Returns the exit status: 0 when
// every requested file was written; 2 for an output that cannot be one (a
// folder, two outputs in one file), found before the run; 1 when an output
// or standard output cannot be written, a snapshot's TIME lies after the
// end of a run that ended early, or the program stopped with "Illegal
// function call" (the files then hold the state at that moment); 128 + the
// signal's number when a signal that would have ended the process stopped
// it (see InterruptSignals).
int RecordToFiles(const RecordOptions& options, const Font& font, std::ostream& out,
                  std::ostream& err, InterruptSignals* signals = nullptr);

// The velm-record command: `args` are the arguments after the program name.
// Of the settings only the font is used (settings.font_path; one that lacks
// glyphs the program shows is said in one line on `err`); a malformed
// command line gives exit status 2 with the message and a pointer to --help
// on `err`, a font that cannot be loaded 1; otherwise as RecordToFiles,
// after the options' warnings and the alarm's (AlarmWarning) on `err`.
int RecordMain(std::span<const std::string> args, const Settings& settings, std::ostream& out,
               std::ostream& err);

}  // namespace velm
