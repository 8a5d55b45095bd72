// The launch argument: the first command-line argument, or the line a second start hands over.
// It names something for the import flow (a share link or a .conf/.ovpn file) or nothing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "startup/import_request.hpp"

namespace zorv::startup {

inline constexpr std::size_t kLaunchTextLimitBytes = 65536;

// Selects and reads; never judges the configuration. Every refusal is none. A relative file path is
// taken against the working directory of this process.
std::optional<ImportRequest> parse_launch_argument(std::string_view text);

// The file rule on its own: the text of a regular file whose name ends in .conf or .ovpn, at most
// 65536 bytes of UTF-8. Opened without blocking, so a FIFO named x.conf cannot stall start-up.
std::optional<ImportRequest> read_launch_file(std::string_view path);

// The parsed launch argument of the first start, handed to the page once.
class LaunchArgument {
 public:
  explicit LaunchArgument(std::optional<ImportRequest> request) : request_(std::move(request)) {}

  // The request the first time, none after that.
  std::optional<ImportRequest> take();

 private:
  std::mutex request_mutex_;  // guards request_ only
  std::optional<ImportRequest> request_;
};

}  // namespace zorv::startup
