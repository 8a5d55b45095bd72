/*
 * Answers the view's requests for both schemes from memory. Registration gives WebKit one callback
 * for each scheme, with the caller's PageSchemes as user data. A callback checks the request, gets
 * the bytes and ends in one of two helpers, which finish the request with content or with a bare
 * status. Every path through a callback must finish its request once, or the page would wait for
 * an answer that never comes.
 */
#include "shell/page_schemes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fd_io.hpp"
#include "shell/gobject_ptr.hpp"
#include "startup/asset_path.hpp"
#include "startup/page_origin.hpp"
#include "startup/page_response.hpp"
#include "unique_fd.hpp"

namespace zorv::shell {
namespace {

// Location photos are at most 8 MiB when stored; anything much larger is not one of ours.
constexpr std::size_t kAssetLimitBytes = 16u << 20;

// The body moves to a heap string that the GBytes deletes with its last reference, so WebKit can
// go on reading after this function has returned. Null `headers` leave the response without extra
// ones.
void finish_with_bytes(WebKitURISchemeRequest* request, std::string bytes, std::string_view content_type,
                       SoupMessageHeaders* headers = nullptr) {
  // Taken before the move below, after which `bytes` no longer has a dependable size.
  const gsize size = bytes.size();
  auto* owned = new std::string(std::move(bytes));
  GBytes* data = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GObjectPtr<GInputStream> stream{g_memory_input_stream_new_from_bytes(data)};
  // The stream holds its own reference to the data, as the response later does to the stream.
  g_bytes_unref(data);
  const GObjectPtr<WebKitURISchemeResponse> response{
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size))};
  stream.reset();
  webkit_uri_scheme_response_set_content_type(response.get(), std::string{content_type}.c_str());
  if (headers != nullptr) webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The body is an empty stream of declared length 0: the page learns the status and reason, nothing
// more.
void finish_with_status(WebKitURISchemeRequest* request, int status, const char* reason) {
  const GObjectPtr<GInputStream> stream{g_memory_input_stream_new()};
  const GObjectPtr<WebKitURISchemeResponse> response{webkit_uri_scheme_response_new(stream.get(), 0)};
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response.get(), "text/plain");
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve_page_file(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& schemes = *static_cast<PageSchemes*>(user_data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // The path leaves out the host, so the whole address is checked as well.
  if (uri == nullptr || path == nullptr || !startup::is_page_uri(uri)) {
    finish_with_status(request, 404, "Not Found");
    return;
  }
  startup::PageResponse response = startup::page_response(schemes.page, path, schemes.content_security_policy);
  if (response.status != 200) {
    finish_with_status(request, response.status, std::string{response.reason}.c_str());
    return;
  }
  // Stays null when the response carries no policy.
  SoupMessageHeaders* headers = nullptr;
  if (response.content_security_policy) {
    headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", response.content_security_policy->c_str());
  }
  finish_with_bytes(request, std::move(response.body), response.content_type, headers);
}

std::optional<std::string> read_asset(const std::filesystem::path& file) {
  // O_NOFOLLOW refuses a symbolic link as the last path component. O_NONBLOCK keeps the open from
  // hanging on a FIFO that has no writer, which would stall the main thread.
  const UniqueFd fd{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
  if (!fd.valid()) return std::nullopt;
  Result<std::string, std::error_code> bytes = read_regular_file_within(fd.get(), kAssetLimitBytes);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

void serve_asset(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& schemes = *static_cast<PageSchemes*>(user_data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const Result<std::filesystem::path> file =
      startup::resolve_asset_path(path != nullptr ? path : "", schemes.backgrounds_dir);
  // A refused path and a file that could not be read both end in the same 403, so the page cannot
  // tell them apart.
  std::optional<std::string> bytes = file ? read_asset(*file) : std::nullopt;
  if (!bytes) {
    finish_with_status(request, 403, "Forbidden");
    return;
  }
  finish_with_bytes(request, std::move(*bytes), startup::photo_content_type(file->filename().native()));
}

}  // namespace

void register_page_schemes(WebKitWebContext* context, PageSchemes& schemes) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {startup::kPageScheme, startup::kAssetScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  // The null argument is the destroy function: the context only borrows `schemes` and never frees
  // it.
  webkit_web_context_register_uri_scheme(context, startup::kPageScheme, serve_page_file, &schemes, nullptr);
  webkit_web_context_register_uri_scheme(context, startup::kAssetScheme, serve_asset, &schemes, nullptr);
}

}  // namespace zorv::shell
