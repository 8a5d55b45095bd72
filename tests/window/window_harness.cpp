/*
 * Starts programs with fork and exec, feeds and reads them over pipes, and ends them by process
 * group. A one-shot run waits for its child while a thread drains its standard error. A driven
 * instance keeps a reader thread that splits the child's output into lines; waits take lines from
 * that shared queue, and requests, evals and page waits are built on one another above it. Each
 * pipe's parent copy of the child's end is closed after the fork, because the reading side relies
 * on end of file.
 */
#include "window_harness.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zorv::window_test {
namespace {

// The pointers borrow from `texts`, which must outlive the result unchanged. The closing null is
// how execve finds the end of an array.
std::vector<char*> c_strings(const std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (const std::string& text : texts) out.push_back(const_cast<char*>(text.c_str()));
  out.push_back(nullptr);
  return out;
}

// Forks and execs; the child's standard input and output go to the given descriptors (-1: /dev/null).
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::filesystem::path& work_dir, int stdin_fd, int stdout_fd, int stderr_fd) {
  // Both arrays are built before the fork: the test process may have reader threads, and a child
  // forked from it could hang on an allocator lock that another thread held.
  std::vector<char*> args = c_strings(argv);
  std::vector<char*> vars = c_strings(env);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int null_fd = ::open("/dev/null", O_RDWR);
  ::dup2(stdin_fd >= 0 ? stdin_fd : null_fd, 0);
  ::dup2(stdout_fd >= 0 ? stdout_fd : null_fd, 1);
  ::dup2(stderr_fd >= 0 ? stderr_fd : null_fd, 2);
  ::setpgid(0, 0);  // the WebKit helper processes go with it
  // A missing working directory ends the child with 126 and a failed exec with 127, so both reach
  // the caller as ordinary exit statuses.
  if (::chdir(work_dir.c_str()) != 0) ::_exit(126);
  ::execve(args[0], args.data(), vars.data());
  ::_exit(127);
}

// Polls without blocking so that the limit holds. A death by signal becomes 128 plus its number,
// so SIGKILL (9) gives 137. On a timeout the child is neither killed nor reaped; that stays with
// the caller.
std::optional<int> wait_pid(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  if (!testing::wait_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit, 20ms)) return std::nullopt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The negative pid reaches the whole group that spawn's child leads. The second kill covers a
// child that leads no group, such as Xvfb or one that has not yet reached setpgid. The blocking
// wait then reaps it.
void stop_group(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// The QR code of "trojan://pw@window.example:443", a character for each module, a line for each row.
constexpr std::string_view kQrRows = R"(
#######.#####.#.#.#######
#.....#..#.#.#..#.#.....#
#.###.#.#...####..#.###.#
#.###.#.##...#....#.###.#
#.###.#.##...####.#.###.#
#.....#..#....#.#.#.....#
#######.#.#.#.#.#.#######
.........#.##.#.#........
####..#.#...#.#.##..###.#
#..#...###.##...##.#..#..
.#..#.###..#.....#.#.##..
..###..##..#.###....###.#
#.#..##..#.#.##..##.###.#
...###.#.##..#.##.#.#.#.#
.#.##.##.#..##...#..#..#.
#.#.#..........#.#.##...#
...#..#...##.#.######.#..
........#.####..#...#.###
#######..##.#...#.#.#..##
#.....#..#.##..##...##.##
#.###.#..###..#.#####..##
#.###.#.##.#.#..###.#.###
#.###.#.##.#...#.#..#.##.
#.....#.#....###...##.#..
#######.#.#..##...#.#.###
)";

}  // namespace

std::string choose_qr_picture(QrPicture picture) {
  const std::string_view rows = picture == QrPicture::kWithCode ? kQrRows : "";
  // JSON escapes the row breaks, keeping the script on one line. With 25 modules of 8 pixels and a
  // margin of 32 on each side the canvas is 264 pixels square, and column 0 starts at x = 32. The
  // file goes in through a DataTransfer because an input accepts only a FileList, and the change
  // event is sent by hand because assigning files fires none. The caller adds the return
  // statement.
  return "const rows = " + nlohmann::json(rows).dump() +
         ".trim().split('\\n').filter(Boolean), cell = 8, margin = 4 * cell;"
         "const canvas = document.createElement('canvas');"
         "canvas.width = canvas.height = 25 * cell + 2 * margin;"
         "const drawing = canvas.getContext('2d');"
         "drawing.fillStyle = '#fff'; drawing.fillRect(0, 0, canvas.width, canvas.height); drawing.fillStyle = '#000';"
         "rows.forEach((row, y) => [...row].forEach((module, x) => module === '#' &&"
         "  drawing.fillRect(margin + x * cell, margin + y * cell, cell, cell)));"
         "const png = await new Promise((done) => canvas.toBlob(done, 'image/png'));"
         "const files = new DataTransfer(); files.items.add(new File([png], 'code.png', {type: 'image/png'}));"
         "const input = document.querySelector('input[data-input=\"picture\"]');"
         "input.files = files.files; input.dispatchEvent(new Event('change', {bubbles: true}));";
}

