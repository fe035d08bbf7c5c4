// velm-record: runs the clock on the simulated platform and writes its
// screens, tone log and sound (see recorder.h for the command's contract).
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "startup/settings.h"
#include "velm_record/recorder.h"

int main(int argc, char** argv) {
  // A reader that goes away (a pipe, a FIFO) is a write error to report,
  // with EPIPE, rather than a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  return velm::RecordMain(args, velm::ReadSettings(velm::ProcessEnvironment()), std::cout,
                          std::cerr);
}
