// velm-record: runs the clock on the simulated platform and writes its
// screens, tone log and sound (see recorder.h for the command's contract).
#include <iostream>
#include <string>
#include <vector>

#include "recorder.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return velm::RecordMain(args, std::cout, std::cerr);
}
