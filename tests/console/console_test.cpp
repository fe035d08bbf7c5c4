// The console services on the virtual platform: command tail, key poll,
// the tone player's waits, the wait for the time text to turn, and the end.
#include "console/console.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "console/time_of_day.h"
#include "platform/virtual/virtual_platform.h"
#include "support/console_rig.h"

namespace velm {
namespace {

using test::kMs;
using test::kSec;
using Rig = test::ConsoleRig;

TEST(Console, CommandTailIsUpperCasedWithoutLeadingBlanksUpToCarriageReturn) {
  struct Case {
    std::string line;
    std::string tail;
  };
  for (const Case& c : {Case{"  07:30 quit  ", "07:30 QUIT  "},
                        {"", ""},
                        {"   ", ""},
                        {"ab\rcd", "AB"},
                        {std::string("x\0y", 3), "X"},
                        {"\xc3\xa9t\xc3\xa9", "\x82T\x82"},  // é is 0x82 in code page 437
                        {"`az{ @AZ[ yz", "`AZ{ @AZ[ YZ"},    // a to z and nothing beside them
                        {"\xff", "?"}}) {
    Rig rig({}, c.line);
    EXPECT_EQ(rig.console.CommandTail(), c.tail);
  }
}

TEST(Console, PollKeyGivesCharactersAndExtendedKeysInOrder) {
  VirtualPlatform::Script s;
  s.keys = {{0, Key::Char('a')}, {0, Key::Extended(scan::kF1)}};
  Rig rig(s);
  EXPECT_EQ(rig.console.PollKey(), "a");
  EXPECT_EQ(rig.console.PollKey(), std::string("\0;", 2));
  EXPECT_EQ(rig.console.PollKey(), "");
}

TEST(Console, TheKeyBufferKeepsFifteenKeysAndDropsTheRest) {
  VirtualPlatform::Script s;
  for (int i = 0; i < 40; ++i)
    s.keys.push_back({0, Key::Char(static_cast<std::uint8_t>('A' + i % 26))});
  Rig rig(s);
  std::string taken;
  for (std::string key = rig.console.PollKey(); !key.empty(); key = rig.console.PollKey()) {
    taken += key;
  }
  EXPECT_EQ(taken, "ABCDEFGHIJKLMNO");  // the 16th key, P, and all after it are gone
}

TEST(Console, WaitingForTheTimeTextSleepsUntilItsTurnAndNoLonger) {
  struct Case {
    std::int64_t start;  // wall clock at the first reading
    std::int64_t wake;   // monotonic time at which the text has turned
  };
  // The text turns at each half second of the wall clock, so a wait lasts
  // anything up to a second, and none is cut short at 100 ms.
  for (const Case& c :
       {Case{8 * 3600 * kSec + 200 * kMs, 300 * kMs}, Case{8 * 3600 * kSec + 510 * kMs, 990 * kMs},
        Case{8 * 3600 * kSec + 499 * kMs, 1 * kMs}}) {
    VirtualPlatform::Script s;
    s.start_ns_of_day = c.start;
    Rig rig(s);
    const std::string first = rig.console.TimeOfDay();
    int waits = 0;
    std::string now;
    while ((now = rig.console.TimeOfDay()) == first) {
      ASSERT_EQ(rig.console.PollKey(), "");
      rig.console.WaitForTimeTextChangeFrom(now);
      ++waits;
    }
    EXPECT_EQ(rig.platform.MonotonicNs(), c.wake) << first;
    EXPECT_EQ(waits, 1) << first;
    // The turn has been read: the next wait sleeps for a whole second.
    rig.console.WaitForTimeTextChangeFrom(now);
    EXPECT_EQ(rig.platform.MonotonicNs(), c.wake + kSec) << first;
  }
}

TEST(Console, WaitingForTheTimeTextReturnsAtOnceWhenItHasAlreadyTurned) {
  VirtualPlatform::Script s;
  s.start_ns_of_day = 8 * 3600 * kSec + 400 * kMs;
  s.steps = {{50 * kMs, 3 * kSec}};  // the wall clock is set forward
  Rig rig(s);
  const std::string before = rig.console.TimeOfDay();
  rig.console.Pause(60 * kMs);
  rig.console.WaitForTimeTextChangeFrom(before);
  EXPECT_EQ(rig.platform.MonotonicNs(), 60 * kMs);
}

TEST(Console, TheWaitComparesWithTheTextItIsGivenNotWithTheLastReading) {
  VirtualPlatform::Script s;
  s.start_ns_of_day = 8 * 3600 * kSec + 400 * kMs;
  Rig rig(s);
  const std::string before = rig.console.TimeOfDay();  // 08:00:00
  rig.console.Pause(200 * kMs);                        // the text has turned
  const std::string after = rig.console.TimeOfDay();   // another reader: 08:00:01
  ASSERT_NE(after, before);
  rig.console.WaitForTimeTextChangeFrom(before);
  EXPECT_EQ(rig.platform.MonotonicNs(), 200 * kMs);
  rig.console.WaitForTimeTextChangeFrom(after);
  EXPECT_EQ(rig.platform.MonotonicNs(), 1100 * kMs);  // the next turn, at 08:00:01.500
}

TEST(Console, AKeyEndsAWaitForTheTimeTextAtItsTime) {
  VirtualPlatform::Script s;
  s.keys = {{37 * kMs, Key::Char(' ')}};
  Rig rig(s);
  std::string key;
  while (key.empty()) {
    const std::string now = rig.console.TimeOfDay();
    key = rig.console.PollKey();
    if (key.empty()) rig.console.WaitForTimeTextChangeFrom(now);
  }
  EXPECT_EQ(key, " ");
  EXPECT_EQ(rig.platform.MonotonicNs(), 37 * kMs);
}

TEST(Console, PlayToneWaitsPerTheQueueRule) {
  Rig rig;
  // Three half-tick tones: two return at once, the third when the first has
  // one thirty-second left.
  rig.console.PlayTone(440, 0.5f);
  rig.console.PlayTone(440, 0.5f);
  EXPECT_EQ(rig.console.GridNow(), 0);
  rig.console.PlayTone(440, 0.5f);
  EXPECT_EQ(rig.console.GridNow(), 16);  // first sounds 1..17
  const auto log = rig.platform.ToneLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], (Tone{440, 1, 16}));
  EXPECT_EQ(log[1], (Tone{440, 17, 16}));
  EXPECT_EQ(log[2], (Tone{440, 33, 16}));
}

