#include "commands/install_helper_command.hpp"

#include <exception>
#include <optional>
#include <string>

#include "commands/helper_installs.hpp"
#include "commands/helper_socket_wait.hpp"
#include "commands/state_commands.hpp"
#include "engine/connect/helper_state_sync.hpp"
#include "engine/run_time.hpp"
#include "sys/helper_installer.hpp"

namespace zorv::commands {
namespace {

// The installation and the daemon's first answer after it, so that an install that waited for this
// one finds the daemon's state as this one left it.
asio::awaitable<Status> install_and_sync(CommandContext& context, std::string mount_dir) {
  engine::Engine& engine = *context.engine;
  const std::string temp_dir = sys::installer_temp_dir(engine.environment());
  ProcessRunner& runner = context.process_runner;
  Status installed;
  // Blocks a pool thread for as long as the user takes with pkexec's dialog. Named rather than a
  // temporary inside the co_await, for GCC 12 (see run_blocking).
  auto install = [&] { return sys::run_helper_installer(mount_dir, temp_dir, runner); };
  try {
    installed = co_await engine::run_blocking(engine.run_time().blocking_pool(), std::move(install));
  } catch (const std::exception& failure) {
    // kInstallFailed answers its detail: the run time's own text.
    co_return Error{sys::InstallerCode::kInstallFailed, failure.what()};
  }
  if (!installed) co_return installed;

  co_await wait_for_helper_socket(engine);
  co_await engine::sync_helper_state(engine);
  co_return Status{};
}

}  // namespace

asio::awaitable<Answer> run_install_helper(CommandContext& context, const CommandArgs& /*args*/) {
  engine::Engine& engine = *context.engine;
  const std::optional<std::string> mount_dir = sys::appimage_mount_dir(engine.environment());
  if (!mount_dir) co_return reject(sys::InstallerCode::kNotAppImage);

  // Named rather than a temporary inside the co_await, for GCC 12.
  HelperInstalls::Install install = [&context, &mount_dir] { return install_and_sync(context, *mount_dir); };
  const Status installed = co_await context.helper_installs.run(std::move(install));
  if (!installed) co_return reject_text(sys::installer_error_answer(installed.error()));
  co_return snapshot_answer(engine, Recommendation::kEmpty);
}

}  // namespace zorv::commands
