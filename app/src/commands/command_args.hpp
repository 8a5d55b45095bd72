// The arguments of one invocation and their readers. A reader reads one key of the argument
// object; its failure is the rejection to answer at once:
//   "invalid args `<key>` for command `<command>`: <reason>"
// A body reads its arguments first, in the command's order, and answers the first failure:
//   ArgResult<std::string> url = args.text("url");
//   if (!url) return url.error();
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/command_answer.hpp"
#include "result.hpp"

namespace zorv::commands {

template <class T>
using ArgResult = Result<T, Answer>;

class CommandArgs {
 public:
  // `args_json` as the page sent it; text that is no JSON value counts as a bytes payload.
  CommandArgs(std::string_view command, std::string_view args_json);

  std::string_view command() const { return command_; }

  ArgResult<std::string> text(std::string_view key) const;
  // Absent or null: none.
  ArgResult<std::optional<std::string>> optional_text(std::string_view key) const;
  ArgResult<bool> flag(std::string_view key) const;
  ArgResult<std::vector<std::string>> text_list(std::string_view key) const;
  // A JSON integer from 0 to 65535.
  ArgResult<std::uint16_t> port(std::string_view key) const;
  // Any value, for a body that reads it as its own type (Selection, ImportSource); a value that
  // repeats a key in one of its objects is an argument error ("duplicate field `<key>`").
  ArgResult<nlohmann::json> raw(std::string_view key) const;

  // The argument error with the reason of a body's own reader of a raw value.
  Answer invalid(std::string_view key, std::string_view reason) const;

 private:
  // The value under `key`, none when absent (or when the arguments are no object).
  const nlohmann::json* find(std::string_view key) const;
  // The rejection of a required key that is absent.
  Answer missing(std::string_view key) const;

  std::string command_;
  std::optional<nlohmann::json> args_;  // none: a bytes payload
  // Top-level key → the first key repeated within its value; empty for well-formed arguments.
  std::map<std::string, std::string, std::less<>> repeated_keys_;
};

// The rejection for a piece of managed state the command cannot find (kept for completeness: the
// program always has both).
Answer state_not_managed(std::string_view key, std::string_view command);

}  // namespace zorv::commands
