// velm's entry says what it read of the settings before anything else, one
// line each on stderr, and goes on: a refused value, a font that lacks
// glyphs the program shows. Run without a display, velm then stops with
// the one line that says so (the build folder comes from VELM_BIN_DIR).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace velm {
namespace {

struct Outcome {
  int status = -1;
  std::vector<std::string> lines;  // stdout and stderr together
};

// Runs velm without a display, with `env` ("NAME=value ...", shell words).
Outcome RunWithoutDisplay(const std::string& program, const std::string& env) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u VELM_VOLUME "
                              "-u VELM_FULLSCREEN -u VELM_FONT -u VELM_TRACE " +
                              env + " '" + program + "' 2>&1 </dev/null";
  Outcome outcome;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  std::string line;
  for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
    if (c == '\n') {
      outcome.lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) outcome.lines.push_back(line);
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  return outcome;
}

TEST(VelmEntry, SettingsAreSaidOnceEachBeforeTheProgramGoesOn) {
  const char* bin = std::getenv("VELM_BIN_DIR");
  if (bin == nullptr || *bin == '\0') GTEST_SKIP() << "VELM_BIN_DIR is not set (run through ctest)";
  const std::string program = (std::filesystem::path(bin) / "velm").string();
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  struct Case {
    std::string env;
    std::vector<std::string> said;  // the lines before the one of no display
  };
  const std::string uni1 = "/usr/share/consolefonts/Uni1-VGA14.psf.gz";
  const Case cases[] = {
      {"", {}},
      {"VELM_FULLSCREEN=yes", {}},
      {"VELM_FULLSCREEN=Off", {}},
      {"VELM_FULLSCREEN=2",
       {"velm: VELM_FULLSCREEN=\"2\" is neither on (1, yes, true, on) nor off (0, no, false, off); "
        "a window is used"}},
      {"VELM_VOLUME=101", {"velm: VELM_VOLUME=\"101\" is not a level from 0 to 100; 20 is used"}},
      {"VELM_FONT=" + uni1,
       {"velm: " + uni1 + ": no glyph for 2 of the characters the program shows (they show as \"?\")"}},
      {"VELM_VOLUME=loud VELM_FULLSCREEN=true",
       {"velm: VELM_VOLUME=\"loud\" is not a level from 0 to 100; 20 is used"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    const Outcome o = RunWithoutDisplay(program, c.env);
    EXPECT_EQ(o.status, 1);
    ASSERT_EQ(o.lines.size(), c.said.size() + 1);
    for (std::size_t i = 0; i < c.said.size(); ++i) EXPECT_EQ(o.lines[i], c.said[i]);
    EXPECT_TRUE(o.lines.back().starts_with("velm: no display found")) << o.lines.back();
  }
}

}  // namespace
}  // namespace velm
