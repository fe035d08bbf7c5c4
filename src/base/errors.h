// The two ways a run of the program leaves its call stack early.
#pragma once

#include <stdexcept>

namespace velm {

// Thrown by the screen and tone services on a value out of range, an unknown
// draw macro letter, or C or TA without a number. The message is the
// console's own text, "Illegal function call".
class IllegalFunctionCall : public std::runtime_error {
 public:
  IllegalFunctionCall() : std::runtime_error("Illegal function call") {}
};

// Thrown by Console::EndProgram once the speaker is silenced; the program's
// entry catches it and returns exit status 0. Not derived from std::exception
// so that no generic handler swallows the end of the program.
struct ProgramEnded {};

}  // namespace velm
