// Everything an engine test needs: ApiTestBed's service half (ClientTestBed: temp root, fixture
// paths, test CA, one FakeService per mapped host, client builders), a fake clock, the run time,
// a FakeHelper on the helper socket path, and a builder for an Engine wired to them.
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

#include <memory>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>

#include "apps/rooted_file_system.hpp"
#include "engine/engine.hpp"
#include "engine/run_time.hpp"
#include "store/store_data.hpp"
#include "sys/testing/fake_environment.hpp"
#include "testing/api_test_bed.hpp"
#include "testing/block_on.hpp"
#include "testing/fake_clock.hpp"
#include "testing/fake_helper.hpp"

namespace zorv::engine::testing {

class EngineTestBed final : public zorv::testing::ClientTestBed {
 public:
  EngineTestBed();
  // Stops the HTTP clients of the engines still alive, then the run time, before anything their
  // tasks use goes away.
  ~EngineTestBed();

  // The fake daemon on paths.helper_socket, started on first use.
  zorv::testing::FakeHelper& helper();

  // Socket time-outs of the engines made after this (short ones for a silent daemon).
  void set_helper_timeouts(HelperSocketTimeouts timeouts) { helper_timeouts_ = timeouts; }
  // An engine through build_engine with the store under the root's data dir.
  std::shared_ptr<Engine> make_engine(store::StoreData data = {});

  template <class T>
  T run(asio::awaitable<T> task) {
    return zorv::testing::block_on(run_time_.executor(), std::move(task));
  }

  // Engines made after this have no cache base, as on a machine without a home directory.
  void drop_cache_home() { changeable_paths().cache_home.reset(); }

  zorv::testing::FakeClock& clock() override { return clock_; }
  RunTime& run_time() { return run_time_; }
  // What the engine's split recommendation reads: no variables set, files under the root.
  sys::testing::FakeEnvironment& environment() { return environment_; }

 private:
  // Members go in teardown order: the clock first, then the run time (already stopped), the
  // fakes; ClientTestBed's services and the root go last.
  sys::testing::FakeEnvironment environment_;
  apps::RootedFileSystem files_;
  std::unique_ptr<zorv::testing::FakeHelper> helper_;
  HelperSocketTimeouts helper_timeouts_;
  RunTime run_time_;
  zorv::testing::FakeClock clock_;
  std::vector<std::weak_ptr<Engine>> engines_;  // every engine made, for the teardown
};

}  // namespace zorv::engine::testing
