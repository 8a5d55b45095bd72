// The one engine of zorv-vpn: everything the connection engine and the service calls share,
// each part behind its own lock. Made once at start-up (build_engine), shared by every command
// and task, alive until the process ends.
//
// Locks: connect_lock and catalog_lock are operation locks held across waits; every other part
// has a plain mutex held only inside one with_* call, never across co_await. Code that needs
// several takes them in this order: store, view, prompt, sync, helper availability, helper
// protocol version (with_state_locks takes all six).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>

#include "api/api_client.hpp"
#include "api/http_client.hpp"
#include "apps/apps_platform.hpp"
#include "apps/split_recommendation.hpp"
#include "async_clock.hpp"
#include "engine/async_mutex.hpp"
#include "engine/connection_code.hpp"
#include "engine/connection_view.hpp"
#include "engine/helper_client.hpp"
#include "engine/ranking/latency_cache.hpp"
#include "engine/ranking/latency_step.hpp"
#include "engine/ranking/location_list.hpp"
#include "engine/ranking/rank_optimal_nodes.hpp"
#include "engine/run_time.hpp"
#include "engine/selection_policy_cache.hpp"
#include "engine/state_snapshot_cache.hpp"
#include "result.hpp"
#include "services/host_resolver.hpp"
#include "store/records_split.hpp"
#include "store/store_file.hpp"
#include "store/vault_key.hpp"
#include "sys/system_paths.hpp"

namespace zorv::engine {

template <class T>
struct IsAwaitable : std::false_type {};
template <class T, class Executor>
struct IsAwaitable<asio::awaitable<T, Executor>> : std::true_type {};

// A plain callable: a coroutine would keep the mutex across its co_await.
template <class F, class... Args>
concept LockedAccess = !IsAwaitable<std::remove_cvref_t<std::invoke_result_t<F, Args...>>>::value;

// What the engine is built from.
struct EngineParts {
  RunTime& run_time;
  const AsyncClock& clock;
  sys::SystemPaths paths;
  std::unique_ptr<api::ApiClient> api;
  store::StoreState store;
  store::VaultKey vault_key;
  // What the split recommendation reads; owned by main (or the test) for the engine's life.
  apps::AppsPlatform apps;
  // Tests only: how the probe and download clients reach the test server.
  api::TestTlsOptions test_tls;
  // Tests only: the TCP latency probe (the real one connects to the server's port 443).
  ProbeFn latency_probe;
  // Tests only: shorter socket time-outs for the daemon's requests.
  HelperSocketTimeouts helper_timeouts;
  // Tests only: the user their fake daemon runs as.
  uid_t helper_user_id = kDaemonUserId;
  // Tests only: the name resolver of the IP-country look-ups (the system's when none).
  std::unique_ptr<services::HostResolver> host_resolver;
};

class Engine final : public std::enable_shared_from_this<Engine>, public OptimalRankingSource {
  struct Token {};

 public:
  // Builds the probe client, then the download client; fails with the name of the one that
  // could not be built ("probe client", "download client").
  static Result<std::shared_ptr<Engine>, std::string> create(EngineParts parts);

  Engine(Token, EngineParts parts, std::unique_ptr<api::HttpClient> probe_client,
         std::unique_ptr<api::HttpClient> download_client);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  api::ApiClient& api() { return *api_; }
  api::HttpClient& probe_client() { return *probe_client_; }
  api::HttpClient& download_client() { return *download_client_; }
  const std::string& device_id() const { return api_->device_id(); }
  const store::VaultKey& vault_key() const { return vault_key_; }
  const sys::SystemPaths& paths() const { return paths_; }
  // The process environment (locale variables and the like), as start-up passed it in.
  const sys::Environment& environment() const { return apps_.environment; }
  // What application discovery reads: the environment and the file system.
  const apps::AppsPlatform& apps_platform() const { return apps_; }
  RunTime& run_time() { return run_time_; }
  const AsyncClock& clock() const { return clock_; }
  const services::HostResolver& host_resolver() const { return *host_resolver_; }

