// A whole run of the program on the virtual platform, in-process, as
// velm-record makes it but without files: for the driver, clock, sound and
// banner tests.
//
//   const RecordResult r = VirtualRun().Start("11:59:58").Tail("quiet")
//                              .Key("+5", "f1").Snap("+3").Until("+90").Run();
//   r.ending       RecordEnding::kEnded (EndProgram), kStopped (Until came
//                  first) or kIllegalFunctionCall
//   r.EndLine()    "ended at 12:00:06.03", as velm-record prints it
//   r.end_ns       simulated nanoseconds from the start to the end
//   r.tones        the tone log: {frequency, start, length}, start and length
//                  in thirty-seconds of a clock tick from the start of the run
//   r.final_frame  the screen at the end (a Framebuffer)
//   r.snapshots[i] the screen as it stood at the i-th Snap's TIME (everything
//                  drawn at that instant included), or none when the run
//                  ended before it
//
// TIMEs are written as on velm-record's command line: "HH:MM:SS" or
// "HH:MM:SS.hh" (the first such time of day at or after the start) or
// "+SECONDS" from the start; each builder call is the matching option, so a
// malformed value throws UsageError. Defaults: start 12:00:00.00, until +60,
// empty command tail. Each Run builds a fresh program with the real font.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "velm_record/record_options.h"
#include "velm_record/recorder.h"

namespace velm::test {

class VirtualRun {
 public:
  // The simulated time of day at the start (--start).
  VirtualRun& Start(std::string_view time_of_day);
  // The command tail, as velm's main joins its arguments.
  VirtualRun& Tail(std::string tail);
  // Stop here if the program has not ended (--until).
  VirtualRun& Until(std::string_view time);
  // A key press (--key): one character or a name (space, enter, esc,
  // f1-f12, left, right, up, down).
  VirtualRun& Key(std::string_view time, std::string_view key = "space");
  // Steps the simulated wall clock by `offset` ("+SECONDS" or "-SECONDS")
  // from `time` on (--step).
  VirtualRun& Step(std::string_view time, std::string_view offset);
  // Asks for the screen at `time`; the result's snapshots follow the order
  // of these calls.
  VirtualRun& Snap(std::string_view time);
  // Sees every presented frame, with its changed region and time.
  VirtualRun& OnPresent(PresentObserver observer);

  // The options as velm-record would read them.
  [[nodiscard]] RecordOptions Options() const;
  [[nodiscard]] RecordResult Run() const;

 private:
  std::vector<std::string> args_;
  std::string tail_;
  int snaps_ = 0;
  PresentObserver observer_;
};

// Runs `options` (files named in them are not written) with the real font.
[[nodiscard]] RecordResult RunVirtual(const RecordOptions& options,
                                      const PresentObserver& observer = {});

}  // namespace velm::test
