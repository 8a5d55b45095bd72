#include "daemon_harness.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

extern char** environ;

namespace zorv::e2e {
namespace {

// Ends only when every writing end of a pipe is closed, so callers close their own copy first. A
// read error other than EINTR ends the text like end of file.
std::string read_all(int fd) {
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// A missing file gives no lines; a last line without a newline is still included.
std::vector<std::string> read_lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int connect_socket() {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, kSocketPath);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Runs in the caller or in a forked child: only system calls on buffers made before the fork.
std::size_t exchange_raw(const std::string& request_line, char* reply, std::size_t capacity) {
  const int fd = connect_socket();
  if (fd < 0) return 0;
  std::size_t sent = 0;
  // MSG_NOSIGNAL turns a connection closed by the daemon into an error here instead of a SIGPIPE
  // that would end the test. The reply is read even after a send that broke off, since the daemon
  // may have answered early.
  while (sent < request_line.size()) {
    const ssize_t n = ::send(fd, request_line.data() + sent, request_line.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::size_t got = 0;
  // Reads until the daemon closes the connection or the buffer is full.
  while (got < capacity) {
    const ssize_t n = ::read(fd, reply + got, capacity - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got;
}

// The shell's convention: exit status 3 gives 3, and death by SIGKILL (9) gives 128 + 9 = 137.
int decode(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

// The daemon's last step before it serves is this line: its directories and the socket's mode are set.
bool holds_listening_line(std::string_view log) {
  constexpr std::string_view kListening = "zorv-vpn-helper: listening on ";
  // A match counts only at the start of a line and once its newline has arrived, so neither a
  // half-written line nor the same words inside another message passes for readiness.
  for (std::size_t at = log.find(kListening); at != std::string_view::npos; at = log.find(kListening, at + 1)) {
    if ((at == 0 || log[at - 1] == '\n') && log.find('\n', at) != std::string_view::npos) return true;
  }
  return false;
}

// What the file holds from `offset` on ("" when it is missing).
std::string file_text_from(const std::filesystem::path& file, std::uintmax_t offset) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr auto kDaemonReadyLimit = std::chrono::seconds(10);

}  // namespace

std::string exchange(const std::string& request_line, std::optional<uid_t> as_user) {
  // Room for a status that echoes a session of nearly the whole request limit.
  std::string reply(1 << 20, '\0');
  std::size_t got = 0;
  if (!as_user) {
    got = exchange_raw(request_line, reply.data(), reply.size());
  } else {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
    // The user is changed in a child because the test process has to stay root; the reply comes
    // back through the pipe.
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipe_fds[0]);
      // Groups go first and the user last: once the user id is dropped, the process may no longer
      // change its groups. On failure the child exits without writing, which the caller sees as an
      // empty reply.
      if (::setgroups(0, nullptr) != 0 || ::setresgid(*as_user, *as_user, *as_user) != 0 ||
          ::setresuid(*as_user, *as_user, *as_user) != 0) {
        ::_exit(3);
      }
      const std::size_t n = exchange_raw(request_line, reply.data(), reply.size());
      (void)!::write(pipe_fds[1], reply.data(), n);
      ::_exit(0);
    }
    ::close(pipe_fds[1]);
    // Read before waitpid: a reply larger than the pipe's buffer would block the child in its
    // write while the parent waited for it to exit.
    const std::string text = read_all(pipe_fds[0]);
    ::close(pipe_fds[0]);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    reply = text;
    got = text.size();
  }
  reply.resize(got);
  if (!reply.empty() && reply.back() == '\n') reply.pop_back();
  return reply;
}

// No reply gives a null value; a reply that is not JSON makes parse throw.
nlohmann::json ask(const std::string& request_line, std::optional<uid_t> as_user) {
  const std::string reply = exchange(request_line, as_user);
  if (reply.empty()) return nullptr;
  return nlohmann::json::parse(reply);
}

std::string start_line(const std::string& session, const std::string& server) {
  const nlohmann::json envelope = {
      {"transport", "SHADOWSOCKS"},
      {"config", {{"server", {{"host", server}, {"port", 8388}}}, {"method", "aes-256-gcm"}, {"password", "pw"}}}};
  const nlohmann::json request = {
      {"cmd", "start"}, {"envelope", envelope}, {"session", session}, {"split", {{"apps", nlohmann::json::array()}}}};
  // dump escapes newlines inside strings, so the one added here is the only one and ends the
  // request.
  return request.dump() + "\n";
}

ProgramRun run_program(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) return {};
  std::vector<std::string> env_storage;
  for (char** e = environ; *e != nullptr; ++e) env_storage.emplace_back(*e);
  // getenv and execvpe take the first match, so the test's own settings go in front.
  env_storage.insert(env_storage.begin(), extra_env.begin(), extra_env.end());
  // These pointers refer into env_storage, which must not change from here on. The arrays are
  // built before the fork, leaving the child only system calls and the exec.
  std::vector<char*> env;
  for (std::string& e : env_storage) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> arg_storage = argv;
  std::vector<char*> args;
  for (std::string& a : arg_storage) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    ::execvpe(args[0], args.data(), env.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ProgramRun run;
  // Both pipes are drained at once: read one after the other, a program that filled the error pipe
  // would block and never close its output.
  std::thread err_reader([&] { run.err = read_all(err_pipe[0]); });
  run.out = read_all(out_pipe[0]);
  err_reader.join();
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  // 127 also stands for a program that could not be executed.
  run.exit_status = decode(raw);
  return run;
}

void DaemonTest::SetUp() {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the daemon runs in private network and mount namespaces";
  stand_in_dir_ = root_ / "stand-in";
  std::filesystem::create_directories(stand_in_dir_);
  // Clears what an earlier test's daemon left behind.
  std::filesystem::remove_all("/run/zorv-vpn");
  std::filesystem::remove_all("/var/lib/zorv-vpn");
  set_scenario("tun=0");
}

void DaemonTest::TearDown() {
  // The daemon is asked to stop first so that it can end its own child; SIGKILL would leave it no
  // chance to do so.
  if (daemon_pid_ > 0) {
    (void)exchange(kStopLine);
    stop_daemon();
  }
  for (pid_t pid : stand_in_pids()) ::kill(pid, SIGKILL);
  // Reap whatever came back to us as the subreaper.
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

void DaemonTest::start_daemon(const std::vector<std::string>& extra_env, const std::string& program,
                              bool override_sing_box) {
  const std::filesystem::path log_path = root_ / "daemon.log";
  // A test may start a daemon more than once: only what this one writes counts.
  std::error_code missing;
  // The log is opened for appending, so its present size marks where this daemon's text begins.
  // Without that, an old listening line would end the wait at once.
  std::uintmax_t earlier = std::filesystem::file_size(log_path, missing);
  if (missing) earlier = 0;
  launch_daemon(extra_env, program, override_sing_box,
                ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  // A daemon that dies early ends the wait too, and remains unreaped so that wait_daemon_exit can
  // still collect its status.
  wait_until([&] { return holds_listening_line(file_text_from(log_path, earlier)) || daemon_has_ended(); },
             kDaemonReadyLimit);
}

void DaemonTest::start_daemon_with_closed_stderr() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  launch_daemon({}, ZORV_HELPER_BINARY, true, fds[1]);
  // Read until the daemon listens (the pipe ends early if it dies), then close the reading end: every
  // later write to the other end fails with EPIPE, or raises SIGPIPE.
  std::string log;
  const auto give_up = std::chrono::steady_clock::now() + kDaemonReadyLimit;
  while (!holds_listening_line(log) && std::chrono::steady_clock::now() < give_up) {
    pollfd readable{.fd = fds[0], .events = POLLIN, .revents = 0};
    // The 100 ms limit brings the loop back to its deadline even when the daemon writes nothing.
    if (::poll(&readable, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
    if (n > 0) log.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
}

// WNOWAIT leaves the exit status to be collected later. With WNOHANG, waitid also succeeds when
// nothing has ended, and only si_pid, still 0, tells the two apart.
bool DaemonTest::daemon_has_ended() const {
  siginfo_t info{};
  return daemon_pid_ > 0 && ::waitid(P_PID, daemon_pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == daemon_pid_;
}

// Not the plain opposite of daemon_has_ended: both are false when there is no daemon.
bool DaemonTest::daemon_is_alive() const {
  siginfo_t info{};
  return daemon_pid_ > 0 && ::waitid(P_PID, daemon_pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

// Takes over stderr_fd and closes the parent's copy, so that a pipe reader sees the end when the
// daemon dies.
void DaemonTest::launch_daemon(const std::vector<std::string>& extra_env, const std::string& program,
                               bool override_sing_box, int stderr_fd) {
  std::vector<std::string> env_storage;
  for (char** e = environ; *e != nullptr; ++e) {
    // An inherited setting is dropped, so without the override the daemon sees this variable only
    // if extra_env brings it.
    if (std::string_view(*e).starts_with("ZORV_SING_BOX=")) continue;
    env_storage.emplace_back(*e);
  }
  if (override_sing_box) env_storage.push_back(std::string("ZORV_SING_BOX=") + ZORV_STAND_IN_BINARY);
  env_storage.push_back("ZORV_STAND_IN_DIR=" + stand_in_dir_.string());
  env_storage.push_back("ZORV_STAND_IN_SCENARIO=@" + (stand_in_dir_ / "scenario").string());
  // getenv takes the first match, so the test's own settings go in front.
  env_storage.insert(env_storage.begin(), extra_env.begin(), extra_env.end());
  std::vector<char*> env;
  for (std::string& e : env_storage) env.push_back(e.data());
  env.push_back(nullptr);
  std::string program_copy = program;
  std::string serve = "serve";
  char* args[] = {program_copy.data(), serve.data(), nullptr};
  daemon_pid_ = ::fork();
  if (daemon_pid_ == 0) {
    ::dup2(stderr_fd, 2);
    ::execve(args[0], args, env.data());
    ::_exit(127);
  }
  ::close(stderr_fd);
}

void DaemonTest::set_scenario(const std::string& scenario) {
  std::ofstream(stand_in_dir_ / "scenario") << scenario << "\n";
}

// Returns 137 for a daemon killed here, its own status if it had already ended, and -1 if there
// was none.
int DaemonTest::stop_daemon() {
  if (daemon_pid_ <= 0) return -1;
  ::kill(daemon_pid_, SIGKILL);
  int raw = 0;
  ::waitpid(daemon_pid_, &raw, 0);
  daemon_pid_ = -1;
  return decode(raw);
}

std::optional<int> DaemonTest::wait_daemon_exit(std::chrono::milliseconds limit) {
  int raw = 0;
  // On a timeout daemon_pid_ is kept, so TearDown still stops the daemon.
  const bool ended = wait_until([&] { return ::waitpid(daemon_pid_, &raw, WNOHANG) == daemon_pid_; }, limit);
  if (!ended) return std::nullopt;
  daemon_pid_ = -1;
  return decode(raw);
}

std::vector<std::string> DaemonTest::daemon_log() const { return read_lines(root_ / "daemon.log"); }

std::vector<std::string> DaemonTest::events() const { return read_lines(stand_in_dir_ / "events.log"); }

std::vector<pid_t> DaemonTest::stand_in_pids() const {
  std::vector<pid_t> pids;
  for (const std::string& line : events()) {
    if (line.rfind("start ", 0) == 0) pids.push_back(std::atoi(line.substr(line.rfind(' ') + 1).c_str()));
  }
  return pids;
}

// Gives "" when there is no file for this process id.
std::string DaemonTest::stand_in_config(pid_t pid) const {
  std::ifstream in(stand_in_dir_ / ("active-" + std::to_string(pid) + ".json"), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zorv::e2e
