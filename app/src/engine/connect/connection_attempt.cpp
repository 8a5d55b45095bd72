/*
 * Takes one stored configuration from lookup to a booked result. prepare_attempt gathers what the
 * attempt needs into an AttemptContext, the daemon is asked to start the tunnel, and probes decide
 * whether it carries traffic. The ending then goes to book_refused_start, book_success or
 * book_no_traffic, which update the store and queue a report from that same context. Attempts that
 * are superseded, or whose call to the daemon fails, return without such booking.
 */
#include "engine/connect/connection_attempt.hpp"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "apps/helper_split_apps.hpp"
#include "attempts/attempt_report.hpp"
#include "attempts/report_fields.hpp"
#include "engine/connect/attempt_probes.hpp"
#include "engine/connect/connect_success.hpp"
#include "engine/connect/session_endings.hpp"
#include "engine/connect/traffic_probes.hpp"
#include "engine/engine.hpp"
#include "engine/network_link.hpp"
#include "engine/reports/attempt_uploads.hpp"
#include "engine/selection_policy_refresh.hpp"
#include "store/sealed_payload.hpp"
#include "store/stored_records.hpp"
#include "sys/random_uuid.hpp"

namespace zorv::engine {
namespace {

using helper_protocol::HelperRequest;
using helper_protocol::HelperResponse;

// One hour in milliseconds, added to the current time to give the end of the mark. A successful
// connect erases the mark earlier.
constexpr std::int64_t kAuthRejectionMs = 3'600'000;
constexpr std::string_view kAuthRejectedClass = "auth_rejected";

// What one attempt learned before it asked the daemon, for its bookkeeping afterwards.
struct AttemptContext {
  AttemptRequest request;
  ConfigRecord record;
  nlohmann::json payload;
  bool in_zorv_list = false;
  std::optional<std::string> location_key;
  NetworkProfile profile;
  std::string attempt_id;
  std::int64_t started_at = 0;
  // Empty when no list could be collected. The daemon then gets an empty split, while the report
  // leaves its count unset, so "no list" and "a list of 0 apps" stay distinct there.
  std::optional<std::vector<helper_protocol::SplitApp>> split_apps;
  attempts::ListAccess list_access = attempts::ListAccess::kUnset;
};

// How far an attempt got, for its report.
struct ReportEnding {
  std::string_view result;
  std::string_view phase;
  std::optional<std::int64_t> tunnel_ready_ms;
  std::optional<std::int64_t> first_inbound_byte_ms;
  std::vector<ProbeResult> probes;
  std::optional<std::string> engine_error;
};

// Shared by the three booked endings. Fields known before the start come from the context, the
// rest from `ending`, which is taken by value so that its probes and error text can be moved out.
nlohmann::json start_attempt_report(Engine& engine, const AttemptContext& context, ReportEnding ending) {
  attempts::AttemptReportInput input;
  input.attempt_id = context.attempt_id;
  input.attempt_index = context.request.attempt_index;
  input.trigger = std::string(to_text(context.request.trigger));
  input.record = context.record;
  input.payload = context.payload;
  input.network_type = context.profile.network_type;
  if (context.split_apps) input.split_count = static_cast<std::uint32_t>(context.split_apps->size());
  input.list_access = context.list_access;
  input.in_zorv_list = context.in_zorv_list;
  input.result = std::string(ending.result);
  input.phase = std::string(ending.phase);
  // A ready time exists only once the daemon has accepted the start, so it doubles as the flag: a
  // refused start reports false, while "ok" and "no_traffic" report true.
  input.tunnel_created = ending.tunnel_ready_ms.has_value();
  input.tunnel_ready_ms = ending.tunnel_ready_ms;
  input.first_inbound_byte_ms = ending.first_inbound_byte_ms;
  input.probes = std::move(ending.probes);
  input.engine_error = std::move(ending.engine_error);
  input.total_ms = engine.current_time_ms() - context.started_at;
  input.client_time_ms = engine.current_time_ms();
  return attempts::build_attempt_report(input, attempt_report_system(engine, input.client_time_ms));
}

// DNS_FAILURE and the configuration's own faults are the engine's; the rest the tunnel's.
std::string_view start_failure_label(std::string_view code) {
  const bool is_engines =
      connection_code_from_text(code) == ConnectionCode::kDnsFailure || code.starts_with(kConfigurationCodePrefix);
  return is_engines ? "engine_failed" : "tunnel_failed";
}

// Steps before the daemon is asked: the record and its payload, its place in the lists, the
// network, and the view showing the candidate. An error is the attempt's Failed outcome.
std::variant<AttemptContext, AttemptOutcome> prepare_attempt(Engine& engine, AttemptRequest request) {
  // The policy and the location context are loaded before the store callback, which then works on
  // finished values.
  const std::optional<selection::SelectionPolicy> policy = load_selection_policy(engine);
  const LocationContext location_context = engine.location_context();
  AttemptContext context;
  // The callback returns an outcome to refuse the attempt and an empty optional to go on. A
  // refusal leaves before the view is touched and before an attempt id exists, so nothing is
  // booked for it.
  std::optional<AttemptOutcome> refused = engine.with_store([&](const store::StoreState& state) {
    const ConfigRecord* found = store::find_record(state.data.records, request.config_id);
    if (found == nullptr) {
      return std::optional(AttemptOutcome::failed(ConnectionCode::kConfigInvalid, std::string(kConfigVanishedMessage)));
    }
    // Copied, because `found` points into the store's records and the context is used long after
    // this callback, across the waits for the daemon and the probes.
    context.record = *found;
    auto payload = store::open_config_payload(engine.vault_key(), context.record);
    if (!payload) {
      return std::optional(AttemptOutcome::failed(ConnectionCode::kConfigInvalid, std::string(kConfigSealedMessage)));
    }
    context.payload = std::move(*payload);
    context.in_zorv_list = attempts::is_in_zorv_list(state.data, context.record);
    // The first location that lists the configuration wins. If none does, location_key stays empty
    // and the view shows no location.
    for (const LocationEntry& entry : build_location_list(state.data, policy, location_context)) {
      if (std::ranges::find(entry.config_ids, request.config_id) != entry.config_ids.end()) {
        context.location_key = entry.key;
        break;
      }
    }
    return std::optional<AttemptOutcome>{};
  });
  if (refused) return std::move(*refused);

  // A key that cannot be derived (out of memory) leaves the statistics keyed by an empty id.
  if (auto profile = detect_network_profile(engine.paths(), engine.vault_key())) context.profile = std::move(*profile);
  context.attempt_id = sys::random_uuid_v4();
  // Zero point for the durations of this attempt. It is set after the payload has been opened, so
  // that work is not counted.
  context.started_at = engine.current_time_ms();
  engine.with_view([&](ConnectionView& view) {
    // Starting from a blank view drops what an earlier candidate or connection left, such as
    // connected_at; book_success fills that and the country code in later.
    view = ConnectionView{};
    view.status = ConnectionStatus::kConnecting;
    view.config_id = request.config_id;
    view.location_id = context.location_key;
    view.name = context.record.display_name;
    view.protocol = context.record.protocol;
  });
  engine.with_store([&](const store::StoreState& state) {
    context.split_apps = apps::collect_helper_split_apps(state.data.app_split);
  });
  engine.with_store(
      [&](const store::StoreState& state) { context.list_access = attempts::list_access(state.data, context.record); });
  // Moved last, since the callbacks above still read request.config_id through references.
  context.request = std::move(request);
  return context;
}

// Books a start that the daemon answered with an error. A busy tunnel returns first as fatal,
// without a failure or a report, because it says nothing about this configuration. Other codes end
// the session as failed, queue a report and let the walk try another candidate.
AttemptOutcome book_refused_start(Engine& engine, const AttemptContext& context, const HelperResponse& reply) {
  std::string code = received_code_or(reply.error_code, ConnectionCode::kTunnelFailed);
  std::string message = reply.error.value_or(std::string());
  if (connection_code_from_text(code) == ConnectionCode::kTunnelBusy) {
    return AttemptOutcome::fatal(std::move(code), std::move(message));
  }
  // The class is derived from the message text, not from the code. With the clock at
  // 1'700'000'000'000 the mark lasts until 1'700'003'600'000; it is set in addition to the failure
  // booked below.
  if (attempts::classify_engine_error(message) == kAuthRejectedClass) {
    const std::int64_t until = engine.current_time_ms() + kAuthRejectionMs;
    engine.with_store(
        [&](store::StoreState& state) { state.data.auth_rejected_until[context.record.config_id] = until; });
  }
  end_session_with_failure(engine, context.record, context.profile, context.attempt_id, context.started_at,
                           engine.current_time_ms() - context.started_at, code);
  // `code` and `message` are copied or only read here, because both are moved into the outcome at
  // the end. The label is a literal, so it does not depend on `code` staying alive.
  queue_attempt_record(engine, start_attempt_report(engine, context,
                                                    {.result = start_failure_label(code),
                                                     .phase = "engine_start",
                                                     .tunnel_ready_ms = std::nullopt,
                                                     .first_inbound_byte_ms = std::nullopt,
                                                     .probes = {},
                                                     .engine_error = message}));
  // Spawned after the report is queued, so the upload can find it, and not awaited, so the walk
  // can go on to its next candidate.
  engine.spawn_with_self(upload_attempts_on_start_failure);
  return AttemptOutcome::failed(std::move(code), std::move(message));
}

AttemptOutcome book_success(Engine& engine, const AttemptContext& context, std::int64_t tunnel_ready_ms,
                            std::vector<ProbeResult> probes) {
  // Read after the probes have returned, so it includes their time. Started at 10'000, ready at
  // 12'000 and probed by 12'700, an attempt has tunnel_ready_ms 2'000 and first_inbound_byte_ms
  // 2'700.
  const std::int64_t first_inbound_byte_ms = engine.current_time_ms() - context.started_at;
  queue_attempt_record(engine, start_attempt_report(engine, context,
                                                    {.result = "ok",
                                                     .phase = "done",
                                                     .tunnel_ready_ms = tunnel_ready_ms,
                                                     .first_inbound_byte_ms = first_inbound_byte_ms,
                                                     .probes = std::move(probes),
                                                     .engine_error = std::nullopt}));
  engine.spawn_with_self(upload_attempts_on_success);

  // One reading serves the statistics, the session and the view, so their connect times agree
  // exactly.
  const std::int64_t now = engine.current_time_ms();
  // The success and the active session are written in one callback and saved after both, so the
  // save covers them together. The averages get the time until the tunnel was ready, which leaves
  // out the probes.
  engine.with_store([&](store::StoreState& state) {
    record_connect_success(state.data, context.record, context.profile.id, tunnel_ready_ms, now);
    state.data.active_session = store::ActiveSession{
        .session_id = sys::random_uuid_v4(),
        .attempt_id = context.attempt_id,
        .config_id = context.record.config_id,
        .network_profile_id = context.profile.id,
        .network_type = context.profile.network_type,
        .started_at = context.started_at,
        .connect_time_ms = tunnel_ready_ms,
        .first_traffic_ms = first_inbound_byte_ms,
        .connected_at = now,
    };
    store::save_store_keeping_changes(state);
  });
  // Byte counts and failed rounds of an earlier tunnel must not be held against this one. Arming
  // follows in_zorv_list alone, a narrower condition than the service_provided used for the
  // probes.
  engine.with_traffic_check([&](TrafficCheck& check) {
    check.last_bytes.reset();
    check.last_check_at = 0;
    check.failed_rounds = 0;
    check.armed = context.in_zorv_list;
  });
  // The view turns to connected only after the store holds the session. Name, protocol and
  // location remain as prepare_attempt set them.
  engine.with_view([&](ConnectionView& view) {
    view.status = ConnectionStatus::kConnected;
    view.connected_at = now;
    view.country_code = context.record.country_code;
  });
  return AttemptOutcome::done();
}

// Stops the tunnel before booking the failure, since the reply to the stop can carry the engine's
// own error for the report. The walk gets a failed outcome, so it may try another configuration.
asio::awaitable<AttemptOutcome> book_no_traffic(Engine& engine, const AttemptContext& context,
                                                std::int64_t tunnel_ready_ms, std::vector<ProbeResult> probes) {
  const HelperCallResult stopped = co_await engine.call_helper(HelperRequest::stop());
  std::optional<std::string> engine_error;
  // The call may fail, its reply may lack a status, and the status may lack an error. In each case
  // the report goes out without an engine error, and the failure is booked all the same.
  if (stopped && stopped->status && stopped->status->error) engine_error = stopped->status->error;
  // The time passed is the one until the tunnel was ready, without the probes; a refused start
  // passes the time until the refusal.
  end_session_with_failure(engine, context.record, context.profile, context.attempt_id, context.started_at,
                           tunnel_ready_ms, code_text(ConnectionCode::kNoTraffic));
  queue_attempt_record(engine, start_attempt_report(engine, context,
                                                    {.result = "no_traffic",
                                                     .phase = "traffic_probe",
                                                     .tunnel_ready_ms = tunnel_ready_ms,
                                                     .first_inbound_byte_ms = std::nullopt,
                                                     .probes = std::move(probes),
                                                     .engine_error = std::move(engine_error)}));
  engine.spawn_with_self(upload_attempts_on_no_traffic);
  co_return AttemptOutcome::failed(ConnectionCode::kNoTraffic, std::string(kNoTrafficMessage));
}

// From the start request until the attempt is connected or over, its tunnel is the one a closing
// window stops: the daemon may run it although no probe has shown that it carries traffic. An
// attempt abandoned with the window never ends, and its mark stays for the close to find.
class UnprovenTunnelMark {
 public:
  // The engine is given session_, not the parameter, which has been moved from by then.
  UnprovenTunnelMark(Engine& engine, std::string session) : engine_(engine), session_(std::move(session)) {
    engine_.set_unproven_tunnel(session_);
  }
  ~UnprovenTunnelMark() { engine_.clear_unproven_tunnel(session_); }
  // A copy would clear the mark in its own destructor while the attempt is still running.
  UnprovenTunnelMark(const UnprovenTunnelMark&) = delete;
  UnprovenTunnelMark& operator=(const UnprovenTunnelMark&) = delete;

