#include "main/helper_command.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "install/installer.hpp"
#include "main/serve.hpp"
#include "posix_process_runner.hpp"

namespace zorv::helper {

int run_helper_command(int argc, char** argv) {
  if (::geteuid() != 0) {
    std::fputs("zorv-vpn-helper must run as root\n", stderr);
    return 1;
  }
  const std::string_view command = argc > 1 ? std::string_view(argv[1]) : std::string_view("serve");
  PosixProcessRunner runner;
  if (command == "serve") {
    StderrLogger log;
    SystemClock clock;
    ThreadSleeper sleeper;
    HelperSeams seams{runner, log, clock, sleeper, DaemonPaths::standard()};
    return serve(std::move(seams), std::getenv(std::string(kSingBoxOverrideVariable).c_str()));
  }
  if (command == "install") {
    std::optional<std::filesystem::path> source;
    if (argc > 2) source = std::filesystem::path(argv[2]);
    return run_installer(source, runner);
  }
  std::fprintf(stderr, "unknown command: %s\n", std::string(command).c_str());
  return 2;
}

}  // namespace zorv::helper
