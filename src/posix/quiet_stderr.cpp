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

namespace velm {

namespace {

// The memory file's name tells the exit handler that stderr is still kept
// aside, and by which QuietStderr (the saved descriptor).
std::string SinkName(int saved) { return "velm-quiet-stderr-" + std::to_string(saved); }

bool StderrIsSinkOf(int saved) {
  char target[256] = {};
  const ssize_t n = ::readlink("/proc/self/fd/2", target, sizeof target - 1);
  return n > 0 && std::string(target, static_cast<std::size_t>(n)).starts_with("/memfd:" + SinkName(saved) + " ");
}

// The last non-empty line of what was kept.
std::string LastLine(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0 && text.size() < (1u << 20)) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const std::size_t start = text.find_last_of('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

// Runs at exit(): when a library ended the process while stderr was kept
// aside by the QuietStderr whose saved descriptor is `arg`, stderr comes
// back with a line saying why.
void SayWhyAtExit(int status, void* arg) {
  const auto saved = static_cast<int>(reinterpret_cast<std::intptr_t>(arg));
  if (!StderrIsSinkOf(saved)) return;
  std::fflush(stderr);
  const std::string kept = LastLine(STDERR_FILENO);
  ::dup2(saved, STDERR_FILENO);
  const char* display = std::getenv("DISPLAY");
  if (kept.find("X server") != std::string::npos || kept.find("X connection") != std::string::npos) {
    std::fprintf(stderr, "velm: lost the display %s while starting (its X server closed the connection)\n",
                 display != nullptr ? display : "");
  } else {
    std::fprintf(stderr, "velm: ended with status %d while starting: %s\n", status,
                 kept.empty() ? "a library gave no reason" : kept.c_str());
  }
  std::fflush(stderr);
}

}  // namespace

QuietStderr::QuietStderr() {
  std::fflush(stderr);
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ < 0) return;
  int sink = ::memfd_create(SinkName(saved_).c_str(), MFD_CLOEXEC);
  if (sink < 0) sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (sink >= 0) {
    ::dup2(sink, STDERR_FILENO);
    ::close(sink);
  }
  ::on_exit(SayWhyAtExit, reinterpret_cast<void*>(static_cast<std::intptr_t>(saved_)));
}

QuietStderr::~QuietStderr() {
  std::fflush(stderr);
  if (saved_ >= 0) {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
}

}  // namespace velm
