#include "api/failover.hpp"

#include <algorithm>
#include <array>

namespace zorv::api {
namespace {

constexpr std::array<std::string_view, 7> kRepeatablePosts = {
    "/auth/device",
    "/auth/renewal",
    "/client/usage",
    "/client/attempts",
    "/vpn/session-results",
    "/api/v2/configs/bootstrap",
    "/api/v2/configs/provision",
};

bool is_time_out(TransferFailureKind kind) {
  return kind == TransferFailureKind::kTimeout || kind == TransferFailureKind::kConnectTimeout;
}

}  // namespace

bool is_failover_request(HttpMethod method, std::string_view path) {
  return method == HttpMethod::kGet ||
         std::find(kRepeatablePosts.begin(), kRepeatablePosts.end(), path) != kRepeatablePosts.end();
}

bool is_gateway_status(std::uint16_t status) { return status >= 502 && status <= 504; }

std::string_view api_failure_word(TransferFailureKind kind) {
  if (is_time_out(kind)) return "timeout";
  if (kind == TransferFailureKind::kNoConnection) return "connect failed";
  return "request failed";
}

std::string_view text_failure_word(TransferFailureKind kind) {
  return is_time_out(kind) ? "timeout" : "request failed";
}

bool api_moves_on(TransferFailureKind kind, bool failover_request) {
  switch (kind) {
    case TransferFailureKind::kNoConnection:
    case TransferFailureKind::kConnectTimeout:
      return true;
    case TransferFailureKind::kTimeout:
    case TransferFailureKind::kSendFailed:
      return failover_request;
    case TransferFailureKind::kUnusable:
      return false;
  }
  return false;
}

}  // namespace zorv::api
