#include "posix_process_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

#include "posix_child.hpp"

extern char** environ;

namespace zorv {
namespace {

// One pipe: the child's end is dup2'ed onto its stream; the parent's end is non-blocking so that
// run() can feed and drain several pipes from one poll loop without deadlocking.
struct PipeEnds {
  UniqueFd child_end;
  UniqueFd parent_end;
};

Result<PipeEnds> make_pipe(bool child_reads) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Error{ProcessCode::kStartFailed, os_error_text(errno)};
  PipeEnds ends;
  ends.child_end.reset(child_reads ? fds[0] : fds[1]);
  ends.parent_end.reset(child_reads ? fds[1] : fds[0]);
  ::fcntl(ends.parent_end.get(), F_SETFL, ::fcntl(ends.parent_end.get(), F_GETFL) | O_NONBLOCK);
  return ends;
}

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// Blocks SIGPIPE in this thread while writing to a child, so a child that exits early gives EPIPE
// instead of killing the daemon; a SIGPIPE raised meanwhile is consumed before unblocking.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_set_);
    sigaddset(&pipe_set_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipe_set_, &previous_);
  }
  ~SigpipeBlock() {
    if (!was_pending_) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        const timespec no_wait{0, 0};
        while (::sigtimedwait(&pipe_set_, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_set_;
  sigset_t previous_;
  bool was_pending_ = false;
};

Result<void> connect_stream(posix_spawn_file_actions_t* actions, StreamMode mode, int target, bool child_reads,
                            UniqueFd& child_end, UniqueFd& parent_end) {
  switch (mode) {
    case StreamMode::kInherit:
      return {};
    case StreamMode::kDiscard:
      ::posix_spawn_file_actions_addopen(actions, target, "/dev/null", child_reads ? O_RDONLY : O_WRONLY, 0);
      return {};
    case StreamMode::kPipe: {
      auto ends = make_pipe(child_reads);
      if (!ends) return ends.error();
      child_end = std::move(ends->child_end);
      parent_end = std::move(ends->parent_end);
      ::posix_spawn_file_actions_adddup2(actions, child_end.get(), target);
      return {};
    }
  }
  return {};
}

// Drains whatever is readable now; closes the fd at end of stream or on error.
void drain(UniqueFd& fd, std::string& sink) {
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      sink.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    fd.reset();
    return;
  }
}

}  // namespace

Result<std::unique_ptr<ChildProcess>> PosixProcessRunner::start(const ProcessCommand& command) {
  SpawnActions actions;
  UniqueFd child_in, child_out, child_err, parent_in, parent_out, parent_err;
  if (auto r = connect_stream(actions.get(), command.stdin_mode, STDIN_FILENO, true, child_in, parent_in); !r) {
    return r.error();
  }
  if (auto r = connect_stream(actions.get(), command.stdout_mode, STDOUT_FILENO, false, child_out, parent_out); !r) {
    return r.error();
  }
  if (auto r = connect_stream(actions.get(), command.stderr_mode, STDERR_FILENO, false, child_err, parent_err); !r) {
    return r.error();
  }
  if (!command.working_dir.empty()) {
    ::posix_spawn_file_actions_addchdir_np(actions.get(), command.working_dir.c_str());
  }

  // The daemon ignores SIGPIPE and may block signals in its threads; a child starts clean.
  SpawnAttributes attributes;
  sigset_t empty_mask;
  sigemptyset(&empty_mask);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGQUIT}) sigaddset(&defaults, sig);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (command.new_process_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    ::posix_spawnattr_setpgroup(attributes.get(), 0);
  }
  ::posix_spawnattr_setsigmask(attributes.get(), &empty_mask);
  ::posix_spawnattr_setsigdefault(attributes.get(), &defaults);
  ::posix_spawnattr_setflags(attributes.get(), flags);

  std::vector<std::string> argv_storage;
  argv_storage.reserve(command.args.size() + 1);
  argv_storage.push_back(command.program);
  argv_storage.insert(argv_storage.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int rc =
      command.search_path
          ? ::posix_spawnp(&pid, command.program.c_str(), actions.get(), attributes.get(), argv.data(), environ)
          : ::posix_spawn(&pid, command.program.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  if (rc != 0) return Error{ProcessCode::kStartFailed, os_error_text(rc)};
  return std::unique_ptr<ChildProcess>(std::make_unique<PosixChild>(
      pid, command.new_process_group, std::move(parent_in), std::move(parent_out), std::move(parent_err)));
}

Result<RunOutput> PosixProcessRunner::run(const ProcessCommand& command, std::string_view stdin_text) {
  auto started = start(command);
  if (!started) return started.error();
  ChildProcess& child = **started;
  UniqueFd in = child.take_stdin();
  UniqueFd out = child.take_stdout();
  UniqueFd err = child.take_stderr();
  RunOutput output;
  std::optional<int> input_error;

  {
    SigpipeBlock no_sigpipe;
    if (in.valid() && stdin_text.empty()) in.reset();
    while (in.valid() || out.valid() || err.valid()) {
      pollfd fds[3];
      nfds_t count = 0;
      if (in.valid()) fds[count++] = {in.get(), POLLOUT, 0};
      if (out.valid()) fds[count++] = {out.get(), POLLIN, 0};
      if (err.valid()) fds[count++] = {err.get(), POLLIN, 0};
      if (::poll(fds, count, -1) < 0) {
        if (errno == EINTR) continue;
        input_error = errno;
        // Closing our ends lets a child blocked on a full pipe end instead of waiting for ever.
        in.reset();
        out.reset();
        err.reset();
        break;
      }
      for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0) continue;
        if (in.valid() && fds[i].fd == in.get()) {
          const ssize_t n = ::write(in.get(), stdin_text.data(), stdin_text.size());
          if (n > 0) {
            stdin_text.remove_prefix(static_cast<std::size_t>(n));
            if (stdin_text.empty()) in.reset();
          } else if (n == 0) {
            input_error = EIO;  // a write that accepts nothing
            in.reset();
          } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            input_error = errno;
            in.reset();
          }
        } else if (out.valid() && fds[i].fd == out.get()) {
          drain(out, output.stdout_text);
        } else if (err.valid() && fds[i].fd == err.get()) {
          drain(err, output.stderr_text);
        }
      }
    }
  }

  auto status = child.wait();
  if (!status) return status.error();
  if (input_error) return Error{ProcessCode::kInputFailed, os_error_text(*input_error)};
  output.status = *status;
  return output;
}

}  // namespace zorv
