// PLACEHOLDER
#include "console/square_wave.h"
#include <algorithm>
namespace velm {
int VolumeFromEnvironment() { return kDefaultVolumePercent; }
SquareWave::SquareWave(int r, int v) : rate_(r), amplitude_(v / 100.0f) {}
void SquareWave::Queue(const Tone& t) { tones_.push_back(t); }
void SquareWave::SilenceFrom(std::int64_t) {}
void SquareWave::Render(std::int64_t, std::span<std::int16_t> out) { std::fill(out.begin(), out.end(), 0); }
std::int64_t SquareWave::EndSample() const { return 0; }
}
