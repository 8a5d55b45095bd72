// Kept in engine/, not refresh/: the Engine itself, connect/ and the snapshot read the policy through it.
// The service's selection policy and its per-network hints: fetched in the background, checked
// that they read, and kept raw in the store with the time they came, so that every reader parses
// them again with its own current time. Every failure is silent and leaves the stored copies.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "select/selection_policy.hpp"
#include "store/records_session.hpp"

namespace zorv::engine {

class Engine;

inline constexpr std::int64_t kPolicyFreshnessMs = 300'000;
inline constexpr std::chrono::seconds kPolicyRequestTimeout{8};
inline constexpr std::string_view kPolicyPath = "/client/selection-policy";
inline constexpr std::int64_t kHintFreshnessMs = 60'000;
inline constexpr std::chrono::seconds kHintRequestTimeout{4};
inline constexpr std::size_t kHintBodyLimitBytes = 65'536;
inline constexpr std::string_view kHysteria2FirstHeader = "zorv-auto-hysteria2-first";

// The stored policy read with the current time; none when nothing is stored or it no longer
// reads. Takes the store lock itself: never call it with the lock held (the mutex is not
// recursive), so read it first and then lock.
std::optional<selection::SelectionPolicy> load_selection_policy(Engine& engine);

// The accepted node ids of the header value ("ru-msk-1", "ru-msk-4"), in order: pieces split at
// "," and trimmed; every other piece is dropped.
std::vector<std::string> find_listed_node_ids(std::string_view header_value);

// "/client/selection-hint?network=<T>", with "&autoTransport=1" only on a mobile network.
std::string selection_hint_path(store::NetworkType network_type);

// The policy step: asks when the stored policy is 300 s old or missing, stores a reply that reads.
asio::awaitable<void> refresh_policy_document(Engine& engine);

// The hint step for one network type: asks when that type's hint is 60 s old or missing, stores
// a reply that reads and, when the reply names them, the hysteria2-first nodes with the type.
asio::awaitable<void> refresh_selection_hint(Engine& engine, store::NetworkType network_type);

}  // namespace zorv::engine
