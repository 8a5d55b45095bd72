// What goes into the HTTP client and what comes back: plain records, no library types.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.hpp"

namespace zorv::api {

enum class HttpMethod { kGet, kPost };

std::string_view to_text(HttpMethod method);

// Name and value as sent or received, byte for byte.
using HttpHeader = std::pair<std::string, std::string>;

enum class RedirectPolicy {
  kNever,        // a 3xx is the reply
  kFollowHttps,  // up to kMaxRedirects, and only to https addresses
};

inline constexpr long kMaxRedirects = 3;

struct HttpRequest {
  HttpMethod method = HttpMethod::kGet;
  std::string url;
  std::vector<HttpHeader> headers;  // sent in this order, after the client's own
  std::optional<std::string> body;
  // Replaces the client's overall limit for this request; the connect limit still applies.
  std::optional<std::chrono::milliseconds> timeout;
  // Stops reading at the first chunk that takes the body past this, and reads nothing when the
  // reply announces a longer body.
  std::optional<std::size_t> max_body_bytes;
  // None: the client's own policy.
  std::optional<RedirectPolicy> redirects;
  // The reply ends with its head: the body is never read (a probe judges only the status).
  bool head_only = false;
};

struct HttpResponse {
  std::uint16_t status = 0;
  std::vector<HttpHeader> headers;  // of the final reply, in received order; values trimmed
  std::string body;
  bool body_too_large = false;
  // The reply arrived but reading its body failed: the client's description of the failure.
  std::optional<std::string> body_error;
};

// The HTTP client's own error code: a client that cannot be made (no multi handle, no thread).
enum class HttpCode { kClientFailed };
constexpr std::string_view code_text(HttpCode) { return "HTTP_CLIENT_FAILED"; }

// A request that got no reply, by where it stopped.
enum class TransferFailureKind {
  kNoConnection,    // refused, unresolved, or the TLS handshake failed
  kConnectTimeout,  // the connection (TCP and TLS) was not up within a time limit
  kTimeout,         // connected, but the reply did not come within the time limit
  kSendFailed,      // connected, but sending or receiving the reply head failed
  kUnusable,        // never sent: a bad address, a redirect that cannot be followed, a stopped client
};

struct TransferFailure {
  TransferFailureKind kind = TransferFailureKind::kUnusable;
  std::string detail;  // the client library's description; never holds header values
};

using HttpOutcome = Result<HttpResponse, TransferFailure>;

// The first value of a header, names compared without regard to ASCII case.
std::optional<std::string_view> find_header(const std::vector<HttpHeader>& headers, std::string_view name);

}  // namespace zorv::api
