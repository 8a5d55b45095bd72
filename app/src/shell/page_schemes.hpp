// The view's two schemes: "zorv" serves the embedded page (Brotli-decoded, the policy on the
// document), "asset" serves the cached location photos and nothing else.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>
#include <string>

#include "startup/embedded_files.hpp"

namespace zorv::shell {

struct PageSchemes {
  const startup::EmbeddedPage& page;
  std::string content_security_policy;  // sent with "/index.html"
  std::optional<std::filesystem::path> backgrounds_dir;
};

// Registers both schemes on the context as secure and CORS-enabled (the page's module script is
// loaded with crossorigin). `schemes` must outlive the context.
void register_page_schemes(WebKitWebContext* context, PageSchemes& schemes);

}  // namespace zorv::shell
