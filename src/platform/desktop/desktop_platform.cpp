// The desktop platform: wires the clocks, the signals, the window and the
// speaker behind the Platform interface, on the program's one thread. The
// window is chosen once, at the start (X11 through SDL, or velm's own on
// Wayland); from then on the platform talks to it through DesktopWindow
// alone. On a sound server the speaker is served in the same sleeps as the
// display; only SDL's audio, where it plays, renders sound on a thread of
// its own.
#include "platform/desktop/desktop_platform.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "console/platform_error.h"
#include "platform/desktop/chosen_speaker.h"
#include "platform/desktop/dbus/desktop_notifier.h"
#include "platform/desktop/dbus/screensaver_inhibitor.h"
#include "platform/desktop/wayland/wayland_window.h"
#include "platform/desktop/window/desktop_window.h"
#include "platform/desktop/window/display_link.h"
#include "platform/desktop/window/wait_policy.h"
#include "platform/desktop/x11/sdl_window.h"
#include "posix/clock_set_notice.h"
#include "posix/end_signals.h"
#include "posix/poll_wait.h"
#include "posix/posix_clock.h"

namespace velm {

namespace {

// Where the window is velm's own on a Wayland compositor (wayland_window.h).
// It costs the machine a fraction of a window through Xwayland (README,
// "Performance") and has a title bar on every compositor (the compositor's,
// or libdecor's where it draws none), so it is the first choice wherever
// WAYLAND_DISPLAY is set, unless SDL_VIDEODRIVER names another driver.
// The name of the compositor's display, or nothing.
std::optional<std::string> ChooseWayland(const DesktopSession& session) {
  if (!session.video_driver.empty()) {
    if (session.video_driver == "wayland") return session.wayland_display;
    return std::nullopt;
  }
  if (session.wayland_display.empty()) return std::nullopt;
  return session.wayland_display;
}

// The window for this session: velm's own on Wayland where ChooseWayland
// says so, else SDL's (on X11, or on the driver SDL_VIDEODRIVER names).
// Throws PlatformError when there is none to be had.
std::unique_ptr<DesktopWindow> OpenWindow(const DesktopSettings& settings,
                                          SdlWindow::AudioDeviceRemoved audio_device_removed) {
  const DesktopSession& session = settings.session;
  if (const std::optional<std::string> wayland = ChooseWayland(session)) {
    if (auto window = WaylandWindow::Open(*wayland, settings.fullscreen)) return window;
  }
  return std::make_unique<SdlWindow>(
      SdlVideo::Displays{session.display, session.wayland_display, session.video_driver},
      settings.fullscreen, std::move(audio_device_removed));
}

class DesktopPlatform : public Platform {
 public:
  explicit DesktopPlatform(const DesktopSettings& settings)
      : notifier_(settings.session.bus_address, settings.session.runtime_dir),
        inhibitor_(settings.session.bus_address, settings.session.runtime_dir) {
    // Before SDL starts any thread, so that every thread blocks the signals.
    signals_.emplace();
    window_ = OpenWindow(settings, [this](std::uint32_t which) {
      if (speaker_) speaker_->OnDeviceRemoved(which);
    });
    policy_.emplace(window_->link() != nullptr);
    const DesktopSession& session = settings.session;
    speaker_.emplace(clock_, settings.volume_percent, session.audio_driver, session.pulse_server,
                     settings.say);
  }
  ~DesktopPlatform() override { Close(); }

  std::int64_t LocalTimeOfDayNs() override { return clock_.LocalTimeOfDayNs(); }
  std::int64_t MonotonicNs() override { return clock_.MonotonicNs(); }

