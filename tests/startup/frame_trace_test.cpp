// The frame trace against every kind of file VELM_TRACE may name: lines in
// a plain file; a FIFO without a reader, a reader that has gone, a full
// device and a folder each said once with the reason, the clock never held
// up or ended.
#include "startup/frame_trace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "console/text/font.h"
#include "platform/virtual/virtual_platform.h"
#include "support/scratch_folder.h"

namespace velm {
namespace {

class FrameTraceTest : public ::testing::Test {
 protected:
  // Records `frames` lines into a trace at `path`; returns what was said.
  std::vector<std::string> Trace(const std::filesystem::path& path, int frames,
                                 bool* active = nullptr) {
    VirtualPlatform platform(VirtualPlatform::Script{});
    const Font font = Font::FromGlyphs({});
    Console console(platform, font, "");
    std::vector<std::string> said;
    FrameTrace trace(path.string(), console,
                     [&said](const std::string& line) { said.push_back(line); });
    for (int i = 0; i < frames; ++i) {
      trace.Record();
      platform.WaitUntil(platform.MonotonicNs() + 250'000'000);
    }
    if (active != nullptr) *active = trace.active();
    return said;
  }

  test::ScratchFolder scratch_{"velm-trace"};
  std::filesystem::path dir_ = scratch_.path();
};

TEST_F(FrameTraceTest, APlainFileGetsOneLinePerFrame) {
  bool active = false;
  EXPECT_EQ(Trace(dir_ / "trace.txt", 8, &active), std::vector<std::string>{});
  EXPECT_TRUE(active);
  std::ifstream in(dir_ / "trace.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0].substr(0, 16), "12:00:00.000000 ");
  EXPECT_EQ(lines[7].substr(0, 16), "12:00:01.750000 ");
}

TEST_F(FrameTraceTest, EveryFailureIsSaidOnceWithItsReasonAndTheClockGoesOn) {
  struct Case {
    const char* what;
    std::function<std::filesystem::path()> make;
    const char* reason;
  };
  int reader = -1;
  const Case cases[] = {
      {"a FIFO without a reader",
       [&] {
         const auto fifo = dir_ / "no-reader";
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         return fifo;
       },
       "nobody reads"},
      {"a FIFO whose reader has gone",
       [&] {
         const auto fifo = dir_ / "reader-gone";
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         // A reader that is there at the open and gone by the first line.
         reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
         return fifo;
       },
       "Broken pipe"},
      // Writing to the machine's own full device changes nothing.
      {"a full device", [] { return std::filesystem::path("/dev/full"); },
       "No space left on device"},
      {"a folder", [&] { return dir_; }, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path path = c.make();
    VirtualPlatform platform(VirtualPlatform::Script{});
    const Font font = Font::FromGlyphs({});
    Console console(platform, font, "");
    std::vector<std::string> said;
    FrameTrace trace(path.string(), console,
                     [&said](const std::string& line) { said.push_back(line); });
    if (reader >= 0) {
      ::close(reader);
      reader = -1;
    }
    for (int i = 0; i < 5; ++i) trace.Record();  // neither blocks nor raises SIGPIPE
    EXPECT_FALSE(trace.active());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(path.string()), std::string::npos) << said[0];
    EXPECT_NE(said[0].find(c.reason), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("the clock goes on"), std::string::npos) << said[0];
  }
}

}  // namespace
}  // namespace velm
