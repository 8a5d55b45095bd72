// Owners of libdbus handles, so every early return releases what it holds.
#pragma once

#include <dbus/dbus.h>

#include <memory>
#include <string>

namespace zorv::sys {

struct DbusMessageUnref {
  void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using DbusMessagePtr = std::unique_ptr<DBusMessage, DbusMessageUnref>;

// A private connection is closed before its last reference goes.
struct DbusConnectionClose {
  void operator()(DBusConnection* c) const {
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
};
using DbusConnectionPtr = std::unique_ptr<DBusConnection, DbusConnectionClose>;

class DbusError {
 public:
  DbusError() { dbus_error_init(&error_); }
  ~DbusError() { dbus_error_free(&error_); }
  DbusError(const DbusError&) = delete;
  DbusError& operator=(const DbusError&) = delete;

  DBusError* get() { return &error_; }
  bool is_set() const { return dbus_error_is_set(&error_); }
  bool has_name(const char* name) const { return dbus_error_has_name(&error_, name); }
  std::string text() const {
    if (!is_set()) return "unknown D-Bus error";
    return std::string{error_.name ? error_.name : ""} + ": " + (error_.message ? error_.message : "");
  }

 private:
  DBusError error_;
};

}  // namespace zorv::sys
