// velm-record as library functions: run the program on the virtual
// platform as the options script it, then write the requested files.
//
// RunRecording does the run and keeps everything in memory, so tests call it
// in-process; WriteRecording puts the files in place (each atomically);
// RecordMain is the whole command, from arguments to exit status.
//
// Exit status of RecordMain: 0 when the run ended or stopped and every
// requested file was written; 2 for a malformed command line (message and
// usage on stderr); 1 when the font cannot be loaded, an output cannot be
// written, a snapshot's TIME lies after the end of the run (nothing is
// written for it), or the program stopped with "Illegal function call".
// After an "Illegal function call" the files are still written from the
// state at that moment (the screen as drawn so far, the tones cut there),
// which is what one needs to see the fault. The "ended at" / "stopped at"
// line is printed whenever the program ended or stopped, even when a file
// then fails, so stdout always tells how the run went.
//
// A snapshot shows everything the program drew up to and at its TIME (one
// at the very end equals the final screen). The GIF is made in memory during
// the run and written with the other files after it. The WAV is rendered at the
// default volume, never VELM_VOLUME, so the files depend only on the
// arguments; a sound longer than a WAV can hold (about 12.4 hours) is
// refused with status 1 after the run.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/font.h"
#include "console/framebuffer.h"
#include "console/geometry.h"
#include "console/tone_queue.h"
#include "record_options.h"

namespace velm {

enum class RecordEnding {
  kEnded,                // through EndProgram (a key, or the alarm with QUIT)
  kStopped,              // the --until time came first
  kIllegalFunctionCall,  // the screen or tone services refused a value
};

struct RecordResult {
  RecordEnding ending = RecordEnding::kEnded;
  std::int64_t end_ns = 0;              // simulated time from the start when the run ended
  std::int64_t end_time_of_day_ns = 0;  // the simulated wall clock then
  std::vector<Tone> tones;              // the tone log (see VirtualPlatform::ToneLog)
  Framebuffer final_frame;              // the screen when the run ended
  // One per RecordOptions::snaps, in that order; none when its TIME lies
  // after the end of the run.
  std::vector<std::optional<Framebuffer>> snapshots;
  // The animated GIF of the run (see gif_animation.h) when the options ask
  // for one, else empty.
  std::vector<std::uint8_t> gif;

  // "ended at HH:MM:SS.hh" or "stopped at HH:MM:SS.hh"; empty after an
  // illegal function call.
  [[nodiscard]] std::string EndLine() const;
};

// Called with every presented frame, its changed region and its time.
using PresentObserver = std::function<void(const Framebuffer&, Rect, std::int64_t at_ns)>;

// Runs a fresh program on a virtual platform with the options' start, keys,
// steps, snapshots and end, and the options' command tail. Files are not
// touched. Exceptions other than IllegalFunctionCall pass through.
[[nodiscard]] RecordResult RunRecording(const RecordOptions& options, const Font& font,
                                        const PresentObserver& observer = {});

// Fails with FileWriteError when a file could not be created beside one of
// the requested outputs (or names a folder), so a long run is not made for
// nothing. Creates nothing that stays.
void CheckOutputsWritable(const RecordOptions& options);

// Writes the requested files from a run; each is written whole or not at
// all. Reports each problem on `err` and returns 0 or 1.
int WriteRecording(const RecordOptions& options, const RecordResult& result, std::ostream& err);

// The velm-record command: `args` are the arguments after the program name.
// The font comes from FontPathFromEnvironment().
int RecordMain(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace velm
