/*
 * Looks up page files by path and maps path endings to content types, both by a linear search with
 * a fallback. A found entry is a copy of views, so its bytes still belong to the embedded data.
 */
#include "startup/embedded_files.hpp"

#include <array>
#include <utility>

namespace zorv::startup {

std::optional<EmbeddedFile> EmbeddedPage::find(std::string_view path) const {
  for (const EmbeddedFile& file : files) {
    if (file.path == path) return file;
  }
  return std::nullopt;
}

std::string_view page_content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".css", "text/css"},
      {".png", "image/png"},
      {".webp", "image/webp"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
      {".jpg", "image/jpeg"},
  }};
  // The order does not matter, as no ending is the tail of another. Case does: "/a.JS" and
  // "/a.js.map" both fall through to octet-stream.
  for (const auto& [ending, type] : kTypes) {
    if (path.ends_with(ending)) return type;
  }
  return "application/octet-stream";
}

}  // namespace zorv::startup
