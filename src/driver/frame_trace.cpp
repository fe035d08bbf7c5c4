#include "driver/frame_trace.h"

#include <cinttypes>
#include <stdexcept>

namespace velm {

FrameTrace::FrameTrace(const std::string& path, Console& console)
    : file_(std::fopen(path.c_str(), "w")), console_(console) {
  if (!file_) throw std::runtime_error("cannot write the trace file " + path);
}

void FrameTrace::Record() {
  const std::int64_t ns = console_.platform().LocalTimeOfDayNs();
  const std::int64_t us = ns / 1000;
  const std::int64_t s = us / 1'000'000;
  std::fprintf(file_.get(), "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ".%06" PRId64 " %s\n",
               s / 3600, s / 60 % 60, s % 60, us % 1'000'000, console_.LastTimeText().c_str());
  std::fflush(file_.get());
}

}  // namespace velm
