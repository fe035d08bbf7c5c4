// The person is told once for each alarm, not each pass: the alarm's first
// pass, before its tones, asks for attention and gives one notice with the
// alarm text; the passes after it, back to back, say nothing more, and a run
// without an alarm due says nothing at all.
#include "driver/alarm_notice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/text/font.h"
#include "console/time_of_day.h"
#include "driver/program.h"
#include "platform/virtual/virtual_platform.h"
#include "support/heard.h"
#include "support/test_font.h"
#include "support/time_units.h"

namespace velm {
namespace {

using test::kSec;

constexpr std::size_t kStartUpTones = 27 + 12;  // the banner's and the chime's
constexpr std::size_t kAlarmTones = test::Heard::kAlarmTones;
constexpr std::int64_t kStartNs = (7 * 3600 + 29 * 60 + 55) * kSec;  // 07:29:55

TEST(AlarmNotice, OneNoticePerAlarmHoweverManyPassesSoundIt) {
  struct Case {
    const char* tail;
    std::vector<VirtualPlatform::ClockStep> steps;
    int min_passes;                       // passes in the run that sound the alarm, at least
    std::vector<const char*> notices_at;  // the wall clock's text at each notice
  };
  // Quiet, so that the tones after the start chime are the alarm's alone.
  // The wall clock set back from 07:31:15 to 07:29:45 brings the alarm again.
  for (const Case& c :
       {Case{"07:30 quiet", {}, 2, {"07:30:00"}}, Case{"07:30 quit quiet", {}, 1, {"07:30:00"}},
        Case{"07:30 quiet", {{80 * kSec, -90 * kSec}}, 4, {"07:30:00", "07:30:00"}},
        Case{"quiet", {}, 0, {}}, Case{"07:45 quiet", {}, 0, {}}}) {
    SCOPED_TRACE(c.tail + std::string(c.steps.empty() ? "" : ", clock set back"));
    VirtualPlatform::Script script;
    script.start_ns_of_day = kStartNs;
    script.steps = c.steps;
    script.until_ns = 170 * kSec;  // 07:32:45, or 07:31:15 when set back: after the alarm
    VirtualPlatform platform(std::move(script));
    Console console(platform, test::TestFont(), c.tail);
    Program program(console);
    program.Run();
    const std::size_t tones = platform.ToneLog().size();
    ASSERT_GE(tones, kStartUpTones);
    EXPECT_EQ((tones - kStartUpTones) % kAlarmTones, 0u);
    EXPECT_GE((tones - kStartUpTones) / kAlarmTones, static_cast<std::size_t>(c.min_passes));
    if (c.min_passes == 0) {
      EXPECT_EQ(tones, kStartUpTones);
    }

    ASSERT_EQ(platform.Notices().size(), c.notices_at.size());
    EXPECT_EQ(platform.AttentionRequests().size(), c.notices_at.size());
    for (std::size_t i = 0; i < c.notices_at.size(); ++i) {
      const VirtualPlatform::Notice& notice = platform.Notices()[i];
      EXPECT_EQ(notice.summary, "VELM Clock & Alarm");
      EXPECT_EQ(notice.body, "Alarm: 07:30");
      std::int64_t wall = kStartNs + notice.at_ns;
      for (const VirtualPlatform::ClockStep& step : c.steps) {
        if (step.at_ns <= notice.at_ns) wall += step.offset_ns;
      }
      EXPECT_EQ(TimeTextAt(wall), c.notices_at[i]);
      if (i < platform.AttentionRequests().size()) {
        EXPECT_EQ(platform.AttentionRequests()[i], notice.at_ns);
      }
    }
  }
}

TEST(AlarmNotice, TheBodyIsTheAlarmTextInUtf8) {
  EXPECT_EQ(AlarmNotice::BodyFor("07:30"), "Alarm: 07:30");
  EXPECT_EQ(AlarmNotice::BodyFor("\x81:\x84"), "Alarm: \xC3\xBC:\xC3\xA4");  // ü:ä in code page 437
}

// A notice that cannot be shown is said once in the run, whatever the
// number of alarms.
class RefusingPlatform : public VirtualPlatform {
 public:
  using VirtualPlatform::VirtualPlatform;
  std::string Notify(std::string_view summary, std::string_view body) override {
    VirtualPlatform::Notify(summary, body);
    return "no notification server on the session bus";
  }
};

TEST(AlarmNotice, ANoticeNotShownIsSaidOnce) {
  RefusingPlatform platform(VirtualPlatform::Script{});
  Console console(platform, Font::FromGlyphs({}), "");
  std::vector<std::string> said;
  AlarmNotice notice(console, [&said](const std::string& line) { said.push_back(line); });
  notice.AlarmSounds("07:30");
  platform.WaitUntil(100 * kSec);  // the next alarm
  notice.AlarmSounds("07:30");
  EXPECT_EQ(platform.Notices().size(), 2u);
  EXPECT_EQ(said, std::vector<std::string>{"the alarm was not shown as a desktop notification "
                                           "(no notification server on the session bus)"});
}

}  // namespace
}  // namespace velm
