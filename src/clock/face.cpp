// PLACEHOLDER
#include "clock/face.h"
namespace velm { void ClockFace::DrawFace() {} }
