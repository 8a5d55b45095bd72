// What an API test needs, under one temp root: fixture paths, a test CA, one FakeService per
// mapped host, builders of HTTP and API clients that reach them, a fake clock and a thread to run
// coroutines on. No engine: engine tests use engine/testing's EngineTestBed, which shares the
// service half (ClientTestBed).
//
//   ApiTestBed bed;
//   FakeService& auth = bed.service("auth.zorv.test");    // map hosts first,
//   bed.refuse("api.zorv.test");                           // (a closed port)
//   auth.on("GET", "/client/x", FakeReply{.body = "{}"});
//   auto api = bed.make_api_client();                      // then build the clients
//   auto reply = bed.run(api->api_request({...}));
//
// Clients get the CONNECT_TO entries of the hosts mapped before they were built.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include "api/api_client.hpp"
#include "api/http_client.hpp"
#include "api/http_library.hpp"
#include "sys/system_paths.hpp"
#include "testing/block_on.hpp"
#include "testing/fake_clock.hpp"
#include "testing/fake_service.hpp"
#include "testing/temp_root.hpp"
#include "testing/test_pki.hpp"

namespace zorv::testing {

inline constexpr std::string_view kTestDeviceId = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The service half of ApiTestBed and EngineTestBed. The clock and what runs coroutines belong to
// each bed: the clock goes first at teardown and destroys its sleepers on their executors, so it
// sits beside them, after this part's members.
class ClientTestBed {
 public:
  ClientTestBed(const ClientTestBed&) = delete;
  ClientTestBed& operator=(const ClientTestBed&) = delete;

  // The FakeService that answers for `host` on port 443, made on first use.
  FakeService& service(const std::string& host);
  // Connections to `host` are refused.
  void refuse(const std::string& host);

  // The CA and the CONNECT_TO entries of every host mapped so far.
  api::TestTlsOptions tls() const;
  void write_os_release(std::string_view text);

  // An API client with kTestDeviceId, `settings` (the API client's by default) and `origins`
  // announced after the built-in ones.
  std::unique_ptr<api::ApiClient> make_api_client(const std::vector<std::string>& origins = {},
                                                  const api::HttpClientSettings& settings = api::kApiClientSettings);
  std::unique_ptr<api::HttpClient> make_http_client(const api::HttpClientSettings& settings);

  virtual FakeClock& clock() = 0;
  const sys::SystemPaths& paths() const { return paths_; }
  const TempRoot& root() const { return root_; }
  const TestPki& pki() const { return pki_; }

 protected:
  ClientTestBed();
  ~ClientTestBed() = default;

  sys::SystemPaths& changeable_paths() { return paths_; }

 private:
  api::HttpLibrary http_library_;
  TempRoot root_;
  sys::SystemPaths paths_;
  TestPki pki_;
  std::map<std::string, std::unique_ptr<FakeService>> services_;
  std::map<std::string, std::uint16_t> refused_ports_;
};

class ApiTestBed final : public ClientTestBed {
 public:
  ApiTestBed() = default;
  // Stops the thread before the clock drops its sleepers; the pool destroys the tasks still suspended.
  ~ApiTestBed() {
    pool_.stop();
    pool_.join();
  }

  template <class T>
  T run(asio::awaitable<T> task) {
    return block_on(pool_.get_executor(), std::move(task));
  }

  FakeClock& clock() override { return clock_; }

 private:
  // Teardown order: the clock, then the pool (already stopped). One thread runs the API's coroutines.
  asio::thread_pool pool_{1};
  FakeClock clock_;
};

}  // namespace zorv::testing
