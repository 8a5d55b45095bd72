// Where the page lives inside the web view: our own scheme, never a file or network address.
#pragma once

#include <string_view>

namespace zorv::startup {

inline constexpr const char* kPageScheme = "zorv";
inline constexpr const char* kAssetScheme = "asset";
inline constexpr std::string_view kPageOrigin = "zorv://localhost";
inline constexpr const char* kPageUrl = "zorv://localhost/index.html";

// A document of the embedded page: the only thing the view may show and the only caller the
// command bus answers.
constexpr bool is_page_uri(std::string_view uri) {
  return uri.starts_with(kPageOrigin) && uri.size() > kPageOrigin.size() && uri[kPageOrigin.size()] == '/';
}

}  // namespace zorv::startup
