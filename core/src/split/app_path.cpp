#include "split/app_path.hpp"

#include "text.hpp"

namespace zorv::split {

bool is_valid_app_path(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  const std::optional<std::u32string> scalars = text::decode_utf8(path);
  if (!scalars || scalars->size() > kMaxAppPathScalars) return false;
  for (char32_t c : *scalars) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  std::string_view rest = path;
  if (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.size() < 2) return false;
  rest.remove_prefix(1);
  for (;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace zorv::split
