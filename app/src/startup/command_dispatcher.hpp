// What the shell needs of the command surface: a named command with its JSON arguments in, one
// answer out. The shell knows no command.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zorv::startup {

// A command's one answer: a success value or a rejection value, each as JSON text (a rejection is
// a JSON string code, parse_import's {error, detail} object, or a shell text as a JSON string).
struct CommandAnswer {
  bool ok = false;
  std::string json;
};

// Called exactly once per handled command, from any thread: the shell carries it to the page on
// the main thread.
using CommandReply = std::function<void(CommandAnswer)>;

class CommandDispatcher {
 public:
  virtual ~CommandDispatcher() = default;
  // Runs on the main thread. False when the name is no command of the program: the shell then
  // rejects with "Command <name> not found" and `reply` is never called.
  virtual bool dispatch(std::string_view name, std::string_view args_json, CommandReply reply) = 0;
};

}  // namespace zorv::startup
