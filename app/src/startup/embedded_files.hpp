// The page's files, compiled into the program at build time as Brotli streams, and the window icon.
// A generated source defines these functions; the program links exactly one page and one icon.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zorv::startup {

struct EmbeddedFile {
  std::string_view path;                 // from the page root: "/index.html", "/assets/…"
  std::span<const std::uint8_t> brotli;  // the file's content as one Brotli stream
};

struct EmbeddedPage {
  std::span<const EmbeddedFile> files;
  // "'sha256-<base64>'" of each uncompressed script, for the policy's script directive.
  std::span<const std::string_view> script_hashes;

  // Exact, case-sensitive match; no normalisation.
  std::optional<EmbeddedFile> find(std::string_view path) const;
};

const EmbeddedPage& embedded_page();

inline constexpr int kWindowIconSide = 32;
inline constexpr std::size_t kWindowIconBytes = kWindowIconSide * kWindowIconSide * 4;
// 32 x 32 RGBA, rows top to bottom, fully opaque.
std::span<const std::uint8_t, kWindowIconBytes> embedded_window_icon();

// The content type by the path's ending: .html text/html, .js text/javascript, .css text/css,
// .png image/png, .webp image/webp (and a few more a page build may emit); else octet-stream.
std::string_view page_content_type(std::string_view path);

}  // namespace zorv::startup
