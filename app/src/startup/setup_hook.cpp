#include "startup/setup_hook.hpp"

#include <cstdlib>
#include <iostream>
#include <string>

#include "startup/app_socket.hpp"
#include "startup/start_failure.hpp"

namespace zorv::startup {

std::unique_ptr<LinkListener> run_setup_hook(LinkSink& sink, const std::function<void()>& start_engine_task) {
  std::unique_ptr<LinkListener> listener;
  const std::filesystem::path socket_path = resolve_app_socket_path();
  if (Result<UniqueFd> listening = bind_app_socket(socket_path)) {
    Result<std::unique_ptr<LinkListener>> started =
        LinkListener::start(std::move(listening).value(), socket_path, sink);
    if (!started) std::exit(report_start_failure(std::cerr, "link listener thread: " + started.error().detail));
    listener = std::move(started).value();
  }
  start_engine_task();
  return listener;
}

}  // namespace zorv::startup
