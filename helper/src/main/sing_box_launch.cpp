#include "main/sing_box_launch.hpp"

#include "sys/process_fd.hpp"

namespace zorv::helper {

std::vector<std::string> sing_box_arguments(const DaemonPaths& paths) {
  return {"run", "-c", paths.active_config.string(), "-D", paths.state_dir.string(), "--disable-color"};
}

Result<SingBoxRun> launch_sing_box(ProcessRunner& runner, const std::string& program, const DaemonPaths& paths) {
  ProcessCommand command;
  command.program = program;
  command.args = sing_box_arguments(paths);
  command.stdin_mode = StreamMode::kDiscard;
  command.stdout_mode = StreamMode::kPipe;
  command.stderr_mode = StreamMode::kPipe;
  auto started = runner.start(command);
  if (!started) return Error{started.error().code, started.error().detail};
  std::unique_ptr<ChildProcess> process = std::move(*started);
  UniqueFd out = process->take_stdout();
  UniqueFd err = process->take_stderr();
  UniqueFd process_fd = open_process_fd(process->pid());
  return SingBoxRun{TunnelChild(std::move(process), std::move(process_fd)), std::move(out), std::move(err)};
}

}  // namespace zorv::helper
