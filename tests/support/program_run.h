// Running a program the build made (velm, velm-record) as a process of its
// own, as a person at a shell would but with no shell between: its
// arguments exactly as given, standard input from /dev/null, standard output
// and error captured, and this process's environment without the desktop
// session's (displays, session bus, sound server, runtime folder) and
// without any setting of velm's or SDL's, plus the variables the test names.
// So a test sees the same program wherever it runs, and a run reaches none
// of the desktop it was started from.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velm::test {

// How a program is run.
struct ProgramCall {
  std::vector<std::string> args;
  std::vector<std::string> env;     // "NAME=value", each replacing NAME's value
  std::filesystem::path folder;     // the working folder; empty: this process's
  std::string stdout_path;          // a file or device stdout is opened on; empty: captured
  bool stdout_closed_pipe = false;  // stdout is a pipe whose reading end is already closed
  std::optional<uid_t> user;        // the user it runs as (root's tests drop to another)
};

struct ProgramOutcome {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out;  // what it wrote on stdout, when captured
  std::string err;
};

// The program NAME in the build folder (the one these tests were built in).
[[nodiscard]] std::filesystem::path BuiltProgram(std::string_view name);

// One run, started at construction. A failure to start it fails the test.
class ProgramRun {
 public:
  ProgramRun(std::string_view name, const ProgramCall& call);
  // A run not waited for is killed.
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  // Waits for the end (a run still going after two minutes is killed and
  // fails the test) and gives what it did.
  ProgramOutcome Wait();

 private:
  pid_t pid_ = -1;
  std::filesystem::path capture_;  // a folder of its own for stdout and stderr
  bool stdout_captured_ = true;
};

// Runs NAME to its end.
[[nodiscard]] ProgramOutcome RunProgram(std::string_view name, const ProgramCall& call);
// Runs NAME with these arguments and variables to its end.
[[nodiscard]] ProgramOutcome RunProgram(std::string_view name, std::vector<std::string> args,
                                        std::vector<std::string> env = {});

// The lines of a text, without their line ends (a last line without one
// counts too).
[[nodiscard]] std::vector<std::string> LinesOf(const std::string& text);

}  // namespace velm::test
