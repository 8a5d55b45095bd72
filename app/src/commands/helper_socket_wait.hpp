// A short wait for the daemon's socket after its installation: systemd starts the service a
// moment after the installer returns.
#pragma once

#include <chrono>

#include <asio/awaitable.hpp>

namespace zorv::engine {
class Engine;
}  // namespace zorv::engine

namespace zorv::commands {

inline constexpr int kHelperSocketChecks = 20;
inline constexpr std::chrono::milliseconds kHelperSocketCheckGap{250};

// Checks for the socket file up to kHelperSocketChecks times, sleeping kHelperSocketCheckGap on the
// engine's clock after each absent check; ends at the first present one. A socket that never shows
// up is no error: the caller asks the daemon all the same.
asio::awaitable<void> wait_for_helper_socket(engine::Engine& engine);

}  // namespace zorv::commands
