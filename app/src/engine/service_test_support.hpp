// What the engine's tests of the service calls share: an engine whose primary API host is one
// FakeService (the secondary refuses), tokens put into its store, and the saved store file.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/api_test_support.hpp"
#include "engine/account_token.hpp"
#include "engine/engine.hpp"
#include "engine/testing/engine_test_bed.hpp"
#include "store/store_file.hpp"
#include "store/tokens.hpp"

namespace zorv::engine::testing {

// 64 hex digits, as the device login hands them out.
inline constexpr std::string_view kDeviceToken = "5f0c9a1e77d24b3a8e6f0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f708192a3b4";
inline constexpr std::string_view kAccountToken = "acct.tok-3c1f9e";

inline void put_token(Engine& engine, std::string_view name, std::string_view token) {
  engine.with_store([&](store::StoreState& s) { store::save_token(s, engine.vault_key(), name, token); });
}

struct ServiceBed {
  testing::EngineTestBed bed;
  zorv::testing::FakeService& service;

  ServiceBed() : service(bed.service(api::testing::kPrimaryHost)) { bed.refuse(api::testing::kSecondaryHost); }

  // An engine over `data` whose store holds kAccountToken.
  std::shared_ptr<Engine> make_engine_with_account_token(store::StoreData data = {}) {
    auto engine = bed.make_engine(std::move(data));
    put_token(*engine, kAccountTokenName, kAccountToken);
    return engine;
  }

  // The renewal hands out `token`.
  void renew_with(std::string_view token) {
    service.on("POST", "/auth/renewal",
               zorv::testing::FakeReply::with(200, R"({"token":")" + std::string(token) + R"("})"));
  }

  std::vector<zorv::testing::RecordedRequest> requests_to(std::string_view target) const {
    std::vector<zorv::testing::RecordedRequest> found;
    for (zorv::testing::RecordedRequest& r : service.requests()) {
      if (r.target == target) found.push_back(std::move(r));
    }
    return found;
  }

  std::vector<nlohmann::json> bodies_sent_to(std::string_view target) const {
    std::vector<nlohmann::json> bodies;
    for (const zorv::testing::RecordedRequest& r : requests_to(target)) bodies.push_back(nlohmann::json::parse(r.body));
    return bodies;
  }
};

// Queue entries {key: "<prefix><n>"} for n from first to last.
inline std::vector<nlohmann::json> numbered(std::string_view key, std::string_view prefix, int first, int last) {
  std::vector<nlohmann::json> entries;
  for (int n = first; n <= last; ++n) entries.push_back({{key, std::string(prefix) + std::to_string(n)}});
  return entries;
}

inline std::optional<std::string> stored_token(Engine& engine, std::string_view name) {
  return engine.with_store(
      [&](const store::StoreState& s) { return store::open_token(s.data, engine.vault_key(), name); });
}

// The store as the engine holds it now.
inline store::StoreData held_store(Engine& engine) {
  return engine.with_store([](const store::StoreState& s) { return s.data; });
}

inline std::filesystem::path store_file(Engine& engine) {
  return engine.with_store([](const store::StoreState& s) { return s.path; });
}

// The saved file's text; empty when there is none.
inline std::string saved_store_text(Engine& engine) {
  std::ifstream in{store_file(engine), std::ios::binary};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The store as the file holds it.
inline store::StoreData saved_store(Engine& engine) { return store::load_store(store_file(engine).parent_path()).data; }

}  // namespace zorv::engine::testing
