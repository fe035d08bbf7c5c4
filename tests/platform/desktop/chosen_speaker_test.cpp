// The choice of the speaker when no sound can be had: what it says goes to
// the message sink it was handed, in one line that names what was asked and
// why each failed, and the clock goes on without a speaker. The sound server
// is a socket nobody listens on, and SDL's audio a driver that cannot play,
// so each case fails the same way on every machine.
#include "platform/desktop/chosen_speaker.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "console/sound/volume.h"
#include "posix/posix_clock.h"
#include "support/scratch_folder.h"

namespace velm {
namespace {

// Sets (or, with nullopt, removes) a variable of the test's own environment,
// which libpulse and SDL read, for a scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = getenv(name)) saved_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// What the speaker may find of a desktop session the tests run from: SDL
// connects to the session bus as it starts, and libpulse looks for a server
// in the runtime folder, the home and on the X display. All lead nowhere.
struct NoSession {
  explicit NoSession(const test::ScratchFolder& folder)
      : runtime("XDG_RUNTIME_DIR", folder.path().string()),
        home("HOME", folder.path().string()),
        display("DISPLAY", std::nullopt),
        bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder / "no-bus").string()) {}
  ScopedVariable runtime;
  ScopedVariable home;
  ScopedVariable display;
  ScopedVariable bus;
};

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(ChosenSpeakerTest, WithoutSoundSaysOnceThroughTheSinkWhatWasAskedAndWhyEachFailed) {
  const test::ScratchFolder folder("velm-speaker");
  const std::string server = "unix:" + (folder / "no-server").string();
  struct Case {
    const char* audio_driver;                 // SDL_AUDIODRIVER
    std::optional<std::string> pulse_server;  // PULSE_SERVER
    std::string starts;                       // how the line begins, up to SDL's reason
  };
  const std::vector<Case> cases = {
      // SDL's audio alone is asked: the line gives its reason only.
      {"no-such-driver", server, "no sound device ("},
      // The server first, named as PULSE_SERVER names it, then SDL's audio.
      {"pulseaudio", server,
       "no sound device: the sound server at " + server +
           " (PULSE_SERVER) did not answer (Connection refused), and SDL's audio then found none "
           "("},
      // No server named: the one libpulse looks for in the runtime folder.
      {"pulseaudio", std::nullopt,
       "no sound device: no sound server answered (Connection refused), and SDL's audio then found "
       "none ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.audio_driver) + " " + c.pulse_server.value_or("(no PULSE_SERVER)"));
    const ScopedVariable driver("SDL_AUDIODRIVER", c.audio_driver);
    const ScopedVariable pulse("PULSE_SERVER", c.pulse_server);
    const NoSession no_session(folder);
    const PosixClock clock;
    std::vector<std::string> lines;
    ChosenSpeaker speaker(clock, kDefaultVolumePercent, c.audio_driver, c.pulse_server.value_or(""),
                          [&lines](const std::string& line) { lines.push_back(line); });
    speaker.Queue(Tone{440, 0, 8});
    EXPECT_TRUE(lines.empty()) << "said before the start: " << lines.front();
    speaker.Start();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(StartsWith(lines[0], c.starts)) << lines[0];
    EXPECT_TRUE(EndsWith(lines[0], "); the clock runs silently")) << lines[0];
    EXPECT_FALSE(StartsWith(lines[0], "velm")) << "the sink adds the program's name: " << lines[0];
    // Without a speaker the clock goes on: tones are dropped, the sleep is a
    // plain poll, and a second start says nothing more.
    speaker.Queue(Tone{440, 100, 8});
    speaker.SilenceFrom(104);
    EXPECT_FALSE(speaker.ServedInSleeps());
    pollfd none{-1, POLLIN, 0};
    EXPECT_FALSE(speaker.Sleep({&none, 1}, 0));
    speaker.Start();
    EXPECT_EQ(lines.size(), 1u);
  }
}

// An empty sink says nothing: a speaker that finds no sound goes on without
// a word, and without failing.
TEST(ChosenSpeakerTest, AnEmptySinkSaysNothing) {
  const test::ScratchFolder folder("velm-speaker");
  const NoSession no_session(folder);
  const ScopedVariable driver("SDL_AUDIODRIVER", "no-such-driver");
  const PosixClock clock;
  ChosenSpeaker speaker(clock, kDefaultVolumePercent, "no-such-driver", "", {});
  speaker.Queue(Tone{440, 0, 8});
  EXPECT_NO_THROW(speaker.Start());
  EXPECT_FALSE(speaker.ServedInSleeps());
}

}  // namespace
}  // namespace velm
