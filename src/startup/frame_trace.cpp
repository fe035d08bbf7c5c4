// The frame trace file: opened without waiting, written without blocking
// and without SIGPIPE, each failure said once.
#include "startup/frame_trace.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "base/time_units.h"

namespace velm {

namespace {

// write() with SIGPIPE blocked in this thread: a pipe without a reader
// gives EPIPE. A SIGPIPE the write raised (it is sent to the thread) is
// taken while still blocked, so it never reaches the process.
ssize_t WriteWithoutSigpipe(int fd, const char* bytes, std::size_t size) {
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  sigset_t pending;
  sigemptyset(&pending);
  const bool was_pending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  ssize_t written = 0;
  do {
    written = ::write(fd, bytes, size);
  } while (written < 0 && errno == EINTR);
  const int error = errno;
  if (written < 0 && error == EPIPE && !was_pending) {
    const timespec no_wait{};
    while (::sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return written;
}

}  // namespace

FrameTrace::FrameTrace(const std::string& path, Console& console, Say say)
    : path_(path), console_(console), say_(std::move(say)) {
  fd_ =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd_ < 0) {
    const int error = errno;
    Complain(error == ENXIO ? "cannot open it, a FIFO that nobody reads" : "cannot open it", error,
             false);
  }
}

FrameTrace::~FrameTrace() {
  if (fd_ >= 0) ::close(fd_);
}

void FrameTrace::Complain(const std::string& what, int error, bool keep) {
  say_("VELM_TRACE " + path_ + ": " + what + " (" + std::strerror(error) + ")" +
       (keep ? "; lines are dropped while it does" : "; the clock goes on without the trace"));
  if (!keep && fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

void FrameTrace::Record() {
  if (fd_ < 0) return;
  const std::int64_t ns = console_.LocalTimeOfDayNs();
  const std::int64_t s = ns / kNsPerSecond;
  const std::int64_t us = ns % kNsPerSecond / kNsPerMicrosecond;
  char line[128];
  const int length = std::snprintf(
      line, sizeof line, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ".%06" PRId64 " %s\n", s / 3600,
      s / 60 % 60, s % 60, us, console_.LastTimeText().c_str());
  const auto size =
      static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof line) - 1));
  const ssize_t written = WriteWithoutSigpipe(fd_, line, size);
  if (written == static_cast<ssize_t>(size)) return;
  if (written >= 0 || errno == EAGAIN) {
    // A reader that does not keep up (a line goes whole or not at all into
    // a pipe, being shorter than PIPE_BUF).
    if (!dropped_said_) Complain("its reader does not keep up", EAGAIN, true);
    dropped_said_ = true;
    return;
  }
  Complain("cannot write it", errno, false);
}

}  // namespace velm