  // The location photos' cache folder; none without a cache base (then nothing is cached).
  std::optional<std::filesystem::path> backgrounds_dir() const;
  // What the location list reads besides the store: now, and no photos. Lookups by key or
  // configuration need none; the snapshot, which shows them, reads the folder before its locks.
  LocationContext location_context() const;
  // Photo files share temporary names (a.webp and a.jpg both write a.tmp), and two refreshes may
  // overlap: every photo write holds this, on the blocking pool.
  std::mutex& picture_write_mutex() { return picture_write_mutex_; }
  // The parsed stored policy; load_selection_policy reads through it under the store lock.
  SelectionPolicyCache& selection_policy_cache() { return selection_policy_cache_; }

  // One exchange with the daemon on the blocking pool; every failure is HELPER_UNAVAILABLE.
  asio::awaitable<HelperCallResult> call_helper(helper_protocol::HelperRequest request);
  const HelperClient& helper_client() const { return helper_client_; }

  // Unix ms of the wall clock; 0 when it reads before 1970.
  std::int64_t current_time_ms() const;

  std::weak_ptr<Engine> self_handle() { return weak_from_this(); }
  // Runs `task(engine)` on the run time with an owning reference from the weak self handle;
  // does nothing when the engine is already going away. `task` itself is dropped when this
  // returns: a coroutine lambda keeps only its parameters in its frame, not its captures, so it
  // must capture nothing and reach what it needs through its parameters (the engine's own parts).
  template <class Task>
  void spawn_with_self(Task task) {
    if (std::shared_ptr<Engine> self = weak_from_this().lock()) run_time_.spawn(task(std::move(self)));
  }

  // Each part under its own mutex, for the length of `f` only. A store callable that takes the
  // state mutable raises the store's generation, whether it changes anything or not.
  template <class F>
  requires LockedAccess<F, store::StoreState&>
  decltype(auto) with_store(F&& f) {
    std::scoped_lock lock{store_mutex_};
    if constexpr (std::is_invocable_v<F, const store::StoreState&>) {
      return std::forward<F>(f)(std::as_const(store_));
    } else {
      store_generation_.fetch_add(1);
      return std::forward<F>(f)(store_);
    }
  }
  template <class F>
  requires LockedAccess<F, ConnectionView&>
  decltype(auto) with_view(F&& f) {
    std::scoped_lock lock{view_mutex_};
    return std::forward<F>(f)(view_);
  }
  template <class F>
  requires LockedAccess < F, std::optional<ConnectPrompt>
  & > decltype(auto) with_prompt(F&& f) {
    std::scoped_lock lock{prompt_mutex_};
    return std::forward<F>(f)(prompt_);
  }
  template <class F>
  requires LockedAccess<F, SyncState&>
  decltype(auto) with_sync(F&& f) {
    std::scoped_lock lock{sync_mutex_};
    return std::forward<F>(f)(sync_);
  }
  template <class F>
  requires LockedAccess<F, TrafficCheck&>
  decltype(auto) with_traffic_check(F&& f) {
    std::scoped_lock lock{traffic_check_mutex_};
    return std::forward<F>(f)(traffic_check_);
  }
  template <class F>
  requires LockedAccess < F, std::vector<std::int64_t>
  & > decltype(auto) with_reconnect_times(F&& f) {
    std::scoped_lock lock{reconnect_times_mutex_};
    return std::forward<F>(f)(reconnect_times_);
  }
  // All six state locks in their order, for the state snapshot.
  template <class F>
  requires LockedAccess < F, store::StoreState&, ConnectionView&, std::optional<ConnectPrompt>
  &, SyncState&, bool&, std::optional<std::uint32_t>& > decltype(auto) with_state_locks(F&& f) {
    std::scoped_lock lock{store_mutex_,         view_mutex_, prompt_mutex_, sync_mutex_, helper_available_mutex_,
                          helper_version_mutex_};
    if constexpr (std::is_invocable_v<F, const store::StoreState&, ConnectionView&, std::optional<ConnectPrompt>&,
                                      SyncState&, bool&, std::optional<std::uint32_t>&>) {
      return std::forward<F>(f)(std::as_const(store_), view_, prompt_, sync_, helper_available_,
                                helper_protocol_version_);
    } else {
      store_generation_.fetch_add(1);
      return std::forward<F>(f)(store_, view_, prompt_, sync_, helper_available_, helper_protocol_version_);
    }
  }
  // Read with the store lock held, it names the data seen under that lock: equal generations,
  // equal data.
  std::uint64_t store_generation() const { return store_generation_.load(); }
  // The snapshot's parts derived from the store, kept between snapshots.
  SnapshotViewsCache& snapshot_views() { return snapshot_views_; }

