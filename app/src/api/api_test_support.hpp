// What the API client's tests share: the built-in hosts as the test server knows them, and a
// request with a short default limit.
#pragma once

#include <chrono>
#include <string>

#include "api/api_types.hpp"
#include "zorv/deployment.hpp"

namespace zorv::api::testing {

inline const std::string kPrimaryHost{deployment::kApiHostPrimary};
inline const std::string kSecondaryHost{deployment::kApiHostSecondary};
inline const std::string kPrimary = "https://" + kPrimaryHost;
inline const std::string kSecondary = "https://" + kSecondaryHost;

inline ApiRequest request(HttpMethod method, std::string path,
                          std::chrono::milliseconds timeout = std::chrono::seconds{5}) {
  ApiRequest r;
  r.method = method;
  r.path = std::move(path);
  r.timeout = timeout;
  return r;
}

}  // namespace zorv::api::testing
