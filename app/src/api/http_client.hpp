// The HTTP/1.1 client over TLS that every request of zorv-vpn goes through: one per role (API,
// probes, downloads), each with its own limits, transfer thread and connection cache. TLS
// verification is always on, against the system's CA store.
#pragma once

#include <memory>

#include <asio/awaitable.hpp>

#include "api/curl_driver.hpp"
#include "api/http_client_settings.hpp"
#include "api/http_types.hpp"
#include "result.hpp"

namespace zorv::api {

class HttpClient {
 public:
  // Fails when the transfer thread cannot start; the error's detail is settings.name.
  static Result<std::unique_ptr<HttpClient>> create(const HttpClientSettings& settings, TestTlsOptions tls = {});

  // One request; the coroutine resumes on its own executor when the transfer ends. Never throws.
  asio::awaitable<HttpOutcome> send(HttpRequest request);

  const HttpClientSettings& settings() const { return settings_; }

  // Abandons every transfer and joins the transfer thread; later requests fail at once. A
  // transfer's completion posts to its coroutine's executor: stop the clients before the run time
  // they post to stops. Idempotent.
  void stop() { driver_->stop(); }

 private:
  HttpClient(const HttpClientSettings& settings, TestTlsOptions tls, std::unique_ptr<CurlDriver> driver);

  HttpClientSettings settings_;
  TestTlsOptions tls_;
  std::unique_ptr<CurlDriver> driver_;
};

}  // namespace zorv::api
