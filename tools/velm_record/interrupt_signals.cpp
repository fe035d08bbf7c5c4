// The message of a run stopped by a signal.
#include "velm_record/interrupt_signals.h"

#include <cstring>

namespace velm {

Interrupted::Interrupted(int signal_number)
    : std::runtime_error(std::string("interrupted by SIG") + sigabbrev_np(signal_number)),
      signal_number_(signal_number) {}

}  // namespace velm
