#include "commands/command_surface.hpp"

#include <exception>
#include <string>

#include "commands/command_registry.hpp"

namespace zorv::commands {
namespace {

// Bodies answer with values; an exception that still escapes one (an allocation failure) must
// not leave the page's promise waiting forever.
Answer escaped(const std::exception& error) { return reject_text(error.what()); }

Answer run_inline(InlineHandler handler, CommandContext& context, std::string_view name, std::string_view args_json) {
  try {
    const CommandArgs args{name, args_json};
    return handler(context, args);
  } catch (const std::exception& error) {
    return escaped(error);
  }
}

// Owns everything the body uses: the context copy, the name and the argument text.
asio::awaitable<void> run_spawned(SpawnedHandler handler, CommandContext context, std::string name,
                                  std::string args_json, startup::CommandReply reply) {
  Answer answer;
  try {
    const CommandArgs args{name, args_json};
    answer = co_await handler(context, args);
  } catch (const std::exception& error) {
    answer = escaped(error);
  }
  reply(std::move(answer));
}

}  // namespace

bool CommandSurface::dispatch(std::string_view name, std::string_view args_json, startup::CommandReply reply) {
  const CommandEntry* entry = find_command(name);
  if (entry == nullptr) return false;
  if (const auto* handler = std::get_if<InlineHandler>(&entry->handler)) {
    reply(run_inline(*handler, context_, name, args_json));
    return true;
  }
  context_.engine->run_time().spawn(run_spawned(std::get<SpawnedHandler>(entry->handler), context_, std::string(name),
                                                std::string(args_json), std::move(reply)));
  return true;
}

}  // namespace zorv::commands
