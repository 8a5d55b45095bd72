#include "commands/command_args.hpp"

#include <functional>
#include <limits>
#include <set>

#include "json/json_guard.hpp"
#include "json/strict_json.hpp"

namespace zorv::commands {
namespace {

// The page's arguments are small flat objects; this only bounds the parser's recursion.
constexpr std::size_t kMaxArgsDepth = 64;

std::string_view type_name(const nlohmann::json& value) {
  if (value.is_number_unsigned() || value.is_number_integer()) return "integer";
  if (value.is_number_float()) return "floating point";
  if (value.is_string()) return "string";
  if (value.is_boolean()) return "boolean";
  if (value.is_array()) return "sequence";
  if (value.is_object()) return "map";
  return "null";
}

std::string wrong_type(const nlohmann::json& value, std::string_view expected) {
  std::string reason = "invalid type: ";
  reason += type_name(value);
  if (value.is_primitive() && !value.is_null()) {
    reason += " `";
    reason += value.is_string() ? value.get_ref<const std::string&>()
                                : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    reason += "`";
  }
  reason += ", expected ";
  reason += expected;
  return reason;
}

// For each top-level key, the first key repeated within its value (or the key itself, repeated at
// the top): the DOM keeps only the last of them, so this is seen while parsing. The text has
// passed the guard already.
std::map<std::string, std::string, std::less<>> find_repeated_keys(std::string_view text) {
  using Event = nlohmann::json::parse_event_t;
  std::map<std::string, std::string, std::less<>> repeated;
  std::vector<std::set<std::string>> open_objects;
  std::string top_key;
  auto note = [&](int depth, Event event, nlohmann::json& parsed) {
    if (event == Event::object_start) open_objects.emplace_back();
    if (event == Event::object_end) open_objects.pop_back();
    if (event == Event::key) {
      const auto& key = parsed.get_ref<const std::string&>();
      if (depth == 1) top_key = key;
      if (!open_objects.back().insert(key).second) repeated.try_emplace(top_key, key);
    }
    return true;
  };
  try {
    // Only the callback's record is wanted; GCC warns on a discarded parse even when cast to void.
    [[maybe_unused]] const nlohmann::json whole = nlohmann::json::parse(text, note);
  } catch (const nlohmann::json::exception&) {
    return {};
  }
  return repeated;
}

}  // namespace

CommandArgs::CommandArgs(std::string_view command, std::string_view args_json) : command_(command) {
  // Well-formed arguments parse once; the second reading runs only for a repeated key.
  args_ = json::parse_strict_json(args_json, kMaxArgsDepth);
  if (args_) return;
  args_ = json::parse_json_text(args_json, kMaxArgsDepth);
  if (args_) repeated_keys_ = find_repeated_keys(args_json);
}

const nlohmann::json* CommandArgs::find(std::string_view key) const {
  if (!args_ || !args_->is_object()) return nullptr;
  const auto it = args_->find(key);
  return it == args_->end() ? nullptr : &*it;
}

Answer CommandArgs::invalid(std::string_view key, std::string_view reason) const {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command_;
  text += "`: ";
  text += reason;
  return reject_text(text);
}

Answer CommandArgs::missing(std::string_view key) const {
  std::string reason;
  if (args_) {
    reason = "command " + command_ + " missing required key " + std::string(key);
  } else {
    reason = "command " + command_ + " expected a value for key " + std::string(key) +
             " but the IPC call used a bytes payload";
  }
  return invalid(key, reason);
}

ArgResult<std::string> CommandArgs::text(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr) return missing(key);
  if (!value->is_string()) return invalid(key, wrong_type(*value, "a string"));
  return value->get<std::string>();
}

ArgResult<std::optional<std::string>> CommandArgs::optional_text(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr || value->is_null()) return std::optional<std::string>{};
  if (!value->is_string()) return invalid(key, wrong_type(*value, "a string"));
  return std::optional<std::string>{value->get<std::string>()};
}

ArgResult<bool> CommandArgs::flag(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr) return missing(key);
  if (!value->is_boolean()) return invalid(key, wrong_type(*value, "a boolean"));
  return value->get<bool>();
}

ArgResult<std::vector<std::string>> CommandArgs::text_list(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr) return missing(key);
  if (!value->is_array()) return invalid(key, wrong_type(*value, "a sequence"));
  std::vector<std::string> texts;
  texts.reserve(value->size());
  for (const nlohmann::json& item : *value) {
    if (!item.is_string()) return invalid(key, wrong_type(item, "a string"));
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

ArgResult<std::uint16_t> CommandArgs::port(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr) return missing(key);
  if (!value->is_number_integer()) return invalid(key, wrong_type(*value, "u16"));
  constexpr auto kMax = std::numeric_limits<std::uint16_t>::max();
  if (value->is_number_unsigned() ? value->get<std::uint64_t>() > kMax
                                  : value->get<std::int64_t>() < 0 || value->get<std::int64_t>() > kMax) {
    const std::string shown = value->dump();
    return invalid(key, "invalid value: integer `" + shown + "`, expected u16");
  }
  return static_cast<std::uint16_t>(value->get<std::int64_t>());
}

ArgResult<nlohmann::json> CommandArgs::raw(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr) return missing(key);
  // A record read from a raw value refuses a repeated field, which the parsed value no longer shows.
  if (const auto it = repeated_keys_.find(key); it != repeated_keys_.end()) {
    return invalid(key, "duplicate field `" + it->second + "`");
  }
  return *value;
}

Answer state_not_managed(std::string_view key, std::string_view command) {
  std::string text = "state not managed for field `";
  text += key;
  text += "` on command `";
  text += command;
  text += "`. You must call `.manage()` before using this command";
  return reject_text(text);
}

}  // namespace zorv::commands
