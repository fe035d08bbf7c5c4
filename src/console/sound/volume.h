// The speaker's level: a whole percentage of the square wave's flat level at
// full volume (kFullLevel, square_wave.h), 0-100, and the level it has when
// nothing sets another.
#pragma once

namespace velm {

// The default volume (VELM_VOLUME sets another, see driver/settings.h). A
// square wave is loud for its peak (all its power is at full level): 20 % is
// about 16 dB below a full-scale square.
inline constexpr int kDefaultVolumePercent = 20;

}  // namespace velm
