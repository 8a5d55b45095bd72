#include "sys/dbus_secret_service.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "sys/dbus_marshalling.hpp"
#include "text.hpp"

namespace zorv::sys {
namespace {

constexpr char kBusName[] = "org.freedesktop.secrets";
constexpr char kServicePath[] = "/org/freedesktop/secrets";
constexpr char kServiceIface[] = "org.freedesktop.Secret.Service";
constexpr char kCollectionIface[] = "org.freedesktop.Secret.Collection";
constexpr char kItemIface[] = "org.freedesktop.Secret.Item";
constexpr char kPromptIface[] = "org.freedesktop.Secret.Prompt";
constexpr char kNoObject[] = "/";
Error failure(std::string detail) { return Error{SecretServiceCode::kFailed, std::move(detail)}; }

int to_ms(std::chrono::milliseconds d) {
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(d.count(), 0, 24 * 3600 * 1000));
}

std::optional<std::string> session_bus_address() {
  if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS"); env != nullptr && *env != '\0') return env;
  // No address in the environment: the per-user bus socket of systemd, never an autolaunch.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime != '/') return std::nullopt;
  std::string socket_path = std::string{runtime} + "/bus";
  struct stat info {};
  if (::stat(socket_path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  char* escaped = dbus_address_escape_value(socket_path.c_str());
  if (escaped == nullptr) return std::nullopt;
  std::string address = std::string{"unix:path="} + escaped;
  dbus_free(escaped);
  return address;
}

}  // namespace

DbusSecretService::DbusSecretService(DbusSecretServiceOptions options) : options_(std::move(options)) {}

Result<DbusMessagePtr> DbusSecretService::call(DBusMessage* message, int timeout_ms) {
  DbusError error;
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_.get(), message, timeout_ms, error.get());
  if (reply == nullptr) return failure(error.text());
  return DbusMessagePtr{reply};
}

Result<DbusMessagePtr> DbusSecretService::call(DBusMessage* message) {
  return call(message, to_ms(options_.call_timeout));
}

Status DbusSecretService::connect() {
  std::optional<std::string> address = options_.bus_address ? options_.bus_address : session_bus_address();
  if (!address) return failure("no session bus address");
  DbusError error;
  DBusConnection* connection = dbus_connection_open_private(address->c_str(), error.get());
  if (connection == nullptr) return failure(error.text());
  connection_.reset(connection);
  dbus_connection_set_exit_on_disconnect(connection, FALSE);

  // Registered by hand so that the bus's answer is bounded by our own time-out.
  auto hello = new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
  if (!hello) return hello.error();
  if (auto reply = call(hello->get()); !reply) return reply.error();
  return {};
}

Status DbusSecretService::open_session() {
  auto message = new_method_call(kBusName, kServicePath, kServiceIface, "OpenSession");
  if (!message) return message.error();
  DBusMessageIter args;
  DBusMessageIter variant;
  dbus_message_iter_init_append(message->get(), &args);
  if (!append_string(&args, "plain") ||
      !dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, DBUS_TYPE_STRING_AS_STRING, &variant) ||
      !append_string(&variant, "") || !dbus_message_iter_close_container(&args, &variant)) {
    return failure("cannot build OpenSession");
  }
  auto reply = call(message->get());
  if (!reply) return reply.error();
  DBusMessageIter it;
  if (!dbus_message_iter_init(reply->get(), &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_VARIANT ||
      !dbus_message_iter_next(&it)) {
    return failure("malformed OpenSession reply");
  }
  auto session = read_object_path(&it);
  if (!session) return failure("malformed OpenSession reply");
  session_path_ = *session;
  return {};
}

Status DbusSecretService::open_entry(const SecretEntryRef& entry) {
  entry_ = entry;
  connection_.reset();
  session_path_.clear();
  if (auto r = connect(); !r) {
    connection_.reset();
    return r;
  }
  if (auto r = open_session(); !r) {
    connection_.reset();
    return r;
  }
  return {};
}

Result<DbusSecretService::FoundItems> DbusSecretService::search_items() {
  auto message = new_method_call(kBusName, kServicePath, kServiceIface, "SearchItems");
  if (!message) return message.error();
  DBusMessageIter args;
  dbus_message_iter_init_append(message->get(), &args);
  if (!append_attributes(&args, entry_)) return failure("cannot build SearchItems");
  auto reply = call(message->get());
  if (!reply) return reply.error();
  DBusMessageIter it;
  if (!dbus_message_iter_init(reply->get(), &it)) return failure("malformed SearchItems reply");
  auto unlocked = read_object_paths(&it);
  if (!unlocked || !dbus_message_iter_next(&it)) return failure("malformed SearchItems reply");
  auto locked = read_object_paths(&it);
  if (!locked) return failure("malformed SearchItems reply");
  return FoundItems{std::move(*unlocked), std::move(*locked)};
}

Status DbusSecretService::unlock(const std::string& object_path) {
  auto message = new_method_call(kBusName, kServicePath, kServiceIface, "Unlock");
  if (!message) return message.error();
  DBusMessageIter args;
  DBusMessageIter array;
  dbus_message_iter_init_append(message->get(), &args);
  if (!dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, DBUS_TYPE_OBJECT_PATH_AS_STRING, &array) ||
      !append_object_path(&array, object_path.c_str()) || !dbus_message_iter_close_container(&args, &array)) {
    return failure("cannot build Unlock");
  }
  auto reply = call(message->get());
  if (!reply) return reply.error();
  DBusMessageIter it;
  if (!dbus_message_iter_init(reply->get(), &it)) return failure("malformed Unlock reply");
  auto unlocked = read_object_paths(&it);
  if (!unlocked || !dbus_message_iter_next(&it)) return failure("malformed Unlock reply");
  auto prompt = read_object_path(&it);
  if (!prompt) return failure("malformed Unlock reply");
  if (*prompt != kNoObject) return run_prompt(*prompt, nullptr);
  if (std::find(unlocked->begin(), unlocked->end(), object_path) == unlocked->end()) {
    return failure("not unlocked");
  }
  return {};
}

