// The browser platform's wiring: the clocks (the browser's local time and
// performance.now()), the wait, the keys and the typed text, the canvas,
// the speaker, and what the page shows beside the screen (the title and the
// live region while the alarm sounds, the screen's text alternative, the
// question's input and the alarm's warning).
#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <span>

#include "base/time_units.h"
#include "base/utf8.h"
#include "console/text/code_page.h"
#include "console/time_of_day.h"
#include "platform/web/canvas_view.h"
#include "platform/web/dom_keys.h"
#include "platform/web/page_script.h"
#include "platform/web/web_speaker.h"

namespace velm {

namespace {

constexpr int kBackspace = 8;
// How long the alarm's sound must have been over for the alarm to be.
constexpr std::int64_t kAlarmGapNs = 500 * kNsPerMillisecond;

class BrowserPlatform : public WebPlatform {
 public:
  BrowserPlatform() {
    PageStart(this);
    int width = 0;
    int height = 0;
    PageLayOutCanvas(&width, &height);
    view_.Resize(width, height);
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
      FollowPage(now);
      if (now >= deadline_ns) return;
      std::int64_t until = deadline_ns;
      // Woken as the alarm's sound is over, to give the title back.
      if (AlarmSoundQueued() && speaker_->SoundEndNs() + kAlarmGapNs > now) {
        until = std::min(until, speaker_->SoundEndNs() + kAlarmGapNs);
      }
      // Whole milliseconds, rounded up, so that the timer never fires early.
      const std::int64_t ms = (until - now + kNsPerMillisecond - 1) / kNsPerMillisecond;
      PageSleep(static_cast<double>(std::max<std::int64_t>(ms, 0)));
      if (woken_) {
        woken_ = false;
        FollowPage(MonotonicNs());
        return;
      }
    }
  }

  bool PumpEvents(KeyBuffer& keys) override {
    while (!pending_keys_.empty()) {
      const Pending next = pending_keys_.front();
      // Typed text waits for room (a pasted line is longer than the
      // buffer); a key press that finds the buffer full is lost, as it was.
      if (next.typed && keys.size() == KeyBuffer::kCapacity) {
        woken_ = true;  // the rest as soon as the program polls again
        break;
      }
      keys.Push(next.key);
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
  // and as the page's title, its notice and its live region while the
  // alarm sounds.
  std::string Notify(std::string_view summary, std::string_view body) override {
    const std::string text(body);
    if (alarm_title_) PageAlarmSounds(text.c_str());
    PageNotify(std::string(summary).c_str(), text.c_str());
    return "";
  }
  // The page's way to ask for attention is its title: it is held from here
  // for as long as the alarm sounds (FollowAlarm).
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

  void ShowQuestion(std::string_view question, int most_characters) override {
    PageAsk(std::string(question).c_str(), most_characters);
  }
  void ShowAnswer(std::string_view answer, std::string_view warning, bool sets_alarm) override {
    PageShowAnswer(std::string(answer).c_str(), std::string(warning).c_str(), sets_alarm ? 1 : 0);
  }
  void ShowClock(std::string_view alarm_text, std::string_view warning) override {
    alarm_text_ = Utf8ToCp437(alarm_text);
    PageShowClock(std::string(alarm_text).c_str(), std::string(warning).c_str());
  }
  void ShowEnded(bool clock_started) override { PageShowEnded(clock_started ? 1 : 0); }

  // A key pressed on the page (its DOM code and key, Shift and Alt): true
  // when it is a key of the console's, which the page then keeps from the
  // browser.
  bool KeyDown(std::string_view code, std::string_view key, bool shift, bool alt) {
    if (closed_) return false;
    const std::optional<Key> pressed = KeyFromDom({code, key, shift, alt});
    if (!pressed) return false;
    pending_keys_.push_back({*pressed, false});
    Wake();
    return true;
  }

  // Text typed into the page's input by other means than its keys (an
  // on-screen keyboard, an input method, a paste): `backspaces` taken back,
  // then `text` (UTF-8) typed, a key for each character. A character that
  // code page 437 lacks types nothing.
  void Type(int backspaces, std::string_view text) {
    if (closed_) return;
    for (int i = 0; i < backspaces; ++i) pending_keys_.push_back({Key::Char(kBackspace), true});
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t length = DecodeUtf8({bytes + at, text.size() - at}).length;
      if (const std::optional<Key> key = KeyOfCharacter(text.substr(at, length))) {
        pending_keys_.push_back({*key, true});
      }
      at += length;
    }
    Wake();
  }

  void Resized() {
    if (closed_) return;
    resized_ = true;
    Wake();
  }

 private:
  struct Pending {
    Key key;
    bool typed = false;  // from typed text, not a key press
  };

  void Wake() {
    woken_ = true;
    PageWake();
  }

  void FollowPage(std::int64_t now) {
    FollowAlarm(now);
    // The screen's text alternative tells the time to the minute, so that
    // a screen reader is not flooded.
    const std::string minute = TimeTextAt(LocalTimeOfDayNs()).substr(0, 5);
    if (minute != shown_minute_) {
      shown_minute_ = minute;
      PageShowTime(minute.c_str());
    }
  }

  // Gives the title back when the alarm is over: the time of day no longer
  // matches the alarm (its passes follow one another through the alarm's
  // minute) and its sound has been over for kAlarmGapNs (a page that runs
  // late, its timers held back, leaves silences between the tones of a
  // pass that are not its end).
  void FollowAlarm(std::int64_t now) {
    if (!AlarmSoundQueued() || AlarmTimeNow() || now < speaker_->SoundEndNs() + kAlarmGapNs) return;
    alarm_title_ = false;
    PageAlarmOver();
  }

  [[nodiscard]] bool AlarmTimeNow() {
    if (alarm_text_.empty()) return false;
    return TimeTextAt(LocalTimeOfDayNs()).compare(0, alarm_text_.size(), alarm_text_) == 0;
  }

  // The alarm's title is up and its first tone has been queued.
  [[nodiscard]] bool AlarmSoundQueued() const {
    return alarm_title_ && speaker_ && speaker_->SoundEndNs() > alarm_started_ns_;
  }
  void Close() {
    if (closed_) return;
    closed_ = true;
    pending_keys_.clear();
    if (speaker_) speaker_->Close();
    if (alarm_title_) PageAlarmOver();
    alarm_title_ = false;
  }

  CanvasView view_;
  std::optional<WebSpeaker> speaker_;
  std::deque<Pending> pending_keys_;
  std::int64_t last_monotonic_ = 0;
  std::int64_t alarm_started_ns_ = 0;
  std::string alarm_text_;  // code page 437, as the clock compares it
  std::string shown_minute_;
  bool woken_ = false;
  bool resized_ = false;
  bool alarm_title_ = false;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<WebPlatform> CreateWebPlatform() { return std::make_unique<BrowserPlatform>(); }

}  // namespace velm

// What the page's script calls, with the platform PageStart handed it.
extern "C" {

EMSCRIPTEN_KEEPALIVE int WebPlatformKeyDown(void* platform, const char* code, const char* key,
                                            int shift, int alt) {
  return static_cast<velm::BrowserPlatform*>(platform)->KeyDown(code, key, shift != 0, alt != 0)
             ? 1
             : 0;
}

EMSCRIPTEN_KEEPALIVE void WebPlatformType(void* platform, int backspaces, const char* text) {
  static_cast<velm::BrowserPlatform*>(platform)->Type(backspaces, text);
}

EMSCRIPTEN_KEEPALIVE void WebPlatformResized(void* platform) {
  static_cast<velm::BrowserPlatform*>(platform)->Resized();
}

}  // extern "C"
