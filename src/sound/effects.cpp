// PLACEHOLDER
#include "sound/effects.h"
namespace velm {
void SoundEffects::PlayChime() {}
void SoundEffects::PlayAlarm() {}
}