Status DbusSecretService::run_prompt(const std::string& prompt_path, std::string* created_item) {
  // Appended piece by piece: GCC 12 misreads a chain of + on a temporary string as an overflow.
  std::string rule = "type='signal',sender='";
  rule.append(kBusName).append("',interface='").append(kPromptIface);
  rule.append("',member='Completed',path='").append(prompt_path).append("'");
  auto add_match = new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "AddMatch");
  if (!add_match) return add_match.error();
  DBusMessageIter args;
  dbus_message_iter_init_append(add_match->get(), &args);
  if (!append_string(&args, rule.c_str())) return failure("cannot build AddMatch");
  if (auto r = call(add_match->get()); !r) return r.error();

  auto prompt = new_method_call(kBusName, prompt_path.c_str(), kPromptIface, "Prompt");
  if (!prompt) return prompt.error();
  dbus_message_iter_init_append(prompt->get(), &args);
  if (!append_string(&args, "")) return failure("cannot build Prompt");
  if (auto r = call(prompt->get()); !r) return r.error();

  // The user answers the prompt in the provider's own dialog; wait for its verdict, not forever.
  const auto deadline = std::chrono::steady_clock::now() + options_.prompt_timeout;
  while (true) {
    while (DBusMessage* raw = dbus_connection_pop_message(connection_.get())) {
      DbusMessagePtr message{raw};
      if (!dbus_message_is_signal(message.get(), kPromptIface, "Completed") ||
          !dbus_message_has_path(message.get(), prompt_path.c_str())) {
        continue;
      }
      DBusMessageIter it;
      dbus_bool_t dismissed = TRUE;
      if (!dbus_message_iter_init(message.get(), &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_BOOLEAN) {
        return failure("malformed Completed signal");
      }
      dbus_message_iter_get_basic(&it, &dismissed);
      if (dismissed) return failure("prompt dismissed");
      if (created_item != nullptr && dbus_message_iter_next(&it) &&
          dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
        DBusMessageIter variant;
        dbus_message_iter_recurse(&it, &variant);
        if (auto path = read_object_path(&variant)) *created_item = *path;
      }
      return {};
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (auto dismiss = new_method_call(kBusName, prompt_path.c_str(), kPromptIface, "Dismiss")) {
        dbus_connection_send(connection_.get(), dismiss->get(), nullptr);
        dbus_connection_flush(connection_.get());
      }
      return failure("prompt timed out");
    }
    if (!dbus_connection_read_write(connection_.get(), to_ms(left) + 1)) return failure("bus connection closed");
  }
}

