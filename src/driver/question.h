// The start that asks: before the clock starts, a question on the console
// screen for the command tail, for a start that has none (the browser's
// page without a tail in its address, `velm --ask` on the desktop).
//
// The screen shows kQuestionText on row 1 in light cyan and, on row 2, an
// edit line in bright white with an underscore as its cursor. Characters
// the console can print are typed in (up to kMostAnswerCharacters),
// Backspace takes the last one back, Enter gives the answer (code page 437
// bytes, possibly empty), Escape gives none. Other keys do nothing. The
// question waits like the clock does, without a busy loop: until a key, or
// at the latest the next turn of the time of day.
//
// After the question the program starts as it always does, on a fresh
// Console with the answer as its command tail; the question clears the
// screen, and shows it cleared, before it returns.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "console/console.h"

namespace velm {

inline constexpr const char* kQuestionText =
    "Alarm time and options (07:30 QUIT QUIET), Enter for the clock:";
inline constexpr int kMostAnswerCharacters = 78;

// Told the answer as it stands, once as the question is shown (empty) and
// again after each key that changes it: for a page that shows the answer
// beside the screen as well (and what it would set).
using AnswerWatch = std::function<void(const std::string& answer)>;

// The answer in code page 437; `watch` (when set) is told it in code page
// 437 too.
[[nodiscard]] std::optional<std::string> AskForCommandTail(Console& console,
                                                           const AnswerWatch& watch = {});

// The question on a console of its own over `platform`, before the program's:
// the tail typed, in UTF-8 as a command line is, or nothing when the person
// left it (Escape, or the window closed). `watch` is told the answer in
// UTF-8.
[[nodiscard]] std::optional<std::string> AskForCommandLine(Platform& platform, const Font& font,
                                                           const AnswerWatch& watch = {});

}  // namespace velm
