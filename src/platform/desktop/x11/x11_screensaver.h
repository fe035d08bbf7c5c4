// Letting the X server's screensaver run again after SDL held it off.
//
// SDL 2.26's X11 driver holds the screensaver off through the desktop's
// D-Bus screensaver service when there is one, else with the X server's
// MIT-SCREEN-SAVER suspension; but when it lets the screensaver run again
// without that service, it returns before lifting the suspension, so the
// screen would never blank again. This lifts it, as SDL meant to.
#pragma once

struct SDL_Window;

namespace velm {

// After SDL_EnableScreenSaver: lifts this client's suspension of the X
// screensaver behind `window`. Does nothing under any other display.
void LiftX11ScreenSaverSuspension(SDL_Window* window);

}  // namespace velm
