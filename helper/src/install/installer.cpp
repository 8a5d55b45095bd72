#include "install/installer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "fd_io.hpp"
#include "install/unit_file.hpp"
#include "sys/daemon_error.hpp"
#include "sys/own_executable.hpp"
#include "unique_fd.hpp"

namespace zorv::helper {
namespace {

constexpr const char* kPrograms[] = {"zorv-vpn-helper", "sing-box"};
constexpr std::size_t kCopyChunkBytes = 1 << 16;

Error system_failure(const std::error_code& error) {
  return Error{DaemonCode::kInstallFailed, os_error_text(error.value())};
}

Error os_failure(int error_number) { return Error{DaemonCode::kInstallFailed, os_error_text(error_number)}; }

// The source directory is one the user filled (the AppImage's scratch copy), and what is copied
// becomes a world-readable program run as root: a link there could name any file root can read,
// and a FIFO or a device would hang the copy or never end it. So only a regular file, opened
// without following a final link, is taken.
Result<UniqueFd> open_source_program(const std::filesystem::path& path, const std::string& name) {
  UniqueFd in{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
  if (!in.valid()) return os_failure(errno);
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return os_failure(errno);
  if (!S_ISREG(info.st_mode)) return Error{DaemonCode::kInstallFailed, name + " is not a regular file"};
  return in;
}

Status copy_contents(int in, int out) {
  std::vector<char> buffer(kCopyChunkBytes);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return os_failure(errno);
    if (got == 0) return {};
    if (auto written = write_all(out, {buffer.data(), static_cast<std::size_t>(got)}); !written) {
      return os_failure(written.error().value());
    }
  }
}

// Copy beside, then rename over: a running daemon keeps its open program file, and no one ever
// sees a half-written program under the real name.
Status install_program(const std::filesystem::path& source_dir, const std::filesystem::path& target_dir,
                       const std::string& name) {
  Result<UniqueFd> in = open_source_program(source_dir / name, name);
  if (!in) return in.error();
  const std::filesystem::path sibling = target_dir / ("." + name + ".new");
  ::unlink(sibling.c_str());  // what an earlier failed run left; absence is fine
  const UniqueFd out{::open(sibling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700)};
  if (!out.valid()) return os_failure(errno);
  if (auto copied = copy_contents(in->get(), out.get()); !copied) return copied;
  if (::fchmod(out.get(), 0755) != 0) return os_failure(errno);
  std::error_code error;
  std::filesystem::rename(sibling, target_dir / name, error);
  if (error) return system_failure(error);
  return {};
}

Status run_systemctl(ProcessRunner& runner, std::vector<std::string> args) {
  const std::string subcommand = args.front();
  ProcessCommand command;
  command.program = "systemctl";
  command.args = std::move(args);
  command.search_path = true;
  auto output = runner.run(command);
  if (!output) return Error{DaemonCode::kInstallFailed, output.error().detail};
  if (!output->status.success()) return Error{DaemonCode::kInstallFailed, "systemctl " + subcommand + " failed"};
  return {};
}

}  // namespace

Status install_helper(const std::optional<std::filesystem::path>& source_dir, ProcessRunner& runner,
                      const InstallPaths& paths) {
  std::filesystem::path source;
  if (source_dir) {
    source = *source_dir;
  } else {
    const std::optional<std::filesystem::path> own = own_executable_path();
    if (!own || !own->has_parent_path()) {
      return Error{DaemonCode::kInstallFailed, "cannot determine the directory of the running program"};
    }
    source = own->parent_path();
  }

  std::error_code error;
  std::filesystem::create_directories(paths.target_dir, error);
  if (error) return system_failure(error);
  std::filesystem::permissions(paths.target_dir, static_cast<std::filesystem::perms>(0755),
                               std::filesystem::perm_options::replace, error);
  if (error) return system_failure(error);

  for (const char* name : kPrograms) {
    if (auto installed = install_program(source, paths.target_dir, name); !installed) return installed;
  }
  if (auto written = write_unit_file(paths.unit_file); !written)
    return Error{DaemonCode::kInstallFailed, written.error().detail};

  if (auto r = run_systemctl(runner, {"daemon-reload"}); !r) return r;
  if (auto r = run_systemctl(runner, {"enable", std::string(kServiceName)}); !r) return r;
  if (auto r = run_systemctl(runner, {"restart", std::string(kServiceName)}); !r) return r;
  return {};
}

int run_installer(const std::optional<std::filesystem::path>& source_dir, ProcessRunner& runner,
                  const InstallPaths& paths) {
  if (auto installed = install_helper(source_dir, runner, paths); !installed) {
    std::fprintf(stderr, "install failed: %s\n", installed.error().detail.c_str());
    std::fflush(stderr);
    return 1;
  }
  std::fputs("installed\n", stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace zorv::helper
