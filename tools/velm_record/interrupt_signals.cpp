// The message of a run stopped by a signal.
#include "velm_record/interrupt_signals.h"

namespace velm {

Interrupted::Interrupted(int signal_number)
    : std::runtime_error("interrupted by SIG" + SignalName(signal_number)),
      signal_number_(signal_number) {}

}  // namespace velm
