// The one error a platform throws when the machine cannot give the program
// what it needs (no display, no window, the display lost): its message is
// one line for the user, and the program then ends with exit status 1.
#pragma once

#include <stdexcept>

namespace velm {

class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace velm
