// Telling the person that the alarm sounds, beyond the screen and the
// speaker: once for each alarm (see alarm_episode.h), not for each pass, a
// request for their attention and a notice "VELM Clock & Alarm" with the
// alarm text. A notice that could not be shown is said once in the run.
#pragma once

#include <string>
#include <string_view>

#include "base/say.h"
#include "console/console.h"
#include "driver/alarm_episode.h"

namespace velm {

class AlarmNotice {
 public:
  static constexpr std::string_view kSummary = "VELM Clock & Alarm";

  // `say` takes the one-line complaint (stderr in velm); it may be empty.
  AlarmNotice(Console& console, Say say) : console_(console), say_(std::move(say)) {}

  // Called in every pass that sounds the alarm, just before its tones, with
  // the alarm text (code page 437).
  void AlarmSounds(std::string_view alarm_text);

  // The notice's body for `alarm_text` (code page 437), in UTF-8.
  [[nodiscard]] static std::string BodyFor(std::string_view alarm_text);

 private:
  Console& console_;
  Say say_;
  AlarmEpisode episode_;
  bool failure_said_ = false;
};

}  // namespace velm
