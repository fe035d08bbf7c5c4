// VELM_TRACE: one line per presented frame, "<wall clock> <time text>", the
// wall clock as HH:MM:SS.uuuuuu when the frame had been presented and the
// time text as the program last read it (what the 24-hour readout shows).
// Used to measure how soon a new second reaches the screen.
//
// The trace never holds up or ends the clock. The file is opened without
// waiting (a FIFO with no reader yet is not waited for) and written with
// plain write() calls that never block: a reader that falls behind loses
// lines, one that has gone makes the write fail with EPIPE rather than the
// process die of SIGPIPE (the signal is blocked in this thread around the
// write, and one that the write raised is taken before it is unblocked, so
// nothing else in the process changes). A failure to open or to write is
// said once on stderr, with the system's reason; the clock goes on without
// the trace (a dropped line only loses that line).
#pragma once

#include <functional>
#include <string>

#include "base/say.h"
#include "console/console.h"

namespace velm {

class FrameTrace {
 public:
  // Opens `path` for writing; a failure is said (through `say`: stderr in
  // velm) and the trace stays off.
  FrameTrace(const std::string& path, Console& console, Say say);
  ~FrameTrace();
  FrameTrace(const FrameTrace&) = delete;
  FrameTrace& operator=(const FrameTrace&) = delete;

  void Record();
  // Whether lines are still being written.
  [[nodiscard]] bool active() const { return fd_ >= 0; }

 private:
  // Says `what` with the reason `error`; then the trace is off unless
  // `keep` (a line dropped for a slow reader).
  void Complain(const std::string& what, int error, bool keep);

  std::string path_;
  Console& console_;
  Say say_;
  int fd_ = -1;
  bool dropped_said_ = false;
};

}  // namespace velm