Xvfb::Xvfb() {
  int pipe_fds[2];
  // A plain pipe, without close-on-exec: Xvfb must inherit the write end, whose number it gets
  // after -displayfd.
  if (::pipe(pipe_fds) != 0) return;
  const std::string fd_text = std::to_string(pipe_fds[1]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    const int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1400x900x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  pid_ = pid;
  // Blocks until Xvfb reports its display: "99" and a newline give ":99". If it exits first, the
  // read meets end of file and display_ stays empty.
  std::string number;
  char c = 0;
  while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(pipe_fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

Xvfb::~Xvfb() {
  if (pid_ > 0) stop_group(pid_);
}

bool Xvfb::screenshot(const std::filesystem::path& png) const {
  const ProgramRun run = run_program({"/usr/bin/import", "-display", display_, "-window", "root", png.string()},
                                     {"PATH=/usr/bin:/bin"}, "/");
  return run.exit_status == 0 && std::filesystem::exists(png);
}

UserDirs::UserDirs() {
  // create_directories leaves the mode to the umask, so the runtime directory is narrowed to its
  // owner afterwards.
  for (const auto& dir : {home, runtime_dir, work_dir}) std::filesystem::create_directories(dir);
  ::chmod(runtime_dir.c_str(), 0700);
}

// This is the child's entire environment, since execve passes on nothing else. LANGUAGE puts
// Brazilian Portuguese first, and tests compare page text in that language.
std::vector<std::string> UserDirs::environment(const std::string& display) const {
  return {"PATH=/usr/bin:/bin", "HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime_dir.string(),
          "DISPLAY=" + display, "LANG=C.UTF-8", "LANGUAGE=pt_BR:de", "NO_AT_BRIDGE=1",
          "WEBKIT_DISABLE_DMABUF_RENDERER=1",
          // CI runs as root in a container: the web process sandbox is off there only.
          "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1"};
}

ProgramRun run_program(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::filesystem::path& work_dir, std::chrono::milliseconds limit) {
  int err_pipe[2];
  // Close-on-exec keeps the pipe out of other children; dup2 clears the flag on the copy that
  // becomes descriptor 2.
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return {};
  const pid_t pid = spawn(argv, env, work_dir, -1, -1, err_pipe[1]);
  ::close(err_pipe[1]);
  ProgramRun run;
  // Drains while the program runs, or a full pipe would block its writes and it would never exit.
  std::thread reader{[&] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(err_pipe[0], buffer, sizeof(buffer))) > 0) run.err.append(buffer, static_cast<std::size_t>(n));
  }};
  const std::optional<int> status = wait_pid(pid, limit);
  // Must come before the join: the reader ends only when every holder of the write end is gone.
  // For the same reason a command that leaves a process in the background has to redirect that
  // process's standard error.
  if (!status) stop_group(pid);
  reader.join();
  ::close(err_pipe[0]);
  run.exit_status = status.value_or(-1);
  return run;
}

DrivenInstance::DrivenInstance(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                               const std::filesystem::path& work_dir) {
  int in_pipe[2];
  int out_pipe[2];
  // Without close-on-exec a later instance would inherit this one's input pipe, and closing
  // input_fd_ would no longer give the child end of file.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0) return;
  pid_ = spawn(argv, env, work_dir, in_pipe[0], out_pipe[1], 2);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  input_fd_ = in_pipe[1];
  // The thread owns the output descriptor, and read_output closes it.
  reader_ = std::thread{[this, fd = out_pipe[0]] { read_output(fd); }};
}

DrivenInstance::~DrivenInstance() {
  if (input_fd_ >= 0) ::close(input_fd_);
  // A set exit_status_ means the pid is already reaped and may belong to another process. Killing
  // comes before the join, because the reader waits for the output to close.
  if (pid_ > 0 && !exit_status_) stop_group(pid_);
  if (reader_.joinable()) reader_.join();
}

