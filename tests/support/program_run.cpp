// Starting a built program with fork and execve, its output in files of a
// folder of its own, and waiting for it under a guard against a hang.
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace velm::test {
namespace {

// What the program may not see of the environment: the desktop session it
// was started from, and every setting of velm's, SDL's and the sound
// servers' (a test names the ones it means).
bool IsSessionOrSetting(std::string_view name) {
  for (std::string_view exact : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                 "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "AUDIODEV"}) {
    if (name == exact) return true;
  }
  for (std::string_view prefix : {"VELM_", "SDL_", "PULSE_", "PIPEWIRE_"}) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

std::vector<std::string> EnvironmentFor(const std::vector<std::string>& added) {
  std::vector<std::string> environment = added;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    const std::string_view name = NameOf(entry);
    if (IsSessionOrSetting(name)) continue;
    bool replaced = false;
    for (const std::string& mine : added) replaced |= NameOf(mine) == name;
    if (!replaced) environment.emplace_back(entry);
  }
  return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr auto kHangGuard = std::chrono::seconds(120);

}  // namespace

std::filesystem::path BuiltProgram(std::string_view name) {
  return std::filesystem::path(VELM_BIN_DIR) / name;
}

ProgramRun::ProgramRun(std::string_view name, const ProgramCall& call) {
  const std::filesystem::path program = BuiltProgram(name);
  if (!std::filesystem::exists(program)) {
    ADD_FAILURE() << program << " is not built";
    return;
  }
  std::string pattern =
      (std::filesystem::temp_directory_path() / "velm-program-run-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a folder for the output: " << pattern;
    return;
  }
  capture_ = pattern;
  std::vector<std::string> argv_text = {program.string()};
  argv_text.insert(argv_text.end(), call.args.begin(), call.args.end());
  std::vector<std::string> env_text = EnvironmentFor(call.env);
  std::vector<char*> argv = Pointers(argv_text);
  std::vector<char*> envp = Pointers(env_text);

  const int in_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int out_fd = -1;
  if (call.stdout_closed_pipe) {
    int pipe_fds[2] = {-1, -1};
    if (::pipe2(pipe_fds, O_CLOEXEC) == 0) {
      ::close(pipe_fds[0]);
      out_fd = pipe_fds[1];
    }
    stdout_captured_ = false;
  } else {
    const std::string out_path =
        call.stdout_path.empty() ? (capture_ / "stdout").string() : call.stdout_path;
    stdout_captured_ = call.stdout_path.empty();
    out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  const int err_fd =
      ::open((capture_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const std::string folder = call.folder.string();
  if (in_fd >= 0 && out_fd >= 0 && err_fd >= 0) {
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls from here to the exec.
      if (::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0 ||
          (!folder.empty() && ::chdir(folder.c_str()) != 0)) {
        ::_exit(126);
      }
      if (call.user &&
          (::setgroups(0, nullptr) != 0 || ::setresgid(*call.user, *call.user, *call.user) != 0 ||
           ::setresuid(*call.user, *call.user, *call.user) != 0)) {
        ::_exit(126);
      }
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  const int start_error = errno;
  for (int fd : {in_fd, out_fd, err_fd}) {
    if (fd >= 0) ::close(fd);
  }
  if (pid_ < 0) ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(start_error);
}

ProgramRun::~ProgramRun() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  if (!capture_.empty()) std::filesystem::remove_all(capture_, ignored);
}

ProgramOutcome ProgramRun::Wait() {
  ProgramOutcome outcome;
  if (pid_ <= 0) return outcome;
  int wait_status = 0;
  const auto give_up = std::chrono::steady_clock::now() + kHangGuard;
  while (::waitpid(pid_, &wait_status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &wait_status, 0);
      ADD_FAILURE() << "the program did not end within " << kHangGuard.count() << " s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
  if (stdout_captured_) outcome.out = ReadText(capture_ / "stdout");
  outcome.err = ReadText(capture_ / "stderr");
  return outcome;
}

ProgramOutcome RunProgram(std::string_view name, const ProgramCall& call) {
  return ProgramRun(name, call).Wait();
}

ProgramOutcome RunProgram(std::string_view name, std::vector<std::string> args,
                          std::vector<std::string> env) {
  ProgramCall call;
  call.args = std::move(args);
  call.env = std::move(env);
  return RunProgram(name, call);
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace velm::test
