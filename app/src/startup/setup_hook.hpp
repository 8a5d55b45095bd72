// The shell's setup step, run once on the main thread after the window exists: the single-instance
// listener, then the engine's long-lived start-up task.
#pragma once

#include <functional>
#include <memory>

#include "startup/link_listener.hpp"

namespace zorv::startup {

// Binds the socket (a failure leaves the program without single-instance behaviour, silently) and
// starts the listener thread on `sink`, then calls `start_engine_task`, which
// must not wait for the task. The caller stops the listener before the sink goes.
std::unique_ptr<LinkListener> run_setup_hook(LinkSink& sink, const std::function<void()>& start_engine_task);

}  // namespace zorv::startup