  bool helper_available() const;
  void set_helper_available(bool available);
  std::optional<std::uint32_t> helper_protocol_version() const;
  void set_helper_protocol_version(std::optional<std::uint32_t> version);

  // Operation locks: one connect, disconnect or no-traffic switch at a time; one catalogue sync.
  AsyncMutex& connect_lock() { return connect_lock_; }
  AsyncMutex& catalog_lock() { return catalog_lock_; }

  // Newer operations raise these; older background work stops when the value has moved on.
  std::uint64_t raise_connect_generation() { return connect_generation_.fetch_add(1) + 1; }
  std::uint64_t connect_generation() const { return connect_generation_.load(); }
  std::uint64_t raise_reconnect_generation() { return reconnect_generation_.fetch_add(1) + 1; }
  std::uint64_t reconnect_generation() const { return reconnect_generation_.load(); }

  // The session of the attempt whose tunnel the daemon may run while its probes have not passed:
  // set before the attempt's start request, cleared when the attempt is connected or ends. Closing
  // the window stops that tunnel (connect/unproven_tunnel_stop.hpp).
  std::optional<std::string> unproven_tunnel() const;
  void set_unproven_tunnel(std::string session);
  // Clears it only while it names `session`: a newer attempt's stays.
  void clear_unproven_tunnel(std::string_view session);

  // The failed state: status, code and message; every other field of the view absent. A code as
  // text is one received (the daemon's, an attempt's) and passed on unchanged.
  void set_connection_failed(ConnectionCode code, std::string_view message);
  void set_connection_failed(std::string_view code, std::string_view message);
  void set_connection_failed_owned(std::string_view code, std::string message);
  void clear_prompt();
  ConnectionStatus read_connection_status() const;

  // The applications offered for split tunnelling while the question is open, computed once and
  // kept until cleared (on every change of the split settings). Never call with the store lock held.
  std::vector<store::AppEntry> recommend_split_apps();
  void clear_split_recommendation() { split_recommendation_.clear(); }

  // The node latencies of the optimal ranking, and its probes on the blocking pool.
  LatencyCache& node_latency() { return node_latency_; }
  asio::awaitable<std::vector<selection::SelectionCandidate>> rank_optimal_nodes(
      std::optional<std::string> location_key);

  // OptimalRankingSource
  OptimalSnapshot take_snapshot(std::optional<std::string_view> location_key) override;
  bool is_connected() const override;

 private:
  RunTime& run_time_;
  const AsyncClock& clock_;
  const sys::SystemPaths paths_;
  const HelperClient helper_client_;
  const std::unique_ptr<api::ApiClient> api_;
  const std::unique_ptr<api::HttpClient> probe_client_;
  const std::unique_ptr<api::HttpClient> download_client_;
  const store::VaultKey vault_key_;
  const apps::AppsPlatform apps_;
  const std::unique_ptr<services::HostResolver> host_resolver_;

  std::mutex store_mutex_;
  store::StoreState store_;
  std::atomic<std::uint64_t> store_generation_{0};
  mutable std::mutex view_mutex_;
  ConnectionView view_;
  std::mutex prompt_mutex_;
  std::optional<ConnectPrompt> prompt_;
  std::mutex sync_mutex_;
  SyncState sync_;
  mutable std::mutex helper_available_mutex_;
  bool helper_available_;
  mutable std::mutex helper_version_mutex_;
  std::optional<std::uint32_t> helper_protocol_version_;

  AsyncMutex connect_lock_;
  AsyncMutex catalog_lock_;
  std::atomic<std::uint64_t> connect_generation_{0};
  std::atomic<std::uint64_t> reconnect_generation_{0};
  mutable std::mutex unproven_tunnel_mutex_;
  std::optional<std::string> unproven_tunnel_;

  apps::SplitRecommendationCache split_recommendation_;
  LatencyCache node_latency_;
  ProbeRunner latency_probes_;
  OptimalRanker ranker_;
  std::mutex traffic_check_mutex_;
  TrafficCheck traffic_check_;
  std::mutex reconnect_times_mutex_;
  std::vector<std::int64_t> reconnect_times_;
  std::mutex picture_write_mutex_;
  SelectionPolicyCache selection_policy_cache_;
  SnapshotViewsCache snapshot_views_;
};

}  // namespace zorv::engine
