// Command tails no person would type, for the tests that run the program on
// them: in-process (the words joined by blanks, as velm's main joins its
// arguments) and as velm-record's own arguments after "--". Each must run to
// its end without an "Illegal function call"; only the one that sets the
// alarm for the run's first minute with QUIT ends before the stop.
#pragma once

#include <string>
#include <vector>

namespace velm::test {

struct OddTail {
  std::vector<std::string> words;
  bool ends;  // ends through EndProgram within 15 s of a 12:00:00 start
};

inline std::vector<OddTail> OddTails() {
  std::string controls;
  for (int c = 1; c < 32; ++c) controls += static_cast<char>(c);
  return {
      {{std::string(10000, 'x')}, false},
      {{std::string(10000, ':')}, false},
      {{":", "::", ":::::"}, false},
      {{controls}, false},
      {{"\xff\xfe", "\xc3\x28", "\xe2\x82"}, false},  // invalid and cut-short UTF-8
      {{"12:00:0\r5", "QUIT"}, false},
      {{"99:99", "QUIT", "QUIET"}, false},
      {{"--", "-x", "--final"}, false},
      {{"", "", ""}, false},
      {{std::string(5000, '\x7f') + std::string(5000, '\x80')}, false},
      {{"12:00", "quit"}, true},  // the alarm at once, five flashes, the end
  };
}

// The tail as velm's main makes it of its arguments.
inline std::string Joined(const std::vector<std::string>& words) {
  std::string tail;
  for (std::size_t i = 0; i < words.size(); ++i) tail += (i > 0 ? " " : "") + words[i];
  return tail;
}

}  // namespace velm::test
