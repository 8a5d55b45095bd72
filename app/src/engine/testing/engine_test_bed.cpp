/*
 * Builds real engines for tests on top of a temporary directory, a fake clock and fake services.
 * The constructor prepares the cache folder, make_engine writes the start record and remembers
 * each engine weakly, and the destructor uses that list to stop network work before the run time.
 */
#include "engine/testing/engine_test_bed.hpp"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/build_engine.hpp"
#include "store/data_dir.hpp"
#include "store/vault_key.hpp"

namespace zorv::engine::testing {
namespace {

store::VaultKey test_vault_key() {
  store::VaultKey key;
  // A fixed pattern, 1, 8, 15 and so on, cut to a byte, so every engine made here gets the same
  // key.
  for (std::size_t i = 0; i < key.bytes.size(); ++i) key.bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return key;
}

}  // namespace

// root() can be called in the initializer because the base class is constructed before files_.
EngineTestBed::EngineTestBed() : files_(root().path().string()) {
  std::filesystem::create_directories(*paths().cache_home);
}

EngineTestBed::~EngineTestBed() {
  // An engine that a task still holds may have a transfer in flight, whose completion would post
  // into the pools after they stopped.
  for (const std::weak_ptr<Engine>& made : engines_) {
    // Engines already destroyed fail to lock and are skipped.
    if (std::shared_ptr<Engine> engine = made.lock()) stop_http_clients(*engine);
  }
  run_time_.stop();
}

zorv::testing::FakeHelper& EngineTestBed::helper() {
  if (!helper_) helper_ = std::make_unique<zorv::testing::FakeHelper>(paths().helper_socket);
  return *helper_;
}

std::shared_ptr<Engine> EngineTestBed::make_engine(store::StoreData data) {
  // The path is the same on each call, so engines of one bed share a store file.
  const std::filesystem::path data_dir = root() / "data" / store::kDataDirName;
  std::filesystem::create_directories(data_dir);
  store::StoreState state;
  state.data = std::move(data);
  state.path = data_dir / store::kStoreFileName;
  auto engine = build_engine(run_time_, clock_,
                             EngineStart{
                                 .device_id = std::string(zorv::testing::kTestDeviceId),
                                 .store = std::move(state),
                                 .vault_key = test_vault_key(),
                                 .paths = paths(),
                                 .apps = {environment_, files_},
                                 .test_tls = tls(),
                                 .latency_probe = {},
                                 .helper_timeouts = helper_timeouts_,
                                 .helper_user_id = ::geteuid(),
                             });
  if (!engine) throw std::runtime_error("cannot build the engine: " + engine.error());
  // Held weakly, so the bed does not prolong an engine's life.
  engines_.push_back(*engine);
  return std::move(*engine);
}

}  // namespace zorv::engine::testing
