// The settings, read from a table in place of the environment: each
// variable's values, the defaults, and the one line for a refused value.
#include "startup/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velm {
namespace {

// An environment that holds `variables` and nothing else.
Environment Holding(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    const auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

Settings ReadWith(const char* name, const std::optional<std::string>& value) {
  std::map<std::string, std::string> variables;
  if (value) variables[name] = *value;
  return ReadSettings(Holding(variables));
}

TEST(Settings, NothingSetGivesTheDefaults) {
  const Settings settings = ReadSettings(Holding({}));
  EXPECT_EQ(settings.font_path, DefaultFontPath());
  EXPECT_EQ(settings.volume_percent, kDefaultVolumePercent);
  EXPECT_FALSE(settings.fullscreen);
  EXPECT_EQ(settings.trace_path, "");
  EXPECT_TRUE(settings.complaints.empty());
}

TEST(Settings, VelmVolumeReadsAWholePercentageElseSaysTheDefaultIsUsed) {
  struct Case {
    std::optional<std::string> text;
    int volume;
    bool refused;  // a line says 20 is used instead
  };
  const std::optional<std::string> unset;
  for (const Case& c : {Case{unset, kDefaultVolumePercent, false},
                        {"0", 0, false},
                        {"100", 100, false},
                        {"40", 40, false},
                        {" 7 ", 7, false},
                        {"101", kDefaultVolumePercent, true},
                        {"-1", kDefaultVolumePercent, true},
                        {"-5", kDefaultVolumePercent, true},
                        {"+5", kDefaultVolumePercent, true},
                        {"50%", kDefaultVolumePercent, true},
                        {"abc", kDefaultVolumePercent, true},
                        {"", kDefaultVolumePercent, true},
                        {"  ", kDefaultVolumePercent, true},
                        {"1e99", kDefaultVolumePercent, true},
                        {"1e2", kDefaultVolumePercent, true},
                        {"99999999999", kDefaultVolumePercent, true}}) {
    const std::string shown = c.text.value_or("(unset)");
    const Settings settings = ReadWith("VELM_VOLUME", c.text);
    EXPECT_EQ(settings.volume_percent, c.volume) << shown;
    EXPECT_EQ(settings.complaints,
              c.refused ? std::vector<std::string>{"VELM_VOLUME=\"" + *c.text +
                                                   "\" is not a level from 0 to 100; 20 is used"}
                        : std::vector<std::string>{})
        << shown;
  }
}

TEST(Settings, AVolumeShownInTheComplaintIsShortAndWithoutControlBytes) {
  const Settings settings = ReadWith("VELM_VOLUME", "a\tb\x1b" + std::string(50, 'x'));
  ASSERT_EQ(settings.complaints.size(), 1u);
  EXPECT_EQ(settings.complaints[0], "VELM_VOLUME=\"a?b?" + std::string(36, 'x') +
                                        "...\" is not a level from 0 to 100; 20 is used");
}

TEST(Settings, VelmFullscreenTakesTheUsualSpellingsOfOnAndOffInAnyCase) {
  struct Case {
    std::optional<std::string> text;
    bool fullscreen;
    bool refused;  // a line says a window is used
  };
  const std::optional<std::string> unset;
  for (const Case& c : {Case{unset, false, false},
                        {"", false, false},
                        {"1", true, false},
                        {"yes", true, false},
                        {"YES", true, false},
                        {"True", true, false},
                        {"on", true, false},
                        {" On ", true, false},
                        {"0", false, false},
                        {"no", false, false},
                        {"FALSE", false, false},
                        {"Off", false, false},
                        {"2", false, true},
                        {"y", false, true},
                        {"fullscreen", false, true},
                        {"01", false, true},
                        {"-1", false, true},
                        {"yes please", false, true}}) {
    const std::string shown = c.text.value_or("(unset)");
    const Settings settings = ReadWith("VELM_FULLSCREEN", c.text);
    EXPECT_EQ(settings.fullscreen, c.fullscreen) << shown;
    EXPECT_EQ(settings.complaints,
              c.refused ? std::vector<std::string>{"VELM_FULLSCREEN=\"" + *c.text +
                                                   "\" is neither on (1, yes, true, on) nor off "
                                                   "(0, no, false, off); a window is used"}
                        : std::vector<std::string>{})
        << shown;
  }
}

TEST(Settings, VelmFontOverridesTheDefaultUnlessEmpty) {
  ASSERT_FALSE(DefaultFontPath().empty());
  EXPECT_EQ(ReadWith("VELM_FONT", std::nullopt).font_path, DefaultFontPath());
  EXPECT_EQ(ReadWith("VELM_FONT", "").font_path, DefaultFontPath());
  EXPECT_EQ(ReadWith("VELM_FONT", "/fonts/other.psf").font_path, "/fonts/other.psf");
}

TEST(Settings, VelmTraceNamesTheTraceFileAndEmptyIsNone) {
  EXPECT_EQ(ReadWith("VELM_TRACE", std::nullopt).trace_path, "");
  EXPECT_EQ(ReadWith("VELM_TRACE", "").trace_path, "");
  EXPECT_EQ(ReadWith("VELM_TRACE", "/tmp/trace.txt").trace_path, "/tmp/trace.txt");
}

TEST(Settings, EachRefusedValueHasItsOwnLine) {
  const Settings settings =
      ReadSettings(Holding({{"VELM_VOLUME", "loud"}, {"VELM_FULLSCREEN", "2"}}));
  EXPECT_EQ(settings.complaints.size(), 2u);
}

}  // namespace
}  // namespace velm