TEST(Console, TooShortAToneNeitherSoundsNorWaitsAndZeroSilences) {
  Rig rig;
  rig.console.PlayTone(440, 0.02f);
  EXPECT_TRUE(rig.platform.ToneLog().empty());
  rig.console.PlayTone(440, 6.0f);
  rig.console.PlayTone(440, 6.0f);
  rig.console.Pause(20 * kMs);      // the first tone sounds
  rig.console.PlayTone(440, 0.0f);  // silence: the first is cut, the second dropped
  const auto log = rig.platform.ToneLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].start, 1);
  EXPECT_EQ(log[0].end(), GridAt(20 * kMs) + 1);
  rig.console.PlayTone(440, 0.5f);  // and the queue is empty again: no wait
  EXPECT_EQ(rig.console.GridNow(), GridAt(20 * kMs));
}

TEST(Console, ToneValuesOutOfRangeAreIllegal) {
  Rig rig;
  EXPECT_THROW(rig.console.PlayTone(36, 1), IllegalFunctionCall);
  EXPECT_THROW(rig.console.PlayTone(32768, 1), IllegalFunctionCall);
  EXPECT_THROW(rig.console.PlayTone(440, -1), IllegalFunctionCall);
  EXPECT_THROW(rig.console.PlayTone(440, 65536), IllegalFunctionCall);
  EXPECT_NO_THROW(rig.console.PlayTone(37, 0.05f));
  EXPECT_NO_THROW(rig.console.PlayTone(32767, 0.05f));
}

TEST(Console, EndProgramSilencesShutsDownAndUnwinds) {
  Rig rig;
  rig.console.PlayTone(440, 6.0f);
  rig.console.Pause(10 * kMs);  // 5 units of the tone sound
  EXPECT_THROW(rig.console.EndProgram(), ProgramEnded);
  EXPECT_TRUE(rig.platform.WasShutDown());
  const auto log = rig.platform.ToneLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].end(), GridAt(10 * kMs) + 1);
}

TEST(Console, TheRecordingsEndStopsTheProgramThroughEndProgram) {
  VirtualPlatform::Script s;
  s.until_ns = 250 * kMs;
  Rig rig(s);
  EXPECT_THROW(
      for (;;) {
        const std::string now = rig.console.TimeOfDay();
        rig.console.PollKey();
        rig.console.WaitForTimeTextChangeFrom(now);
      },
      ProgramEnded);
  EXPECT_TRUE(rig.platform.ReachedUntil());
  EXPECT_EQ(rig.platform.MonotonicNs(), 250 * kMs);
}

}  // namespace
}  // namespace velm
