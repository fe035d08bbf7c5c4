// Desktop notifications: the freedesktop Notifications service on the
// user's session bus, reached with libdbus on the program's own thread.
//
// Each call waits for its answer at most kAnswerTimeoutMs (twice for the
// first, which also says hello to the bus), so a bus or a notification
// server that hangs holds the program up by half a second at worst and
// never longer. A notification still goes out when its answer is late: the
// bus has it, and the server shows it when it gets to it. The connection is
// opened at the first notification and kept for the next.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/desktop/dbus/session_bus.h"

namespace velm {

class DesktopNotifier {
 public:
  static constexpr int kAnswerTimeoutMs = 250;

  // The session bus is the one `bus_address` names (the session's
  // DBUS_SESSION_BUS_ADDRESS), or else the bus socket of a systemd user
  // session in `runtime_dir` (XDG_RUNTIME_DIR); never an autolaunched bus.
  DesktopNotifier(std::string bus_address, std::string runtime_dir);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Shows `summary` and `body` (UTF-8) as an urgent notification from the
  // program, in place of the one it showed before, if the server still
  // shows that (its replaces_id): a clock that runs for days has one
  // notification up, not one for each alarm. Returns an empty text when the
  // server took it, else why it was not shown, in a few words.
  std::string Notify(std::string_view summary, std::string_view body);

 private:
  // Opens the connection and says hello; returns why not on failure.
  std::string Connect();

  std::string bus_address_;
  std::string runtime_dir_;
  BusConnection connection_;
  std::uint32_t shown_id_ = 0;  // the server's id of the last one shown; 0: none
};

}  // namespace velm
