// The browser platform's wiring: the clocks (the browser's local time and
// performance.now()), the wait, the keys, the canvas, the speaker and the
// page's title while the alarm sounds.
#include "platform/web/web_platform.h"

#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

#include "base/time_units.h"
#include "platform/web/canvas_view.h"
#include "platform/web/dom_keys.h"
#include "platform/web/page_script.h"
#include "platform/web/web_speaker.h"

namespace velm {

namespace {

class BrowserPlatform : public WebPlatform {
 public:
  BrowserPlatform() {
    PageStart();
    int width = 0;
    int height = 0;
    PageLayOutCanvas(&width, &height);
    view_.Resize(width, height);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, &OnKeyDown);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, &OnResize);
    speaker_.emplace();
  }
  ~BrowserPlatform() override { Close(); }

  std::int64_t LocalTimeOfDayNs() override {
    return static_cast<std::int64_t>(std::llround(PageLocalMs() * kNsPerMillisecond));
  }
  std::int64_t MonotonicNs() override {
    // performance.now() can be coarsened by the browser; it never goes back.
    const auto now = static_cast<std::int64_t>(std::llround(PageMonotonicMs() * kNsPerMillisecond));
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
      const std::int64_t ms = (until - now + kNsPerMillisecond - 1) / kNsPerMillisecond;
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
      PageLayOutCanvas(&width, &height);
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
    if (alarm_title_) PageSetTitle(title.c_str());
    PageNotify(std::string(summary).c_str(), title.c_str());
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
    int length = PageAddressQuery(text.data(), static_cast<int>(text.size()));
    if (length + 1 > static_cast<int>(text.size())) {
      text.assign(static_cast<std::size_t>(length) + 1, '\0');
      length = PageAddressQuery(text.data(), static_cast<int>(text.size()));
    }
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return text;
  }

  void ShowEnded() override { PageShowEnded(); }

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
    PageWake();
    return EM_TRUE;
  }

  static EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* user) {
    auto* self = static_cast<BrowserPlatform*>(user);
    if (self->closed_) return EM_FALSE;
    self->resized_ = true;
    self->woken_ = true;
    PageWake();
    return EM_FALSE;
  }

  // Gives the title back when the alarm's sound is over.
  void FollowSound(std::int64_t now) {
    if (!speaker_) return;
    if (AlarmSoundQueued() && now >= speaker_->SoundEndNs()) {
      alarm_title_ = false;
      PageRestoreTitle();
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
    if (alarm_title_) PageRestoreTitle();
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
