// One call to the service's JSON API and its two outcomes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/http_types.hpp"

namespace zorv::api {

// The most any reply body may hold unless its call says otherwise: a mirror the service announced
// is still a stranger, and a reply is held whole and parsed.
inline constexpr std::size_t kDefaultReplyLimitBytes = 4 << 20;

struct ApiRequest {
  // Per origin tried; replaces the API client's 25 s overall limit, the 5 s connect limit stays.
  std::chrono::milliseconds timeout{25'000};
  HttpMethod method = HttpMethod::kGet;
  std::string path;                      // starts with "/", may carry a query
  std::optional<std::string> token{};    // sent as a bearer token
  std::optional<nlohmann::json> body{};  // sent as compact JSON
  // A longer reply is a failure of that origin (announced lengths are refused unread), which
  // moves on like a time-out would: within the failover class only.
  std::size_t max_reply_bytes = kDefaultReplyLimitBytes;
};

// A reply that was accepted, whatever its status.
struct ApiReply {
  std::uint16_t status = 0;
  nlohmann::json body;  // null for an empty body
  // Some object of the body repeats a key; `body` has kept the last value. Readers that must
  // refuse such a document (a strict record) look here.
  bool repeats_a_key = false;
};

// No accepted reply. The text names the last origin tried and what went wrong; it is absent
// exactly when a reply was accepted but its body was not JSON, and then `status` is that reply's.
struct ApiFailure {
  std::optional<std::string> text;
  std::uint16_t status = 0;
};

}  // namespace zorv::api
