/*
 * Builds the bus's JSON replies as text. Refusals become JSON strings inside a CommandAnswer, and
 * reply_envelope wraps an answer of either kind.
 */
#include "startup/bus_replies.hpp"

#include "json/json_string.hpp"

namespace zorv::startup {

std::string reply_envelope(const CommandAnswer& answer) {
  std::string envelope = answer.ok ? "{\"ok\":" : "{\"err\":";
  // The JSON is spliced in unparsed and must already be valid; an empty text becomes null, as
  // {"ok":} would not parse.
  envelope += answer.json.empty() ? "null" : answer.json;
  envelope += '}';
  return envelope;
}

CommandAnswer shell_text_rejection(std::string_view text) {
  CommandAnswer answer{false, {}};
  json::append_json_string(answer.json, text);
  return answer;
}

CommandAnswer command_not_found(std::string_view name) {
  return shell_text_rejection("Command " + std::string{name} + " not found");
}

std::optional<CommandAnswer> shell_command_answer(std::string_view name) {
  // The prefix is case-sensitive and enough by itself: a bare "plugin:" is refused below, not
  // passed on.
  if (!name.starts_with("plugin:")) return std::nullopt;
  // The bridge keeps the callbacks itself; the shell only admits the calls.
  if (name == "plugin:event|listen" || name == "plugin:event|unlisten") return CommandAnswer{true, "null"};
  return shell_text_rejection("Command " + std::string{name} + " not allowed by ACL");
}

}  // namespace zorv::startup
