// Delivering the queued session results to the service, one at a time.
#pragma once

#include <memory>

#include <asio/awaitable.hpp>

namespace zorv::engine {

class Engine;

// Sends the 20 oldest results with the account token (a 401 renews it once and resends); a 2xx,
// 400, 403, 404 or 409 delivers an event, any other outcome ends the loop. Then removes what was
// delivered, by "eventId", keeps the newest 200 and saves, even when nothing was delivered. Without
// a token nothing is sent and the outbox is left as it is.
asio::awaitable<void> flush_session_results(Engine& engine);

// flush_session_results as a task of its own (after a disconnect).
asio::awaitable<void> flush_session_results_task(std::shared_ptr<Engine> engine);

}  // namespace zorv::engine
