// The desktop platform: wires the clocks, the signals, the window, the keys and
// the speaker behind the Platform interface, on the program's one thread.
// On a sound server the speaker is served in the same sleeps as the display;
// only SDL's audio, where it plays, renders sound on a thread of its own.
#include "platform/desktop/desktop_platform.h"

#include <SDL.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/time_units.h"
#include "console/sound/square_wave.h"
#include "platform/desktop/chosen_speaker.h"
#include "platform/desktop/dbus/desktop_notifier.h"
#include "platform/desktop/dbus/screensaver_inhibitor.h"
#include "platform/desktop/wayland/wayland_display_link.h"
#include "platform/desktop/wayland/wayland_keys.h"
#include "platform/desktop/wayland/wayland_window.h"
#include "platform/desktop/window/display_link.h"
#include "platform/desktop/window/keysym_keys.h"
#include "platform/desktop/window/wait_policy.h"
#include "platform/desktop/x11/sdl_keys.h"
#include "platform/desktop/x11/sdl_video.h"
#include "platform/desktop/x11/sdl_window.h"
#include "platform/desktop/x11/x11_display_link.h"
#include "platform/desktop/x11/x11_keys.h"
#include "platform/desktop/x11/x11_window.h"
#include "posix/clock_set_notice.h"
#include "posix/end_signals.h"
#include "posix/posix_clock.h"