Result<std::string> DbusSecretService::read_item_secret(const std::string& item_path) {
  auto message = new_method_call(kBusName, item_path.c_str(), kItemIface, "GetSecret");
  if (!message) return message.error();
  DBusMessageIter args;
  dbus_message_iter_init_append(message->get(), &args);
  if (!append_object_path(&args, session_path_.c_str())) return failure("cannot build GetSecret");
  auto reply = call(message->get());
  if (!reply) return reply.error();

  DBusMessageIter it;
  DBusMessageIter secret;
  if (!dbus_message_iter_init(reply->get(), &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRUCT) {
    return failure("malformed GetSecret reply");
  }
  dbus_message_iter_recurse(&it, &secret);
  if (!read_object_path(&secret) || !dbus_message_iter_next(&secret) || !read_byte_array(&secret) ||
      !dbus_message_iter_next(&secret)) {
    return failure("malformed GetSecret reply");
  }
  std::optional<std::string> value = read_byte_array(&secret);
  if (!value || !dbus_message_iter_next(&secret) || dbus_message_iter_get_arg_type(&secret) != DBUS_TYPE_STRING) {
    return failure("malformed GetSecret reply");
  }
  const char* content_type = nullptr;
  dbus_message_iter_get_basic(&secret, &content_type);
  if (!is_text_content_type(content_type) || !text::is_valid_utf8(*value)) return failure("secret is not text");
  return std::move(*value);
}

SecretRead DbusSecretService::read_secret() {
  if (!connection_) return {SecretReadStatus::kFailed, {}, "entry not opened"};
  auto found = search_items();
  if (!found) return {SecretReadStatus::kFailed, {}, found.error().detail};
  const std::size_t count = found->unlocked.size() + found->locked.size();
  if (count == 0) return {SecretReadStatus::kNoEntry, {}, {}};
  if (count > 1) return {SecretReadStatus::kFailed, {}, "several matching items"};
  std::string item;
  if (!found->locked.empty()) {
    item = found->locked.front();
    if (auto r = unlock(item); !r) return {SecretReadStatus::kFailed, {}, r.error().detail};
  } else {
    item = found->unlocked.front();
  }
  auto secret = read_item_secret(item);
  if (!secret) return {SecretReadStatus::kFailed, {}, secret.error().detail};
  return {SecretReadStatus::kFound, std::move(*secret), {}};
}

Status DbusSecretService::store_secret(std::string_view text) {
  if (!connection_) return failure("entry not opened");
  auto alias = new_method_call(kBusName, kServicePath, kServiceIface, "ReadAlias");
  if (!alias) return alias.error();
  DBusMessageIter args;
  dbus_message_iter_init_append(alias->get(), &args);
  if (!append_string(&args, "default")) return failure("cannot build ReadAlias");
  auto alias_reply = call(alias->get());
  if (!alias_reply) return alias_reply.error();
  DBusMessageIter it;
  std::optional<std::string> collection;
  if (dbus_message_iter_init(alias_reply->get(), &it)) collection = read_object_path(&it);
  if (!collection) return failure("malformed ReadAlias reply");
  if (*collection == kNoObject) return failure("no default collection");
  if (auto r = unlock(*collection); !r) return r;

  auto create = new_method_call(kBusName, collection->c_str(), kCollectionIface, "CreateItem");
  if (!create) return create.error();
  dbus_message_iter_init_append(create->get(), &args);
  const dbus_bool_t replace = TRUE;
  if (!append_item_properties(&args, entry_) || !append_secret(&args, session_path_, text) ||
      !dbus_message_iter_append_basic(&args, DBUS_TYPE_BOOLEAN, &replace)) {
    return failure("cannot build CreateItem");
  }
  auto reply = call(create->get());
  if (!reply) return reply.error();
  if (!dbus_message_iter_init(reply->get(), &it)) return failure("malformed CreateItem reply");
  std::optional<std::string> item = read_object_path(&it);
  if (!item || !dbus_message_iter_next(&it)) return failure("malformed CreateItem reply");
  std::optional<std::string> prompt = read_object_path(&it);
  if (!prompt) return failure("malformed CreateItem reply");
  if (*prompt != kNoObject) {
    if (auto r = run_prompt(*prompt, &*item); !r) return r;
  }
  if (*item == kNoObject) return failure("no item created");
  return {};
}

}  // namespace zorv::sys
