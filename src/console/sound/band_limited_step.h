// The band-limited unit step with which the square wave draws its edges.
//
// A square wave's jumps carry harmonics far above the Nyquist frequency;
// sampled as they are, those fold back into the audible band as hiss and
// whistles (strongly so at a few kilohertz). Each jump is drawn instead as
// this step: the running integral of a Kaiser-windowed sinc low-pass, so the
// wave keeps its harmonics up to about 0.45 x the sample rate and loses the
// rest. The step rises over kHalfWidth samples on each side of the jump.
#pragma once

#include <array>

namespace velm {

class BandLimitedStep {
 public:
  static constexpr int kHalfWidth = 8;  // samples on each side of the jump

  BandLimitedStep();

  // The step x samples after the jump: 0 up to -kHalfWidth, 1/2 at 0, 1 from
  // kHalfWidth on.
  [[nodiscard]] float operator()(float x) const {
    if (x <= -kHalfWidth) return 0.0f;
    if (x >= kHalfWidth) return 1.0f;
    const float position = (x + kHalfWidth) * kStepsPerSample;
    const int i = static_cast<int>(position);
    const float fraction = position - static_cast<float>(i);
    return table_[i] + (table_[i + 1] - table_[i]) * fraction;
  }

 private:
  static constexpr int kStepsPerSample = 256;
  static constexpr int kPoints = 2 * kHalfWidth * kStepsPerSample + 1;
  // table_[i] is the step at x = i / kStepsPerSample - kHalfWidth; one spare
  // entry keeps the interpolation inside the table at its top end.
  std::array<float, kPoints + 1> table_{};
};

}  // namespace velm
