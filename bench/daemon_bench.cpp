// The daemon's own cost around sing-box, over its real socket: start to reply when the TUN
// interface is there at the first check, and status round trips (idle, and running with the
// counter listing). Runs the request server in-process inside private network and mount
// namespaces (tmpfs on /run and /var/lib), so it needs root; sing-box is a shell stand-in that
// only sleeps, and "zorv-tun" is a persistent TUN made beforehand.
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "posix_process_runner.hpp"
#include "server/request_server.hpp"
#include "tunnel/tunnel_monitor.hpp"
#include "tunnel/tunnel_start.hpp"
#include "tunnel/tunnel_stop.hpp"

namespace {

using namespace zorv;
using namespace zorv::helper;

// Drops each line, so writing logs adds nothing to the measured times.
class QuietLogger final : public Logger {
 public:
  void log(std::string_view) override {}
};

// Opens a new connection for each request and reads until end of file, so it returns only once the
// server closes its side. Connecting is therefore part of each timed round trip.
std::string exchange(const std::string& line) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Must name the same path as the socket main binds from DaemonPaths::standard().
  std::strcpy(address.sun_path, "/run/zorv-vpn/helper.sock");
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) std::abort();
  (void)!::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
  std::string reply;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return reply;
}

// The same server, method and password as in BM_StartWithoutNftInProcess, so that the two start
// times can be compared.
const std::string kStart =
    R"({"cmd":"start","envelope":{"transport":"SHADOWSOCKS","config":{"server":{"host":"203.0.113.7","port":8388},)"
    R"("method":"aes-256-gcm","password":"pw"}},"session":"bench","split":{"apps":[]}})"
    "\n";
const std::string kStatus = "{\"cmd\":\"status\"}\n";
const std::string kStop = "{\"cmd\":\"stop\"}\n";

void expect(const std::string& reply, const char* wanted, benchmark::State& state) {
  if (reply.find(wanted) == std::string::npos) state.SkipWithError(("unexpected reply: " + reply).c_str());
}

void BM_StartToReply(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Untimed, and needed so that each timed start begins with no tunnel running. On the first
    // pass there may be nothing to stop, and the reply must still be ok.
    expect(exchange(kStop), R"("ok":true)", state);
    state.ResumeTiming();
    expect(exchange(kStart), R"("state":"running")", state);
  }
  exchange(kStop);
}
// The count is fixed because the library would otherwise choose it from the timed part alone, and
// the untimed stop would be repeated just as often.
BENCHMARK(BM_StartToReply)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_StatusIdle(benchmark::State& state) {
  exchange(kStop);
  for (auto _ : state) expect(exchange(kStatus), R"("state":"idle")", state);
}
BENCHMARK(BM_StatusIdle)->Unit(benchmark::kMicrosecond);

void BM_StatusRunning(benchmark::State& state) {
  // Started once outside the loop, so that only the status requests are timed.
  expect(exchange(kStart), R"("state":"running")", state);
  for (auto _ : state) expect(exchange(kStatus), R"("state":"running")", state);
  exchange(kStop);
}
BENCHMARK(BM_StatusRunning)->Unit(benchmark::kMicrosecond);

// The same start without the socket and without nft: the daemon's own share. The interface
// "appears" as a directory under a private root.
void BM_StartWithoutNftInProcess(benchmark::State& state) {
  static PosixProcessRunner runner;
  static QuietLogger log;
  static SystemClock clock;
  static ThreadSleeper sleeper;
  // Lies on the private tmpfs that enter_namespaces mounts over /run, so it vanishes with the
  // process.
  const std::filesystem::path root = "/run/bench-root";
  HelperSeams seams{runner, log, clock, sleeper, DaemonPaths::under(root)};
  seams.nft_candidates = {};
  HelperContext context("/run/bench-sing-box", std::move(seams));
  std::filesystem::create_directories(context.paths.run_dir);
  // Made before the first start, so that the wait for the interface can end at its first check.
  std::filesystem::create_directories(context.paths.tunnel_interface());
  StartRequest request;
  request.envelope = nlohmann::json::parse(
      R"({"transport":"SHADOWSOCKS","config":{"server":{"host":"203.0.113.7","port":8388},"method":"aes-256-gcm",)"
      R"("password":"pw"}})");
  request.session = "bench";
  for (auto _ : state) {
    state.PauseTiming();
    handle_stop(context, 0);
    state.ResumeTiming();
    if (!handle_start(context, 0, request).ok) state.SkipWithError("start failed");
  }
  handle_stop(context, 0);
}
BENCHMARK(BM_StartWithoutNftInProcess)->Unit(benchmark::kMillisecond)->Iterations(30);

// The cost of starting and awaiting a program that does nothing: a measure for the share of a
// start that goes into running outside programs.
void BM_SpawnTrue(benchmark::State& state) {
  static PosixProcessRunner runner;
  ProcessCommand command;
  command.program = "/bin/true";
  for (auto _ : state) benchmark::DoNotOptimize(runner.run(command));
}
BENCHMARK(BM_SpawnTrue)->Unit(benchmark::kMillisecond)->Iterations(30);

// The order matters, and the first failure ends the chain. Mounts are made private before the
// tmpfs mounts, which would otherwise spread to the host. sysfs is mounted after the new network
// namespace exists, because it shows the interfaces of the namespace it was mounted from; with the
// old one, zorv-tun would not appear under /sys/class/net.
bool enter_namespaces() {
  return ::unshare(CLONE_NEWNS | CLONE_NEWNET) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") == 0 &&
         ::mount("tmpfs", "/var/lib", "tmpfs", 0, "mode=0755") == 0 &&
         ::mount("sysfs", "/sys", "sysfs", 0, nullptr) == 0 && std::system("ip link set lo up") == 0 &&
         std::system("ip tuntap add dev zorv-tun mode tun") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before any thread is started: unshare moves only the calling thread, and later threads
  // inherit its namespaces.
  if (::geteuid() != 0 || !enter_namespaces()) {
    std::fputs("daemon_bench needs root (private network and mount namespaces)\n", stderr);
    return 1;
  }
  // The new tmpfs mounts are empty, so both directories have to be made before the socket is
  // bound.
  std::filesystem::create_directories("/run/zorv-vpn");
  std::filesystem::create_directories("/var/lib/zorv-vpn");
  const std::string stand_in = "/run/bench-sing-box";
  // exec replaces the shell, so the process the daemon started is the sleeping one itself and a
  // signal to it leaves no child behind.
  std::ofstream(stand_in) << "#!/bin/sh\nexec sleep 600\n";
  ::chmod(stand_in.c_str(), 0755);

  static PosixProcessRunner runner;
  static QuietLogger log;
  static SystemClock clock;
  static ThreadSleeper sleeper;
  // Shared with both detached threads, each of which holds its own copy of the pointer.
  const auto context =
      std::make_shared<HelperContext>(stand_in, HelperSeams{runner, log, clock, sleeper, DaemonPaths::standard()});
  auto listening = bind_helper_socket(context->paths.socket);
  if (!listening) return 1;
  // Released from its owner, so that leaving main's scope cannot close it under the accepting
  // thread.
  const int listening_fd = listening->release();
  std::thread([context] { monitor_tunnel(context); }).detach();
  std::thread([context, listening_fd] { accept_connections(context, listening_fd); }).detach();

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Ends without running static destructors, since the detached threads still use the runner,
  // logger, clock and sleeper.
  std::_Exit(0);  // the server threads run for ever
}
