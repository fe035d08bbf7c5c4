// Keeping file descriptor 2 aside and putting it back, also when a library
// exits in between.
#include "posix/quiet_stderr.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace velm {

namespace {

// The memory file's name tells the exit handler that stderr is still kept
// aside, and by which QuietStderr (its address): an exit handler never
// unregisters, so one whose QuietStderr has ended must find out without
// touching it.
std::string SinkName(const void* quiet) {
  return "velm-quiet-stderr-" + std::to_string(reinterpret_cast<std::uintptr_t>(quiet));
}

bool StderrIsSinkOf(const void* quiet) {
  char target[256] = {};
  const ssize_t n = ::readlink("/proc/self/fd/2", target, sizeof target - 1);
  return n > 0 && std::string(target, static_cast<std::size_t>(n))
                      .starts_with("/memfd:" + SinkName(quiet) + " ");
}

// The last non-empty line of what was kept.
std::string LastLine(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0 &&
         text.size() < (1u << 20)) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const std::size_t start = text.find_last_of('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

}  // namespace

// Runs at exit(): when a library ended the process while stderr was kept
// aside by the QuietStderr at `self` (which exit() leaves standing, since it
// unwinds nothing), stderr comes back with a line saying why.
void QuietStderr::SayWhyAtExit(int status, void* self) {
  if (!StderrIsSinkOf(self)) return;
  const auto& quiet = *static_cast<const QuietStderr*>(self);
  std::fflush(stderr);
  const std::string kept = LastLine(STDERR_FILENO);
  ::dup2(quiet.saved_, STDERR_FILENO);
  const std::string line = quiet.explain_ ? quiet.explain_(kept) : std::string();
  if (!line.empty()) {
    std::fprintf(stderr, "velm: %s\n", line.c_str());
  } else {
    std::fprintf(stderr, "velm: ended with status %d while starting: %s\n", status,
                 kept.empty() ? "a library gave no reason" : kept.c_str());
  }
  std::fflush(stderr);
}

QuietStderr::QuietStderr(Explain explain) : explain_(std::move(explain)) {
  std::fflush(stderr);
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ < 0) return;
  // With a sink that is not the memory file (/dev/null), the exit handler
  // finds stderr not kept, and keeps quiet.
  int sink = ::memfd_create(SinkName(this).c_str(), MFD_CLOEXEC);
  if (sink < 0) sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (sink >= 0) {
    ::dup2(sink, STDERR_FILENO);
    ::close(sink);
  }
  ::on_exit(&QuietStderr::SayWhyAtExit, this);
}

QuietStderr::~QuietStderr() {
  std::fflush(stderr);
  if (saved_ >= 0) {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
}

}  // namespace velm
