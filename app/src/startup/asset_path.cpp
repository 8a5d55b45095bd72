/*
 * Turns an asset URL path into the canonical path of a photo, refusing at the first check that
 * fails. The checks on the text alone come first: decoding, NUL, leading slash, segments and name.
 * Only then are the folder and the file resolved and compared, because a link shows its target
 * only once resolved. Refusals share one code and differ in their detail text.
 */
#include "startup/asset_path.hpp"

#include <sys/stat.h>

#include <system_error>

#include "pictures/background_files.hpp"
#include "text.hpp"

namespace zorv::startup {
namespace {

Error not_allowed(std::string detail) { return Error{StartupCode::kNotAllowed, std::move(detail)}; }

// The argument must start with '/', which is dropped without a look. "/a/b" is checked as "a" then
// "b"; "/", "/a/" and "/a//b" all yield an empty segment and fail.
bool has_only_plain_segments(std::string_view absolute_path) {
  std::string_view rest = absolute_path.substr(1);
  while (true) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace

Result<std::filesystem::path> resolve_asset_path(std::string_view url_path,
                                                 const std::optional<std::filesystem::path>& backgrounds_dir) {
  if (!backgrounds_dir) return not_allowed("no photo folder");
  // Drops one slash only: "/%2Fhome" and "//home" both decode to "/home", while "/home" becomes
  // "home" and is refused as not absolute.
  if (url_path.starts_with('/')) url_path.remove_prefix(1);
  const std::optional<std::string> decoded = text::percent_decode(url_path);
  if (!decoded) return not_allowed("broken percent-escape");
  // A C call such as stat stops at a NUL and would see a shorter path than the one checked here.
  if (decoded->find('\0') != std::string::npos) return not_allowed("NUL in path");
  if (decoded->empty() || decoded->front() != '/') return not_allowed("not an absolute path");
  if (!has_only_plain_segments(*decoded)) return not_allowed("empty, . or .. segment");
  if (!pictures::is_photo_file_name(std::filesystem::path{*decoded}.filename().native()))
    return not_allowed("not a photo name");

  std::error_code error;
  const std::filesystem::path canonical_dir = std::filesystem::canonical(*backgrounds_dir, error);
  if (error) return not_allowed("no backgrounds folder");
  const std::filesystem::path file = std::filesystem::canonical(*decoded, error);
  if (error) return not_allowed("no such file");
  // Comparing the parent itself, not a text prefix, also rules out sub-folders and siblings such
  // as "backgrounds2".
  if (file.parent_path() != canonical_dir) return not_allowed("outside the backgrounds folder");
  // Resolving a link can change the name: "a.png" may point at "notes.txt" in the same folder.
  if (!pictures::is_photo_file_name(file.filename().native())) return not_allowed("link to a name that is no photo");
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return not_allowed("not a regular file");
  return file;
}

// Every ending but the two tested counts as JPEG, so the answer means something only for a name
// that passed the photo rule.
std::string_view photo_content_type(std::string_view name) {
  if (name.ends_with(".webp")) return "image/webp";
  if (name.ends_with(".png")) return "image/png";
  return "image/jpeg";
}

}  // namespace zorv::startup
