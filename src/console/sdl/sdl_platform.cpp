// The SDL platform: wires the clocks, the signals, the window, the keys and
// the speaker behind the Platform interface, on the program's one thread
// (SDL's audio thread runs only the speaker's callback).
#include "console/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "console/code_page.h"
#include "console/sdl/alarm_episode.h"
#include "console/sdl/desktop_notifier.h"
#include "console/sdl/display_link.h"
#include "console/sdl/end_signals.h"
#include "console/sdl/posix_clock.h"
#include "console/sdl/sdl_keys.h"
#include "console/sdl/sdl_speaker.h"
#include "console/sdl/sdl_video.h"
#include "console/sdl/sdl_window.h"
#include "console/square_wave.h"

namespace velm {

namespace {

// Without an X link, the last stretch before a deadline is slept precisely
// instead of in SDL's event wait, whose timeout is in whole milliseconds and
// may run over by up to one.
constexpr std::int64_t kPreciseSleepNs = 2'000'000;

// Under a display other than X11 the event wait is cut into slices this
// long, so that an ending signal is noticed this soon.
constexpr std::int64_t kSignalSliceMs = 10;

// Events the program never looks at; ignoring them keeps them from waking
// the event wait.
constexpr Uint32 kIgnoredEvents[] = {
    SDL_KEYUP,           SDL_TEXTINPUT,          SDL_TEXTEDITING,     SDL_MOUSEMOTION,
    SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP,      SDL_MOUSEWHEEL,      SDL_FINGERDOWN,
    SDL_FINGERUP,        SDL_FINGERMOTION,       SDL_AUDIODEVICEADDED, SDL_KEYMAPCHANGED,
    SDL_SYSWMEVENT,      SDL_CLIPBOARDUPDATE,    SDL_DROPFILE,        SDL_DROPTEXT,
};

bool FullscreenRequested() {
  const char* value = std::getenv("VELM_FULLSCREEN");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

class SdlPlatform : public Platform {
 public:
  SdlPlatform() {
    // Before SDL starts any thread, so that every thread blocks the signals.
    signals_.emplace();
    video_.emplace();
    window_.emplace(FullscreenRequested());
    SDL_StopTextInput();
    for (Uint32 type : kIgnoredEvents) SDL_EventState(type, SDL_IGNORE);
    link_ = DisplayLink::Of(window_->handle());
    speaker_.emplace(clock_, VolumeFromEnvironment());
  }
  ~SdlPlatform() override { Close(); }

  std::int64_t LocalTimeOfDayNs() override { return clock_.LocalTimeOfDayNs(); }
  std::int64_t MonotonicNs() override { return clock_.MonotonicNs(); }

  void WaitUntil(std::int64_t deadline_ns) override {
    for (;;) {
      const std::int64_t remaining = deadline_ns - clock_.MonotonicNs();
      if (remaining <= 0) return;
      if (link_) {
        // On the X socket and the signals together, to the nanosecond: a
        // key, an exposure or a signal ends the wait at once, and a hung-up
        // server is seen here before Xlib reads the end of the stream.
        if (!link_->Wait(remaining, SignalFd())) {
          // Timed out: the socket has not hung up either (that wakes the
          // wait), and the next pump need not look again.
          quiet_ = true;
          continue;
        }
        CheckDisplay();
        return;
      }
      if (signals_ && signals_->Pending()) return;
      const std::int64_t ms = (remaining - kPreciseSleepNs) / 1'000'000;
      if (ms < 1 || !video_) {
        clock_.SleepUntil(deadline_ns);
        return;
      }
      // SDL's own wait cannot watch the signals: short slices let one be
      // seen within kSignalSliceMs.
      const int slice = static_cast<int>(std::min<std::int64_t>(ms, kSignalSliceMs));
      if (SDL_WaitEventTimeout(nullptr, slice) == 1) return;
    }
  }

  bool PumpEvents(KeyBuffer& keys) override {
    // A waiting program polls the keys again and again; while nothing has
    // come in on the X socket or the signals since the last pump, SDL's
    // pump (a dozen system calls) is skipped for one poll of the two, or
    // for nothing right after a wait that timed out. A present may have
    // read events off the socket, so a pump follows it.
    const bool quiet = std::exchange(quiet_, false);
    if (link_ && !pump_due_ && (quiet || !link_->Wait(0, SignalFd()))) return end_requested_;
    pump_due_ = false;
    if (signals_ && signals_->Arrived()) end_requested_ = true;
    if (!video_) return end_requested_;
    CheckDisplay();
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
          if (auto key = KeyFromSdl(event.key.keysym)) keys.Push(*key);
          break;
        case SDL_AUDIODEVICEREMOVED:
          if (speaker_) speaker_->OnDeviceRemoved(event.adevice);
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
    pump_due_ = true;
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
    if (window_) window_->SetIcon(icon);
  }
  void AlarmStarted(std::string_view alarm_text) override {
    if (!alarm_episode_.Begins(clock_.MonotonicNs())) return;
    if (window_) window_->RequestAttention();
    const std::string problem =
        notifier_.Notify("VELM Clock & Alarm", "Alarm: " + Cp437ToUtf8(alarm_text));
    if (!problem.empty() && !notify_failed_) {
      std::fprintf(stderr, "velm: the alarm was not shown as a desktop notification (%s)\n",
                   problem.c_str());
    }
    if (!problem.empty()) notify_failed_ = true;
  }

  void Shutdown() override { Close(); }

 private:
  // A display that has gone ends the program with one line (main prints
  // it) and exit status 1. From here on nothing may touch the display, so
  // the window and SDL's video are abandoned, not closed; the sound device
  // is still closed properly on the way out.
  void CheckDisplay() {
    if (!link_ || !link_->Lost()) return;
    const std::string name = link_->name();
    link_.reset();
    if (window_) window_->Abandon();
    if (video_) video_->Abandon();
    throw PlatformError("lost the display " + name + " (its X server closed the connection)");
  }

  [[nodiscard]] int SignalFd() const { return signals_ ? signals_->fd() : -1; }

  // Releases the sound device, the window and SDL, in that order, then
  // gives the signals back.
  void Close() {
    link_.reset();
    speaker_.reset();
    window_.reset();
    video_.reset();
    signals_.reset();
  }

  PosixClock clock_;
  std::optional<EndSignals> signals_;
  std::optional<SdlVideo> video_;
  std::optional<SdlWindow> window_;
  std::optional<DisplayLink> link_;  // X11 only
  std::optional<SdlSpeaker> speaker_;
  DesktopNotifier notifier_;
  AlarmEpisode alarm_episode_;
  bool notify_failed_ = false;  // said once on stderr
  bool end_requested_ = false;
  bool pump_due_ = true;  // something may wait in Xlib's or xcb's queues
  bool quiet_ = false;    // the last wait timed out with nothing to read
};

}  // namespace

std::unique_ptr<Platform> CreateSdlPlatform() { return std::make_unique<SdlPlatform>(); }

}  // namespace velm
