// Finding the session bus and saying hello to it, with libdbus.
#include "platform/desktop/dbus/session_bus.h"

#include <dbus/dbus.h>
#include <sys/stat.h>

namespace velm {

std::string SessionBusAddress(const std::string& exported, const std::string& runtime_dir) {
  if (!exported.empty()) return exported;
  if (!runtime_dir.empty()) {
    const std::string path = runtime_dir + "/bus";
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + path;
  }
  return "";
}

void BusCloser::operator()(DBusConnection* connection) const {
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
}

BusConnection OpenSessionBus(const std::string& address, int timeout_ms, std::string& problem) {
  DBusError error;
  dbus_error_init(&error);
  BusConnection connection(dbus_connection_open_private(address.c_str(), &error));
  if (!connection) {
    problem = std::string("cannot reach the session bus: ") +
              (error.message != nullptr ? error.message : "D-Bus error");
    dbus_error_free(&error);
    return nullptr;
  }
  dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
  // The bus takes messages from a connection only once it has said hello.
  DBusMessage* hello =
      dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
  if (hello == nullptr) {
    problem = "out of memory";
    return nullptr;
  }
  DBusMessage* reply =
      dbus_connection_send_with_reply_and_block(connection.get(), hello, timeout_ms, &error);
  dbus_message_unref(hello);
  while (DBusMessage* other = dbus_connection_pop_message(connection.get()))
    dbus_message_unref(other);
  if (reply == nullptr) {
    const bool late = dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) ||
                      dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT);
    problem = "the session bus did not answer: " +
              (late ? "no answer within " + std::to_string(timeout_ms) + " ms"
                    : std::string(error.message != nullptr ? error.message : "D-Bus error"));
    dbus_error_free(&error);
    return nullptr;
  }
  dbus_message_unref(reply);
  problem.clear();
  return connection;
}

}  // namespace velm
