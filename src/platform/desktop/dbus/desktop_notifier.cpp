// The Notify call of the freedesktop Notifications interface, made with
// libdbus's blocking calls under a short timeout.
#include "platform/desktop/dbus/desktop_notifier.h"

#include <dbus/dbus.h>

#include <cstdint>
#include <string>
#include <utility>

#include "platform/desktop/dbus/session_bus.h"

namespace velm {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kAppName = "velm";  // also the installed icon's and desktop entry's name
constexpr std::uint8_t kCriticalUrgency = 2;
constexpr std::int32_t kServerDefaultExpiry = -1;

// A DBusError that frees itself.
struct Error {
  DBusError e;
  Error() { dbus_error_init(&e); }
  ~Error() { dbus_error_free(&e); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  [[nodiscard]] std::string Text() const {
    if (dbus_error_has_name(&e, DBUS_ERROR_SERVICE_UNKNOWN)) {
      return "no notification server on the session bus";
    }
    if (dbus_error_has_name(&e, DBUS_ERROR_NO_REPLY) ||
        dbus_error_has_name(&e, DBUS_ERROR_TIMEOUT)) {
      return "no answer within " + std::to_string(DesktopNotifier::kAnswerTimeoutMs) + " ms";
    }
    return e.message != nullptr ? e.message : "D-Bus error";
  }
};

struct MessageUnref {
  void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// Sends `call` and waits for its answer; returns the error's text, or "".
// The answer, when one came, is left in `answer`.
std::string Call(DBusConnection* connection, DBusMessage* call, Message* answer = nullptr) {
  Error error;
  Message reply(dbus_connection_send_with_reply_and_block(
      connection, call, DesktopNotifier::kAnswerTimeoutMs, &error.e));
  // Whatever else came in meanwhile (the bus's greeting signals) is dropped.
  while (DBusMessage* other = dbus_connection_pop_message(connection)) dbus_message_unref(other);
  if (!reply) return error.Text();
  if (answer != nullptr) *answer = std::move(reply);
  return "";
}

bool AppendNotifyArguments(DBusMessage* message, std::string_view summary, std::string_view body,
                           dbus_uint32_t replaces) {
  const std::string summary_text(summary);
  const std::string body_text(body);
  const char* app = kAppName;
  const char* icon = kAppName;
  const char* summary_c = summary_text.c_str();
  const char* body_c = body_text.c_str();
  const dbus_int32_t expiry = kServerDefaultExpiry;
  DBusMessageIter args;
  dbus_message_iter_init_append(message, &args);
  bool ok = dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &app) &&
            dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces) &&
            dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon) &&
            dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summary_c) &&
            dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &body_c);
  DBusMessageIter actions;
  ok = ok && dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions) &&
       dbus_message_iter_close_container(&args, &actions);
  // hints: {"urgency": byte 2, "desktop-entry": "velm"}
  DBusMessageIter hints;
  ok = ok && dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints);
  auto hint = [&hints](const char* key, int type, const char* signature, const void* value) {
    DBusMessageIter entry;
    DBusMessageIter variant;
    return dbus_message_iter_open_container(&hints, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
           dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) &&
           dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant) &&
           dbus_message_iter_append_basic(&variant, type, value) &&
           dbus_message_iter_close_container(&entry, &variant) &&
           dbus_message_iter_close_container(&hints, &entry);
  };
  const unsigned char urgency = kCriticalUrgency;
  ok = ok && hint("urgency", DBUS_TYPE_BYTE, "y", &urgency) &&
       hint("desktop-entry", DBUS_TYPE_STRING, "s", &app) &&
       dbus_message_iter_close_container(&args, &hints);
  return ok && dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &expiry);
}

}  // namespace

DesktopNotifier::DesktopNotifier(std::string bus_address, std::string runtime_dir)
    : bus_address_(std::move(bus_address)), runtime_dir_(std::move(runtime_dir)) {}
DesktopNotifier::~DesktopNotifier() = default;

std::string DesktopNotifier::Connect() {
  const std::string address = SessionBusAddress(bus_address_, runtime_dir_);
  if (address.empty()) return "no session bus: DBUS_SESSION_BUS_ADDRESS is not set";
  std::string problem;
  connection_ = OpenSessionBus(address, kAnswerTimeoutMs, problem);
  return problem;
}

std::string DesktopNotifier::Notify(std::string_view summary, std::string_view body) {
  if (connection_ && !dbus_connection_get_is_connected(connection_.get())) connection_.reset();
  if (!connection_) {
    if (std::string problem = Connect(); !problem.empty()) return problem;
  }
  Message call(dbus_message_new_method_call(kService, kPath, kService, "Notify"));
  if (!call || !AppendNotifyArguments(call.get(), summary, body, shown_id_)) return "out of memory";
  Message answer;
  std::string problem = Call(connection_.get(), call.get(), &answer);
  // The server's id for the notification, which the next one replaces
  // (a late answer leaves the one before's: the next may then show beside it).
  dbus_uint32_t id = 0;
  if (answer &&
      dbus_message_get_args(answer.get(), nullptr, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID)) {
    shown_id_ = id;
  }
  return problem;
}

}  // namespace velm
