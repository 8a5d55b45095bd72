#include "store/data_dir.hpp"

#include <sys/stat.h>

#include <system_error>

#include "sys/environment.hpp"
#include "sys/xdg_base_dir.hpp"

namespace zorv::store {

std::filesystem::path choose_data_dir(const sys::Environment& environment) {
  return sys::xdg_base_dir(environment, "XDG_DATA_HOME", ".local/share").value_or(".") / kDataDirName;
}

std::filesystem::path resolve_data_dir() {
  std::filesystem::path dir = choose_data_dir(sys::ProcessEnvironment{});

  struct stat info {};
  if (::stat(dir.c_str(), &info) == 0) return dir;  // whatever is there keeps its mode

  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  ::chmod(dir.c_str(), 0700);
  return dir;
}

}  // namespace zorv::store
