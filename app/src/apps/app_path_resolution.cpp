#include "apps/app_path_resolution.hpp"

#include <array>

#include "apps/path_text.hpp"
#include "split/app_path.hpp"
#include "text.hpp"

namespace zorv::apps {
namespace {

constexpr std::string_view kFlatpakCommandOption = "--command=";
constexpr std::string_view kSnapBinPrefix = "/snap/bin/";
constexpr std::array<std::string_view, 4> kUsrAppParents = {"lib", "lib64", "share", "libexec"};
constexpr std::array<std::string_view, 2> kUsrLocalAppParents = {"share", "lib"};
constexpr std::array<std::string_view, 4> kSharedDirectoryNames = {"jvm", "bin", "sbin", "node_modules"};

std::optional<ResolvedAppPath> checked(ResolvedAppPath resolved) {
  if (!split::is_valid_app_path(resolved.path)) return std::nullopt;
  return resolved;
}

std::optional<ResolvedAppPath> flatpak_command_path(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument.starts_with(kFlatpakCommandOption)) {
      return checked({"/app/bin/" + argument.substr(kFlatpakCommandOption.size()), true});
    }
  }
  return std::nullopt;
}

std::optional<std::string> non_empty_key(const DesktopKeys& keys, std::string_view key) {
  auto value = find_key(keys, key);
  if (!value || value->empty()) return std::nullopt;
  return std::string{*value};
}

// Absent when the program is no snap.
std::optional<std::string> snap_name(std::string_view program, std::string_view base, const DesktopKeys& keys) {
  if (auto instance = non_empty_key(keys, "X-SnapInstanceName")) return instance;
  if (!program.starts_with(kSnapBinPrefix)) return std::nullopt;
  return std::string{base.substr(0, base.find('.'))};
}

// The program's file: as written when it holds a "/", else the first regular file of that name
// in PATH (an empty piece is the working directory).
std::optional<std::string> find_program(const std::string& program, const AppsPlatform& platform) {
  if (program.find('/') != std::string::npos) return program;
  std::optional<std::string> search_path = platform.environment.variable("PATH");
  if (!search_path || !text::is_valid_utf8(*search_path)) search_path = std::string{kDefaultProgramSearchPath};
  for (std::string_view directory : split_pieces(*search_path, ':')) {
    std::string candidate = join_path(directory, program);
    if (platform.files.is_regular_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<ResolvedAppPath> program_file_path(const std::string& program, const AppsPlatform& platform) {
  const std::optional<std::string> found = find_program(program, platform);
  if (!found) return std::nullopt;
  std::optional<std::string> canonical = platform.files.canonical_path(*found);
  if (!canonical || !text::is_valid_utf8(*canonical)) return std::nullopt;
  if (canonical->ends_with(".AppImage") || canonical->ends_with(".appimage")) {
    return checked({std::move(*canonical), true});
  }
  if (auto directory = app_directory_of(*canonical)) return ResolvedAppPath{std::move(*directory), false};
  return checked({std::move(*canonical), false});
}

}  // namespace

std::optional<std::string> app_directory_of(std::string_view canonical_program) {
  while (canonical_program.starts_with('/')) canonical_program.remove_prefix(1);
  std::vector<std::string_view> directories = split_pieces(canonical_program, '/');
  directories.pop_back();  // the file name
  const std::size_t d = directories.size();
  if (d < 2) return std::nullopt;

  std::size_t k = 0;
  if (directories[0] == "opt") {
    k = d;  // the file's own directory
  } else if (directories[0] == "usr" && d >= 3) {
    if (text::is_one_of(directories[1], kUsrAppParents)) {
      k = 3;
    } else if (directories[1] == "local" && d >= 4 && text::is_one_of(directories[2], kUsrLocalAppParents)) {
      k = 4;
    }
  }
  if (k == 0) return std::nullopt;

  const std::string_view name = directories[k - 1];
  if (name.find("-linux-") != std::string_view::npos || name.starts_with("python") ||
      text::is_one_of(name, kSharedDirectoryNames)) {
    return std::nullopt;
  }
  std::string directory = "/";
  for (std::size_t i = 0; i < k; ++i) {
    directory += directories[i];
    directory += '/';
  }
  if (!split::is_valid_app_path(directory)) return std::nullopt;
  return directory;
}

std::optional<ResolvedAppPath> resolve_app_path(const std::vector<std::string>& arguments, const DesktopKeys& keys,
                                                const AppsPlatform& platform) {
  if (arguments.empty()) return std::nullopt;
  const std::string& program = arguments.front();
  const std::optional<std::string_view> base = base_name(program);
  if (!base) return std::nullopt;
  if (*base == "flatpak") return flatpak_command_path(arguments);
  if (auto snap = snap_name(program, *base, keys)) return checked({"/snap/" + *snap + "/", false});
  return program_file_path(program, platform);
}

}  // namespace zorv::apps
