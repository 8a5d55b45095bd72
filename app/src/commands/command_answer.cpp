#include "commands/command_answer.hpp"

namespace zorv::commands {
namespace {

// A JSON string of any bytes: bad UTF-8 becomes U+FFFD rather than failing the answer.
std::string json_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <class Json>
Answer written(const Json& value, bool ok) {
  try {
    return Answer{ok, value.dump()};
  } catch (const nlohmann::json::exception& error) {
    return Answer{false, json_string(error.what())};
  }
}

}  // namespace

Answer answer_json_text(std::string json) { return Answer{true, std::move(json)}; }

Answer answer_null() { return Answer{true, "null"}; }

Answer answer_value(const nlohmann::json& value) { return written(value, true); }

Answer answer_value(const nlohmann::ordered_json& value) { return written(value, true); }

Answer reject(ErrorCode code) { return Answer{false, json_string(code.text())}; }

Answer reject_text(std::string_view text) { return Answer{false, json_string(text)}; }

Answer reject_value(const nlohmann::ordered_json& value) {
  Answer answer = written(value, false);
  answer.ok = false;
  return answer;
}

}  // namespace zorv::commands