  void WaitUntil(std::int64_t deadline_ns) override {
    // While the clock's notice rests, a set is looked for as the wait
    // begins (the program reads the clock now anyway), and each one
    // found prolongs the rest: a clock stepped over and over never wakes
    // the program on its own.
    if (!policy_->WatchesClockSet(clock_.MonotonicNs()) && clock_set_.Take()) {
      policy_->ClockWasSet(clock_.MonotonicNs());
    }
    for (;;) {
      const std::int64_t remaining = deadline_ns - clock_.MonotonicNs();
      if (remaining <= 0) return;
      const WaitPolicy::Sleep sleep = policy_->NextSleep(remaining);
      switch (sleep.kind) {
        case WaitPolicy::SleepKind::kWatchDisplay: {
          // The display's socket, the signals and the clock's notice
          // together, to the nanosecond; a hung-up server is seen here
          // before Xlib reads the end of the stream.
          // (A negative descriptor is left out of the poll: the notice rests.)
          const DisplayLink& link = *window_->link();
          const int clock_fd =
              policy_->WatchesClockSet(clock_.MonotonicNs()) ? clock_set_.fd() : -1;
          std::array<pollfd, 2> others{{{SignalFd(), POLLIN, 0}, {clock_fd, POLLIN, 0}}};
          const bool woken = SleepOnDisplay(link, sleep.ns, others, Sleeper());
          policy_->Watched(woken);
          if (!woken) continue;  // the socket has not hung up either: that wakes it
          if ((others[1].revents & POLLIN) != 0) {
            if (clock_set_.Take()) {
              policy_->ClockWasSet(clock_.MonotonicNs());
            } else if ((others[0].revents & POLLIN) == 0 && !SleepOnDisplay(link, 0, {}, nullptr)) {
              continue;  // the notice's timer fired without a set: nothing to see
            }
          }
          CheckDisplay();
          return;
        }
        case WaitPolicy::SleepKind::kWindowWait:
          if (signals_ && signals_->Pending()) return;
          if (window_->WaitForEvents(sleep.ns, SignalFd(), Sleeper())) return;
          break;
        case WaitPolicy::SleepKind::kPreciseSleep:
          SleepUntil(deadline_ns);
          return;
      }
    }
  }

  bool PumpEvents(KeyBuffer& keys) override {
    switch (policy_->NextPump()) {
      case WaitPolicy::Pump::kSkip:
        return end_requested_;
      case WaitPolicy::Pump::kIfInputWaits: {
        std::array<pollfd, 1> signal{{{SignalFd(), POLLIN, 0}}};
        if (!SleepOnDisplay(*window_->link(), 0, signal, nullptr)) return end_requested_;
        break;
      }
      case WaitPolicy::Pump::kNow:
        break;
    }
    if (signals_ && signals_->Arrived()) end_requested_ = true;
    CheckDisplay();
    if (window_->Pump(keys)) end_requested_ = true;
    inhibitor_.KeepScreenOn(window_->WantsScreenKeptOn());
    return end_requested_;
  }

  void Present(const Framebuffer& frame, Rect changed) override {
    CheckDisplay();
    window_->Show(frame, changed);
    inhibitor_.KeepScreenOn(window_->WantsScreenKeptOn());
    policy_->Presented();
    // The sound device opens once the first frame is shown, not before it.
    if (speaker_) speaker_->Start();
  }

  void QueueTone(const Tone& tone) override {
    if (speaker_) speaker_->Queue(tone);
  }
  void SilenceFrom(std::int64_t at) override {
    if (speaker_) speaker_->SilenceFrom(at);
  }

  void SetIcon(const RgbaImage& icon) override { window_->SetIcon(icon); }
  std::string Notify(std::string_view summary, std::string_view body) override {
    return notifier_.Notify(summary, body);
  }
  // Asks the desktop to draw the person's eye to the window.
  void RequestAttention() override { window_->RequestAttention(); }

  void Shutdown() override { Close(); }

