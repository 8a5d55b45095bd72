#include "sys/dbus_marshalling.hpp"

#include <utility>

namespace zorv::sys {

Result<DbusMessagePtr> new_method_call(const char* destination, const char* path, const char* interface,
                                       const char* method) {
  DBusMessage* message = dbus_message_new_method_call(destination, path, interface, method);
  if (message == nullptr) return Error{SecretServiceCode::kFailed, "out of memory for a D-Bus message"};
  return DbusMessagePtr{message};
}

bool append_string(DBusMessageIter* it, const char* value) {
  return dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &value);
}

bool append_object_path(DBusMessageIter* it, const char* value) {
  return dbus_message_iter_append_basic(it, DBUS_TYPE_OBJECT_PATH, &value);
}

bool append_byte_array(DBusMessageIter* it, std::string_view bytes) {
  DBusMessageIter array;
  if (!dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE_AS_STRING, &array)) return false;
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (!dbus_message_iter_append_fixed_array(&array, DBUS_TYPE_BYTE, &data, static_cast<int>(bytes.size()))) {
    return false;
  }
  return dbus_message_iter_close_container(it, &array);
}

bool append_attributes(DBusMessageIter* it, const SecretEntryRef& entry) {
  DBusMessageIter dict;
  if (!dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "{ss}", &dict)) return false;
  const std::pair<const char*, const std::string*> pairs[] = {
      {"service", &entry.service}, {"username", &entry.username}, {"target", &entry.target}};
  for (const auto& [key, value] : pairs) {
    DBusMessageIter item;
    if (!dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &item) || !append_string(&item, key) ||
        !append_string(&item, value->c_str()) || !dbus_message_iter_close_container(&dict, &item)) {
      return false;
    }
  }
  return dbus_message_iter_close_container(it, &dict);
}

bool append_secret(DBusMessageIter* it, const std::string& session, std::string_view value) {
  DBusMessageIter secret;
  return dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &secret) &&
         append_object_path(&secret, session.c_str()) && append_byte_array(&secret, {}) &&
         append_byte_array(&secret, value) && append_string(&secret, kTextContentType) &&
         dbus_message_iter_close_container(it, &secret);
}

bool append_item_properties(DBusMessageIter* it, const SecretEntryRef& entry) {
  DBusMessageIter dict;
  DBusMessageIter item;
  DBusMessageIter variant;
  if (!dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "{sv}", &dict)) return false;
  if (!dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &item) ||
      !append_string(&item, "org.freedesktop.Secret.Item.Label") ||
      !dbus_message_iter_open_container(&item, DBUS_TYPE_VARIANT, DBUS_TYPE_STRING_AS_STRING, &variant) ||
      !append_string(&variant, entry.label.c_str()) || !dbus_message_iter_close_container(&item, &variant) ||
      !dbus_message_iter_close_container(&dict, &item)) {
    return false;
  }
  if (!dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &item) ||
      !append_string(&item, "org.freedesktop.Secret.Item.Attributes") ||
      !dbus_message_iter_open_container(&item, DBUS_TYPE_VARIANT, "a{ss}", &variant) ||
      !append_attributes(&variant, entry) || !dbus_message_iter_close_container(&item, &variant) ||
      !dbus_message_iter_close_container(&dict, &item)) {
    return false;
  }
  return dbus_message_iter_close_container(it, &dict);
}

std::optional<std::string> read_object_path(DBusMessageIter* it) {
  if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_OBJECT_PATH) return std::nullopt;
  const char* value = nullptr;
  dbus_message_iter_get_basic(it, &value);
  return std::string{value};
}

std::optional<std::vector<std::string>> read_object_paths(DBusMessageIter* it) {
  if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_ARRAY ||
      dbus_message_iter_get_element_type(it) != DBUS_TYPE_OBJECT_PATH) {
    return std::nullopt;
  }
  std::vector<std::string> paths;
  DBusMessageIter array;
  dbus_message_iter_recurse(it, &array);
  while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_OBJECT_PATH) {
    paths.push_back(*read_object_path(&array));
    dbus_message_iter_next(&array);
  }
  return paths;
}

std::optional<std::string> read_byte_array(DBusMessageIter* it) {
  if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_ARRAY ||
      dbus_message_iter_get_element_type(it) != DBUS_TYPE_BYTE) {
    return std::nullopt;
  }
  DBusMessageIter array;
  dbus_message_iter_recurse(it, &array);
  const unsigned char* data = nullptr;
  int length = 0;
  dbus_message_iter_get_fixed_array(&array, &data, &length);
  return std::string{reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)};
}

bool is_text_content_type(std::string_view type) {
  return type == kTextContentType || type.starts_with(std::string{kTextContentType} + ";");
}

}  // namespace zorv::sys
