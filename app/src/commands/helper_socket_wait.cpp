#include "commands/helper_socket_wait.hpp"

#include <sys/stat.h>

#include "engine/engine.hpp"

namespace zorv::commands {
namespace {

// Any failure to look it up counts as absent.
bool is_present(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

asio::awaitable<void> wait_for_helper_socket(engine::Engine& engine) {
  for (int check = 0; check < kHelperSocketChecks; ++check) {
    if (is_present(engine.paths().helper_socket)) co_return;
    co_await engine.clock().sleep_for(kHelperSocketCheckGap);
  }
}

}  // namespace zorv::commands
