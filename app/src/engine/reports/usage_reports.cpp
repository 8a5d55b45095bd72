#include "engine/reports/usage_reports.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "attempts/usage_days.hpp"
#include "engine/account_token.hpp"
#include "engine/engine.hpp"
#include "services/reply_members.hpp"
#include "store/tokens.hpp"

namespace zorv::engine {
namespace {

constexpr std::chrono::seconds kUsageTimeout{15};

std::optional<std::string> stored_usage_token(Engine& engine) {
  return engine.with_store([&](const store::StoreState& state) {
    if (auto account = store::open_token(state.data, engine.vault_key(), kAccountTokenName)) return account;
    return store::open_token(state.data, engine.vault_key(), kDeviceTokenName);
  });
}

}  // namespace

asio::awaitable<void> report_usage(Engine& engine) {
  const std::vector<store::DailyCount> pending = engine.with_store(
      [](const store::StoreState& state) { return attempts::pending_usage_days(state.data.traffic_usage); });
  if (pending.empty()) co_return;
  const std::optional<std::string> token = stored_usage_token(engine);
  if (!token) co_return;

  for (const store::DailyCount& day : pending) {
    api::ApiRequest request;
    request.timeout = kUsageTimeout;
    request.method = api::HttpMethod::kPost;
    request.path = "/client/usage";
    request.token = token;
    request.body = attempts::usage_report_body(day);
    auto reply = co_await engine.api().api_request(std::move(request));
    if (!reply || !services::is_telemetry_accepted(reply->status)) co_return;
    engine.with_store([&](store::StoreState& state) {
      attempts::merge_sent_usage(state.data.traffic_usage.sent, day.day, day.bytes);
      store::save_store_keeping_changes(state);
    });
  }
}

asio::awaitable<void> run_usage_report_task(std::shared_ptr<Engine> engine) { co_await report_usage(*engine); }

}  // namespace zorv::engine
