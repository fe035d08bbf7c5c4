// VELM_TRACE: one line per presented frame, "<wall clock> <time text>", the
// wall clock as HH:MM:SS.uuuuuu when the frame had been presented and the
// time text as the program last read it (what the 24-hour readout shows).
// Used to measure how soon a new second reaches the screen.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "console/console.h"

namespace velm {

class FrameTrace {
 public:
  // Opens `path` for writing; throws std::runtime_error when it cannot.
  FrameTrace(const std::string& path, Console& console);
  void Record();

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  Console& console_;
};

}  // namespace velm
