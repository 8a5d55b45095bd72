// The three HTTP clients of zorv-vpn and the options tests may add to them.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client_identity.hpp"
#include "api/http_types.hpp"

namespace zorv::api {

struct HttpClientSettings {
  std::string_view name;  // what start-up reports when the client cannot be built
  std::chrono::milliseconds connect_timeout{};
  std::chrono::milliseconds overall_timeout{};
  std::optional<std::string_view> user_agent;
  RedirectPolicy redirects = RedirectPolicy::kNever;
};

// API and probe requests never follow a redirect: x-device-id alone obtains an account token, so
// it must not travel on to another host.
inline constexpr HttpClientSettings kApiClientSettings{"HTTP client", std::chrono::seconds{5}, std::chrono::seconds{25},
                                                       kUserAgent, RedirectPolicy::kNever};
inline constexpr HttpClientSettings kProbeClientSettings{"probe client", std::chrono::seconds{5},
                                                         std::chrono::seconds{8}, std::nullopt, RedirectPolicy::kNever};
inline constexpr HttpClientSettings kDownloadClientSettings{
    "download client", std::chrono::seconds{10}, std::chrono::seconds{60}, std::nullopt, RedirectPolicy::kFollowHttps};

// For tests only: the CA that vouches for the test server, and "host:port:address:port" entries
// that send a host's connections to a local port. Production leaves both empty, so the system's
// CA store and the real addresses apply; verification is never switched off.
struct TestTlsOptions {
  std::optional<std::filesystem::path> ca_file;
  std::vector<std::string> connect_to;
};

}  // namespace zorv::api
