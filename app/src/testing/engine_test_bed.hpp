// Everything an API or engine test needs, under one temp root: fixture paths, a fake clock, the
// run time, a test CA, one FakeService per mapped host, a FakeHelper on the helper socket path,
// and builders for an ApiClient and an Engine wired to them.
//
//   EngineTestBed bed;
//   FakeService& auth = bed.service("auth.zorv.test");    // map hosts first,
//   bed.refuse("api.zorv.test");                           // (a closed port)
//   auth.on("GET", "/client/x", FakeReply{.body = "{}"});
//   auto engine = bed.make_engine();                       // then build the clients
//   auto reply = bed.run(engine->api().api_request({...}));
//
// Clients get the CONNECT_TO entries of the hosts mapped before they were built.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "api/api_client.hpp"
#include "api/http_client.hpp"
#include "api/http_library.hpp"
#include "apps/rooted_file_system.hpp"
#include "engine/engine.hpp"
#include "engine/run_time.hpp"
#include "store/store_data.hpp"
#include "store/vault_key.hpp"
#include "sys/system_paths.hpp"
#include "sys/testing/fake_environment.hpp"
#include "testing/block_on.hpp"
#include "testing/fake_clock.hpp"
#include "testing/fake_helper.hpp"
#include "testing/fake_service.hpp"
#include "testing/temp_root.hpp"
#include "testing/test_pki.hpp"

namespace zorv::testing {

inline constexpr std::string_view kTestDeviceId = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

class EngineTestBed {
 public:
  EngineTestBed();
  // Stops the HTTP clients of the engines still alive, then the run time, before anything their
  // tasks use goes away.
  ~EngineTestBed();
  EngineTestBed(const EngineTestBed&) = delete;
  EngineTestBed& operator=(const EngineTestBed&) = delete;

  // The FakeService that answers for `host` on port 443, made on first use.
  FakeService& service(const std::string& host);
  // Connections to `host` are refused.
  void refuse(const std::string& host);
  // The fake daemon on paths.helper_socket, started on first use.
  FakeHelper& helper();

  // The CA and the CONNECT_TO entries of every host mapped so far.
  api::TestTlsOptions tls() const;
  void write_os_release(std::string_view text);

  // An API client with kTestDeviceId, `settings` (the API client's by default) and `origins`
  // announced after the built-in ones.
  std::unique_ptr<api::ApiClient> make_api_client(const std::vector<std::string>& origins = {},
                                                  const api::HttpClientSettings& settings = api::kApiClientSettings);
  std::unique_ptr<api::HttpClient> make_http_client(const api::HttpClientSettings& settings);
  // Socket time-outs of the engines made after this (short ones for a silent daemon).
  void set_helper_timeouts(engine::HelperSocketTimeouts timeouts) { helper_timeouts_ = timeouts; }
  // An engine through build_engine with the store under the root's data dir.
  std::shared_ptr<engine::Engine> make_engine(store::StoreData data = {});

  template <class T>
  T run(asio::awaitable<T> task) {
    return block_on(run_time_, std::move(task));
  }

  // Engines made after this have no cache base, as on a machine without a home directory.
  void drop_cache_home() { paths_.cache_home.reset(); }

  FakeClock& clock() { return clock_; }
  engine::RunTime& run_time() { return run_time_; }
  const sys::SystemPaths& paths() const { return paths_; }
  const TempRoot& root() const { return root_; }
  const TestPki& pki() const { return pki_; }
  // What the engine's split recommendation reads: no variables set, files under the root.
  sys::testing::FakeEnvironment& environment() { return environment_; }

 private:
  // Members go in teardown order: the clock first, then the run time (already stopped), the
  // fakes, and the root last.
  api::HttpLibrary http_library_;
  TempRoot root_;
  sys::SystemPaths paths_;
  TestPki pki_;
  sys::testing::FakeEnvironment environment_;
  apps::RootedFileSystem files_;
  std::map<std::string, std::unique_ptr<FakeService>> services_;
  std::map<std::string, std::uint16_t> refused_ports_;
  std::unique_ptr<FakeHelper> helper_;
  engine::HelperSocketTimeouts helper_timeouts_;
  engine::RunTime run_time_;
  FakeClock clock_;
  std::vector<std::weak_ptr<engine::Engine>> engines_;  // every engine made, for the teardown
};

}  // namespace zorv::testing
