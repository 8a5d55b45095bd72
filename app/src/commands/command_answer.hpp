// The forms of a command's one answer: a success value as compact JSON text (null for nothing),
// or a rejection: a JSON string (an error code or a text) or, for parse_import, an object.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "result.hpp"
#include "startup/command_dispatcher.hpp"

namespace zorv::commands {

using Answer = startup::CommandAnswer;

// A value already written as JSON text by its own writer (the state snapshot, an ImportRequest).
Answer answer_json_text(std::string json);
Answer answer_null();
// Compact JSON of `value`; a value that cannot be written (a text that is not UTF-8) rejects with
// the writer's message instead.
Answer answer_value(const nlohmann::json& value);
Answer answer_value(const nlohmann::ordered_json& value);

// The error code as a JSON string: "\"STORE_FAILED\"".
Answer reject(ErrorCode code);
// Any text as a JSON string: a service's own reason, the link launcher's message, a shell text.
Answer reject_text(std::string_view text);
// A rejection whose value is not a string (parse_import's {detail, error} object).
Answer reject_value(const nlohmann::ordered_json& value);

}  // namespace zorv::commands
