#include "engine/reports/attempt_uploads.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/os_release.hpp"
#include "attempts/telemetry_queues.hpp"
#include "engine/account_token.hpp"
#include "engine/engine.hpp"
#include "services/reply_members.hpp"
#include "sys/local_time.hpp"
#include "sys/locale_region.hpp"

namespace zorv::engine {
namespace {

constexpr std::string_view kReportId = "id";
constexpr std::chrono::seconds kUploadTimeout{15};

api::ApiRequest attempts_request(const std::vector<nlohmann::json>& batch, std::string token) {
  api::ApiRequest request;
  request.timeout = kUploadTimeout;
  request.method = api::HttpMethod::kPost;
  request.path = "/client/attempts";
  request.token = std::move(token);
  request.body = nlohmann::json{{"records", batch}};
  return request;
}

// One batch sent and, when the service took it, removed. False ends the run.
asio::awaitable<bool> upload_one_batch(Engine& engine) {
  std::vector<nlohmann::json> batch =
      engine.with_store([](const store::StoreState& state) { return attempts::next_attempt_batch(state.data); });
  if (batch.empty()) co_return false;
  TokenResult token = co_await get_access_token(engine, false);
  if (!token) co_return false;

  auto reply = co_await engine.api().api_request(attempts_request(batch, std::move(token->text)));
  if (reply && reply->status == 401) {
    TokenResult renewed = co_await get_access_token(engine, true);
    if (!renewed) co_return false;
    reply = co_await engine.api().api_request(attempts_request(batch, std::move(renewed->text)));
  }
  if (!reply || !services::is_telemetry_accepted(reply->status)) co_return false;

  const std::vector<nlohmann::json> sent_ids = attempts::member_values(batch, kReportId);
  engine.with_store([&](store::StoreState& state) {
    attempts::remove_by_member(state.data.attempts, kReportId, sent_ids);
    store::save_store_keeping_changes(state);
  });
  co_return true;
}

}  // namespace

attempts::ReportSystem attempt_report_system(const Engine& engine, std::int64_t client_time_ms) {
  return attempts::ReportSystem{api::read_os_release(engine.paths().os_release),
                                sys::detect_locale(engine.environment()), sys::utc_offset_minutes(client_time_ms)};
}

void queue_attempt_record(Engine& engine, nlohmann::json report) {
  engine.with_store([&](store::StoreState& state) {
    attempts::queue_attempt_report(state.data, std::move(report));
    store::save_store_keeping_changes(state);
  });
}

asio::awaitable<void> upload_attempts(Engine& engine) {
  for (int batch = 0; batch < kMaxAttemptBatchesPerUpload; ++batch) {
    if (!co_await upload_one_batch(engine)) co_return;
  }
}

asio::awaitable<void> upload_attempts_task(std::shared_ptr<Engine> engine) { co_await upload_attempts(*engine); }

}  // namespace zorv::engine
