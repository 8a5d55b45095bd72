#include "sys/helper_installer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "fd_io.hpp"
#include "sys/random_uuid.hpp"
#include "text.hpp"
#include "unique_fd.hpp"

namespace zorv::sys {
namespace {

constexpr std::string_view kTempDirFallback = "/tmp";
constexpr std::size_t kCopyChunkBytes = 1 << 16;

std::string join(std::string_view dir, std::string_view name) {
  std::string path{dir};
  if (!path.empty() && !path.ends_with('/')) path += '/';
  path += name;
  return path;
}

// The errno of a failed copy, 0 on success. The copy is made fresh (O_EXCL) and takes the
// source's permission bits after writing, whatever the umask.
int copy_program(const std::string& source, const std::string& target) {
  const UniqueFd in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
  if (!in.valid()) return errno;
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return errno;
  const UniqueFd out{::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
  if (!out.valid()) return errno;
  std::vector<char> buffer(kCopyChunkBytes);
  for (;;) {
    const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    if (auto written = write_all(out.get(), {buffer.data(), static_cast<std::size_t>(got)}); !written) {
      return written.error().value();
    }
  }
  if (::fchmod(out.get(), info.st_mode & 07777) != 0) return errno;
  return 0;
}

Error failed(std::string text) { return Error{InstallerCode::kInstallFailed, std::move(text)}; }

Status copy_and_run(const std::string& source_dir, const std::string& scratch, ProcessRunner& runner,
                    std::string_view pkexec) {
  for (std::string_view program : {kHelperProgramName, kSingBoxProgramName}) {
    if (const int error = copy_program(join(source_dir, program), join(scratch, program)); error != 0) {
      return failed(std::string{program} + ": " + os_error_text(error));
    }
  }
  ProcessCommand command{.program = std::string(pkexec),
                         .args = {join(scratch, kHelperProgramName), "install", scratch},
                         .search_path = false};
  const auto ran = runner.run(command);
  if (!ran) return failed(ran.error().detail);
  // Dismissed, refused or a failed install as root: the exit status is all that comes back.
  if (!ran->status.success()) return Error{InstallerCode::kInstallCancelled, describe_exit_status(ran->status)};
  return {};
}

}  // namespace

std::string installer_error_answer(const Error& error) {
  if (error.code == InstallerCode::kInstallFailed) return error.detail;
  return std::string{error.code.text()};
}

std::optional<std::string> appimage_mount_dir(const Environment& environment) {
  std::optional<std::string> dir = environment.variable("APPDIR");
  if (!dir || !text::is_valid_utf8(*dir) || !dir->starts_with('/')) return std::nullopt;
  return dir;
}

std::string installer_temp_dir(const Environment& environment) {
  std::optional<std::string> dir = environment.variable("TMPDIR");
  if (!dir || !dir->starts_with('/')) return std::string{kTempDirFallback};
  return *dir;
}

Status run_helper_installer(std::string_view mount_dir, std::string_view temp_dir, ProcessRunner& runner,
                            std::string_view pkexec) {
  const std::string source_dir = join(mount_dir, kAppImageProgramsDir);
  const std::string scratch = join(temp_dir, std::string{kScratchPrefix} + random_uuid_v4());
  // mkdir refuses an existing name, link or not: the directory is ours and private.
  if (::mkdir(scratch.c_str(), 0700) != 0) return failed(os_error_text(errno));

  Status outcome = copy_and_run(source_dir, scratch, runner, pkexec);
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return outcome;
}

}  // namespace zorv::sys
