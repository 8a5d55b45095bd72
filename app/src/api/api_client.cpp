#include "api/api_client.hpp"

#include <optional>
#include <utility>

#include "api/client_identity.hpp"
#include "api/failover.hpp"
#include "api/os_release.hpp"
#include "api/share_list.hpp"
#include "api/status_text.hpp"
#include "json/json_guard.hpp"
#include "json/json_text.hpp"
#include "json/strict_json.hpp"
#include "text.hpp"

namespace zorv::api {
namespace {

// Copies of a parsed value recurse once per level: deeper replies are refused unparsed.
constexpr std::size_t kMaxReplyDepth = 128;

constexpr std::string_view kTooLargeWord = "reply too large";

// The strict reading first, so a well-formed reply is parsed once; a body that fails it only for a
// repeated key is still the service's answer, marked so that strict readers can refuse it.
std::optional<ApiReply> parse_reply(std::uint16_t status, std::string_view text) {
  if (auto strict = json::parse_strict_json(text, kMaxReplyDepth)) return ApiReply{status, std::move(*strict), false};
  if (auto lenient = json::parse_json_text(text, kMaxReplyDepth)) return ApiReply{status, std::move(*lenient), true};
  return std::nullopt;
}

std::string failure_text(const std::string& origin, std::string_view what) { return origin + ": " + std::string(what); }

std::string gateway_failure_text(const std::string& origin, std::uint16_t status) {
  return origin + ": HTTP " + status_text(status);
}

}  // namespace

std::vector<HttpHeader> client_headers(const std::filesystem::path& os_release) {
  std::vector<HttpHeader> headers{
      {"X-Client-Platform", std::string(kPlatform)},
      {"X-Client-App-Version", std::string(kAppVersion)},
      {"X-Client-App-Build", std::string(kAppBuild)},
      {"X-Client-Distribution-Channel", std::string(kDistributionChannel)},
  };
  if (auto version = os_version_id(read_os_release_text(os_release))) {
    headers.emplace_back("X-Client-OS-Version", std::move(*version));
  }
  return headers;
}

ApiClient::ApiClient(std::string device_id, std::unique_ptr<HttpClient> http, const Clock& clock,
                     const std::filesystem::path& os_release)
    : device_id_(std::move(device_id)),
      http_(std::move(http)),
      client_headers_(api::client_headers(os_release)),
      origins_(clock) {}

asio::awaitable<Result<ApiReply, ApiFailure>> ApiClient::api_request(ApiRequest request) {
  const bool failover = is_failover_request(request.method, request.path);
  const std::vector<std::string> order = list_api_origins();

  HttpRequest http_request;
  http_request.method = request.method;
  http_request.timeout = request.timeout;
  http_request.max_body_bytes = request.max_reply_bytes;
  http_request.headers.emplace_back("x-device-id", device_id_);
  http_request.headers.insert(http_request.headers.end(), client_headers_.begin(), client_headers_.end());
  if (request.token) http_request.headers.emplace_back("authorization", "Bearer " + *request.token);
  if (request.body) {
    http_request.body = json::to_json_text(*request.body);
    http_request.headers.emplace_back("content-type", "application/json");
  }

  std::string last_failure = "no origin";
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::string& origin = order[i];
    const bool is_last = i + 1 == order.size();
    http_request.url = origin + request.path;
    HttpOutcome outcome = co_await http_->send(http_request);
    if (!outcome) {
      const TransferFailureKind kind = outcome.error().kind;
      last_failure = failure_text(origin, api_failure_word(kind));
      if (api_moves_on(kind, failover)) continue;
      co_return ApiFailure{std::move(last_failure)};
    }
    HttpResponse& response = *outcome;
    if (failover && !is_last && is_gateway_status(response.status)) {
      last_failure = gateway_failure_text(origin, response.status);
      continue;
    }
    // Never preferred: an origin that floods its replies must not lead the order.
    if (response.body_too_large) {
      last_failure = failure_text(origin, kTooLargeWord);
      if (failover) continue;
      co_return ApiFailure{std::move(last_failure)};
    }
    origins_.prefer(origin);
    if (response.body_error) co_return ApiFailure{std::move(response.body_error)};
    if (response.body.empty()) co_return ApiReply{response.status, nullptr};
    auto reply = parse_reply(response.status, response.body);
    if (!reply) co_return ApiFailure{std::nullopt, response.status};
    co_return std::move(*reply);
  }
  co_return ApiFailure{std::move(last_failure)};
}

asio::awaitable<Result<TextReply, std::string>> ApiClient::fetch_api_text(std::string path,
                                                                          std::chrono::milliseconds timeout,
                                                                          std::size_t byte_limit) {
  const std::vector<std::string> order = list_api_origins();

  HttpRequest http_request;
  http_request.timeout = timeout;
  http_request.max_body_bytes = byte_limit;
  http_request.headers.emplace_back("accept", "text/plain, */*");
  http_request.headers.emplace_back("x-device-id", device_id_);
  http_request.headers.insert(http_request.headers.end(), client_headers_.begin(), client_headers_.end());

  std::string last_failure = "no origin";
  for (const std::string& origin : order) {
    http_request.url = origin + path;
    HttpOutcome outcome = co_await http_->send(http_request);
    if (!outcome) {
      last_failure = failure_text(origin, text_failure_word(outcome.error().kind));
      continue;
    }
    if (is_gateway_status(outcome->status)) {
      last_failure = gateway_failure_text(origin, outcome->status);
      continue;
    }
    origins_.prefer(origin);
    co_return read_text_reply(std::move(*outcome));
  }
  co_return std::move(last_failure);
}

bool ApiClient::is_api_host_url(std::string_view url) const {
  if (!share_list_token(url)) return false;
  const std::string_view host = https_url_host(url);
  if (is_builtin_host(text::to_ascii_lower(host))) return true;
  return origins_.contains(std::string(kHttpsScheme) + std::string(host));
}

}  // namespace zorv::api
