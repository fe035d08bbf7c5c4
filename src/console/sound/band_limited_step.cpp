// Builds the band-limited step's table by integrating its low-pass kernel.
#include "console/sound/band_limited_step.h"

#include <cmath>
#include <numbers>

namespace velm {

namespace {

constexpr double kCutoff = 0.45;     // cycles per sample: 21.6 kHz at 48 kHz
constexpr double kKaiserBeta = 7.0;  // stop-band about 70 dB down
constexpr int kSubSteps = 8;         // integration points per table step

// The modified Bessel function I0, by its power series.
double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 40; ++k) {
    const double half = x / (2.0 * k);
    term *= half * half;
    sum += term;
  }
  return sum;
}

// The windowed-sinc low-pass kernel at u samples from its centre.
double Kernel(double u, double half_width) {
  const double ratio = u / half_width;
  const double window = BesselI0(kKaiserBeta * std::sqrt(std::fmax(0.0, 1.0 - ratio * ratio))) /
                        BesselI0(kKaiserBeta);
  const double arg = std::numbers::pi * 2.0 * kCutoff * u;
  const double sinc = u == 0.0 ? 1.0 : std::sin(arg) / arg;
  return 2.0 * kCutoff * sinc * window;
}

}  // namespace

BandLimitedStep::BandLimitedStep() {
  // Midpoint-rule integral from -kHalfWidth, then scaled so the step ends at
  // exactly 1.
  const double step = 1.0 / (kStepsPerSample * kSubSteps);
  std::array<double, kPoints> integral{};
  double sum = 0.0;
  for (int i = 1; i < kPoints; ++i) {
    const double from = static_cast<double>(i - 1) / kStepsPerSample - kHalfWidth;
    for (int j = 0; j < kSubSteps; ++j) sum += Kernel(from + (j + 0.5) * step, kHalfWidth) * step;
    integral[i] = sum;
  }
  for (int i = 0; i < kPoints; ++i) table_[i] = static_cast<float>(integral[i] / sum);
  table_[kPoints] = 1.0f;
}

}  // namespace velm
