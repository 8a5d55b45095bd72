#include "sys/testing/secret_service_test_bus.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace zorv::sys::testing {
namespace {

constexpr char kBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Debian's interpreter, which has the python3-dbus and python3-gi packages whatever PATH says.
constexpr char kSystemPython[] = "/usr/bin/python3";

// Runs argv with its stdout (or, with out_fd 3, descriptor 3) on a pipe; returns the child and
// the read end.
pid_t spawn(const std::vector<std::string>& argv, int out_fd, int& read_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::dup2(fds[1], out_fd);  // dup2 clears close-on-exec on the copy
    // The daemon's warnings (it may not raise its descriptor limit) are noise in test output.
    if (out_fd != STDOUT_FILENO) {
      int null_fd = ::open("/dev/null", O_WRONLY);
      if (null_fd >= 0) ::dup2(null_fd, STDERR_FILENO);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  read_end = fds[0];
  return pid;
}

// One line from fd within the time limit.
std::optional<std::string> read_line(int fd, std::chrono::milliseconds limit) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n <= 0) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  pid = -1;
}

}  // namespace

SecretServiceTestBus::SecretServiceTestBus() {
  if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_address_ = old;
  std::string config = kBusConfig;
  config.replace(config.find("@SOCKET@"), 8, (root_ / "bus").string());
  std::ofstream{root_ / "bus.conf"} << config;
  // Tests that drop to another user still reach the socket.
  ::chmod(root_.path().c_str(), 0755);

  int fd = -1;
  daemon_ =
      spawn({"dbus-daemon", "--config-file=" + (root_ / "bus.conf").string(), "--nofork", "--print-address=3"}, 3, fd);
  if (daemon_ < 0) {
    failure_ = "cannot start dbus-daemon";
    return;
  }
  auto address = read_line(fd, std::chrono::seconds(10));
  ::close(fd);
  if (!address || address->empty()) {
    failure_ = "dbus-daemon did not report its address";
    stop(daemon_);
    return;
  }
  address_ = *address;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

SecretServiceTestBus::~SecretServiceTestBus() {
  stop_provider();
  stop(daemon_);
  if (saved_address_)
    ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_address_->c_str(), 1);
  else
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

bool SecretServiceTestBus::start_provider(const nlohmann::json& config) {
  stop_provider();
  std::ofstream{root_ / "provider.json"} << config.dump();
  int fd = -1;
  provider_ = spawn(
      {kSystemPython, ZORV_SECRET_PROVIDER_SCRIPT, (root_ / "provider.json").string(), (root_ / "state.json").string()},
      1, fd);
  if (provider_ < 0) return false;
  auto line = read_line(fd, std::chrono::seconds(20));
  ::close(fd);
  if (!line || *line != "ready") {
    stop_provider();
    return false;
  }
  return true;
}

void SecretServiceTestBus::stop_provider() { stop(provider_); }

nlohmann::json SecretServiceTestBus::items() const {
  std::ifstream in{root_ / "state.json"};
  nlohmann::json state = nlohmann::json::parse(in, nullptr, false);
  return state.is_discarded() ? nlohmann::json::array() : state;
}

}  // namespace zorv::sys::testing
