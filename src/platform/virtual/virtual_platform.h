// The simulated platform behind velm-record and the tests.
//
// Fully deterministic: its monotonic clock starts at 0 and moves only inside
// WaitUntil, to the deadline or to the next scripted event (a key, a
// wall-clock step, a snapshot, the end of the recording), whichever comes
// first. The wall clock is the start time of day plus the elapsed time plus
// every step due so far (a step at time 0 counts from the first reading),
// wrapped into one day. Nothing here reads the real clock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/time_units.h"
#include "console/platform.h"

namespace velm {

class VirtualPlatform : public Platform {
 public:
  struct ScriptedKey {
    std::int64_t at_ns;  // monotonic time of the press
    Key key;
    friend bool operator==(const ScriptedKey&, const ScriptedKey&) = default;
  };
  struct ClockStep {
    std::int64_t at_ns;      // monotonic time of the step
    std::int64_t offset_ns;  // added to the wall clock from then on
    friend bool operator==(const ClockStep&, const ClockStep&) = default;
  };
  // A notice the program gave, and the monotonic time it gave it at.
  struct Notice {
    std::string summary;
    std::string body;
    std::int64_t at_ns;
    friend bool operator==(const Notice&, const Notice&) = default;
  };
  struct Script {
    std::int64_t start_ns_of_day = 12 * 3600 * kNsPerSecond;
    std::vector<ScriptedKey> keys;
    std::vector<ClockStep> steps;
    std::optional<std::int64_t> until_ns;  // the recording ends here
  };
  using FrameCallback = std::function<void(const Framebuffer&)>;

  explicit VirtualPlatform(Script script);

  std::int64_t LocalTimeOfDayNs() override;
  std::int64_t MonotonicNs() override { return now_ns_; }
  void WaitUntil(std::int64_t deadline_ns) override;
  bool PumpEvents(KeyBuffer& keys) override;
  void Present(const Framebuffer& frame, Rect changed) override;
  void QueueTone(const Tone& tone) override;
  void SilenceFrom(std::int64_t at) override;
  // No desktop: the icon is not kept; the notices and the requests for
  // attention are recorded (see Notices), and every notice is shown.
  void SetIcon(const RgbaImage&) override {}
  std::string Notify(std::string_view summary, std::string_view body) override;
  void RequestAttention() override { attention_requests_.push_back(now_ns_); }
  // Also takes the snapshots due by now (see AddSnapshot).
  void Shutdown() override;

  // Calls `callback` with the screen as it stands at `at_ns`: the last frame
  // presented before simulated time moves past `at_ns` (so everything the
  // program drew at that instant is on it), or at the end of the run when it
  // ends at `at_ns`. Blank before the first present. Snapshots due at the
  // same time are taken in the order they were added; one for a time
  // already past is taken when time next moves. A snapshot after the end of
  // the run is never taken.
  void AddSnapshot(std::int64_t at_ns, FrameCallback callback);
  // Takes every snapshot due by now with the last presented frame. Shutdown
  // does this; a run that stops otherwise (an exception) calls it itself.
  void TakeDueSnapshots();
  // Calls `callback` with every presented frame and its time (for tests and
  // animations).
  void OnPresent(std::function<void(const Framebuffer&, Rect, std::int64_t at_ns)> callback);

  // Hands the tone log over as it becomes final, so that a long run keeps
  // only the tones still to come: each tone goes to `tone` once nothing can
  // change it any more (it has ended by the current grid boundary; the
  // program silences only from the next one on), in order, and is then
  // forgotten; after each move of time `through(boundary)` says that every
  // tone sounding before that boundary has been handed over. FinishTones
  // hands over the rest at the end of the run.
  void OnFinalTones(std::function<void(const Tone&)> tone,
                    std::function<void(std::int64_t)> through);
  // Hands every tone left to the OnFinalTones callbacks (the run is over).
  void FinishTones();

  // The tones that sounded, in order, each cut where a silence stopped it;
  // tones that were dropped before they started are not listed. With
  // OnFinalTones, only those not handed over yet.
  [[nodiscard]] std::vector<Tone> ToneLog() const;
  [[nodiscard]] bool ReachedUntil() const { return reached_until_; }
  [[nodiscard]] bool WasShutDown() const { return shut_down_; }
  // The last presented frame (blank before the first present). After the
  // first present this is the presenter's own framebuffer, so it must
  // outlive the use.
  [[nodiscard]] const Framebuffer& LastFrame() const;
  // The notices given so far, in order, and the monotonic times of the
  // requests for attention.
  [[nodiscard]] const std::vector<Notice>& Notices() const { return notices_; }
  [[nodiscard]] const std::vector<std::int64_t>& AttentionRequests() const {
    return attention_requests_;
  }

 private:
  // Adds the offsets of the clock steps due by now.
  void ApplyDueSteps();
  // Hands the tones that are final by now to the OnFinalTones callbacks.
  void HandOverFinalTones();

  Script script_;
  std::int64_t now_ns_ = 0;
  std::size_t next_key_ = 0;
  std::int64_t wall_offset_ns_ = 0;
  std::size_t next_step_ = 0;
  bool reached_until_ = false;
  bool shut_down_ = false;
  std::vector<Notice> notices_;
  std::vector<std::int64_t> attention_requests_;
  const Framebuffer* last_frame_ = nullptr;
  Framebuffer blank_;
  struct Snapshot {
    std::int64_t at_ns;
    FrameCallback callback;
  };
  std::vector<Snapshot> snapshots_;  // not yet taken, in time order
  std::size_t next_snapshot_ = 0;    // snapshots_ before this are taken
  std::function<void(const Framebuffer&, Rect, std::int64_t)> on_present_;
  std::deque<Tone> tones_;  // not yet handed over
  std::function<void(const Tone&)> on_final_tone_;
  std::function<void(std::int64_t)> on_tones_through_;
};

}  // namespace velm
