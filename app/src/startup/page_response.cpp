#include "startup/page_response.hpp"

#include "startup/brotli_stream.hpp"

namespace zorv::startup {

PageResponse page_response(const EmbeddedPage& page, std::string_view path, const std::string& policy) {
  const std::optional<EmbeddedFile> file = page.find(path);
  if (!file) return {};
  Result<std::string> content = brotli_decode(file->brotli);
  // A stream that does not decode is a build fault; never serve half a file.
  if (!content) return {500, "Internal Server Error", "text/plain", {}, std::nullopt};
  PageResponse response{200, "OK", page_content_type(file->path), std::move(content).value(), std::nullopt};
  if (file->path == kDocumentPath) response.content_security_policy = policy;
  return response;
}

}  // namespace zorv::startup
