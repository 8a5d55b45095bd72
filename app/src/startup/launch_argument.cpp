/*
 * Turns one piece of start-up text into an import request or nothing. The trimmed text's scheme
 * decides the path: a known link scheme returns the text itself with no file name, a zorv address
 * that is not the import form is refused outright, and the rest is tried as a file path. The file
 * branch checks the name before it opens anything and the encoding once the contents are read.
 * LaunchArgument stands apart and holds one finished request until it is taken.
 */
#include "startup/launch_argument.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "fd_io.hpp"
#include "text.hpp"
#include "unique_fd.hpp"

namespace zorv::startup {
namespace {

constexpr std::array<std::string_view, 8> kLinkSchemes = {"ss",    "hy2",   "vpn",    "tuic",
                                                          "vless", "vmess", "trojan", "hysteria2"};
constexpr std::string_view kZorvImportPrefix = "zorv://import?";
constexpr std::string_view kFilePrefix = "file://";

enum class SchemeKind { kLink, kRefused, kOther };

SchemeKind classify_scheme(std::string_view text) {
  const std::size_t end = text.find("://");
  if (end == std::string_view::npos) return SchemeKind::kOther;
  const std::string scheme = text::to_ascii_lower(text.substr(0, end));
  for (std::string_view accepted : kLinkSchemes) {
    if (scheme == accepted) return SchemeKind::kLink;
  }
  if (scheme == "zorv") return text.starts_with(kZorvImportPrefix) ? SchemeKind::kLink : SchemeKind::kRefused;
  return SchemeKind::kOther;
}

// The last ordinary component after trailing "/" and "." components; none for "..", the root, "."
// and the empty path.
std::optional<std::string_view> file_name_of(std::string_view path) {
  // "/a/x.conf/." first gives ".", is cut to "/a/x.conf", and then gives "x.conf". "/" is cut to
  // the empty path, which ends the loop.
  while (!path.empty()) {
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!last.empty() && last != ".") {
      if (last == "..") return std::nullopt;
      return last;
    }
    if (slash == std::string_view::npos) return std::nullopt;
    path = path.substr(0, slash);
  }
  return std::nullopt;
}

bool has_import_file_ending(std::string_view name) {
  const std::string lower = text::to_ascii_lower(name);
  return lower.ends_with(".conf") || lower.ends_with(".ovpn");
}

// None for anything but a regular file of at most `limit` bytes: a FIFO named x.conf must not
// hang start-up, and a huge file is not read at all.
std::optional<std::string> read_small_regular_file(const std::string& path, std::size_t limit) {
  const UniqueFd fd{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (!fd.valid()) return std::nullopt;
  Result<std::string, std::error_code> contents = read_regular_file_within(fd.get(), limit);
  if (!contents) return std::nullopt;
  return std::move(*contents);
}

}  // namespace

std::optional<ImportRequest> read_launch_file(std::string_view path) {
  if (path.starts_with(kFilePrefix)) path.remove_prefix(kFilePrefix.size());
  const std::optional<std::string_view> name = file_name_of(path);
  if (!name || !has_import_file_ending(*name)) return std::nullopt;
  // open() stops at the first NUL, so the file opened would differ from the name whose ending was
  // checked.
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  std::optional<std::string> contents = read_small_regular_file(std::string{path}, kLaunchTextLimitBytes);
  if (!contents || !text::is_valid_utf8(*contents)) return std::nullopt;
  return ImportRequest{std::move(*contents), std::string{*name}};
}

std::optional<ImportRequest> parse_launch_argument(std::string_view text) {
  const std::string_view trimmed = text::trim(text);
  switch (classify_scheme(trimmed)) {
    case SchemeKind::kLink:
      if (trimmed.size() > kLaunchTextLimitBytes) return std::nullopt;
      return ImportRequest{std::string{trimmed}, std::nullopt};
    case SchemeKind::kRefused:
      return std::nullopt;
    case SchemeKind::kOther:
      break;
  }
  return read_launch_file(trimmed);
}

std::optional<ImportRequest> LaunchArgument::take() {
  std::scoped_lock lock{request_mutex_};
  std::optional<ImportRequest> taken = std::move(request_);
  // A moved-from optional still holds a value, so without the reset a second take would return a
  // hollow request.
  request_.reset();
  return taken;
}

}  // namespace zorv::startup