 private:
  // Sleeps up to `timeout_ns` (to the timer's slack, tens of microseconds)
  // for the display to send something or for one of `others` to become
  // readable (their revents say which; an fd of -1 is skipped). Returns at
  // once when events already read wait to be pumped. False when the time
  // ran out with nothing to read; with a timeout of 0, whether anything
  // waits. The sleep is `sleeper`'s when one is given (the sound server's
  // connection is served in it), PollFor's otherwise; a sleeper's own wake
  // returns false, as a timeout does.
  static bool SleepOnDisplay(const DisplayLink& link, std::int64_t timeout_ns,
                             std::span<pollfd> others, PollSleeper* sleeper) {
    for (pollfd& other : others) other.revents = 0;
    if (!link.BeginSleep()) return true;
    constexpr std::size_t kMaxOthers = 4;
    std::array<pollfd, 1 + kMaxOthers> fds{};
    fds[0] = link.Watched();
    const std::size_t count = std::min(others.size(), kMaxOthers);
    for (std::size_t i = 0; i < count; ++i) fds[1 + i] = {others[i].fd, POLLIN, 0};
    const std::span<pollfd> watched(fds.data(), 1 + count);
    const bool woken =
        sleeper != nullptr ? sleeper->Sleep(watched, timeout_ns) : PollFor(watched, timeout_ns);
    link.EndSleep();
    for (std::size_t i = 0; i < count; ++i) others[i].revents = fds[1 + i].revents;
    return woken;
  }

  // A display that has gone ends the program with one line (main prints
  // it) and exit status 1. From here on nothing may touch the display, so
  // the window is abandoned, not closed; the sound device is still closed
  // properly on the way out.
  void CheckDisplay() {
    const DisplayLink* link = window_ ? window_->link() : nullptr;
    if (link == nullptr || !link->Lost()) return;
    const std::string line =
        "lost the display " + link->name() + " (its " + link->server() + " closed the connection)";
    policy_->StopWatching();
    window_->Abandon();
    throw PlatformError(line);
  }

  [[nodiscard]] int SignalFd() const { return signals_ ? signals_->fd() : -1; }

  // The sleeper that serves the sound server in the platform's sleeps, if
  // the speaker needs one.
  PollSleeper* Sleeper() { return speaker_ && speaker_->ServedInSleeps() ? &*speaker_ : nullptr; }

  // A plain sleep to the deadline, in which the sound server is still
  // served.
  void SleepUntil(std::int64_t deadline_ns) {
    PollSleeper* sleeper = Sleeper();
    if (sleeper == nullptr) {
      clock_.SleepUntil(deadline_ns);
      return;
    }
    for (std::int64_t left = deadline_ns - clock_.MonotonicNs(); left > 0;
         left = deadline_ns - clock_.MonotonicNs()) {
      sleeper->Sleep({}, left);
    }
  }

  // Releases the sound device, then the window (and SDL's video with it),
  // then gives the signals back.
  void Close() {
    if (policy_) policy_->StopWatching();
    inhibitor_.KeepScreenOn(false);
    speaker_.reset();
    window_.reset();
    signals_.reset();
  }

  PosixClock clock_;
  std::optional<EndSignals> signals_;
  std::unique_ptr<DesktopWindow> window_;
  std::optional<ChosenSpeaker> speaker_;
  std::optional<WaitPolicy> policy_;
  ClockSetNotice clock_set_;
  DesktopNotifier notifier_;
  ScreenSaverInhibitor inhibitor_;  // for a window whose display has no way of its own
  bool end_requested_ = false;
};

}  // namespace

DesktopSession ReadDesktopSession(const Environment& environment) {
  auto value = [&environment](std::string_view name) { return environment(name).value_or(""); };
  return DesktopSession{value("DISPLAY"),         value("WAYLAND_DISPLAY"),
                        value("SDL_VIDEODRIVER"), value("SDL_AUDIODRIVER"),
                        value("PULSE_SERVER"),    value("DBUS_SESSION_BUS_ADDRESS"),
                        value("XDG_RUNTIME_DIR")};
}

std::unique_ptr<Platform> CreateDesktopPlatform(const DesktopSettings& settings) {
  return std::make_unique<DesktopPlatform>(settings);
}

}  // namespace velm
