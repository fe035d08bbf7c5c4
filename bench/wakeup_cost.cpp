// What waking up costs on this machine: a thread that does nothing but wake
// RATE times a second from a timed ppoll (the wait the window's idle loop
// makes) for SECONDS, and the CPU time that took, per wake-up and per
// minute. A clock wakes at least once a second, so this is the floor under
// its figure; window_bench.sh prints it beside velm's and xclock's.
// Usage: wakeup_cost [RATE] [SECONDS]   (defaults: 10 10)
#include <poll.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/time_units.h"
#include "posix/posix_time.h"

namespace {

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  const int rate = argc > 1 ? std::atoi(argv[1]) : 10;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  if (rate < 1 || rate > 10000 || seconds < 1) {
    std::fprintf(stderr, "usage: wakeup_cost [RATE 1-10000] [SECONDS]\n");
    return 2;
  }
  const std::int64_t period_ns = velm::kNsPerSecond / rate;
  const int wakes = rate * seconds;
  const double cpu0 = ThreadCpuSeconds();
  for (int i = 0; i < wakes; ++i) {
    const timespec timeout = velm::PosixTimeFromNs(period_ns);
    ::ppoll(nullptr, 0, &timeout, nullptr);
  }
  const double cpu = ThreadCpuSeconds() - cpu0;
  std::printf("%d wake-ups a second: %.1f us of CPU each, %.1f ms per minute\n", rate,
              cpu / wakes * 1e6, cpu / seconds * 60e3);
  return 0;
}
