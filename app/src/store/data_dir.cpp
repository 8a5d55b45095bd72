#include "store/data_dir.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace zorv::store {
namespace {

std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string{value};
}

std::optional<std::string> passwd_home_of_real_user() {
  long size_hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (true) {
    int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
    return std::string{found->pw_dir};
  }
}

}  // namespace

std::filesystem::path choose_data_dir(const DataDirSources& sources) {
  std::filesystem::path base;
  if (sources.xdg_data_home && !sources.xdg_data_home->empty() && sources.xdg_data_home->front() == '/') {
    base = *sources.xdg_data_home;
  } else if (sources.home && !sources.home->empty()) {
    base = std::filesystem::path{*sources.home} / ".local/share";
  } else if (sources.passwd_home && !sources.passwd_home->empty()) {
    base = std::filesystem::path{*sources.passwd_home} / ".local/share";
  } else {
    base = ".";
  }
  return base / kDataDirName;
}

std::filesystem::path resolve_data_dir() {
  DataDirSources sources{env_value("XDG_DATA_HOME"), env_value("HOME"), std::nullopt};
  // The password database is only asked when the environment names no home.
  if (!(sources.xdg_data_home && !sources.xdg_data_home->empty() && sources.xdg_data_home->front() == '/') &&
      !(sources.home && !sources.home->empty())) {
    sources.passwd_home = passwd_home_of_real_user();
  }
  std::filesystem::path dir = choose_data_dir(sources);

  struct stat info{};
  if (::stat(dir.c_str(), &info) == 0) return dir;  // whatever is there keeps its mode

  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  ::chmod(dir.c_str(), 0700);
  return dir;
}

}  // namespace zorv::store
