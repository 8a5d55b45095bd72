// zorv-vpn: hands its argument to a running instance, or starts the client and its window.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "api/http_library.hpp"
#include "apps/rooted_file_system.hpp"
#include "async_clock.hpp"
#include "commands/command_surface.hpp"
#include "engine/build_engine.hpp"
#include "engine/connect/unproven_tunnel_stop.hpp"
#include "engine/monitor/loop.hpp"
#include "pictures/background_files.hpp"
#include "posix_process_runner.hpp"
#include "shell/shell.hpp"
#include "sleeper.hpp"
#include "startup/app_socket.hpp"
#include "startup/embedded_files.hpp"
#include "startup/handoff.hpp"
#include "startup/instance_claim.hpp"
#include "startup/instance_lock.hpp"
#include "startup/launch_argument.hpp"
#include "startup/setup_hook.hpp"
#include "startup/start_failure.hpp"
#include "store/data_dir.hpp"
#include "store/device_id.hpp"
#include "store/prune.hpp"
#include "store/store_file.hpp"
#include "store/vault_key_loader.hpp"
#include "sys/environment.hpp"
#include "sys/link_launcher.hpp"
#include "sys/system_paths.hpp"
#include "text.hpp"
#include "zorv/deployment.hpp"
#ifdef ZORV_WINDOW_TEST_DRIVER
#include "window_test_driver.hpp"
#endif

namespace {

std::optional<std::string> launch_argument_text(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  // An argument that is not UTF-8 (a file name in another encoding) cannot be handed over as a
  // line or named to the page; its bad bytes become U+FFFD, and such a path then opens nothing.
  return zorv::text::to_valid_utf8(argv[1]);
}

// Hands the argument to the running instance; true when the whole line was written.
bool hand_over(const std::optional<std::string>& argument) {
  std::optional<std::string> line_text = argument;
  if (argument) {
    std::error_code error;
    const std::filesystem::path working_dir = std::filesystem::current_path(error);
    if (!error) line_text = zorv::startup::absolute_launch_argument(*argument, working_dir);
  }
  return zorv::startup::try_handoff(zorv::startup::resolve_app_socket_path(), zorv::startup::handoff_line(line_text));
}

// On every return of main once the engine is built, before the run time stops: a transfer ending
// later would post into the stopped pools.
struct HttpClientsStop {
  zorv::engine::Engine& engine;
  ~HttpClientsStop() { zorv::engine::stop_http_clients(engine); }
};

// The window is closed and the listener gone. Work still running (a daemon call waiting for its
// reply, a name lookup that waits for a silent name server, the installer's password dialog) served
// only the window: it is abandoned, not awaited. Not even the HTTP clients are stopped: a stop
// waits for the transfer thread, which waits in the resolver for a lookup that may take 15 s. The
// run time is never taken down, so a transfer that ends later still finds what it posts into, and
// the process ends here. The one thing done is to stop the tunnel of a connect attempt that has not
// proven itself, within its own short bound. What the abandoned work could still write goes
// through the store or the photo lock, and a save in progress holds its lock: taking both lets it
// finish, and no other begins.
[[noreturn]] void end_process(zorv::engine::Engine& engine) {
  zorv::engine::stop_unproven_tunnel(engine);
  std::scoped_lock pictures{engine.picture_write_mutex()};
  engine.with_store([](zorv::store::StoreState&) {
    std::fflush(nullptr);
    std::_Exit(0);
  });
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zorv;
  const std::optional<std::string> argument = launch_argument_text(argc, argv);
  if (hand_over(argument)) return 0;

  // The HTTP library's global set-up is not thread-safe: it comes before anything starts a thread.
  const api::HttpLibrary http_library;

  const std::filesystem::path data_dir = store::resolve_data_dir();
  ThreadSleeper sleeper;
  startup::InstanceClaim claim = startup::claim_instance(
      data_dir, [&argument] { return hand_over(argument); }, sleeper);
  if (claim.handed_over) return 0;
  // Held until the process ends: a second engine on the same store would overwrite it.
  const Result<UniqueFd> instance_lock = std::move(claim.lock);
  if (!instance_lock && instance_lock.error().code == startup::StartupCode::kAlreadyRunning) {
    std::cerr << startup::kAlreadyRunningMessage;
    return 1;
  }

  Result<store::VaultKey> key = store::load_vault_key();
  if (!key) return store::report_key_store_failure(std::cerr, key.error());
  store::StoreState store_state = store::load_store(data_dir);
  store::prune_unopenable_records(store_state, *key);
  Result<std::string> device_id = store::load_device_id(data_dir);
  if (!device_id) {
    return startup::report_start_failure(std::cerr, "device identifier: " + std::string{device_id.error().code.text()});
  }

  if (!http_library.ready())
    return startup::report_start_failure(std::cerr, "HTTP client: the HTTP library cannot be set up");
  // Declared before the run time, so that they outlive the tasks it stops when main returns.
  const sys::ProcessEnvironment environment;
  const apps::RootedFileSystem root_files;
  PosixProcessRunner process_runner;
  startup::LaunchArgument launch{argument ? startup::parse_launch_argument(*argument) : std::nullopt};
  const SystemAsyncClock clock;
  sys::SystemPaths paths = sys::SystemPaths::standard(environment);
#ifdef ZORV_WINDOW_TEST_DRIVER
  // The window tests' stand-in daemon socket.
  if (std::optional<std::string> socket = environment.variable("ZORV_TEST_HELPER_SOCKET"))
    paths.helper_socket = *socket;
#endif
  engine::RunTime run_time;
  Result<std::shared_ptr<engine::Engine>, std::string> engine =
      engine::build_engine(run_time, clock,
                           engine::EngineStart{
                               .device_id = std::move(*device_id),
                               .store = std::move(store_state),
                               .vault_key = *key,
                               .paths = std::move(paths),
                               .apps = {environment, root_files},
                               .test_tls = {},
                               .latency_probe = {},
                               .helper_timeouts = {},
                               .helper_user_id = engine::kDaemonUserId,
                               .host_resolver = {},
                           });
  if (!engine) return startup::report_start_failure(std::cerr, engine.error() + " cannot be built");
  const HttpClientsStop http_clients_stop{**engine};

  sys::GioLinkLauncher link_launcher;
  commands::HelperInstalls helper_installs;
  commands::CommandSurface command_surface{
      commands::CommandContext{*engine, launch, process_runner, link_launcher, helper_installs}};
  startup::CommandDispatcher* dispatcher = &command_surface;
#ifdef ZORV_WINDOW_TEST_DRIVER
  window_test::Driver driver{*dispatcher};
  dispatcher = &driver;
#endif

  if (!gtk_init_check(&argc, &argv)) return startup::report_start_failure(std::cerr, "cannot open the display");
  shell::Shell shell{{
      .dispatcher = *dispatcher,
      .page = startup::embedded_page(),
      .app_id = std::string{deployment::kAppId},
      .backgrounds_dir = pictures::choose_backgrounds_dir(environment),
  }};
  shell.open();
#ifdef ZORV_WINDOW_TEST_DRIVER
  driver.attach(shell.window(), shell.view());
#endif
  std::unique_ptr<startup::LinkListener> listener = startup::run_setup_hook(shell, [&run_time, &engine] {
    // The engine's one long-lived task: adopt what the daemon runs, then the monitor; not awaited.
    run_time.spawn(engine::run_startup_monitor(*engine));
  });
  shell.run();
  // A start from now on must find no listener and open a window of its own.
  if (listener) listener->stop();
  end_process(**engine);
}