namespace velm {

namespace {

// Events the program never looks at; ignoring them keeps them from waking
// the event wait.
constexpr Uint32 kIgnoredEvents[] = {
    SDL_KEYUP,           SDL_TEXTINPUT,          SDL_TEXTEDITING,     SDL_MOUSEMOTION,
    SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP,      SDL_MOUSEWHEEL,      SDL_FINGERDOWN,
    SDL_FINGERUP,        SDL_FINGERMOTION,       SDL_AUDIODEVICEADDED, SDL_KEYMAPCHANGED,
    SDL_SYSWMEVENT,      SDL_CLIPBOARDUPDATE,    SDL_DROPFILE,        SDL_DROPTEXT,
};

// Where the window is velm's own on a Wayland compositor (wayland_window.h).
// It costs the machine a fraction of a window through Xwayland (README,
// "Performance"), so it is the first choice wherever WAYLAND_DISPLAY is set,
// unless SDL_VIDEODRIVER names another driver. Where an X display is there
// too and the window is not fullscreen, it is taken only on a compositor
// that draws the window's decorations: elsewhere Xwayland's window manager
// gives it a title bar to move and close it by.
struct WaylandChoice {
  std::string display;
  bool only_decorated = false;
};

std::optional<WaylandChoice> ChooseWayland(const DesktopSession& session, bool fullscreen) {
  WaylandChoice choice{session.wayland_display, false};
  if (!session.video_driver.empty()) {
    if (session.video_driver == "wayland") return choice;
    return std::nullopt;
  }
  if (choice.display.empty()) return std::nullopt;
  choice.only_decorated = !session.display.empty() && !fullscreen;
  return choice;
}

class DesktopPlatform : public Platform {
 public:
  explicit DesktopPlatform(const DesktopSettings& settings)
      : notifier_(settings.session.bus_address, settings.session.runtime_dir),
        inhibitor_(settings.session.bus_address, settings.session.runtime_dir) {
    // Before SDL starts any thread, so that every thread blocks the signals.
    signals_.emplace();
    const DesktopSession& session = settings.session;
    if (const std::optional<WaylandChoice> choice = ChooseWayland(session, settings.fullscreen)) {
      wayland_ = WaylandWindow::Open(choice->display, settings.fullscreen, choice->only_decorated);
    }
    if (wayland_) {
      link_ = WaylandDisplayLink::For(wayland_->display(), wayland_->display_name().empty()
                                                               ? "wayland-0"
                                                               : wayland_->display_name());
    } else {
      video_.emplace(SdlVideo::Displays{session.display, session.wayland_display, session.video_driver});
      window_.emplace(settings.fullscreen);
      SDL_StopTextInput();
      for (Uint32 type : kIgnoredEvents) SDL_EventState(type, SDL_IGNORE);
      // On X11 keys are read from X's own events, with the layout's
      // characters (x11_keys.h); SDL's key events are left for the others.
      if (X11WindowOf(window_->handle())) {
        keys_from_x11_ = true;
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
      }
      // The connection behind SDL's window, if SDL drives an X server or a
      // Wayland compositor; under any other driver SDL's own wait serves.
      link_ = X11DisplayLink::Of(window_->handle());
      if (!link_) link_ = WaylandDisplayLink::Of(window_->handle(), session.wayland_display);
    }
    policy_.emplace(link_ != nullptr);
    speaker_.emplace(clock_, settings.volume_percent, session.audio_driver, session.pulse_server);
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
          const int clock_fd =
              policy_->WatchesClockSet(clock_.MonotonicNs()) ? clock_set_.fd() : -1;
          std::array<pollfd, 2> others{{{SignalFd(), POLLIN, 0}, {clock_fd, POLLIN, 0}}};
          const bool woken = link_->Wait(sleep.ns, others, Sleeper());
          policy_->Watched(woken);
          if (!woken) continue;  // the socket has not hung up either: that wakes it
          if ((others[1].revents & POLLIN) != 0) {
            if (clock_set_.Take()) {
              policy_->ClockWasSet(clock_.MonotonicNs());
            } else if ((others[0].revents & POLLIN) == 0 && !link_->Wait(0)) {
              continue;  // the notice's timer fired without a set: nothing to see
            }
          }
          CheckDisplay();
          return;
        }
        case WaitPolicy::SleepKind::kSdlWait:
          if (signals_ && signals_->Pending()) return;
          if (!video_) {
            SleepUntil(deadline_ns);
            return;
          }
          if (PollSleeper* sleeper = Sleeper()) {
            // SDL's wait would leave the sound server unserved: the slice
            // is slept on the server, and SDL's queue looked at after it.
            std::array<pollfd, 1> signal{{{SignalFd(), POLLIN, 0}}};
            if (sleeper->Sleep(signal, sleep.ns)) return;
            SDL_PumpEvents();
            if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) return;
            break;
          }
          if (SDL_WaitEventTimeout(nullptr, static_cast<int>(sleep.ns / kNsPerMillisecond)) == 1) return;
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
        if (!link_->Wait(0, signal)) return end_requested_;
        break;
      }
      case WaitPolicy::Pump::kNow:
        break;
    }
    if (signals_ && signals_->Arrived()) end_requested_ = true;
    if (wayland_) {
      CheckDisplay();
      PumpWayland(keys);
    } else {
      if (!video_) return end_requested_;
      CheckDisplay();
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
      switch (event.type) {
        case SDL_QUIT:
          end_requested_ = true;
          break;
        case SDL_WINDOWEVENT:
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) end_requested_ = true;
          if (window_ && event.window.windowID == window_->id()) window_->OnWindowEvent(event.window);
          break;
        case SDL_KEYDOWN:
          if (keys_from_x11_) break;
          if (auto key = KeyFromSdl(event.key.keysym)) keys.Push(*key);
          break;
        case SDL_SYSWMEVENT:
          if (event.syswm.msg != nullptr) {
            if (auto key = KeyFromX11(*event.syswm.msg)) keys.Push(*key);
          }
          break;
        case SDL_AUDIODEVICEREMOVED:
          if (speaker_ && event.adevice.iscapture == 0) speaker_->OnDeviceRemoved(event.adevice.which);
          break;
        default:
          break;
      }
    }
    return end_requested_;
  }

  void Present(const Framebuffer& frame, Rect changed) override {
    CheckDisplay();
    if (window_) window_->Show(frame, changed);
    if (wayland_) {
      wayland_->Show(frame, changed);
      inhibitor_.KeepScreenOn(wayland_->WantsScreenKeptOn());
    }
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

  void SetIcon(const RgbaImage& icon) override {
    // The Wayland window's icon is its desktop file's (its app id).
    if (window_) window_->SetIcon(icon);
  }
  std::string Notify(std::string_view summary, std::string_view body) override {
    return notifier_.Notify(summary, body);
  }
  // Asks the desktop to draw the person's eye to the window.
  void RequestAttention() override {
    if (window_) window_->RequestAttention();
    if (wayland_) wayland_->RequestAttention();
  }

  void Shutdown() override { Close(); }

 private:
  void PumpWayland(KeyBuffer& keys) {
    std::vector<WaylandWindow::KeyPress> presses;
    if (wayland_->Pump(presses)) end_requested_ = true;
    inhibitor_.KeepScreenOn(wayland_->WantsScreenKeptOn());
    for (const WaylandWindow::KeyPress& press : presses) {
      // By the keysym the compositor's keymap gives; by where the key
      // sits only while no keymap has come.
      const std::optional<Key> key = press.keysym != 0 ? KeyFromKeysym(press.keysym, press.modifiers)
                                                       : KeyFromWayland(press.code, press.modifiers);
      if (key) keys.Push(*key);
    }
  }

  // A display that has gone ends the program with one line (main prints
  // it) and exit status 1. From here on nothing may touch the display, so
  // the window and SDL's video are abandoned, not closed; the sound device
  // is still closed properly on the way out.
  void CheckDisplay() {
    if (!link_ || !link_->Lost()) return;
    const std::string name = link_->name();
    const std::string server = link_->server();
    link_.reset();
    policy_->StopWatching();
    if (window_) window_->Abandon();
    if (wayland_) wayland_->Abandon();
    if (video_) video_->Abandon();
    throw PlatformError("lost the display " + name + " (its " + server + " closed the connection)");
  }

  [[nodiscard]] int SignalFd() const { return signals_ ? signals_->fd() : -1; }

  // The sleeper that serves the sound server in the platform's sleeps, if
  // the speaker needs one.
  PollSleeper* Sleeper() {
    return speaker_ && speaker_->ServedInSleeps() ? &*speaker_ : nullptr;
  }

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

  // Releases the sound device, the window and SDL, in that order, then
  // gives the signals back.
  void Close() {
    if (policy_) policy_->StopWatching();
    inhibitor_.KeepScreenOn(false);
    link_.reset();
    speaker_.reset();
    window_.reset();
    wayland_.reset();
    video_.reset();
    signals_.reset();
  }

  PosixClock clock_;
  std::optional<EndSignals> signals_;
  std::optional<SdlVideo> video_;
  std::optional<SdlWindow> window_;
  std::unique_ptr<WaylandWindow> wayland_;  // instead of SDL's video, on Wayland
  std::unique_ptr<DisplayLink> link_;  // X11 or Wayland
  std::optional<ChosenSpeaker> speaker_;
  std::optional<WaitPolicy> policy_;
  ClockSetNotice clock_set_;
  DesktopNotifier notifier_;
  ScreenSaverInhibitor inhibitor_;  // where the Wayland window needs it
  bool end_requested_ = false;
  bool keys_from_x11_ = false;
};

}  // namespace

DesktopSession ReadDesktopSession(const Environment& environment) {
  auto value = [&environment](std::string_view name) { return environment(name).value_or(""); };
  return DesktopSession{value("DISPLAY"),         value("WAYLAND_DISPLAY"),          value("SDL_VIDEODRIVER"),
                        value("SDL_AUDIODRIVER"), value("PULSE_SERVER"),              value("DBUS_SESSION_BUS_ADDRESS"),
                        value("XDG_RUNTIME_DIR")};
}

std::unique_ptr<Platform> CreateDesktopPlatform(const DesktopSettings& settings) {
  return std::make_unique<DesktopPlatform>(settings);
}

}  // namespace velm
