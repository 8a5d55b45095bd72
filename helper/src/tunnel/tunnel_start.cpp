/*
 * Carries a start request from envelope to running tunnel under one hold of the state lock.
 * handle_start ends the old run, maps the envelope, applies the app split and hands the document
 * to bring_up, which writes the configuration, launches sing-box and polls for its interface. A
 * failure past the busy check goes through fail_start, which undoes the partial start and records
 * the error, so the state ends as running or failed. Since the lock is held during the wait, a
 * status request blocks until then and does not see kStarting.
 */
#include "tunnel/tunnel_start.hpp"

#include "counters/counted_addresses.hpp"
#include "dns/tunnel_dns.hpp"
#include "split/app_split.hpp"
#include "tunnel/active_config.hpp"
#include "tunnel/secret_wipe.hpp"
#include "tunnel/start_mapping.hpp"
#include "tunnel/tunnel_status.hpp"
#include "tunnel/tunnel_stop.hpp"

namespace zorv::helper {
namespace {

using helper_protocol::SplitApp;

// The reply names the transport as the client sent it, untrimmed, rather than the mapper's text.
std::string unsupported_message(const nlohmann::json& envelope, const mapper::MapperError& error) {
  std::string message(helper_protocol::kConfigUnsupportedPrefix);
  const nlohmann::json* transport = nullptr;
  if (envelope.is_object()) {
    if (auto it = envelope.find("transport"); it != envelope.end() && it->is_string()) transport = &*it;
  }
  message += transport ? transport->get_ref<const std::string&>() : error.text;
  return message;
}

// Unsupported transports and invalid fields keep their detail in the reply; an unresolved name
// leaves the switch and gets the fixed DNS failure text.
HelperResponse fail_mapping(HelperContext& context, const nlohmann::json& envelope, const mapper::MapperError& error) {
  switch (error.kind) {
    case mapper::MapperErrorKind::kUnsupportedTransport:
      return fail_start(context, HelperErrorCode::kConfigUnsupported, unsupported_message(envelope, error));
    case mapper::MapperErrorKind::kInvalidField:
      return fail_start(context, HelperErrorCode::kConfigInvalid, mapper::format_mapper_error(error));
    case mapper::MapperErrorKind::kUnresolved:
      break;
  }
  return fail_start(context, HelperErrorCode::kDnsFailure, helper_protocol::kDnsFailureMessage);
}

// An error from the file system counts as "not there yet", so the caller goes on polling instead
// of failing the start.
bool tunnel_interface_exists(const DaemonPaths& paths) {
  std::error_code ignored;
  return std::filesystem::exists(paths.tunnel_interface(), ignored);
}

// From the mapped document to a run whose interface is up: the configuration file is written,
// sing-box launched on it, and its interface awaited while the run lives. Answers only on failure;
// the document is the caller's to wipe.
std::optional<HelperResponse> bring_up(HelperContext& context, const mapper::SingBoxConfig& document,
                                       std::vector<IpAddress>& counted) {
  TunnelState& tunnel = context.tunnel;
  // Collected now because handle_start wipes the document before it installs the counters for
  // these addresses.
  counted = collect_counted_addresses(document);
  if (auto written = write_active_config(context.paths.active_config, document); !written) {
    return fail_start(context, HelperErrorCode::kTunnelFailed, "cannot write configuration: " + written.error().detail);
  }
  auto launched = TunnelRun::launch(context.runner, context.sing_box_path, context.paths);
  if (!launched) {
    return fail_start(context, HelperErrorCode::kTunnelFailed, "cannot start sing-box: " + launched.error().detail);
  }
  // The run belongs to the state before the wait begins, so that fail_start, through stop_tunnel,
  // can end it on a timeout.
  tunnel.run = std::move(*launched);

  const auto deadline = context.clock.monotonic_now() + kInterfaceWait;
  for (;;) {
    // The exit is checked before the interface, so a sing-box that has died is a failure even if
    // its interface can still be seen. The deadline comes last: both checks run at least once, and
    // then about every 100 ms for up to 15 s.
    if (const std::optional<ExitStatus> exit = tunnel.run->try_wait()) {
      context.sleeper.sleep_for(kEarlyExitPause);
      // The run has ended: stopping it sends no signal and lets its readers take the last lines.
      tunnel.run->stop(context.clock, context.sleeper);
      // Must be read before fail_start, whose stop_tunnel destroys the run together with its
      // output lines.
      const std::string line = tunnel.run->find_last_error_line();
      return fail_start(context, HelperErrorCode::kTunnelFailed,
                        "sing-box exited (" + describe_exit_status(*exit) + "): " + line);
    }
    if (tunnel_interface_exists(context.paths)) return std::nullopt;
    if (context.clock.monotonic_now() >= deadline) {
      return fail_start(context, HelperErrorCode::kTunnelFailed, helper_protocol::kTunnelInterfaceMissingMessage);
    }
    context.sleeper.sleep_for(kInterfacePollInterval);
  }
}

}  // namespace

HelperResponse fail_start(HelperContext& context, HelperErrorCode code, std::string_view message) {
  // Also removes the configuration file when no run was launched. With the run gone, is_busy_for
  // no longer holds other users off after a failed start.
  stop_tunnel(context);
  TunnelState& tunnel = context.tunnel;
  tunnel.state = HelperState::kFailed;
  tunnel.running_since_ms.reset();
  tunnel.error_code = code;
  tunnel.error = std::string(message);
  context.log.log("start failed: " + std::string(code_text(code)));
  return helper_protocol::build_error_reply(code, message);
}

HelperResponse handle_start(HelperContext& context, uid_t caller, const StartRequest& request) {
  std::scoped_lock lock{context.state_mutex};
  TunnelState& tunnel = context.tunnel;
  if (is_busy_for(tunnel, caller)) {
    return helper_protocol::build_error_reply(HelperErrorCode::kTunnelBusy, helper_protocol::kTunnelBusyMessage,
                                              build_status_snapshot(context));
  }
  // The old tunnel goes first, even when the new configuration turns out to be unusable.
  stop_tunnel(context);
  tunnel.owner = caller;
  tunnel.state = HelperState::kStarting;
  tunnel.session = request.session;
  tunnel.running_since_ms.reset();
  tunnel.error_code.reset();
  tunnel.error.reset();
  // Has to follow stop_tunnel, which has just stored the old tunnel's total here; otherwise a
  // failed start could report those bytes as its own.
  tunnel.kept_byte_total.reset();

  auto mapped = map_start_envelope(request.envelope, context.name_lookups);
  if (!mapped) return fail_mapping(context, request.envelope, mapped.error());
  mapper::SingBoxConfig document = std::move(*mapped);
  static const std::vector<SplitApp> kNoApps;
  const std::vector<SplitApp>& apps = request.split ? request.split->apps : kNoApps;
  if (auto split = split::apply_app_split(document, apps); !split) {
    wipe_json_strings(document);
    return fail_mapping(context, request.envelope, split.error());
  }

  std::vector<IpAddress> counted;
  std::optional<HelperResponse> failed = bring_up(context, document, counted);
  // Wiped before the result is looked at, so that success and failure both pass through it.
  wipe_json_strings(document);
  if (failed) return std::move(*failed);

  configure_tunnel_dns(context.runner, context.log, context.resolvectl_candidates);
  context.counters.install(counted);
  tunnel.state = HelperState::kRunning;
  tunnel.running_since_ms = static_cast<std::uint64_t>(context.clock.now_ms());
  context.log.log("tunnel running");
  return helper_protocol::build_ok_reply(build_status_snapshot(context));
}

}  // namespace zorv::helper