void DrivenInstance::read_output(int fd) {
  std::string partial;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof(buffer))) > 0) {
    partial.append(buffer, static_cast<std::size_t>(n));
    std::size_t newline;
    // One read may hold several lines or part of one: "map" followed by "ped\ndo" queues "mapped"
    // and keeps "do" for the next read.
    while ((newline = partial.find('\n')) != std::string::npos) {
      std::scoped_lock lock{lines_mutex_};
      pending_.push_back(partial.substr(0, newline));
      all_lines_.push_back(pending_.back());
      partial.erase(0, newline + 1);
      lines_changed_.notify_all();
    }
  }
  ::close(fd);
  std::scoped_lock lock{lines_mutex_};
  // Wakes waiters at once when the output ends, rather than letting them sit out their limit.
  output_closed_ = true;
  lines_changed_.notify_all();
}

std::optional<std::string> DrivenInstance::wait_line(const std::string& prefix, std::chrono::milliseconds limit) {
  return wait_matching([&](const std::string& line) { return line.starts_with(prefix); }, limit);
}

// Takes the oldest matching line and leaves the others for later waits. The predicate runs with
// lines_mutex_ held, so it must not call back into this object's waits or lines_seen.
std::optional<std::string> DrivenInstance::wait_matching(const std::function<bool(const std::string&)>& matches,
                                                         std::chrono::milliseconds limit) {
  std::unique_lock lock{lines_mutex_};
  // One fixed deadline, so that a stream of unrelated lines cannot extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (matches(*it)) {
        std::string line = *it;
        pending_.erase(it);
        return line;
      }
    }
    // Checked after the scan, so lines that arrived before the output closed can still be matched.
    if (output_closed_) return std::nullopt;
    if (lines_changed_.wait_until(lock, deadline) == std::cv_status::timeout) return std::nullopt;
  }
}

std::optional<std::string> DrivenInstance::request(const std::string& verb, const std::string& rest,
                                                   const std::string& reply) {
  const std::string id = std::to_string(next_id_++);
  const std::string line = verb + " " + id + (rest.empty() ? "" : " " + rest) + "\n";
  if (::write(input_fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return std::nullopt;
  // The id must end the line or be followed by a space, otherwise "done 1" would also accept "done
  // 12". A reply "result 3 ok 5" to id 3 yields "ok 5", and a bare "done 3" yields an empty
  // string.
  const std::string prefix = reply + " " + id;
  const std::optional<std::string> got =
      wait_matching([&](const std::string& l) { return l == prefix || l.starts_with(prefix + " "); }, 30s);
  if (!got) return std::nullopt;
  return got->size() > prefix.size() ? got->substr(prefix.size() + 1) : std::string{};
}

EvalResult DrivenInstance::eval(const std::string& body) {
  const std::optional<std::string> answer = request("eval", body, "result");
  if (!answer) return {false, "no answer"};
  if (answer->starts_with("ok ")) return {true, answer->substr(3)};
  return {false, answer->starts_with("error ") ? answer->substr(6) : *answer};
}

// `want` is compared as JSON text, so a string needs its own quotes: "\"preview\"". A change that
// alters no DOM node, such as a text box's value, does not trigger the observer and may be noticed
// only by the last read when the timer fires.
std::string DrivenInstance::wait_for_value(const std::string& expression, const std::string& want,
                                           std::chrono::milliseconds limit) {
  // One line: the driver reads a script per line.
  const EvalResult result =
      eval("const want = " + nlohmann::json(want).dump() + ";" + "const read = () => { try { return " + expression +
           "; } catch (error) { return 'error: ' + error; } };"
           "const matches = (value) => JSON.stringify(value) === want;"
           "let value = read();"
           "if (!matches(value)) value = await new Promise((resolve) => {"
           "  const finish = (last) => { observer.disconnect(); clearTimeout(timer); resolve(last); };"
           "  const observer = new MutationObserver(() => { const now = read(); if (matches(now)) finish(now); });"
           "  const timer = setTimeout(() => finish(read()), " +
           std::to_string(limit.count()) +
           ");"
           "  observer.observe(document, {subtree: true, childList: true, attributes: true, characterData: true});"
           "});"
           "return value;");
  return result.ok ? result.value : "error: " + result.value;
}

std::optional<int> DrivenInstance::wait_exit(std::chrono::milliseconds limit) {
  // A child can be reaped only once, so the status is kept for later calls and the destructor.
  // After a timeout the call can be repeated.
  if (!exit_status_) exit_status_ = wait_pid(pid_, limit);
  return exit_status_;
}

// Returns a copy that also holds the lines earlier waits have taken.
std::vector<std::string> DrivenInstance::lines_seen() {
  std::scoped_lock lock{lines_mutex_};
  return all_lines_;
}

}  // namespace zorv::window_test
