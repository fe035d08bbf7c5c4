// The seam between the console and the machine.
//
// Everything that touches the outside world goes through one Platform: the
// wall clock, a monotonic clock, waiting, input, showing the screen, the
// speaker and the end of the run. Each place the program runs has its own
// implementation in src/platform/: the desktop's window and sound
// (platform/desktop), the browser's page (platform/web), and the
// deterministic virtual platform behind velm-record and the tests
// (platform/virtual), whose clocks move only when the program waits.
//
// All calls come from the program's single thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/input/keyboard.h"
#include "console/screen/framebuffer.h"
#include "console/screen/geometry.h"
#include "console/sound/tone_queue.h"

namespace velm {

// A picture for the desktop (the window's icon): row-major pixels as
// 0xAARRGGBB, alpha not premultiplied.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- Time -------------------------------------------------------------

  // Local time of day in nanoseconds since local midnight, as the wall clock
  // shows it now (0 to just under 24 h). It may jump in either direction
  // (suspend, NTP, a time-zone or daylight-saving change).
  virtual std::int64_t LocalTimeOfDayNs() = 0;

  // Nanoseconds since the platform was created; never goes back. The tone
  // timer's grid (thirty-seconds of a clock tick) counts from its zero.
  virtual std::int64_t MonotonicNs() = 0;

  // Blocks until MonotonicNs() reaches `deadline_ns` or an input event may be
  // waiting, whichever comes first. Returns at once for a past deadline.
  // A real platform may also return early when the wall clock was set.
  virtual void WaitUntil(std::int64_t deadline_ns) = 0;

  // --- Input ------------------------------------------------------------

  // Moves every pending key press into `keys` (which drops what does not
  // fit, as the console's buffer did). Returns true when the user asked the
  // program to end (window closed, SIGINT, SIGTERM, SIGHUP) or, on the
  // virtual platform, when the recording's end has come.
  virtual bool PumpEvents(KeyBuffer& keys) = 0;

  // --- Screen -----------------------------------------------------------

  // Shows the screen; only the pixels inside `changed` differ from the
  // frame presented before. Called only when something changed, just before
  // the program waits.
  virtual void Present(const Framebuffer& frame, Rect changed) = 0;

  // --- Speaker ----------------------------------------------------------

  // A tone to sound on the grid: from boundary tone.start for tone.length
  // thirty-seconds. Tones arrive in order of start and never overlap.
  virtual void QueueTone(const Tone& tone) = 0;
  // Silence from grid boundary `at` on: the tone sounding then stops there
  // and every later queued tone is dropped.
  virtual void SilenceFrom(std::int64_t at) = 0;

  // --- Desktop --------------------------------------------------------

  // The picture that taskbars and window switchers show for the program.
  // Called once, before the first present; a platform without a desktop
  // ignores it.
  virtual void SetIcon(const RgbaImage& icon) = 0;

  // A notice for the person, outside the program's own screen (on the
  // desktop, a notification from the program): a one-line `summary` and a
  // `body`, both UTF-8. Returns an empty text when it was shown or the
  // platform has nowhere to show it, else why it was not shown, in a few
  // words. Never holds the program up for long and never ends it.
  virtual std::string Notify(std::string_view summary, std::string_view body) = 0;
  // Asks for the person's attention (on the desktop, the window's urgency
  // hint); a platform without a desktop ignores it.
  virtual void RequestAttention() = 0;

  // --- End --------------------------------------------------------------

  // The program has ended through EndProgram: the speaker is already
  // silenced; release the display and the sound device. Called once.
  virtual void Shutdown() = 0;
};

}  // namespace velm
