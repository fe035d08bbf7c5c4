// The user's session bus as the desktop's D-Bus parts reach it: its
// address, and a private connection to it that has said hello.
#pragma once

#include <memory>
#include <string>

struct DBusConnection;

namespace velm {

// The session bus's address: the one the session exports
// (DBUS_SESSION_BUS_ADDRESS, `exported`), or else the bus socket of a
// systemd user session in `runtime_dir` (XDG_RUNTIME_DIR); empty when
// there is neither. Never an autolaunched bus.
[[nodiscard]] std::string SessionBusAddress(const std::string& exported,
                                            const std::string& runtime_dir);

struct BusCloser {
  void operator()(DBusConnection* connection) const;
};
using BusConnection = std::unique_ptr<DBusConnection, BusCloser>;

// Opens a private connection to `address` and says hello, waiting at most
// `timeout_ms` for the answer; on failure nothing, with why in `problem`.
[[nodiscard]] BusConnection OpenSessionBus(const std::string& address, int timeout_ms,
                                           std::string& problem);

}  // namespace velm
