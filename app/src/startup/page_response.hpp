// What the page scheme answers for a path of the embedded table, apart from the web view's types.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "startup/embedded_files.hpp"

namespace zorv::startup {

inline constexpr std::string_view kDocumentPath = "/index.html";

struct PageResponse {
  int status = 404;
  std::string_view reason = "Not Found";
  std::string_view content_type = "text/plain";
  std::string body;
  std::optional<std::string> content_security_policy;  // only on the document
};

// The decoded file with its type, and the policy on "/index.html"; 404 for a path not in the table.
PageResponse page_response(const EmbeddedPage& page, std::string_view path, const std::string& policy);

}  // namespace zorv::startup
