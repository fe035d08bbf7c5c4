// The ScreenSaver service's Inhibit and UnInhibit, with libdbus's blocking
// calls under a short timeout.
#include "platform/desktop/dbus/screensaver_inhibitor.h"

#include <dbus/dbus.h>

#include <utility>

namespace velm {

namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kAppName = "velm";
constexpr const char* kReason = "a clock shown fullscreen";

// Sends `call` (whose reference it takes) and returns the answer, or null.
DBusMessage* Send(DBusConnection* connection, DBusMessage* call) {
  if (call == nullptr) return nullptr;
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(
      connection, call, ScreenSaverInhibitor::kAnswerTimeoutMs, nullptr);
  dbus_message_unref(call);
  while (DBusMessage* other = dbus_connection_pop_message(connection)) dbus_message_unref(other);
  return reply;
}

}  // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(std::string bus_address, std::string runtime_dir)
    : bus_address_(std::move(bus_address)), runtime_dir_(std::move(runtime_dir)) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() { UnInhibit(); }

void ScreenSaverInhibitor::KeepScreenOn(bool on) {
  if (on == asked_on_) return;
  asked_on_ = on;
  if (on) {
    Inhibit();
  } else {
    UnInhibit();
  }
}

void ScreenSaverInhibitor::Inhibit() {
  if (holding_) return;
  if (connection_ && !dbus_connection_get_is_connected(connection_.get())) connection_.reset();
  if (!connection_) {
    const std::string address = SessionBusAddress(bus_address_, runtime_dir_);
    if (address.empty()) return;
    std::string problem;
    connection_ = OpenSessionBus(address, kAnswerTimeoutMs, problem);
    if (!connection_) return;
  }
  DBusMessage* call = dbus_message_new_method_call(kService, kPath, kService, "Inhibit");
  if (call != nullptr && !dbus_message_append_args(call, DBUS_TYPE_STRING, &kAppName,
                                                   DBUS_TYPE_STRING, &kReason, DBUS_TYPE_INVALID)) {
    dbus_message_unref(call);
    return;
  }
  DBusMessage* reply = Send(connection_.get(), call);
  if (reply == nullptr) return;
  dbus_uint32_t cookie = 0;
  if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID)) {
    cookie_ = cookie;
    holding_ = true;
  }
  dbus_message_unref(reply);
}

void ScreenSaverInhibitor::UnInhibit() {
  if (!holding_ || !connection_) return;
  holding_ = false;
  DBusMessage* call = dbus_message_new_method_call(kService, kPath, kService, "UnInhibit");
  const dbus_uint32_t cookie = cookie_;
  if (call != nullptr &&
      !dbus_message_append_args(call, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID)) {
    dbus_message_unref(call);
    return;
  }
  if (DBusMessage* reply = Send(connection_.get(), call)) dbus_message_unref(reply);
}

}  // namespace velm
