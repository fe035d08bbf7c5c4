// The driver tells the platform in each pass that sounds the alarm, before
// the alarm's tones, and never otherwise (the platform turns the calls into
// one notice per alarm).
#include <gtest/gtest.h>

#include <cstdint>

#include "console/console.h"
#include "console/text/font.h"
#include "platform/virtual/virtual_platform.h"
#include "driver/program.h"

namespace velm {
namespace {

constexpr std::int64_t kSec = 1'000'000'000;
constexpr std::size_t kStartUpTones = 27 + 12;  // the banner's and the chime's
constexpr std::size_t kAlarmTones = 1542;

TEST(AlarmCall, OnePerPassThatSoundsTheAlarm) {
  struct Case {
    const char* tail;
    int min_calls;  // passes in the run that sound the alarm, at least
  };
  // Quiet, so that the tones after the start chime are the alarm's alone.
  for (const Case& c : {Case{"07:30 quiet", 2}, Case{"07:30 quit quiet", 1},
                        Case{"quiet", 0}, Case{"07:45 quiet", 0}}) {
    SCOPED_TRACE(c.tail);
    VirtualPlatform::Script script;
    script.start_ns_of_day = (7 * 3600 + 29 * 60 + 55) * kSec;
    script.until_ns = 80 * kSec;  // 07:31:15, after the alarm's minute
    VirtualPlatform platform(std::move(script));
    const Font font = Font::Load(DefaultFontPath());
    Console console(platform, font, c.tail);
    Program program(console);
    program.Run();
    const std::size_t tones = platform.ToneLog().size();
    ASSERT_GE(tones, kStartUpTones);
    EXPECT_EQ(static_cast<std::size_t>(platform.AlarmCalls()) * kAlarmTones, tones - kStartUpTones);
    EXPECT_GE(platform.AlarmCalls(), c.min_calls);
    if (c.min_calls == 0) {
      EXPECT_EQ(platform.AlarmCalls(), 0);
    }
  }
}

}  // namespace
}  // namespace velm
