// An animated GIF of a run: every presented screen becomes a frame that
// stays up until the next one, so the GIF plays the run at its true pace.
//
// The image is 640 x 350 with one global palette of the 16 screen colours
// (pixel index = colour number). The first frame is the whole screen; each
// later one holds only the bounding box of the pixels that changed and is
// laid over the frames before it (disposal "do not dispose"), so a second of
// the running clock costs a few hundred bytes. The GIF loops forever.
//
// Timing. GIF delays are whole hundredths of a second. A frame shown from t1
// to t2 (nanoseconds from the start of the run) gets the delay
// C(t2) - C(t1), where C rounds to the nearest hundredth, half to even: the
// rounding never builds up, so the delays add up to the run's length and
// every frame starts within half a hundredth of its true time. Viewers show
// a delay of 0 or 1 as a tenth of a second, so a screen that would be shown
// for less than kMinGifDelay is merged into the one after it: the GIF shows
// the later state from the earlier start. The time before the first present
// shows the blank (black) screen.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>

#include "console/screen/framebuffer.h"
#include "console/screen/geometry.h"
#include "record/byte_sink.h"

namespace velm {

// The shortest delay a frame gets, in hundredths of a second (see above).
inline constexpr int kMinGifDelay = 2;

class GifAnimation {
 public:
  // Starts the GIF in `sink` (its header and palette are written at once).
  // Throws std::runtime_error when the encoder fails; an exception from the
  // sink passes through.
  explicit GifAnimation(ByteSink sink);
  ~GifAnimation();
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;

  // A presented screen: `frame` at `at_ns` from the start of the run, equal
  // to the previous one outside `changed`. Times never go backwards.
  void Add(const Framebuffer& frame, Rect changed, std::int64_t at_ns);
  // Ends the last frame at `end_ns` (the end of the run) and closes the GIF.
  // Nothing may be added after.
  void Finish(std::int64_t end_ns);

  // Frames written so far.
  [[nodiscard]] int frame_count() const { return frame_count_; }

 private:
  struct Encoder;
  // Writes the pending screen as a frame shown for `delay` hundredths.
  void WritePending(std::int64_t delay);
  // Writes the part of `pending_` within `area` as one frame.
  void WriteFrame(Rect area, int delay);
  void Check(int status);

  ByteSink sink_;
  std::exception_ptr sink_error_;  // what the sink threw, raised after the encoder returns
  std::unique_ptr<Encoder> encoder_;
  Framebuffer shown_;                   // what the frames written so far show
  Framebuffer pending_;                 // the latest presented screen, not yet written
  Rect pending_changes_ = kScreenRect;  // where pending_ may differ from shown_
  std::int64_t pending_start_ = 0;      // in hundredths of a second
  bool first_frame_ = true;
  int frame_count_ = 0;
};

// Nanoseconds from the start to whole hundredths of a second, the nearest,
// half to even.
[[nodiscard]] std::int64_t HundredthsOf(std::int64_t ns);

}  // namespace velm
