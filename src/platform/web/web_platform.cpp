// The browser platform's wiring: the clocks (the browser's local time and
// performance.now()), the wait, the keys, the canvas, the speaker and the
// page's title while the alarm sounds.
#include "platform/web/web_platform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

#include "platform/web/canvas_view.h"
#include "platform/web/dom_keys.h"
#include "platform/web/web_speaker.h"

namespace velm {

namespace {

// The page's side of the platform, kept on Module.velm: the canvas, the
// sleeping program's wake-up, the sound notice and the lay-out that keeps
// the canvas at the largest 4:3 size the window holds.
EM_JS(void, StartPage, (), {
  const v = Module.velm = {};
  v.canvas = document.getElementById("screen");
  v.context = v.canvas.getContext("2d", {alpha: false});
  // The grid's zero on a whole millisecond of the page's clock, as the
  // browser's wall clock has no finer steps: where the wall clock's turns
  // fall on the grid is then the same in every run that starts at the same
  // time of day.
  v.origin = Math.ceil(performance.now());
  v.wake = null;
  v.woken = false;
  v.title = document.title;
  v.notice = document.getElementById("sound-notice");
  v.wakeUp = () => {
    v.woken = true;
    if (v.wake) {
      const wake = v.wake;
      v.wake = null;
      clearTimeout(v.timer);
      wake();
    }
  };
  v.layOut = () => {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.min(window.innerWidth, window.innerHeight * 4 / 3));
    const height = width * 3 / 4;
    v.canvas.style.width = width + "px";
    v.canvas.style.height = height + "px";
    v.canvas.width = Math.max(1, Math.round(width * ratio));
    v.canvas.height = Math.max(1, Math.round(height * ratio));
  };
  v.layOut();
  v.showSoundNotice = () => {
    if (v.notice) v.notice.hidden = !v.audio || v.allowed;
  };
  // A click or a key is the gesture that lets the page sound.
  v.allowSound = () => {
    if (v.audio && !v.allowed) {
      v.audio.resume().then(() => {
        v.allowed = true;
        v.showSoundNotice();
        if (v.sources.size === 0) v.idle();
      }, () => {});
    }
  };
  window.addEventListener("pointerdown", v.allowSound, true);
  window.addEventListener("keydown", v.allowSound, true);
  const fullscreen = document.getElementById("fullscreen");
  if (fullscreen) {
    fullscreen.addEventListener("click", (event) => {
      event.stopPropagation();
      if (document.fullscreenElement) document.exitFullscreen();
      else document.documentElement.requestFullscreen().catch(() => {});
    });
  }
});

EM_JS(double, PageMonotonicMs, (), {
  return Math.max(0, performance.now() - Module.velm.origin);
});

// Milliseconds since local midnight in the browser's time zone.
EM_JS(double, PageLocalMs, (), {
  const now = Date.now();
  const offset = new Date(now).getTimezoneOffset() * 60000;
  const day = 86400000;
  return (((now - offset) % day) + day) % day;
});

// Sleeps until `ms` have passed or the page wakes the program (a key, a
// resize); at once when it was woken since the last sleep. The timer is set
// from a message task, not from the timer that ended the sleep before:
// browsers hold timers set from within timers, five deep, to 4 ms at the
// least, which would make the tone queue's waits of a few milliseconds late.
EM_ASYNC_JS(void, PageSleep, (double ms), {
  const v = Module.velm;
  if (v.woken) {
    v.woken = false;
    return;
  }
  if (!v.channel) {
    v.channel = new MessageChannel();
    v.channel.port1.onmessage = () => {
      if (!v.wake) return;
      v.timer = setTimeout(() => {
        const wake = v.wake;
        v.wake = null;
        if (wake) wake();
      }, v.sleepMs);
    };
  }
  await new Promise((resolve) => {
    v.wake = resolve;
    v.sleepMs = ms;
    v.channel.port2.postMessage(0);
  });
  v.woken = false;
});

EM_JS(void, WakeProgram, (), { Module.velm.wakeUp(); });

// Lays the canvas out again; its pixel size goes to *width, *height.
EM_JS(void, LayOutCanvas, (int* width, int* height), {
  const v = Module.velm;
  v.layOut();
  HEAP32[width >> 2] = v.canvas.width;
  HEAP32[height >> 2] = v.canvas.height;
});

// The query of the page's address, undecoded (without the "?"); its length
// in UTF-8 bytes, written to `out` when it fits `size`.
EM_JS(int, AddressQuery, (char* out, int size), {
  const search = window.location.search;
  const query = (search.startsWith("?") ? search.slice(1) : search).split("+").join(" ");
  let text;
  try {
    text = decodeURIComponent(query);
  } catch (e) {
    text = query;  // a stray "%": the address as it stands
  }
  const length = lengthBytesUTF8(text);
  if (length + 1 <= size) stringToUTF8(text, out, size);
  return length;
});

// The page's title while the alarm sounds, and back.
EM_JS(void, SetAlarmTitle, (const char* text), {
  document.title = UTF8ToString(text);
});
EM_JS(void, RestoreTitle, (), { document.title = Module.velm.title; });

// One notification, when the person has allowed the page to show them.
EM_JS(void, NotifyIfAllowed, (const char* summary, const char* body), {
  if (typeof Notification === "undefined" || Notification.permission !== "granted") return;
  try {
    new Notification(UTF8ToString(summary), {body: UTF8ToString(body)});
  } catch (e) {
    console.log("VELM: the alarm was not shown as a notification (" + e + ")");
  }
});

EM_JS(void, ShowEndedLine, (), {
  const v = Module.velm;
  window.removeEventListener("pointerdown", v.allowSound, true);
  window.removeEventListener("keydown", v.allowSound, true);
  if (v.notice) v.notice.hidden = true;
  const ended = document.getElementById("ended");
  if (ended) ended.hidden = false;
  document.title = v.title;
  document.body.classList.add("ended");
});

constexpr std::int64_t kNsPerMs = 1'000'000;

class BrowserPlatform : public WebPlatform {
 public:
  BrowserPlatform() {
    StartPage();
    int width = 0;
    int height = 0;
    LayOutCanvas(&width, &height);
    view_.Resize(width, height);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &OnKeyDown);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, &OnResize);
    speaker_.emplace();
  }
  ~BrowserPlatform() override { Close(); }

  std::int64_t LocalTimeOfDayNs() override {
    return static_cast<std::int64_t>(std::llround(PageLocalMs() * kNsPerMs));
  }
  std::int64_t MonotonicNs() override {
    // performance.now() can be coarsened by the browser; it never goes back.
    const auto now = static_cast<std::int64_t>(std::llround(PageMonotonicMs() * kNsPerMs));
    last_monotonic_ = std::max(last_monotonic_, now);
    return last_monotonic_;
  }

  void WaitUntil(std::int64_t deadline_ns) override {
    for (;;) {
      std::int64_t now = MonotonicNs();
      FollowSound(now);
      if (now >= deadline_ns) return;
      std::int64_t until = deadline_ns;
      if (AlarmSoundQueued()) until = std::min(until, std::max(speaker_->SoundEndNs(), now));
      // Whole milliseconds, rounded up, so that the timer never fires early.
      const std::int64_t ms = (until - now + kNsPerMs - 1) / kNsPerMs;
      PageSleep(static_cast<double>(std::max<std::int64_t>(ms, 0)));
      if (woken_) {
        woken_ = false;
        FollowSound(MonotonicNs());
        return;
      }
    }
  }

  bool PumpEvents(KeyBuffer& keys) override {
    while (!pending_keys_.empty()) {
      keys.Push(pending_keys_.front());
      pending_keys_.pop_front();
    }
    if (resized_) {
      resized_ = false;
      int width = 0;
      int height = 0;
      LayOutCanvas(&width, &height);
      view_.Resize(width, height);
    }
    return false;
  }

  void Present(const Framebuffer& frame, Rect changed) override { view_.Show(frame, changed); }

  void QueueTone(const Tone& tone) override {
    if (speaker_) speaker_->Queue(tone, MonotonicNs());
  }
  void SilenceFrom(std::int64_t at) override {
    if (speaker_) speaker_->SilenceFrom(at, MonotonicNs());
  }

  void SetIcon(const RgbaImage&) override {}  // a tab has no window icon to set

  // The notice shows as a notification where the person has allowed them,
  // and as the page's title until the sound that follows is over.
  std::string Notify(std::string_view summary, std::string_view body) override {
    const std::string title(body);
    if (alarm_title_) SetAlarmTitle(title.c_str());
    NotifyIfAllowed(std::string(summary).c_str(), title.c_str());
    return "";
  }
  // The page's way to ask for attention is its title: it is held from here
  // until the sound queued next is over.
  void RequestAttention() override {
    if (!alarm_title_) alarm_started_ns_ = MonotonicNs();
    alarm_title_ = true;
  }

  void Shutdown() override { Close(); }

  std::string AddressTail() override {
    std::string text(256, '\0');
    int length = AddressQuery(text.data(), static_cast<int>(text.size()));
    if (length + 1 > static_cast<int>(text.size())) {
      text.assign(static_cast<std::size_t>(length) + 1, '\0');
      length = AddressQuery(text.data(), static_cast<int>(text.size()));
    }
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return text;
  }

  void ShowEnded() override { ShowEndedLine(); }

 private:
  static EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void* user) {
    auto* self = static_cast<BrowserPlatform*>(user);
    if (self->closed_) return EM_FALSE;
    DomKeyPress press{event->code, event->key, event->shiftKey != 0, event->ctrlKey != 0,
                      event->altKey != 0};
    // F11 stays the browser's own fullscreen key; with Ctrl or a system key
    // held, a press is the browser's (reloading, closing the tab).
    if (press.code == std::string_view("F11") || event->metaKey != 0 || press.ctrl) {
      return EM_FALSE;
    }
    const std::optional<Key> key = KeyFromDom(press);
    if (!key) return EM_FALSE;
    self->pending_keys_.push_back(*key);
    self->woken_ = true;
    WakeProgram();
    return EM_TRUE;
  }

  static EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* user) {
    auto* self = static_cast<BrowserPlatform*>(user);
    if (self->closed_) return EM_FALSE;
    self->resized_ = true;
    self->woken_ = true;
    WakeProgram();
    return EM_FALSE;
  }

  // Gives the title back when the alarm's sound is over.
  void FollowSound(std::int64_t now) {
    if (!speaker_) return;
    if (AlarmSoundQueued() && now >= speaker_->SoundEndNs()) {
      alarm_title_ = false;
      RestoreTitle();
    }
  }

  // The alarm's title is up and its first tone has been queued: the title
  // goes when that sound (and whatever joins it) is over.
  [[nodiscard]] bool AlarmSoundQueued() const {
    return alarm_title_ && speaker_ && speaker_->SoundEndNs() > alarm_started_ns_;
  }
  void Close() {
    if (closed_) return;
    closed_ = true;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
    if (speaker_) speaker_->Close();
    if (alarm_title_) RestoreTitle();
    alarm_title_ = false;
  }

  CanvasView view_;
  std::optional<WebSpeaker> speaker_;
  std::deque<Key> pending_keys_;
  std::int64_t last_monotonic_ = 0;
  std::int64_t alarm_started_ns_ = 0;
  bool woken_ = false;
  bool resized_ = false;
  bool alarm_title_ = false;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<WebPlatform> CreateWebPlatform() { return std::make_unique<BrowserPlatform>(); }

}  // namespace velm