 private:
  Engine& engine_;
  std::string session_;
};

}  // namespace

asio::awaitable<AttemptOutcome> run_connection_attempt(Engine& engine, AttemptRequest request) {
  // The walks check the generation before an attempt, but may have waited since (a ranking, a
  // catalogue sync): a superseded attempt starts no tunnel that the disconnect would stop again.
  if (engine.connect_generation() != request.generation) co_return AttemptOutcome::done();
  std::variant<AttemptContext, AttemptOutcome> prepared = prepare_attempt(engine, std::move(request));
  if (auto* outcome = std::get_if<AttemptOutcome>(&prepared)) co_return std::move(*outcome);
  // Refers into `prepared`, which lives in the coroutine frame, so it stays valid across the waits
  // below.
  const AttemptContext& context = std::get<AttemptContext>(prepared);

  helper_protocol::AppSplit split{context.split_apps.value_or(std::vector<helper_protocol::SplitApp>{})};
  HelperRequest start = HelperRequest::start_with(context.payload, context.attempt_id, std::move(split));
  // Set before the start request is sent, so there is no moment when the daemon may be starting a
  // tunnel without a mark. As a local it is cleared on every return below, after the booking is
  // done. It carries the same id as the start request.
  const UnprovenTunnelMark unproven{engine, context.attempt_id};
  const HelperCallResult reply = co_await engine.call_helper(std::move(start));
  // The call itself failed, so there is no answer to judge the configuration by: the walk stops
  // and no failure is counted. A reply that is not ok is the daemon's verdict and is booked.
  if (!reply) co_return AttemptOutcome::fatal(std::string(reply.error().code.text()), reply.error().detail);
  if (!reply->ok) co_return book_refused_start(engine, context, *reply);

  // Taken right after the reply, so the probes do not lengthen the sample that enters the
  // averages.
  const std::int64_t tunnel_ready_ms = engine.current_time_ms() - context.started_at;
  // A disconnect or a newer connect took over while the daemon started: it owns the daemon now.
  if (engine.connect_generation() != context.request.generation) co_return AttemptOutcome::done();

  // A user-imported record counts too when it belongs to one of the service's own lists. The same
  // flag chooses how to probe and how to judge the results, so both must get the same value.
  const bool service_provided = context.record.origin == RecordOrigin::kZorvManaged || context.in_zorv_list;
  std::vector<ProbeResult> probes = co_await run_attempt_probes(engine, context.request.deadline_ms, service_provided);
  if (judge_traffic_probes(probes, service_provided)) {
    co_return book_success(engine, context, tunnel_ready_ms, std::move(probes));
  }
  co_return co_await book_no_traffic(engine, context, tunnel_ready_ms, std::move(probes));
}

}  // namespace zorv::engine
