#include "apps/rooted_file_system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "fd_io.hpp"

namespace zorv::apps {
namespace {

std::optional<std::string> read_link_at(int dir_fd, const char* name) {
  std::string buffer(256, '\0');
  while (true) {
    const ssize_t n = ::readlinkat(dir_fd, name, buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    if (buffer.size() >= (1u << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

RootedFileSystem::RootedFileSystem(const std::string& root) {
  char resolved[PATH_MAX];
  root_ = ::realpath(root.c_str(), resolved) != nullptr ? resolved : root;
  if (root_ != "/") root_fd_ = UniqueFd{::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
}

UniqueFd RootedFileSystem::open_path(const std::string& path, int flags) const {
  flags |= O_CLOEXEC;
  if (root_ == "/" || path.empty() || path.front() != '/') return UniqueFd{::openat(AT_FDCWD, path.c_str(), flags)};
  if (!root_fd_.valid()) return UniqueFd{};
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags);
  how.resolve = RESOLVE_IN_ROOT;
  return UniqueFd{static_cast<int>(::syscall(SYS_openat2, root_fd_.get(), path.c_str(), &how, sizeof how))};
}

std::optional<std::string> RootedFileSystem::inside_root(std::string real_path) const {
  if (root_ == "/") return real_path;
  if (real_path == root_) return "/";
  if (real_path.size() > root_.size() && real_path.starts_with(root_) && real_path[root_.size()] == '/') {
    return real_path.substr(root_.size());
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> RootedFileSystem::list_directory(const std::string& path) const {
  UniqueFd fd = open_path(path, O_RDONLY | O_DIRECTORY);
  if (!fd.valid()) return std::nullopt;
  std::unique_ptr<DIR, DirCloser> dir{::fdopendir(fd.get())};
  if (!dir) return std::nullopt;
  fd.release();  // the DIR owns it now
  std::vector<std::string> names;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) break;  // the end, or an error: keep what was read
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  return names;
}

std::optional<std::string> RootedFileSystem::read_regular_file(const std::string& path, std::size_t max_bytes) const {
  const UniqueFd fd = open_path(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!fd.valid()) return std::nullopt;
  Result<std::string, std::error_code> content = read_regular_file_within(fd.get(), max_bytes);
  if (!content) return std::nullopt;
  return std::move(*content);
}

bool RootedFileSystem::is_regular_file(const std::string& path) const {
  const UniqueFd fd = open_path(path, O_PATH);
  struct stat info {};
  return fd.valid() && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode);
}

bool RootedFileSystem::is_directory(const std::string& path) const {
  const UniqueFd fd = open_path(path, O_PATH);
  struct stat info {};
  return fd.valid() && ::fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> RootedFileSystem::canonical_path(const std::string& path) const {
  const UniqueFd fd = open_path(path, O_PATH);
  if (!fd.valid()) return std::nullopt;
  // The kernel keeps the resolved path of every open file; it is the canonical path.
  const std::string proc_link = "/proc/self/fd/" + std::to_string(fd.get());
  std::optional<std::string> real_path = read_link_at(AT_FDCWD, proc_link.c_str());
  if (!real_path || real_path->empty() || real_path->front() != '/') return std::nullopt;
  return inside_root(std::move(*real_path));
}

std::optional<std::string> RootedFileSystem::link_target(const std::string& path) const {
  const UniqueFd fd = open_path(path, O_PATH | O_NOFOLLOW);
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
  return read_link_at(fd.get(), "");
}

}  // namespace zorv::apps
