// Which documents count as the page: the embedded one, and under the debug build also the
// development server's.
#pragma once

#include <string_view>

#include "startup/page_origin.hpp"

namespace zorv::shell {

#ifdef ZORV_SHELL_DEBUG
inline constexpr const char* kDevServerUrl = "http://localhost:1420/";
#endif

inline bool shows_page(std::string_view uri) {
#ifdef ZORV_SHELL_DEBUG
  if (uri.starts_with(kDevServerUrl)) return true;
#endif
  return startup::is_page_uri(uri);
}

}  // namespace zorv::shell
