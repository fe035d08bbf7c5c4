// PLACEHOLDER
#include "console/sdl/sdl_platform.h"
namespace velm {
std::unique_ptr<Platform> CreateSdlPlatform() { throw PlatformError("not yet"); }
}
