#include "engine/connect/helper_state_sync.hpp"

#include <algorithm>

#include "engine/connect/connect_selection.hpp"
#include "engine/engine.hpp"
#include "engine/selection_policy_refresh.hpp"
#include "store/stored_records.hpp"

namespace zorv::engine {
namespace {

// What the view shows of an adopted session's configuration; all absent when it is gone.
struct AdoptedConfig {
  std::optional<ConfigRecord> record;
  std::optional<std::string> location_key;
  bool armed = false;
};

AdoptedConfig find_adopted_config(Engine& engine, const std::string& config_id) {
  AdoptedConfig adopted;
  adopted.record = engine.with_store([&](const store::StoreState& state) -> std::optional<ConfigRecord> {
    const ConfigRecord* record = store::find_record(state.data.records, config_id);
    return record ? std::optional(*record) : std::nullopt;
  });
  if (!adopted.record) return adopted;
  const std::optional<selection::SelectionPolicy> policy = load_selection_policy(engine);
  const LocationContext context = engine.location_context();
  engine.with_store([&](const store::StoreState& state) {
    for (const LocationEntry& entry : build_location_list(state.data, policy, context)) {
      if (std::ranges::find(entry.config_ids, config_id) != entry.config_ids.end()) {
        adopted.location_key = entry.key;
        break;
      }
    }
  });
  adopted.armed = engine.with_store(
      [&](const store::StoreState& state) { return has_flagged_entry(adopted.record->server_list_id, state.data); });
  return adopted;
}

}  // namespace

asio::awaitable<void> sync_helper_state(Engine& engine) {
  // An adoption must not undo a connect or disconnect the user started meanwhile.
  const std::uint64_t generation = engine.connect_generation();
  const HelperCallResult reply = co_await engine.call_helper(helper_protocol::HelperRequest::status());
  engine.set_helper_available(reply.ok());
  if (!reply || !reply->status) co_return;
  const helper_protocol::HelperStatus& status = *reply->status;
  engine.set_helper_protocol_version(status.protocol_version);
  if (status.state != helper_protocol::HelperState::kRunning) co_return;

  const std::optional<store::ActiveSession> session =
      engine.with_store([](const store::StoreState& state) { return state.data.active_session; });
  if (!session || status.session != session->attempt_id) co_return;

  const AdoptedConfig adopted = find_adopted_config(engine, session->config_id);
  const auto is_settled = [&engine, generation](const ConnectionView& view) {
    const bool settled = view.status == ConnectionStatus::kIdle || view.status == ConnectionStatus::kFailed;
    return settled && engine.connect_generation() == generation;
  };
  if (!engine.with_view(is_settled)) co_return;
  // The check is reset before the view says connected, so a monitor tick that sees the adopted
  // tunnel never judges it by an earlier connection's counters or switch history. A connect that
  // starts in between resets the check again when it succeeds.
  engine.with_traffic_check([&](TrafficCheck& check) {
    check = TrafficCheck{};
    check.armed = adopted.armed;
  });
  engine.with_view([&](ConnectionView& view) {
    if (!is_settled(view)) return;
    view = ConnectionView{};
    view.status = ConnectionStatus::kConnected;
    view.config_id = session->config_id;
    view.location_id = adopted.location_key;
    if (adopted.record) {
      view.name = adopted.record->display_name;
      view.protocol = adopted.record->protocol;
      view.country_code = adopted.record->country_code;
    }
    view.connected_at = session->connected_at;
  });
}

}  // namespace zorv::engine
