#include "engine/engine.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "callback_awaitable.hpp"
#include "engine/network_link.hpp"
#include "engine/ranking/latency_probe.hpp"
#include "engine/ranking/optimal_candidates.hpp"
#include "engine/ranking/ranking_entries.hpp"
#include "engine/selection_policy_refresh.hpp"
#include "json/json_text.hpp"
#include "pictures/background_files.hpp"

namespace zorv::engine {
namespace {

ProbeFn latency_probe_or_real(ProbeFn probe) {
  if (probe) return probe;
  return [](std::string_view address) { return measure_node_latency(address); };
}

// A file-status query on the socket path succeeds.
bool socket_path_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace

Result<std::shared_ptr<Engine>, std::string> Engine::create(EngineParts parts) {
  auto probe_client = api::HttpClient::create(api::kProbeClientSettings, parts.test_tls);
  if (!probe_client) return std::string(api::kProbeClientSettings.name);
  auto download_client = api::HttpClient::create(api::kDownloadClientSettings, parts.test_tls);
  if (!download_client) return std::string(api::kDownloadClientSettings.name);
  return std::make_shared<Engine>(Token{}, std::move(parts), std::move(*probe_client), std::move(*download_client));
}

Engine::Engine(Token, EngineParts parts, std::unique_ptr<api::HttpClient> probe_client,
               std::unique_ptr<api::HttpClient> download_client)
    : run_time_(parts.run_time),
      clock_(parts.clock),
      paths_(std::move(parts.paths)),
      helper_client_(paths_.helper_socket, parts.helper_timeouts, parts.helper_user_id),
      api_(std::move(parts.api)),
      probe_client_(std::move(probe_client)),
      download_client_(std::move(download_client)),
      vault_key_(parts.vault_key),
      apps_(parts.apps),
      host_resolver_(parts.host_resolver ? std::move(parts.host_resolver)
                                         : std::make_unique<services::SystemHostResolver>()),
      store_(std::move(parts.store)),
      helper_available_(socket_path_exists(paths_.helper_socket)),
      latency_probes_(run_time_.blocking_pool(), latency_probe_or_real(std::move(parts.latency_probe))),
      ranker_(*this, clock_, node_latency_, latency_probes_) {}

asio::awaitable<HelperCallResult> Engine::call_helper(helper_protocol::HelperRequest request) {
  co_return co_await helper_client_.call_helper(run_time_.blocking_pool(), std::move(request));
}

std::int64_t Engine::current_time_ms() const {
  const std::int64_t now = clock_.now_ms();
  return now < 0 ? 0 : now;
}

std::optional<std::filesystem::path> Engine::backgrounds_dir() const {
  return pictures::backgrounds_dir(paths_.cache_home);
}

LocationContext Engine::location_context() const { return {current_time_ms(), {}}; }

bool Engine::helper_available() const {
  std::scoped_lock lock{helper_available_mutex_};
  return helper_available_;
}

void Engine::set_helper_available(bool available) {
  std::scoped_lock lock{helper_available_mutex_};
  helper_available_ = available;
}

std::optional<std::string> Engine::unproven_tunnel() const {
  std::scoped_lock lock{unproven_tunnel_mutex_};
  return unproven_tunnel_;
}

void Engine::set_unproven_tunnel(std::string session) {
  std::scoped_lock lock{unproven_tunnel_mutex_};
  unproven_tunnel_ = std::move(session);
}

void Engine::clear_unproven_tunnel(std::string_view session) {
  std::scoped_lock lock{unproven_tunnel_mutex_};
  if (unproven_tunnel_ == session) unproven_tunnel_.reset();
}

std::optional<std::uint32_t> Engine::helper_protocol_version() const {
  std::scoped_lock lock{helper_version_mutex_};
  return helper_protocol_version_;
}

void Engine::set_helper_protocol_version(std::optional<std::uint32_t> version) {
  std::scoped_lock lock{helper_version_mutex_};
  helper_protocol_version_ = version;
}

void Engine::set_connection_failed(ConnectionCode code, std::string_view message) {
  set_connection_failed_owned(code_text(code), std::string(message));
}

void Engine::set_connection_failed(std::string_view code, std::string_view message) {
  set_connection_failed_owned(code, std::string(message));
}

void Engine::set_connection_failed_owned(std::string_view code, std::string message) {
  ConnectionView failed;
  failed.status = ConnectionStatus::kFailed;
  failed.error_code = std::string(code);
  failed.error = std::move(message);
  std::scoped_lock lock{view_mutex_};
  view_ = std::move(failed);
}

void Engine::clear_prompt() {
  std::scoped_lock lock{prompt_mutex_};
  prompt_.reset();
}

ConnectionStatus Engine::read_connection_status() const {
  std::scoped_lock lock{view_mutex_};
  return view_.status;
}

std::vector<store::AppEntry> Engine::recommend_split_apps() {
  const bool open =
      with_store([](const store::StoreState& state) { return apps::is_recommendation_open(state.data.app_split); });
  if (!open) return {};
  return split_recommendation_.get_or_compute([this] { return apps::compute_split_recommendation(apps_); });
}

bool Engine::is_connected() const { return read_connection_status() == ConnectionStatus::kConnected; }

asio::awaitable<std::vector<selection::SelectionCandidate>> Engine::rank_optimal_nodes(
    std::optional<std::string> location_key) {
  using Candidates = std::vector<selection::SelectionCandidate>;
  co_return co_await await_callback<Candidates>(
      [this, &location_key](Done<Candidates> done) { ranker_.rank_async(std::move(location_key), std::move(done)); });
}

OptimalSnapshot Engine::take_snapshot(std::optional<std::string_view> location_key) {
  OptimalSnapshot snapshot;
  snapshot.device_id = device_id();
  snapshot.policy = load_selection_policy(*this);
  const LocationContext context = location_context();
  // Without a profile (the key cannot be derived) the ranking reads no statistics and no hint.
  const Result<NetworkProfile> profile = detect_network_profile(paths_, vault_key_);
  if (profile) {
    snapshot.network_profile_id = profile->id;
    snapshot.network_kind = std::string(store::network_type_name(profile->network_type));
  }
  with_store([&](const store::StoreState& state) {
    const store::StoreData& data = state.data;
    if (profile) {
      if (auto stats = data.stats.find(profile->id); stats != data.stats.end()) snapshot.stats = stats->second;
      if (auto hint = data.selection_hints.find(snapshot.network_kind); hint != data.selection_hints.end()) {
        snapshot.hint_text = json::to_json_text(hint->second);
      }
    }
    snapshot.entries =
        select_rankable_entries(ranking_entries(build_location_list(data, snapshot.policy, context)), location_key);
    snapshot.site_marks = data.site_marks;
    snapshot.hysteria2_first = {data.hysteria2_first, data.hysteria2_first_at, data.hysteria2_first_network};
    for (const ConfigRecord& record : data.records) {
      snapshot.protocol_of_config.emplace(record.config_id, record.protocol);
    }
  });
  return snapshot;
}

}  // namespace zorv::engine
