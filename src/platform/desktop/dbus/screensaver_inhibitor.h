// Keeping the screen on through the session bus, for a window on a
// compositor that has no protocol for it (mutter, and so GNOME, has no
// idle-inhibit): the freedesktop ScreenSaver service's Inhibit, held while
// the window is fullscreen and let go (UnInhibit) when it is not, or when
// the program ends (the service also lets go of an inhibit whose
// connection closes). GNOME and KDE both serve it.
//
// Each call waits for its answer at most kAnswerTimeoutMs, as the
// notifications do; a bus or a service that is missing leaves the screen
// to the desktop, without a word (the screensaver is no fault of the
// clock's), and is asked again only at the next change.
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop/dbus/session_bus.h"

namespace velm {

class ScreenSaverInhibitor {
 public:
  static constexpr int kAnswerTimeoutMs = 250;

  // The bus as DesktopNotifier finds it (session_bus.h).
  ScreenSaverInhibitor(std::string bus_address, std::string runtime_dir);
  ~ScreenSaverInhibitor();
  ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
  ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;

  // Holds the screen on when `on`, lets it go when not; nothing when that
  // is what was asked last.
  void KeepScreenOn(bool on);

 private:
  void Inhibit();
  void UnInhibit();

  std::string bus_address_;
  std::string runtime_dir_;
  BusConnection connection_;
  bool asked_on_ = false;
  std::uint32_t cookie_ = 0;  // the service's, while it holds the screen on
  bool holding_ = false;
};

}  // namespace velm
